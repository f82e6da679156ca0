/*
 * Checks the settings table against real files in temporary folders. One test writes a value other
 * than the default for each setting and reads them all back, one changes a single setting and
 * looks for keys that should not appear, and one stores hand-made texts and compares the settings
 * read from them.
 */
#include "sending/send_settings.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vellicord {
namespace {

using testing::TempDir;

// Every setting goes into the file and comes back; a file without the
// section keys as the defaults.
TEST(SendSettingsTest, EverySettingRoundTripsAndAnEmptyFileGivesTheDefaults) {
  TempDir dir;
  ProfileFile file(dir / "Vellicord.ini");
  EXPECT_EQ(ReadSendSettings(file), SendSettings{});
  // Each member gets a value that differs from its default, since an equal one would not be
  // written and the loop at the end would miss its key. A new setting needs a line here too.
  SendSettings set;
  set.straight_keys = "F1";
  set.dot_keys = "Left Shift";
  // The comma and the bracket must come back unchanged, though the file's format uses brackets
  // itself.
  set.dash_keys = "Right Shift, ]";
  set.keyer = {KeyerMode::kIambicA, false, false};
  set.measured = kLessonMeasured;
  set.wabun = true;
  set.echo = true;
  set.source = EchoSource::kWords;
  set.koch_lesson = 12;
  set.chosen = "ABC[AR]";
  set.announce_words = true;
  std::string error;
  ASSERT_TRUE(WriteSendSettings(file, SendSettings{}, set, &error)) << error;
  EXPECT_EQ(ReadSendSettings(file), set);
  for (const SendSetting& row : SendSettingRows()) {
    EXPECT_TRUE(file.GetString(kSendingSection, row.key)) << row.key;  // each differed
  }
}

// Only what changed is written: a file that never held a key goes on
// without it.
TEST(SendSettingsTest, OnlyTheChangedKeysAreWritten) {
  TempDir dir;
  ProfileFile file(dir / "Vellicord.ini");
  SendSettings now;
  now.keyer.dot_memory = false;
  std::string error;
  ASSERT_TRUE(WriteSendSettings(file, SendSettings{}, now, &error)) << error;
  EXPECT_EQ(file.GetString(kSendingSection, kDotMemoryKey), "0");
  // Still equal to their defaults, these were not written, so the file has no such key.
  EXPECT_FALSE(file.GetString(kSendingSection, kKeyerModeKey));
  EXPECT_FALSE(file.GetString(kSendingSection, kMeasuredKey));
}

// Hand-edited values: what can be taken is brought into range, the rest
// keeps the default.
TEST(SendSettingsTest, EditedValuesAreTakenOrLeftAtTheDefault) {
  struct Case {
    const char* key;
    const char* text;
    SendSettings want;
  };
  // Builds the expected settings from the defaults plus one change, so a case names only what its
  // text should alter.
  const auto with = [](auto change) {
    SendSettings s;
    change(s);
    return s;
  };
  // An empty text under a key that is present counts as a value: it clears the chosen characters
  // instead of leaving the default.
  const Case cases[] = {
      {kKeyerModeKey, "paddle", SendSettings{}},
      {kKeyerModeKey, "straight", with([](SendSettings& s) { s.keyer.mode = KeyerMode::kStraight; })},
      {kDotMemoryKey, "x", SendSettings{}},
      {kDashMemoryKey, "0 (off)", with([](SendSettings& s) { s.keyer.dash_memory = false; })},
      {kMeasuredKey, "3", with([](SendSettings& s) { s.measured = kLeastMeasured; })},
      {kMeasuredKey, "0", with([](SendSettings& s) { s.measured = kLessonMeasured; })},
      {kMeasuredKey, "many", SendSettings{}},
      {kSendLessonKey, "free", SendSettings{}},
      {kSendLessonKey, "chosen", with([](SendSettings& s) {
         s.echo = true;
         s.source = EchoSource::kChosen;
       })},
      {kSendLessonKey, "poems", SendSettings{}},
      {kSendKochKey, "7th", with([](SendSettings& s) { s.koch_lesson = 7; })},
      {kSendChosenKey, "", with([](SendSettings& s) { s.chosen.clear(); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    // A new folder for each case, so a key written by one is not read by the next.
    TempDir dir;
    ProfileFile file(dir / "Vellicord.ini");
    ASSERT_TRUE(file.WriteString(kSendingSection, c.key, c.text));
    // The whole struct is compared, which also shows that the text changed no other member.
    EXPECT_EQ(ReadSendSettings(file), c.want);
  }
}

}  // namespace
}  // namespace vellicord
