# Project-wide compile options and helpers.
set(ZELK_WARNINGS -Wall -Wextra)

# The library order (cmake/LibraryOrder.txt): ZELK_ROWS lists the row names in order;
# ZELK_ROW_FOLDER_<name> and ZELK_ROW_USES_<name> hold the folder and the uses of each row.
set(ZELK_LIBRARY_ORDER ${CMAKE_CURRENT_LIST_DIR}/LibraryOrder.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZELK_LIBRARY_ORDER})
# _zelk_table_fields(<line> <out>): the fields of a row of one of cmake/'s tables, without its
# comment ("#") and description ("|"); empty for a blank or comment line.
function(_zelk_table_fields line out)
    string(REGEX REPLACE "[|#].*$" "" line "${line}")
    string(STRIP "${line}" line)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    set(${out} ${fields} PARENT_SCOPE)
endfunction()

file(STRINGS ${ZELK_LIBRARY_ORDER} zelk_order_lines)
set(ZELK_ROWS)
foreach(line IN LISTS zelk_order_lines)
    _zelk_table_fields("${line}" fields)
    if(NOT fields)
        continue()
    endif()
    list(POP_FRONT fields row folder)
    if(NOT folder)
        message(FATAL_ERROR "${ZELK_LIBRARY_ORDER}: row '${row}' has no folder column")
    endif()
    foreach(use IN LISTS fields)
        if(NOT use IN_LIST ZELK_ROWS)
            message(FATAL_ERROR "${ZELK_LIBRARY_ORDER}: row '${row}' uses '${use}', which is not a row above it")
        endif()
    endforeach()
    list(APPEND ZELK_ROWS ${row})
    set(ZELK_ROW_FOLDER_${row} ${folder})
    set(ZELK_ROW_USES_${row} ${fields})
endforeach()

# The folders (first path component) that hold the rows, in the table's order.
set(ZELK_ROW_TOP_FOLDERS)
foreach(row IN LISTS ZELK_ROWS)
    if(NOT ZELK_ROW_FOLDER_${row} STREQUAL "-")
        string(REGEX REPLACE "/.*$" "" top "${ZELK_ROW_FOLDER_${row}}")
        list(APPEND ZELK_ROW_TOP_FOLDERS ${top})
    endif()
endforeach()
list(REMOVE_DUPLICATES ZELK_ROW_TOP_FOLDERS)

# zelk_row_target(<name> [FOLDER <folder>] [LIBS <libs>...]): declares that the target <name> is
# the one of its row: the row must exist and name its folder. Project libraries among <libs> must
# be uses of the row (the row's uses are linked by zelk_link_library_order at the end).
function(zelk_row_target name)
    cmake_parse_arguments(ZR "" "FOLDER" "LIBS" ${ARGN})
    if(NOT name IN_LIST ZELK_ROWS)
        message(FATAL_ERROR "${name}: no row in cmake/LibraryOrder.txt; add one (its folder and what it uses)")
    endif()
    if(ZR_FOLDER)
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${ZR_FOLDER})
        string(REGEX REPLACE "/\\.?$" "" rel "${rel}")
        if(NOT rel STREQUAL ZELK_ROW_FOLDER_${name})
            message(FATAL_ERROR "${name} is made of ${rel}/, but its row in cmake/LibraryOrder.txt "
                                "names ${ZELK_ROW_FOLDER_${name}}/")
        endif()
    endif()
    foreach(lib IN LISTS ZR_LIBS)
        if(lib IN_LIST ZELK_ROWS AND NOT lib IN_LIST ZELK_ROW_USES_${name})
            message(FATAL_ERROR "${name} links ${lib}, which its row in cmake/LibraryOrder.txt does not name")
        endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY ZELK_ROW_TARGETS ${name})
endfunction()

# The row's uses that exist as targets; a use not built yet stands for its own uses.
function(_zelk_existing_uses row out)
    set(result)
    foreach(use IN LISTS ZELK_ROW_USES_${row})
        if(TARGET ${use})
            list(APPEND result ${use})
        else()
            _zelk_existing_uses(${use} sub)
            list(APPEND result ${sub})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links every row target with its row's uses; called once, after every folder is added.
function(zelk_link_library_order)
    get_property(targets GLOBAL PROPERTY ZELK_ROW_TARGETS)
    foreach(t IN LISTS targets)
        _zelk_existing_uses(${t} uses)
        if(NOT uses)
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            target_link_libraries(${t} INTERFACE ${uses})
        elseif(type STREQUAL "STATIC_LIBRARY")
            target_link_libraries(${t} PUBLIC ${uses})
        else()
            target_link_libraries(${t} PRIVATE ${uses})
        endif()
    endforeach()
endfunction()

# Outside libraries only: project libraries come from the row.
function(_zelk_outside_libs out)
    set(result)
    foreach(lib IN LISTS ARGN)
        if(NOT lib IN_LIST ZELK_ROWS)
            list(APPEND result ${lib})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# The window, its panels and dialogs, the facade, the settings and recordings wait on the user,
# the head and the disks: they compile at ZELK_GLUE_OPTIMISATION (-O1, about a quarter less
# compile time than -O2). The libraries that work on every sample, pixel, packet or ping (model,
# engine, nodes, imaging, views, the machines' trunk and branches, the 7k records and server,
# navigation's compensation and georeferencing, the numerics and the head side) keep the build
# type's optimisation.
set(ZELK_GLUE_OPTIMISATION "-O1" CACHE STRING "optimisation of the glue libraries in an optimised build (empty: the build type's)")
set(ZELK_GLUE_LIBRARIES services_static services facade_api facade remote remote_branches logview
    customcontrols dialogs panels peripheral_gui recordingsettings tags bottompanel connectiondialog
    navigation_gui export_gui app rotator timetrace messagefilter recordedsession zqm_tool)
function(zelk_apply_glue_optimisation)
    if(NOT ZELK_GLUE_OPTIMISATION OR NOT CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
        return()
    endif()
    foreach(t IN LISTS ZELK_GLUE_LIBRARIES)
        if(TARGET ${t})
            target_compile_options(${t} PRIVATE ${ZELK_GLUE_OPTIMISATION})
        endif()
    endforeach()
endfunction()

# One precompiled header for the product libraries (cmake/Precompiled.h: the standard, log4cpp
# and Qt headers most of their sources include): with a library compiling as one or two units,
# those headers were most of what each unit parsed. GCC takes a precompiled header made at -O2
# for a unit at -O1 (the glue libraries) but not across -fPIC/-fPIE, other debug information or
# sanitizers, so only the position-independent libraries linking Qt and log4cpp take it; programs,
# the libraries without Qt and the instrumented copies compile as before. The test programs and
# benchmarks take one too (below). -DZELK_SHARED_PCH=OFF leaves both out.
option(ZELK_SHARED_PCH "precompile the common outside headers once for the product libraries" ON)
# _zelk_precompiled_target(<name> <header>... [OPTIONS <option>...] [LIBS <lib>...]): an object
# library that only makes the precompiled header of <header>s for others to reuse. It takes Qt
# Core's definitions only: GCC refuses the header in a unit that lacks a macro defined when it was
# made (QT_WIDGETS_LIB in a library without widgets); the other modules lend their include folders.
function(_zelk_precompiled_target name)
    cmake_parse_arguments(ZP "" "" "OPTIONS;LIBS" ${ARGN})
    add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/Precompiled.cpp)
    target_compile_options(${name} PRIVATE ${ZP_OPTIONS})
    target_link_libraries(${name} PRIVATE Qt5::Core PkgConfig::LOG4CPP ${ZP_LIBS})
    foreach(module Qt5::Gui Qt5::Widgets Qt5::Network)
        target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(${name} PRIVATE ${ZP_UNPARSED_ARGUMENTS})
endfunction()

# _zelk_may_share_header(<target> <out>): whether <target> links Qt and log4cpp (log4cpp's
# headers define a static object, so a target without log4cpp must not take them) and has no
# precompiled header of its own.
function(_zelk_may_share_header target out)
    set(${out} FALSE PARENT_SCOPE)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(own)
        return()
    endif()
    _zelk_link_closure(${target} closure)
    if("Qt5::Core" IN_LIST closure AND "PkgConfig::LOG4CPP" IN_LIST closure)
        set(${out} TRUE PARENT_SCOPE)
    endif()
endfunction()

# The absolute paths of the sources of <target> whose names match <regex>.
function(_zelk_target_source_paths target regex out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(paths)
    foreach(source IN LISTS sources)
        if(source MATCHES "${regex}")
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
            list(APPEND paths ${path})
        endif()
    endforeach()
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# Sources that take none of the precompiled headers. GCC saves the optimisation options a
# precompiled header was made with, and the "#pragma GCC pop_options" of an intrinsics header
# (<immintrin.h> and the like) read after it puts those back: a source with its own options
# (-O3, -ffp-contract=off, ...) would compile the rest of its unit with the header's -O2. So a
# source with options of its own, or one that includes an intrinsics header in a target with an
# optimisation level of its own (the glue libraries), compiles without a precompiled header;
# an intrinsics source at the build's level gets the same code either way and keeps it. Called
# before the unity groups are made (a source without the header compiles alone).
set(ZELK_INTRINSICS_INCLUDE "^[ \t]*#[ \t]*include[ \t]*<[a-z0-9]*intrin\\.h>")
function(zelk_keep_own_optimisation)
    if(NOT ZELK_SHARED_PCH AND NOT ZELK_TEST_PCH)
        return()
    endif()
    set(glue_active FALSE)
    if(ZELK_GLUE_OPTIMISATION AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
        set(glue_active TRUE)
    endif()
    get_property(tests GLOBAL PROPERTY ZELK_TEST_PROGRAMS)
    set(benches)
    if(ZELK_WITH_BENCH)
        _zelk_directory_executables(${CMAKE_SOURCE_DIR}/bench benches)
    endif()
    foreach(t IN LISTS ZELK_ROWS tests benches)
        if(NOT TARGET ${t})
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        set(own_level FALSE)
        if(glue_active AND t IN_LIST ZELK_GLUE_LIBRARIES)
            set(own_level TRUE)
        endif()
        get_target_property(target_options ${t} COMPILE_OPTIONS)
        foreach(option IN LISTS target_options)
            if(option MATCHES "^-O")
                set(own_level TRUE)
            endif()
        endforeach()
        _zelk_target_source_paths(${t} "\\.(cpp|cc|cxx|c)$" paths)
        foreach(path IN LISTS paths)
            get_source_file_property(options ${path} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
            get_source_file_property(flags ${path} TARGET_DIRECTORY ${t} COMPILE_FLAGS)
            set(alone FALSE)
            if(options OR flags)
                set(alone TRUE)
            elseif(own_level AND EXISTS ${path})
                file(STRINGS ${path} intrinsics REGEX "${ZELK_INTRINSICS_INCLUDE}")
                if(intrinsics)
                    set(alone TRUE)
                endif()
            endif()
            if(alone)
                set_source_files_properties(${path} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
    endforeach()
endfunction()

function(zelk_apply_shared_precompiled_header)
    if(NOT ZELK_SHARED_PCH)
        return()
    endif()
    find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network)
    _zelk_precompiled_target(zelk_precompiled ${CMAKE_SOURCE_DIR}/cmake/Precompiled.h)
    foreach(t IN LISTS ZELK_ROWS)
        if(NOT TARGET ${t})
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
        if(NOT type MATCHES "^(STATIC|MODULE|SHARED)_LIBRARY$" OR visibility)
            continue()
        endif()
        _zelk_may_share_header(${t} may)
        if(may)
            target_precompile_headers(${t} REUSE_FROM zelk_precompiled)
        endif()
    endforeach()
    # The test programs take the same headers and GoogleTest's, made with their own options
    # (ZELK_TEST_CXX_FLAGS); the benchmarks (no debug information, the build's optimisation) take
    # the libraries' one. A program with sanitizers or with debug information keeps compiling as
    # before.
    get_property(tests GLOBAL PROPERTY ZELK_TEST_PROGRAMS)
    if(tests)
        _zelk_precompiled_target(zelk_test_precompiled ${CMAKE_SOURCE_DIR}/cmake/Precompiled.h <gtest/gtest.h>
                                 OPTIONS ${ZELK_TEST_CXX_FLAGS} LIBS GTest::gtest)
    endif()
    set(benches)
    if(ZELK_WITH_BENCH)
        _zelk_directory_executables(${CMAKE_SOURCE_DIR}/bench benches)
    endif()
    foreach(t IN LISTS tests benches)
        get_target_property(options ${t} COMPILE_OPTIONS)
        if(NOT "-g0" IN_LIST options)
            continue()
        endif()
        set(instrumented FALSE)
        foreach(option IN LISTS options)
            if(option MATCHES "^-fsanitize=" OR option MATCHES "^-g($|[1-3]|gdb|dwarf)")
                set(instrumented TRUE)
            endif()
        endforeach()
        _zelk_may_share_header(${t} may)
        if(instrumented OR NOT may)
            continue()
        endif()
        if(t IN_LIST tests)
            target_precompile_headers(${t} REUSE_FROM zelk_test_precompiled)
        else()
            target_precompile_headers(${t} REUSE_FROM zelk_precompiled)
        endif()
    endforeach()
endfunction()

# _zelk_directory_executables(<dir> <out>): the programs defined in <dir> and its sub-folders.
function(_zelk_directory_executables dir out)
    set(result)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND result ${t})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _zelk_directory_executables(${sub} more)
        list(APPEND result ${more})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# zelk_library(<name> SOURCES ... [LIBS ...] [FOLDER <dir>]): one static library per subsystem
# folder; it links the uses of its row and the outside libraries of LIBS.
function(zelk_library name)
    cmake_parse_arguments(ZL "" "FOLDER" "SOURCES;LIBS;PUBLIC_INCLUDES" ${ARGN})
    if(NOT ZL_FOLDER)
        set(ZL_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    zelk_row_target(${name} FOLDER ${ZL_FOLDER} LIBS ${ZL_LIBS})
    add_library(${name} STATIC ${ZL_SOURCES})
    target_compile_options(${name} PRIVATE ${ZELK_WARNINGS})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${ZL_PUBLIC_INCLUDES})
    _zelk_outside_libs(outside ${ZL_LIBS})
    if(outside)
        target_link_libraries(${name} PUBLIC ${outside})
    endif()
endfunction()

# zelk_glob_library(<name> DIRS <dir> LIBS ... [EXCLUDE <regex>...]): a subsystem library made of
# every .cpp and .h in the given folder of the current source folder.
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
    list(GET ZG_DIRS 0 first_dir)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR}/${first_dir} ABSOLUTE)
    set(cpp_srcs ${srcs})
    list(FILTER cpp_srcs INCLUDE REGEX "\\.cpp$")
    if(cpp_srcs)
        zelk_library(${name} SOURCES ${srcs} LIBS ${ZG_LIBS} FOLDER ${folder})
    else()
        # Headers only (so far).
        zelk_row_target(${name} FOLDER ${folder} LIBS ${ZG_LIBS})
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        _zelk_outside_libs(outside ${ZG_LIBS})
        target_link_libraries(${name} INTERFACE ${outside})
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

# Test and benchmark programs link with gold (about twice as quick as the default linker on these
# large static libraries) and without the libraries' debug information, which is most of what a
# link reads and writes; their own sources build without any (ZELK_TEST_CXX_FLAGS for the tests)
# and the symbol table stays. Programs that ask for debug information themselves (-g), sanitizer
# programs (their reports name file and line) and a build with ZELK_SANITIZE keep it, as do all
# programs when ZELK_TEST_CXX_FLAGS is emptied to debug a test. Off: the default linker and all
# debug information, as the other programs link.
option(ZELK_LIGHT_TEST_LINKS "Link test and benchmark programs with gold and without debug information" ON)

# zelk_light_test_links(<dir>): applies ZELK_LIGHT_TEST_LINKS to every program of <dir> and its
# sub-folders.
function(zelk_light_test_links dir)
    if(NOT ZELK_LIGHT_TEST_LINKS)
        return()
    endif()
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=gold ZELK_HAVE_GOLD)
    _zelk_light_test_links(${dir})
endfunction()

function(_zelk_light_test_links dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "EXECUTABLE")
            continue()
        endif()
        if(ZELK_HAVE_GOLD)
            target_link_options(${target} PRIVATE -fuse-ld=gold)
        endif()
        set(keep FALSE)
        if(ZELK_SANITIZE OR NOT "-g0" IN_LIST ZELK_TEST_CXX_FLAGS)
            set(keep TRUE)
        endif()
        get_target_property(options ${target} COMPILE_OPTIONS)
        foreach(option IN LISTS options)
            if(option MATCHES "^-g($|[1-3]|gdb|dwarf)" OR option MATCHES "^-fsanitize=")
                set(keep TRUE)
            endif()
        endforeach()
        get_target_property(libs ${target} LINK_LIBRARIES)
        foreach(lib IN LISTS libs)
            if(TARGET ${lib})
                get_target_property(instrumented ${lib} ZELK_INSTRUMENTED)
                if(instrumented)
                    set(keep TRUE)
                endif()
            endif()
        endforeach()
        if(NOT keep)
            target_link_options(${target} PRIVATE -Wl,--strip-debug)
            # What the link drops is not generated either (the benchmarks' own sources).
            if(NOT "-g0" IN_LIST options)
                target_compile_options(${target} PRIVATE -g0)
            endif()
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _zelk_light_test_links(${sub})
    endforeach()
endfunction()

# zelk_test(<name> LABEL <label> LIBS ... [SOURCES ...] [EXCLUDE <regex>...] [PRECOMPILE <header>...]):
# the GoogleTest program of a test folder; PRECOMPILE names the fixture headers most of its sources
# include (see zelk_test_precompile). Every .cpp directly in the folder is one of its sources (test
# files are named <topic>_tests.cpp; other programs of a test folder live in sub-folders of their own).
# Every test runs with HOME and XDG_CONFIG_HOME in a fresh temporary folder (tests/run_isolated.sh).
# Test programs: the code under test keeps the build's optimisation (it lives in the libraries);
# the test sources themselves build lighter, which halves their compile time on a small machine.
# Empty it (-DZELK_TEST_CXX_FLAGS=) to debug a test program with full debug information.
set(ZELK_TEST_CXX_FLAGS "-O1;-g0" CACHE STRING "extra compile options of the test programs' own sources")

# Precompiled headers of the test programs (zelk_test_precompile): a heavy fixture header that
# most of a program's sources include is parsed once per program. GCC's precompiled headers are
# large (100-300 MB) and loading one costs a second or more per source, so only programs with many
# sources on a heavy fixture gain; GoogleTest's header alone gains nothing.
option(ZELK_TEST_PCH "Precompile the fixture headers of the test programs that name them" ON)

# zelk_test_precompile(<target> <header>...): precompiles GoogleTest's header and the given
# fixture headers (relative to the current source folder) for the sources of the test program
# <target>. A source that includes none of the fixture headers itself builds without the
# precompiled header (its own names may clash with the fixtures'); that is read when cmake runs.
function(zelk_test_precompile target)
    if(NOT ZELK_TEST_PCH)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${ARGN})
    set(patterns)
    foreach(header IN LISTS ARGN)
        get_filename_component(header_name ${header} NAME)
        string(REPLACE "." "\\." header_name "${header_name}")
        list(APPEND patterns "[\"/]${header_name}\"")
    endforeach()
    _zelk_target_source_paths(${target} "\\.cpp$" paths)
    foreach(path IN LISTS paths)
        file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        set(uses_fixture FALSE)
        foreach(line IN LISTS includes)
            foreach(pattern IN LISTS patterns)
                if(line MATCHES "${pattern}")
                    set(uses_fixture TRUE)
                endif()
            endforeach()
        endforeach()
        if(NOT uses_fixture)
            set_source_files_properties(${path} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()

function(zelk_test name)
    cmake_parse_arguments(ZT "" "LABEL" "SOURCES;LIBS;EXCLUDE;PRECOMPILE" ${ARGN})
    get_property(other DIRECTORY PROPERTY ZELK_TEST_PROGRAM)
    if(other)
        message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} already has the test program ${other}; "
                            "give ${name} a sub-folder with its own CMakeLists.txt")
    endif()
    set_property(DIRECTORY PROPERTY ZELK_TEST_PROGRAM ${name})
    set_property(GLOBAL APPEND PROPERTY ZELK_TEST_PROGRAMS ${name})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(e ${ZT_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "${e}")
    endforeach()
    add_executable(${name} ${srcs} ${ZT_SOURCES})
    target_compile_options(${name} PRIVATE ${ZELK_WARNINGS} ${ZELK_TEST_CXX_FLAGS})
    # zelk_test_isolation (tests/support): a program run by hand moves HOME and XDG_CONFIG_HOME into
    # a temporary folder of its own.
    target_link_libraries(${name} PRIVATE ${ZT_LIBS} zelk_test_isolation GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    if(ZT_PRECOMPILE)
        zelk_test_precompile(${name} ${ZT_PRECOMPILE})
    endif()
    # The factory files beside the programs, which the tests' isolation copies.
    if(TARGET zelk_data_files)
        add_dependencies(${name} zelk_data_files)
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "${ZT_LABEL}" TIMEOUT 300)
endfunction()

# zelk_instrumented_objects(<name> FROM <lib>... MATCH <regex>... [SANITIZE <checks>]): an object
# library of the sources of the given libraries whose file names match, compiled with the
# sanitizers named (default "address,undefined"), for fuzz and check programs that link the
# libraries themselves for everything else. A pattern that matches no source of the libraries
# is an error, so a rename cannot leave code unchecked. The copies build at -O1 with line tables
# only (-g1): what the sanitizers' reports need (function, file and line of every frame), at half
# the compile time of the build's full debug information.
function(zelk_instrumented_objects name)
    cmake_parse_arguments(ZI "" "SANITIZE" "FROM;MATCH" ${ARGN})
    if(NOT ZI_SANITIZE)
        set(ZI_SANITIZE address,undefined)
    endif()
    set(all)
    foreach(lib IN LISTS ZI_FROM)
        _zelk_target_source_paths(${lib} "\\.cpp$" lib_paths)
        list(APPEND all ${lib_paths})
    endforeach()
    set(picked)
    foreach(pattern IN LISTS ZI_MATCH)
        set(found ${all})
        list(FILTER found INCLUDE REGEX "/${pattern}$")
        if(NOT found)
            message(FATAL_ERROR "${name}: no source of ${ZI_FROM} matches '${pattern}'")
        endif()
        list(APPEND picked ${found})
    endforeach()
    list(REMOVE_DUPLICATES picked)
    add_library(${name} OBJECT ${picked})
    # zelk_apply_unity_groups gives the copy the groups of the sources it picks (they form groups
    # of their own in the library).
    set_property(GLOBAL APPEND PROPERTY ZELK_INSTRUMENTED_TARGETS ${name})
    set_target_properties(${name} PROPERTIES ZELK_INSTRUMENTED_FROM "${ZI_FROM}" ZELK_INSTRUMENTED_PICKED "${picked}")
    set(flags -O1 -g1 -fsanitize=${ZI_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND flags -fsanitize=fuzzer-no-link)
    endif()
    target_compile_options(${name} PRIVATE ${ZELK_WARNINGS} ${flags})
    target_link_options(${name} INTERFACE -fsanitize=${ZI_SANITIZE})
    set_target_properties(${name} PROPERTIES ZELK_INSTRUMENTED TRUE)
    foreach(lib IN LISTS ZI_FROM)
        target_link_libraries(${name} PUBLIC ${lib})
    endforeach()
endfunction()

# zelk_test_objects(<var> <test> [MATCH <regex>...]): the compiled objects of the test program
# <test> (all of them, or those of its sources whose file names match, and its meta-object code
# when "mocs_compilation" is named), for a second program that runs the same tests against
# instrumented copies of the code under test (zelk_instrumented_objects) instead of compiling the
# test sources again. A pattern that matches no source of <test> is an error.
function(zelk_test_objects var test)
    cmake_parse_arguments(ZO "" "" "MATCH" ${ARGN})
    if(NOT TARGET ${test})
        message(FATAL_ERROR "zelk_test_objects: no test program ${test} in this build (${CMAKE_CURRENT_SOURCE_DIR} "
                            "runs its tests; leave both folders out, or neither)")
    endif()
    if(NOT ZO_MATCH)
        set(${var} $<TARGET_OBJECTS:${test}> PARENT_SCOPE)
        return()
    endif()
    get_target_property(sources ${test} SOURCES)
    set(alternatives)
    foreach(pattern IN LISTS ZO_MATCH)
        if(NOT pattern STREQUAL "mocs_compilation")
            set(found ${sources})
            list(FILTER found INCLUDE REGEX "/${pattern}\\.cpp$")
            if(NOT found)
                message(FATAL_ERROR "zelk_test_objects: no source of ${test} matches '${pattern}'")
            endif()
            # Picked by its object's name, so it keeps an object of its own.
            foreach(f IN LISTS found)
                get_target_property(test_dir ${test} SOURCE_DIR)
                get_filename_component(f ${f} ABSOLUTE BASE_DIR ${test_dir})
                set_property(GLOBAL APPEND PROPERTY ZELK_SOURCES_ALONE ${f})
            endforeach()
        endif()
        list(APPEND alternatives ${pattern})
    endforeach()
    list(JOIN alternatives "|" regex)
    set(${var} "$<FILTER:$<TARGET_OBJECTS:${test}>,INCLUDE,/(${regex})\\.cpp\\.o$>" PARENT_SCOPE)
endfunction()

# Every library a target links, directly or through others (outside libraries included).
function(_zelk_link_closure target out)
    set(seen)
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue t)
        if(t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        if(NOT TARGET ${t})
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${t} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
        if(iface)
            list(APPEND links ${iface})
        endif()
        foreach(l IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
            if(NOT l MATCHES "^::@")  # directory markers of links made in other folders
                list(APPEND queue ${l})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# zelk_console_programs(<target>...): programs that must link no widget code (Qt Widgets).
function(zelk_console_programs)
    foreach(t IN LISTS ARGN)
        if(TARGET ${t})
            _zelk_link_closure(${t} closure)
            if("Qt5::Widgets" IN_LIST closure)
                set(ours)
                foreach(l IN LISTS closure)
                    if(l IN_LIST ZELK_ROWS AND NOT l STREQUAL t)
                        list(APPEND ours ${l})
                    endif()
                endforeach()
                message(FATAL_ERROR "${t} is a console program but links Qt5::Widgets "
                                    "(through one of: ${ours})")
            endif()
        endif()
    endforeach()
endfunction()

# Unity groups (cmake/UnityGroups.txt): sources of a target that compile as one translation unit,
# so the headers they share are parsed and their inline code generated once per group. A source
# not listed compiles alone. ZELK_UNITY=OFF compiles every source alone (scripts/unity_groups.py
# works out the table from such a build).
option(ZELK_UNITY "Compile the sources of cmake/UnityGroups.txt in their groups" ON)
set(ZELK_UNITY_GROUPS ${CMAKE_CURRENT_LIST_DIR}/UnityGroups.txt)
function(zelk_apply_unity_groups)
    # A source includes the meta-object code of its header (moc_<name>.cpp): an instrumented copy
    # finds it where its library's moc wrote it (its own moc, if it runs one, does not see the
    # sources a group brings in).
    get_property(copies GLOBAL PROPERTY ZELK_INSTRUMENTED_TARGETS)
    foreach(copy IN LISTS copies)
        get_target_property(from ${copy} ZELK_INSTRUMENTED_FROM)
        foreach(lib IN LISTS from)
            get_target_property(lib_moc ${lib} AUTOMOC)
            if(lib_moc)
                get_target_property(lib_binary_dir ${lib} BINARY_DIR)
                target_include_directories(${copy} PRIVATE ${lib_binary_dir}/${lib}_autogen/include)
                add_dependencies(${copy} ${lib})
            endif()
        endforeach()
    endforeach()
    if(NOT ZELK_UNITY OR NOT EXISTS ${ZELK_UNITY_GROUPS})
        return()
    endif()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZELK_UNITY_GROUPS})
    file(STRINGS ${ZELK_UNITY_GROUPS} lines)
    # A test source whose object another test program picks by name compiles alone.
    get_property(alone GLOBAL PROPERTY ZELK_SOURCES_ALONE)
    get_property(instrumented GLOBAL PROPERTY ZELK_INSTRUMENTED_TARGETS)
    set(n 0)
    foreach(line IN LISTS lines)
        _zelk_table_fields("${line}" fields)
        if(NOT fields)
            continue()
        endif()
        list(POP_FRONT fields target)
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(target_sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        set(sources)
        foreach(src IN LISTS target_sources)
            get_filename_component(src ${src} ABSOLUTE BASE_DIR ${target_dir})
            list(APPEND sources ${src})
        endforeach()
        set(members)
        foreach(src IN LISTS fields)
            set(path ${CMAKE_SOURCE_DIR}/${src})
            # Only a source the target still compiles (a stale row names a moved file).
            # A source kept out of its target's precompiled header compiles alone too (a group
            # takes the header).
            get_source_file_property(no_pch ${path} TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
            if(path IN_LIST sources AND NOT path IN_LIST alone AND NOT no_pch)
                # A source that includes its own meta-object code compiles alone too: a copy of its
                # group made elsewhere would look for that code in its own folder.
                file(STRINGS ${path} own_moc REGEX "^#include \"[^\"]*\\.moc\"")
                if(NOT own_moc)
                    list(APPEND members ${path})
                endif()
            endif()
        endforeach()
        list(LENGTH members count)
        if(count LESS 2)
            continue()
        endif()
        # The sources an instrumented copy takes split off into groups of their own, one for each
        # set of copies that take them, and each of those copies compiles such a group the same
        # way: a copy then defines all that the library's object of the group defines, so that
        # object is never linked in beside it.
        set(keys)
        foreach(m IN LISTS members)
            set(key "+")
            foreach(copy IN LISTS instrumented)
                get_target_property(from ${copy} ZELK_INSTRUMENTED_FROM)
                get_target_property(picked ${copy} ZELK_INSTRUMENTED_PICKED)
                if(target IN_LIST from AND m IN_LIST picked)
                    string(APPEND key "${copy}+")
                endif()
            endforeach()
            list(APPEND keys ${key})
            list(APPEND part${key} ${m})
        endforeach()
        list(REMOVE_DUPLICATES keys)
        foreach(key IN LISTS keys)
            set(part ${part${key}})
            unset(part${key})
            list(LENGTH part count)
            if(count LESS 2)
                continue()
            endif()
            math(EXPR n "${n} + 1")
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
            set_source_files_properties(${part} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP unity_${n})
            if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
                # In a group a source's own classes look to gcc as if a header defined them.
                target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
            endif()
            string(REPLACE "+" ";" takers "${key}")
            list(FILTER takers EXCLUDE REGEX "^$")
            foreach(copy IN LISTS takers)
                set_target_properties(${copy} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
                set_source_files_properties(${part} TARGET_DIRECTORY ${copy} PROPERTIES UNITY_GROUP unity_${n})
            endforeach()
        endforeach()
    endforeach()
endfunction()
