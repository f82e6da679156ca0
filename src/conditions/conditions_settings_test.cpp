/*
 * Checks ConditionsSettings and ReadConditions against real files in a temporary folder: what is
 * written, what is read back, and what happens to bad input or a failed write. Each test builds a
 * ProfileFile on a path, then changes the conditions through Set or rewrites the file's text
 * directly. Results are compared as whole BandConditions, so a member changed by mistake fails a
 * case as surely as a wrong value does.
 */
#include "conditions/conditions_settings.h"

#include <gtest/gtest.h>

#include "model/settings_names.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The steps build on each other: each Set is compared with the values the one before left, and
// that decides which keys are written.
TEST(ConditionsSettingsTest, AFileWithoutTheSectionIsPlainAndSetWritesOnlyWhatChanged) {
  TempDir dir;
  const std::string before = "[WAIGHT]\r\nSpeed=2000\r\n";
  WriteFile(dir / "Vellicord.ini", before);
  ProfileFile settings(dir / "Vellicord.ini");
  ConditionsSettings conditions(settings);
  EXPECT_EQ(conditions.Values(), BandConditions{});
  EXPECT_FALSE(conditions.Apply());
  EXPECT_EQ(ReadFile(dir / "Vellicord.ini"), before);  // reading writes nothing

  int changed = 0;
  const Subscription listening = conditions.OnChanged([&changed] { ++changed; });
  std::string error;
  // Equal to the values held, so Set returns before it writes or notifies.
  EXPECT_TRUE(conditions.Set(BandConditions{}, &error));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ReadFile(dir / "Vellicord.ini"), before);

  BandConditions weak = *PresetConditions("weak and fading");
  EXPECT_TRUE(conditions.Set(weak, &error)) << error;
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(conditions.Apply());
  EXPECT_EQ(settings.GetString(kConditionsSection, kSnrIn500HzKey), "3");
  EXPECT_EQ(settings.GetString(kConditionsSection, kSnrKey), "3");  // in 500 Hz, for an older program
  EXPECT_EQ(settings.GetString(kConditionsSection, kFadingKey), "0.4");
  EXPECT_EQ(settings.GetString(kConditionsSection, kStaticKey), "2");
  // WriteConditions skips a row whose value equals the one before, so a member still at its
  // default leaves no key in the file.
  EXPECT_FALSE(settings.GetString(kConditionsSection, kBandwidthKey));  // still the default
  EXPECT_FALSE(settings.GetString(kConditionsSection, kFistKey));
  EXPECT_EQ(settings.GetString(kWeightSection, kSpeedKey), "2000");

  // Every kind of value comes back, the largest seed included, and noise
  // switched off is written as such.
  BandConditions all = *PresetConditions("noisy");
  all.snr_db.reset();
  all.fist = {FistKind::kBug, 12.5};
  // This seed has no exact double, so it survives only because the seed is written and parsed as
  // an integer, outside the table of values.
  all.seed = UINT64_MAX;
  EXPECT_TRUE(conditions.Set(all, &error)) << error;
  EXPECT_EQ(settings.GetString(kConditionsSection, kSnrKey), "off");
  EXPECT_EQ(ConditionsSettings(settings).Values(), all);
  // The same density in the noisy preset's 2400 Hz is 6.8 dB less SNR:
  // an older program reads it as it played it.
  all.snr_db = 12.8;
  EXPECT_TRUE(conditions.Set(all, &error)) << error;
  // 12.8 - 10·log10(2400 / 500) = 12.8 - 6.81 = 5.99, kept to a hundredth.
  EXPECT_EQ(settings.GetString(kConditionsSection, kSnrKey), "5.99");
  // The SNR comes back as exactly 12.8 because SnrIn500Hz is present, so the 5.99 in the other key
  // is not converted.
  EXPECT_EQ(ReadConditions(settings), all);
  EXPECT_EQ(ReadConditions(settings), all);
}

TEST(ConditionsSettingsTest, HandEditedValuesComeIntoRangeOrTakeTheirDefault) {
  struct Case {
    const char* line;
    BandConditions expected;
  };
  // Starts from the defaults, so a case states only the members its line should change; {} means
  // the line leaves everything at its default.
  auto with = [](auto change) {
    BandConditions c;
    change(c);
    return c;
  };
  // An old Snr is clamped to -20..40 in its own bandwidth, then converted and rounded to a tenth:
  // 6 in 2400 Hz gives 6 + 6.81, so 12.8, and -20 in 100 Hz gives -20 - 6.99, so -27. SnrIn500Hz
  // has its own range, hence 60 stops at 50. A number out of range goes to the nearest limit, so
  // Fading=0 becomes the minimum and not off, while text that is no number gives the default. The
  // longer seed is 2^64, one more than fits.
  const Case cases[] = {
      // A file from before SnrIn500Hz: its SNR was in its bandwidth, and
      // the same density is 10·log10(bandwidth / 500) more SNR in 500 Hz.
      {"Snr=100", with([](BandConditions& c) { c.snr_db = 40; })},
      {"Snr=6\nBandwidth=2400", with([](BandConditions& c) { c.snr_db = 12.8, c.bandwidth_hz = 2400; })},
      {"Bandwidth=100\nSnr=-20", with([](BandConditions& c) { c.snr_db = -27, c.bandwidth_hz = 100; })},
      {"Snr=off\nBandwidth=2400", with([](BandConditions& c) { c.bandwidth_hz = 2400; })},
      // The new key holds over the old one.
      {"SnrIn500Hz=4\nSnr=9\nBandwidth=2400", with([](BandConditions& c) { c.snr_db = 4, c.bandwidth_hz = 2400; })},
      {"SnrIn500Hz=off\nSnr=9", {}},
      {"SnrIn500Hz=60", with([](BandConditions& c) { c.snr_db = 50; })},
      {"Rit=-2000", with([](BandConditions& c) { c.rit_hz = -1000; })},
      {"Rit=12.4", with([](BandConditions& c) { c.rit_hz = 12; })},
      {"Snr= -12.5 ", with([](BandConditions& c) { c.snr_db = -12.5; })},
      {"Snr=+6", with([](BandConditions& c) { c.snr_db = 6; })},
      {"Snr=loud", {}},
      {"Snr=nan", {}},
      {"Snr=1e999", {}},
      {"Snr=6dB", {}},
      {"Snr=6,5", {}},
      {"Bandwidth=50", with([](BandConditions& c) { c.bandwidth_hz = 100; })},
      {"Bandwidth=", {}},
      {"Bandwidth=off", {}},
      {"Fading=0", with([](BandConditions& c) { c.fading_hz = kMinFadingHz; })},
      {"Static=3.6", with([](BandConditions& c) { c.static_level = 4; })},
      {"OtherStations=-2", {}},
      {"OtherStations=99", with([](BandConditions& c) { c.qrm_stations = kMaxQrmStations; })},
      {"Chirp=-5", {}},
      {"FistSpread=80", with([](BandConditions& c) { c.fist.spread_percent = 40; })},
      {"Fist=wobbly", {}},
      {"Fist=straight", with([](BandConditions& c) { c.fist.kind = FistKind::kStraight; })},
      {"Seed=-1", {}},
      {"Seed=18446744073709551616", {}},
      {"Seed=42", with([](BandConditions& c) { c.seed = 42; })},
  };
  TempDir dir;
  ProfileFile settings(dir / "Vellicord.ini");
  for (const Case& k : cases) {
    // One ProfileFile serves all the cases, so each read has to see the text just written. The
    // section name is in lower case here, so the cases also rely on it being matched without
    // regard to case.
    WriteFile(dir / "Vellicord.ini", std::string("[conditions]\n") + k.line + "\n");
    EXPECT_EQ(ReadConditions(settings), k.expected) << k.line;
  }
}

TEST(ConditionsSettingsTest, AFailedWriteSaysWhyAndTheValuesStillHold) {
  TempDir dir;
  // The folder is never created, so the settings read as plain and every write fails.
  ProfileFile settings(dir / "no such folder" / "Vellicord.ini");
  ConditionsSettings conditions(settings);
  BandConditions c;
  c.snr_db = 10;
  std::string error;
  EXPECT_FALSE(conditions.Set(c, &error));
  EXPECT_NE(error.find("Vellicord.ini"), std::string::npos) << error;
  // Set stores the new values before it writes, so the failure costs only the saved copy and the
  // run goes on with what was asked for.
  EXPECT_EQ(conditions.Values(), c);
}

}  // namespace
}  // namespace vellicord
