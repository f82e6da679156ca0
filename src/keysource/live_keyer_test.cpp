/*
 * Runs a LiveKeyer with movements from a second thread and checks what comes out: the decoded
 * text, the count of key-downs, the notices, the failure text and the sidetone's key. One test
 * ends the run by its stop function, the other by a failure of the source. Both join the source
 * thread before they check the results.
 */
#include "keysource/live_keyer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sending/key_timings.h"
#include "test_util.h"

namespace vellicord {
namespace {

KeyingParameters Values20() {
  KeyingParameters v;
  v.Speed = 20;
  return v;
}

// The movements of text keyed with a straight key, or with paddles, given
// from another thread as a source gives them, from t0_ms on.
std::vector<KeySourceEdge> Movements(const std::string& text, bool paddles, double t0_ms) {
  const CodeTable table = testing::ShippedCodeTable();
  const KeyingCopy keying = KeyingCopy::From(Values20());
  std::vector<KeySourceEdge> edges;
  if (paddles) {
    // Event and span times count from the start of the text, so t0_ms moves them onto the
    // monotonic clock that Run compares with.
    for (const PaddleEvent& e : KeyTextPaddles(text, table, keying)) {
      edges.push_back({e.input, e.press, t0_ms + e.t_ms});
    }
  } else {
    for (const KeySpan& s : KeyTextTimings(text, table, keying, nullptr)) {
      edges.push_back({KeyInput::kStraight, true, t0_ms + s.down_ms});
      edges.push_back({KeyInput::kStraight, false, t0_ms + s.up_ms});
    }
  }
  return edges;
}

TEST(LiveKeyerTest, MovementsFromAnotherThreadAreKeyedAndDecoded) {
  const CodeTable table = testing::ShippedCodeTable();
  for (const bool paddles : {false, true}) {
    SidetoneTone tone;
    LiveKeyer keyer(table, Values20(), PaddleSettings{}, DecodeAlphabet::kLatin, &tone);
    // Most stamps lie in the future, yet the test does not last as long as the text: Run steps the
    // session to each queued movement's stamp without waiting for it.
    const std::vector<KeySourceEdge> moves = Movements("CQ DE JA1ABC", paddles, MonotonicMs());
    std::atomic<bool> given{false};
    std::thread source([&] {
      const KeySourceSink sink = keyer.Sink();
      for (const KeySourceEdge& e : moves) sink.moved(e);
      // Set only after the last movement is queued. Run asks stop before it takes the queue, so
      // the pass that sees true still finds every movement left.
      given = true;
    });
    std::string text;
    int downs = 0;
    const std::string failure = keyer.Run(
        [&] { return given.load(); },
        {[&](const KeyEdge& e) { downs += e.down; },
         [&](const std::vector<DecodedChar>& chars) {
           for (const DecodedChar& c : chars) text += c.text;
         },
         nullptr});
    source.join();
    EXPECT_TRUE(failure.empty());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, "CQ DE JA1ABC") << (paddles ? "paddles" : "straight key");
    // Each span is one key-down, so the paddles must make the keyer form as many elements as the
    // straight key sends.
    EXPECT_EQ(downs, static_cast<int>(KeyTextTimings("CQ DE JA1ABC", table,
                                                     KeyingCopy::From(Values20()), nullptr)
                                          .size()));
    EXPECT_FALSE(tone.KeyDown());
  }
}

TEST(LiveKeyerTest, ASourceThatFailsEndsTheRunWithTheKeyUp) {
  const CodeTable table = testing::ShippedCodeTable();
  SidetoneTone tone;
  LiveKeyer keyer(table, Values20(), PaddleSettings{}, DecodeAlphabet::kLatin, &tone);
  const KeySourceSink sink = keyer.Sink();
  const double now = MonotonicMs();
  // Queued before Run starts; its first pass takes the movement and the notice together.
  sink.moved({KeyInput::kStraight, true, now});
  sink.notice("CTS is closed as the port opens");
  std::vector<std::string> said;
  bool downs = false;
  std::thread source([&] {
    // Longer than Run's 20 ms poll, to let the key go down in a pass before the release arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The source releases its key before it fails.
    sink.moved({KeyInput::kStraight, false, MonotonicMs()});
    sink.failed("The serial port /dev/fake stopped answering");
  });
  // stop never ends this run, so only the failure can. Run keys the movements it took along with a
  // failure before it leaves the loop, and the null decoded function is skipped.
  const std::string failure =
      keyer.Run([] { return false; },
                {[&](const KeyEdge& e) { downs = downs || e.down; }, nullptr,
                 [&](const std::string& t) { said.push_back(t); }});
  source.join();
  EXPECT_EQ(failure, "The serial port /dev/fake stopped answering");
  EXPECT_EQ(said, std::vector<std::string>{"CTS is closed as the port opens"});
  EXPECT_TRUE(downs);
  EXPECT_FALSE(tone.KeyDown());
}

}  // namespace
}  // namespace vellicord
