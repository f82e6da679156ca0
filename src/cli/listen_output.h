// What vellicord-cli listen prints as the characters come. Without --all,
// one signal's text: the first that speaks is followed until it ends, or
// until another speaks kStrongerDb stronger (a new line then starts).
// With --all, every signal's: a new line, after the signal's pitch, each
// time another signal speaks than the last one. Word spaces at the start
// of a line are left out.
//
// Plain value; one thread at a time.
#pragma once

#include <map>
#include <string>

#include "receive/live_listener.h"

namespace vellicord::cli {

class ListenOutput {
 public:
  static constexpr double kStrongerDb = 6;
  explicit ListenOutput(bool all) : all_(all) {}
  // The text to print for these characters (often none).
  std::string Take(const HeardChars& heard);
  // What ends the output: a line break when a line is open.
  std::string Finish();

 private:
  std::string Chars(const HeardChars& heard);
  bool all_;
  int followed_ = 0;  // without --all: the signal printed; 0 for none
  int line_ = 0;      // the signal whose line is open; 0 for none
  bool at_start_ = true;
  std::map<int, double> snr_db_;  // the latest SNR of each signal heard
};

}  // namespace vellicord::cli
