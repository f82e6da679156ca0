# Key sources beside the window's keys: the interface, the serial port's
# modem lines, the table of MIDI adapters, the settings and the keyer for
# a source without a window (part of the
# core; no Qt); the MIDI back end through RtMidi kept apart in
# vellicord_midi, so that the core needs no MIDI library.
vellicord_layer(keysource DEPENDS model sending playback SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/key_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/midi_adapters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modem_inputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_key_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_source_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_keyer.cpp)

find_package(PkgConfig REQUIRED)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET GLOBAL rtmidi)
vellicord_layer(midi FOLDER keysource DEPENDS model sending playback keysource
  LINKS PRIVATE PkgConfig::RTMIDI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_key_source.cpp ${CMAKE_CURRENT_LIST_DIR}/make_key_source.cpp)

# Added to vellicord_tests.
set(VELLICORD_KEYSOURCE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/key_source_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_key_source_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_keyer_test.cpp)

if(VELLICORD_BUILD_TESTS)
  # A paddle adapter for the end-to-end test: notes on a dummy JACK server,
  # decoded by vellicord-cli decode-keying --midi; the note to sidetone
  # latency measured in the sound sandbox beside it.
  add_executable(vellicord-midi-key-client ${CMAKE_CURRENT_LIST_DIR}/midi_key_client.cpp)
  target_link_libraries(vellicord-midi-key-client PRIVATE vellicord_sending PkgConfig::RTMIDI)
  add_test(NAME MidiEndToEnd
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/midi_e2e_test.sh $<TARGET_FILE:vellicord-cli>
      $<TARGET_FILE:vellicord-midi-key-client> ${PROJECT_SOURCE_DIR} $<TARGET_FILE:vellicord>
      $<$<TARGET_EXISTS:vellicord-midi-latency-bench>:$<TARGET_FILE:vellicord-midi-latency-bench>>)
  set_tests_properties(MidiEndToEnd PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
endif()
