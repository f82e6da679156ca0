/*
 * Turns a terminal's modem-line ioctls into sets of SerialLine bits and lets one thread block
 * until a line changes. kLines is the one table behind the bit conversions and the names.
 * WaitChange can wait in two ways, a blocking TIOCMIWAIT or a loop of sleeps and reads, and each
 * Open starts with the first. Interrupt has to end either, so it sets a flag, notifies the
 * condition variable SleepUntil waits on, and signals the thread if it may be in the ioctl. The
 * flag stays set until ClearInterrupt.
 */
#include "keysource/modem_inputs.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <signal.h>

#include "keysource/key_source.h"

namespace vellicord {
namespace {

struct LineBit {
  unsigned line;
  int tiocm;
  const char* name;
};
constexpr LineBit kLines[] = {
    {kLineCts, TIOCM_CTS, "CTS"}, {kLineDsr, TIOCM_DSR, "DSR"}, {kLineDcd, TIOCM_CD, "DCD"},
    {kLineRi, TIOCM_RI, "RI"},    {kLineDtr, TIOCM_DTR, "DTR"}, {kLineRts, TIOCM_RTS, "RTS"},
};

int ToTiocm(unsigned lines) {
  int bits = 0;
  for (const LineBit& l : kLines) {
    if (lines & l.line) bits |= l.tiocm;
  }
  return bits;
}

unsigned FromTiocm(int bits) {
  unsigned lines = 0;
  for (const LineBit& l : kLines) {
    if (bits & l.tiocm) lines |= l.line;
  }
  return lines;
}

// A function, as glibc's SIGRTMIN is itself a call and no compile-time constant.
int WakeSignal() { return SIGRTMIN + 4; }

void Nothing(int) {}

// The handler that lets the signal end a wait with EINTR, installed once.
void InstallWakeHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = Nothing;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the ioctl returns
    sigaction(WakeSignal(), &sa, nullptr);
  });
}

std::string Reason(int err) { return std::strerror(err); }

}  // namespace

const char* SerialLineName(unsigned line) {
  for (const LineBit& l : kLines) {
    if (l.line == line) return l.name;
  }
  return "";
}

unsigned SerialLineNamed(const std::string& name) {
  for (const LineBit& l : kLines) {
    if (strcasecmp(name.c_str(), l.name) == 0) return l.line;
  }
  return 0;
}

// Shared by the waiting thread and the callers of Interrupt. The first Open makes it and Close
// leaves it in place; before that, Interrupt and ClearInterrupt do nothing.
struct SerialModemInputs::Waiter {
  std::mutex mutex;
  std::condition_variable woken;
  std::atomic<bool> interrupted{false};
  std::atomic<bool> waiting{false};
  pthread_t thread{};
};

SerialModemInputs::SerialModemInputs(std::string device) : device_(std::move(device)) {}

SerialModemInputs::~SerialModemInputs() { Close(); }

bool SerialModemInputs::Open(unsigned supply, std::string* error) {
  Close();
  if (!waiter_) waiter_ = std::make_unique<Waiter>();
  InstallWakeHandler();
  // O_NONBLOCK keeps the open from blocking for carrier on DCD; O_NOCTTY keeps the port from
  // becoming the process's controlling terminal.
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "the serial port " + device_ + " cannot be opened: " + Reason(errno);
    return false;
  }
  int bits = 0;
  if (!isatty(fd) || ioctl(fd, TIOCMGET, &bits) != 0) {
    *error = "the serial port " + device_ + " has no modem lines: " +
             Reason(isatty(fd) ? errno : ENOTTY);
    ::close(fd);
    return false;
  }
  const int raise = ToTiocm(supply);
  if (raise != 0 && ioctl(fd, TIOCMBIS, &raise) != 0) {
    *error = "the serial port " + device_ + " cannot raise " + SerialLineName(supply) + ": " +
             Reason(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  poll_ = false;
  last_lines_ = FromTiocm(bits);
  return true;
}

void SerialModemInputs::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

bool SerialModemInputs::Read(unsigned* lines, std::string* error) {
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    *error = Reason(errno);
    return false;
  }
  *lines = FromTiocm(bits);
  last_lines_ = *lines;
  return true;
}

ModemInputs::Wake SerialModemInputs::WaitChange(unsigned watched, unsigned* lines, double* t_ms,
                                              std::string* error) {
  waiter_->thread = pthread_self();
  // Raised before the flag is tested, while Interrupt sets the flag before it tests this:
  // whichever comes second sees the other, so an interrupt is noticed here or sent as a signal. A
  // signal that lands before the ioctl has begun does not end it, so SerialKeySource::Stop repeats
  // its call.
  waiter_->waiting.store(true);
  if (waiter_->interrupted.load()) {
    waiter_->waiting.store(false);
    return Wake::kInterrupted;
  }
  if (!poll_) {
    const unsigned before = last_lines_;
    const int rc = ioctl(fd_, TIOCMIWAIT, ToTiocm(watched));
    const int err = errno;
    *t_ms = MonotonicMs();
    waiter_->waiting.store(false);
    if (waiter_->interrupted.load()) return Wake::kInterrupted;
    if (rc == 0) return Read(lines, error) ? Wake::kChanged : Wake::kFailed;
    if (err == EINTR) return Wake::kInterrupted;
    if (err != EINVAL && err != ENOTTY && err != ENOSYS) {
      *error = Reason(err);
      return Wake::kFailed;
    }
    poll_ = true;
    last_lines_ = before;
  }
  waiter_->waiting.store(false);
  // Read until a watched line differs from what was last read.
  const unsigned before = last_lines_;
  for (;;) {
    if (!SleepUntil(MonotonicMs() + kPollMs)) return Wake::kInterrupted;
    if (!Read(lines, error)) return Wake::kFailed;
    // Only watched bits count: with before = 1 (CTS), lines = 17 (CTS and DTR) and watched = 3,
    // the XOR is 16, masked to 0, and the loop goes on.
    if ((*lines ^ before) & watched) {
      *t_ms = MonotonicMs();
      return Wake::kChanged;
    }
  }
}

bool SerialModemInputs::SleepUntil(double t_ms) {
  std::unique_lock<std::mutex> lock(waiter_->mutex);
  const auto until = std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double, std::milli>(t_ms)));
  // wait_until returns the predicate's value, so true means interrupted; a time already past
  // returns without sleeping.
  return !waiter_->woken.wait_until(lock, until, [this] { return waiter_->interrupted.load(); });
}

double SerialModemInputs::NowMs() { return MonotonicMs(); }

void SerialModemInputs::Interrupt() {
  if (!waiter_) return;
  {
    // Under the mutex, so the flag cannot change between SleepUntil's test of it and its going to
    // sleep, where the notification would be missed.
    std::lock_guard<std::mutex> lock(waiter_->mutex);
    waiter_->interrupted.store(true);
  }
  waiter_->woken.notify_all();
  if (waiter_->waiting.load()) pthread_kill(waiter_->thread, WakeSignal());
}

void SerialModemInputs::ClearInterrupt() {
  if (waiter_) waiter_->interrupted.store(false);
}

}  // namespace vellicord
