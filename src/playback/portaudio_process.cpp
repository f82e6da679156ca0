/*
 * Starts PortAudio once for the process and keeps the sound libraries' messages off the terminal,
 * by an ALSA error handler and by swapping descriptor 2 for a while.
 */
#include "playback/portaudio_process.h"

#include <fcntl.h>
#include <alsa/asoundlib.h>
#include <portaudio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vellicord {
namespace {

// ALSA reports recoverable trouble (an underrun) on standard error; the
// user's terminal is no place for it.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::mutex& PaLock() {
  static std::mutex m;
  return m;
}

int PaQuietly(const std::function<int()>& f) {
  std::fflush(stderr);
  int saved = ::dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Swapped only when the original was saved, as otherwise it could not be put back.
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  const int result = f();
  if (saved >= 0) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
  if (null >= 0) ::close(null);
  return result;
}

int EnsurePortAudio() {
  // A static's initialiser runs once even when threads race here, so a failure is kept too and
  // later calls return it.
  static const int rc = [] {
    setenv("JACK_NO_START_SERVER", "1", 0);
    snd_lib_error_set_handler(QuietAlsa);
    std::lock_guard<std::mutex> pa(PaLock());
    return PaQuietly([] { return static_cast<int>(Pa_Initialize()); });
  }();
  return rc;
}

}  // namespace vellicord
