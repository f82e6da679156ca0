# Band conditions: part of the core, over liquid-dsp (Debian's libliquid-dev,
# which ships no pkg-config file).
find_path(LIQUID_INCLUDE_DIR liquid/liquid.h REQUIRED)
find_library(LIQUID_LIBRARY liquid REQUIRED)
add_library(Liquid::liquid INTERFACE IMPORTED GLOBAL)
set_target_properties(Liquid::liquid PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${LIQUID_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${LIQUID_LIBRARY}")

vellicord_layer(conditions DEPENDS model LINKS PRIVATE Liquid::liquid SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/band_conditions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_dsp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_keying.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/condition_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conditions_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/random.cpp)

# Added to vellicord_tests, which links Liquid::liquid for the measuring tool.
set(VELLICORD_CONDITIONS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/band_conditions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_dsp_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_paths_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_stage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conditions_settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fist_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measure.cpp)
