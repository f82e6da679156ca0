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

// Written ahead, a playback's first buffers wait this long at most for more
// of the text before the output starts with them (the window offers a
// character every 10 ms).
constexpr milliseconds kGather{25};

// How long after the end of the tone sounding when Stop was asked the sound
// is cut, at most (half a mark space at high speeds).
constexpr milliseconds kStopGrace{15};

std::string DeadOutputMessage(const char* label) {
  return std::string(label) + "the sound output stopped playing";
}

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

int TCWSend::OpenDevice(unsigned device_id, const KeyingCopy& keying,
                        const BandConditions& conditions, std::vector<SnrChange> snr_changes) {
  Messages messages;
  {
    std::lock_guard<std::mutex> device_lock(device_mu_);
    if (device_open_.load(std::memory_order_acquire)) return 2;
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> l(completion_mu_);
      generation = ++generation_;
      written_ = completed_ = 0;
      completion_deadlines_.clear();
    }
    device_failed_.store(false);
    underruns_at_open_.store(device_->Underruns());
    if (int rc = device_->Open(device_id, [this, generation] { OnCompletion(generation); });
        rc != AudioDevice::kOk) {
      Collect(messages, "Open ", rc);
      device_failed_.store(true);
    }

    keying_ = keying;
    band_.reset();
    if (!conditions.IsPlain()) {
      std::vector<std::string> problems;
      band_ = BandKeying::Make(keying_, conditions, table_, &problems);
      for (const std::string& p : problems) messages.push_back("Conditions " + p);
      stream_mono_.assign(kStreamBlockFrames, 0);
      stream_frames_.assign(2 * kStreamBlockFrames, 0);
    }
    snr_changes_ = std::move(snr_changes);
    next_snr_change_ = 0;
    stream_fill_ = 0;
    stream_written_ = 0;
    stream_begun_ = false;
    block_times_.Reset();
    slot_taken_ = false;
    next_count_ = next_at_ = 0;
    const std::size_t n_dot = BufferFrames(keying_.DotLen);
    const std::size_t n_dush = BufferFrames(keying_.DushLen);
    block_.assign(2 * (n_dot + n_dush), 0);
    dot_header_ = {block_.data(), n_dot, false};
    dush_header_ = {block_.data() + 2 * n_dot, n_dush, false};
    SynthesizeTone(keying_, keying_.DotLen, block_.data(), n_dot);
    SynthesizeTone(keying_, keying_.DushLen, block_.data() + 2 * n_dot, n_dush);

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
      committed_ = false;
      commit_by_.reset();
      cursor_ = {};  // a new playback's timeline starts where it can
      token_ = {-1, -1, {}};
      timeline_end_ = {};
      sounding_.Reset();
      finish_stream_ = stream_finished_ = false;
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
    work_cv_.notify_all();  // a worker waiting for more of the text under conditions stops
    if (!whole_timeline) {
      // The tone that sounds ends; whatever was written beyond it is dropped.
      // A sound server may play a little behind the device's clock, so the
      // cut comes a little after the tone's end, well before the next tone.
      TimePoint stop = StopPoint(asked);
      if (stop > asked) {
        stop += std::min<DeviceClock::duration>(kStopGrace, TruncatedMs(keying_.MarkSpaceLen / 2));
      }
      if (device_->Now() < stop) device_->SleepUntil(stop);
      device_->Cut();
    }
    TimePoint sound_end;  // of the timeline, then of the sound
    bool commit = false;
    {
      std::unique_lock<std::mutex> l(queue_lock_);
      idle_cv_.wait(l, [&] { return !playing_; });  // the worker's element ends
      sound_end = timeline_end_;
      // A text shorter than the wait for more has not been committed yet.
      commit = whole_timeline && commit_by_.has_value();
      if (commit) {
        commit_by_.reset();
        committed_ = true;
      }
    }
    if (commit) device_->Commit();
    // (A playback that has not begun to sound yet is waited for below.)
    sound_end += device_->OutputDelay().value_or(DeviceClock::duration::zero());
    // A drain ends once everything played has sounded.
    if (whole_timeline && device_->Now() < sound_end) device_->SleepUntil(sound_end);
    // Buffers written ahead complete as they sound, or at once once cut; one
    // that never completes means a dead output, already reported or not
    // worth waiting for any longer.
    {
      std::unique_lock<std::mutex> l(completion_mu_);
      if (!completion_cv_.wait_until(l, DeviceClock::now() + kDeadOutput, [&] {
            return completed_ >= written_ || device_failed_.load();
          })) {
        // Everything was written ahead and nothing more came to notice it.
        device_failed_.store(true);
        messages.push_back(DeadOutputMessage("Write "));
      }
    }
    // No buffer is in the device's hands now (or the output is dead).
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
    if (band_ && device_open_.load(std::memory_order_relaxed)) {
      // The worker writes the last block and the stage's latency after it.
      finish_stream_ = true;
      work_cv_.notify_all();
      idle_cv_.wait(l, [&] { return stream_finished_ || !device_open_.load(std::memory_order_relaxed); });
    }
  }
  return Close(/*whole_timeline=*/true);
}

void TCWSend::Execute() {
  // A worker that wakes late on a busy machine writes its tone late; where
  // the system allows, ordinary work (a compiler, a browser) yields to it.
  TryRealtimePriority();
  std::unique_lock<std::mutex> l(queue_lock_);
  const auto has_work = [&] {
    return terminate_ || (device_open_.load(std::memory_order_relaxed) &&
                          (read_index_.load(std::memory_order_relaxed) !=
                               write_index_.load(std::memory_order_relaxed) ||
                           (band_ && finish_stream_ && !stream_finished_)));
  };
  for (;;) {
    if (commit_by_) {
      // The playback's first buffers are written but not yet committed:
      // wait a little for more of the text before the output starts.
      if (!work_cv_.wait_until(l, *commit_by_, has_work)) {
        if (device_open_.load(std::memory_order_relaxed)) {
          playing_ = true;  // a device call: CloseDevice waits for it
          l.unlock();
          CommitWritten();
          l.lock();
          playing_ = false;
          idle_cv_.notify_all();
        } else {
          commit_by_.reset();
        }
        continue;
      }
    } else {
      work_cv_.wait(l, has_work);
    }
    if (terminate_) return;
    if (band_) {
      Stream(l);
      continue;
    }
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

void TCWSend::CommitWritten() {
  commit_by_.reset();
  committed_ = true;
  device_->Commit();
}

void TCWSend::SleepUntilDue(TimePoint start, DeviceClock::duration ahead) {
  if (ahead > DeviceClock::duration::zero() && device_->Now() < start - ahead && !committed_) {
    CommitWritten();  // everything up to the horizon is written: let it sound
  }
  if (ahead == DeviceClock::duration::zero()) {
    device_->SleepUntil(start);
    return;
  }
  // Written ahead, a Stop need not wait out the rest of this element: the
  // sleep ends early once the device is closing.
  constexpr milliseconds kSlice{10};
  for (TimePoint until = start - ahead; device_open_.load(std::memory_order_acquire);) {
    const TimePoint now = device_->Now();
    if (now >= until) break;
    device_->SleepUntil(std::min(until, now + kSlice));
  }
}

void TCWSend::Play(const Slot& slot) {
  const std::int8_t code = slot.code;
  if (device_failed_.load()) return;  // nothing can sound: let the ring drain
  const TimePoint now = device_->Now();
  const DeviceClock::duration ahead = device_->WriteAhead();
  if (ahead > DeviceClock::duration::zero()) {
    // Written ahead, the timeline goes on as long as its end has not been
    // rendered yet, however often the ring ran dry; beyond that it starts
    // afresh where a buffer written now still sounds whole.
    const TimePoint earliest = device_->EarliestStart();
    if (resync_ && cursor_ < earliest) cursor_ = earliest;
  } else if (resync_ || now - cursor_ > kMaxLag + device_->WriteSlack()) {
    // Late by no more than the device's slack, the next buffer still sounds
    // on time: only beyond it does the timeline start afresh.
    cursor_ = now;
  }
  resync_ = false;
  switch (code) {
    case kDot:
    case kDush: {
      if (PrevMark) {
        cursor_ += TruncatedMs(keying_.MarkSpaceLen);
        SleepUntilDue(cursor_, ahead);
      }
      DeviceBuffer& header = code == kDot ? dot_header_ : dush_header_;
      if (slot.first_char != token_.first_char) {
        token_ = {slot.first_char, slot.end_char, cursor_};  // the token's first tone
      }
      // Noted before it is written, so that the note is there before the
      // tone can sound.
      sounding_.Add({cursor_, cursor_ + FramesToDuration(header.frames)}, token_);
      if (WriteBuffer(&header, {}, code == kDot ? "DotWrite " : "DushWrite ")) {
        cursor_ += FramesToDuration(header.frames);
      }
      PrevMark = true;
      break;
    }
    case kCharSpace:
    case kWordSpace:
      cursor_ += TruncatedMs(code == kCharSpace ? keying_.CharSpaceLen : keying_.WordSpaceLen);
      SleepUntilDue(cursor_, ahead);
      PrevMark = false;
      break;
    default:
      break;
  }
}

void TCWSend::TakeSlotLocked() {
  slot_in_play_ = ring_[read_index_.load(std::memory_order_relaxed)];
  slot_taken_ = true;
  next_count_ = next_at_ = 0;
  switch (slot_in_play_.code) {
    case kDot:
    case kDush:
      // Mark spaces are the worker's, between two marks.
      if (PrevMark) next_elements_[next_count_++] = Element::kMarkSpace;
      next_elements_[next_count_++] = slot_in_play_.code == kDot ? Element::kDot : Element::kDash;
      PrevMark = true;
      break;
    case kCharSpace:
    case kWordSpace:
      next_elements_[next_count_++] =
          slot_in_play_.code == kCharSpace ? Element::kCharSpace : Element::kWordSpace;
      PrevMark = false;
      break;
    default:
      break;
  }
}

void TCWSend::RetireLocked() {
  slot_taken_ = false;
  const int r = read_index_.load(std::memory_order_relaxed);
  read_index_.store((r + 1) % kRingSize, std::memory_order_release);
  while (!waiting_.empty() && FreeCount() > 2) {
    StoreLocked(waiting_.front());
    waiting_.pop_front();
  }
  idle_cv_.notify_all();
}

void TCWSend::NoteTone(std::int64_t at, std::int64_t frames) {
  // The stage's output is its latency behind the key.
  const TimePoint start = stream_start_ + FramesToDuration(static_cast<std::size_t>(at + band_->LatencyFrames()));
  if (slot_in_play_.first_char != token_.first_char) {
    token_ = {slot_in_play_.first_char, slot_in_play_.end_char, start};  // the token's first tone
  }
  sounding_.Add({start, start + FramesToDuration(static_cast<std::size_t>(frames))}, token_);
}

bool TCWSend::FillBlock(std::unique_lock<std::mutex>& l) {
  while (stream_fill_ < kStreamBlockFrames) {
    if (band_->ElementDone()) {
      if (next_at_ == next_count_) {  // the slot in play is keyed whole
        if (slot_taken_) RetireLocked();
        if (read_index_.load(std::memory_order_relaxed) ==
            write_index_.load(std::memory_order_relaxed)) {
          return false;
        }
        TakeSlotLocked();
        while (next_snr_change_ < snr_changes_.size() &&
               slot_in_play_.first_char >= snr_changes_[next_snr_change_].first_char) {
          band_->SetSnr(snr_changes_[next_snr_change_++].snr_db);
        }
        if (!stream_begun_) {
          // The stream starts where a block written now still sounds whole.
          stream_begun_ = true;
          stream_start_ = device_->WriteAhead() > DeviceClock::duration::zero()
                              ? device_->EarliestStart()
                              : device_->Now();
          l.unlock();
          band_->BeginLeadIn();
          l.lock();
        }
        continue;
      }
      const Element e = next_elements_[next_at_++];
      const std::int64_t at = stream_written_ + static_cast<std::int64_t>(stream_fill_);
      l.unlock();
      band_->Begin(e);
      if (IsMark(e)) NoteTone(at, band_->ElementFrames());
      l.lock();
      continue;
    }
    l.unlock();
    stream_fill_ += band_->Write(std::span<std::int16_t>(stream_mono_).subspan(stream_fill_));
    l.lock();
  }
  return true;
}

bool TCWSend::WriteBlock() {
  if (stream_fill_ == 0) return true;
  for (std::size_t i = 0; i < stream_fill_; ++i) {
    stream_frames_[2 * i] = stream_frames_[2 * i + 1] = stream_mono_[i];
  }
  cursor_ = stream_start_ + FramesToDuration(static_cast<std::size_t>(stream_written_));
  const DeviceClock::duration ahead = device_->WriteAhead();
  if (commit_by_ && std::chrono::steady_clock::now() >= *commit_by_) CommitWritten();
  SleepUntilDue(cursor_, ahead);
  const bool ok = device_open_.load(std::memory_order_acquire) &&
                  WriteBuffer(nullptr, std::span<const std::int16_t>(stream_frames_.data(), 2 * stream_fill_),
                              "StreamWrite ");
  stream_written_ += static_cast<std::int64_t>(stream_fill_);
  stream_fill_ = 0;
  cursor_ = stream_start_ + FramesToDuration(static_cast<std::size_t>(stream_written_));
  return ok;
}

void TCWSend::DropRingLocked() {
  if (slot_taken_) RetireLocked();
  while (read_index_.load(std::memory_order_relaxed) != write_index_.load(std::memory_order_relaxed)) {
    TakeSlotLocked();
    RetireLocked();
  }
}

void TCWSend::WriteLastFrames(std::unique_lock<std::mutex>& l) {
  // The rest of the block, and the band's tail after it.
  l.unlock();
  band_->BeginTail();
  l.lock();
  for (bool ok = true; ok && device_open_.load(std::memory_order_relaxed);) {
    l.unlock();
    stream_fill_ += band_->Write(std::span<std::int16_t>(stream_mono_).subspan(stream_fill_));
    const bool done = band_->ElementDone();
    if (stream_fill_ == kStreamBlockFrames || done) ok = WriteBlock();
    l.lock();
    timeline_end_ = cursor_;
    if (done) break;
  }
}

void TCWSend::Stream(std::unique_lock<std::mutex>& l) {
  // Written ahead, key up is written when the text comes so slowly that the
  // sound written so far is this close to running out.
  constexpr milliseconds kKeepSounding{150};
  constexpr milliseconds kIdleSlice{5};
  const DeviceClock::duration ahead = device_->WriteAhead();
  const auto stop_streaming = [&] {
    return terminate_ || !device_open_.load(std::memory_order_relaxed);
  };
  const auto ring_empty = [&] {
    return read_index_.load(std::memory_order_relaxed) == write_index_.load(std::memory_order_relaxed);
  };
  const auto more_to_do = [&] {
    return stop_streaming() || (finish_stream_ && !stream_finished_) || !ring_empty();
  };
  // Waits for more of the text (or the end) with nothing in play.
  const auto wait_idle = [&] {
    playing_ = false;
    idle_cv_.notify_all();
    work_cv_.wait(l, more_to_do);
    playing_ = true;
  };
  playing_ = true;
  while (!stop_streaming()) {
    if (device_failed_.load()) {
      // Nothing can sound: let the ring drain.
      DropRingLocked();
      if (finish_stream_) stream_finished_ = true;
      wait_idle();
      continue;
    }
    auto keying_began = std::chrono::steady_clock::now();
    if (!FillBlock(l)) {
      if (finish_stream_) {
        if (stream_begun_) WriteLastFrames(l);
        stream_finished_ = true;
        break;
      }
      if (ahead == DeviceClock::duration::zero()) {
        wait_idle();  // nothing sounds of its own accord: wait for the text
        continue;
      }
      // Written ahead: wait for more of the text while the sound written lasts.
      if (work_cv_.wait_for(l, kIdleSlice, more_to_do)) continue;
      if (!committed_) {
        if (commit_by_ && std::chrono::steady_clock::now() >= *commit_by_) {
          l.unlock();
          CommitWritten();
          l.lock();
        }
        continue;
      }
      const TimePoint written_end =
          stream_start_ + FramesToDuration(static_cast<std::size_t>(stream_written_ + stream_fill_));
      if (device_->EarliestStart() + kKeepSounding < written_end) continue;
      // Key up for the rest of the block, so that the sound goes on.
      keying_began = std::chrono::steady_clock::now();
      l.unlock();
      band_->WriteIdle(std::span<std::int16_t>(stream_mono_).subspan(stream_fill_));
      stream_fill_ = kStreamBlockFrames;
      l.lock();
    }
    block_times_.Add(std::chrono::steady_clock::now() - keying_began);
    l.unlock();
    WriteBlock();
    l.lock();
    timeline_end_ = cursor_;
    idle_cv_.notify_all();
  }
  playing_ = false;
  idle_cv_.notify_all();
}

// Writes one buffer and waits for its completion. False when it cannot
// sound: the write failed, or the output stopped reporting completions (then
// nothing further is played, and the failure is reported once).
bool TCWSend::WriteBuffer(DeviceBuffer* header, std::span<const std::int16_t> samples,
                          const char* label) {
  std::uint64_t target;
  {
    std::lock_guard<std::mutex> l(completion_mu_);
    target = ++written_;
  }
  const std::size_t frames = header ? header->frames : samples.size() / 2;
  if (int rc = header ? device_->Write(*header, cursor_) : device_->WriteFrames(samples, cursor_);
      rc != AudioDevice::kOk) {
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
  if (device_->WriteAhead() > DeviceClock::duration::zero()) {
    // Written ahead: the worker goes on with the next element at once. The
    // output is taken for dead only when a buffer that should long have
    // ended has not completed.
    if (!committed_ && !commit_by_) commit_by_ = std::chrono::steady_clock::now() + kGather;
    return CheckOutputAlive(CompletionDeadline(frames), label);
  }
  std::unique_lock<std::mutex> l(completion_mu_);
  if (completion_cv_.wait_until(l, CompletionDeadline(frames),
                                [&] { return completed_ >= target; })) {
    return true;
  }
  l.unlock();
  device_failed_.store(true);
  Deliver({DeadOutputMessage(label)});
  return false;
}

// The tone written at cursor_ ends its length after cursor_ on the device's
// clock: its completion is due that long in real time from whichever is
// later, plus the allowance for a sound output that has stopped.
TimePoint TCWSend::CompletionDeadline(std::size_t frames) const {
  const auto until_start = std::max(cursor_ - device_->Now(), DeviceClock::duration::zero());
  return DeviceClock::now() + until_start + FramesToDuration(frames) + kDeadOutput;
}

bool TCWSend::CheckOutputAlive(TimePoint deadline, const char* label) {
  {
    std::lock_guard<std::mutex> l(completion_mu_);
    completion_deadlines_.push_back(deadline);
    // Completions come in order: the oldest deadlines are the completed ones.
    while (completion_deadlines_.size() > written_ - completed_) completion_deadlines_.pop_front();
    if (completion_deadlines_.empty() || completion_deadlines_.front() > DeviceClock::now()) {
      return true;
    }
  }
  device_failed_.store(true);
  Deliver({DeadOutputMessage(label)});
  return false;
}

std::optional<SoundingToken> TCWSend::SoundingAt(TimePoint card_time) const {
  // The log holds write times; a tone sounds the device's output delay later.
  // Until that is known, the playback has not begun to sound.
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  if (!delay) return std::nullopt;
  std::optional<SoundingToken> token = sounding_.TokenAt(card_time - *delay);
  if (token) token->start += *delay;
  return token;
}

std::optional<SoundingToken> TCWSend::NextSoundingAfter(TimePoint card_time) const {
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  if (!delay) return std::nullopt;
  std::optional<SoundingToken> token = sounding_.NextTokenAfter(card_time - *delay);
  if (token) token->start += *delay;
  return token;
}

std::optional<TimePoint> TCWSend::LastToneEnd() const {
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  const std::optional<SoundingTone> tone = sounding_.LastTone();
  if (!delay || !tone) return std::nullopt;
  return tone->end + *delay;
}

TimePoint TCWSend::StopPoint(TimePoint card_time) const {
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  if (!delay) return card_time;  // nothing has sounded yet
  const std::optional<SoundingTone> tone = sounding_.ToneAt(card_time - *delay);
  return tone ? tone->end + *delay : card_time;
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
