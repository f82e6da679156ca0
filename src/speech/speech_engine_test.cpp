/*
 * Runs SplitByLanguage on fixed texts, then measures what real engines synthesise, so espeak-ng
 * with its system data and the voices "en" and "ja" must be installed. The samples are judged by
 * length, peak and edges, not against recordings. Several engines live side by side in one process
 * and share its single synthesiser, so the cases also check that creating one engine, or failing
 * to, leaves the others usable.
 */
#include "speech/speech_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "model/tone.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(SpeechEngineTest, TextIsCutWhereItsLanguageChanges) {
  const struct {
    const char* text;
    std::vector<SpeechRun> runs;
  } cases[] = {
      {"K M 5", {{SpeechLanguage::kEnglish, "K M 5"}}},
      // Half-width and full-width kana, hiragana too, and the long vowel mark.
      {"ｱ ｲ", {{SpeechLanguage::kJapanese, "ｱ ｲ"}}},
      {"カー", {{SpeechLanguage::kJapanese, "カー"}}},
      {"K ｱ あ 5", {{SpeechLanguage::kEnglish, "K "}, {SpeechLanguage::kJapanese, "ｱ あ "},
                    {SpeechLanguage::kEnglish, "5"}}},
      {"  ", {}},
  };
  for (const auto& c : cases) {
    const std::vector<SpeechRun> runs = SplitByLanguage(c.text);
    // Fatal on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].language, c.runs[i].language) << c.text << " run " << i;
      EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text << " run " << i;
    }
  }
}

// A null engine is recorded here with its reason, but the test goes on: a caller that uses the
// engine must assert it itself.
std::unique_ptr<SpeechEngine> MakeEngine(const SpeechVoices& voices = {}) {
  std::string error;
  std::unique_ptr<SpeechEngine> engine = SpeechEngine::Create(&error, voices);
  EXPECT_NE(engine, nullptr) << error;
  return engine;
}

// The loudest sample's distance from zero, 0 for no samples. Each sample is widened to int first,
// since -32768 has no positive counterpart in 16 bits.
int Peak(const std::vector<std::int16_t>& s) {
  int peak = 0;
  for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

TEST(SpeechEngineTest, SpeaksFromItsFirstSoundToItsLastAtOneLevel) {
  const std::unique_ptr<SpeechEngine> engine = MakeEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->Notes().empty());
  for (const char* text : {"K", "question mark", "paris", "ｱ"}) {
    const std::vector<std::int16_t> s = engine->Speak(text);
    // A word lasts some tenths of a second at the program's rate.
    EXPECT_GT(s.size(), kFrameRate / 10) << text;
    EXPECT_LT(s.size(), 2 * kFrameRate) << text;
    EXPECT_EQ(Peak(s), SpeechEngine::kPeakLevel) << text;
    // It begins and ends with sound, not with the synthesiser's silence:
    // within its first and last 3 ms.
    const std::size_t edge = 3 * kFrameRate / 1000;
    // At 44,100 frames a second edge is 132 samples (132.3 cut down). Leading or trailing silence
    // left in the result would keep one of these peaks near 0.
    const std::vector<std::int16_t> head(s.begin(), s.begin() + edge), tail(s.end() - edge, s.end());
    EXPECT_GT(Peak(head), 100) << text;
    EXPECT_GT(Peak(tail), 100) << text;
  }
  // Nothing to say, nothing said.
  EXPECT_TRUE(engine->Speak("").empty());
  EXPECT_TRUE(engine->Speak("   ").empty());
}

TEST(SpeechEngineTest, KanaAreReadByTheJapaneseVoiceOrByTheEnglishOneWithANote) {
  const std::unique_ptr<SpeechEngine> engine = MakeEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->VoiceFor(SpeechLanguage::kJapanese), "ja");
  const std::vector<std::int16_t> japanese = engine->Speak("ｱ");

  // Made while the first engine is alive, with only the Japanese voice missing: creation still
  // succeeds, and the fallback shows in Notes and VoiceFor.
  const std::unique_ptr<SpeechEngine> without = MakeEngine({"en", "no-such-voice"});
  ASSERT_NE(without, nullptr);
  ASSERT_EQ(without->Notes().size(), 1u);
  EXPECT_NE(without->Notes()[0].find("no Japanese voice ('no-such-voice')"), std::string::npos)
      << without->Notes()[0];
  EXPECT_EQ(without->VoiceFor(SpeechLanguage::kJapanese), "en");
  // The same kana through the English voice must give other samples, which shows that the fallback
  // reaches the synthesis and not just the reported name.
  EXPECT_NE(without->Speak("ｱ"), japanese);
  // The first engine still reads with its own voices.
  EXPECT_EQ(engine->Speak("ｱ"), japanese);
}

TEST(SpeechEngineTest, MissingVoicesAndDataAreRefusedWithTheReason) {
  std::string error;
  // A missing English voice is fatal even though the Japanese one is named correctly, because
  // English is what the other language falls back to.
  EXPECT_EQ(SpeechEngine::Create(&error, {"no-such-voice", "ja"}), nullptr);
  EXPECT_NE(error.find("no English voice ('no-such-voice')"), std::string::npos) << error;

  testing::TempDir empty;
  error.clear();
  // The message must name the refused folder, so that a user can tell which path was tried.
  EXPECT_EQ(SpeechEngine::Create(&error, {}, empty.path()), nullptr);
  EXPECT_NE(error.find(empty.path().string()), std::string::npos) << error;
  // The system's data serves the next engine again.
  EXPECT_NE(MakeEngine(), nullptr);
}

}  // namespace
}  // namespace vellicord
