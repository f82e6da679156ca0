#include "model/keying_settings.h"

#include <gtest/gtest.h>

#include "model/startup.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(KeyingSettingsTest, EffectiveSpeedHasAKeyOfItsOwnAndStretchesOnlyTheSnapshot) {
  TempDir dir;
  WriteFile(dir / "Vellicord.ini", "[WAIGHT]\r\nSpeed=2000\r\n");
  ProfileFile settings(dir / "Vellicord.ini");
  KeyingSettings keying(settings);
  const KeyingCopy plain = keying.Snapshot();
  EXPECT_EQ(keying.EffectiveSpeedWpm(), 0);  // a file without the key keys as before
  EXPECT_EQ(plain.WordSpaceLen, 420);

  int changed = 0;
  const Subscription listening = keying.OnChanged([&changed] { ++changed; });
  keying.SetEffectiveSpeed(10);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(settings.GetString(kKeyingSection, kEffectiveSpeedKey), "10");
  EXPECT_EQ(settings.GetString(kWeightSection, "Speed"), "2000");  // the weight keys as they were
  const KeyingCopy k = keying.Snapshot();
  EXPECT_EQ(k.DotLen, plain.DotLen);
  EXPECT_NEAR(4 * k.CharSpaceLen + k.WordSpaceLen, 19 * 60 + 3000, 1e-9);
  EXPECT_EQ(keying.Values().WordSpaceLen, 420);  // the dialog's diagram stays plain

  // The weight dialog's Defaults keep it; a new run reads it back.
  keying.SetDefaults();
  EXPECT_EQ(keying.EffectiveSpeedWpm(), 10);
  EXPECT_EQ(KeyingSettings(settings).EffectiveSpeedWpm(), 10);

  // Out of the speed range is plain timing, stored as 0.
  for (int wpm : {0, 4, 41, -3}) {
    keying.SetEffectiveSpeed(wpm);
    EXPECT_EQ(keying.EffectiveSpeedWpm(), 0) << wpm;
  }
  EXPECT_EQ(settings.GetString(kKeyingSection, kEffectiveSpeedKey), "0");
  WriteFile(dir / "Vellicord.ini", "[KEYING]\r\nEffectiveSpeed=999\r\n");
  EXPECT_EQ(KeyingSettings(settings).EffectiveSpeedWpm(), 0);
}

TEST(KeyingSettingsTest, MeasuredValuesAreTakenToTheBarsStepsAsOneEdit) {
  TempDir dir;
  ProfileFile settings(dir / "Vellicord.ini");
  KeyingSettings keying(settings);
  int changed = 0;
  const Subscription listening = keying.OnChanged([&changed] { ++changed; });
  KeyingParameters measured = keying.Values();
  measured.Speed = 19.7;
  measured.DushRatio = 3.26;
  measured.MarkSpaceRatio = 0.84;
  measured.CharSpaceRatio = 3.55;
  measured.WordSpaceRatio = 12.3;  // beyond the bar: its end
  std::string error;
  ASSERT_TRUE(keying.TakeValues(measured, &error)) << error;
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(keying.SpeedWpm(), 20);
  EXPECT_DOUBLE_EQ(keying.Values().DushRatio, 3.3);
  EXPECT_DOUBLE_EQ(keying.Values().MarkSpaceRatio, 0.8);
  EXPECT_DOUBLE_EQ(keying.Values().CharSpaceRatio, 3.6);
  EXPECT_DOUBLE_EQ(keying.Values().WordSpaceRatio, 11);
  EXPECT_EQ(settings.GetString(kWeightSection, kDushRatioKey), "330");
  EXPECT_EQ(KeyingSettings(settings).Values().CharSpaceRatio, 3.6);  // a new run reads them
}

}  // namespace
}  // namespace vellicord
