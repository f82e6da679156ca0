#include "model/session_stamp.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

std::time_t Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Local time, zero-padded, to the minute (the seconds are dropped, not
// rounded).
TEST(SessionStamp, LocalMinuteZeroPadded) {
  EXPECT_EQ(SessionStamp(Local(2027, 1, 3, 6, 5, 59)), "2027-01-03 06:05");
  EXPECT_EQ(SessionStamp(Local(2026, 12, 31, 23, 59, 0)), "2026-12-31 23:59");
}

}  // namespace
}  // namespace vellicord
