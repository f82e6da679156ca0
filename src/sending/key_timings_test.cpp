/*
 * Checks the timings text in both directions, and the keyed text against known times and against
 * the paddle keyer. The parser is tried on accepted input and on one refused line after another,
 * with the whole message compared. The keying tests use the shipped code table and take
 * KeyTextTimings without a fist as the reference that the paddle presses must reproduce.
 */
#include "sending/key_timings.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vellicord {
namespace {

TEST(KeyTimingsTest, ReadsLinesOfTwoNumbersFromAnyOrigin) {
  std::vector<KeySpan> spans;
  std::string error;
  // Covers a CR before the newline, a tab and stray blanks, an exponent, and a last line without a
  // newline.
  ASSERT_TRUE(ParseKeyTimings("# a comment\r\n-120 -60.5\r\n\r\n  0\t60  \n1e3 1060", &spans, &error))
      << error;
  EXPECT_EQ(spans, (std::vector<KeySpan>{{-120, -60.5}, {0, 60}, {1000, 1060}}));
  // The same vector is passed again, so this also shows that old spans are cleared.
  ASSERT_TRUE(ParseKeyTimings("", &spans, &error));
  EXPECT_TRUE(spans.empty());
}

TEST(KeyTimingsTest, ABadLineIsRefusedByItsNumber) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"0 60\nabc 12\n", "line 2: 'abc 12' is not two numbers DOWN_MS UP_MS"},
      {"0 60 120\n", "line 1: '0 60 120' is not two numbers DOWN_MS UP_MS"},
      {"0\n", "line 1: '0' is not two numbers DOWN_MS UP_MS"},
      {"0 60ms\n", "line 1: '0 60ms' is not two numbers DOWN_MS UP_MS"},
      {"0 nan\n", "line 1: '0 nan' is not two numbers DOWN_MS UP_MS"},
      {"0 inf\n", "line 1: '0 inf' is not two numbers DOWN_MS UP_MS"},
      {"0 1e300\n", "line 1: a time beyond 1000000000000 ms"},
      {"60 60\n", "line 1: the key-up 60 is not after the key-down 60"},
      {"60 0\n", "line 1: the key-up 0 is not after the key-down 60"},
      {"0 60\n\n# gap\n50 100\n", "line 4: the key-down 50 comes before the key-up 60 of line 1"},
      {"0 60\n" + std::string(60, 'x') + "\n",
       "line 2: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not two numbers DOWN_MS UP_MS"},
  };
  for (const auto& c : cases) {
    std::vector<KeySpan> spans;
    std::string error;
    EXPECT_FALSE(ParseKeyTimings(c.text, &spans, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(KeyTimingsTest, TextKeyedAtTheLengthsReadsBackAsWritten) {
  const CodeTable table = testing::ShippedCodeTable();
  KeyingCopy k;  // 100 ms dot, 300 ms dash and character space, 700 ms word space
  // E takes 0 to 100, a character space leads to 400, A is a dot to 500 and, after a 100 ms gap, a
  // dash from 600 to 900; the word space then puts T at 1600.
  EXPECT_EQ(KeyTextTimings("EA T", table, k, nullptr),
            (std::vector<KeySpan>{{0, 100}, {400, 500}, {600, 900}, {1600, 1900}}));
  FistModel fist({FistKind::kPercent, 10}, 3, 5);
  const std::vector<KeySpan> varied = KeyTextTimings("CQ DE JA1ABC", table, k, &fist);
  // A second model built from the same arguments must give the same lengths; the first has already
  // been used.
  FistModel again({FistKind::kPercent, 10}, 3, 5);
  EXPECT_EQ(KeyTextTimings("CQ DE JA1ABC", table, k, &again), varied);
  std::vector<KeySpan> read;
  std::string error;
  ASSERT_TRUE(ParseKeyTimings(FormatKeyTimings(varied), &read, &error)) << error;
  ASSERT_EQ(read.size(), varied.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Three decimals round by at most half a thousandth.
    EXPECT_NEAR(read[i].down_ms, varied[i].down_ms, 0.0005);
    EXPECT_NEAR(read[i].up_ms, varied[i].up_ms, 0.0005);
  }
  // The formatter does not check order, so a span starting before the last one ended is written as
  // it is.
  EXPECT_EQ(FormatKeyTimings({{0, 60.5}, {-0.0001, 1.25}}), "0 60.5\n0 1.25\n");
}

TEST(KeyTimingsTest, PaddlesPressedForATextKeyItThroughTheKeyerInEveryMode) {
  const CodeTable table = testing::ShippedCodeTable();
  KeyingParameters p;
  p.Speed = 20;
  p.ComputeLengths();
  const KeyingCopy k = KeyingCopy::From(p);
  const std::string text = "CQ DE JA1ABC";
  const std::vector<PaddleEvent> presses = KeyTextPaddles(text, table, k);
  const std::vector<KeySpan> expected = KeyTextTimings(text, table, k, nullptr);
  for (const KeyerMode mode : {KeyerMode::kIambicA, KeyerMode::kIambicB}) {
    for (const bool memory : {false, true}) {
      PaddleKeyer keyer(k, {mode, memory, memory});
      std::vector<KeyEdge> edges;
      for (const PaddleEvent& e : presses) {
        e.press ? keyer.Press(e.input, e.t_ms) : keyer.Release(e.input, e.t_ms);
        for (const KeyEdge& edge : keyer.Advance(e.t_ms)) edges.push_back(edge);
      }
      // Runs the keyer far past the last event, so that elements still being keyed give their
      // edges.
      for (const KeyEdge& edge : keyer.Advance(1e9)) edges.push_back(edge);
      std::vector<KeySpan> keyed;
      // Edges are taken in pairs, key-down then key-up.
      for (std::size_t i = 0; i + 1 < edges.size(); i += 2) keyed.push_back({edges[i].t_ms, edges[i + 1].t_ms});
      // Must stop the test on a mismatch, since the loop below indexes both vectors by one count.
      ASSERT_EQ(keyed.size(), expected.size());
      for (std::size_t i = 0; i < keyed.size(); ++i) {
        EXPECT_NEAR(keyed[i].down_ms, expected[i].down_ms, 1e-9) << i;
        EXPECT_NEAR(keyed[i].up_ms, expected[i].up_ms, 1e-9) << i;
      }
    }
  }
}

}  // namespace
}  // namespace vellicord
