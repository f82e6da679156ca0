/*
 * Hands the output from user to user, telling observers only of real changes.
 */
#include "playback/output_holder.h"

namespace vellicord {

bool OutputHolder::Take(OutputUser user) {
  if (user == OutputUser::kNone || BusyFor(user)) return false;
  if (holder_ == user) return true;
  holder_ = user;
  changed_.Notify();
  return true;
}

void OutputHolder::Release(OutputUser user) {
  if (!HeldBy(user)) return;
  // Cleared before Notify, so an observer can Take within it.
  holder_ = OutputUser::kNone;
  changed_.Notify();
}

}  // namespace vellicord
