# Helpers shared by the folders' CMakeLists.
#
# Sources are gathered by folder: a new .cpp file in a subsystem folder joins its
# target at the next configure, and a new file in a tests/ folder joins that
# folder's test program.

# orvelle_sources(<out-var> <folder>...): every .cpp under the folders, tests excluded.
function(orvelle_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  list(FILTER all EXCLUDE REGEX "/tests/")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# orvelle_line_tables_only(<target>): in RelWithDebInfo, debug information of
# the target's own sources is line tables only (-g1). Meant for test code: full
# debug information of GoogleTest's and gmock's templates took nearly half of a
# test file's compile time, and a failing test's backtrace still names file
# and line. The libraries keep the debug information the tree is configured
# with.
function(orvelle_line_tables_only target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# orvelle_test_code(<target>): a test program's own sources compile without
# optimisation (line tables kept, -g1), and in a fuzzing tree without the
# fuzzers' coverage counters, which only the code a fuzz target reaches needs.
# The code under test is the libraries', which keep the tree's optimisation;
# the test files are mostly GoogleTest's and Qt's templates, which compiled
# two to three times slower optimised.
function(orvelle_test_code target)
  orvelle_line_tables_only(${target})
  target_compile_options(${target} PRIVATE -O0)
  if(ORVELLE_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# orvelle_test_program(<name> [GUI] [EVERY_TESTS_FOLDER] LIBS <libs>... [SEPARATE <filters>...]
# [SERIAL <filters>...]): one
# GoogleTest program from the .cpp files of the current folder's tests/, or with
# EVERY_TESTS_FOLDER of every tests/ folder below the current folder (a program
# whose subsystem folders each keep their own tests). GUI programs get a main that
# sets the OpenGL defaults and makes a QApplication first; all tests are listed at
# test time, so the listing runs under the same display as the tests.
function(orvelle_test_program name)
  cmake_parse_arguments(T "GUI;EVERY_TESTS_FOLDER" "" "LIBS;SEPARATE;SERIAL" ${ARGN})
  # A fuzzing tree builds every test program from its sanitized objects too:
  # those that need no display (base's and the numeric library's) under
  # fuzz_tests, the Qt programs under fuzz_gui_tests.
  if(T_EVERY_TESTS_FOLDER)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER srcs INCLUDE REGEX "/tests/[^/]+\\.cpp$")
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock testsupport)
  orvelle_test_code(${name})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE testsupport_qt_main Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    ORVELLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVELLE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    ORVELLE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(T_GUI)
    set(labels gui)
  else()
    set(labels headless)
  endif()
  if(ORVELLE_FUZZ OR ORVELLE_COVERAGE)
    # Under the sanitizers a process start costs seconds (shadow memory, the
    # instrumented libraries' start-up), so each program runs in
    # ORVELLE_TEST_SHARDS processes of GoogleTest's sharding, not one per test.
    # LeakSanitizer then checks each shard at its exit.
    # The SEPARATE filters (GoogleTest patterns) run in processes of their own
    # and not in the shards: tests that start the program as a child process,
    # which must not inherit what earlier tests left in their process.
    # The SERIAL filters run in a process of their own too, with no other test
    # beside it: tests that read back what the X server shows of a window, which
    # another test program's window on the same server may cover, and tests that
    # put the pointer where a control reads it (the tree's hit test, a drag): the
    # server has one pointer, which a test running beside them may move.
    set(shard_filter "*")
    set(own_process ${T_SEPARATE} ${T_SERIAL})
    if(own_process)
      string(REPLACE ";" ":" separate "${own_process}")
      set(shard_filter "*-${separate}")
      foreach(filter IN LISTS own_process)
        string(REGEX REPLACE "[^A-Za-z0-9_]" "" part "${filter}")
        if(filter IN_LIST T_SERIAL)
          list(FIND T_SERIAL "${filter}" serial_index)
          set(part "serial${serial_index}")
        endif()
        add_test(NAME ${name}.${part} COMMAND ${name} --gtest_brief=1 --gtest_filter=${filter})
        set_tests_properties(${name}.${part} PROPERTIES TIMEOUT 1800 LABELS ${labels}
          ENVIRONMENT "QT_QPA_PLATFORM=xcb")
        if(filter IN_LIST T_SERIAL)
          set_tests_properties(${name}.${part} PROPERTIES RUN_SERIAL TRUE)
        endif()
      endforeach()
    endif()
    math(EXPR last_shard "${ORVELLE_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last_shard})
      add_test(NAME ${name}.shard${shard} COMMAND ${name} --gtest_brief=1 --gtest_filter=${shard_filter})
      set_tests_properties(${name}.shard${shard} PROPERTIES TIMEOUT 1800 LABELS ${labels}
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;GTEST_TOTAL_SHARDS=${ORVELLE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    if(ORVELLE_FUZZ AND T_GUI)
      add_dependencies(fuzz_gui_tests ${name})
    elseif(ORVELLE_FUZZ)
      add_dependencies(fuzz_tests ${name})
    elseif(T_GUI)
      add_dependencies(gui_tests ${name})
    else()
      add_dependencies(headless_tests ${name})
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 300 LABELS ${labels} ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    if(T_GUI)
      add_dependencies(gui_tests ${name})
    else()
      add_dependencies(headless_tests ${name})
    endif()
  endif()
endfunction()

# orvelle_static_library(<name> DIRS <folders>... LIBS <libs>...): a static library
# of every source under the folders. While a folder holds no source yet the target
# is an interface library, so that everything linking it still configures.
function(orvelle_static_library name)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  orvelle_sources(srcs ${L_DIRS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()
