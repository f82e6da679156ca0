/*
 * Checks the speech settings against real files in a temporary folder, then the speaker of results
 * against a fake voice. The settings part rewrites one file under a single ProfileFile, so it also
 * relies on that object seeing the file's current contents. The speaker part needs no synthesiser:
 * the fake records each text it is asked for, which shows when synthesis happens as well as what
 * is said.
 */
#include "speech/speech_settings.h"

#include <gtest/gtest.h>

#include "model/settings_names.h"
#include "speech/result_speaker.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(SpeechSettingsTest, AFileWithoutTheSectionSpeaksNothingAndValuesReadBack) {
  TempDir dir;
  WriteFile(dir / "Vellicord.ini", "[WAIGHT]\r\nSpeed=20\r\n");
  ProfileFile file(dir / "Vellicord.ini");
  EXPECT_EQ(ReadSpeechSettings(file), SpeechSettings{});
  EXPECT_FALSE(SpeechSettings{}.answers.on);
  EXPECT_FALSE(SpeechSettings{}.speak_results);

  const struct {
    const char* section;
    SpeechSettings read;
  } cases[] = {
      {"Answers=1\r\nAnswerDelay=800\r\nAnswerUnit=word\r\nSpeakResults=1\r\n",
       {{true, 800, SpeakUnit::kWord}, true}},
      // Out of range to its nearest end; a word it does not know, and a
      // flag that is no number, leave the default.
      {"Answers=yes\r\nAnswerDelay=99999\r\nAnswerUnit=sentence\r\n",
       {{false, kMaxSpeakDelayMs, SpeakUnit::kChar}, false}},
      {"AnswerDelay=-5\r\n", {{false, kMinSpeakDelayMs, SpeakUnit::kChar}, false}},
  };
  for (const auto& c : cases) {
    // Each case reads into fresh settings, so a key it leaves out must come back as the default
    // and not as the previous case's value.
    WriteFile(dir / "Vellicord.ini", std::string("[SPEECH]\r\n") + c.section);
    EXPECT_EQ(ReadSpeechSettings(file), c.read) << c.section;
  }

  // Only what changed is written, under the section's keys.
  WriteFile(dir / "Vellicord.ini", "[WAIGHT]\r\nSpeed=20\r\n");
  SpeechSettings now;
  now.answers.on = true;
  now.answers.unit = SpeakUnit::kGroup;
  // The old settings are the defaults, so the unchanged delay and SpeakResults must not appear in
  // the file, and the section already there must stay as it is.
  ASSERT_TRUE(WriteSpeechSettings(file, {}, now));
  EXPECT_EQ(ReadFile(dir / "Vellicord.ini"),
            "[WAIGHT]\r\nSpeed=20\r\n[SPEECH]\r\nAnswers=1\r\nAnswerUnit=group\r\n");
  EXPECT_EQ(ReadSpeechSettings(file), now);
}

// Stands in for the engine: gives one sample for each byte of text, so a text that isn't empty
// yields sound, and keeps the texts in the order asked.
class CountingVoice : public AnswerVoice {
 public:
  std::vector<std::int16_t> Speak(std::string_view text) override {
    said.emplace_back(text);
    return std::vector<std::int16_t>(text.size(), 1);
  }
  std::vector<std::string> said;
};

TEST(ResultSpeakerTest, SpeaksOnlyWhenOnAndTheSoundIsFreeAndThenTheLatest) {
  CountingVoice voice;
  ResultSpeaker speaker;
  // The speaker is given a bare pointer; voice is declared first and so is destroyed after it.
  speaker.SetVoice(&voice);
  speaker.Say("ignored while off");
  EXPECT_FALSE(speaker.Waiting());

  speaker.SetOn(true);
  for (const char* text : {"one", "two", "three", "four"}) speaker.Say(text);
  // While Morse sounds nothing is taken, nor synthesised.
  EXPECT_EQ(speaker.TakeWhenFree(false), nullptr);
  EXPECT_TRUE(voice.said.empty());
  std::vector<std::string> spoken;
  // Runs until nothing is left to take. Had the earlier texts been queued, spoken would hold more
  // than "four".
  while (const auto sound = speaker.TakeWhenFree(true)) {
    EXPECT_EQ(sound->delay_ms, 0);
    spoken.push_back(voice.said.back());
  }
  EXPECT_EQ(spoken, (std::vector<std::string>{"four"}));

  speaker.Say("five");
  // Turning it off must also drop "five", which was accepted while on but not yet taken.
  speaker.SetOn(false);
  EXPECT_FALSE(speaker.Waiting());
}

}  // namespace
}  // namespace vellicord
