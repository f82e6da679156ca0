// What listen prints as the characters of several signals come.
#include "cli/listen_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellicord::cli {
namespace {

// Characters of a signal: its words, blanks as word spaces.
HeardChars Heard(int id, double pitch_hz, double snr_db, const std::string& text, bool ended = false) {
  HeardChars h;
  h.signal.id = id;
  h.signal.pitch_hz = pitch_hz;
  h.signal.snr_db = snr_db;
  h.signal.ended = ended;
  for (const char c : text) {
    DecodedChar d;
    d.text = std::string(1, c);
    h.chars.push_back(d);
  }
  return h;
}

std::string Print(bool all, const std::vector<HeardChars>& heard) {
  ListenOutput output(all);
  std::string out;
  for (const HeardChars& h : heard) out += output.Take(h);
  return out + output.Finish();
}

TEST(ListenOutputTest, FollowsOneSignalUntilItEndsOrAFarStrongerOneSpeaks) {
  EXPECT_EQ(Print(false, {Heard(1, 700, 10, " CQ"), Heard(2, 900, 12, "QRZ"), Heard(1, 700, 10, " DE K1ABC")}),
            "CQ DE K1ABC\n");
  // 6 dB stronger: its text from then on, on a line of its own.
  EXPECT_EQ(Print(false, {Heard(1, 700, 10, "CQ"), Heard(2, 900, 17, "QRZ"), Heard(1, 700, 10, " DE")}),
            "CQ\nQRZ\n");
  // Once the followed one has ended, the next that speaks.
  EXPECT_EQ(Print(false, {Heard(1, 700, 10, "CQ"), Heard(1, 700, 10, "", true), Heard(2, 900, 3, " TU")}),
            "CQ\nTU\n");
  EXPECT_EQ(Print(false, {}), "");
}

TEST(ListenOutputTest, WithAllEverySignalSpeaksOnItsOwnLine) {
  EXPECT_EQ(Print(true, {Heard(1, 700, 10, "CQ"), Heard(1, 700, 10, " DE"), Heard(2, 912.34, 3, " QRZ"),
                         Heard(3, 1500, 3, " "), Heard(1, 700, 10, " K")}),
            "  700.0 Hz  CQ DE\n"
            "  912.3 Hz  QRZ\n"
            "  700.0 Hz  K\n");
}

}  // namespace
}  // namespace vellicord::cli
