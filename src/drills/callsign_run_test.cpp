/*
 * Checks the callsign run from its settings and call files through to the score. Runs are played
 * by handing typed answers to CallsignRun and comparing speed and points after each one. The file
 * tests write small lists to a temporary directory and load them with the shipped code table,
 * which decides which calls are kept.
 */
#include "drills/callsign_run.h"

#include <gtest/gtest.h>

#include <set>

#include "model/keying.h"
#include "model/settings_names.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::TempDir;

TEST(CallsignRunTest, SpeedStepsWithEachAnswerWithinItsLimitsAndScoresLengthTimesSpeed) {
  CallRunSettings settings;
  settings.start_wpm = 24;
  settings.step_wpm = 2;
  settings.min_wpm = 22;
  settings.max_wpm = 27;
  // With a step of 2 between 22 and 27, the answers below take the speed through 24, 26, 27, 25,
  // 27 and 25, and leave it at 23.
  CallsignRun run({"DL1ABC", "K7XY", "JA1ZZZ", "9A3BC/P", "S51A", "G4X"}, settings);
  struct Step {
    const char* typed;
    bool repeat;
    int wpm;     // sent at
    int points;  // scored
  };
  const Step steps[] = {
      {"dl1abc", false, 24, 6 * 24},     // typed in lower case, right
      {" K7XY \n", true, 26, 4 * 26 / 2},  // repeated: half
      {"JA1ZZ", false, 27, 0},           // the top limit held; wrong scores nothing
      {"9A3BC/P", false, 25, 7 * 25},    // "/" counts as a character
      {"X", false, 27, 0},
      {"", false, 25, 0},                // nothing typed is wrong
  };
  int score = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    ASSERT_FALSE(run.Done());
    EXPECT_EQ(run.Speed(), s.wpm);
    if (s.repeat) {
      EXPECT_TRUE(run.Repeat());
      EXPECT_FALSE(run.Repeat()) << "a call is repeated once";
    }
    // The reference is good only until the next Answer(), so it is used up within the round.
    const RunCall& a = run.Answer(s.typed);
    EXPECT_EQ(a.wpm, s.wpm);
    EXPECT_EQ(a.points, s.points);
    // Points can stand for rightness here, because each right call in the table has a positive
    // score, even when halved.
    EXPECT_EQ(a.right, s.points > 0);
    score += s.points;
    EXPECT_EQ(run.Score(), score);
  }
  EXPECT_TRUE(run.Done());
  EXPECT_EQ(run.Speed(), 23);
  // Reached by two calls that were both answered wrongly: the top speed does not depend on a right
  // answer.
  EXPECT_EQ(run.TopSpeed(), 27);
  EXPECT_EQ(run.Right(), 3);
  EXPECT_FALSE(run.CanRepeat());
  // A wrong answer lowers the speed to the bottom limit, not below.
  settings.start_wpm = 22;
  CallsignRun slow({"K1A", "K1B"}, settings);
  // 22 - 2 = 20 would fall below the limit, so the speed stays at 22.
  slow.Answer("no");
  EXPECT_EQ(slow.Speed(), 22);
}

TEST(CallsignRunTest, SettingsStayWithinTheKeyingRangeAndAFileWithoutThemGivesTheDefaults) {
  TempDir dir;
  ProfileFile settings(dir / kSettingsFileName);
  // No file has been written yet, so the defaults apply.
  EXPECT_EQ(ReadCallRunSettings(settings).start_wpm, CallRunSettings().start_wpm);
  testing::WriteFile(dir / kSettingsFileName,
                     "[CALLRUN]\nStartSpeed=99\nStep=0\nMinSpeed=1\nMaxSpeed=3\n");
  const CallRunSettings odd = ReadCallRunSettings(settings);
  // Minimum 1 and maximum 3 are both raised to the bottom of the keying range. That leaves a
  // single speed, to which the start of 99 is brought down; the step of 0 becomes 1.
  EXPECT_EQ(odd.min_wpm, kMinSpeedWpm);
  EXPECT_EQ(odd.max_wpm, kMinSpeedWpm) << "a top below the bottom is raised to it";
  EXPECT_EQ(odd.start_wpm, kMinSpeedWpm);
  EXPECT_EQ(odd.step_wpm, 1);
  CallRunSettings chosen;
  chosen.start_wpm = 30;
  chosen.max_wpm = 35;
  chosen.call_file = "/calls/contest.txt";
  std::string error;
  ASSERT_TRUE(WriteCallRunSettings(settings, chosen, &error)) << error;
  const CallRunSettings back = ReadCallRunSettings(settings);
  EXPECT_EQ(back.start_wpm, 30);
  EXPECT_EQ(back.max_wpm, 35);
  EXPECT_EQ(back.call_file, "/calls/contest.txt");
}

TEST(CallsignRunTest, CallsComeFromAFileEachOnceARoundOrAreGenerated) {
  TempDir dir;
  // Covers a comment, Windows line ends, a word after the call, a blank line, leading blanks and
  // lower case.
  testing::WriteFile(dir / "calls.txt", "# known calls\r\ndl1abc  Fritz\r\n\r\nK7XY\r\n  ja1zzz\r\n");
  std::vector<std::string> pool;
  std::string error;
  ASSERT_TRUE(LoadCallFile(dir / "calls.txt", testing::ShippedCodeTable(), &pool, &error)) << error;
  EXPECT_EQ(pool, (std::vector<std::string>{"DL1ABC", "K7XY", "JA1ZZZ"}));

  // Seven from a pool of three is two full rounds and one call more. The loop checks the slices 0
  // to 2 and 3 to 5; the seventh belongs to an unfinished round.
  const auto calls = RunCallsFrom(pool, 7, 5);
  ASSERT_EQ(calls.size(), 7u);
  for (std::size_t round = 0; round < 2; ++round) {
    const std::set<std::string> seen(calls.begin() + 3 * round, calls.begin() + 3 * round + 3);
    EXPECT_EQ(seen.size(), 3u) << "every call once in each round of the pool";
  }
  EXPECT_EQ(RunCallsFrom(pool, 7, 5), calls) << "seeded";

  // An empty pool switches to generated calls, which must come out of the splitting without blanks
  // or empty entries.
  const auto made = RunCallsFrom({}, kRunCalls, 9);
  ASSERT_EQ(made.size(), static_cast<std::size_t>(kRunCalls));
  for (const std::string& c : made) EXPECT_FALSE(c.empty() || c.find(' ') != std::string::npos);

  testing::WriteFile(dir / "empty.txt", "# nothing\n\n");
  EXPECT_FALSE(LoadCallFile(dir / "empty.txt", testing::ShippedCodeTable(), &pool, &error));
  EXPECT_NE(error.find("empty.txt' holds no call"), std::string::npos) << error;
}

TEST(CallsignRunTest, CallsTheTableCannotKeyAreLeftOutAndSaidSo) {
  TempDir dir;
  const CodeTable table = testing::ShippedCodeTable();
  std::vector<std::string> pool;
  std::string error, left_out;
  // Three of the five cannot be keyed: Ä and % have no entry in the table, and the bracket in
  // JA1[ZZ is never closed. Three left out also selects the plural form of the note.
  testing::WriteFile(dir / "calls.txt", "DL1ABC\nOE3ÄB\nK7XY\nJA1[ZZ\nW1%W\n");
  ASSERT_TRUE(LoadCallFile(dir / "calls.txt", table, &pool, &error, &left_out)) << error;
  EXPECT_EQ(pool, (std::vector<std::string>{"DL1ABC", "K7XY"}));
  EXPECT_NE(left_out.find("3 calls of '"), std::string::npos) << left_out;
  EXPECT_NE(left_out.find("(the first: 'OE3ÄB')"), std::string::npos) << left_out;

  testing::WriteFile(dir / "none.txt", "OE3ÄB\n");
  // When every call is left out the load fails as a whole, and the reason goes to error instead of
  // the note.
  EXPECT_FALSE(LoadCallFile(dir / "none.txt", table, &pool, &error, &left_out));
  EXPECT_NE(error.find("none.txt' holds no call the code table keys"), std::string::npos) << error;
}

}  // namespace
}  // namespace vellicord
