# LLVM's linker where it is installed (scripts/install-deps installs it): it links a test program
# in a quarter of the time GNU ld takes (1.2 s against 4.4 s for an instrumented one), and a cold
# build links about ninety programs and libraries. -DVANTREL_LLD=OFF keeps the system's default.
include(CheckLinkerFlag)
option(VANTREL_LLD "Link with lld when it is available" ON)
if(VANTREL_LLD)
  check_linker_flag(CXX -fuse-ld=lld VANTREL_HAVE_LLD)
  if(VANTREL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
