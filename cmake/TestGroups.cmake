# runner_add_test_groups(target [PER_TEST] [COST n] [TIMEOUT s] [ENVIRONMENT vars...])
#
# Registers a GoogleTest program with CTest, one CTest entry per test suite: the entry
# "Suite.*" runs `target --gtest_filter=Suite.*` in one process. A process start costs a
# test program (the whole runner, its ~90 shared libraries, the sanitizers' set-up and
# leak check) far more than most of its tests do, so the suite is the unit; CTest still
# runs many entries at once. PER_TEST gives every test its own entry and process instead,
# for programs whose tests are long (a game run each), where running them side by side
# matters more than the start. The programs are listed when CTest starts (like
# gtest_discover_tests' PRE_TEST mode), so a test added to a file needs no CMake change.
#
# Suites whose name ends in "Child" are not entries: they are the halves a test runs in a
# process of its own (e.g. under Xvfb, with --gtest_filter naming them).
#
# COST orders the entries when CTest starts them: higher first. A fresh build has no timings
# from an earlier run, so the long programs say so and start before the short ones instead
# of trailing at the end. An entry's cost is COST times its number of tests.
function(runner_add_test_groups target)
  cmake_parse_arguments(G "PER_TEST" "COST;TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT G_COST)
    set(G_COST 1)
  endif()
  if(NOT G_TIMEOUT)
    set(G_TIMEOUT 1200)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups")
  set(script "${CMAKE_SOURCE_DIR}/cmake/TestGroupsDiscover.cmake")
  string(CONCAT content
    "set(GROUPS_EXE [==[$<TARGET_FILE:${target}>]==])\n"
    "set(GROUPS_TARGET [==[${target}]==])\n"
    "set(GROUPS_PER_TEST [==[${G_PER_TEST}]==])\n"
    "set(GROUPS_COST [==[${G_COST}]==])\n"
    "set(GROUPS_TIMEOUT [==[${G_TIMEOUT}]==])\n"
    "set(GROUPS_ENVIRONMENT [==[${G_ENVIRONMENT}]==])\n"
    "set(GROUPS_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "set(GROUPS_TESTS_FILE [==[${base}_tests.cmake]==])\n"
    "set(GROUPS_LONG_TESTS [==[${CMAKE_SOURCE_DIR}/tests/long_tests.txt]==])\n"
    "if(EXISTS \"\${GROUPS_EXE}\")\n"
    "  if(NOT EXISTS \"\${GROUPS_TESTS_FILE}\" OR\n"
    "     NOT \"\${GROUPS_TESTS_FILE}\" IS_NEWER_THAN \"\${GROUPS_EXE}\" OR\n"
    "     NOT \"\${GROUPS_TESTS_FILE}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"\${GROUPS_TESTS_FILE}\" IS_NEWER_THAN [==[${script}]==] OR\n"
    "     NOT \"\${GROUPS_TESTS_FILE}\" IS_NEWER_THAN \"\${GROUPS_LONG_TESTS}\")\n"
    "    include([==[${script}]==])\n"
    "  endif()\n"
    "  include(\"\${GROUPS_TESTS_FILE}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
