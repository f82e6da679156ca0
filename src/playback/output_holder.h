// Who holds the sound output: one user at a time (the main window's
// playback, a practice text, a drill, a wave file being saved, the sending
// page with its sidetone, a result spoken, the cwdaemon server while it
// serves), the others wait.
// A save holds it too: it borrows the code table and the renderer that the
// main window's and the practice window's controls would change. So does a
// playback, whose opening job copies the table under band conditions.
//
// The windows take it before they start and give it back when done; every
// window that locks controls while another one works observes it, so no
// window asks another whether it is busy.
//
// One thread, the one that takes and gives back (the user interface's);
// observers are called on it, after the change, and may take or give back
// in turn.
#pragma once

#include <functional>
#include <utility>

#include "model/listeners.h"

namespace vellicord {

// kSpeech: a result spoken while nothing else sounds.
enum class OutputUser { kNone, kPlayback, kPractice, kDrill, kSave, kSending, kSpeech, kCwdaemon };

class OutputHolder {
 public:
  OutputHolder() = default;
  OutputHolder(const OutputHolder&) = delete;
  OutputHolder& operator=(const OutputHolder&) = delete;

  OutputUser Holder() const { return holder_; }
  bool Busy() const { return holder_ != OutputUser::kNone; }
  bool HeldBy(OutputUser user) const { return user != OutputUser::kNone && holder_ == user; }
  // Busy for someone other than user.
  bool BusyFor(OutputUser user) const { return Busy() && holder_ != user; }

  // Takes the output for user: false when someone else holds it (true when
  // user already does).
  bool Take(OutputUser user);
  // Gives the output back, when user holds it.
  void Release(OutputUser user);

  // Calls changed after each change of the holder until the returned
  // subscription is destroyed or reset.
  using Subscription = vellicord::Subscription;
  [[nodiscard]] Subscription Observe(std::function<void()> changed) {
    return changed_.Add(std::move(changed));
  }

 private:
  OutputUser holder_ = OutputUser::kNone;
  Listeners<> changed_;
};

}  // namespace vellicord
