/*
 * Decides which signal's characters are printed and where lines break. Take picks the signal and
 * passes it to Chars, which opens a new line when the signal differs from line_. Finish closes the
 * line left open, so it comes after the last Take.
 */
#include "cli/listen_output.h"

#include <cstdio>

namespace vellicord::cli {

std::string ListenOutput::Chars(const HeardChars& heard) {
  std::string out;
  if (line_ != heard.signal.id) {
    if (line_ != 0 && !at_start_) out += "\n";
    line_ = heard.signal.id;
    at_start_ = true;
    if (all_) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%7.1f Hz  ", heard.signal.pitch_hz);
      out += buf;
    }
  }
  for (const DecodedChar& c : heard.chars) {
    if (c.IsWordSpace() && at_start_) continue;
    out += c.text;
    at_start_ = false;
  }
  return out;
}

std::string ListenOutput::Take(const HeardChars& heard) {
  const int id = heard.signal.id;
  snr_db_[id] = heard.signal.snr_db;
  bool speaks = false;
  for (const DecodedChar& c : heard.chars) speaks = speaks || !c.IsWordSpace();
  std::string out;
  if (all_) {
    // Word spaces alone do not take the line from another signal.
    if (speaks || line_ == id) out = Chars(heard);
  } else {
    // With the followed signal last at 10 dB, another must speak above 16 dB; exactly 16 does not
    // switch.
    const bool stronger = followed_ != 0 && speaks && heard.signal.snr_db > snr_db_[followed_] + kStrongerDb;
    if ((followed_ == 0 && speaks) || stronger) followed_ = id;
    if (followed_ == id) out = Chars(heard);
  }
  if (heard.signal.ended) {
    snr_db_.erase(id);
    if (followed_ == id) followed_ = 0;
    if (line_ == id) {
      if (!at_start_) out += "\n";
      line_ = 0;
    }
  }
  return out;
}

std::string ListenOutput::Finish() {
  const bool open = line_ != 0 && !at_start_;
  line_ = 0;
  return open ? "\n" : "";
}

}  // namespace vellicord::cli
