/*
 * Turns key and PTT calls into levels on two modem lines, at once, whatever time the call carries.
 * Playback and a direct holder each have a PTT flag, and the PTT is wanted while either is set.
 * The first change SetLocked sees refused is kept as the failure, and it then skips the later
 * ones. Calls that change the lines take one mutex, so they do not interleave.
 */
#include "radio/serial_key_line.h"

#include <algorithm>

namespace vellicord {

SerialKeyLine::SerialKeyLine(std::unique_ptr<ModemLines> lines, const KeyLineSettings& settings)
    : lines_(std::move(lines)),
      key_(settings.key),
      ptt_used_(settings.ptt),
      lead_(std::clamp(settings.ptt_lead, std::chrono::milliseconds(0),
                       std::chrono::milliseconds(kMaxPttMs))),
      tail_(std::clamp(settings.ptt_tail, std::chrono::milliseconds(0),
                       std::chrono::milliseconds(kMaxPttMs))) {}

SerialKeyLine::~SerialKeyLine() {
  // Goes straight to the port below, since SetLocked would skip both lines after an earlier
  // failure.
  std::lock_guard<std::mutex> l(mu_);
  // Key off first, then the PTT: never a key down without the PTT.
  lines_->Set(key_, false);
  if (ptt_used_) lines_->Set(OtherLine(key_), false);
}

void SerialKeyLine::SetLocked(ModemLine line, bool high) {
  if (failure_) return;
  if (std::string reason = lines_->Set(line, high); !reason.empty()) {
    failure_ = "the serial port '" + lines_->Name() + "' failed: " + reason;
  }
}

void SerialKeyLine::ApplyPttLocked() {
  if (!ptt_used_) return;
  const bool high = ptt_playing_ || ptt_held_;
  // With both flags set, PttOff alone stops here; the line drops when HoldPtt(false) follows.
  if (high == ptt_high_) return;
  ptt_high_ = high;
  SetLocked(OtherLine(key_), high);
}

void SerialKeyLine::KeyDown(TimePoint) { SetKey(true); }
void SerialKeyLine::KeyUp(TimePoint) { SetKey(false); }

void SerialKeyLine::SetKey(bool down) {
  std::lock_guard<std::mutex> l(mu_);
  SetLocked(key_, down);
}

PttTiming SerialKeyLine::Ptt() const {
  std::lock_guard<std::mutex> l(mu_);
  return {ptt_used_, lead_, tail_};
}

void SerialKeyLine::PttOn(TimePoint) {
  std::lock_guard<std::mutex> l(mu_);
  ptt_playing_ = true;
  ApplyPttLocked();
}

void SerialKeyLine::PttOff(TimePoint) {
  std::lock_guard<std::mutex> l(mu_);
  ptt_playing_ = false;
  ApplyPttLocked();
}

void SerialKeyLine::HoldPtt(bool on) {
  std::lock_guard<std::mutex> l(mu_);
  ptt_held_ = on;
  // Comes before ApplyPttLocked, which may drop the PTT. While playback still has the PTT, the key
  // is left as it is.
  if (!on && !ptt_playing_) SetLocked(key_, false);  // never a key left down without PTT
  ApplyPttLocked();
}

void SerialKeyLine::SetPttLead(std::chrono::milliseconds lead) {
  std::lock_guard<std::mutex> l(mu_);
  // A lead of 1500 ms becomes 1000, a negative one 0.
  lead_ = std::clamp(lead, std::chrono::milliseconds(0), std::chrono::milliseconds(kMaxPttMs));
}

std::optional<std::string> SerialKeyLine::Failure() const {
  std::lock_guard<std::mutex> l(mu_);
  return failure_;
}

}  // namespace vellicord
