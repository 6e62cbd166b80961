# Project helpers: data files of the program folder and Qt Test executables.

# Copies FILE into the program folder at build time and installs it beside the programs.
function(orva_program_file target file)
  get_filename_component(name ${file} NAME)
  set(out ${ORVA_PROGRAM_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${out}
    DEPENDS ${file}
    COMMENT "Program folder: ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  install(FILES ${file} DESTINATION .)
  set_property(GLOBAL APPEND PROPERTY ORVA_PROGRAM_FOLDER_FILES ${name})
endfunction()

# Writes to OUTPUT the files the build puts into the program folder, one path a line relative
# to it: every executable built there and every file given to orva_program_file (or added to
# the global property ORVA_PROGRAM_FOLDER_FILES). The install check compares the installed
# folder with it, so files a user saved in build/bin are never taken for build outputs.
function(orva_write_program_folder_list output)
  set(lines)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(where ${target} RUNTIME_OUTPUT_DIRECTORY)
      if(type STREQUAL "EXECUTABLE" AND where STREQUAL ORVA_PROGRAM_DIR)
        list(APPEND lines "$<TARGET_FILE_NAME:${target}>")
      endif()
    endforeach()
  endwhile()
  get_property(files GLOBAL PROPERTY ORVA_PROGRAM_FOLDER_FILES)
  list(APPEND lines ${files})
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${output} CONTENT "${content}\n")
endfunction()

# orva_add_test(NAME SOURCES ... LIBS ... [GUI])
# Each test is a Qt Test executable and its own CTest entry. Logic tests run on the offscreen
# platform; GUI tests run twice, on a real X server (tools/with-x.sh starts Xvfb when no
# display is set), one at a time, and offscreen. Each run has a settings folder of its own, so
# what a test's dialogs remember never reaches the user's settings or another test.
function(orva_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    ORVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVA_PROGRAM_DIR="${ORVA_PROGRAM_DIR}"
    ORVA_GRAB_DIR="${CMAKE_BINARY_DIR}/grabs")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_GUI)
    add_test(NAME ${name}_xcb COMMAND ${PROJECT_SOURCE_DIR}/tools/with-x.sh $<TARGET_FILE:${name}>)
    # One X server serves every test: a window of one test would take the focus from another's,
    # so tests on it take turns.
    set_tests_properties(${name}_xcb PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=xcb;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}_xcb" RESOURCE_LOCK x_display)
    add_test(NAME ${name}_offscreen COMMAND ${name})
    set_tests_properties(${name}_offscreen PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}_offscreen")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}")
  endif()
endfunction()

# orva_version_block(TARGET V1 V2 V3 V4 DESCRIPTION PRODUCT)
# Gives the program its version information: a Windows version resource on Windows, elsewhere
# a block in the ELF section ".orva_version" that GetBuildInfo reads back from the file.
function(orva_version_block target v1 v2 v3 v4 description product)
  set(ORVA_VB_TARGET ${target})
  set(ORVA_VB_V1 ${v1})
  set(ORVA_VB_V2 ${v2})
  set(ORVA_VB_V3 ${v3})
  set(ORVA_VB_V4 ${v4})
  set(ORVA_VB_VERSION "${v1}.${v2}.${v3}.${v4}")
  set(ORVA_VB_DESCRIPTION ${description})
  set(ORVA_VB_PRODUCT ${product})
  if(WIN32)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionResource.rc.in ${out} @ONLY)
  else()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionBlock.cpp.in ${out} @ONLY)
  endif()
  target_sources(${target} PRIVATE ${out})
endfunction()
