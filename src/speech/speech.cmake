# Speech: text to speech frames through espeak-ng (Debian's libespeak-ng-dev,
# with the voices of espeak-ng-data), resampled with liquid-dsp. Part of the
# core: no Qt, no sound device of its own (the sender plays what it says).
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
vellicord_layer(speech DEPENDS model LINKS PRIVATE PkgConfig::ESPEAK Liquid::liquid SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/speech_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speech_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_speaker.cpp)

# Added to vellicord_tests.
set(VELLICORD_SPEECH_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/speech_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speech_settings_test.cpp)
