// Reading numbers from text: the command line's values, the settings file,
// the statistics and runs files, the key-timings files. One family, so that
// every reader takes the same forms and says the same things of a number it
// refuses; each reader keeps its own limits and its own message.
//
// The whole text is the number: no blanks around it, nothing after it.
// Whole numbers are decimal digits with an optional leading '-' (signed
// only); decimals take an optional '+' or '-', digits, a point and an
// exponent ("12", "-0.5", "+3", "1e-3"), never a hexadecimal, an infinity or
// a NaN. ParseLeadingWhole is the settings file's lenient rule.
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vellicord {

enum class NumberFault {
  kNone,
  kEmpty,        // nothing to read
  kNotANumber,   // a character that does not belong to the number
  kOutOfRange,   // a number, but outside the range asked for (or the type's)
};

template <typename T>
struct ParsedNumber {
  T value{};
  NumberFault fault = NumberFault::kNone;

  explicit operator bool() const { return fault == NumberFault::kNone; }
  const T& operator*() const { return value; }
  // The value, or nullopt with any fault.
  std::optional<T> Optional() const {
    return fault == NumberFault::kNone ? std::optional<T>(value) : std::nullopt;
  }
};

// A whole number from min to max.
ParsedNumber<std::int64_t> ParseWhole(std::string_view text,
                                      std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                                      std::int64_t max = std::numeric_limits<std::int64_t>::max());

// A whole number of no sign, the whole unsigned 64-bit range (seeds).
ParsedNumber<std::uint64_t> ParseUnsigned(std::string_view text);

// A finite decimal from min to max.
ParsedNumber<double> ParseDecimal(std::string_view text,
                                  double min = std::numeric_limits<double>::lowest(),
                                  double max = std::numeric_limits<double>::max());

// The whole number that text begins with: blanks, an optional sign, then
// digits; anything after the digits is ignored; saturated to the 32-bit
// unsigned range either side of zero. nullopt when text does not begin with
// a number (letters, nothing).
std::optional<std::int64_t> ParseLeadingWhole(std::string_view text);

}  // namespace vellicord
