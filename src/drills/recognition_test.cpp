#include "drills/recognition.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model/settings_names.h"
#include "playback/cw_send.h"
#include "playback/text_feeder.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

// The drill against the live sender on the virtual device: each character
// is sent and drained, its tone's end comes from the sender, and the key is
// pressed a known time after the end of the last tone the device played.
// The device's output delay counts: the sound, and so the reaction, begins
// that much after the tone is written.
TEST(RecognitionTest, ReactionTimesOnTheVirtualDeviceAreExact) {
  const CodeTable table = testing::ShippedCodeTable();
  auto owned = std::make_unique<VirtualDevice>();
  VirtualDevice& device = *owned;
  device.output_delay_us = 23'000;
  TCWSend sender(table, std::move(owned), [](const std::string&) {});
  RecognitionSettings settings;
  settings.limit_ms = 1000;
  settings.adapt = true;
  RecognitionDrill drill({"K", "M", "R", "5", "?"}, settings, 20, 3);

  struct Press {
    int after_ms;  // after the last tone's end, as heard
    bool right_key;
    RecognitionMark mark;
    int wpm_after;
  };
  const Press presses[] = {
      {0, true, RecognitionMark::kRight, 21},     {137, true, RecognitionMark::kRight, 22},
      {999, false, RecognitionMark::kWrong, 21},  {1000, true, RecognitionMark::kRight, 22},
      {1001, true, RecognitionMark::kMissed, 21}, {-40, true, RecognitionMark::kRight, 22},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.after_ms);
    const std::string c = drill.Next();
    KeyingParameters kp;
    kp.Speed = drill.Speed();
    ASSERT_EQ(sender.OpenDevice(0, KeyingCopy::From(kp)), SendResult::kDone);
    const std::size_t before = device.Plays().size();
    TextFeeder feeder(sender, c);
    while (!feeder.HandedOver()) feeder.Tick();
    ASSERT_EQ(sender.Drain(), SendResult::kDone);  // and closes
    const auto plays = device.Plays();
    ASSERT_GT(plays.size(), before);
    const TimePoint heard_end =
        plays.back().start + FramesToDuration(plays.back().frames) + milliseconds(23);
    ASSERT_EQ(sender.LastToneEnd(), heard_end);
    drill.SetToneEnd(*sender.LastToneEnd());

    EXPECT_FALSE(drill.Poll(heard_end + milliseconds(1000))) << "the limit itself is in time";
    const auto trial = drill.Answer(p.right_key ? c : std::string("E"), heard_end + milliseconds(p.after_ms));
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->token, c);
    EXPECT_EQ(trial->mark, p.mark);
    EXPECT_EQ(trial->reaction_ms, p.mark == RecognitionMark::kMissed ? 0 : std::max(0, p.after_ms));
    EXPECT_EQ(drill.Speed(), p.wpm_after);
    EXPECT_FALSE(drill.Answer(c, heard_end)) << "one answer a character";
  }
}

TEST(RecognitionTest, AMissComesWithTheLimitAndAKeyBeforeTheEndIsKnownWaitsForIt) {
  RecognitionSettings settings;
  settings.limit_ms = 840;  // kept to its 100 ms step
  settings.adapt = false;
  RecognitionDrill drill({"A", "B"}, settings, 18, 1);
  EXPECT_EQ(drill.LimitMs(), 800);
  const TimePoint end = TimePoint() + std::chrono::hours(2);

  drill.Next();
  EXPECT_FALSE(drill.Poll(end + milliseconds(5000))) << "no miss before the end is known";
  drill.SetToneEnd(end);
  EXPECT_FALSE(drill.Poll(end + milliseconds(800)));
  auto miss = drill.Poll(end + milliseconds(801));
  ASSERT_TRUE(miss);
  EXPECT_EQ(miss->mark, RecognitionMark::kMissed);
  EXPECT_EQ(drill.Speed(), 18) << "not adapting";

  const std::string c = drill.Next();
  EXPECT_FALSE(drill.Answer(c == "A" ? "a" : "b", end + milliseconds(250)));
  drill.SetToneEnd(end);
  auto held = drill.Poll(end + milliseconds(10));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->mark, RecognitionMark::kRight) << "keys are upper-cased";
  EXPECT_EQ(held->reaction_ms, 250) << "timed by the key, not by when the end became known";
}

TEST(RecognitionTest, KeyStampsLandOnTheCardsClock) {
  using std::chrono::microseconds;
  const DeviceClock::duration card_behind = -std::chrono::seconds(7);  // card = monotonic - 7 s
  struct Case {
    const char* what;
    std::int64_t handled_us;  // the monotonic clock when handled
    std::uint64_t stamp_ms;
    std::int64_t card_ms;  // expected, on the monotonic clock before card_behind
  };
  const std::int64_t wrap = std::int64_t{1} << 32;
  const Case cases[] = {
      {"a monotonic stamp, 4 ms before", 5'000'004'700, 5'000'000, 5'000'000},
      {"cut to 32 bits", (wrap + 1234) * 1000 + 300, 1230, wrap + 1230},
      {"cut to 32 bits, across the wrap", (wrap + 2) * 1000, static_cast<std::uint64_t>(wrap - 3),
       wrap - 3},
      {"no stamp: when handled", 9'000'000'000, 0, 9'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventStampClock clock;
    const TimePoint handled{microseconds(c.handled_us)};
    const TimePoint got = clock.ToCard(c.stamp_ms, handled, handled + card_behind);
    const TimePoint expected = TimePoint(milliseconds(c.card_ms)) + card_behind;
    EXPECT_EQ(std::chrono::floor<milliseconds>(got), std::chrono::floor<milliseconds>(expected));
  }
  // Stamps of a clock of its own (counting from its start): laid on by the
  // quickest delivery so far; a later quicker one moves the offset.
  EventStampClock other;
  const TimePoint t0{std::chrono::hours(30)};
  auto card = [&](std::uint64_t stamp, int handled_ms) {
    const TimePoint handled = t0 + milliseconds(handled_ms);
    return other.ToCard(stamp, handled, handled) - t0;
  };
  EXPECT_EQ(card(100, 9), milliseconds(9)) << "the first: as handled";
  EXPECT_EQ(card(200, 112), milliseconds(109)) << "12 ms to deliver, 9 known";
  EXPECT_EQ(card(300, 205), milliseconds(205)) << "5 ms: the quickest now";
  EXPECT_EQ(card(400, 310), milliseconds(305));
}

TEST(RecognitionTest, SummaryAndBarsShowRecentAccuracyAndMedianOfRightAnswers) {
  PracticeStats stats;
  for (int ms : {300, 500, 400, 900}) stats.AddRecognition("K", {RecognitionMark::kRight, ms});
  stats.AddRecognition("K", {RecognitionMark::kWrong, 200});
  stats.AddRecognition("M", {RecognitionMark::kMissed, 700});
  const auto summary = SummarizeRecognition(stats.recognition, {"M", "K"});
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0].token, "M");
  EXPECT_EQ(summary[0].accuracy, 0);
  EXPECT_EQ(summary[0].median_ms, 0);
  EXPECT_EQ(summary[1].accuracy, 80);
  EXPECT_EQ(summary[1].median_ms, 450);
  const auto bars = LayoutRecognitionBars(summary, 900, {0, 0, 100, 100}, {0, 200, 100, 50}, 30, 4);
  ASSERT_EQ(bars.reaction.size(), 2u);
  EXPECT_DOUBLE_EQ(bars.accuracy[0].rect.h, 4) << "never right: a stub";
  EXPECT_DOUBLE_EQ(bars.accuracy[1].rect.y, 20);
  EXPECT_DOUBLE_EQ(bars.reaction[1].rect.y, 225) << "450 ms of a 900 ms limit: half way";
  EXPECT_DOUBLE_EQ(bars.reaction[0].rect.h, 0);
}

// Slow answers count as weak as wrong ones and misses do; the draw weighs
// the weaker of copying and recognising.
TEST(RecognitionTest, ASlowCharacterIsDrawnAsOftenAsAWrongOne) {
  PracticeStats stats;
  for (int i = 0; i < 20; ++i) {
    stats.AddRecognition("K", {RecognitionMark::kRight, 300});
    stats.AddRecognition("U", {RecognitionMark::kRight, 310});
    stats.AddRecognition("M", {RecognitionMark::kRight, 900});  // three times the median
    stats.AddRecognition("R", {RecognitionMark::kWrong, 300});
    stats.AddRecognition("S", {RecognitionMark::kMissed, 0});
  }
  EXPECT_EQ(SlowMarkMs(stats.recognition), 465);
  const auto weak = RecognitionWeakness(stats.recognition);
  EXPECT_DOUBLE_EQ(weak.at("K"), 1.0 / 22);
  EXPECT_DOUBLE_EQ(weak.at("M"), 21.0 / 22);
  EXPECT_DOUBLE_EQ(weak.at("M"), weak.at("R"));
  EXPECT_DOUBLE_EQ(weak.at("M"), weak.at("S"));

  // K copied badly, M copied well: each weighs the weaker of its two.
  stats.chars["K"] = {20, 0, {}};
  stats.chars["M"] = {20, 20, {}};
  const std::vector<std::string> tokens = {"K", "M", "E"};
  const auto plain = DrawWeights(tokens, stats.chars, stats.recent, false);
  const auto both = DrawWeights(tokens, stats.chars, stats.recent, false, &weak);
  EXPECT_DOUBLE_EQ(both[0], plain[0]) << "copying is K's weaker side";
  EXPECT_LT(plain[1], 0.1);
  EXPECT_DOUBLE_EQ(both[1], 21.0 / 22) << "recognising is M's";
  EXPECT_DOUBLE_EQ(both[2], plain[2]) << "E has no recognition answers";
}

// Each draw is on its own: a character comes again at once about as often
// as its weight says, and the characters come in the shares of their
// weights (weights that cannot be used draw all alike).
TEST(RecognitionTest, CharactersAreDrawnByWeightWithRepeats) {
  const struct {
    std::vector<double> weights;
    double k_share;  // of the draws
  } cases[] = {{{}, 0.5}, {{1, 1}, 0.5}, {{3, 1}, 0.75}, {{1, 0}, 1.0}, {{0, 0}, 0.5}, {{1}, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.weights));
    RecognitionDrill drill({"K", "M"}, {}, 20, 5, c.weights);
    int k = 0, again = 0;
    std::string before;
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
      const std::string next = drill.Next();
      k += next == "K";
      again += next == before;
      before = next;
    }
    EXPECT_NEAR(static_cast<double>(k) / kDraws, c.k_share, 0.03);
    // Twice running: p² + (1 - p)² of the draws.
    const double p = c.k_share;
    EXPECT_NEAR(static_cast<double>(again) / (kDraws - 1), p * p + (1 - p) * (1 - p), 0.03);
  }
}

// The characters come from the lesson of the practice mode shown when it
// has lessons (named, the ladder's too), else from the Koch lesson; the
// whole table when asked, or when the lesson has none it keys.
TEST(RecognitionTest, TheLessonDrawnFromIsTheModesAndNamed) {
  const CodeTable table = testing::ShippedCodeTable();
  testing::TempDir dir;
  PracticeSession session(table, dir.path());
  session.SetLesson(4);  // Koch
  session.SetMode(PracticeMode::kSnrLadder);
  session.SetLesson(2);
  RecognitionSet set = RecognitionCharacters(session, table, false);
  EXPECT_EQ(set.name, "SNR ladder, lesson 2: K M");
  EXPECT_EQ(set.chars, (std::vector<std::string>{"K", "M"}));
  EXPECT_TRUE(set.lesson);
  session.SetMode(PracticeMode::kCallsigns);
  set = RecognitionCharacters(session, table, false);
  EXPECT_EQ(set.name, "Koch lesson 4: K M U R");
  session.SetMode(PracticeMode::kKoch);
  EXPECT_EQ(RecognitionCharacters(session, table, false).name, "Koch lesson 4: K M U R");
  set = RecognitionCharacters(session, table, true);
  EXPECT_FALSE(set.lesson);
  EXPECT_GT(set.chars.size(), 40u);
  EXPECT_EQ(set.name, "all " + std::to_string(set.chars.size()) +
                          " single characters of the code table");
  EXPECT_EQ(std::count(set.chars.begin(), set.chars.end(), " "), 0);

  // The lesson's newest character and a weak one come more often.
  PracticeStats stats;
  for (int i = 0; i < 10; ++i) stats.AddRecognition("K", {RecognitionMark::kMissed, 0});
  session.SetLesson(3);
  const std::vector<double> w = RecognitionWeights(RecognitionCharacters(session, table, false), stats);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_GT(w[0], w[1]) << "K is weak";
  EXPECT_GT(w[2], w[1]) << "U is the lesson's newest";
}

TEST(RecognitionTest, SettingsReadBackAndAFileWithoutThemGivesTheDefaults) {
  testing::TempDir dir;
  ProfileFile settings(dir / kSettingsFileName);
  const RecognitionSettings defaults = ReadRecognitionSettings(settings);
  EXPECT_EQ(defaults.limit_ms, kDefaultLimitMs);
  EXPECT_TRUE(defaults.adapt);
  EXPECT_FALSE(defaults.all_chars);
  EXPECT_EQ(defaults.wpm, 0) << "no speed of its own: the keying speed";
  RecognitionSettings chosen;
  chosen.limit_ms = 99999;
  chosen.adapt = false;
  chosen.all_chars = true;
  chosen.wpm = 27;
  std::string error;
  ASSERT_TRUE(WriteRecognitionSettings(settings, chosen, &error)) << error;
  const RecognitionSettings back = ReadRecognitionSettings(settings);
  EXPECT_EQ(back.limit_ms, kMaxLimitMs);
  EXPECT_FALSE(back.adapt);
  EXPECT_TRUE(back.all_chars);
  EXPECT_EQ(back.wpm, 27);
  chosen.wpm = 90;
  ASSERT_TRUE(WriteRecognitionSettings(settings, chosen, &error)) << error;
  EXPECT_EQ(ReadRecognitionSettings(settings).wpm, kMaxSpeedWpm);
}

}  // namespace
}  // namespace vellicord
