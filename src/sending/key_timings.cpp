/*
 * Turns key-downs into text and back, and keys a text into key-downs or paddle events. Reading
 * walks the text line by line and stops at the first one refused, so spans keeps what came before
 * it. Writing and the error messages share one number format, to the thousandth of a ms. The two
 * keying functions run the same keyer over the text and add up element lengths on a clock from 0,
 * which is what lets their results be compared.
 */
#include "sending/key_timings.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "model/keyer.h"
#include "model/numbers.h"

namespace vellicord {
namespace {

// At this size neighbouring doubles still lie about 0.0001 ms apart, so the three decimals written
// keep their meaning.
constexpr double kLargestMs = 1e12;
constexpr std::size_t kQuotedChars = 40;  // of a refused line

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The format puts a point in every finite number, so stripping zeros stops there: 100.000 becomes
// "100." and then "100", not "1". A tiny negative such as -0.0001 comes out as "-0" and loses its
// sign.
std::string Ms(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string Quoted(std::string_view line) {
  if (line.size() <= kQuotedChars) return "'" + std::string(line) + "'";
  // Steps back over UTF-8 continuation bytes, so that a character of several bytes is dropped
  // whole rather than cut in two.
  std::size_t cut = kQuotedChars;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(line.substr(0, cut)) + "...'";
}

}  // namespace

bool ParseKeyTimings(std::string_view text, std::vector<KeySpan>* spans, std::string* error) {
  spans->clear();
  std::int64_t line_number = 0;
  std::int64_t previous_line = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Past the last line this goes beyond the size, which ends the loop; a closing newline adds no
    // empty line.
    at = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      const std::size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      if (i > start) fields.push_back(line.substr(start, i - start));
    }
    if (fields.empty() || fields.front().front() == '#') continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    std::optional<double> down;
    std::optional<double> up;
    if (fields.size() == 2) {
      down = ParseDecimal(fields[0]).Optional();
      up = ParseDecimal(fields[1]).Optional();
    }
    if (!down || !up) {
      *error = where + Quoted(line) + " is not two numbers DOWN_MS UP_MS";
      return false;
    }
    if (std::fabs(*down) > kLargestMs || std::fabs(*up) > kLargestMs) {
      *error = where + "a time beyond " + Ms(kLargestMs) + " ms";
      return false;
    }
    // Equal times are refused too, so each span stored has a length above zero.
    if (*up <= *down) {
      *error = where + "the key-up " + Ms(*up) + " is not after the key-down " + Ms(*down);
      return false;
    }
    // A key-down exactly at the previous key-up is accepted.
    if (!spans->empty() && *down < spans->back().up_ms) {
      *error = where + "the key-down " + Ms(*down) + " comes before the key-up " +
               Ms(spans->back().up_ms) + " of line " + std::to_string(previous_line);
      return false;
    }
    spans->push_back({*down, *up});
    // Kept apart from line_number because skipped lines may lie between two spans.
    previous_line = line_number;
  }
  return true;
}

std::string FormatKeyTimings(const std::vector<KeySpan>& spans) {
  std::string out;
  for (const KeySpan& s : spans) out += Ms(s.down_ms) + " " + Ms(s.up_ms) + "\n";
  return out;
}

std::vector<KeySpan> KeyTextTimings(std::string_view text, const CodeTable& table,
                                    const KeyingCopy& keying, FistModel* fist) {
  std::vector<KeySpan> spans;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double t = 0;
  keyer.Feed(text, [&](Element e, const TextToken&) {
    const double nominal = ElementLength(keying, e);
    // The fist is asked for spaces as well as marks, in keying order.
    const double length = fist ? fist->Length(e, nominal) : nominal;
    if (IsMark(e)) spans.push_back({t, t + length});
    t += length;
    return true;
  });
  return spans;
}

std::vector<PaddleEvent> KeyTextPaddles(std::string_view text, const CodeTable& table,
                                        const KeyingCopy& keying) {
  std::vector<PaddleEvent> events;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double t = 0;
  keyer.Feed(text, [&](Element e, const TextToken&) {
    const double length = ElementLength(keying, e);
    if (IsMark(e)) {
      const KeyInput paddle = e == Element::kDot ? KeyInput::kDot : KeyInput::kDash;
      events.push_back({t, paddle, true});
      // The paddle opens before the element ends, so the events come out in time order: a 60 ms
      // dot due at 0 closes at 0 and opens at 30.
      events.push_back({t + length / 2, paddle, false});
    }
    t += length;
    return true;
  });
  return events;
}

}  // namespace vellicord
