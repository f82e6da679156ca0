#include "playback/portaudio_device.h"

#include "playback/pace_tracker.h"
#include "playback/portaudio_process.h"
#include "playback/realtime.h"

#include <pa_linux_alsa.h>
#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vellicord {
namespace {

// Buffers written and not yet wholly rendered: everything the sender writes
// ahead, at the shortest elements.
constexpr int kQueueSlots = 256;
constexpr unsigned long kFramesPerCallback = 256;
// Live sending has two reserves against a machine that stops our threads now
// and then (a virtual machine's host sometimes stops a whole processor for
// 100 ms and more, real-time priority or not):
// - the stream's buffer, rendered ahead from the tones the sender has
//   written, carries the sound over a stall of the callback and of the sound
//   server's client thread;
// - the sender writes its tones further ahead still, so that its worker and
//   the completion timer may wake late and the callback still finds them.
// Neither delays the first tone: every playback opens a stream of its own,
// and its first callbacks render the first tones at once.
// The callbacks fill the buffer in bursts, so it is at its lowest about one
// burst below its latency when a stall begins. Beside two compile loops the
// callbacks stopped for up to 200 ms; a 120 ms buffer ran dry at 137 ms.
constexpr double kStreamLatencyS = 0.200;
// The callback renders up to about 1.3 times the stream's latency ahead of
// the speaker (measured through ALSA and PulseAudio), plus a margin.
constexpr double kRenderAheadPerLatency = 1.3;
constexpr double kRenderAheadMarginS = 0.015;
// How much further ahead than the stream renders the sender writes.
constexpr double kWakeSlackS = 0.25;
// A stream closed without a cut runs this long (s) before it is stopped.
constexpr double kPlayOutS = 0.2;
// A stream whose callback has not run for this long is not playing: the
// completions of its buffers are held back until it runs again.
constexpr double kSilentStreamS = 0.3 + 2 * kStreamLatencyS;

double SecondsNow() {
  return std::chrono::duration<double>(DeviceClock::now().time_since_epoch()).count();
}

}  // namespace

// Shared between Write (the producer) and the PortAudio callback (the
// consumer): a fixed queue of scheduled buffers and the frame clock.
//
// The device's clock is the sound card's: frame F sounds at card time
// origin0 + F / 44100 s, so whatever the sender schedules on this clock comes
// out frame-exact. Card time runs beside the system's monotonic clock at an
// offset. Both are kept up to date by the callback:
// - origin0 is first taken from the host's report of when the callback's
//   first frame will sound, once the stream has primed its buffers;
// - from then on the callbacks' pace tells the rest (PaceTracker): the card's
//   clock drifting against the system's moves the offset; the output running
//   dry, so that it sounds later, moves origin0, so that the following tones
//   fall back onto their times and the card's clock again tells when the
//   sound ends.
//   (A sound server's delay reports wander by a few ms over a minute while
//   the sound does not, so they are not followed.)
struct PortAudioDevice::Impl {
  explicit Impl(Shared* s) : shared(s) {}
  Shared* const shared;  // the device's, outlives every stream

  struct Scheduled {
    const std::int16_t* data;
    std::int64_t frames;
    double start_card_s;       // card time of its first frame
    std::int64_t start_frame;  // resolved by the callback
    bool resolved;
  };
  // Prepared buffers are copied: the stream reads a buffer until its last
  // frame has been rendered, which may be after the sender has unprepared
  // it, so the caller's memory may be gone by then. A copy is released once
  // unprepared and no scheduled buffer can refer to it (Prepare, Unprepare;
  // never the callback).
  struct Copy {
    std::vector<std::int16_t> samples;
    bool released = false;
  };
  std::vector<std::unique_ptr<Copy>> copies;
  void PruneCopies() {
    if (head.load(std::memory_order_relaxed) != tail.load(std::memory_order_acquire)) return;
    std::erase_if(copies, [](const std::unique_ptr<Copy>& c) { return c->released; });
  }

  std::array<Scheduled, kQueueSlots> queue{};
  // WriteFrames' copies: queue slot i plays from its own kMaxWriteFrames
  // here, which is free again once the callback has moved past the slot.
  std::vector<std::int16_t> frame_store = std::vector<std::int16_t>(kQueueSlots * kMaxWriteFrames * 2);
  std::atomic<std::uint32_t> head{0};  // written by Write
  std::atomic<std::uint32_t> tail{0};  // written by the callback
  int priming_callbacks = 16;  // while the stream fills its buffers
  // Callback-only state.
  double origin0_s = 0;  // monotonic s when frame 0 sounds, as first reported
  std::int64_t frames_rendered = 0;
  int callbacks = 0;
  PaceTracker pace;
  // A callback that comes less than this (s) before the frames rendered so
  // far run out may have let the output run dry: the sound server takes
  // them some time before they sound. Set by OpenStream.
  double dry_margin_s = 0;
  std::int64_t playback_shift = 0;  // frames the playback starts late by
  bool placed_any = false;          // a buffer has been given its frames
  // Set by Open, taken by the callback with the playback's first buffer.
  std::atomic<bool> new_playback{true};

  // Set by Cut: the callback plays silence and drops every buffer queued;
  // cleared by Open.
  std::atomic<bool> dropping{false};

  void UpdateClock(const PaStreamCallbackTimeInfo* time) {
    const double now = SecondsNow();
    const double frame_time = static_cast<double>(frames_rendered) / kFrameRate;
    const int k = callbacks++;
    if (k < priming_callbacks) {
      // Frames already placed keep the mapping they were placed by.
      if (placed_any) return;
      // Where the host does not say, a fresh stream sounds what it renders
      // first at once.
      const double ahead = time && time->outputBufferDacTime > 0 && time->currentTime > 0
                               ? time->outputBufferDacTime - time->currentTime
                               : 0;
      origin0_s = now + std::max(0.0, ahead) - frame_time;
      return;
    }
    const PaceTracker::Change c = pace.Add(now - frame_time);
    origin0_s += c.step_s;
    if (c.drift_s != 0) {
      shared->offset_s.store(shared->offset_s.load(std::memory_order_relaxed) + c.drift_s,
                             std::memory_order_relaxed);
    }
  }

  int Callback(std::int16_t* out, unsigned long n, const PaStreamCallbackTimeInfo* time,
               PaStreamCallbackFlags flags) {
    const double now_s = SecondsNow();
    // While the stream fills its buffers it has nothing to run dry of.
    if (callbacks >= priming_callbacks) {
      const bool underflow = flags & paOutputUnderflow;
      if (underflow) shared->underruns.fetch_add(1, std::memory_order_relaxed);
      // The frames rendered so far sound until then, by the clock as it
      // stands; a callback that comes (nearly) that late may have come too
      // late, whether the host says so or not.
      const double rendered_until_s = origin0_s + static_cast<double>(frames_rendered) / kFrameRate;
      if (underflow || now_s > rendered_until_s - dry_margin_s) pace.Stalled();
    }
    shared->last_callback_s.store(now_s, std::memory_order_relaxed);
    UpdateClock(time);
    std::memset(out, 0, n * 2 * sizeof(std::int16_t));
    const std::int64_t first = frames_rendered;
    const std::int64_t end = first + static_cast<std::int64_t>(n);
    std::uint32_t t = tail.load(std::memory_order_relaxed);
    const std::uint32_t h = head.load(std::memory_order_acquire);
    if (dropping.load(std::memory_order_acquire)) {
      tail.store(h, std::memory_order_release);
      frames_rendered = end;
      return paContinue;
    }
    for (std::uint32_t i = t; i != h; ++i) {
      Scheduled& s = queue[i % kQueueSlots];
      if (!s.resolved) {
        const std::int64_t planned = std::llround((s.start_card_s - origin0_s) * kFrameRate);
        if (new_playback.exchange(false, std::memory_order_acq_rel)) {
          // The first tone of a playback has no tone before it to keep time
          // with: it falls on the stream's first frame, and the whole
          // playback is shifted by as much.
          playback_shift = std::max<std::int64_t>(0, first - planned);
          shared->playback_shift.store(playback_shift, std::memory_order_release);
        }
        const std::int64_t at = planned + playback_shift;
        placed_any = true;
        // A buffer that arrives too late starts now, whole, rather than clipped.
        s.start_frame = std::max(at, first);
        s.resolved = true;
      }
      const std::int64_t from = std::max(first, s.start_frame);
      const std::int64_t to = std::min(end, s.start_frame + s.frames);
      if (from < to) {
        std::memcpy(out + 2 * (from - first), s.data + 2 * (from - s.start_frame),
                    static_cast<std::size_t>(to - from) * 2 * sizeof(std::int16_t));
      }
      if (s.start_frame + s.frames <= end && i == t) ++t;  // finished, in order
    }
    tail.store(t, std::memory_order_release);
    frames_rendered = end;
    // The start time that falls on the next frame to render.
    shared->render_end_s.store(origin0_s + static_cast<double>(end - playback_shift) / kFrameRate,
                               std::memory_order_release);
    return paContinue;
  }
};

namespace {

int StreamCallback(const void*, void* output, unsigned long frames,
                   const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags,
                   void* user) {
  auto* impl = static_cast<PortAudioDevice::Impl*>(user);
  const auto start = std::chrono::steady_clock::now();
  const int rc = impl->Callback(static_cast<std::int16_t*>(output), frames, time, flags);
  impl->shared->callback_times.Add(std::chrono::steady_clock::now() - start);
  return rc;
}

}  // namespace

PortAudioDevice::PortAudioDevice() : impl_(std::make_unique<Impl>(&shared_)) {
  // Probing the sound system takes tens of ms, and so does the first stream
  // (it loads the output's plugins and connects to the sound server): both
  // now, not at the first Play. A failure shows at Open.
  if (EnsurePortAudio() == paNoError) {
    std::lock_guard<std::mutex> pa(PaLock());
    if (OpenStream(0) == paNoError) {
      Pa_CloseStream(static_cast<PaStream*>(stream_));
      stream_ = nullptr;
    }
  }
  timer_ = std::thread([this] { TimerLoop(); });
  closer_ = std::thread([this] { CloserLoop(); });
}

PortAudioDevice::~PortAudioDevice() {
  if (stream_) Close();
  {
    std::lock_guard<std::mutex> l(closer_mu_);
    closer_stop_ = true;
  }
  closer_cv_.notify_all();
  closer_.join();
  {
    std::lock_guard<std::mutex> l(timer_mu_);
    timer_stop_ = true;
  }
  timer_cv_.notify_all();
  timer_.join();
}

// A closed stream is stopped and closed here, off the caller's thread.
void PortAudioDevice::CloserLoop() {
  std::unique_lock<std::mutex> l(closer_mu_);
  for (;;) {
    // Even at destruction, a stream plays out what it holds.
    if (!closing_.empty() && DeviceClock::now() >= closing_.front().close_at) {
      Closing gone = std::move(closing_.front());
      closing_.pop_front();
      l.unlock();
      {
        std::lock_guard<std::mutex> pa(PaLock());
        // Drop rather than wait for it to play (it never does on an output
        // that has stopped).
        Pa_AbortStream(static_cast<PaStream*>(gone.stream));
        Pa_CloseStream(static_cast<PaStream*>(gone.stream));
      }
      gone.impl.reset();  // the stream that called into it is gone
      l.lock();
      continue;
    }
    if (closing_.empty()) {
      if (closer_stop_) return;
      closer_cv_.wait(l);
    } else {
      closer_cv_.wait_until(l, closing_.front().close_at);
    }
  }
}

int PortAudioDevice::Open(unsigned device_id, std::function<void()> on_done) {
  if (stream_) return paDeviceUnavailable;
  {
    std::lock_guard<std::mutex> l(timer_mu_);
    on_done_ = std::move(on_done);
    cut_ = false;
    flushed_ = 0;
  }
  if (PaError rc = EnsurePortAudio(); rc != paNoError) return rc;
  std::lock_guard<std::mutex> pa(PaLock());
  int rc;
  {
    // The sound server's client library starts its I/O thread while the
    // stream opens; it inherits this thread's scheduling. Starved on a busy
    // machine, it lets the server's buffer run dry (a torn tone, a step in
    // the rhythm), so it gets real-time priority where the system grants it.
    ScopedRealtimePriority realtime;
    rc = OpenStream(device_id);
  }
  if (rc != paNoError) return rc;
  // A real-time callback thread where the system allows it: a late callback
  // is a gap in the sound.
  if (Pa_GetHostApiInfo(Pa_GetDefaultHostApi())->type == paALSA) {
    PaAlsa_EnableRealtimeScheduling(static_cast<PaStream*>(stream_), 1);
  }
  // The stream starts at the first Commit: the sender makes it once it has
  // written as far ahead as it writes, beyond what the first callbacks
  // render at once (a tone written after the start would miss its frames).
  started_.store(false, std::memory_order_release);
  start_error_.store(paNoError, std::memory_order_release);
  shared_.render_end_s.store(0, std::memory_order_release);  // nothing rendered yet
  return paNoError;
}

void PortAudioDevice::Commit() {
  std::lock_guard<std::mutex> pa(PaLock());
  StartLocked();
}

// Needs PaLock.
void PortAudioDevice::StartLocked() {
  if (!stream_ || started_.load(std::memory_order_acquire)) return;
  shared_.last_callback_s.store(SecondsNow());  // it has had no chance yet
  started_.store(true, std::memory_order_release);
  // A failure is the answer to the next Write; a stream that starts and
  // never plays shows as buffers that never complete.
  start_error_.store(Pa_StartStream(static_cast<PaStream*>(stream_)), std::memory_order_release);
}

// Needs PaLock.
int PortAudioDevice::OpenStream(unsigned device_id) {
  const PaDeviceIndex device = device_id == 0 ? Pa_GetDefaultOutputDevice()
                                              : static_cast<PaDeviceIndex>(device_id - 1);
  if (device == paNoDevice || device >= Pa_GetDeviceCount()) return kNoDevice;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (!info || info->maxOutputChannels < 1) return kNoDevice;

  PaStreamParameters out{};
  out.device = device;
  out.channelCount = 2;
  out.sampleFormat = paInt16;
  out.suggestedLatency = std::max(info->defaultLowOutputLatency, kStreamLatencyS);
  PaStream* stream = nullptr;
  PaError rc = PaQuietly([&] {
    return Pa_OpenStream(&stream, nullptr, &out, kFrameRate, kFramesPerCallback, paClipOff,
                         StreamCallback, impl_.get());
  });
  if (rc != paNoError) return rc;
  const PaStreamInfo* si = Pa_GetStreamInfo(stream);
  const double latency_s = si ? si->outputLatency : kStreamLatencyS;
  render_ahead_s_.store(kRenderAheadPerLatency * latency_s + kRenderAheadMarginS);
  impl_->dry_margin_s = latency_s / 4;
  shared_.playback_shift.store(-1, std::memory_order_release);  // not placed yet
  // The first callbacks fill the buffer at once; the pace means nothing yet.
  impl_->priming_callbacks =
      16 + static_cast<int>(2 * latency_s * kFrameRate / kFramesPerCallback);
  stream_ = stream;
  return paNoError;
}

DeviceClock::duration PortAudioDevice::WriteAhead() const {
  return SecondsToDuration(render_ahead_s_.load() + kWakeSlackS);
}

TimePoint PortAudioDevice::EarliestStart() const {
  const TimePoint now = Now();
  if (!started_.load(std::memory_order_acquire)) return now;
  const double end_s = shared_.render_end_s.load(std::memory_order_acquire);
  const TimePoint end = TimePoint(SecondsToDuration(end_s)) + FramesToDuration(kFramesPerCallback);
  return std::max(now, end);
}

std::optional<DeviceClock::duration> PortAudioDevice::OutputDelay() const {
  const std::int64_t shift = shared_.playback_shift.load(std::memory_order_acquire);
  if (shift < 0) return std::nullopt;
  return SecondsToDuration(static_cast<double>(shift) / kFrameRate);
}

DeviceClock::duration PortAudioDevice::Offset() const {
  return SecondsToDuration(shared_.offset_s.load(std::memory_order_relaxed));
}

TimePoint PortAudioDevice::Now() const { return DeviceClock::now() - Offset(); }

TimePoint PortAudioDevice::ToSystem(TimePoint card_time) const { return card_time + Offset(); }

void PortAudioDevice::SleepUntil(TimePoint when) { std::this_thread::sleep_until(ToSystem(when)); }

int PortAudioDevice::Prepare(DeviceBuffer& buffer) {
  if (!stream_) return kNotOpen;
  impl_->PruneCopies();
  auto copy = std::make_unique<Impl::Copy>();
  copy->samples.assign(buffer.data, buffer.data + 2 * buffer.frames);
  buffer.device_handle = copy.get();
  impl_->copies.push_back(std::move(copy));
  buffer.prepared = true;
  return paNoError;
}

int PortAudioDevice::Write(DeviceBuffer& buffer, TimePoint start) {
  if (!stream_) return kNotOpen;
  const auto* copy = static_cast<const Impl::Copy*>(buffer.device_handle);
  if (!buffer.prepared || !copy) return kNotPrepared;
  return Schedule(copy->samples.data(), buffer.frames, start, false);
}

int PortAudioDevice::WriteFrames(std::span<const std::int16_t> samples, TimePoint start) {
  if (!stream_) return kNotOpen;
  if (samples.size() > 2 * kMaxWriteFrames) return kTooLong;
  return Schedule(samples.data(), samples.size() / 2, start, true);
}

int PortAudioDevice::Schedule(const std::int16_t* data, std::size_t frames, TimePoint start,
                              bool copy) {
  if (const int rc = start_error_.load(std::memory_order_acquire); rc != paNoError) return rc;
  {
    std::lock_guard<std::mutex> l(timer_mu_);
    if (cut_) {
      ++flushed_;  // dropped: it completes at once
    } else {
      const std::uint32_t h = impl_->head.load(std::memory_order_relaxed);
      if (h - impl_->tail.load(std::memory_order_acquire) >= kQueueSlots) return kQueueFull;
      if (copy) {
        // The slot is free, and so is its part of the store.
        std::int16_t* store = impl_->frame_store.data() + (h % kQueueSlots) * kMaxWriteFrames * 2;
        std::memcpy(store, data, frames * 2 * sizeof(std::int16_t));
        data = store;
      }
      const double start_s = std::chrono::duration<double>(start.time_since_epoch()).count();
      impl_->queue[h % kQueueSlots] = {data, static_cast<std::int64_t>(frames), start_s, 0,
                                       false};  // card time
      impl_->head.store(h + 1, std::memory_order_release);
      deadlines_.push_back(start + FramesToDuration(frames));
    }
  }
  timer_cv_.notify_all();
  return paNoError;
}

int PortAudioDevice::Unprepare(DeviceBuffer& buffer) {
  if (!stream_) return kNotOpen;
  if (auto* copy = static_cast<Impl::Copy*>(buffer.device_handle)) copy->released = true;
  impl_->PruneCopies();
  buffer.device_handle = nullptr;
  buffer.prepared = false;
  return paNoError;
}

void PortAudioDevice::Cut() {
  {
    // Whatever is queued or still written until the next Open is dropped
    // and completes at once, so the sender waits for nothing that never
    // sounds.
    std::lock_guard<std::mutex> l(timer_mu_);
    cut_ = true;
    flushed_ += deadlines_.size();
    deadlines_.clear();
  }
  timer_cv_.notify_all();
  std::lock_guard<std::mutex> pa(PaLock());
  if (!stream_) return;
  // The stream stops at once, losing what it had rendered ahead of the card.
  impl_->dropping.store(true, std::memory_order_release);
  if (started_.load(std::memory_order_acquire)) Pa_AbortStream(static_cast<PaStream*>(stream_));
}

int PortAudioDevice::Close() {
  if (!stream_) return kNotOpen;
  // The stream is stopped and closed in the background (only silence is
  // left in it now), so that Close returns at once.
  {
    // A stream that was not cut plays out what the sound server still holds
    // (it may play a little behind the card's clock) before it is stopped.
    std::lock_guard<std::mutex> l(closer_mu_);
    const bool cut = impl_->dropping.load(std::memory_order_acquire);
    closing_.push_back({stream_, std::move(impl_),
                        DeviceClock::now() + SecondsToDuration(cut ? 0 : kPlayOutS)});
  }
  closer_cv_.notify_all();
  stream_ = nullptr;
  impl_ = std::make_unique<Impl>(&shared_);
  {
    // A closed device reports nothing more: a completion still due (of a
    // buffer whose stream had stopped) must not reach the next Open.
    std::lock_guard<std::mutex> l(timer_mu_);
    deadlines_.clear();
    flushed_ = 0;
  }
  return paNoError;
}

std::string PortAudioDevice::ErrorText(int code) const {
  switch (code) {
    case kNotOpen: return "the sound device is not open";
    case kQueueFull: return "too many buffers queued";
    case kNoDevice: return "no sound output device found";
    case kNotPrepared: return "the buffer is not prepared";
    case kTooLong: return "too many frames at once";
    default: {
      std::lock_guard<std::mutex> pa(PaLock());
      return Pa_GetErrorText(static_cast<PaError>(code));
    }
  }
}

void PortAudioDevice::TimerLoop() {
  TryRealtimePriority();  // a late completion is a late next tone
  std::unique_lock<std::mutex> l(timer_mu_);
  for (;;) {
    if (timer_stop_) return;
    if (flushed_ > 0) {  // dropped by Cut: complete at once
      --flushed_;
      auto done = on_done_;
      l.unlock();
      if (done) done();
      l.lock();
      continue;
    }
    if (deadlines_.empty()) {
      timer_cv_.wait(l);
      continue;
    }
    const TimePoint due = deadlines_.front();  // card time
    if (Now() < due) {
      timer_cv_.wait_until(l, ToSystem(due));
      continue;
    }
    if (SecondsNow() - shared_.last_callback_s.load(std::memory_order_relaxed) > kSilentStreamS) {
      // The stream is not playing: this buffer has not sounded. Hold the
      // completion back until it plays again; the sender gives up after a
      // while and reports the output dead.
      timer_cv_.wait_for(l, std::chrono::milliseconds(10));
      continue;
    }
    deadlines_.pop_front();
    auto done = on_done_;
    l.unlock();
    if (done) done();  // outside the lock
    l.lock();
  }
}

}  // namespace vellicord
