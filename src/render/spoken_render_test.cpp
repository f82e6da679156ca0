// The renderer's spoken answers, with a voice whose sound is easy to find:
// a run of one sample value, as long as the text it says.
#include <gtest/gtest.h>

#include <map>

#include "conditions/band_conditions.h"
#include "render/cw_write.h"
#include "test_util.h"

namespace vellicord {
namespace {

// Must not be zero: the tests find the silence around an answer by scanning for zero samples, and
// the voice has to stop that scan.
constexpr std::int16_t kVoiceLevel = 1234;

// What a render said, in order (Render counts the answers' frames before
// it writes them, asking the voice once more each).
std::vector<std::string> Written(const std::vector<std::string>& said) {
  // Both passes say the same texts, so the second half is the written one: K, M, 5, K, M, 5 gives
  // six entries and the copy starts at index 3.
  return std::vector<std::string>(said.begin() + static_cast<std::ptrdiff_t>(said.size() / 2), said.end());
}

// Records each text it is asked for and answers with a length that depends on it, so a wrong text
// also shows as a wrong frame count: "K" gives 1100 samples, "K M" gives 1300.
class RunVoice : public AnswerVoice {
 public:
  std::vector<std::int16_t> Speak(std::string_view text) override {
    said.emplace_back(text);
    return std::vector<std::int16_t>(1000 + 100 * text.size(), kVoiceLevel);
  }
  std::vector<std::string> said;
};

// Collects the rendered frames in memory; Begin ignores the path, so the sink itself creates no
// file.
class MemorySink : public FrameSink {
 public:
  std::int64_t FrameLimit() const override { return kMaxWaveFrames; }
  std::string TooLongMessage(const std::string& file) const override { return "too long: " + file; }
  bool Begin(const std::filesystem::path&) override { return true; }
  bool TakeFrames(const std::int16_t* samples, std::size_t count) override {
    frames.insert(frames.end(), samples, samples + count);
    return true;
  }
  bool Finish() override { return true; }
  void Abandon() override {}
  std::string SinkError() const override { return {}; }
  std::vector<std::int16_t> frames;
};

// Renders text into a fresh MemorySink and returns its frames, checking on the way that the
// writer's own count agrees with what the sink received. The checks are EXPECT, not ASSERT,
// because ASSERT cannot be used in a function that returns a value.
std::vector<std::int16_t> RenderFrames(TCWWrite& w, std::string_view text,
                                       const BandConditions& conditions = {}) {
  MemorySink sink;
  const TCWWrite::RenderResult r = w.Render("out.wav", text, KeyingCopy{}, {}, {}, &sink, conditions);
  EXPECT_EQ(r.outcome, TCWWrite::RenderOutcome::kDone) << r.error;
  EXPECT_EQ(w.FrameCount(), static_cast<std::int64_t>(sink.frames.size()));
  return sink.frames;
}

// Answers need both a voice and the on flag. Each half is taken away in turn, and the samples must
// equal those of a writer on which SetAnswers was never called.
TEST(SpokenRenderTest, WithoutAnswersTheFileIsThePlainOneByteForByte) {
  const CodeTable table = testing::ShippedCodeTable();
  const std::string text = "PARIS KM5 [AR]\r\nｱｲ ";
  TCWWrite plain(table);
  const std::vector<std::int16_t> expected = RenderFrames(plain, text);
  RunVoice voice;
  TCWWrite off(table);
  off.SetAnswers(&voice, {.on = false});
  EXPECT_EQ(RenderFrames(off, text), expected);
  TCWWrite voiceless(table);
  voiceless.SetAnswers(nullptr, {.on = true});
  EXPECT_EQ(RenderFrames(voiceless, text), expected);
  // Switched off, the voice is not consulted even for counting.
  EXPECT_TRUE(voice.said.empty());
}

// Where the voice lies in frames: [begin, end) of each run of its level.
std::vector<std::pair<std::size_t, std::size_t>> VoiceRuns(const std::vector<std::int16_t>& f) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < f.size();) {
    std::size_t j = i;
    while (j < f.size() && f[j] == kVoiceLevel) ++j;
    // A tone may pass through the voice's level for a few samples; the shortest answer has over
    // 1000, so a threshold of 100 separates the two.
    if (j - i >= 100) runs.emplace_back(i, j);
    // With no match j equals i and the scan must step by one, or it would never end; after a run
    // it resumes at the first sample past it.
    i = j == i ? i + 1 : j;
  }
  return runs;
}

// Renders each text with and without answers and compares the two lengths, then walks the samples
// around each voice run to measure the silence before and after it.
TEST(SpokenRenderTest, EachAnswerFollowsItsCodeByTheDelayAndTheNextCodeWaitsForIt) {
  const CodeTable table = testing::ShippedCodeTable();
  const KeyingCopy keying;
  // The unit decides how a text is split: kChar gives an answer per code, with the bracketed AR as
  // one, kGroup joins a group's characters with spaces, and kWord keeps the word as typed.
  const struct {
    const char* text;
    SpokenAnswers answers;
    std::vector<std::string> said;
  } cases[] = {
      {"KM5", {true, 300, SpeakUnit::kChar}, {"K", "M", "5"}},
      {"KM 5", {true, 0, SpeakUnit::kGroup}, {"K M", "5"}},
      {"paris cq\r\n", {true, 1000, SpeakUnit::kWord}, {"paris", "cq"}},
      {" [AR] ", {true, 50, SpeakUnit::kChar}, {"A R"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TCWWrite plain(table);
    const std::vector<std::int16_t> without = RenderFrames(plain, c.text);
    RunVoice voice;
    TCWWrite w(table);
    w.SetAnswers(&voice, c.answers);
    const std::vector<std::int16_t> with = RenderFrames(w, c.text);
    EXPECT_EQ(Written(voice.said), c.said);

    // Frames in all: the text's, each delay's and each answer's; counted
    // before the render exactly as written.
    const auto delay_frames = static_cast<std::size_t>(c.answers.delay_ms * kFrameRate / 1000);
    // For KM5 at 300 ms and 44,100 frames a second, a delay is 13,230 frames and an answer 1100,
    // so three of each add 42,990. The comparison below allows one frame of rounding per answer.
    std::size_t added = 0;
    for (const std::string& s : c.said) added += delay_frames + 1000 + 100 * s.size();
    EXPECT_NEAR(static_cast<double>(with.size()), static_cast<double>(without.size() + added),
                static_cast<double>(c.said.size()));
    // A separate voice, so that counting adds nothing to the list already checked. Unlike the
    // estimate above, this count must match exactly.
    RunVoice counting;
    EXPECT_EQ(CountTextFrames(table, keying, c.text, kMaxWaveFrames, {}, c.answers, &counting),
              static_cast<std::int64_t>(with.size()));

    // Each answer: its delay of silence after the last tone (within a
    // frame), and silence from its end up to the next tone.
    const auto runs = VoiceRuns(with);
    // Stops this case on a mismatch, since the checks below take each run to be one answer.
    ASSERT_EQ(runs.size(), c.said.size());
    for (const auto& [begin, end] : runs) {
      // Moves back over zeros to just past the last nonzero sample; the distance to begin is the
      // silence heard before the answer. Reaching 0 would mean that nothing sounded earlier.
      std::size_t last_tone = begin;
      while (last_tone > 0 && with[last_tone - 1] == 0) --last_tone;
      EXPECT_NEAR(static_cast<double>(begin - last_tone), static_cast<double>(delay_frames), 2.0);
      ASSERT_GT(last_tone, 0u) << "an answer before any code";
      std::size_t next_tone = end;
      while (next_tone < with.size() && with[next_tone] == 0) ++next_tone;
      // After the last answer the scan may reach the end of the frames, where there is no next
      // code to measure.
      if (next_tone < with.size()) {
        // At least the character space the next code keeps.
        EXPECT_GE(next_tone - end, static_cast<std::size_t>(keying.CharSpaceLen * kFrameRate / 1000) - 1);
      }
    }
  }
}

TEST(SpokenRenderTest, UnderBandConditionsTheCountMatchesAndTheBandSoundsOnUnderTheVoice) {
  const CodeTable table = testing::ShippedCodeTable();
  const SpokenAnswers answers{true, 200, SpeakUnit::kChar};
  // Only a starting value: the loop replaces it with the first preset that changes the sound, and
  // the ASSERT after it stops the test if there is none.
  BandConditions conditions = ConditionsPresets().front().conditions;
  for (const ConditionsPreset& p : ConditionsPresets()) {
    if (p.conditions.ChangesSound()) {
      conditions = p.conditions;
      break;
    }
  }
  ASSERT_TRUE(conditions.ChangesSound());
  RunVoice voice;
  TCWWrite w(table);
  w.SetAnswers(&voice, answers);
  const std::vector<std::int16_t> with = RenderFrames(w, "KM", conditions);
  EXPECT_EQ(Written(voice.said), (std::vector<std::string>{"K", "M"}));
  RunVoice counting;
  // The count has to be given the same conditions and answers as the render, or the two lengths
  // could not be compared.
  EXPECT_EQ(CountTextFrames(table, KeyingCopy{}, "KM", kMaxWaveFrames, conditions, answers, &counting),
            static_cast<std::int64_t>(with.size()));
  TCWWrite plain(table);
  const std::vector<std::int16_t> without = RenderFrames(plain, "KM", conditions);
  // A lower bound: two one-letter answers of 1100 frames each, 2200 in all. The two delays of 200
  // ms come on top and are left out, hence strictly greater.
  EXPECT_GT(with.size(), without.size() + 2 * (1000 + 100));
}

}  // namespace
}  // namespace vellicord
