#include "sending/keying_decoder.h"

#include <gtest/gtest.h>

#include "conditions/fist.h"
#include "sending/key_timings.h"
#include "model/keyer.h"
#include "test_util.h"

namespace vellicord {
namespace {

KeyingParameters ParamsAt(double wpm) {
  KeyingParameters p;
  p.Speed = wpm;
  p.ComputeLengths();
  return p;
}

KeyingCopy AtWpm(double wpm) { return KeyingCopy::From(ParamsAt(wpm)); }

// What the decoder makes of spans fed all at once, then flushed.
std::string Decode(const std::vector<KeySpan>& spans, DecoderStart start = {},
                   DecodeAlphabet alphabet = DecodeAlphabet::kLatin) {
  const CodeTable table = testing::ShippedCodeTable();
  KeyingDecoder decoder(table, alphabet, start);
  return DecodeAll(decoder, spans);
}

std::vector<KeySpan> Keyed(std::string_view text, double wpm, FistModel* fist = nullptr) {
  return KeyTextTimings(text, testing::ShippedCodeTable(), AtWpm(wpm), fist);
}

TEST(KeyingDecoderTest, DecodesKeyingAtAnySpeedWhateverSpeedItStartsFrom) {
  // The first character alone cannot say whether its one mark was a dot or
  // a dash; the ones after it do, before it is decided.
  const std::string text = "THE QUICK BROWN FOX 0123456789 ?/, [SK] [HH] [AR]";
  for (const double start : {5.0, 12.0, 40.0}) {
    for (const double wpm : {5.0, 10.0, 20.0, 35.0, 50.0}) {
      EXPECT_EQ(Decode(Keyed(text, wpm), DecoderStart::From(ParamsAt(start))), text)
          << start << " WPM start, keyed at " << wpm;
    }
  }
}

TEST(KeyingDecoderTest, FollowsAHandThatSpeedsUpAndSlowsDown) {
  // 12 WPM rising to 30 over twenty words, then falling to 8, each element
  // and space off by up to 20 % in a fixed pattern.
  const CodeTable table = testing::ShippedCodeTable();
  std::string text;
  std::vector<KeySpan> spans;
  const double pattern[] = {1.0, 1.2, 0.85, 1.1, 0.8, 0.95, 1.15};
  std::size_t step = 0;
  double t = 0;
  for (int word = 0; word < 40; ++word) {
    const double wpm = word < 20 ? 12 + 18.0 * word / 19 : 30 - 22.0 * (word - 20) / 19;
    const std::string w = word % 3 == 0 ? "PARIS" : word % 3 == 1 ? "73" : "CQD";
    text += (text.empty() ? "" : " ") + w;
    Keyer keyer(table, BlankCode::kExactlyBlank);
    const KeyingCopy k = AtWpm(wpm);
    keyer.Feed(w + " ", [&](Element e, const TextToken&) {
      const double length = ElementLength(k, e) * pattern[step++ % std::size(pattern)];
      if (IsMark(e)) spans.push_back({t, t + length});
      t += length;
      return true;
    });
  }
  EXPECT_EQ(Decode(spans), text);
}

// A hand that keys the spaces an effective speed stretches (as it hears
// them), decoded from the character speed: its first characters stand
// alone, then its spaces are learnt; and when it keys plainly again, so are
// those.
TEST(KeyingDecoderTest, LearnsSpacesStretchedForAnEffectiveSpeedAndPlainOnesAgain) {
  const std::string call = "CQ CQ CQ DE DL1ABC DL1ABC DL1ABC K";
  std::vector<KeySpan> spans;
  for (const double effective : {12.0, 15.0, 0.0}) {
    KeyingParameters p = ParamsAt(20);
    p.EffectiveSpeed = effective;
    p.ComputeLengths();
    const std::vector<KeySpan> more = KeyTextTimings(call + " " + call, testing::ShippedCodeTable(),
                                                     KeyingCopy::From(p), nullptr);
    const double shift = spans.empty() ? 0 : spans.back().up_ms + 5000;
    for (const KeySpan& s : more) spans.push_back({s.down_ms + shift, s.up_ms + shift});
  }
  const std::string decoded = Decode(spans, DecoderStart::From(ParamsAt(20)));
  // Of the six calls, the second of each pair decodes whole at least, and
  // so does the first at 15 WPM (the spaces learnt at 12 are near).
  std::size_t whole = 0;
  for (std::size_t at = decoded.find(call); at != std::string::npos; at = decoded.find(call, at + 1)) {
    ++whole;
  }
  EXPECT_GE(whole, 4u) << decoded;
  EXPECT_TRUE(decoded.ends_with(" " + call)) << decoded;
}

TEST(KeyingDecoderTest, WabunGivesTheKanaProsignsTheirBracketsAndNoCharacterOneMarkEach) {
  const CodeTable table = testing::ShippedCodeTable();
  // ".-" is A, or the kana I; "1" is a figure either way; nine dots and
  // ".-.-.-.-." are no character.
  std::vector<KeySpan> spans;
  double t = 0;
  auto key = [&](const std::string& code, double space_after) {
    for (const char e : code) {
      const double length = e == '-' ? 180 : 60;
      spans.push_back({t, t + length});
      t += length + 60;
    }
    t += space_after - 60;
  };
  key(".-", 420);
  key(".----", 420);
  key(".........", 180);
  key(".-.-.-.-.", 180);
  key("..", 180);
  EXPECT_EQ(Decode(spans), "A 1 ??I");
  // A code that is a punctuation mark and a prosign shows as the prosign.
  EXPECT_EQ(Decode(Keyed("+ [AR] ( [KN] = [BT] .", 20)), "[AR] [AR] [KN] [KN] [BT] [BT] .");
  EXPECT_EQ(Decode(spans, {}, DecodeAlphabet::kWabun), "ｲ 1 ??ﾞ");
  KeyingDecoder decoder(table, DecodeAlphabet::kLatin, DecoderStart::From(ParamsAt(20)));
  for (const KeySpan& s : spans) decoder.Key(s);
  std::vector<DecodedChar> decoded = decoder.Flush();
  ASSERT_EQ(decoded.size(), 7u);
  EXPECT_EQ(decoded[4].code, ".........");  // after two word spaces
  EXPECT_TRUE(decoded[4].unknown);
  EXPECT_EQ(decoder.UnknownCount(), 2);
}

TEST(KeyingDecoderTest, ACharacterIsDecidedWhenItsSpaceHasPassedAndAWordSpaceWhenItsHas) {
  // A at 20 WPM: a 60 ms dot and a 180 ms dash; the spaces then part at
  // 1.73 dots (104 ms) and 4.58 dots (275 ms) after the last key-up.
  const CodeTable table = testing::ShippedCodeTable();
  KeyingDecoder decoder(table, DecodeAlphabet::kLatin, DecoderStart::From(ParamsAt(20)));
  decoder.Key({1000, 1060});
  decoder.Key({1120, 1300});
  EXPECT_TRUE(decoder.Poll(1300 + 60).empty());
  EXPECT_EQ(decoder.PendingCode(), ".-");
  const auto a = decoder.Poll(1300 + 110);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text, "A");
  EXPECT_EQ(a[0].marks, (std::vector<KeySpan>{{1000, 1060}, {1120, 1300}}));
  EXPECT_EQ(decoder.PendingCode(), "");
  EXPECT_TRUE(decoder.Poll(1300 + 240).empty());
  const auto space = decoder.Poll(1300 + 300);
  ASSERT_EQ(space.size(), 1u);
  EXPECT_TRUE(space[0].IsWordSpace());
  EXPECT_TRUE(decoder.Poll(5000).empty()) << "one word space however long the pause";
  decoder.Key({6000, 6060});
  EXPECT_EQ(decoder.Flush().at(0).text, "E");
  ASSERT_EQ(decoder.History().size(), 3u);
  EXPECT_EQ(decoder.History()[0].gap_after_ms, 6000 - 1300);
  EXPECT_FALSE(decoder.History()[2].gap_after_ms);
}

TEST(KeyingDecoderTest, ALongPauseOrAKeyHeldDownDoesNotThrowItOff) {
  // PARIS, a ten-second pause, PARIS, the key held two seconds, PARIS.
  std::vector<KeySpan> spans = Keyed("PARIS", 20);
  auto append = [&](double gap_ms, const std::vector<KeySpan>& more) {
    const double shift = spans.back().up_ms + gap_ms - more.front().down_ms;
    for (const KeySpan& s : more) spans.push_back({s.down_ms + shift, s.up_ms + shift});
  };
  append(10000, Keyed("PARIS", 20));
  append(420, {{0, 2000}});
  append(420, Keyed("PARIS", 20));
  EXPECT_EQ(Decode(spans, DecoderStart::From(ParamsAt(20))), "PARIS PARIS T PARIS");
}

TEST(KeyingDecoderTest, AMarkShorterThanAMicrosecondIsNone) {
  // E E at 20 WPM, and A, with a flick of the key in each gap and space:
  // the text and the measured gaps are as without them.
  const std::vector<KeySpan> clean = {{0, 60}, {480, 540}, {720, 780}, {840, 1020}};
  std::vector<KeySpan> flicked;
  for (const KeySpan& s : clean) {
    if (!flicked.empty()) flicked.push_back({flicked.back().up_ms + 30, flicked.back().up_ms + 30 + 1e-300});
    flicked.push_back(s);
  }
  const CodeTable table = testing::ShippedCodeTable();
  KeyingDecoder decoder(table, DecodeAlphabet::kLatin, DecoderStart::From(ParamsAt(20)));
  std::string text;
  for (const KeySpan& s : flicked) {
    decoder.Key(s);
    for (const DecodedChar& c : decoder.Poll(s.up_ms + 1)) text += c.text;
  }
  for (const DecodedChar& c : decoder.Flush()) text += c.text;
  EXPECT_EQ(text, "E EA");
  EXPECT_EQ(decoder.History()[0].gap_after_ms, 420);
  EXPECT_EQ(decoder.History()[2].gap_after_ms, 180);
  EXPECT_EQ(decoder.History()[3].marks, (std::vector<KeySpan>{{720, 780}, {840, 1020}}));
}

TEST(KeyingDecoderTest, WhatIsDecidedDoesNotDependOnHowOftenItIsAsked) {
  const CodeTable table = testing::ShippedCodeTable();
  FistModel fist({FistKind::kStraight, 10}, 7, 5);
  const std::vector<KeySpan> spans = Keyed("VELLICORD SENDS 5NN TU", 25, &fist);
  auto run = [&](double poll_every_ms) {
    KeyingDecoder decoder(table, DecodeAlphabet::kLatin);
    std::string text;
    double next_poll = 0;
    for (const KeySpan& s : spans) {
      for (; poll_every_ms > 0 && next_poll < s.down_ms; next_poll += poll_every_ms) {
        for (const DecodedChar& c : decoder.Poll(next_poll)) text += c.text;
      }
      decoder.Key(s);
    }
    for (const DecodedChar& c : decoder.Flush()) text += c.text;
    return text;
  };
  const std::string once = run(0);
  EXPECT_EQ(once, "VELLICORD SENDS 5NN TU");
  EXPECT_EQ(run(1), once);
  EXPECT_EQ(run(37), once);
}

}  // namespace
}  // namespace vellicord
