// What every PortAudio stream of the process shares: PortAudio is started
// once, and it is not thread-safe, so every Pa_ call goes through one lock.
// Any thread.
#pragma once

#include <functional>
#include <mutex>

namespace vellicord {

// The lock every Pa_ call in the process is made under.
std::mutex& PaLock();

// Initialises PortAudio on first use (with ALSA's and JACK's chatter kept
// off standard error) and returns its result (a PaError; 0 is success).
// Takes PaLock itself: call it without.
int EnsurePortAudio();

// Runs f with standard error sent to /dev/null: ALSA and JACK print their
// probing chatter there while PortAudio opens a stream.
int PaQuietly(const std::function<int()>& f);

}  // namespace vellicord
