#include "runner/macros.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runner/run_log.h"
#include "model/settings_names.h"
#include "runner/run_settings.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(MacrosTest, TextsPutInTheirValuesOnce) {
  const MacroValues v{"dl1abc", "K1XYZ", 7, "5NN $NR $MYCALL"};
  const struct {
    const char* text;
    const char* sent;
  } kCases[] = {
      {"CQ TEST $MYCALL $MYCALL TEST", "CQ TEST DL1ABC DL1ABC TEST"},
      {"$call $Exch", "K1XYZ 5NN 7 DL1ABC"},
      {"$CALL?", "K1XYZ?"},       // a name ends where its letters do
      {"NR $NR$NR", "NR 77"},
      {"$CALLS $ $5 TU", "$CALLS $ $5 TU"},  // no name: as typed
      {"  tu \t $mycall  ", "TU DL1ABC"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(ExpandMacro(c.text, v), c.sent) << c.text;
  // A value's own "$" is not read again: a call typed "$NR" stays so, and
  // an exchange naming $EXCH does not send itself.
  EXPECT_EQ(ExpandMacro("$CALL", {"A1A", "$NR", 3, ""}), "$NR");
  EXPECT_EQ(ExpandMacro("$EXCH", {"A1A", "", 3, "5NN $EXCH"}), "5NN $EXCH");
}

TEST(MacrosTest, EnterSendsWhatTheEntryLineCallsFor) {
  const struct {
    EntryState state;
    EnterAction action;
    const char* sent;
  } kCases[] = {
      {{"", false, ""}, EnterAction::kCq, "CQ TEST N0CALL N0CALL TEST"},
      {{"  ", true, "K1XYZ"}, EnterAction::kCq, "CQ TEST N0CALL N0CALL TEST"},
      {{"k1xyz", false, ""}, EnterAction::kCallAndExchange, "K1XYZ 5NN 12"},
      {{"K1XYZ", false, "K1XYZ"}, EnterAction::kAskAgain, "?"},
      {{"K1XYZ", true, "k1xyz"}, EnterAction::kTuAndLog, "TU N0CALL"},
      // Corrected after the exchange went out.
      {{"K1XYW", false, "K1XYZ"}, EnterAction::kCallAndExchange, "K1XYW 5NN 12"},
      {{"K1XYW", true, "K1XYZ"}, EnterAction::kCallTuAndLog, "K1XYW TU N0CALL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sent);
    const EnterAction action = EnterFor(c.state);
    EXPECT_EQ(action, c.action);
    EXPECT_EQ(EnterText(action, DefaultMacroTexts(), {"N0CALL", c.state.call, 12, "5NN $NR"}), c.sent);
    EXPECT_EQ(EnterLogs(action), c.action == EnterAction::kTuAndLog || c.action == EnterAction::kCallTuAndLog);
  }
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A pile-up worked by Enter alone, the operator copying what each station
// sends from its transmissions: every contact logs, and the log checks good
// against what the stations logged.
TEST(MacrosTest, EnterAloneWorksContactsThatCheckGood) {
  RunnerSetup setup;
  setup.seed = 11;
  setup.activity = 4;
  std::optional<Runner> run = Runner::Make(setup, testing::ShippedCodeTable());
  ASSERT_TRUE(run);
  RunLog log(run->ContestRow());
  const MacroTexts texts = DefaultMacroTexts();
  EntryState entry;
  Exchange copied;
  double now = 0;
  int worked = 0;
  auto enter = [&] {
    const EnterAction action = EnterFor(entry);
    const std::string text = EnterText(action, texts, {"N0CALL", entry.call, log.NextSerial(), "5NN $NR"});
    const double end = now + run->KeyedMs(text, 30);
    run->Send(text, now, end);
    now = end;
    if (action == EnterAction::kCallAndExchange) entry.call_sent = entry.call;
    if (EnterLogs(action)) {
      log.Add(now, entry.call, copied);
      entry = {};
      copied.clear();
      ++worked;
    }
    // Listen: what comes back until the band falls silent a while.
    std::vector<Transmission> heard = run->Due(now + 2500);
    now += 2500;
    for (const Transmission& t : heard) now = std::max(now, t.end_ms + 300);
    return heard;
  };
  for (int step = 0; step < 60 && worked < 5; ++step) {
    const std::vector<Transmission> heard = enter();
    if (heard.empty()) continue;
    if (entry.call.empty()) {
      // The first caller heard, copied right.
      entry.call = run->Callers()[static_cast<std::size_t>(heard.front().station)].station.call;
      continue;
    }
    for (const Transmission& t : heard) {
      if (t.station != run->Partner() || t.text == entry.call) continue;
      // Its exchange: the last words, one a field.
      const std::vector<std::string> words = Words(t.text);
      const std::size_t fields = run->ContestRow().fields.size();
      if (words.size() >= fields) copied.assign(words.end() - static_cast<std::ptrdiff_t>(fields), words.end());
      entry.exchange_complete = copied.size() == fields;
    }
  }
  ASSERT_EQ(worked, 5);
  const LogCheck check = log.Check(run->TheirLogs());
  EXPECT_EQ(check.verified_qsos, 5);
  EXPECT_EQ(check.VerifiedScore(), check.RawScore());
}

TEST(RunSettingsTest, AFileWithoutTheSectionKeepsTheDefaultsAndWhatIsWrittenReadsBack) {
  testing::TempDir dir;
  ProfileFile file(dir / "Vellicord.ini");
  EXPECT_EQ(ReadRunnerSettings(file), RunnerSettings{});

  RunnerSettings changed;
  changed.my_call = "DL1ABC";
  changed.exchange = "5NN 14";
  changed.macros[static_cast<std::size_t>(Macro::kTu)] = "TU $MYCALL TEST";
  changed.mode = RunMode::kCompetition;
  changed.contest = "cqww";
  changed.activity = 7;
  changed.minutes = 30;
  changed.wpm = 32;
  changed.qsk = true;
  std::string error;
  ASSERT_TRUE(WriteRunnerSettings(file, RunnerSettings{}, changed, &error)) << error;
  EXPECT_EQ(ReadRunnerSettings(file), changed);
  // Only what changed was written.
  EXPECT_EQ(file.GetString(kRunnerSection, kRunnerCqKey), std::nullopt);
  EXPECT_EQ(file.GetString(kRunnerSection, kRunnerTuKey), "TU $MYCALL TEST");

  // Values it cannot take leave the defaults.
  testing::WriteFile(dir / "bad.ini",
                     "[RUNNER]\nMyCall=DL1 ABC\nMode=pile\nContest=nope\nActivity=10\nMinutes=0\n"
                     "Speed=99\nQsk=2\n");
  EXPECT_EQ(ReadRunnerSettings(ProfileFile(dir / "bad.ini")), RunnerSettings{});
}

}  // namespace
}  // namespace vellicord
