// Key timings: any text reads as key-downs in order or is refused naming a
// line, what was read writes out and reads back alike, and whatever timings
// are read decode and measure without harm (every character shown, every
// estimate and measured value a finite number).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "sending/fist_measure.h"
#include "sending/key_timings.h"
#include "sending/keying_decoder.h"

using namespace vellicord;

namespace {

// The condition's text is the same for each value checked, so the name passed as the detail is
// what tells in the failure message which one broke.
void CheckValue(const MeasuredValue& v, const char* name) {
  FUZZ_CHECK(std::isfinite(v.mean) && std::isfinite(v.spread_percent) && v.count >= 0, name);
}

}  // namespace

// Spans are checked and decoded even when the parse is refused, so whatever ParseKeyTimings leaves
// in the vector by then must also be finite, in order and fit to decode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<KeySpan> spans;
  std::string error;
  const bool ok = ParseKeyTimings(input, &spans, &error);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    FUZZ_CHECK(std::isfinite(spans[i].down_ms) && std::isfinite(spans[i].up_ms), "a time is not finite");
    FUZZ_CHECK(spans[i].up_ms > spans[i].down_ms, "a key-up not after its key-down");
    FUZZ_CHECK(std::fabs(spans[i].down_ms) <= 1e12 && std::fabs(spans[i].up_ms) <= 1e12, "a time too large");
    // A key-down at the very moment of the key-up before it passes: a gap of zero is allowed, an
    // overlap is not.
    FUZZ_CHECK(i == 0 || spans[i].down_ms >= spans[i - 1].up_ms, "key-downs overlap");
  }
  if (!ok) {
    FUZZ_CHECK(error.starts_with("line "), "the message names no line: " + error);
    // The 5 steps over "line ". Without digits there strtol gives 0, which the range check below
    // refuses.
    const long line = std::strtol(error.c_str() + 5, nullptr, 10);
    long lines = 1;
    for (const char c : input) lines += c == '\n';
    FUZZ_CHECK(line >= 1 && line <= lines, "the message names a line the text lacks: " + error);
  } else {
    // Written out and read back: the same key-downs, to the written
    // precision, where no length or gap is below it.
    bool coarse = true;
    // Should both ends move by the 0.0005 ms allowed below, a length of 0.002 ms still comes back
    // as 0.001 ms, so the key-up stays after its key-down. Shorter lengths or gaps could close up
    // or overlap and be refused, so such input skips the round trip.
    for (std::size_t i = 0; i < spans.size(); ++i) {
      coarse = coarse && spans[i].Length() >= 0.002 &&
               (i == 0 || spans[i].down_ms - spans[i - 1].up_ms >= 0.002 ||
                spans[i].down_ms == spans[i - 1].up_ms);
    }
    if (coarse) {
      std::vector<KeySpan> again;
      FUZZ_CHECK(ParseKeyTimings(FormatKeyTimings(spans), &again, &error), "written timings refused: " + error);
      FUZZ_CHECK(again.size() == spans.size(), "written timings read back otherwise");
      for (std::size_t i = 0; i < spans.size(); ++i) {
        // The second term allows for the coarseness of a double at large times: at 1e12 ms
        // neighbouring values lie about 0.0001 ms apart, and the term adds 0.001 ms there. At
        // everyday times it adds next to nothing.
        FUZZ_CHECK(std::fabs(again[i].down_ms - spans[i].down_ms) <= 0.0005 + std::fabs(spans[i].down_ms) * 1e-15,
                   "a written time moved");
      }
    }
  }

  for (const DecodeAlphabet alphabet : {DecodeAlphabet::kLatin, DecodeAlphabet::kWabun}) {
    KeyingDecoder decoder(fuzz::LettersTable(), alphabet);
    std::size_t marks = 0;
    // Adds to marks on each call, so every batch of characters from the decoder must pass through
    // here exactly once for the count at the end to agree.
    auto check = [&](const std::vector<DecodedChar>& chars) {
      for (const DecodedChar& c : chars) {
        FUZZ_CHECK(!c.text.empty(), "a character shows as nothing");
        FUZZ_CHECK(c.IsWordSpace() || c.marks.size() == c.code.size(), "marks and code differ");
        marks += c.marks.size();
      }
    };
    for (const KeySpan& s : spans) {
      decoder.Key(s);
      // Polling at each key-up takes characters out while keying goes on; Flush below brings the
      // rest.
      check(decoder.Poll(s.up_ms));
      FUZZ_CHECK(std::isfinite(decoder.DotMs()) && decoder.DotMs() > 0, "the dot is no length");
      FUZZ_CHECK(std::isfinite(decoder.DashMs()) && decoder.DashMs() > 0, "the dash is no length");
    }
    check(decoder.Flush());
    // Key-downs shorter than 0.001 ms are left out of the expected count: one of 0.0005 ms must
    // not turn up in any character's marks.
    const auto kept = std::count_if(spans.begin(), spans.end(),
                                    [](const KeySpan& s) { return s.Length() >= 0.001; });
    FUZZ_CHECK(marks == static_cast<std::size_t>(kept), "a key-down is lost or counted twice");
    // Measured after the flush, on the decoder's own history. Input without key-downs gets here
    // too, so the values must be finite even with nothing to measure.
    const MeasuredFist f = MeasureFist(decoder.History());
    FUZZ_CHECK(std::isfinite(f.wpm), "the speed is not finite");
    CheckValue(f.dot_ms, "dot");
    CheckValue(f.dash, "dash");
    CheckValue(f.mark_space, "mark space");
    CheckValue(f.char_space, "character space");
    CheckValue(f.word_space, "word space");
  }
  return 0;
}
