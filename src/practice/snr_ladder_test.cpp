#include "practice/snr_ladder.h"

#include <gtest/gtest.h>

#include "practice/practice_charts.h"
#include "practice/practice_session.h"
#include "test_util.h"

namespace vellicord {
namespace {

std::vector<LadderStepScore> Steps(std::vector<double> accuracies) {
  std::vector<LadderStepScore> steps;
  for (std::size_t i = 0; i < accuracies.size(); ++i) {
    steps.push_back({LadderSnrDb(static_cast<int>(i)), 5, 0, accuracies[i]});
  }
  return steps;
}

TEST(SnrLadderTest, StepsFallFromTopToBottomEachWithItsOwnSeed) {
  EXPECT_EQ(LadderSnrDb(0), kLadderTopDb);
  EXPECT_EQ(LadderSnrDb(kLadderSteps - 1), kLadderBottomDb);
  BandConditions base;
  base.fading_hz = 0.3;
  base.seed = 40;
  const BandConditions step = LadderStepConditions(base, 3);
  EXPECT_EQ(step.snr_db, 4);
  EXPECT_EQ(step.seed, 43u);
  EXPECT_EQ(step.fading_hz, 0.3);  // the rest as set

  // Groups a step; the last step takes what is left, however many groups.
  EXPECT_EQ(LadderStepTexts("AB CD  EF GH", 2), (std::vector<std::string>{"AB CD", "EF GH"}));
  std::string many;
  for (int i = 0; i < kLadderSteps + 2; ++i) many += "K ";
  const auto steps = LadderStepTexts(many, 1);
  ASSERT_EQ(steps.size(), static_cast<std::size_t>(kLadderSteps));
  EXPECT_EQ(steps.back(), "K K K");
}

TEST(SnrLadderTest, TheStepsPlayAsOneTextWithTheNoiseMovingAtEachStep) {
  // Characters, not bytes, place the changes: "Ä" is two bytes.
  BandConditions base;
  base.seed = 40;
  const LadderPlayback play = JoinLadderSteps({"ÄB", "CD EF", "G"}, base);
  EXPECT_EQ(play.text, "ÄB CD EF G");
  EXPECT_EQ(play.conditions, LadderStepConditions(base, 0));
  EXPECT_EQ(play.step_first_chars, (std::vector<std::int64_t>{0, 3, 9}));
  EXPECT_EQ(play.snr_changes,
            (std::vector<SnrChange>{{3, LadderSnrDb(1)}, {9, LadderSnrDb(2)}}));
}

TEST(SnrLadderTest, TheStepSoundingFollowsTheCharactersReached) {
  LadderSteps none;
  EXPECT_FALSE(none.Playing());
  EXPECT_EQ(none.Describe(), "");

  // Steps begin at characters 0, 3 and 9, as in "ÄB CD EF G".
  LadderSteps steps({0, 3, 9});
  const struct {
    std::int64_t first_char;
    int step;
    const char* said;
  } cases[] = {
      {-1, 0, "step 1 of 3 (+10 dB)"},  // nothing sounded yet
      {0, 0, "step 1 of 3 (+10 dB)"},
      {2, 0, "step 1 of 3 (+10 dB)"},  // the blank before the next step
      {3, 1, "step 2 of 3 (+8 dB)"},
      {8, 1, "step 2 of 3 (+8 dB)"},
      {9, 2, "step 3 of 3 (+6 dB)"},
      {40, 2, "step 3 of 3 (+6 dB)"},  // the counter past the end
      {-1, 2, "step 3 of 3 (+6 dB)"},  // a tick without a token keeps the step
      {4, 1, "step 2 of 3 (+8 dB)"},   // played again from earlier
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_char);
    steps.Sounding(c.first_char);
    EXPECT_TRUE(steps.Playing());
    EXPECT_EQ(steps.Step(), c.step);
    EXPECT_EQ(steps.SnrDb(), LadderSnrDb(c.step));
    EXPECT_EQ(steps.Describe(), c.said);
  }
}

TEST(SnrLadderTest, TheThresholdIsWhereTheCopyLastCrossesThePassMark) {
  const struct {
    std::vector<double> accuracies;
    LadderThreshold threshold;
  } cases[] = {
      // 100 at +4, 60 at +2: 90 is a quarter of the way down.
      {{100, 100, 100, 100, 60, 20, 0}, {ThresholdKind::kCrossed, 3.5}},
      // Exactly at the mark counts as copied.
      {{100, 90, 40}, {ThresholdKind::kCrossed, 8}},
      // One group missed high up does not hide what was copied below it.
      {{100, 80, 100, 100, 60, 0}, {ThresholdKind::kCrossed, 3.5}},
      // Interpolated to a tenth of a dB.
      {{100, 100, 95, 20}, {ThresholdKind::kCrossed, 5.9}},
      // Never at the mark: above the top. Always at it: the bottom or below.
      {{80, 60, 0}, {ThresholdKind::kAboveTop, kLadderTopDb}},
      {{100, 100, 100}, {ThresholdKind::kBelowBottom, LadderSnrDb(2)}},
      {{}, {ThresholdKind::kAboveTop, kLadderTopDb}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.accuracies));
    EXPECT_EQ(FindThreshold(Steps(c.accuracies), 90), c.threshold);
  }
}

TEST(SnrLadderTest, TheCopyIsScoredAsOneTextAndSplitByStep) {
  const std::vector<std::string> sent = {"KMRSU", "NAPTL", "WIJZF"};
  CopyScore whole;
  LadderResult result;
  std::string error;
  // Step 1: one taken for another and an extra word after it (still its);
  // step 2: two missed.
  ASSERT_TRUE(ScoreLadder(sent, "KMRSU NAXTL Q WIJ", 90, nullptr, &whole, &result, &error))
      << error;
  EXPECT_EQ(whole.errors, 4);
  EXPECT_EQ(result.steps, (std::vector<LadderStepScore>{
                              {10, 5, 0, 100}, {8, 5, 2, 60}, {6, 5, 2, 60}}));
  EXPECT_EQ(result.threshold, (LadderThreshold{ThresholdKind::kCrossed, 9.5}));

  // Groups of a few characters repeat them: a copy that stops still loses
  // only the groups it lacks, and a group skipped costs only its own step.
  const std::vector<std::string> km = {"KMMK", "MKKM", "KKMM", "MMKK"};
  ASSERT_TRUE(ScoreLadder(km, "KMMK MKKM", 90, nullptr, &whole, &result, &error));
  EXPECT_EQ(result.steps, (std::vector<LadderStepScore>{
                              {10, 4, 0, 100}, {8, 4, 0, 100}, {6, 4, 4, 0}, {4, 4, 4, 0}}));
  ASSERT_TRUE(ScoreLadder(km, "KMMK KKMM MMKK", 90, nullptr, &whole, &result, &error));
  EXPECT_EQ(result.steps[1].errors, 4);
  EXPECT_EQ(result.steps[2].errors + result.steps[3].errors, 0);

  // An empty copy leaves every step at 0 %.
  ASSERT_TRUE(ScoreLadder(sent, "", 90, nullptr, &whole, &result, &error));
  for (const LadderStepScore& s : result.steps) EXPECT_EQ(s.accuracy, 0);
  EXPECT_EQ(result.threshold.kind, ThresholdKind::kAboveTop);
}

// The aligned text under the curve, cut at the groups, as the window shows it.
std::vector<int> ErrorsByGroup(const std::vector<std::string>& steps, const CopyScore& whole) {
  std::string text;
  for (const std::string& s : steps) text += (text.empty() ? "" : " ") + s;
  std::vector<int> errors;
  for (const AlignedGroup& g : GroupAlignment(text, whole)) errors.push_back(g.errors);
  return errors;
}

TEST(SnrLadderTest, APartialCopyIsMatchedToTheStepsInOrderAndTheTextAgreesWithTheCurve) {
  // Groups of two characters are alike enough that a short word fits
  // almost any of them: the words still go to the steps they were copied
  // at, from the top, not to the lowest SNRs.
  const std::vector<std::string> km = {"KKMMK", "KKMMM", "KMMMK", "MMKKK", "KMMKK", "KMKKK",
                                       "KMKMM", "KMKKM", "MKKMK", "MKMMM", "MKMKK"};
  const struct {
    const char* copy;
    std::vector<double> accuracies;
  } cases[] = {
      // The top five steps copied, the first nearly whole, then a word each.
      {"KKMM KK KM MM KM", {80, 40, 40, 40, 40, 0, 0, 0, 0, 0, 0}},
      // A word for every step, each a part of its own group.
      {"KKMM KK KM MM KM KM KM KM MK MK MK", {80, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    CopyScore whole;
    LadderResult result;
    std::string error;
    ASSERT_TRUE(ScoreLadder(km, c.copy, 90, nullptr, &whole, &result, &error)) << error;
    std::vector<double> accuracies;
    std::vector<int> step_errors;
    int errors = 0;
    for (const LadderStepScore& s : result.steps) {
      accuracies.push_back(s.accuracy);
      step_errors.push_back(s.errors);
      errors += s.errors;
    }
    EXPECT_EQ(accuracies, c.accuracies);
    EXPECT_EQ(ErrorsByGroup(km, whole), step_errors);
    EXPECT_EQ(whole.errors, errors);
  }

  // An extra word, a group skipped and a wrong character: each where it
  // was typed, in the curve and in the text alike.
  const std::vector<std::string> sent = {"KMRSU", "NAPTL", "WIJZF", "OYVGQ"};
  CopyScore whole;
  LadderResult result;
  std::string error;
  ASSERT_TRUE(ScoreLadder(sent, "KMRSU Q NAPTL OYVXQ", 90, nullptr, &whole, &result, &error));
  EXPECT_EQ(result.steps, (std::vector<LadderStepScore>{
                              {10, 5, 1, 80}, {8, 5, 0, 100}, {6, 5, 5, 0}, {4, 5, 1, 80}}));
  EXPECT_EQ(ErrorsByGroup(sent, whole), (std::vector<int>{1, 0, 5, 1}));
  EXPECT_EQ(whole.errors, 7);
  EXPECT_EQ(whole.chars.at("G").taken_for.at("X"), 1);
  EXPECT_EQ(whole.chars.at("W").right, 0);
}

TEST(SnrLadderTest, ThresholdsAreSaidWithTheirSign) {
  EXPECT_EQ(DescribeThreshold({ThresholdKind::kCrossed, -3.4}), "-3.4 dB");
  EXPECT_EQ(DescribeThreshold({ThresholdKind::kCrossed, 0}), "0 dB");
  EXPECT_EQ(DescribeThreshold({ThresholdKind::kCrossed, -0.04}), "0 dB");
  EXPECT_EQ(DescribeThreshold({ThresholdKind::kAboveTop, 10}), "above +10 dB");
  EXPECT_EQ(DescribeThreshold({ThresholdKind::kBelowBottom, -10}), "-10 dB or lower");
}

TEST(SnrLadderTest, TheCurveRunsFromTheHighestSnrAndMarksTheThreshold) {
  const ChartRect area{10, 0, 100, 50};
  LadderResult result{Steps({100, 100, 50}), {ThresholdKind::kCrossed, 8 - 2 * 0.2}};
  LadderCurve curve = LayoutLadderCurve(result, area);
  EXPECT_EQ(curve.points, (std::vector<PlotPoint>{{10, 0}, {60, 0}, {110, 25}}));
  EXPECT_NEAR(curve.threshold_x, 70, 1e-9);  // a fifth of the way from +8 to +6
  result.threshold = {ThresholdKind::kAboveTop, 10};
  EXPECT_EQ(LayoutLadderCurve(result, area).threshold_x, 10);
  result.threshold = {ThresholdKind::kBelowBottom, 6};
  EXPECT_EQ(LayoutLadderCurve(result, area).threshold_x, 110);

  // Over time: only the ladder's sessions, bounds on the edges.
  std::vector<SessionRecord> sessions(4);
  sessions[1].band = SessionBand{{}, LadderThreshold{ThresholdKind::kCrossed, 0}};
  sessions[2].band = SessionBand{};  // conditions, no ladder
  sessions[3].band = SessionBand{{}, LadderThreshold{ThresholdKind::kAboveTop, 10}};
  EXPECT_EQ(LayoutThresholdPlot(sessions, area),
            (std::vector<ThresholdPoint>{{10, 25, ThresholdKind::kCrossed, 1},
                                         {110, 0, ThresholdKind::kAboveTop, 3}}));
  sessions[1].band->threshold = {ThresholdKind::kBelowBottom, -14};
  EXPECT_EQ(LayoutThresholdPlot(sessions, area)[0].y, 50);
}

TEST(SnrLadderTest, ASessionPlaysItsStepsAndRecordsTheThresholdWithItsConditions) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  PracticeSession session(table, dir.path());
  EXPECT_EQ(session.ReadStats(), "");
  session.SetMode(PracticeMode::kSnrLadder);
  session.SetLesson(5);
  session.SetByMinutes(true);  // never in minutes
  session.SetLength(kMaxLadderGroups + 1);
  EXPECT_EQ(session.Length(), kMaxLadderGroups);
  session.SetLength(2);
  EXPECT_EQ(session.LengthUnit(), "groups a step");

  BandConditions set;
  set.snr_db = 20;  // the steps set their own
  set.fading_hz = 0.3;
  set.seed = 9;
  std::string error;
  session.SetSameBand(true);  // the seed set, not the session's own
  ASSERT_TRUE(session.Make(3, KeyingCopy{}, &error, set)) << error;
  const std::vector<PracticePart> parts = session.Parts();
  ASSERT_EQ(parts.size(), static_cast<std::size_t>(kLadderSteps));
  // Played as one text, the noise moving at each later step.
  {
    std::vector<std::string> texts;
    for (const PracticePart& part : parts) texts.push_back(part.text);
    const LadderPlayback joined = JoinLadderSteps(texts, parts.front().conditions);
    const PracticePlayback play = session.Playback();
    EXPECT_EQ(play.text, joined.text);
    EXPECT_EQ(play.conditions, LadderStepConditions(set, 0));
    EXPECT_EQ(play.snr_changes, joined.snr_changes);
    ASSERT_EQ(play.snr_changes.size(), static_cast<std::size_t>(kLadderSteps - 1));
    EXPECT_EQ(play.steps.Steps(), kLadderSteps);
    LadderSteps steps = play.steps;
    steps.Sounding(play.snr_changes.back().first_char);
    EXPECT_EQ(steps.SnrDb(), kLadderBottomDb);
  }
  std::string copy;
  for (int i = 0; i < kLadderSteps; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parts[i].conditions, LadderStepConditions(set, i));
    EXPECT_EQ(std::count(parts[i].text.begin(), parts[i].text.end(), ' '), 1) << parts[i].text;
    EXPECT_EQ(parts[i].text.find_first_not_of("KMURE "), std::string::npos) << parts[i].text;
    // Copied right down to 0 dB, nothing below.
    if (LadderSnrDb(i) >= 0) copy += parts[i].text + " ";
  }
  session.Played();
  PracticeSession::Checked checked;
  ASSERT_TRUE(session.Check(copy, "2027-01-03 05:30", &checked, &error)) << error;
  ASSERT_TRUE(checked.ladder);
  EXPECT_EQ(checked.ladder->steps[5].accuracy, 100);
  EXPECT_EQ(checked.ladder->steps[6].accuracy, 0);
  EXPECT_EQ(checked.ladder->threshold, (LadderThreshold{ThresholdKind::kCrossed, -0.2}));
  // The ladder opens no lesson, and its errors weigh no character.
  EXPECT_EQ(checked.verdict, PracticeSession::Verdict::kScored);
  EXPECT_FALSE(session.CanAdvance());
  EXPECT_TRUE(session.Stats().chars.empty());

  BandConditions recorded = set;
  recorded.snr_db.reset();
  PracticeSession again(table, dir.path());
  EXPECT_EQ(again.ReadStats(), "");
  ASSERT_EQ(again.Stats().sessions.size(), 1u);
  EXPECT_EQ(again.Stats().sessions[0].what, "SNR ladder 5");
  EXPECT_EQ(again.Stats().sessions[0].band,
            (SessionBand{recorded, LadderThreshold{ThresholdKind::kCrossed, -0.2}}));

  // Another mode plays its text whole under the conditions set, and records them.
  session.SetMode(PracticeMode::kKoch);
  ASSERT_TRUE(session.Make(3, KeyingCopy{}, &error, set)) << error;
  ASSERT_EQ(session.Parts().size(), 1u);
  EXPECT_EQ(session.Parts()[0].text, session.Text());
  EXPECT_EQ(session.Parts()[0].conditions, set);
  const PracticePlayback whole = session.Playback();
  EXPECT_EQ(whole.text, session.Text());
  EXPECT_EQ(whole.conditions, set);
  EXPECT_TRUE(whole.snr_changes.empty());
  EXPECT_FALSE(whole.steps.Playing());
  session.Played();
  ASSERT_TRUE(session.Check("K", "2027-01-03 05:40", &checked, &error)) << error;
  EXPECT_FALSE(checked.ladder);
  EXPECT_EQ(session.Stats().sessions.back().band, (SessionBand{set, std::nullopt}));
  // Its answers are the band's as much as the learner's: kept apart.
  EXPECT_TRUE(session.Stats().chars.empty());
  EXPECT_TRUE(session.Stats().recent.empty());
  EXPECT_FALSE(session.Stats().band_chars.empty());
}

}  // namespace
}  // namespace vellicord
