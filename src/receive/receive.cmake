# The receiver: Morse heard in audio, decoded to text. Part of the core:
# no Qt, no sound card; over liquid-dsp (conditions.cmake finds it).
vellicord_layer(receive DEPENDS model sending LINKS PRIVATE Liquid::liquid SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pitch_finder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/envelope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mark_sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waterfall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listen_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channelizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signal_finder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skimmer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_listener.cpp)

# Added to vellicord_tests.
set(VELLICORD_RECEIVE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/receive_stages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyed_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skimmer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_listener_test.cpp)
