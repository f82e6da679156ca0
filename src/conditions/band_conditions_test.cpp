/*
 * Tests the range check, the presets, the number format and the SNR conversions, together with the
 * summary line from DescribeConditions. The cases start from default conditions or a preset,
 * change a few settings and compare the resulting messages, flags or text. One test switches the
 * process's numeric locale and must put it back before its assertions run.
 */
#include "conditions/band_conditions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>

#include "conditions/condition_values.h"

namespace vellicord {
namespace {

TEST(BandConditions, CheckNamesEachSettingOutOfRange) {
  EXPECT_TRUE(BandConditions{}.Check().empty());
  struct Case {
    void (*spoil)(BandConditions&);
    const char* named;
  };
  // Each case spoils one setting of otherwise default conditions, mostly by a small step past a
  // limit, such as -30.5 against -30. The last one sets NaN, which has to be reported as out of
  // range too.
  const Case cases[] = {
      {[](BandConditions& c) { c.snr_db = -30.5; }, "SNR"},
      {[](BandConditions& c) { c.snr_db = 50.5; }, "SNR"},
      {[](BandConditions& c) { c.bandwidth_hz = 99; }, "bandwidth"},
      {[](BandConditions& c) { c.bandwidth_hz = 3001; }, "bandwidth"},
      {[](BandConditions& c) { c.fading_hz = 0.04; }, "fading"},
      {[](BandConditions& c) { c.fading_hz = 31; }, "fading"},
      {[](BandConditions& c) { c.static_level = 11; }, "static"},
      {[](BandConditions& c) { c.qrm_stations = -1; }, "stations"},
      {[](BandConditions& c) { c.chirp_hz = 51; }, "chirp"},
      {[](BandConditions& c) { c.rit_hz = -1001; }, "tuning"},
      {[](BandConditions& c) { c.fist.spread_percent = 41; }, "fist"},
      {[](BandConditions& c) { c.snr_db = 0.0 / 0.0; }, "SNR"},
  };
  for (const Case& k : cases) {
    BandConditions c;
    k.spoil(c);
    const std::vector<std::string> problems = c.Check();
    // Exactly one message shows that the other settings, left at their defaults, raise none.
    // ASSERT stops here otherwise, since problems[0] below needs an element.
    ASSERT_EQ(problems.size(), 1u) << k.named;
    EXPECT_NE(problems[0].find(k.named), std::string::npos) << problems[0];
  }
  // Limits belong to the range, so settings placed exactly on them must pass.
  BandConditions edges;
  edges.snr_db = -30;
  edges.rit_hz = kMaxRitHz;
  edges.bandwidth_hz = 3000;
  edges.fading_hz = 30;
  edges.static_level = 10;
  edges.qrm_stations = kMaxQrmStations;
  edges.chirp_hz = 50;
  EXPECT_TRUE(edges.Check().empty());
}

TEST(BandConditions, PresetsAreValidAndOnlyCleanIsPlain) {
  std::set<std::string_view> names;
  for (const ConditionsPreset& p : ConditionsPresets()) {
    EXPECT_TRUE(p.conditions.Check().empty()) << p.name;
    EXPECT_EQ(p.conditions.IsPlain(), p.name == "clean") << p.name;
    // An optional equals a plain value only when it holds one, so this also fails if the name is
    // not found. The comparison covers every field, seed included.
    EXPECT_EQ(PresetConditions(p.name), p.conditions);
    names.insert(p.name);
  }
  // A set ignores order, so this pins down which names exist but not their sequence.
  EXPECT_EQ(names, (std::set<std::string_view>{"clean", "good", "weak and fading", "contest", "noisy"}));
  EXPECT_FALSE(PresetConditions("stormy"));
  // A fist alone changes the timing but not the sound.
  BandConditions fist_only;
  fist_only.fist = {FistKind::kBug, 10};
  EXPECT_FALSE(fist_only.IsPlain());
  EXPECT_FALSE(fist_only.ChangesSound());
}

// The window's C library follows the user's locale, which may write
// numbers with a comma; the conditions' lines and messages do not.
TEST(BandConditions, NumbersShowWithAPointWhateverTheLocale) {
  // Copied into a string because later setlocale calls may overwrite the text the returned pointer
  // refers to.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
    // setlocale returns null and changes nothing when a locale is not installed, so the loop goes
    // on to the next name.
    if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
      comma = true;
      break;
    }
  }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed (Debian: locales-all)";
  // Fading 0.4 Hz and static 2 in the expected line come from the preset; the SNR and the fist are
  // replaced with fractional values so that they would show a comma as well.
  BandConditions c = *PresetConditions("weak and fading");
  c.snr_db = -2.5;
  c.fist = {FistKind::kStraight, 7.5};
  const std::string line = DescribeConditions(c);
  BandConditions wrong;
  wrong.fading_hz = 0.04;
  const std::vector<std::string> problems = wrong.Check();
  // Restored before the assertions: a failing ASSERT returns at once and would leave the comma
  // locale set for later tests.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(line, "SNR -2.5 dB in 500 Hz, fading 0.4 Hz, static 2, straight key 7.5 %");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "fading bandwidth 0.04 Hz is out of range (0.05 to 30 Hz)");
}

TEST(BandConditions, TheLineSaysTheFilterWhereItDiffersFromTheSnrsBandAndTheTuning) {
  struct Case {
    double bandwidth_hz;
    double rit_hz;
    const char* line;
  };
  // With an SNR set, the filter is mentioned only when its width is not the 500 Hz the SNR is
  // stated in, and the tuning only when it is not 0, always with its sign.
  for (const Case& k : {Case{500, 0, "SNR 3 dB in 500 Hz"},
                        Case{250, 0, "SNR 3 dB in 500 Hz, 250 Hz filter"},
                        Case{500, 50, "SNR 3 dB in 500 Hz, tuned +50 Hz off"},
                        Case{2400, -120, "SNR 3 dB in 500 Hz, 2400 Hz filter, tuned -120 Hz off"}}) {
    BandConditions c;
    c.snr_db = 3;
    c.bandwidth_hz = k.bandwidth_hz;
    c.rit_hz = k.rit_hz;
    EXPECT_EQ(DescribeConditions(c), k.line);
  }
  // Tuning alone changes the sound: the tone moves off the filter's centre.
  BandConditions tuned;
  tuned.rit_hz = 30;
  EXPECT_TRUE(tuned.ChangesSound());
  // Without an SNR no band has been named yet, so the line gives the filter even at its default
  // width.
  EXPECT_EQ(DescribeConditions(tuned), "no noise, 500 Hz filter, tuned +30 Hz off");
}

TEST(BandConditions, AnSnrInOneBandIsTheSameDensityInAnother) {
  // 0 dB in 2400 Hz is 6.8 dB less noise density than 0 dB in 500 Hz.
  EXPECT_NEAR(SnrInReference(0, 2400), 6.81, 0.01);
  EXPECT_NEAR(SnrInReference(0, 250), -3.01, 0.01);
  // At the reference width the ratio is 1 and its logarithm 0, so the value comes back unchanged.
  EXPECT_DOUBLE_EQ(SnrInReference(7, kSnrReferenceHz), 7);
  // There and back adds and then subtracts the same 10 * log10(1800 / 500) = 5.56 dB, leaving only
  // rounding error.
  EXPECT_NEAR(SnrInBandwidth(SnrInReference(-4.2, 1800), 1800), -4.2, 1e-12);
}

}  // namespace
}  // namespace vellicord
