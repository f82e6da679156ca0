#include "drills/run_scores.h"

#include <gtest/gtest.h>

#include "model/keying.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::TempDir;

TEST(RunScoresTest, TheBestTenComeByScoreThenSpeedThenTheEarlierRun) {
  std::vector<RunRecord> runs;
  for (int i = 0; i < 12; ++i) {
    runs.push_back({"2027-01-0" + std::to_string(1 + i % 9) + " 10:0" + std::to_string(i % 10),
                    100 * i, 20 + i, i, 50});
  }
  runs.push_back({"2027-01-09 12:00", 1100, 30, 40, 50});  // ties 11's score, slower top
  runs.push_back({"2027-01-01 09:00", 1100, 31, 40, 50});  // ties 11's score and top, earlier
  const auto best = HighScores(runs);
  ASSERT_EQ(best.size(), kHighScores);
  EXPECT_EQ(best[0].when, "2027-01-01 09:00");
  EXPECT_EQ(best[1].top_wpm, 31);
  EXPECT_EQ(best[1].when, "2027-01-03 10:01");
  EXPECT_EQ(best[2].top_wpm, 30);
  EXPECT_EQ(best[9].score, 400);
  EXPECT_EQ(HighScorePlace(runs, {"2027-02-01 10:00", 1200, 5, 0, 50}), 1);
  EXPECT_EQ(HighScorePlace(runs, {"2027-02-01 10:00", 450, 5, 0, 50}), 10);
  EXPECT_EQ(HighScorePlace(runs, {"2027-02-01 10:00", 350, 5, 0, 50}), 0);
}

TEST(RunScoresTest, TheFileRoundTripsAndADamagedOneIsRepairedOrSetAside) {
  TempDir dir;
  const auto path = dir / "Vellicord-runs.tsv";
  const std::vector<RunRecord> runs = {{"2027-01-02 20:15", 2345, 31, 44, 50},
                                       {"2027-01-03 07:00", 0, 20, 0, 50}};
  std::string error;
  ASSERT_TRUE(SaveRunsFile(path, runs, &error)) << error;
  LoadedRuns loaded = LoadRunsFile(path);
  EXPECT_EQ(loaded.file.status, RepairableStatus::kRead);
  EXPECT_EQ(loaded.runs, runs);

  const std::string good = testing::ReadFile(path);
  const char* damaged[] = {
      "RUN\t2027-01-04 07:00\t10\t41\t1\t50\n",     // a speed beyond the keying range
      "RUN\t2027-01-04 07:00\t10\t20\t51\t50\n",    // more right than calls
      "RUN\t2027-1-4 07:00\t10\t20\t1\t50\n",       // no stamp
      "RUN\t2027-01-04 07:00\t-10\t20\t1\t50\n",    // a negative score
      "RUN\t2027-01-04 07:00\t10\t20\t1\t50\tx\n",  // a seventh field
      "RUN\t2027-01-04 07:00\t99999999999\t20\t1\t50\n",
  };
  for (const char* line : damaged) {
    SCOPED_TRACE(line);
    testing::WriteFile(path, good + line);
    loaded = LoadRunsFile(path);
    EXPECT_EQ(loaded.file.status, RepairableStatus::kRepaired) << loaded.file.message;
    EXPECT_EQ(loaded.runs, runs);
    EXPECT_NE(loaded.file.message.find("line 4"), std::string::npos) << loaded.file.message;
    EXPECT_EQ(testing::ReadFile(loaded.file.set_aside), good + line);
    EXPECT_EQ(testing::ReadFile(path), good);
  }

  testing::WriteFile(path, "scores of another program\n");
  loaded = LoadRunsFile(path);
  EXPECT_EQ(loaded.file.status, RepairableStatus::kSetAside);
  EXPECT_TRUE(loaded.runs.empty());
  EXPECT_EQ(testing::ReadFile(loaded.file.set_aside), "scores of another program\n");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The window and the command line record through RunsStore: it reads the
// file before the first run it adds, so a run recorded elsewhere is kept;
// an unusable file keeps this run's runs in memory and is left alone.
TEST(RunScoresTest, TheStoreReadsOnceAndAddsToWhatTheFileHeld) {
  TempDir dir;
  const auto path = dir / "Vellicord-runs.tsv";
  const RunRecord earlier{"2027-01-02 20:15", 2345, 31, 44, 50};
  const RunRecord now{"2027-01-04 10:00", 1200, 25, 30, 50};
  std::string error;
  ASSERT_TRUE(SaveRunsFile(path, {earlier}, &error)) << error;
  RunsStore store(path);
  EXPECT_TRUE(store.Add(now, &error)) << error;
  EXPECT_EQ(store.Runs(), (std::vector<RunRecord>{earlier, now}));
  EXPECT_EQ(store.Read(), "");  // once only
  EXPECT_EQ(store.Runs().size(), 2u);
  EXPECT_EQ(LoadRunsFile(path).runs, store.Runs());

  const auto unusable = dir / "not-a-file";
  std::filesystem::create_directory(unusable);
  RunsStore kept(unusable);
  EXPECT_NE(kept.Read(), "");
  EXPECT_FALSE(kept.Writable());
  EXPECT_TRUE(kept.Add(now, &error));
  EXPECT_EQ(kept.Runs(), std::vector<RunRecord>{now});
  EXPECT_TRUE(std::filesystem::is_directory(unusable));
}

// The runs of a file of the versions that sounded every call at one speed
// read as marked so, stay marked when a new run is added, and a marked run
// among new ones keeps its mark; the mark is said under a list of runs.
TEST(RunScoresTest, RunsOfTheOneSpeedVersionsStayMarked) {
  TempDir dir;
  const auto path = dir / "Vellicord-runs.tsv";
  testing::WriteFile(path, "Vellicord runs 1\nRUN\t2027-01-01 10:00\t4920\t40\t40\t50\n");
  LoadedRuns loaded = LoadRunsFile(path);
  ASSERT_EQ(loaded.file.status, RepairableStatus::kRead) << loaded.file.message;
  ASSERT_EQ(loaded.runs.size(), 1u);
  EXPECT_TRUE(loaded.runs[0].one_speed);
  loaded.runs.push_back({"2027-01-05 10:00", 1200, 26, 30, 50});
  std::string error;
  ASSERT_TRUE(SaveRunsFile(path, loaded.runs, &error)) << error;
  EXPECT_EQ(testing::ReadFile(path),
            "Vellicord runs 2\n"
            "RUN\t2027-01-01 10:00\t4920\t40\t40\t50\tone-speed\n"
            "RUN\t2027-01-05 10:00\t1200\t26\t30\t50\n");
  const LoadedRuns again = LoadRunsFile(path);
  EXPECT_EQ(again.file.status, RepairableStatus::kRead);
  EXPECT_EQ(again.runs, loaded.runs);
  // The mark belongs to the newer file only: in an older one it is damage.
  testing::WriteFile(path, "Vellicord runs 1\nRUN\t2027-01-01 10:00\t4920\t40\t40\t50\tone-speed\n");
  EXPECT_EQ(LoadRunsFile(path).file.status, RepairableStatus::kRepaired);

  EXPECT_EQ(OneSpeedNote(0), "");
  EXPECT_NE(OneSpeedNote(1).find("its score and top speed are as shown, not as heard"),
            std::string::npos);
  EXPECT_NE(OneSpeedNote(3).find("their scores"), std::string::npos);
}

TEST(RunScoresTest, ThePlotPutsTheBestScoreAtTheTopAndSpeedsOnTheKeyingScale) {
  const ChartRect area{10, 20, 200, 100};
  const RunPlot plot = LayoutRunPlot({{"2027-01-01 10:00", 500, kMaxSpeedWpm, 10, 50},
                                      {"2027-01-02 10:00", 1000, kMaxSpeedWpm / 2, 20, 50},
                                      {"2027-01-03 10:00", 0, 0, 0, 50}},
                                     area);
  EXPECT_EQ(plot.score_top, 1000);
  EXPECT_EQ(plot.score, (std::vector<PlotPoint>{{10, 70}, {110, 20}, {210, 120}}));
  EXPECT_EQ(plot.speed, (std::vector<PlotPoint>{{10, 20}, {110, 70}, {210, 120}}));
  const RunPlot one = LayoutRunPlot({{"2027-01-01 10:00", 0, 10, 0, 50}}, area);
  ASSERT_EQ(one.score.size(), 1u);
  EXPECT_EQ(one.score[0], (PlotPoint{110, 120})) << "a lone run of no score: middle, bottom";
  EXPECT_TRUE(LayoutRunPlot({}, area).score.empty());
}

}  // namespace
}  // namespace vellicord
