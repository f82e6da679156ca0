// LiveRunnerSound: the band's live stream (LiveRun) as the runner's page
// drives it. Each run opens a sound device of its own (from the factory)
// and plays the run's band on it until Stop: the callers through the band
// stage, the operator's texts and key as the sidetone. The page reads the
// run as the stream last showed it: a copy taken under the stream's lock
// whenever the run's events have moved on. A replay plays a stretch of the
// run again on a device of its own.
//
// User-interface thread only (the streams' workers are LiveRun's own).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runner_sound.h"
#include "playback/audio_device.h"
#include "runner/live_run.h"
#include "runner/run_session.h"

namespace vellicord {

class LiveRunnerSound : public RunnerSound {
 public:
  using DeviceMaker = std::function<std::unique_ptr<AudioDevice>()>;
  explicit LiveRunnerSound(DeviceMaker device);
  ~LiveRunnerSound() override;

  bool Start(const RunnerStart& start, const CodeTable& table, std::string* error) override;
  void Stop() override;
  bool Running() const override { return live_ != nullptr; }
  const Runner* Run() const override { return run_ ? &*run_ : nullptr; }
  double NowMs() const override;
  void Advance() override;
  double Send(const std::string& text) override;
  void StopSending() override;
  bool Sending() const override;
  void Key(bool down, double t_ms) override;
  void Keyed(const std::string& text, double start_ms, double end_ms) override;
  bool Replay(double from_ms, double to_ms, std::string* error) override;
  bool Replaying() const override { return replay_ && replay_->Playing(); }
  const std::vector<Transmission>& Heard() const override { return heard_; }

 private:
  // The run as the stream has it now, and what the stations sent since.
  void TakeRun();
  void EndReplay();

  DeviceMaker make_device_;
  const CodeTable* table_ = nullptr;
  std::unique_ptr<AudioDevice> device_;
  std::unique_ptr<LiveRun> live_;
  std::optional<Runner> run_;
  // What a replay needs of the run, kept when it stops.
  RunSessionSetup setup_;
  std::vector<Transmission> keyed_;
  std::vector<KeySpan> hand_;
  std::size_t events_seen_ = 0;
  double stopped_ms_ = 0;
  std::vector<Transmission> heard_;
  std::unique_ptr<AudioDevice> replay_device_;
  std::unique_ptr<LiveRun> replay_;
};

}  // namespace vellicord
