# Sending practice's core: the paddle keyer, the decoder of a hand's keying,
# the fist measured, key timings as text, the keying session that joins
# them, the echo drill and the page's settings. Part of the core; no Qt.
vellicord_layer(sending DEPENDS model conditions practice SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/paddle_keyer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keying_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fist_measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_timings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keying_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echo_drill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/send_settings.cpp)

# Added to vellicord_tests.
set(VELLICORD_KEYING_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/paddle_keyer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keying_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fist_measure_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_timings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/echo_drill_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/send_settings_test.cpp)
