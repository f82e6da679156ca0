/*
 * Turns text into numbers and reports a fault beside the value instead of throwing. ParseWhole,
 * ParseUnsigned and ParseDecimal share FromChars, which demands that the whole text be used up;
 * the signed and decimal ones then check the caller's limits. ParseLeadingWhole scans the digits
 * itself, because it accepts trailing text and saturates where the others give a fault.
 */
#include "model/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vellicord {
namespace {

template <typename T>
ParsedNumber<T> FromChars(std::string_view text) {
  ParsedNumber<T> parsed;
  if (text.empty()) {
    parsed.fault = NumberFault::kEmpty;
    return parsed;
  }
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, parsed.value);
  // Out of range only when the digits reach the end of the text: "99999999999999999999x" stops at
  // the x and is kNotANumber.
  if (ec == std::errc::result_out_of_range && end == last) {
    parsed.fault = NumberFault::kOutOfRange;
  } else if (ec != std::errc() || end != last) {
    parsed.fault = NumberFault::kNotANumber;
  }
  return parsed;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ParsedNumber<std::int64_t> ParseWhole(std::string_view text, std::int64_t min, std::int64_t max) {
  ParsedNumber<std::int64_t> parsed = FromChars<std::int64_t>(text);
  if (parsed && (parsed.value < min || parsed.value > max)) parsed.fault = NumberFault::kOutOfRange;
  return parsed;
}

ParsedNumber<std::uint64_t> ParseUnsigned(std::string_view text) {
  return FromChars<std::uint64_t>(text);
}

ParsedNumber<double> ParseDecimal(std::string_view text, double min, double max) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  // "+-1" is no number, nor is a lone "+".
  if (plus && (text.empty() || text.front() == '-')) return {0, NumberFault::kNotANumber};
  ParsedNumber<double> parsed = FromChars<double>(text);
  // from_chars also reads "inf" and "nan". NaN has to be caught here, as both range comparisons
  // below are false for it and would let it pass.
  if (parsed && !std::isfinite(parsed.value)) parsed.fault = NumberFault::kNotANumber;
  if (parsed && (parsed.value < min || parsed.value > max)) parsed.fault = NumberFault::kOutOfRange;
  return parsed;
}

std::optional<std::int64_t> ParseLeadingWhole(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !IsDigit(text.front())) return std::nullopt;
  constexpr std::int64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  std::int64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) break;
    // Clamping at each digit keeps value * 10 + 9 far inside 64 bits, however many digits follow.
    value = std::min(kLimit, value * 10 + (c - '0'));
  }
  return negative ? -value : value;
}

}  // namespace vellicord
