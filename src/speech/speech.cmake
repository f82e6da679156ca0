# Speech: text to speech frames through espeak-ng (Debian's libespeak-ng-dev,
# with the voices of espeak-ng-data), resampled with liquid-dsp. Part of the
# core: no Qt, no sound device of its own.
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
vellicord_layer(speech DEPENDS model LINKS PRIVATE PkgConfig::ESPEAK Liquid::liquid SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/speech_engine.cpp)

# Added to vellicord_tests.
set(VELLICORD_SPEECH_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/speech_engine_test.cpp)
