# Writes the checkout's current revision into a header, at every build: the file is rewritten
# only when the revision changed, so that only the file including it is compiled again.
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> -P BuildRevision.cmake
execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0 OR NOT revision MATCHES "^[0-9a-f]+$")
    set(revision "0000000000000000000000000000000000000000")
endif()
set(text "// Written by the build: the revision the program is built from.\n#pragma once\n#define ZELK_BUILD_REVISION \"${revision}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
