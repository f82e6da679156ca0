# Keying out: a serial port's modem lines as a key line, and the cwdaemon
# protocol's server that loggers drive. Part of the core; no Qt.
vellicord_layer(radio DEPENDS model conditions playback SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/modem_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_key_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cwdaemon_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cwdaemon_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_line_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pass_through.cpp)

# The radio's own keyer through Hamlib, kept apart so the core needs no rig
# library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HAMLIB REQUIRED IMPORTED_TARGET hamlib)
vellicord_layer(hamlib FOLDER radio DEPENDS model LINKS PRIVATE PkgConfig::HAMLIB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hamlib_keyer.cpp)

# Added to vellicord_tests.
set(VELLICORD_RADIO_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/serial_key_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cwdaemon_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hamlib_keyer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pass_through_test.cpp)
