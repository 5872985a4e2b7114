# moc, for every target of the project, decided when the build runs rather than when CMake does:
# every header and source of a target goes through moc, and a file without Q_OBJECT, Q_GADGET or
# Q_NAMESPACE gives an empty output. A class that gains the macro (or loses it) therefore needs no
# new configuration, and nothing reads the sources when CMake runs.
#
# Not AUTOMOC: it gives moc every include folder of the target, and moc then reads the whole of Qt
# and the standard library behind each file (1.8 s a header against 0.07 s with our folders only);
# CMake 3.25 has no way to narrow that list. Its one step a target (scan, then moc everything) also
# held every compile of the target until the last header was done. Our classes need no macro from
# Qt's headers, so the output is the same; moc reads our own folders, and its dependency file
# reruns it when a header it read changes.
#
#   Foo.h   -> <build>/<target>_moc/moc_Foo.cpp   compiled by the caller (a batch, or a collection)
#   Foo.cpp -> <build>/<target>_moc/Foo.moc       included by Foo.cpp itself, where it has classes
#
# vantrel_moc(<target> <outputs-var> <files...>) sets <outputs-var> to the list of moc_*.cpp files,
# in the order of the headers.
set(VANTREL_MOC_INCLUDES -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR}/tests/support)

function(vantrel_moc target outputs_var)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(outputs "")
  foreach(file ${ARGN})
    get_filename_component(file ${file} ABSOLUTE)
    get_filename_component(stem ${file} NAME_WE)
    if(file MATCHES "\\.h$")
      set(out ${out_dir}/moc_${stem}.cpp)
      list(APPEND outputs ${out})
    elseif(file MATCHES "\\.cpp$")
      set(out ${out_dir}/${stem}.moc)
    else()
      continue()
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND Qt6::moc -nn ${VANTREL_MOC_INCLUDES} ${file} -o ${out} --output-dep-file
      DEPFILE ${out}.d
      DEPENDS ${file} Qt6::moc
      COMMENT "moc ${stem}"
      VERBATIM)
    set_source_files_properties(${out} PROPERTIES HEADER_FILE_ONLY ON SKIP_PRECOMPILE_HEADERS ON)
    target_sources(${target} PRIVATE ${out})
  endforeach()
  target_include_directories(${target} PRIVATE ${out_dir})
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

# One translation unit that includes the given moc outputs (written only when its text changes).
function(vantrel_moc_collection target)
  if(NOT ARGN)
    return()
  endif()
  set(text "")
  foreach(out ${ARGN})
    get_filename_component(name ${out} NAME)
    string(APPEND text "#include \"${name}\"\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc/${target}_mocs.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE ${file})
endfunction()

# A program's or a support library's moc: all of its listed headers and sources, the headers'
# outputs in one collection.
function(vantrel_target_moc target)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(source ${sources})
    if(source MATCHES "\\.(h|cpp)$" AND NOT source MATCHES "_moc/|^\\$<")
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND files ${source})
    endif()
  endforeach()
  vantrel_moc(${target} outputs ${files})
  vantrel_moc_collection(${target} ${outputs})
endfunction()
