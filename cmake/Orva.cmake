# Project helpers: data files of the program folder and Qt Test executables.

# Copies FILE into the program folder at build time and installs it beside the programs.
function(orva_program_file target file)
  get_filename_component(name ${file} NAME)
  set(out ${ORVA_PROGRAM_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${out}
    DEPENDS ${file}
    COMMENT "Program folder: ${name}")
  target_sources(${target} PRIVATE ${out})
  install(FILES ${file} DESTINATION .)
endfunction()

# orva_add_test(NAME SOURCES ... LIBS ... [GUI])
# Each test is a Qt Test executable and its own CTest entry. Logic tests run on the offscreen
# platform; GUI tests run twice, on a real X server (tools/with-x.sh starts Xvfb when no
# display is set) and offscreen.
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
    set_tests_properties(${name}_xcb PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    add_test(NAME ${name}_offscreen COMMAND ${name})
    set_tests_properties(${name}_offscreen PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
