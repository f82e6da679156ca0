#include "app/playback_driver.h"

#include <algorithm>
#include <chrono>

#include <QtConcurrent/QtConcurrentRun>

#include "app/memo_text.h"

namespace vellicord {

PlaybackDriver::PlaybackDriver(const CodeTable& table, std::unique_ptr<AudioDevice> device,
                               QObject* parent)
    : QObject(parent),
      sender_(std::make_unique<TCWSend>(
          table, std::move(device),
          [this](const std::string& message) {
            // Any thread (never under the sender's lock): post, never wait.
            const int play = play_.load();
            QMetaObject::invokeMethod(
                this, [this, play, text = QString::fromStdString(message)] { OnReport(play, text); },
                Qt::QueuedConnection);
          })),
      feeder_(*sender_) {
  job_thread_.setMaxThreadCount(1);
  job_thread_.setExpiryTimeout(-1);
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
    emit Progress(CounterText(token->end_char, feeder_.Total()));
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
  job_.setFuture(QtConcurrent::run(&job_thread_, std::move(job)));
}

void PlaybackDriver::JobFinished() {
  auto then = std::move(then_);
  then_ = nullptr;
  if (then) then();
}

void PlaybackDriver::PlayVoice(std::shared_ptr<const AnswerSound> sound) {
  if (state_ != State::Idle || !sound) return;
  Play({}, KeyingCopy{});
  voice_alone_ = std::move(sound);
}

void PlaybackDriver::Play(std::string text, const KeyingCopy& keying,
                          const BandConditions& conditions, std::vector<SnrChange> snr_changes,
                          AnswerVoice* voice, const SpokenAnswers& answers) {
  if (state_ != State::Idle) return;
  // Idle: the device is closed and no job runs.
  sender_->SetAnswers(voice, answers);
  voice_alone_.reset();
  ++play_;
  error_shown_ = false;
  stop_requested_ = false;
  feeder_.Start(std::move(text));
  SetState(State::Opening);
  RunJob([this, keying, conditions, changes = std::move(snr_changes)]() mutable {
           sender_->OpenDevice(0, keying, conditions, std::move(changes));
         },
         [this] {
           if (stop_requested_) {
             Close(false);
             return;
           }
           SetState(State::Playing);
           if (voice_alone_) sender_->PutAnswer(std::move(voice_alone_));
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
           if (drain) emit Progress(CounterText(feeder_.Total(), feeder_.Total()));
           SetState(State::Idle);
         });
}

void PlaybackDriver::TimerSendTimer() {
  if (state_ != State::Playing) return;
  // Everything handed over and played: close without waiting here.
  if (feeder_.Tick()) Close(true);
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
