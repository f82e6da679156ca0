// The Listen window's core: the waterfall, and the signal followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "receive/keyed_audio.h"
#include "receive/listen_session.h"
#include "receive/waterfall.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::KeyedText;
using testing::KeyingAt;

// A tone keyed 200 ms down, 200 ms up, in white noise.
std::vector<float> KeyedTone(int rate, double hz, double seconds, double amplitude, double noise_sigma) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  std::mt19937 gen(5);
  std::normal_distribution<double> g(0, noise_sigma);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const bool down = std::fmod(t, 0.4) < 0.2;
    out[i] = static_cast<float>((down ? amplitude * std::sin(6.283185307179586 * hz * t) : 0) + g(gen));
  }
  return out;
}

// At every rate the receiver takes, a keyed tone in noise is the brightest
// column of a row while it is down, at its pitch, shaded well over the noise
// around it; the rows come every 40 ms of the audio and span 200 to 3000 Hz.
TEST(Waterfall, ATonesColumnStandsOverTheNoiseAtEveryRate) {
  for (const int rate : {8000, 11025, 44100, 48000, 192000}) {
    SCOPED_TRACE(rate);
    Waterfall w(rate);
    EXPECT_LE(w.ColumnHz(0), Waterfall::kLowHz + Waterfall::kBinHz);
    EXPECT_GE(w.ColumnHz(w.Columns() - 1), Waterfall::kHighHz - Waterfall::kBinHz);
    const std::vector<float> audio = KeyedTone(rate, 700, 2.0, 0.1, 0.05);
    // Fed in odd blocks, as a sound input gives them.
    for (std::size_t at = 0; at < audio.size(); at += 777)
      w.Feed(std::span<const float>(audio).subspan(at, std::min<std::size_t>(777, audio.size() - at)));
    const std::vector<WaterfallRow> rows = w.TakeRows();
    ASSERT_GE(rows.size(), 45u);
    EXPECT_LE(rows.size(), 50u);
    EXPECT_NEAR(rows[1].start_ms - rows[0].start_ms, Waterfall::kRowMs, 0.1);
    const auto row_at = [&](double ms) -> const WaterfallRow& {
      return *std::find_if(rows.begin(), rows.end(), [&](const WaterfallRow& r) { return r.start_ms >= ms; });
    };
    // The tone is down from 1.6 to 1.8 s: the row from 1.68 s.
    const WaterfallRow& row = row_at(1680);
    ASSERT_EQ(static_cast<int>(row.db.size()), w.Columns());
    const int peak = static_cast<int>(std::max_element(row.db.begin(), row.db.end()) - row.db.begin());
    EXPECT_NEAR(w.ColumnHz(peak), 700, Waterfall::kBinHz);
    EXPECT_EQ(w.ColumnAt(700), peak);
    EXPECT_GT(row.shade[static_cast<std::size_t>(peak)], 0.5f);
    // The noise, on the whole, dark.
    double noise = 0;
    for (int c = w.ColumnAt(1400); c <= w.ColumnAt(1600); ++c) noise += row.shade[static_cast<std::size_t>(c)];
    EXPECT_LT(noise / (w.ColumnAt(1600) - w.ColumnAt(1400) + 1), 0.15);
    // Up, the tone's column is as dark as the noise.
    EXPECT_LT(row_at(1880).shade[static_cast<std::size_t>(peak)], 0.3f);
    EXPECT_TRUE(w.TakeRows().empty());
  }
}

// Silence, samples that are not numbers and clipping give rows, not faults.
TEST(Waterfall, BadSamplesGiveRowsAndNoFault) {
  Waterfall w(44100);
  std::vector<float> audio(44100, 0.0f);
  audio[100] = std::nanf("");
  audio[200] = INFINITY;
  audio[300] = 1e30f;
  w.Feed(audio);
  const auto rows = w.TakeRows();
  ASSERT_FALSE(rows.empty());
  for (const WaterfallRow& r : rows)
    for (const float v : r.db) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(w.ColumnAt(10), 0);
  // A click anywhere on a column picks its pitch; a pitch is drawn there.
  for (const double hz : {250.0, 700.0, 2950.0}) {
    const double x = w.XOfPitch(hz, 800);
    EXPECT_NEAR(w.PitchAtX(x, 800), hz, Waterfall::kBinHz / 2 + 0.01);
  }
  EXPECT_EQ(w.PitchAtX(-5, 800), w.ColumnHz(0));
  EXPECT_EQ(w.PitchAtX(900, 800), w.ColumnHz(w.Columns() - 1));
  EXPECT_EQ(w.ColumnAt(20000), w.Columns() - 1);
}

// The strongest signal is followed until a pitch is picked; from then the
// signal nearest the pick (a waterfall's bin off) is read, on a line of its
// own. Every signal of the band is also a line of the skimmer's.
TEST(ListenSession, FollowsTheStrongestSignalThenThePitchPicked) {
  const CodeTable table = testing::ShippedCodeTable();
  const int rate = 8000;
  std::vector<float> strong = KeyedText(table, "CQ DE JA1ABC K", KeyingAt(20, 700), rate, 0.01);
  const std::vector<float> weak = KeyedText(table, "TEST DE K1XYZ TEST DE K1XYZ", KeyingAt(25, 1300), rate);
  // The weak one starts after the strong one has ended, and goes on alone.
  const std::size_t weak_start = strong.size();
  strong.resize(weak_start + weak.size(), 0.0f);
  for (std::size_t i = 0; i < weak.size(); ++i) strong[weak_start + i] += 0.5f * weak[i];

  ListenSession s(table, {rate, std::nullopt, DecodeAlphabet::kLatin});
  const std::span<const float> audio(strong);
  // In blocks, as a file or an input gives them.
  const auto feed = [&](std::span<const float> part) {
    for (std::size_t at = 0; at < part.size(); at += 4096)
      s.Feed(part.subspan(at, std::min<std::size_t>(4096, part.size() - at)));
  };
  feed(audio.first(weak_start));
  ASSERT_TRUE(s.Signal().pitch_hz.has_value());
  EXPECT_NEAR(*s.Signal().pitch_hz, 700, 15);
  s.Follow(1312);
  feed(audio.subspan(weak_start));
  s.Finish();
  const std::string text = s.Text();
  const auto line_break = text.find('\n');
  ASSERT_NE(line_break, std::string::npos) << text;
  EXPECT_EQ(text.substr(0, line_break), "CQ DE JA1ABC K");
  EXPECT_NE(text.find("K1XYZ", line_break), std::string::npos) << text;
  EXPECT_NEAR(*s.Signal().pitch_hz, 1300, 1);
  EXPECT_NEAR(*s.Signal().wpm, 25, 2);
  EXPECT_EQ(s.TakeText(), text);
  EXPECT_EQ(s.TakeText(), "");
  EXPECT_NEAR(s.FedMs(), 1000.0 * static_cast<double>(strong.size()) / rate, 0.2);
  // Every signal is a line of its own, whichever is followed.
  const std::vector<HeardLine> lines = s.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].pitch_hz, 700, 5);
  EXPECT_EQ(lines[0].text, "CQ DE JA1ABC K");
  EXPECT_NEAR(lines[1].pitch_hz, 1300, 5);
  EXPECT_NE(lines[1].text.find("K1XYZ"), std::string::npos) << lines[1].text;
  EXPECT_NEAR(*lines[1].wpm, 25, 2);
}

}  // namespace
}  // namespace vellicord
