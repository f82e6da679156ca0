#include "playback/cw_send.h"

#include <algorithm>
#include <mutex>

#include "playback/realtime.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

// How long after the end of the tone sounding when Stop was asked the sound
// is cut, at most (half a mark space at high speeds).
constexpr milliseconds kStopGrace{15};

}  // namespace

TCWSend::TCWSend(const CodeTable& table, std::unique_ptr<AudioDevice> device,
                 ErrorReporter report, bool start_suspended)
    : table_(table),
      device_(std::move(device)),
      report_(std::move(report)),
      keyer_(table, BlankCode::kLeadingBlank),
      feed_(*device_, report_, device_open_),
      buffers_(*device_, feed_, timeline_, keying_) {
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
  key_line_.reset();  // it waits on the device's clock
  // The device may still call its completion function (a stream that
  // outlives Close completes the buffers it had): it goes first, while
  // everything that function touches is still here.
  device_.reset();
}

std::uint64_t TCWSend::Underruns() const {
  const std::uint64_t total = device_->Underruns();
  const std::uint64_t at_open = underruns_at_open_.load();
  return total - std::min(total, at_open);
}

SendResult TCWSend::SetKeyLine(KeyLine* line) {
  std::lock_guard<std::mutex> device_lock(device_mu_);
  if (device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
  key_line_.reset();
  if (line) key_line_ = std::make_unique<KeyLineFollower>(*device_, *line);
  return SendResult::kDone;
}

SendResult TCWSend::SetAnswers(AnswerVoice* voice, const SpokenAnswers& answers) {
  std::lock_guard<std::mutex> device_lock(device_mu_);
  if (device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
  voice_ = voice;
  answers_ = answers;
  return SendResult::kDone;
}

SendResult TCWSend::OpenDevice(unsigned device_id, const KeyingCopy& keying,
                               const BandConditions& conditions,
                               std::vector<SnrChange> snr_changes) {
  Messages messages;
  {
    std::lock_guard<std::mutex> device_lock(device_mu_);
    if (device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
    std::function<void()> on_done = feed_.BeginPlayback();
    underruns_at_open_.store(device_->Underruns());
    if (int rc = device_->Open(device_id, std::move(on_done)); rc != AudioDevice::kOk) {
      feed_.Collect(messages, "Open ", rc);
      feed_.SetFailed();
    }

    keying_ = keying;
    stream_.reset();
    if (!conditions.IsPlain()) {
      std::vector<std::string> problems;
      std::unique_ptr<BandKeying> band = BandKeying::Make(keying_, conditions, table_, &problems);
      for (const std::string& p : problems) messages.push_back("Conditions " + p);
      if (band) {
        stream_ = std::make_unique<StreamOutput>(*device_, feed_, timeline_, block_times_,
                                                 std::move(band), std::move(snr_changes));
      }
    }
    block_times_.Reset();
    buffers_.Open(messages);
    if (key_line_) key_line_->Reset();

    {
      std::lock_guard<std::mutex> l(queue_lock_);
      write_index_.store(0, std::memory_order_relaxed);
      read_index_.store(0, std::memory_order_relaxed);
      waiting_.clear();
      keyer_.Reset();
      answering_ = voice_ != nullptr && answers_.on;
      cutter_.Reset(answers_.unit);
      feed_.ResetCommit();
      timeline_.Reset(key_line_.get());
      timeline_end_ = {};
      finish_stream_ = stream_finished_ = false;
      device_open_.store(true, std::memory_order_release);  // the last store
    }
    work_cv_.notify_all();
  }
  feed_.Deliver(messages);
  return SendResult::kDone;
}

SendResult TCWSend::CloseDevice() { return Close(/*whole_timeline=*/false); }

SendResult TCWSend::Close(bool whole_timeline) {
  Messages messages;
  {
    // What sounds now is what Stop ends after, however far ahead of the sound
    // the worker has written.
    const TimePoint asked = device_->Now();
    std::lock_guard<std::mutex> device_lock(device_mu_);
    {
      std::lock_guard<std::mutex> l(queue_lock_);
      if (!device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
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
      if (key_line_) key_line_->CutAt(stop);  // before anything beyond can sound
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
      commit = whole_timeline && feed_.TakePendingCommit();
    }
    if (commit) device_->Commit();
    // (A playback that has not begun to sound yet is waited for below.)
    sound_end += device_->OutputDelay().value_or(DeviceClock::duration::zero());
    // A drain ends once everything played has sounded.
    if (whole_timeline && device_->Now() < sound_end) device_->SleepUntil(sound_end);
    feed_.AwaitCompletions(messages);
    // The key is up once what sounds has sounded.
    if (key_line_) key_line_->Finish();
    // No buffer is in the device's hands now (or the output is dead).
    buffers_.Close(messages);
    if (int rc = device_->Close(); rc != AudioDevice::kOk) feed_.Collect(messages, "Close ", rc);
  }
  feed_.Deliver(messages);
  return SendResult::kDone;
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

SendResult TCWSend::PutElement(std::int8_t code) {
  Enqueue({code, -1, -1, nullptr});
  return SendResult::kDone;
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

SendResult TCWSend::SendChar(std::string_view c) {
  if (!device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
  if (FreeCount() <= table_.QueueMargin()) return SendResult::kBusy;
  // Mark spaces are the worker's: it puts one between two marks it plays.
  keyer_.Feed(c, [this](Element element, const TextToken& token) {
    if (answering_) QueueAnswer(cutter_.Before(element, token));
    std::int8_t code = 0;
    switch (element) {
      case Element::kDot: code = kDot; break;
      case Element::kDash: code = kDush; break;
      case Element::kCharSpace: code = kCharSpace; break;
      case Element::kWordSpace: code = kWordSpace; break;
      case Element::kMarkSpace: return true;
    }
    Enqueue({code, token.first_char, token.end_char, nullptr});
    return true;
  });
  return SendResult::kDone;
}

void TCWSend::QueueAnswer(const std::optional<std::string>& said) {
  if (!said) return;
  auto answer = std::make_shared<AnswerSound>();
  answer->delay_ms = answers_.delay_ms;
  answer->voice = voice_->Speak(*said);
  Enqueue({kAnswer, -1, -1, std::move(answer)});
}

SendResult TCWSend::PutAnswer(std::shared_ptr<const AnswerSound> answer) {
  if (!device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
  if (answer) Enqueue({kAnswer, -1, -1, std::move(answer)});
  return SendResult::kDone;
}

SendResult TCWSend::EndText() {
  if (!device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
  if (answering_) QueueAnswer(cutter_.Finish());
  return SendResult::kDone;
}

SendResult TCWSend::Drain() {
  {
    std::unique_lock<std::mutex> l(queue_lock_);
    if (!device_open_.load(std::memory_order_acquire)) return SendResult::kWrongState;
    // The worker retires an element only once it has been played, a final
    // gap included.
    idle_cv_.wait(l, [&] {
      return !device_open_.load(std::memory_order_relaxed) || (EmptyLocked() && waiting_.empty());
    });
    if (stream_ && device_open_.load(std::memory_order_relaxed)) {
      // The worker writes the last block and the stage's latency after it.
      finish_stream_ = true;
      work_cv_.notify_all();
      idle_cv_.wait(l, [&] { return stream_finished_ || !device_open_.load(std::memory_order_relaxed); });
    }
  }
  return Close(/*whole_timeline=*/true);
}

bool TCWSend::EmptyLocked() const {
  return read_index_.load(std::memory_order_relaxed) == write_index_.load(std::memory_order_relaxed);
}

QueuedElement TCWSend::FrontLocked() const { return ring_[read_index_.load(std::memory_order_relaxed)]; }

void TCWSend::RetireLocked() {
  // Only now does the element's slot count as free.
  const int r = read_index_.load(std::memory_order_relaxed);
  read_index_.store((r + 1) % kRingSize, std::memory_order_release);
  while (!waiting_.empty() && FreeCount() > 2) {
    StoreLocked(waiting_.front());
    waiting_.pop_front();
  }
  idle_cv_.notify_all();
}

void TCWSend::Execute() {
  // A worker that wakes late on a busy machine writes its tone late; where
  // the system allows, ordinary work (a compiler, a browser) yields to it.
  TryRealtimePriority();
  std::unique_lock<std::mutex> l(queue_lock_);
  const auto has_work = [&] {
    return terminate_ || (device_open_.load(std::memory_order_relaxed) &&
                          (!EmptyLocked() || (stream_ && finish_stream_ && !stream_finished_)));
  };
  for (;;) {
    if (feed_.CommitBy()) {
      // The playback's first buffers are written but not yet committed:
      // wait a little for more of the text before the output starts.
      if (!work_cv_.wait_until(l, *feed_.CommitBy(), has_work)) {
        if (device_open_.load(std::memory_order_relaxed)) {
          playing_ = true;  // a device call: CloseDevice waits for it
          l.unlock();
          feed_.CommitWritten();
          l.lock();
          playing_ = false;
          idle_cv_.notify_all();
        } else {
          feed_.ResetCommit();
        }
        continue;
      }
    } else {
      work_cv_.wait(l, has_work);
    }
    if (terminate_) return;
    if (stream_) {
      playing_ = true;
      stream_->Run(l, *this);
      playing_ = false;
      idle_cv_.notify_all();
      continue;
    }
    // Take the element; play it without the lock.
    const Slot slot = FrontLocked();
    playing_ = true;
    l.unlock();
    buffers_.Play(slot);
    l.lock();
    playing_ = false;
    timeline_end_ = timeline_.Cursor();
    RetireLocked();
    if (EmptyLocked()) timeline_.RanDry();  // the next element starts afresh
  }
}

bool TCWSend::StopAskedLocked() const {
  return terminate_ || !device_open_.load(std::memory_order_relaxed);
}

bool TCWSend::FinishAskedLocked() const { return finish_stream_; }

void TCWSend::FinishedLocked() { stream_finished_ = true; }

void TCWSend::WrittenLocked(TimePoint end) {
  timeline_end_ = end;
  idle_cv_.notify_all();
}

bool TCWSend::MoreToDoLocked() const {
  return StopAskedLocked() || (finish_stream_ && !stream_finished_) || !EmptyLocked();
}

void TCWSend::WaitIdle(std::unique_lock<std::mutex>& l) {
  playing_ = false;
  idle_cv_.notify_all();
  work_cv_.wait(l, [&] { return MoreToDoLocked(); });
  playing_ = true;
}

bool TCWSend::WaitBriefly(std::unique_lock<std::mutex>& l, std::chrono::milliseconds at_most) {
  return work_cv_.wait_for(l, at_most, [&] { return MoreToDoLocked(); });
}

std::optional<SoundingToken> TCWSend::SoundingAt(TimePoint card_time) const {
  // The log holds write times; a tone sounds the device's output delay later.
  // Until that is known, the playback has not begun to sound.
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  if (!delay) return std::nullopt;
  std::optional<SoundingToken> token = timeline_.Log().TokenAt(card_time - *delay);
  if (token) token->start += *delay;
  return token;
}

std::optional<SoundingToken> TCWSend::NextSoundingAfter(TimePoint card_time) const {
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  if (!delay) return std::nullopt;
  std::optional<SoundingToken> token = timeline_.Log().NextTokenAfter(card_time - *delay);
  if (token) token->start += *delay;
  return token;
}

std::optional<TimePoint> TCWSend::LastToneEnd() const {
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  const std::optional<SoundingTone> tone = timeline_.Log().LastTone();
  if (!delay || !tone) return std::nullopt;
  return tone->end + *delay;
}

TimePoint TCWSend::StopPoint(TimePoint card_time) const {
  const std::optional<DeviceClock::duration> delay = device_->OutputDelay();
  if (!delay) return card_time;  // nothing has sounded yet
  const std::optional<SoundingTone> tone = timeline_.Log().ToneAt(card_time - *delay);
  return tone ? tone->end + *delay : card_time;
}

}  // namespace vellicord
