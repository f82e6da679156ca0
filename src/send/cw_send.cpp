#include "send/cw_send.h"

#include <mutex>

#include "model/text.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPoll{10};                 // idle and back-pressure polling
constexpr milliseconds kCompletionTimeout{5000};  // longest wait for one buffer's end
// A worker this far behind its timeline (a stalled machine) starts afresh
// instead of shortening the following gaps to catch up.
constexpr milliseconds kMaxLag{50};

milliseconds TruncatedMs(double ms) {
  return milliseconds(ms > 0 ? static_cast<long long>(ms) : 0);
}

}  // namespace

std::size_t BufferFrames(double length_ms) {
  const long double n = static_cast<long double>(length_ms) * 44100 * 0.001L;
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void SynthesizeTone(const KeyingCopy& k, double length_ms, std::int16_t* samples,
                    std::size_t frames) {
  // Every buffer starts at time 0, and each frame's time is formed afresh.
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) * 1000 / kFrameRate;
    samples[2 * i] = samples[2 * i + 1] =
        KeyedSample(k, static_cast<std::int32_t>(i), t, length_ms);
  }
}

TCWSend::TCWSend(const CodeTable& table, std::unique_ptr<AudioDevice> device,
                 ErrorReporter report, bool start_suspended)
    : table_(table), device_(std::move(device)), report_(std::move(report)) {
  if (!start_suspended) Start();
}

void TCWSend::Start() {
  if (!worker_.joinable()) worker_ = std::thread([this] { Execute(); });
}

TCWSend::~TCWSend() {
  terminate_.store(true);
  if (worker_.joinable()) worker_.join();
  if (DeviceOpen()) CloseDevice();
}

void TCWSend::Report(const char* label, int code) {
  if (report_) report_(label + device_->ErrorText(code));
}

int TCWSend::OpenDevice(unsigned device_id) {
  if (device_open_.load(std::memory_order_acquire)) return 2;
  device_failed_.store(false);
  if (int rc = device_->Open(device_id, [this] { OnCompletion(); }); rc != AudioDevice::kOk) {
    Report("Open ", rc);
    device_failed_.store(true);
  }

  const std::size_t n_dot = BufferFrames(Keying.DotLen);
  const std::size_t n_dush = BufferFrames(Keying.DushLen);
  block_.assign(2 * (n_dot + n_dush), 0);
  dot_header_ = {block_.data(), n_dot, false};
  dush_header_ = {block_.data() + 2 * n_dot, n_dush, false};
  SynthesizeTone(Keying, Keying.DotLen, block_.data(), n_dot);
  SynthesizeTone(Keying, Keying.DushLen, block_.data() + 2 * n_dot, n_dush);

  if (int rc = device_->Prepare(dot_header_); rc != AudioDevice::kOk) Report("DotPrep ", rc);
  if (int rc = device_->Prepare(dush_header_); rc != AudioDevice::kOk) Report("DushPrep ", rc);

  write_index_.store(0, std::memory_order_relaxed);
  read_index_.store(0, std::memory_order_relaxed);
  InGroup = false;
  PrevMark = false;
  PrevQueuedMark = false;
  buffer_done_.store(true);
  device_open_.store(true, std::memory_order_release);  // the very last store
  return 0;
}

int TCWSend::CloseDevice() {
  {
    std::unique_lock<FairMutex> lock(queue_lock_);  // waits for the element in play
    if (!device_open_.load(std::memory_order_acquire)) return 2;
    device_open_.store(false, std::memory_order_release);
  }
  // The last buffer written must have ended before its header is released. A
  // device that never reports it (it failed) cannot hold us for more than the
  // longest completion wait.
  const auto give_up = DeviceClock::now() + kCompletionTimeout + kPoll;
  while (!buffer_done_.load(std::memory_order_acquire) && !device_failed_.load() &&
         DeviceClock::now() < give_up) {
    std::this_thread::sleep_for(kPoll);
  }
  if (int rc = device_->Unprepare(dot_header_); rc != AudioDevice::kOk) Report("DotUnprep ", rc);
  if (int rc = device_->Unprepare(dush_header_); rc != AudioDevice::kOk) Report("DushUnprep ", rc);
  if (int rc = device_->Close(); rc != AudioDevice::kOk) Report("Close ", rc);
  block_.clear();
  block_.shrink_to_fit();
  dot_header_.data = dush_header_.data = nullptr;
  buffer_done_.store(true);
  return 0;
}

int TCWSend::FreeCount() const {
  int free = read_index_.load(std::memory_order_acquire) - write_index_.load(std::memory_order_acquire);
  if (free <= 0) free += kRingSize;
  return free;
}

int TCWSend::PutElement(std::int8_t code) {
  while (FreeCount() <= 2) std::this_thread::sleep_for(kPoll);
  std::unique_lock<FairMutex> lock(queue_lock_);
  const int w = write_index_.load(std::memory_order_relaxed);
  ring_[w] = code;
  write_index_.store((w + 1) % kRingSize, std::memory_order_release);
  return 0;
}

int TCWSend::SendChar(std::string_view c) {
  if (!device_open_.load(std::memory_order_acquire)) return 2;
  if (FreeCount() <= table_.QueueMargin()) return 1;
  if (c == "[") {
    Token = "[";
    InGroup = true;
    return 0;
  }
  if (InGroup) {
    Token += c;
    if (c != "]") return 0;
    InGroup = false;
  } else {
    Token = std::string(c);
  }
  const std::string code = table_.FindCode(UpperToken(Token));
  if (code.empty()) return 0;
  if (code.front() == ' ') {
    PutElement(kWordSpace);
    PrevQueuedMark = false;
    work_event_.Signal();
    return 0;
  }
  if (PrevQueuedMark) PutElement(kCharSpace);
  PrevQueuedMark = false;
  for (char e : code) {
    if (e == '-') {
      PutElement(kDush);
      PrevQueuedMark = true;
    } else if (e == '.') {
      PutElement(kDot);
      PrevQueuedMark = true;
    }
  }
  // Wake an idle worker now rather than at its next poll; only now, so that
  // it does not take the lock while this character's elements go in.
  work_event_.Signal();
  return 0;
}

int TCWSend::Drain() {
  {
    std::unique_lock<FairMutex> lock(queue_lock_);
    if (!device_open_.load(std::memory_order_acquire)) return 2;
  }
  while (read_index_.load(std::memory_order_acquire) != write_index_.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(kPoll);
  }
  return CloseDevice();
}

void TCWSend::Execute() {
  while (!terminate_.load()) {
    std::unique_lock<FairMutex> lock(queue_lock_);
    const int r = read_index_.load(std::memory_order_relaxed);
    if (!device_open_.load(std::memory_order_acquire) ||
        r == write_index_.load(std::memory_order_acquire)) {
      lock.unlock();
      resync_ = true;  // the ring ran dry: the next element starts afresh
      work_event_.WaitFor(kPoll);
      continue;
    }
    Play(ring_[r]);
    read_index_.store((r + 1) % kRingSize, std::memory_order_release);
  }
}

void TCWSend::Play(std::int8_t code) {
  if (device_failed_.load()) return;  // nothing can sound: let the ring drain
  const TimePoint now = device_->Now();
  if (resync_.exchange(false) || now - cursor_ > kMaxLag) cursor_ = now;
  switch (code) {
    case kDot:
    case kDush: {
      if (PrevMark) {
        cursor_ += TruncatedMs(Keying.MarkSpaceLen);
        device_->SleepUntil(cursor_);
      }
      DeviceBuffer& header = code == kDot ? dot_header_ : dush_header_;
      WriteBuffer(header, code == kDot ? "DotWrite " : "DushWrite ");
      if (!device_failed_.load()) completion_event_.WaitFor(kCompletionTimeout);
      cursor_ += FramesToDuration(header.frames);
      PrevMark = true;
      break;
    }
    case kCharSpace:
    case kWordSpace:
      cursor_ += TruncatedMs(code == kCharSpace ? Keying.CharSpaceLen : Keying.WordSpaceLen);
      device_->SleepUntil(cursor_);
      PrevMark = false;
      break;
    default:
      break;
  }
}

void TCWSend::WriteBuffer(DeviceBuffer& header, const char* label) {
  buffer_done_.store(false, std::memory_order_release);
  if (int rc = device_->Write(header, cursor_); rc != AudioDevice::kOk) {
    Report(label, rc);
    // No completion will come for this buffer, nor sound for the rest.
    device_failed_.store(true);
    buffer_done_.store(true, std::memory_order_release);
  }
}

void TCWSend::OnCompletion() {
  buffer_done_.store(true, std::memory_order_release);
  completion_event_.Signal();
}

}  // namespace vellicord
