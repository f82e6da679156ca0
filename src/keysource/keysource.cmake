# Key sources beside the window's keys: the interface, the serial port's
# modem lines, the table of MIDI adapters and the settings (part of the
# core; no Qt); the MIDI back end through RtMidi kept apart in
# vellicord_midi, so that the core needs no MIDI library.
vellicord_layer(keysource DEPENDS model keying SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/key_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/midi_adapters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modem_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_key_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_source_settings.cpp)

find_package(PkgConfig REQUIRED)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
vellicord_layer(midi FOLDER keysource DEPENDS model keying keysource
  LINKS PRIVATE PkgConfig::RTMIDI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_key_source.cpp ${CMAKE_CURRENT_LIST_DIR}/make_key_source.cpp)

# Added to vellicord_tests.
set(VELLICORD_KEYSOURCE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/key_source_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_key_source_test.cpp)
