// Plays a text live through the sender: Play, Stop and the 10 ms send timer.
//
// The window never waits for the sound: the timer ticks the text feeder,
// which offers one character per tick only when the sender's ring has room
// (the command line's play ticks the same feeder), and the calls that wait for
// the element in play (opening and closing the device, draining the ring)
// run as a job on the driver's one job thread, whose end is posted back.
// That thread lives as long as the driver: a thread made for each playback,
// or several taking turns, would each get an allocator arena of its own
// (glibc makes one for every thread that allocates while the others are in
// use), and what the playback allocates (the band conditions' keying)
// would be spread over more and more arenas that keep their freed memory,
// so the program would grow with every Play and Stop. Meanwhile the
// driver reports itself busy, so the window keeps its controls locked.
//
// States: Idle -> Opening (OpenDevice job) -> Playing (timer) -> Closing
// (Drain or CloseDevice job) -> Idle. Stop while Opening closes as soon as
// the device is open.
//
// What sounds is followed by the sound card's clock, not by what was queued:
// from Playing until Idle a single-shot timer wakes when the next token of
// the text begins to sound (the sender knows it ahead) and reports it
// (Sounding) and the characters sounded so far (Progress).
//
// Threads: every member function and signal, the user-interface thread.
// The sender's error reporter may run on any thread; it only posts.
// The code table is borrowed for each playback, as a save borrows it: under
// band conditions the OpenDevice job copies it on its worker thread. The
// caller keeps it unchanged from Play until Idle; the windows do so by
// holding the sound output over that time (they take it before Play and
// give it back on Idle, after the job has ended), and the Morse code editor,
// the table's only writer, is locked while the output is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QFutureWatcher>
#include <QThreadPool>
#include <QObject>
#include <QTimer>

#include "conditions/band_conditions.h"
#include "model/code_table.h"
#include "playback/audio_device.h"
#include "playback/cw_send.h"
#include "playback/text_feeder.h"

namespace vellicord {

using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;

class PlaybackDriver : public QObject {
  Q_OBJECT

 public:
  enum class State { Idle, Opening, Playing, Closing };

  PlaybackDriver(const CodeTable& table, std::unique_ptr<AudioDevice> device,
                 QObject* parent = nullptr);
  ~PlaybackDriver() override;  // waits for a running job

  TCWSend& Sender() { return *sender_; }
  State state() const { return state_; }
  bool Busy() const { return state_ != State::Idle; }
  // The sound output failed during the last Play (DeviceError said so, or
  // is about to: it is emitted after the playback is stopped).
  bool Failed() const { return error_shown_; }
  bool CanStop() const {
    return (state_ == State::Opening && !stop_requested_) || state_ == State::Playing;
  }

  // PlayClick: starts keying text (UTF-8, CR LF) from its first character
  // with keying, the values of the moment, under conditions, the noise
  // moving within it where snr_changes say (see TCWSend::OpenDevice).
  // With answers on and a voice, each unit is followed by its spoken form
  // (see TCWSend::SetAnswers); the voice must last until Idle. A Play
  // without them speaks nothing.
  void Play(std::string text, const KeyingCopy& keying, const BandConditions& conditions = {},
            std::vector<SnrChange> snr_changes = {}, AnswerVoice* voice = nullptr,
            const SpokenAnswers& answers = {});
  // Plays a voice alone (a result spoken), as a Play of no text.
  void PlayVoice(std::shared_ptr<const AnswerSound> sound);
  // StopClick: the element in play ends, the rest is dropped.
  void Stop();
  // TimerSendTimer: one tick of the send timer: the feeder offers the next
  // character; once everything has been played, the driver closes.
  void TimerSendTimer();

 signals:
  void StateChanged(State state);
  // "Chars: i / N": the characters sounded so far, a token's as its first
  // tone begins; all of them once the playback has sounded to its end.
  void Progress(const QString& counter);
  // The token sounding now: [first_char, end_char) of the text played
  // (characters, a line break counting two); it stays through the gaps
  // until the next one begins. (-1, -1) once the playback is over.
  void Sounding(qint64 first_char, qint64 end_char);
  // The first device failure of a Play (later ones are dropped), in the
  // sender's words; the play stops as after Stop.
  void DeviceError(const QString& message);

 private:
  void SetState(State state);
  void RunJob(std::function<void()> job, std::function<void()> then);
  void JobFinished();
  void Close(bool drain);
  void OnReport(int play, const QString& message);
  void FollowSound();  // the mark timer's tick

  std::unique_ptr<TCWSend> sender_;
  TextFeeder feeder_;  // the text of the current (or last) Play
  QTimer timer_;
  QTimer mark_timer_;  // single shot, Playing and Closing only
  QThreadPool job_thread_;  // one thread, kept for the driver's life
  QFutureWatcher<void> job_;
  std::function<void()> then_;

  State state_ = State::Idle;
  bool stop_requested_ = false;
  std::int64_t marked_ = -1;  // first_char of the token last reported sounding
  std::shared_ptr<const AnswerSound> voice_alone_;  // PlayVoice's, queued once open

  std::atomic<int> play_{0};  // which Play device reports belong to
  bool error_shown_ = false;  // for play_
};

}  // namespace vellicord
