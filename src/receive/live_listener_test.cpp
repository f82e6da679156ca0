// Listening live through a paced source: what comes, when, and how a
// listen ends.
#include "receive/live_listener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/keyer.h"
#include "test_util.h"

namespace vellicord {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// A text keyed at wpm and pitch from 1 s on, a second of silence after, in
// light noise; its last key-up, ms, in *end_ms.
std::vector<float> Keyed(const std::string& text, double wpm, double pitch_hz, int rate, double* end_ms) {
  const CodeTable table = testing::ShippedCodeTable();
  // The standard PARIS timing: at 25 wpm a dot is 1200 / 25 = 48 ms.
  const double dot = 1200 / wpm;
  KeyingCopy k;
  k.DotLen = dot;
  k.DushLen = 3 * dot;
  k.MarkSpaceLen = dot;
  k.CharSpaceLen = 3 * dot;
  k.WordSpaceLen = 7 * dot;
  // The second of silence in front is part of out from the start, so sizes taken from it below are
  // already times in the whole audio.
  std::vector<float> out(static_cast<std::size_t>(rate));
  Keyer keyer(table, BlankCode::kExactlyBlank);
  keyer.Feed(text, [&](Element e, const TextToken&) {
    // Each element is rounded to whole samples: a 48 ms dot at 48,000 Hz is 2304 of them.
    const auto n = static_cast<std::size_t>(std::lround(ElementLength(k, e) * rate / 1000));
    for (std::size_t i = 0; i < n; ++i) {
      const double t = 1000.0 * static_cast<double>(i) / rate;
      // A mark rises and falls over 3 ms, so 1.5 ms in it stands at half amplitude; keying it hard
      // would spread clicks across the band.
      const double env = IsMark(e) ? std::clamp(std::min(t, ElementLength(k, e) - t) / 3, 0.0, 1.0) : 0;
      // The phase runs on the sample's place in the whole audio, not in the element, so the tone
      // keeps its phase from mark to mark.
      out.push_back(static_cast<float>(0.3 * env * std::sin(kTwoPi * pitch_hz * static_cast<double>(out.size()) / rate)));
    }
    // Gaps leave it alone, so it ends at the last key-up and not after the spacing behind it.
    if (IsMark(e)) *end_ms = 1000.0 * static_cast<double>(out.size()) / rate;
    return true;
  });
  out.resize(out.size() + static_cast<std::size_t>(rate));
  // A fixed seed gives the same noise on every run.
  std::mt19937 gen(3);
  std::normal_distribution<float> g(0, 0.003f);
  for (float& x : out) x += g(gen);
  return out;
}

TEST(LiveListenerTest, HandsOnEachCharacterOnlyAfterItsAudioHasCome) {
  double end_ms = 0;
  PacedSource source(Keyed("CQ DE F5ABC F5ABC K", 25, 650, 48000, &end_ms), 48000, 480);
  LiveListener listener(testing::ShippedCodeTable(), DecodeAlphabet::kLatin);
  std::string text;
  double last_shown = 0;
  const std::atomic<bool> stop{false};
  int levels = 0;
  const std::string error = listener.Run(source, stop,
                                         {[&](const HeardChars& h) {
                                            EXPECT_GE(h.shown_ms, last_shown);
                                            last_shown = h.shown_ms;
                                            for (const DecodedChar& c : h.chars) {
                                              text += c.text;
                                              // A character may come without marks, and back() on
                                              // an empty vector is undefined.
                                              if (!c.marks.empty()) {
                                                EXPECT_GE(h.shown_ms, c.marks.back().up_ms);
                                              }
                                            }
                                          },
                                          [&](const InputMeter&) { ++levels; }});
  EXPECT_EQ(error, "");
  // Trailing spaces are cut before comparing; with no other character found, npos + 1 wraps to 0
  // and the text compares as empty.
  EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), "CQ DE F5ABC F5ABC K");
  // One call is due per full window; the slack covers a part window at the end.
  EXPECT_NEAR(levels, source.NowMs() / InputMeter::kWindowMs, 2);
  ASSERT_EQ(listener.Signals().size(), 1u);
  EXPECT_NEAR(listener.Signals()[0].pitch_hz, 650, 3);
}

TEST(LiveListenerTest, StopsWhenAskedAndDecidesTheRest) {
  double end_ms = 0;
  PacedSource source(Keyed("TEST TEST TEST TEST TEST TEST", 30, 900, 8000, &end_ms), 8000, 80);
  LiveListener listener(testing::ShippedCodeTable(), DecodeAlphabet::kLatin);
  std::atomic<bool> stop{false};
  std::string text;
  const std::string error = listener.Run(source, stop, {[&](const HeardChars& h) {
                                                          for (const DecodedChar& c : h.chars) text += c.text;
                                                          // Set from within the callback, on Run's own thread:
                                                          // the loop sees it at its next check, and the final
                                                          // hand-on may still add to text, hence only the
                                                          // first four characters are compared below.
                                                          if (text.size() >= 4) stop = true;
                                                        },
                                                        {}});
  EXPECT_EQ(error, "");
  // Ending before the last key-up shows that the stop, not the end of the audio, ended the listen.
  EXPECT_LT(source.NowMs(), end_ms);
  EXPECT_EQ(text.substr(0, 4), "TEST");
}

// An input that gives nothing (a card unplugged, a stream that died).
class SilentSource : public AudioSource {
 public:
  int SampleRate() const override { return 44100; }
  SourceRead Read(std::span<float>, int wait_ms) override {
    // The clock moves only by the wait asked for, so three seconds of stall pass without any real
    // waiting.
    now_ms_ += wait_ms;
    return {};
  }
  double NowMs() const override { return now_ms_; }
  double now_ms_ = 0;
};

TEST(LiveListenerTest, AnInputThatStopsGivingSoundEndsTheListen) {
  SilentSource source;
  LiveListener listener(testing::ShippedCodeTable(), DecodeAlphabet::kLatin);
  const std::atomic<bool> stop{false};
  // With no callbacks set, Run must test each before calling it.
  EXPECT_EQ(listener.Run(source, stop, {}), "no sound has come from the input for 3 s");
  // At 20 ms a read, the 150th brings the clock to 3000, which is not yet over the limit; the
  // 151st, at 3020, ends the listen, just within the tolerance.
  EXPECT_NEAR(source.now_ms_, LiveListener::kStallMs, LiveListener::kWaitMs);
}

TEST(InputMeterTest, GivesTheLevelOfEachWindow) {
  struct Case {
    float amplitude;
    double rms_db, peak_db;
    bool clipped;
  };
  // A sine's RMS lies 3.01 dB under its peak: amplitude 0.1 peaks at -20 dB and so gives -23.01.
  // Silence has no logarithm and must read as the floor.
  for (const Case& c : {Case{1.0f, -3.01, 0, true}, Case{0.1f, -23.01, -20, false},
                        Case{0, InputMeter::kFloorDb, InputMeter::kFloorDb, false}}) {
    SCOPED_TRACE(c.amplitude);
    InputMeter meter(8000);
    std::vector<float> tone(800);  // one window
    // 1000 Hz at 8000 Hz is eight samples a cycle, so samples fall on the crests and the window
    // holds 100 whole cycles, which keeps peak and RMS close to their ideal values.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = c.amplitude * static_cast<float>(std::sin(kTwoPi * 1000 * static_cast<double>(i) / 8000));
    // The window completes on its 800th sample, not before, even when the samples come in uneven
    // parts.
    EXPECT_FALSE(meter.Add(std::span<const float>(tone).first(799)));
    EXPECT_TRUE(meter.Add(std::span<const float>(tone).last(1)));
    EXPECT_NEAR(meter.RmsDb(), c.rms_db, 0.05);
    EXPECT_NEAR(meter.PeakDb(), c.peak_db, 0.2);
    EXPECT_EQ(meter.Clipped(), c.clipped);
  }
}

}  // namespace
}  // namespace vellicord
