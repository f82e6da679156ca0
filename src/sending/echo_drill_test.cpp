#include "sending/echo_drill.h"

#include <gtest/gtest.h>

#include <set>

#include "sending/key_timings.h"
#include "sending/keying_session.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::TempDir;

std::vector<DecodedChar> Chars(const std::string& text) {
  std::vector<DecodedChar> chars;
  for (char c : text) {
    DecodedChar d;
    d.text = std::string(1, c);
    chars.push_back(d);
  }
  return chars;
}

SendSettings Source(EchoSource source) {
  SendSettings s;
  s.echo = true;
  s.source = source;
  return s;
}

// A group sounds (keys wait), is keyed back after the first key-down and
// scored once the copy is as long as the group, or cut short by a word
// space; the tally counts the groups and their characters.
TEST(EchoDrillTest, AGroupIsPlayedKeyedBackAndScored) {
  const CodeTable table = testing::ShippedCodeTable();
  TempDir dir;
  EchoDrill drill(dir / "words.txt");
  std::string error;
  ASSERT_TRUE(drill.Draw(Source(EchoSource::kCallsigns), table, 7, &error)) << error;
  const std::string group = drill.Group();
  ASSERT_GE(group.size(), 3u);

  drill.Playing();
  EXPECT_FALSE(drill.KeyMoved(true));  // listen first
  EXPECT_FALSE(drill.Decoded(Chars("E"), table, &error));
  drill.Played();
  EXPECT_EQ(drill.CurrentState(), EchoDrill::State::kWaiting);
  EXPECT_TRUE(drill.KeyMoved(true));
  EXPECT_EQ(drill.CurrentState(), EchoDrill::State::kKeying);
  EXPECT_FALSE(drill.Decoded(Chars(group.substr(0, group.size() - 1)), table, &error));
  const std::optional<CopyScore> right = drill.Decoded(Chars(group.substr(group.size() - 1)), table, &error);
  ASSERT_TRUE(right) << error;
  EXPECT_EQ(right->errors, 0);
  EXPECT_EQ(drill.CurrentState(), EchoDrill::State::kOff);

  // The next group, cut short: a word space after two characters scores it.
  ASSERT_TRUE(drill.Draw(Source(EchoSource::kKoch), table, 8, &error)) << error;
  drill.Played();
  drill.KeyMoved(true);
  const std::string two = drill.Group().substr(0, 2);
  EXPECT_FALSE(drill.Decoded(Chars(" "), table, &error));  // no word ends before a character
  const std::optional<CopyScore> short_copy = drill.Decoded(Chars(two + " "), table, &error);
  ASSERT_TRUE(short_copy) << error;
  EXPECT_EQ(short_copy->errors, kEchoGroupSize - 2);
  EXPECT_EQ(drill.Groups(), 2);
  EXPECT_EQ(drill.SentCharacters(), static_cast<int>(group.size()) + kEchoGroupSize);
  drill.ResetTally();
  EXPECT_EQ(drill.Groups(), 0);
}

// Groups come from the source chosen: a Koch lesson's characters, the
// chosen characters the table keys (each once, as the practice session
// takes them), a word of the list; or the drill says why there is none.
TEST(EchoDrillTest, GroupsAreDrawnFromTheSourceChosen) {
  const CodeTable table = testing::ShippedCodeTable();
  TempDir dir;
  EchoDrill drill(dir / "words.txt");
  std::string error;
  const auto drawn = [&](const SendSettings& s) {
    std::set<std::string> tokens;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
      EXPECT_TRUE(drill.Draw(s, table, seed, &error)) << error;
      std::vector<std::string> t;
      ScoringTokens(drill.Group(), &t, &error);
      tokens.insert(t.begin(), t.end());
    }
    return tokens;
  };
  SendSettings koch = Source(EchoSource::kKoch);
  EXPECT_EQ(drawn(koch), (std::set<std::string>{"K", "M"}));
  SendSettings chosen = Source(EchoSource::kChosen);
  chosen.chosen = "aa[AR]\xC3\xBE";  // þ: the table keys no such character
  EXPECT_EQ(drawn(chosen), (std::set<std::string>{"A", "[AR]"}));

  chosen.chosen = "\xC3\xBE";
  ASSERT_TRUE(drill.Draw(koch, table, 1, &error));
  const std::string kept = drill.Group();
  EXPECT_FALSE(drill.Draw(chosen, table, 1, &error));
  EXPECT_EQ(error, "Type the characters to key under Groups from.");
  EXPECT_EQ(drill.Group(), kept);
  EXPECT_FALSE(drill.Draw(Source(EchoSource::kWords), table, 1, &error));
  EXPECT_NE(error.find("words.txt"), std::string::npos) << error;
  testing::WriteFile(dir / "words.txt", "# a list\nmorse\n");
  ASSERT_TRUE(drill.Draw(Source(EchoSource::kWords), table, 1, &error)) << error;
  EXPECT_EQ(drill.Group(), "MORSE");
}

// The keying session hands the keyer's edges to the decoder and counts the
// lesson's characters for the fist; what was keyed before Settle is not
// given again.
TEST(KeyingSessionTest, KeysBecomeTextAndTheFistOfTheLesson) {
  const CodeTable table = testing::ShippedCodeTable();
  KeyingParameters values;
  values.Speed = 20;
  ASSERT_TRUE(values.ComputeLengths());
  KeyingSession session(table, values, {KeyerMode::kStraight, true, true}, DecodeAlphabet::kLatin);
  session.SetMeasured(kLessonMeasured);
  std::string text;
  double origin = 1000;
  const auto key = [&](const char* keyed) {
    for (const KeySpan& s : KeyTextTimings(keyed, table, KeyingCopy::From(values), nullptr)) {
      session.Press(KeyInput::kStraight, origin + s.down_ms);
      for (const DecodedChar& c : session.RunTo(origin + s.down_ms).decoded) text += c.text;
      session.Release(KeyInput::kStraight, origin + s.up_ms);
      for (const DecodedChar& c : session.RunTo(origin + s.up_ms).decoded) text += c.text;
    }
    origin += 20000;
    for (const DecodedChar& c : session.RunTo(origin).decoded) text += c.text;
  };
  key("PARIS");
  EXPECT_EQ(text, "PARIS ");
  EXPECT_EQ(session.Fist().characters, 5);
  EXPECT_NEAR(session.Fist().wpm, 20, 0.5);
  session.NewLesson();
  EXPECT_EQ(session.Fist().characters, 0);
  key("CQ DE");
  EXPECT_EQ(text, "PARIS CQ DE ");
  EXPECT_EQ(session.Fist().characters, 4);
  ASSERT_EQ(session.Words().size(), 3u);
  EXPECT_EQ(session.Words()[1].size(), 2u);

  session.Press(KeyInput::kStraight, origin);
  session.RunTo(origin);
  session.Release(KeyInput::kStraight, origin + 60);
  EXPECT_TRUE(session.RunTo(origin + 60).decoded.empty());
  session.Settle(origin + 20000);
  EXPECT_TRUE(session.RunTo(origin + 20000).decoded.empty());
  ASSERT_EQ(session.Words().size(), 4u);  // the E decided all the same
  EXPECT_EQ(session.Words().back().front().text, "E");
}

}  // namespace
}  // namespace vellicord
