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

# runner_test(name [LIBS libs...]): tests/<name>/*.cpp into test_<name>, one CTest
# entry per GoogleTest case. Link `runner` unless LIBS names the parts needed, which
# keeps a folder's tests building while another folder is mid-change.
function(runner_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  set_property(GLOBAL APPEND PROPERTY RUNNER_TEST_TARGETS test_${name})
  if(T_LIBS)
    target_link_libraries(test_${name} PRIVATE "-Wl,--start-group" ${T_LIBS} "-Wl,--end-group" runner_test_support)
  else()
    target_link_libraries(test_${name} PRIVATE runner runner_test_support)
  endif()
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
               TIMEOUT 300)
endfunction()
