# The receiver: Morse heard in audio, decoded to text. Part of the core:
# no Qt, no sound card; over liquid-dsp (conditions.cmake finds it).
vellicord_layer(receive DEPENDS model sending LINKS PRIVATE Liquid::liquid SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pitch_finder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/envelope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mark_sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_decoder.cpp)

# Added to vellicord_tests.
set(VELLICORD_RECEIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/receive_stages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_decoder_test.cpp)
