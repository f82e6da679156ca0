#include "app/playback_driver.h"

#include <algorithm>
#include <chrono>

#include <QtConcurrent/QtConcurrentRun>

#include "app/memo_text.h"
#include "model/text.h"

namespace vellicord {

PlaybackDriver::PlaybackDriver(const CodeTable& table, std::unique_ptr<AudioDevice> device,
                               QObject* parent)
    : QObject(parent), table_(table) {
  sender_ = std::make_unique<TCWSend>(
      table, std::move(device), [this](const std::string& message) {
        // Any thread (never under the sender's lock): post, never wait.
        const int play = play_.load();
        QMetaObject::invokeMethod(
            this, [this, play, text = QString::fromStdString(message)] { OnReport(play, text); },
            Qt::QueuedConnection);
      });
  timer_.setInterval(10);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &PlaybackDriver::TimerSendTimer);
  mark_timer_.setSingleShot(true);
  mark_timer_.setTimerType(Qt::PreciseTimer);
  connect(&mark_timer_, &QTimer::timeout, this, &PlaybackDriver::FollowSound);
  connect(&job_, &QFutureWatcher<void>::finished, this, &PlaybackDriver::JobFinished);
}

PlaybackDriver::~PlaybackDriver() {
  timer_.stop();
  mark_timer_.stop();
  job_.waitForFinished();
  // The sender closes an open device as it goes.
}

void PlaybackDriver::SetState(State state) {
  state_ = state;
  if (state == State::Idle) {
    mark_timer_.stop();
    if (marked_ >= 0) {
      marked_ = -1;
      emit Sounding(-1, -1);
    }
  }
  emit StateChanged(state);
}

void PlaybackDriver::FollowSound() {
  if (state_ != State::Playing && state_ != State::Closing) return;
  using std::chrono::milliseconds;
  const TimePoint now = sender_->DeviceNow();
  if (const auto token = sender_->SoundingAt(now); token && token->first_char != marked_) {
    marked_ = token->first_char;
    emit Sounding(token->first_char, token->end_char);
    emit Progress(CounterText(token->end_char, total_));
  }
  // Wake as the next token begins (the sender has written it ahead), or
  // look again soon.
  milliseconds wait(10);
  if (const auto next = sender_->NextSoundingAfter(now)) {
    const auto until = std::chrono::ceil<milliseconds>(next->start - now);
    wait = std::clamp(until, milliseconds(0), wait);
  }
  mark_timer_.start(wait);
}

void PlaybackDriver::RunJob(std::function<void()> job, std::function<void()> then) {
  then_ = std::move(then);
  job_.setFuture(QtConcurrent::run(std::move(job)));
}

void PlaybackDriver::JobFinished() {
  auto then = std::move(then_);
  then_ = nullptr;
  if (then) then();
}

void PlaybackDriver::Play(std::string text, const KeyingCopy& keying) {
  if (state_ != State::Idle) return;
  sender_->Keying = keying;  // the device is closed: the sender's copy is ours to set
  ++play_;
  error_shown_ = false;
  stop_requested_ = false;
  text_ = std::move(text);
  pos_ = 0;
  total_ = static_cast<std::int64_t>(CountChars(text_));
  SetState(State::Opening);
  RunJob([this] { sender_->OpenDevice(0); },
         [this] {
           if (stop_requested_) {
             Close(false);
             return;
           }
           SetState(State::Playing);
           timer_.start();
           TimerSendTimer();  // the first character at once, not a tick later
           FollowSound();
         });
}

void PlaybackDriver::Stop() {
  if (state_ == State::Opening) {
    stop_requested_ = true;
    emit StateChanged(state_);
  } else if (state_ == State::Playing) {
    Close(false);
  }
}

void PlaybackDriver::Close(bool drain) {
  timer_.stop();
  SetState(State::Closing);
  RunJob([this, drain] { drain ? sender_->Drain() : sender_->CloseDevice(); },
         [this, drain] {
           // A drain returns once everything has sounded.
           if (drain) emit Progress(CounterText(total_, total_));
           SetState(State::Idle);
         });
}

void PlaybackDriver::TimerSendTimer() {
  if (state_ != State::Playing) return;
  if (pos_ < text_.size()) {
    const std::size_t n = CharLength(text_, pos_);
    // SendChar refuses a character while the ring is short of room; asking
    // first keeps the tick from touching the ring at all then.
    if (sender_->FreeCount() > table_.QueueMargin() &&
        sender_->SendChar(std::string_view(text_).substr(pos_, n)) == 0) {
      pos_ += n;
    }
  }
  // Everything handed over and played: close without waiting here.
  if (pos_ >= text_.size() && sender_->FreeCount() == kRingSize) Close(true);
}

void PlaybackDriver::OnReport(int play, const QString& message) {
  if (play != play_.load() || error_shown_) return;
  error_shown_ = true;
  // Nothing sounds any more: take no further characters, so the counter does
  // not run on as if they were sent. Stopped before the message is shown.
  Stop();
  emit DeviceError(message);
}

}  // namespace vellicord
