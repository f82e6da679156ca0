/*
 * Plays a RunSession, or a span of one rendered beforehand, on an audio device from a worker
 * thread. Start and Replay build the object and Open starts the stream; Work then takes mono
 * blocks from NextBlock, fades them out after a stop and writes them as stereo through feed_. The
 * worker and the callers share the session under mu_. A replay has no session, so keying and
 * sending do nothing there. Stop joins the worker before the device is closed.
 */
#include "runner/live_run.h"

#include <algorithm>
#include <chrono>

namespace vellicord {

namespace {
// The stream ends with the band faded out over this long.
constexpr double kFadeOutMs = 200;
}  // namespace

std::unique_ptr<LiveRun> LiveRun::Start(AudioDevice& device, std::unique_ptr<RunSession> session,
                                        std::vector<std::string>* messages) {
  if (!session) return nullptr;
  std::unique_ptr<LiveRun> live(new LiveRun(device, std::move(session)));
  if (!live->Open(messages)) return nullptr;
  return live;
}

// The whole span is rendered into replay_ before Open starts the worker, which is why NextBlock
// can read it without a lock.
std::unique_ptr<LiveRun> LiveRun::Replay(AudioDevice& device, const RunSessionSetup& setup, const CodeTable& table,
                                         const std::vector<Transmission>& keyed, const std::vector<KeySpan>& hand,
                                         double from_ms, double to_ms, std::vector<std::string>* messages) {
  std::unique_ptr<LiveRun> live(new LiveRun(device, nullptr));
  const BandFrames keep = [&](std::span<const std::int16_t> f) {
    live->replay_.insert(live->replay_.end(), f.begin(), f.end());
    return true;
  };
  if (!ReplaySpan(setup, table, keyed, hand, from_ms, to_ms, keep, messages)) return nullptr;
  if (!live->Open(messages)) return nullptr;
  return live;
}

bool LiveRun::Open(std::vector<std::string>* messages) {
  const std::function<void()> on_done = feed_.BeginPlayback();
  if (const int rc = device_.Open(0, on_done); rc != AudioDevice::kOk) {
    if (messages) messages->push_back("Open " + device_.ErrorText(rc));
    stopped_ = true;  // nothing to close
    return false;
  }
  open_.store(true, std::memory_order_release);
  const DeviceClock::duration ahead = device_.WriteAhead();
  // A device that buffers ahead can't sound a frame at once, so time zero is then the earliest
  // moment it can play.
  start_ = ahead > DeviceClock::duration::zero() ? device_.EarliestStart() : device_.Now();
  // Key events must fall after the frames already rendered: those written ahead, the block Work
  // renders before it sleeps, and 5 ms to spare. With 100 ms ahead and a block of 10 ms the lead
  // would be 115 ms.
  key_lead_ms_ = std::chrono::duration<double, std::milli>(ahead + FramesToDuration(kBlockFrames)).count() + 5;
  // Started last, because Work reads start_ and feed_ at once.
  worker_ = std::thread([this] { Work(); });
  return true;
}

void LiveRun::NextBlock(std::span<std::int16_t> out) {
  if (session_) {
    std::lock_guard<std::mutex> l(mu_);
    session_->Render(out);
    return;
  }
  // The replay's last block is filled up with silence: with 100 frames left and room for 256, 100
  // are copied and 156 zeroed.
  const std::size_t n = std::min(out.size(), replay_.size() - replay_at_);
  std::copy_n(replay_.begin() + static_cast<std::ptrdiff_t>(replay_at_), n, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), std::int16_t{0});
  replay_at_ += n;
}

LiveRun::LiveRun(AudioDevice& device, std::unique_ptr<RunSession> session)
    : device_(device),
      session_(std::move(session)),
      report_([this](const std::string& m) { messages_.push_back(m); }),
      feed_(device_, report_, open_) {}

LiveRun::~LiveRun() { Stop(); }

double LiveRun::NowMs() const {
  return std::chrono::duration<double, std::milli>(device_.Now() - start_).count();
}

double LiveRun::KeyMs() const { return NowMs() + key_lead_ms_; }

BandMix::Keyed LiveRun::SendText(std::string_view text) {
  if (!session_) {
    return {};
  }
  std::lock_guard<std::mutex> l(mu_);
  return session_->SendText(text, session_->NowMs());
}

void LiveRun::StopSending() {
  if (!session_) return;
  std::lock_guard<std::mutex> l(mu_);
  // What sounds now is what the stream plays now: the frames written ahead
  // of it are already keyed.
  session_->StopSending(NowMs());
}

bool LiveRun::Sending() const {
  if (!session_) return false;
  std::lock_guard<std::mutex> l(mu_);
  return session_->Sending();
}

void LiveRun::KeyDown() { KeyAt(true, KeyMs()); }

void LiveRun::KeyUp() { KeyAt(false, KeyMs()); }

// t_ms is on NowMs's scale. Down and up get the same lead, so a mark keeps its length: with a lead
// of 115, 2000 to 2060 becomes 2115 to 2175.
void LiveRun::KeyDownAt(double t_ms) { KeyAt(true, t_ms + key_lead_ms_); }

void LiveRun::KeyUpAt(double t_ms) { KeyAt(false, t_ms + key_lead_ms_); }

void LiveRun::KeyAt(bool down, double at) {
  if (!session_) return;
  std::lock_guard<std::mutex> l(mu_);
  if (down) {
    session_->KeyDown(at);
    // Only the first key-down since the last SentKeyed counts, while each key-up replaces the one
    // before, so the two span the whole text.
    if (!key_first_down_ms_) key_first_down_ms_ = std::max(at, session_->NowMs());
  } else {
    session_->KeyUp(at);
    key_last_up_ms_ = std::max(at, session_->NowMs());
  }
}

void LiveRun::SentKeyed(std::string_view text) {
  if (!session_) return;
  std::lock_guard<std::mutex> l(mu_);
  const double start = key_first_down_ms_.value_or(session_->NowMs());
  // key_last_up_ms_ is not reset and may be from an earlier text: a start of 5000 with an old
  // key-up at 4200 gives 5000 to 5000, not a negative span.
  session_->SentKeyed(text, start, std::max(start, key_last_up_ms_));
  key_first_down_ms_.reset();
}

void LiveRun::SentKeyed(std::string_view text, double first_down_ms, double last_up_ms) {
  if (!session_) return;
  std::lock_guard<std::mutex> l(mu_);
  session_->SentKeyed(text, first_down_ms + key_lead_ms_, std::max(first_down_ms, last_up_ms) + key_lead_ms_);
  key_first_down_ms_.reset();
}

// Returns copies made under the lock, as the worker may go on changing the session. With ten
// events and first at 7, the last three come back.
std::vector<RunnerEvent> LiveRun::EventsSince(std::size_t first) const {
  if (!session_) return {};
  std::lock_guard<std::mutex> l(mu_);
  const std::vector<RunnerEvent>& all = session_->Run().Events();
  if (first >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
}

bool LiveRun::Finished() const {
  if (!session_) return !Playing();
  std::lock_guard<std::mutex> l(mu_);
  return session_->Finished();
}

void LiveRun::Work() {
  std::vector<std::int16_t> mono(kBlockFrames);
  std::vector<std::int16_t> frames(2 * kBlockFrames);
  std::int64_t written = 0;
  // Negative means no fade has begun, zero that it is complete.
  std::int64_t fade_left = -1;  // frames of the fade-out still to write
  const auto fade_frames = static_cast<std::int64_t>(kFadeOutMs * kFrameRate / 1000);
  while (!feed_.Failed()) {
    if (fade_left < 0 && stop_.load()) fade_left = fade_frames;
    if (fade_left == 0) break;
    // A session has no such end here: it is rendered until a stop or a failed write.
    if (!session_ && replay_at_ == replay_.size()) break;  // played whole
    NextBlock(mono);
    for (std::size_t i = 0; i < kBlockFrames; ++i) {
      std::int16_t v = mono[i];
      if (fade_left >= 0) {
        // The gain falls in a straight line from 1, through 0.5 halfway, and is held at 0 where
        // the fade ends inside a block.
        const double g = static_cast<double>(std::max<std::int64_t>(fade_left - static_cast<std::int64_t>(i), 0)) /
                         static_cast<double>(fade_frames);
        v = static_cast<std::int16_t>(std::lrint(v * g));
      }
      frames[2 * i] = frames[2 * i + 1] = v;
    }
    if (fade_left >= 0) fade_left = std::max<std::int64_t>(0, fade_left - static_cast<std::int64_t>(kBlockFrames));
    // Counted from the frames written, not from the clock, so late wake-ups don't add up to gaps
    // between blocks.
    const TimePoint at = start_ + FramesToDuration(static_cast<std::size_t>(written));
    if (feed_.CommitDue()) feed_.CommitWritten();
    feed_.SleepUntilDue(at);
    if (!feed_.WriteBuffer(nullptr, frames, at, "RunnerWrite ")) break;
    written += static_cast<std::int64_t>(kBlockFrames);
  }
  // A stream that ended before a commit fell due still has its blocks committed.
  if (!feed_.Committed()) feed_.CommitWritten();
  done_.store(true);
}

std::vector<std::string> LiveRun::Stop() {
  if (stopped_) return {};
  stopped_ = true;
  stop_.store(true);
  // Waits out the fade. report_ appends to messages_ without a lock, so they are taken only after
  // this.
  if (worker_.joinable()) worker_.join();
  Messages messages = std::move(messages_);
  feed_.AwaitCompletions(messages);
  open_.store(false, std::memory_order_release);
  if (const int rc = device_.Close(); rc != AudioDevice::kOk) feed_.Collect(messages, "Close ", rc);
  return messages;
}

}  // namespace vellicord
