#include "send/cw_send.h"

#include <algorithm>
#include <mutex>

#include "send/realtime.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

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
    : table_(table),
      device_(std::move(device)),
      report_(std::move(report)),
      keyer_(table, BlankCode::kLeadingBlank) {
  if (!start_suspended) Start();
}

void TCWSend::Start() {
  if (!worker_.joinable()) worker_ = std::thread([this] { Execute(); });
}

TCWSend::~TCWSend() {
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    terminate_ = true;
  }
  work_cv_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (DeviceOpen()) CloseDevice();
  // The device may still call its completion function (a stream that
  // outlives Close completes the buffers it had): it goes first, while
  // everything that function touches is still here.
  device_.reset();
}

void TCWSend::Collect(Messages& out, const char* label, int code) const {
  out.push_back(label + device_->ErrorText(code));
}

void TCWSend::Deliver(const Messages& messages) const {
  if (!report_) return;
  for (const std::string& m : messages) report_(m);
}

std::uint64_t TCWSend::Underruns() const {
  const std::uint64_t total = device_->Underruns();
  const std::uint64_t at_open = underruns_at_open_.load();
  return total - std::min(total, at_open);
}

int TCWSend::OpenDevice(unsigned device_id) {
  Messages messages;
  {
    std::lock_guard<std::mutex> device_lock(device_mu_);
    if (device_open_.load(std::memory_order_acquire)) return 2;
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> l(completion_mu_);
      generation = ++generation_;
      written_ = completed_ = 0;
    }
    device_failed_.store(false);
    underruns_at_open_.store(device_->Underruns());
    if (int rc = device_->Open(device_id, [this, generation] { OnCompletion(generation); });
        rc != AudioDevice::kOk) {
      Collect(messages, "Open ", rc);
      device_failed_.store(true);
    }

    const std::size_t n_dot = BufferFrames(Keying.DotLen);
    const std::size_t n_dush = BufferFrames(Keying.DushLen);
    block_.assign(2 * (n_dot + n_dush), 0);
    dot_header_ = {block_.data(), n_dot, false};
    dush_header_ = {block_.data() + 2 * n_dot, n_dush, false};
    SynthesizeTone(Keying, Keying.DotLen, block_.data(), n_dot);
    SynthesizeTone(Keying, Keying.DushLen, block_.data() + 2 * n_dot, n_dush);

    if (int rc = device_->Prepare(dot_header_); rc != AudioDevice::kOk) {
      Collect(messages, "DotPrep ", rc);
    }
    if (int rc = device_->Prepare(dush_header_); rc != AudioDevice::kOk) {
      Collect(messages, "DushPrep ", rc);
    }

    {
      std::lock_guard<std::mutex> l(queue_lock_);
      write_index_.store(0, std::memory_order_relaxed);
      read_index_.store(0, std::memory_order_relaxed);
      waiting_.clear();
      keyer_.Reset();
      PrevMark = false;
      resync_ = true;
      token_ = {-1, -1, {}};
      timeline_end_ = {};
      sounding_.Reset();
      device_open_.store(true, std::memory_order_release);  // the last store
    }
    work_cv_.notify_all();
  }
  Deliver(messages);
  return 0;
}

int TCWSend::CloseDevice() { return Close(/*whole_timeline=*/false); }

int TCWSend::Close(bool whole_timeline) {
  Messages messages;
  {
    // What sounds now is what Stop ends after, however far ahead of the sound
    // the worker has written.
    const TimePoint asked = device_->Now();
    std::lock_guard<std::mutex> device_lock(device_mu_);
    {
      std::lock_guard<std::mutex> l(queue_lock_);
      if (!device_open_.load(std::memory_order_acquire)) return 2;
      device_open_.store(false, std::memory_order_release);  // no further element starts
      waiting_.clear();
    }
    idle_cv_.notify_all();  // a Drain elsewhere stops waiting
    if (!whole_timeline) {
      // The tone that sounds ends; whatever was written beyond it is dropped.
      if (const TimePoint stop = StopPoint(asked); device_->Now() < stop) device_->SleepUntil(stop);
      device_->Cut();
    }
    TimePoint sound_end;
    {
      std::unique_lock<std::mutex> l(queue_lock_);
      idle_cv_.wait(l, [&] { return !playing_; });  // the worker's element ends
      sound_end = timeline_end_ + device_->OutputDelay();
    }
    // A drain ends once everything played has sounded.
    if (whole_timeline && device_->Now() < sound_end) device_->SleepUntil(sound_end);
    // The worker waited for the last buffer's completion (or took the output
    // for dead), so no buffer is in the device's hands now.
    if (int rc = device_->Unprepare(dot_header_); rc != AudioDevice::kOk) {
      Collect(messages, "DotUnprep ", rc);
    }
    if (int rc = device_->Unprepare(dush_header_); rc != AudioDevice::kOk) {
      Collect(messages, "DushUnprep ", rc);
    }
    if (int rc = device_->Close(); rc != AudioDevice::kOk) Collect(messages, "Close ", rc);
    block_.clear();
    block_.shrink_to_fit();
    dot_header_.data = dush_header_.data = nullptr;
  }
  Deliver(messages);
  return 0;
}

int TCWSend::FreeCount() const {
  int free = read_index_.load(std::memory_order_acquire) - write_index_.load(std::memory_order_acquire);
  if (free <= 0) free += kRingSize;
  return free;
}

void TCWSend::StoreLocked(const Slot& slot) {
  const int w = write_index_.load(std::memory_order_relaxed);
  ring_[w] = slot;
  write_index_.store((w + 1) % kRingSize, std::memory_order_release);
}

int TCWSend::PutElement(std::int8_t code) {
  Enqueue({code});
  return 0;
}

void TCWSend::Enqueue(const Slot& slot) {
  {
    std::lock_guard<std::mutex> l(queue_lock_);
    // At most 18 slots are occupied; beyond that, elements wait in order.
    if (waiting_.empty() && FreeCount() > 2) {
      StoreLocked(slot);
    } else {
      waiting_.push_back(slot);
    }
  }
  work_cv_.notify_one();
}

int TCWSend::SendChar(std::string_view c) {
  if (!device_open_.load(std::memory_order_acquire)) return 2;
  if (FreeCount() <= table_.QueueMargin()) return 1;
  // Mark spaces are the worker's: it puts one between two marks it plays.
  keyer_.Feed(c, [this](Element element, const TextToken& token) {
    std::int8_t code = 0;
    switch (element) {
      case Element::kDot: code = kDot; break;
      case Element::kDash: code = kDush; break;
      case Element::kCharSpace: code = kCharSpace; break;
      case Element::kWordSpace: code = kWordSpace; break;
      case Element::kMarkSpace: return true;
    }
    Enqueue({code, token.first_char, token.end_char});
    return true;
  });
  return 0;
}

int TCWSend::Drain() {
  {
    std::unique_lock<std::mutex> l(queue_lock_);
    if (!device_open_.load(std::memory_order_acquire)) return 2;
    // The worker retires an element only once it has been played, a final
    // gap included.
    idle_cv_.wait(l, [&] {
      return !device_open_.load(std::memory_order_relaxed) ||
             (read_index_.load(std::memory_order_relaxed) ==
                  write_index_.load(std::memory_order_relaxed) &&
              waiting_.empty());
    });
  }
  return Close(/*whole_timeline=*/true);
}

void TCWSend::Execute() {
  // A worker that wakes late on a busy machine writes its tone late; where
  // the system allows, ordinary work (a compiler, a browser) yields to it.
  TryRealtimePriority();
  std::unique_lock<std::mutex> l(queue_lock_);
  for (;;) {
    work_cv_.wait(l, [&] {
      return terminate_ || (device_open_.load(std::memory_order_relaxed) &&
                            read_index_.load(std::memory_order_relaxed) !=
                                write_index_.load(std::memory_order_relaxed));
    });
    if (terminate_) return;
    // Take the element; play it without the lock.
    const int r = read_index_.load(std::memory_order_relaxed);
    const Slot slot = ring_[r];
    playing_ = true;
    l.unlock();
    Play(slot);
    l.lock();
    // Retire it: only now does its slot count as free.
    playing_ = false;
    timeline_end_ = cursor_;
    read_index_.store((r + 1) % kRingSize, std::memory_order_release);
    while (!waiting_.empty() && FreeCount() > 2) {
      StoreLocked(waiting_.front());
      waiting_.pop_front();
    }
    if (read_index_.load(std::memory_order_relaxed) == write_index_.load(std::memory_order_relaxed)) {
      resync_ = true;  // the ring ran dry: the next element starts afresh
    }
    idle_cv_.notify_all();
  }
}

void TCWSend::Play(const Slot& slot) {
  const std::int8_t code = slot.code;
  if (device_failed_.load()) return;  // nothing can sound: let the ring drain
  const TimePoint now = device_->Now();
  // Late by no more than the device's slack, the next buffer still sounds on
  // time: only beyond it does the timeline start afresh.
  if (resync_ || now - cursor_ > kMaxLag + device_->WriteSlack()) cursor_ = now;
  resync_ = false;
  switch (code) {
    case kDot:
    case kDush: {
      if (PrevMark) {
        cursor_ += TruncatedMs(Keying.MarkSpaceLen);
        device_->SleepUntil(cursor_);
      }
      DeviceBuffer& header = code == kDot ? dot_header_ : dush_header_;
      if (slot.first_char != token_.first_char) {
        token_ = {slot.first_char, slot.end_char, cursor_};  // the token's first tone
      }
      // Noted before it is written, so that the note is there before the
      // tone can sound.
      sounding_.Add({cursor_, cursor_ + FramesToDuration(header.frames)}, token_);
      if (WriteBuffer(header, code == kDot ? "DotWrite " : "DushWrite ")) {
        cursor_ += FramesToDuration(header.frames);
      }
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

// Writes one buffer and waits for its completion. False when it cannot
// sound: the write failed, or the output stopped reporting completions (then
// nothing further is played, and the failure is reported once).
bool TCWSend::WriteBuffer(DeviceBuffer& header, const char* label) {
  std::uint64_t target;
  {
    std::lock_guard<std::mutex> l(completion_mu_);
    target = ++written_;
  }
  if (int rc = device_->Write(header, cursor_); rc != AudioDevice::kOk) {
    device_failed_.store(true);
    {
      std::lock_guard<std::mutex> l(completion_mu_);
      --written_;  // no completion will come for it
    }
    Messages m;
    Collect(m, label, rc);
    Deliver(m);
    return false;
  }
  // The tone ends at cursor_ + its length on the device's clock; give the
  // completion that long in real time, from whichever is later, plus the
  // allowance for a sound output that has stopped.
  const auto until_end = std::max(cursor_ - device_->Now(), DeviceClock::duration::zero());
  const auto deadline =
      DeviceClock::now() + until_end + FramesToDuration(header.frames) + kDeadOutput;
  std::unique_lock<std::mutex> l(completion_mu_);
  if (completion_cv_.wait_until(l, deadline, [&] { return completed_ >= target; })) return true;
  l.unlock();
  device_failed_.store(true);
  Deliver({std::string(label) + "the sound output stopped playing"});
  return false;
}

std::optional<SoundingToken> TCWSend::SoundingAt(TimePoint card_time) const {
  // The log holds write times; a tone sounds the device's output delay later.
  const DeviceClock::duration delay = device_->OutputDelay();
  std::optional<SoundingToken> token = sounding_.TokenAt(card_time - delay);
  if (token) token->start += delay;
  return token;
}

std::optional<SoundingToken> TCWSend::NextSoundingAfter(TimePoint card_time) const {
  const DeviceClock::duration delay = device_->OutputDelay();
  std::optional<SoundingToken> token = sounding_.NextTokenAfter(card_time - delay);
  if (token) token->start += delay;
  return token;
}

TimePoint TCWSend::StopPoint(TimePoint card_time) const {
  const DeviceClock::duration delay = device_->OutputDelay();
  const std::optional<SoundingTone> tone = sounding_.ToneAt(card_time - delay);
  return tone ? tone->end + delay : card_time;
}

void TCWSend::OnCompletion(std::uint64_t generation) {
  {
    std::lock_guard<std::mutex> l(completion_mu_);
    if (generation != generation_) return;  // a late one from an earlier open
    ++completed_;
  }
  completion_cv_.notify_all();
}

}  // namespace vellicord
