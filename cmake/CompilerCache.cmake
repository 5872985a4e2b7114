# ccache, where it is installed and no other launcher was chosen. Three settings make it pay:
# - precompiled headers are used only with the sloppiness that lets ccache trust them (without it,
#   nearly every compile ends "could not use precompiled header" and nothing is cached);
# - paths inside the source tree are hashed relative to the build folder and the folder itself is
#   left out of the hash, so a second clone of the same sources (CI's, a worktree) finds the entries
#   the first one stored;
# - a file's hash is kept between compiles (keyed by its inode, size and times, so an edited file
#   is hashed anew): every compile of a layer includes its precompiled header, 150 to 200 MB that
#   were otherwise read and hashed again for each one (a cache hit took a second, now a fifth).
# VANTREL_CCACHE=OFF builds without it.
option(VANTREL_CCACHE "Compile through ccache where it is installed" ON)
if(VANTREL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VANTREL_CCACHE_PROGRAM ccache)
  find_program(VANTREL_ENV_PROGRAM env)
  if(VANTREL_CCACHE_PROGRAM AND VANTREL_ENV_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
      ${VANTREL_ENV_PROGRAM}
      CCACHE_SLOPPINESS=pch_defines,time_macros
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_INODECACHE=1
      ${VANTREL_CCACHE_PROGRAM})
  endif()
endif()
