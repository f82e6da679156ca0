# The drills that adapt: the callsign run and instant character
# recognition. Part of the core: no Qt, no sound card.
vellicord_layer(drills DEPENDS model conditions practice playback SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/callsign_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drill_keying.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drill_turns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_scores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recognition.cpp)

# Added to vellicord_tests.
set(VELLICORD_DRILLS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/callsign_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drill_keying_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drill_turns_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_scores_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recognition_test.cpp)
