/*
 * Checks the decoder by a round trip: text is turned into key spans at a given speed, decoded
 * again and compared with what was sent.
 */
#include "keying/keying_decoder.h"

#include <gtest/gtest.h>

#include "conditions/fist.h"
#include "keying/key_timings.h"
#include "test_util.h"

namespace vellicord {
namespace {

KeyingCopy AtWpm(double wpm) {
  KeyingParameters p;
  p.Speed = wpm;
  p.ComputeLengths();
  return KeyingCopy::From(p);
}

// What the decoder makes of spans fed all at once, then flushed.
std::string Decode(const std::vector<KeySpan>& spans, DecoderStart start = {},
                   DecodeAlphabet alphabet = DecodeAlphabet::kLatin) {
  const CodeTable table = testing::ShippedCodeTable();
  KeyingDecoder decoder(table, alphabet, start);
  std::string text;
  for (const KeySpan& s : spans) {
    decoder.Key(s);
    // Polling at each span's end gathers characters as they are decided; Flush then gives up what
    // the decoder still holds, such as the last character.
    for (const DecodedChar& c : decoder.Poll(s.up_ms)) text += c.text;
  }
  for (const DecodedChar& c : decoder.Flush()) text += c.text;
  return text;
}

// The prosign [AR] comes back as "+", which has the same Morse code.
TEST(KeyingDecoderTest, DecodesSteadyKeyingAtAnySpeed) {
  const CodeTable table = testing::ShippedCodeTable();
  for (const double wpm : {5.0, 12.0, 20.0, 35.0, 50.0}) {
    const auto spans = KeyTextTimings("CQ DE JA1ABC [AR]", table, AtWpm(wpm), nullptr);
    EXPECT_EQ(Decode(spans), "CQ DE JA1ABC +") << wpm;
  }
}

}  // namespace
}  // namespace vellicord
