# The runner: callers, contests and the station they call. Part of the
# core: no Qt, no sound card.
vellicord_layer(runner DEPENDS model conditions practice drills playback sending SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/band_mix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/callers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner_runs.cpp)

# Added to vellicord_tests.
set(VELLICORD_RUNNER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/band_mix_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/callers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contests_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macros_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_script_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner_test.cpp)
