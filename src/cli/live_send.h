// Live sending for the command line: play's text and run's calls go out the
// same way, as the desktop program's playback sends them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "cli/options.h"
#include "playback/cw_send.h"
#include "radio/serial_key_line.h"

namespace vellicord::cli {

// Exit status of a command that Ctrl+C or SIGTERM ended.
inline constexpr int kInterruptedExit = 130;

// The first of the sender's device failures ("label + reason"): the sender's
// worker reports them, the main thread asks. Any thread.
class FirstFailure {
 public:
  void operator()(const std::string& message);
  bool Failed() const { return failed_.load(); }
  // "cannot play on the default sound output: " and the first failure.
  std::string Message() const;

 private:
  std::atomic<bool> failed_{false};
  mutable std::mutex mu_;
  std::string first_;  // guarded by mu_
};

struct LiveSent {
  bool played = false;    // to the end, and everything sounded
  std::int64_t taken = 0;  // characters handed to the sender
  std::int64_t total = 0;
};

// Sends text on the sender's open device, one character per 10 ms tick, and
// waits until everything has sounded; on interrupted or a failure it stops
// after the element in play. on_taken (if set) hears the characters taken
// so far, and the total, whenever they grow. Main thread.
LiveSent SendLive(TCWSend& sender, std::string text, const std::atomic<bool>& interrupted,
                  const FirstFailure& failure,
                  const std::function<void(std::int64_t taken, std::int64_t total)>& on_taken = {});

// The key line --key-line asks for, its port opened (nullptr without
// --key-line); false with *error naming the port and the reason.
bool OpenKeyLine(const Options& options, std::unique_ptr<SerialKeyLine>* line, std::string* error);

// The key line's failure (an unplugged port), said once on standard error;
// true when there was one.
bool ReportKeyLineFailure(const SerialKeyLine* line);

}  // namespace vellicord::cli
