#include "runner/run_log.h"

#include <gtest/gtest.h>

#include "runner/runner_runs.h"
#include "test_util.h"

namespace vellicord {
namespace {

const Contest& Wpx() { return *FindContest("wpx"); }

TEST(RunLogTest, EntriesAreWrittenInCapitalsToTheContestsFieldsAndEdited) {
  RunLog log(Wpx());
  log.Add(1000, " k1abc ", {"5nn", " 12 ", "extra"});
  log.Add(2000, "DL2XY", {"599"});
  EXPECT_EQ(log.Entries()[0].call, "K1ABC");
  EXPECT_EQ(log.Entries()[0].exchange, (Exchange{"5NN", "12"}));
  EXPECT_EQ(log.Entries()[1].exchange, (Exchange{"599", ""}));
  EXPECT_EQ(log.NextSerial(), 3);

  EXPECT_TRUE(log.Edit(1, 1, "t7"));
  EXPECT_TRUE(log.Edit(0, -1, "k1abd"));
  EXPECT_FALSE(log.Edit(0, 2, "x"));
  EXPECT_FALSE(log.Edit(2, 0, "x"));
  EXPECT_EQ(log.Entries()[1].exchange[1], "T7");
  EXPECT_EQ(log.Entries()[0].call, "K1ABD");
  EXPECT_TRUE(log.Remove(0));
  EXPECT_FALSE(log.Remove(1));
  EXPECT_EQ(log.Entries()[0].call, "DL2XY");
}

// Entries at 1, 2, ... 12 minutes.
std::vector<LogEntry> EveryMinute(int count) {
  std::vector<LogEntry> log;
  for (int i = 1; i <= count; ++i) log.push_back({i * 60000.0, "K" + std::to_string(i) + "A", {}});
  return log;
}

TEST(RunLogTest, TheRateCountsTheLastTenFromTheOneBeforeThemToNow) {
  const struct {
    int entries;
    double now_ms;
    double per_hour;
  } kCases[] = {
      {0, 60000, 0},
      {1, 0, 0},          // at the start nothing is logged yet
      {1, 60000, 60},     // one in the first minute
      {3, 180000, 60},
      {3, 360000, 30},    // it falls while nothing is logged
      {10, 600000, 60},
      {12, 720000, 60},   // the last ten, from the second entry on
      {12, 1020000, 40},  // from the second entry's 2 minutes
      {12, 300000, 60},   // only those logged by now count
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.entries << " entries at " << c.now_ms);
    EXPECT_DOUBLE_EQ(RecentRatePerHour(EveryMinute(c.entries), c.now_ms), c.per_hour);
  }
  // Two in the same 30 seconds after a long wait.
  EXPECT_DOUBLE_EQ(RecentRatePerHour({{600000, "A", {}}, {630000, "B", {}}}, 630000, 1), 120);
}

TEST(RunLogTest, ThePlotCountsEachFiveMinutesAsAnHoursRate) {
  std::vector<LogEntry> log = EveryMinute(12);
  const std::vector<RateStep> plot = RatePlot(log, 12.5 * 60000);
  ASSERT_EQ(plot.size(), 3u);
  EXPECT_EQ(plot[0], (RateStep{0, 4, 48}));  // 1 to 4 minutes (5 is the next step's)
  EXPECT_EQ(plot[1], (RateStep{kRateStepMs, 5, 60}));
  EXPECT_EQ(plot[2], (RateStep{2 * kRateStepMs, 3, 36}));
  EXPECT_TRUE(RatePlot(log, 0).empty());
}

// The characters copied are scored against the truth, a field that checks
// good counting right whatever its form, and entries without a contact
// (dupes, not in their log) counting not at all.
TEST(RunLogTest, TheCharactersCopiedAreScoredAgainstWhatTheStationsSent) {
  const std::vector<StationQso> truth = {{60000, "K1ABC", {"599", "7"}, 30, false},
                                         {120000, "DL2XY", {"599", "15"}, 30, false}};
  RunLog log(Wpx());
  log.Add(60000, "K1ABC", {"5NN", "TT7"});   // good, in other forms
  log.Add(120000, "DL2XV", {"599", "16"});   // busted call and serial
  log.Add(130000, "K1ABC", {"599", "7"});    // a dupe
  log.Add(400000, "W9ZZZ", {"599", "1"});    // not in their log
  const LogCheck check = log.Check(truth);
  ASSERT_EQ(check.entries.size(), 4u);
  EXPECT_EQ(check.entries[1].verdict, Verdict::kBustedCall);

  const CopyScore score = CopiedCharacters(Wpx(), log.Entries(), check);
  // K1ABC 599 7 and DL2XY 599 15: 19 characters, two of them wrong.
  EXPECT_EQ(score.sent, 19);
  EXPECT_EQ(score.errors, 2);
  EXPECT_EQ(score.chars.at("Y").right, 0);
  EXPECT_EQ(score.chars.at("Y").taken_for.at("V"), 1);
  EXPECT_EQ(score.chars.at("5").taken_for.at("6"), 1);
  EXPECT_EQ(score.chars.at("7").right, 1);
  EXPECT_EQ(score.chars.at("9").right, 4);  // "5NN" counted as the 599 it is
  EXPECT_EQ(score.chars.count("W"), 0u);
  EXPECT_EQ(score.chars.count("T"), 0u);
}

// A contact worked in a scripted run replays from the CQ its station
// answered to the end of the station's last transmission, with both sides'
// transmissions and no other station's.
TEST(RunLogTest, AContactsSpanRunsFromTheCqItAnsweredToItsLastTransmission) {
  RunnerSetup setup;
  setup.seed = 5;
  setup.activity = 3;
  std::optional<Runner> run = Runner::Make(setup, testing::ShippedCodeTable());
  ASSERT_TRUE(run);
  double now = 0;
  auto send = [&](const std::string& text) {
    const double end = now + run->KeyedMs(text, 30);
    run->Send(text, now, end);
    std::vector<Transmission> heard = run->Due(end + 2500);
    now = end + 2500;
    for (const Transmission& t : heard) now = std::max(now, t.end_ms + 300);
    return heard;
  };
  std::vector<Transmission> heard;
  double cq_ms = 0;
  for (int i = 0; i < 10 && heard.empty(); ++i) {
    cq_ms = now;
    heard = send("CQ TEST N0CALL");
  }
  ASSERT_FALSE(heard.empty());
  const int station = heard.front().station;
  const Caller& caller = run->Callers()[static_cast<std::size_t>(station)];
  const std::vector<Transmission> exchange = send(caller.station.call + " 5NN 1");
  ASSERT_FALSE(exchange.empty());
  send("TU N0CALL");
  ASSERT_EQ(run->TheirLogs().size(), 1u);

  RunLog log(run->ContestRow());
  log.Add(run->TheirLogs()[0].time_ms, caller.station.call, caller.exchange);
  const LogCheck check = log.Check(run->TheirLogs());
  const std::optional<ContactSpan> span = SpanOf(check.entries[0], log.Entries()[0].time_ms, *run);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->station, station);
  EXPECT_DOUBLE_EQ(span->start_ms, cq_ms);
  double last_end = 0;
  for (const Transmission& t : exchange) {
    if (t.station == station) last_end = std::max(last_end, t.end_ms);
  }
  EXPECT_DOUBLE_EQ(span->end_ms, std::max(last_end, run->TheirLogs()[0].time_ms));
  ASSERT_GE(span->sent.size(), 4u);  // CQ, its call, the exchange both ways, TU
  EXPECT_EQ(span->sent.front().text, "CQ TEST N0CALL");
  EXPECT_EQ(span->sent.back().text, "TU N0CALL");
  for (const RunnerEvent& e : span->sent) EXPECT_TRUE(e.station == kOperator || e.station == station);

  // An entry matched with no contact has no span.
  EntryCheck none;
  none.verdict = Verdict::kNotInLog;
  EXPECT_FALSE(SpanOf(none, 0, *run));
}

TEST(RunnerRunsTest, TheBestComeByModeAndContestThenScoreThenGoodContacts) {
  const std::vector<RunnerRun> runs = {
      {"2027-01-01 10:00", RunMode::kPileUp, "wpx", 10, 20, 18, 600, 500},
      {"2027-01-02 10:00", RunMode::kPileUp, "wpx", 10, 25, 20, 700, 500},
      {"2027-01-03 10:00", RunMode::kPileUp, "cqww", 10, 30, 30, 900, 900},
      {"2027-01-04 10:00", RunMode::kCompetition, "wpx", 60, 90, 80, 5000, 4000},
      {"2027-01-05 10:00", RunMode::kPileUp, "wpx", 10, 5, 5, 50, 50},
  };
  const std::vector<RunnerRun> best = BestRunnerRuns(runs, RunMode::kPileUp, "wpx");
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].when, "2027-01-02 10:00");  // as many points, more good contacts
  EXPECT_EQ(best[1].when, "2027-01-01 10:00");
  EXPECT_EQ(best[2].when, "2027-01-05 10:00");
  EXPECT_EQ(RunnerRunPlace(runs, {"2027-02-01 10:00", RunMode::kPileUp, "wpx", 10, 9, 9, 90, 90}), 3);
  EXPECT_EQ(RunnerRunPlace(runs, {"2027-02-01 10:00", RunMode::kPileUp, "wpx", 10, 9, 9, 90, 90}, 2), 0);
  EXPECT_EQ(RunnerRunPlace(runs, {"2027-02-01 10:00", RunMode::kSingle, "wpx", 10, 1, 1, 1, 1}), 1);
}

TEST(RunnerRunsTest, TheFileRoundTripsAndADamagedOneIsRepairedOrSetAsideWithAMessageNamingIt) {
  testing::TempDir dir;
  const auto path = dir / "Vellicord-runner.tsv";
  const RunnerRun earlier{"2027-01-02 20:15", RunMode::kCompetition, "cqww", 60, 95, 90, 15000, 13000};
  const RunnerRun now{"2027-01-04 10:00", RunMode::kHighSpeed, "hst", 3, 12, 11, 900, 850};
  std::string error;
  {
    RunnerRunsStore store(path);
    EXPECT_EQ(store.Read(), "");
    ASSERT_TRUE(store.Add(earlier, &error)) << error;
  }
  RunnerRunsStore store(path);
  ASSERT_TRUE(store.Add(now, &error)) << error;  // reads what the file held first
  EXPECT_EQ(store.Runs(), (std::vector<RunnerRun>{earlier, now}));

  const std::string good = testing::ReadFile(path);
  const char* damaged[] = {
      "RUN\t2027-01-05 07:00\tpile\twpx\t10\t5\t5\t50\t50\n",       // no such mode
      "RUN\t2027-01-05 07:00\tpileup\tWPX\t10\t5\t5\t50\t50\n",     // a contest by its id only
      "RUN\t2027-01-05 07:00\tpileup\twpx\t10\t5\t6\t50\t50\n",     // more good than logged
      "RUN\t2027-01-05 07:00\tpileup\twpx\t10\t5\t5\t-50\t50\n",
      "RUN\t2027-01-05 07:00\tpileup\twpx\t10\t5\t5\t50\t50\tx\n",  // a tenth field
      "RUN\t2027-01-05\tpileup\twpx\t10\t5\t5\t50\t50\n",
  };
  for (const char* line : damaged) {
    SCOPED_TRACE(line);
    testing::WriteFile(path, good + line);
    RunnerRunsStore repaired(path);
    const std::string message = repaired.Read();
    EXPECT_NE(message.find("line 4"), std::string::npos) << message;
    EXPECT_NE(message.find("Vellicord-runner.tsv"), std::string::npos) << message;
    EXPECT_EQ(repaired.Runs(), store.Runs());
    EXPECT_EQ(testing::ReadFile(path), good);
  }

  testing::WriteFile(path, "scores of another program\n");
  RunnerRunsStore other(path);
  EXPECT_NE(other.Read().find("damaged"), std::string::npos);
  EXPECT_TRUE(other.Runs().empty());
  int kept = 0;
  for (const std::string& name : testing::Names(dir.path())) {
    kept += name.starts_with("Vellicord-runner.tsv.damaged") &&
            testing::ReadFile(dir / name) == "scores of another program\n";
  }
  EXPECT_EQ(kept, 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vellicord
