#include "sending/fist_measure.h"

#include <gtest/gtest.h>

#include "model/keyer.h"
#include "test_util.h"

namespace vellicord {
namespace {

// A hand with the given lengths, ms, keying text through the decoder.
KeyingDecoder DecodedHand(std::string_view text, const KeyingCopy& k) {
  static const CodeTable table = testing::ShippedCodeTable();
  KeyingDecoder decoder(table, DecodeAlphabet::kLatin);
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double t = 0;
  keyer.Feed(text, [&](Element e, const TextToken&) {
    if (IsMark(e)) decoder.Key({t, t + ElementLength(k, e)});
    t += ElementLength(k, e);
    return true;
  });
  decoder.Flush();
  return decoder;
}

KeyingCopy Hand(double dot, double dash, double mark, double chr, double word) {
  KeyingCopy k;
  k.DotLen = dot;
  k.DushLen = dash * dot;
  k.MarkSpaceLen = mark * dot;
  k.CharSpaceLen = chr * dot;
  k.WordSpaceLen = word * dot;
  return k;
}

TEST(FistMeasureTest, MeasuresTheHandInTheWeightControlsTerms) {
  const KeyingDecoder d = DecodedHand("PARIS PARIS CQ DE JA1ABC", Hand(60, 3.5, 1.2, 3.6, 8));
  const MeasuredFist f = MeasureFist(d.History());
  EXPECT_EQ(f.characters, 20);
  EXPECT_DOUBLE_EQ(f.wpm, 20);
  EXPECT_DOUBLE_EQ(f.dot_ms.mean, 60);
  EXPECT_NEAR(f.dash.mean, 3.5, 1e-12);
  EXPECT_NEAR(f.mark_space.mean, 1.2, 1e-12);
  EXPECT_NEAR(f.char_space.mean, 3.6, 1e-12);
  EXPECT_NEAR(f.word_space.mean, 8, 1e-12);
  EXPECT_EQ(f.word_space.count, 4);
  EXPECT_NEAR(f.dash.spread_percent, 0, 1e-9);
  // Played back, the measured values key the same lengths.
  const KeyingParameters p = f.AsKeyingParameters(KeyingParameters{});
  EXPECT_NEAR(p.DotLen, 60, 1e-9);
  EXPECT_NEAR(p.DushLen, 210, 1e-9);
  EXPECT_NEAR(p.CharSpaceLen, 216, 1e-9);
  EXPECT_NEAR(p.Speed, 60000 / (10 + 4 * 3.5 + 9 * 1.2 + 4 * 3.6 + 8) / 60, 1e-9);
}

// Pauses (a breath, a look at the text) part the words but are measured as
// no word space: the readout, the histograms and the values taken from them
// see the hand's word spaces only.
TEST(FistMeasureTest, APauseIsNoWordSpace) {
  static const CodeTable table = testing::ShippedCodeTable();
  const KeyingCopy hand = Hand(60, 3, 1, 3.6, 8);
  KeyingDecoder decoder(table, DecodeAlphabet::kLatin);
  double t = 0;
  for (const double pause_ms : {0.0, 1500.0, 10000.0}) {
    t += pause_ms;
    Keyer keyer(table, BlankCode::kExactlyBlank);
    keyer.Feed("PARIS PARIS", [&](Element e, const TextToken&) {
      if (IsMark(e)) decoder.Key({t, t + ElementLength(hand, e)});
      t += ElementLength(hand, e);
      return true;
    });
    t += hand.CharSpaceLen;
  }
  decoder.Flush();
  std::string text;
  for (const DecodedChar& c : decoder.History()) text += c.text;
  EXPECT_EQ(text, "PARIS PARIS PARIS PARIS PARIS PARIS");
  const MeasuredFist f = MeasureFist(decoder.History(), 1000);
  EXPECT_EQ(f.word_space.count, 3);
  EXPECT_NEAR(f.word_space.mean, 8, 1e-9);
  EXPECT_NEAR(f.char_space.mean, 3.6, 1e-9);
  EXPECT_EQ(CollectFistLengths(decoder.History(), 1000).word_spaces.size(), 3u);
}

TEST(FistMeasureTest, SpreadsAndTheLastCharactersOnly) {
  static const CodeTable table = testing::ShippedCodeTable();
  KeyingDecoder decoder(table, DecodeAlphabet::kLatin);
  // 60 characters E at 100 ms, then 50 at 50 and 70 ms in turn: the last 50
  // give a 60 ms dot with a spread of a sixth.
  double t = 0;
  for (int i = 0; i < 110; ++i) {
    const double dot = i < 60 ? 100 : i % 2 ? 50 : 70;
    decoder.Key({t, t + dot});
    t += dot + 3 * 60;
  }
  decoder.Flush();
  const MeasuredFist f = MeasureFist(decoder.History());
  EXPECT_EQ(f.characters, 50);
  EXPECT_DOUBLE_EQ(f.dot_ms.mean, 60);
  EXPECT_NEAR(f.dot_ms.spread_percent, 100.0 / 6, 1e-9);
  EXPECT_EQ(f.dash.count, 0);
  EXPECT_EQ(MeasureFist(decoder.History(), 1000).characters, 110);
  EXPECT_EQ(MeasureFist({}).characters, 0);
  EXPECT_EQ(MeasureFist({}).AsKeyingParameters(KeyingParameters{}).Speed, KeyingParameters{}.Speed);
}

TEST(FistMeasureTest, HistogramBinsAndBars) {
  const Histogram h = MakeHistogram({0.9, 1.0, 1.1, 2.99, 3.0, 25, -1}, 0.5, 4);
  EXPECT_EQ(h.counts, (std::vector<int>{1, 1, 2, 0, 0, 1, 1, 1}));  // -1 counts as 0, 25 as 4
  const ChartRect area{10, 20, 80, 40};
  const std::vector<ChartRect> bars = LayoutHistogram(h, area);
  ASSERT_EQ(bars.size(), 8u);
  EXPECT_EQ(bars[2], (ChartRect{30, 20, 10, 40}));  // the tallest fills the height
  EXPECT_EQ(bars[0], (ChartRect{10, 40, 10, 20}));
  EXPECT_EQ(bars[3].h, 0);
  EXPECT_DOUBLE_EQ(HistogramX(h, 1, area), 30);
  EXPECT_DOUBLE_EQ(HistogramX(h, 9, area), 90);
}

TEST(FistMeasureTest, TheTimingStripSetsTheKeyedCharacterAboveTheIdealOne) {
  // A with a dash of 4 dots against the ideal 3: 360 ms keyed, 300 ideal.
  const KeyingDecoder d = DecodedHand("A", Hand(60, 4, 1, 3, 7));
  const std::vector<DecodedChar> chars(d.History().begin(), d.History().end());
  const TimingStrip s = LayoutTimingStrip(chars, 60, KeyingParameters{}, 5, 0, 361, 40);
  EXPECT_DOUBLE_EQ(s.keyed_ms, 360);
  EXPECT_DOUBLE_EQ(s.ideal_ms, 300);
  EXPECT_DOUBLE_EQ(s.ms_per_pixel, 1);
  ASSERT_EQ(s.keyed.edges.size(), 4u);
  EXPECT_EQ(s.keyed.edges[3], (VLine{365, 4, 16}));
  EXPECT_EQ(s.ideal.edges[3], (VLine{305, 24, 36}));
  // Marks high, the gap between them low.
  EXPECT_EQ(s.keyed.levels[0], (HLine{5, 61, 4}));
  EXPECT_EQ(s.keyed.levels[1], (HLine{65, 61, 16}));
  EXPECT_EQ(s.ideal.levels[2], (HLine{125, 181, 24}));
}

}  // namespace
}  // namespace vellicord
