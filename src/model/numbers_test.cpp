/*
 * Pins down which texts each number parser accepts, the fault it gives for the others and the
 * value it returns. The whole-number and decimal parsers run through tables of cases that name the
 * offending text on failure; the rest are single calls. The lenient parser comes last, with
 * trailing text ignored and large values saturated.
 */
#include "model/numbers.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

constexpr auto kNone = NumberFault::kNone;
constexpr auto kEmpty = NumberFault::kEmpty;
constexpr auto kNotANumber = NumberFault::kNotANumber;
constexpr auto kOutOfRange = NumberFault::kOutOfRange;

TEST(ParseWhole, FormsAndFaults) {
  struct Case {
    const char* text;
    std::int64_t min, max;
    NumberFault fault;
    std::int64_t value;
  } cases[] = {
      {"0", 0, 10, kNone, 0},
      {"10", 0, 10, kNone, 10},
      {"007", 0, 10, kNone, 7},
      {"-3", -5, 5, kNone, -3},
      {"11", 0, 10, kOutOfRange, 0},
      {"-1", 0, 10, kOutOfRange, 0},
      {"99999999999999999999", 0, 10, kOutOfRange, 0},
      {"", 0, 10, kEmpty, 0},
      {"+3", 0, 10, kNotANumber, 0},
      {" 3", 0, 10, kNotANumber, 0},
      {"3 ", 0, 10, kNotANumber, 0},
      {"3x", 0, 10, kNotANumber, 0},
      {"3.0", 0, 10, kNotANumber, 0},
      {"0x3", 0, 10, kNotANumber, 0},
  };
  for (const Case& c : cases) {
    const ParsedNumber<std::int64_t> parsed = ParseWhole(c.text, c.min, c.max);
    EXPECT_EQ(parsed.fault, c.fault) << "'" << c.text << "'";
    // The value counts only without a fault: "11" under the limits 0 to 10 is refused yet leaves
    // 11 in value, not the table's 0.
    if (c.fault == kNone) {
      EXPECT_EQ(*parsed, c.value) << "'" << c.text << "'";
    }
  }
}

TEST(ParseUnsigned, WholeRangeNoSign) {
  EXPECT_EQ(*ParseUnsigned("18446744073709551615"), UINT64_MAX);
  // One above the largest 64-bit value, so the type's own range gives the fault.
  EXPECT_EQ(ParseUnsigned("18446744073709551616").fault, kOutOfRange);
  EXPECT_EQ(ParseUnsigned("-1").fault, kNotANumber);
  EXPECT_EQ(ParseUnsigned("").fault, kEmpty);
}

TEST(ParseDecimal, FormsAndFaults) {
  struct Case {
    const char* text;
    NumberFault fault;
    double value;
  } cases[] = {
      {"12", kNone, 12},     {"-0.5", kNone, -0.5},      {"+3", kNone, 3},
      {"1e-3", kNone, 1e-3}, {".5", kNone, 0.5},         {"", kEmpty, 0},
      {"+", kNotANumber, 0}, {"+-1", kNotANumber, 0},    {"1,5", kNotANumber, 0},
      {" 1", kNotANumber, 0}, {"0x10", kNotANumber, 0},  {"inf", kNotANumber, 0},
      {"nan", kNotANumber, 0}, {"1e999", kOutOfRange, 0},
  };
  for (const Case& c : cases) {
    const ParsedNumber<double> parsed = ParseDecimal(c.text);
    EXPECT_EQ(parsed.fault, c.fault) << "'" << c.text << "'";
    if (c.fault == kNone) {
      EXPECT_DOUBLE_EQ(*parsed, c.value) << "'" << c.text << "'";
    }
  }
  EXPECT_EQ(ParseDecimal("5.5", 0, 5).fault, kOutOfRange);
  // The limits are inclusive: 5 passes where 5.5 does not.
  EXPECT_TRUE(ParseDecimal("5", 0, 5));
}

// The settings file's numbers: what the value begins with counts.
TEST(ParseLeadingWhole, SettingsFileForm) {
  EXPECT_EQ(ParseLeadingWhole("  42 wpm"), 42);
  EXPECT_EQ(ParseLeadingWhole("+7"), 7);
  // Reading stops at the point, so the fraction is cut off, not rounded to -13.
  EXPECT_EQ(ParseLeadingWhole("-12.9"), -12);
  EXPECT_EQ(ParseLeadingWhole("99999999999"), 4294967295);
  // The digits saturate before the sign is applied, so the lower limit mirrors the upper one.
  EXPECT_EQ(ParseLeadingWhole("-99999999999"), -4294967295);
  EXPECT_EQ(ParseLeadingWhole("fast"), std::nullopt);
  // Blanks are skipped before the sign but not after it.
  EXPECT_EQ(ParseLeadingWhole("- 3"), std::nullopt);
  EXPECT_EQ(ParseLeadingWhole(""), std::nullopt);
}

}  // namespace
}  // namespace vellicord
