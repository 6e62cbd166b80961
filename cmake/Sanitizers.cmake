# Sanitizer and fuzzing builds. Both instrument every target of the project, libraries, programs
# and tests alike; run them in a build folder of their own (tools/run-tests.sh uses
# build-sanitize/) and through tools/with-sanitizers.sh, which sets the run-time options.
#
#   ORVA_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer: the first error ends the
#                  program (no recovery), leaks are reported at exit. GCC or clang.
#   ORVA_FUZZ      the libFuzzer harnesses of fuzz/ (clang only; implies ORVA_SANITIZE). The
#                  project is built with coverage instrumentation for them; the tests still
#                  link and run as usual.

option(ORVA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ORVA_FUZZ "Build the libFuzzer harnesses in fuzz/ (clang; implies ORVA_SANITIZE)" OFF)

if(ORVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVA_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(ORVA_SANITIZE ON CACHE BOOL "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" FORCE)
endif()

if(ORVA_SANITIZE)
  # float-cast-overflow is named because GCC leaves it out of "undefined": converting a double
  # out of an integer's range is undefined behaviour all the same.
  set(ORVA_SANITIZERS address,undefined,float-cast-overflow)
  add_compile_options(-fsanitize=${ORVA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ORVA_SANITIZERS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Line tables are all a stack trace needs, and much cheaper to build than full debug info.
    add_compile_options(-gline-tables-only)
  endif()
endif()

if(ORVA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
