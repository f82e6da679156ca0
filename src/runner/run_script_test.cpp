/*
 * Checks the script reader on short texts, then plays whole scripts on a session with a fixed
 * seed. The frames are collected in a vector, so the sound can be measured after the run. One run
 * compares what the script sent and logged with what the calling station logged. The other feeds
 * the session's record of sendings and key presses to ReplaySpan and compares the loudness of the
 * two recordings.
 */
#include "runner/run_script.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/keying.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(RunScript, ReadsEachKindOfLine) {
  const auto lines = ParseRunScript(
      "# a contact\n"
      "0 CQ TEST N0CALL\n"
      "\n"
      "+300 send $CALL 5NN $NR   # the reply\n"
      "9000 keys 0 60 120 180\r\n"
      "9500 LOG K1ABC 599 7\n"
      "+2000 end",
      nullptr);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 5u);
  using K = ScriptLine::Kind;
  EXPECT_EQ((*lines)[0], (ScriptLine{K::kSend, 0, false, "CQ TEST N0CALL", {}, {}, 2}));
  EXPECT_EQ((*lines)[1], (ScriptLine{K::kSend, 300, true, "$CALL 5NN $NR", {}, {}, 4}));
  // This line ends in \r\n, so equal spans show that the carriage return was taken off before 180
  // was read.
  EXPECT_EQ((*lines)[2], (ScriptLine{K::kKeys, 9000, false, "", {}, {{0, 60}, {120, 180}}, 5}));
  EXPECT_EQ((*lines)[3], (ScriptLine{K::kLog, 9500, false, "K1ABC", {"599", "7"}, {}, 6}));
  EXPECT_EQ((*lines)[4].kind, K::kEnd);
}

TEST(RunScript, NamesTheLineAndWhatIsWrongWithIt) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Each script breaks one rule, and the whole message is compared, so a change to its wording has
  // to be made here too.
  const Case cases[] = {
      {"CQ TEST", "line 1: a time in ms from 0 (or +MS after the band is quiet), not 'CQ'"},
      {"100 CQ\n50 CQ", "line 2: the time 50 is before the line above's"},
      {"-5 CQ", "line 1: a time in ms from 0 (or +MS after the band is quiet), not '-5'"},
      {"0 send", "line 1: nothing to send"},
      {"0 keys 0 60 120", "line 1: keys takes pairs of a key-down and its key-up, ms"},
      {"0 keys 60 0", "line 1: keys takes times in ms that go on, each key-up after its key-down, not '60 0'"},
      {"0 keys 0 60 50 90", "line 1: keys takes times in ms that go on, each key-up after its key-down, not '50 90'"},
      {"0 log", "line 1: log takes a call and the exchange's fields"},
      {"0 end now", "line 1: end takes nothing after it"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRunScript(c.script, &error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

// $CALL as the call heard, $NR as the serial, the rest as written.
std::string Expand(std::string_view text, const std::string& call, int serial) {
  std::string out(text);
  // Each pass replaces one $CALL and searches from the start again, so the call must not itself
  // contain $CALL or the loop would not end. An empty call just removes the word.
  for (std::size_t at; (at = out.find("$CALL")) != std::string::npos;) out.replace(at, 5, call);
  for (std::size_t at; (at = out.find("$NR")) != std::string::npos;) out.replace(at, 3, std::to_string(serial));
  return out;
}

TEST(RunScript, AContactKeyedByHandIsAnsweredLoggedAndChecked) {
  // The CQ keyed by hand (its key timings at 20 WPM, a little uneven), the
  // call and report typed, the TU typed: the caller answers the decoded CQ,
  // logs the contact, and the log of it checks good. The hand's keying is
  // heard as sidetone.
  const CodeTable table = testing::ShippedCodeTable();
  RunSessionSetup setup;
  setup.run.mode = RunMode::kSingle;
  setup.run.seed = 8;
  setup.sound.band.snr_db = 20;
  setup.operator_wpm = 20;
  KeyingCopy keying;
  // At 20 WPM the unit is 1200 / 20 = 60 ms; the longer lengths are three and seven units.
  keying.DotLen = keying.MarkSpaceLen = 60;
  keying.DushLen = keying.CharSpaceLen = 180;
  keying.WordSpaceLen = 420;
  std::vector<KeySpan> cq = KeyTextTimings("CQ TEST N0CALL", table, keying, nullptr);
  std::string keys = "500 keys";
  for (std::size_t i = 0; i < cq.size(); ++i) {
    // In each three spans the first lasts 4 ms longer, the second 3 ms shorter and the third is
    // unchanged, so a 60 ms mark becomes 64, 57 or 60. The key-downs stay where they were.
    cq[i].up_ms += (i % 3 == 0 ? 4 : i % 3 == 1 ? -3 : 0);
    char pair[48];
    // The script carries whole ms here, so the timings must be whole numbers for the exact check
    // of end_ms below to hold.
    std::snprintf(pair, sizeof pair, " %.0f %.0f", cq[i].down_ms, cq[i].up_ms);
    keys += pair;
  }
  // Each +MS line waits for quiet first, which gives the caller time to answer before $CALL and
  // $SENT are filled in.
  const auto lines = ParseRunScript(keys + "\n+400 $CALL 5NN $NR\n+300 log $CALL $SENT\n+0 TU N0CALL\n", nullptr);
  ASSERT_TRUE(lines);
  auto session = RunSession::Make(setup, table);
  ASSERT_TRUE(session);
  std::vector<std::int16_t> sound;
  ScriptedRun run;
  std::string error;
  ASSERT_TRUE(PlayScript(*session, *lines, table, Expand,
                         [&](std::span<const std::int16_t> f) {
                           sound.insert(sound.end(), f.begin(), f.end());
                           return true;
                         },
                         &run, &error))
      << error;
  ASSERT_EQ(run.sent.size(), 3u);
  EXPECT_EQ(run.sent[0].text, "CQ TEST N0CALL");
  EXPECT_DOUBLE_EQ(run.sent[0].start_ms, 500);
  EXPECT_DOUBLE_EQ(run.sent[0].end_ms, 500 + cq.back().up_ms);
  const Runner& r = session->Run();
  ASSERT_EQ(r.TheirLogs().size(), 1u);
  ASSERT_EQ(run.log.size(), 1u);
  EXPECT_EQ(run.log[0].call, r.TheirLogs()[0].call);
  // The log is still empty when this text is expanded, so $NR becomes 1.
  EXPECT_EQ(run.sent[1].text, r.TheirLogs()[0].call + " 5NN 1");
  const LogCheck check = CheckLog(r.ContestRow(), run.log, r.TheirLogs());
  EXPECT_EQ(check.verified_qsos, 1);
  EXPECT_EQ(check.entries[0].verdict, Verdict::kGood);
  EXPECT_EQ(run.sent[2].text, "TU N0CALL");
  // The first key-down's sidetone: the band muted, the tone at its level.
  const auto frame = [](double ms) { return static_cast<std::size_t>(std::llround(ms * kFrameRate / 1000)); };
  double sum = 0;
  // Measures from 10 ms after the key-down to 5 ms before the key-up, so that the tone's edges do
  // not weigh on the mean.
  for (std::size_t i = frame(500 + cq[0].down_ms + 10); i < frame(500 + cq[0].up_ms - 5); ++i) {
    sum += static_cast<double>(sound[i]) * sound[i];
  }
  const double rms = std::sqrt(sum / static_cast<double>(frame(500 + cq[0].up_ms - 5) - frame(500 + cq[0].down_ms + 10)));
  // A sine of amplitude A has an RMS of A / sqrt(2), about 0.707 A; the tolerance is 3% of A.
  EXPECT_NEAR(rms, setup.sound.sidetone_amplitude / std::sqrt(2.0), 0.03 * setup.sound.sidetone_amplitude);
}

TEST(RunScript, AContactPlayedAgainSoundsAsItDid) {
  // A contact on a band without noise, played again from a little before
  // the caller's first call to the TU's end: each 10 ms of it as loud as it
  // was, the caller and the operator's sidetone alike.
  const CodeTable table = testing::ShippedCodeTable();
  RunSessionSetup setup;
  setup.run.mode = RunMode::kSingle;
  setup.run.seed = 12;
  setup.operator_wpm = 24;
  auto session = RunSession::Make(setup, table);
  ASSERT_TRUE(session);
  const auto lines = ParseRunScript("0 CQ TEST N0CALL\n+300 $CALL 5NN $NR\n+300 TU N0CALL\n", nullptr);
  std::vector<std::int16_t> sound;
  ScriptedRun run;
  std::string error;
  ASSERT_TRUE(PlayScript(*session, *lines, table, Expand,
                         [&](std::span<const std::int16_t> f) {
                           sound.insert(sound.end(), f.begin(), f.end());
                           return true;
                         },
                         &run, &error))
      << error;
  int station = -1;  // the one worked
  for (const RunnerEvent& e : session->Run().Events()) {
    if (e.kind == RunnerEvent::Kind::kLogged) station = e.station;
  }
  ASSERT_GE(station, 0);
  double first_call_ms = 0;
  for (const Transmission& t : session->Keyed()) {
    if (t.station == station) {
      first_call_ms = t.start_ms;
      break;
    }
  }
  // Starts at least 500 ms before the call, rounded down to a 10 ms step: a call at 3217 gives
  // 2710. A step is 441 frames, the same as the window below.
  const double from_ms = std::floor((first_call_ms - 500) / 10) * 10;
  const double to_ms = run.sent.back().end_ms + 300;
  std::vector<std::int16_t> again;
  ASSERT_TRUE(ReplaySpan(setup, table, session->Keyed(), session->HandKeys(), from_ms, to_ms,
                         [&](std::span<const std::int16_t> f) {
                           again.insert(again.end(), f.begin(), f.end());
                           return true;
                         }));
  const std::size_t window = 441, start = static_cast<std::size_t>(from_ms * 44.1);
  // The loop below reads sound from start on for the replay's whole length, so a shorter recording
  // must stop the test here.
  ASSERT_GE(sound.size(), start + again.size());
  double loudest = 0, worst = 0;
  // Compares the RMS of full windows rather than single samples; a shorter rest at the end is left
  // out.
  for (std::size_t w = 0; w + window <= again.size(); w += window) {
    double a = 0, b = 0;
    for (std::size_t i = w; i < w + window; ++i) {
      a += static_cast<double>(sound[start + i]) * sound[start + i];
      b += static_cast<double>(again[i]) * again[i];
    }
    a = std::sqrt(a / window);
    b = std::sqrt(b / window);
    loudest = std::max(loudest, a);
    worst = std::max(worst, std::abs(a - b));
  }
  // Makes sure there was real sound to compare, since the limit below scales with loudest: at 4000
  // a window may differ by less than 200.
  EXPECT_GT(loudest, 3000);
  EXPECT_LT(worst, 0.05 * loudest);
}

}  // namespace
}  // namespace vellicord
