/*
 * Raises the calling thread to real-time scheduling and later restores what the constructor
 * recorded, so the object must be destroyed on the thread that made it.
 */
#include "playback/realtime.h"

#include <pthread.h>
#include <sched.h>

namespace vellicord {

bool TryRealtimePriority() {
  sched_param param{};
  param.sched_priority = 1;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

ScopedRealtimePriority::ScopedRealtimePriority() {
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy_, &param) != 0) return;
  priority_ = param.sched_priority;
  // raised_ stays false, so the destructor leaves this scheduling alone.
  if (policy_ == SCHED_FIFO || policy_ == SCHED_RR) return;  // already real-time
  raised_ = TryRealtimePriority();
}

ScopedRealtimePriority::~ScopedRealtimePriority() {
  if (!raised_) return;
  sched_param param{};
  param.sched_priority = priority_;
  pthread_setschedparam(pthread_self(), policy_, &param);
}

}  // namespace vellicord
