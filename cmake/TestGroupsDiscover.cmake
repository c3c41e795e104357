# Run by CTest through the include file runner_add_test_groups writes (cmake/TestGroups.cmake):
# lists the program's tests and writes GROUPS_TESTS_FILE, the CTest entries for them.
execute_process(
  COMMAND "${GROUPS_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${GROUPS_WORKDIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_err
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GROUPS_EXE} --gtest_list_tests failed (${rc}):\n${listing}\n${listing_err}")
endif()

# A line "Suite." opens a suite, "  Test" names one of its tests; the comments after a
# parameterised test's name ("  # GetParam() = ...") are dropped, and so is anything else
# the program prints first.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "Child$")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set("tests_${suite}" "")
    endif()
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)$" AND NOT suite STREQUAL "")
    list(APPEND "tests_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()

# tests/long_tests.txt names the entries that run far longer than their program's others,
# with a cost of their own ("<entry> <cost>"), so a fresh run starts them first instead of
# ending on them.
set(long_costs "")
if(EXISTS "${GROUPS_LONG_TESTS}")
  file(STRINGS "${GROUPS_LONG_TESTS}" long_lines REGEX "^[A-Za-z0-9_/.*]+ +[0-9]+ *$")
  foreach(line IN LISTS long_lines)
    string(REGEX REPLACE " +" ";" fields "${line}")
    list(GET fields 0 long_name)
    list(GET fields 1 long_cost)
    set("long_cost_${long_name}" "${long_cost}")
  endforeach()
endif()

set(out "")
function(groups_entry name filter count)
  math(EXPR cost "${GROUPS_COST} * ${count}")
  if(DEFINED "long_cost_${name}")
    set(cost "${long_cost_${name}}")
  endif()
  string(APPEND out
    "add_test([==[${name}]==] [==[${GROUPS_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${GROUPS_WORKDIR}]==]"
    " TIMEOUT ${GROUPS_TIMEOUT} COST ${cost} LABELS [==[${GROUPS_TARGET}]==]"
    " ENVIRONMENT [==[${GROUPS_ENVIRONMENT}]==])\n")
  set(out "${out}" PARENT_SCOPE)
endfunction()

foreach(suite IN LISTS suites)
  list(LENGTH "tests_${suite}" count)
  if(count EQUAL 0)
    continue()
  endif()
  if(GROUPS_PER_TEST)
    foreach(test IN LISTS "tests_${suite}")
      groups_entry("${suite}.${test}" "${suite}.${test}" 1)
    endforeach()
  else()
    groups_entry("${suite}.*" "${suite}.*" ${count})
  endif()
endforeach()
file(WRITE "${GROUPS_TESTS_FILE}" "${out}")
