# cmake -DSIGN_TOOL=... -DFOLDER=... -P make_test_publisher.cmake
# The tests' publisher: FOLDER/publisher.key, made once with orvaupgrade-sign keygen and kept
# (keygen never overwrites a key), and FOLDER/TestPublisherKey.h, which builds its public key
# into the tests' variant of the updater.
if(NOT EXISTS ${FOLDER}/publisher.key)
  file(MAKE_DIRECTORY ${FOLDER})
  execute_process(COMMAND ${SIGN_TOOL} keygen ${FOLDER}/publisher.key
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(result)
    message(FATAL_ERROR "orvaupgrade-sign keygen: ${error}")
  endif()
endif()
execute_process(COMMAND ${SIGN_TOOL} public ${FOLDER}/publisher.key
  RESULT_VARIABLE result OUTPUT_VARIABLE key ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
if(result OR NOT key MATCHES "^[A-Za-z0-9+/]+=$")
  message(FATAL_ERROR "orvaupgrade-sign public: ${key} ${error}")
endif()
file(WRITE ${FOLDER}/TestPublisherKey.h.new "#define ORVA_UPDATE_PUBLIC_KEY \"${key}\"\n")
file(COPY_FILE ${FOLDER}/TestPublisherKey.h.new ${FOLDER}/TestPublisherKey.h)
file(REMOVE ${FOLDER}/TestPublisherKey.h.new)
file(TOUCH ${FOLDER}/publisher.key)
