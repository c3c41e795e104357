include(${CMAKE_CURRENT_LIST_DIR}/TestGroups.cmake)

# runner_part(name): a static library rt_<name> from src/<name>/**.cpp.
set(RUNNER_PARTS "")
function(runner_part name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT srcs)
    # An empty folder still gets a library so links stay uniform.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(rt_${name} STATIC ${srcs})
  target_include_directories(rt_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set(RUNNER_PARTS ${RUNNER_PARTS} rt_${name} PARENT_SCOPE)
endfunction()

# runner_test_code_options(target): in the sanitizer build the tests' own code is compiled
# unoptimised (still sanitized): it is mostly calls into the runner, which stays optimised,
# and optimising gtest's expanded assertions took more build time than the tests spend in
# them. There each test program also reads GoogleTest and the common standard headers from
# a precompiled header of its own instead of parsing them for every file: the test files
# are most of that build.
function(runner_test_code_options target)
  if(RUNNER_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <functional> <map> <memory> <string>
                              <vector>)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # No time stamp in the header, so a compiler cache can reuse what includes it.
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

# runner_test(name [LIBS libs...] [PER_TEST] [COST n] [ALONE files...]): tests/<name>/*.cpp
# into test_<name>, registered with CTest by runner_add_test_groups (cmake/TestGroups.cmake:
# one entry per test suite, or per test with PER_TEST). Link `runner` unless LIBS names the
# parts needed, which keeps a folder's tests building while another folder is mid-change.
#
# In the sanitizer build a test program's files are compiled in batches, several files to
# one compiler run (CMake's unity build): each run otherwise parses the same runner headers
# and instantiates the same GoogleTest templates again, and the test files are most of that
# build. ALONE names the files (in tests/<name>/) that keep a run of their own because a
# helper of theirs shares its name with another file's. A file added later whose helper
# clashes shows as a "redefinition" error in that build: rename the helper or list it here.
function(runner_test name)
  cmake_parse_arguments(T "PER_TEST" "COST" "LIBS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  if(RUNNER_SANITIZE)
    set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    list(TRANSFORM T_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${name}/)
    foreach(file ${T_ALONE})
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "runner_test(${name}): ALONE names ${file}, which does not exist")
      endif()
    endforeach()
    if(T_ALONE)
      set_source_files_properties(${T_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY RUNNER_TEST_TARGETS test_${name})
  if(T_LIBS)
    target_link_libraries(test_${name} PRIVATE "-Wl,--start-group" ${T_LIBS} "-Wl,--end-group" runner_test_support)
  else()
    target_link_libraries(test_${name} PRIVATE runner runner_test_support)
  endif()
  runner_test_code_options(test_${name})
  set(extra "")
  if(T_PER_TEST)
    list(APPEND extra PER_TEST TIMEOUT 300)
  endif()
  if(T_COST)
    list(APPEND extra COST ${T_COST})
  endif()
  runner_add_test_groups(test_${name} ${extra} ENVIRONMENT ${RUNNER_TEST_ENVIRONMENT})
endfunction()
