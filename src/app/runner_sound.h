// RunnerSound: the run's sound as the runner's page drives it. The sound
// owns the run's clock (ms since the run began) and the band: it keys what
// the stations send and the operator's sending as the sidetone, and tells
// the run what the operator sent. The page hands it the operator's texts
// (a macro, typed) and the key's edges (the paddles, the straight key) with
// the text they decoded to, and asks it the time; the page keeps no time
// and plays nothing.
//
// QuietRunnerSound stands in for the band until the live stream drives
// the run: it keys nothing, keeps the run's time on a clock it is given and
// hands the run each transmission when its keying is over (or stopped).
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conditions/band_conditions.h"
#include "model/code_table.h"
#include "model/keying.h"
#include "runner/runner.h"

namespace vellicord {

// What a run starts from: the run's setup, the band it sounds on and how
// the operator's texts are keyed.
struct RunnerStart {
  RunnerSetup run;
  BandConditions band;
  KeyingCopy keying;      // the operator's lengths and the tone, Hz
  int operator_wpm = 20;  // the operator's speed
};

class RunnerSound {
 public:
  virtual ~RunnerSound() = default;

  // Makes the run and starts it now, at 0 ms; the sound keys its
  // stations until Stop. False with *error when the run or the sound cannot
  // start.
  virtual bool Start(const RunnerStart& start, const CodeTable& table, std::string* error) = 0;
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
  // The run as the last Advance (or Stop) left it; null before Start. It
  // stays after Stop, for the log's check and the replays.
  virtual const Runner* Run() const = 0;
  // The run's time, ms.
  virtual double NowMs() const = 0;
  // Hands the run what is due by now (the page calls it on its ticks).
  virtual void Advance() = 0;

  // The operator's text, keyed at the operator's speed from now (after
  // what is still being keyed); returns when its keying ends, ms.
  virtual double Send(const std::string& text) = 0;
  // Stops the operator's sending after the character sounding; what was
  // not keyed is not sent.
  virtual void StopSending() = 0;
  // The operator's macro or typed text still keying.
  virtual bool Sending() const = 0;
  // The key as the operator keys it (the sidetone), at run times (ms).
  virtual void Key(bool down, double t_ms) = 0;
  // What the key's edges from start_ms to end_ms decoded to, for the run.
  virtual void Keyed(const std::string& text, double start_ms, double end_ms) = 0;

  // Plays the run again from from_ms to to_ms as it sounded, once it is
  // over; false with *error when it cannot. Advance ends a replay played
  // out.
  virtual bool Replay(double from_ms, double to_ms, std::string* error) = 0;
  virtual bool Replaying() const = 0;

  // What the stations sent so far, in order (for the record; the page
  // does not show it during a run).
  virtual const std::vector<Transmission>& Heard() const = 0;
};

using RunnerSoundFactory = std::function<std::unique_ptr<RunnerSound>()>;

class QuietRunnerSound : public RunnerSound {
 public:
  // now_ms: a steady clock in ms (any origin).
  explicit QuietRunnerSound(std::function<double()> now_ms);

  bool Start(const RunnerStart& start, const CodeTable& table, std::string* error) override;
  void Stop() override;
  bool Running() const override { return running_; }
  const Runner* Run() const override { return run_ ? &*run_ : nullptr; }
  double NowMs() const override;
  void Advance() override;
  double Send(const std::string& text) override;
  void StopSending() override;
  bool Sending() const override;
  void Key(bool, double) override {}
  void Keyed(const std::string& text, double start_ms, double end_ms) override;
  bool Replay(double from_ms, double to_ms, std::string* error) override;
  bool Replaying() const override { return false; }
  const std::vector<Transmission>& Heard() const override { return heard_; }

 private:
  // The operator's text being keyed: handed to the run when it is over.
  struct Keying {
    std::string text;
    double start_ms = 0;
    int wpm = 0;
    double end_ms = 0;
  };
  // Hands the run what the operator keyed by now.
  void Finish(double now_ms);

  std::function<double()> clock_;
  double origin_ms_ = 0;
  std::optional<Runner> run_;
  bool running_ = false;
  double stopped_ms_ = 0;  // the run's time when it stopped
  int wpm_ = 20;
  std::vector<Keying> keying_;
  std::vector<Transmission> heard_;
};

}  // namespace vellicord
