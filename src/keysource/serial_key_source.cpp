/*
 * Runs one thread that turns line readings into timed key edges. Start checks the wiring, opens
 * the port and takes a first reading before it launches Run, so a failure there goes back to the
 * caller and not through the sink. Run waits for a change and, while a contact has one held back,
 * sleeps to the end of the hold and reads again; both readings go to Take, which decides for each
 * contact. Stop joins the thread before it closes the port and drops the sink, as Run uses both.
 */
#include "keysource/serial_key_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vellicord {
namespace {

// In the order of SerialKeyLines::input and contacts_, as one index serves them all.
constexpr KeyInput kInputs[] = {KeyInput::kStraight, KeyInput::kDot, KeyInput::kDash};
constexpr const char* kInputNames[] = {"straight key", "dot paddle", "dash paddle"};

}  // namespace

SerialKeySource::SerialKeySource(std::unique_ptr<ModemInputs> lines, SerialKeyLines wiring)
    : lines_(std::move(lines)), wiring_(wiring) {}

SerialKeySource::~SerialKeySource() { Stop(); }

bool SerialKeySource::Start(KeySourceSink sink, std::string* error) {
  Stop();
  unsigned watched = 0;
  for (unsigned line : wiring_.input) watched |= line;
  if (watched == 0) {
    *error = "no input line of " + lines_->Device() + " is wired to a key";
    return false;
  }
  if (!lines_->Open(wiring_.supply, error)) return false;
  unsigned now = 0;
  std::string reason;
  if (!lines_->Read(&now, &reason)) {
    *error = "the serial port " + lines_->Device() + " does not answer: " + reason;
    lines_->Close();
    return false;
  }
  sink_ = std::move(sink);
  std::string closed;
  for (int i = 0; i < 3; ++i) {
    Contact& c = contacts_[i];
    c = {};
    c.seen = wiring_.input[i] != 0 && (now & wiring_.input[i]) != 0;
    c.armed = !c.seen;
    if (c.seen) {
      closed += std::string(closed.empty() ? "" : ", ") + SerialLineName(wiring_.input[i]) +
                " (" + kInputNames[i] + ")";
    }
  }
  if (!closed.empty() && sink_.notice) {
    sink_.notice(lines_->Device() + ": " + closed +
                 " is closed as the port opens; it keys once it has opened.");
  }
  // The Stop that ended an earlier run leaves the interrupt set; uncleared, the new thread would
  // quit at its first wait.
  lines_->ClearInterrupt();
  done_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Must not be called from a sink callback on Run's thread: the loop waits for done_, which Run
// sets only after its callbacks return. A thread that ended by a failure is still joinable, so its
// port is closed here too.
void SerialKeySource::Stop() {
  if (!thread_.joinable()) return;
  // A wake-up sent just before the thread begins to wait is lost: send it
  // again until the thread has ended.
  while (!done_.load()) {
    lines_->Interrupt();
    for (int i = 0; i < 20 && !done_.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
  }
  thread_.join();
  lines_->Close();
  sink_ = {};
}

void SerialKeySource::Run() {
  unsigned watched = 0;
  for (unsigned line : wiring_.input) watched |= line;
  std::string error;
  for (;;) {
    unsigned lines = 0;
    double t = 0;
    const ModemInputs::Wake wake = lines_->WaitChange(watched, &lines, &t, &error);
    if (wake == ModemInputs::Wake::kInterrupted) break;
    if (wake == ModemInputs::Wake::kFailed) {
      Fail(error);
      break;
    }
    Take(lines, t);
    // Bounce held back: read the lines again once the hold has passed.
    bool stopped = false;
    for (;;) {
      double until = INFINITY;
      for (const Contact& c : contacts_) {
        if (c.pending) until = std::min(until, c.hold_until_ms);
      }
      if (!std::isfinite(until)) break;
      if (!lines_->SleepUntil(until)) {
        stopped = true;
        break;
      }
      if (!lines_->Read(&lines, &error)) {
        Fail(error);
        stopped = true;
        break;
      }
      // Taken as of the hold's end, not the actual wake-up, so t_ms equals hold_until_ms and the
      // earliest pending contact is settled in this pass.
      Take(lines, until);
    }
    if (stopped) break;
  }
  done_ = true;
}

void SerialKeySource::Take(unsigned lines, double t_ms) {
  for (int i = 0; i < 3; ++i) {
    if (wiring_.input[i] == 0) continue;
    Contact& c = contacts_[i];
    const bool closed = (lines & wiring_.input[i]) != 0;
    if (closed != c.seen) {
      c.seen = closed;
      c.seen_ms = t_ms;
    }
    if (!c.armed) {
      if (!closed) c.armed = true;
      continue;
    }
    if (closed == c.given) {
      c.pending = false;
      continue;
    }
    // With a 5 ms debounce, a closing at 100 sets the hold to 105. An opening at 103 is pending;
    // if the reading at 105 is still open, it is given as max(103, 105 - 5) = 103, and the hold
    // becomes 110.
    if (t_ms >= c.hold_until_ms) {
      // Past the hold, a change is given at once; a change held back, at
      // the time its line was last seen to change.
      Give(kInputs[i], closed, c.pending ? std::max(c.seen_ms, c.hold_until_ms - wiring_.debounce_ms)
                                         : t_ms);
      c.given = closed;
      c.pending = false;
      c.hold_until_ms = t_ms + wiring_.debounce_ms;
    } else {
      c.pending = true;
    }
  }
}

void SerialKeySource::Give(KeyInput input, bool down, double t_ms) {
  if (sink_.moved) sink_.moved({input, down, t_ms});
}

void SerialKeySource::Fail(const std::string& reason) {
  const double now = lines_->NowMs();
  for (int i = 0; i < 3; ++i) {
    // Goes by what was given, so a contact still unarmed gets no release.
    if (contacts_[i].given) Give(kInputs[i], false, now);
    contacts_[i].given = false;
  }
  if (sink_.failed) {
    sink_.failed("The serial port " + lines_->Device() + " stopped answering (" + reason +
                 "; unplugged?): the key is released.");
  }
}

}  // namespace vellicord
