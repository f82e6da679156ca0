# The runner: callers, contests and the station they call. Part of the
# core: no Qt, no sound card.
target_sources(vellicord_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/callers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner.cpp)

# Added to vellicord_tests.
set(VELLICORD_RUNNER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/callers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contests_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner_test.cpp)
