// LiveRun: a run played live as one continuous stream for its whole
// length. A worker renders the session a block at a time and writes each
// block at its place on the device's clock (through the sender's
// DeviceFeed), so the band sounds all along: noise, callers, the
// operator's sidetone. A caller's first tone sounds its reaction time after
// the operator's last element, as the session keys it; what the stream
// adds is a constant delay between a key's movement and its sidetone.
//
// How a window drives it (the runner's page):
//   - Start it with the device, once the page has made the session.
//   - Typed text and macros: SendText(text) (keyed at the operator's speed
//     from the next frame not yet written).
//   - A key or paddles: each key movement of the sending page's
//     KeyingSession as it happens, KeyDown() and KeyUp() (the sidetone and
//     the muting follow them); when the KeyingSession decodes an over,
//     SentKeyed(text): the callers hear it as sent from the first key-down
//     to the last key-up since the last SentKeyed.
//   - A timer of the page asks EventsSince(n) (the run's events from the
//     n-th on: who sent what, when, who came, left and logged), and Read
//     for the rest of what the run says (its callers, their logs, the
//     partner); it shows them and keeps no time of its own.
//   - Stop() at the end (or a competition's Finished()): the stream fades
//     out and the device is closed; Stop's messages name what failed.
//
// Threads: every public call from one thread (the window's, or the command
// line's main thread); the worker renders and writes. The session is
// guarded by a lock that the worker takes for the rendering of a block
// (not while it waits for the device) and the public calls take briefly.
// The device's completions come on its own thread, to the feed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runner/run_session.h"
#include "playback/audio_device.h"
#include "playback/device_feed.h"

namespace vellicord {

class LiveRun {
 public:
  static constexpr std::size_t kBlockFrames = 1024;

  // Opens the device and starts the stream; nothing and *messages saying
  // why when the device cannot be opened.
  static std::unique_ptr<LiveRun> Start(AudioDevice& device, std::unique_ptr<RunSession> session,
                                        std::vector<std::string>* messages = nullptr);
  // Plays a stretch of a run again (ReplaySpan's sound) on the device; the
  // public calls that drive a run do nothing on it.
  static std::unique_ptr<LiveRun> Replay(AudioDevice& device, const RunSessionSetup& setup, const CodeTable& table,
                                         const std::vector<Transmission>& keyed, const std::vector<KeySpan>& hand,
                                         double from_ms, double to_ms, std::vector<std::string>* messages = nullptr);
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  BandMix::Keyed SendText(std::string_view text);
  void StopSending();
  bool Sending() const;
  void KeyDown();
  void KeyUp();
  void SentKeyed(std::string_view text);
  // The same with the times the hand moved, on the run's clock (NowMs), for
  // a caller that times the key itself (the KeyingSession's ms): each is
  // keyed the stream's lead later, as KeyDown() would key it then.
  void KeyDownAt(double t_ms);
  void KeyUpAt(double t_ms);
  void SentKeyed(std::string_view text, double first_down_ms, double last_up_ms);
  // How much later than the hand a key movement sounds, ms.
  double KeyLeadMs() const { return key_lead_ms_; }

  // The run's time now, by the device's clock, ms.
  double NowMs() const;
  std::vector<RunnerEvent> EventsSince(std::size_t first) const;
  // Calls f(const RunSession&) under the session's lock (a run's; a
  // replay has none).
  template <typename F>
  auto Read(F&& f) const {
    std::lock_guard<std::mutex> l(mu_);
    return f(*session_);
  }
  bool Finished() const;
  // Still sounding: a replay not yet at its end, a run until it is stopped.
  bool Playing() const { return !done_.load(); }
  // The stream has stopped of its own (the output failed).
  bool Failed() const { return feed_.Failed(); }

  // Ends the stream after a short fade and closes the device; the
  // failures met on the way. A second call returns nothing.
  std::vector<std::string> Stop();

 private:
  LiveRun(AudioDevice& device, std::unique_ptr<RunSession> session);
  bool Open(std::vector<std::string>* messages);
  void Work();
  // The next block: the run's, or the replay's (silence past its end).
  void NextBlock(std::span<std::int16_t> out);
  // Where a key moved now is keyed: the device's time plus the stream's
  // lead, so that the sidetone keeps the hand's rhythm.
  double KeyMs() const;
  void KeyAt(bool down, double mix_ms);

  AudioDevice& device_;
  std::unique_ptr<RunSession> session_;  // none for a replay
  std::vector<std::int16_t> replay_;
  std::size_t replay_at_ = 0;
  std::atomic<bool> done_{false};
  mutable std::mutex mu_;
  std::atomic<bool> open_{false};
  std::atomic<bool> stop_{false};
  ErrorReporter report_;
  DeviceFeed feed_;
  std::vector<std::string> messages_;  // the worker's, read after it ends
  TimePoint start_{};                   // where frame 0 sounds
  double key_lead_ms_ = 0;
  std::optional<double> key_first_down_ms_;
  double key_last_up_ms_ = 0;
  bool stopped_ = false;
  std::thread worker_;
};

}  // namespace vellicord
