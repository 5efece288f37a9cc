# Project-wide compile options and helpers.
set(ZELK_WARNINGS -Wall -Wextra)

# zelk_library(<name> SOURCES ... [LIBS ...]): one static library per subsystem folder.
function(zelk_library name)
    cmake_parse_arguments(ZL "" "" "SOURCES;LIBS;PUBLIC_INCLUDES" ${ARGN})
    add_library(${name} STATIC ${ZL_SOURCES})
    target_compile_options(${name} PRIVATE ${ZELK_WARNINGS})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${ZL_PUBLIC_INCLUDES})
    if(ZL_LIBS)
        target_link_libraries(${name} PUBLIC ${ZL_LIBS})
    endif()
endfunction()

# zelk_test(<name> LABEL <label> SOURCES ... LIBS ...): one GoogleTest executable per library.
# Every test runs with HOME and XDG_CONFIG_HOME in a fresh temporary folder (tests/run_isolated.sh).
function(zelk_test name)
    cmake_parse_arguments(ZT "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ZT_SOURCES})
    target_compile_options(${name} PRIVATE ${ZELK_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "${ZT_LABEL}" TIMEOUT 300)
endfunction()

# zelk_glob_library(<name> DIRS <dir>... LIBS ...): a subsystem library made of every
# .cpp and .h under the given folders of the current source folder.
function(zelk_glob_library name)
    cmake_parse_arguments(ZG "" "" "DIRS;LIBS;EXCLUDE" ${ARGN})
    set(srcs)
    foreach(d ${ZG_DIRS})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
        list(APPEND srcs ${found})
    endforeach()
    foreach(e ${ZG_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "${e}")
    endforeach()
    set(cpp_srcs ${srcs})
    list(FILTER cpp_srcs INCLUDE REGEX "\\.cpp$")
    if(cpp_srcs)
        zelk_library(${name} SOURCES ${srcs} LIBS ${ZG_LIBS})
    else()
        # Headers only (so far).
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ZG_LIBS})
    endif()
endfunction()

# ZELK_SANITIZE: sanitizers for the whole build, a comma list of "address" and "undefined"
# (e.g. -DZELK_SANITIZE=address); empty builds without.
set(ZELK_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address, undefined or address,undefined")
if(ZELK_SANITIZE)
    string(REPLACE "," ";" zelk_sanitizers "${ZELK_SANITIZE}")
    foreach(s ${zelk_sanitizers})
        if(NOT s MATCHES "^(address|undefined)$")
            message(FATAL_ERROR "ZELK_SANITIZE: unknown sanitizer '${s}' (use address, undefined or address,undefined)")
        endif()
    endforeach()
    add_compile_options(-fsanitize=${ZELK_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${ZELK_SANITIZE})
endif()

# zelk_sanitizer_test(<name> LABEL <label> SANITIZE <list> SOURCES ... [LIBS ...]): a GoogleTest
# program whose own sources (the test and the library sources under test, listed here) are built
# with the given sanitizers, while the libraries it links stay as the tree builds them. CTest runs
# it in every build, so no second build of the tree is needed.
function(zelk_sanitizer_test name)
    cmake_parse_arguments(ZS "" "LABEL;SANITIZE" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ZS_SOURCES})
    target_compile_options(${name} PRIVATE ${ZELK_WARNINGS} -fsanitize=${ZS_SANITIZE} -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=${ZS_SANITIZE})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ZS_LIBS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "${ZS_LABEL}" TIMEOUT 300)
endfunction()
