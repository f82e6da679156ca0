// Where a callback-driven sound output's frames sound, told from when its
// callbacks run.
//
// Each callback gives its pace: the time it runs less the time of its first
// frame at the nominal rate (s). Callbacks come in bursts, whenever the output
// asks for more, and run late when the machine is busy, so the pace jumps
// about by tens of ms while the sound does not move. Its least value over the
// last kWindow callbacks is steady, though: the moment the buffer is full
// again, which comes back to the same place as long as the output plays on.
// That least value moves in two ways:
// - slowly, when the card's clock drifts against the system clock: Add
//   reports a drift, once the change leaves a dead band, at most
//   kDriftPerCallbackS a callback (far below anything audible);
// - in a step, when the output ran dry and now sounds later (an underrun,
//   which the host does not always report): once the least pace has settled,
//   Add reports the step once, so that the frames after it can be moved back
//   onto their times. A least pace that comes earlier is no step (a sound
//   server that asked for more at once for a while); it is followed as drift
//   at most.
// An output runs dry only after its callbacks have stopped for longer than
// its buffer lasts, so a step is looked for only after Stalled. Otherwise the
// least pace wanders on its own by milliseconds: a server that plays in
// blocks asks for more only at the end of a block, and where in a burst's
// length that falls beats slowly against the blocks.
//
// Not thread-safe: one thread (the output's callback) makes every call.
#pragma once

#include <array>
#include <cstddef>

namespace vellicord {

class PaceTracker {
 public:
  static constexpr int kWarmUp = 200;  // callbacks before anything is reported
  static constexpr int kWindow = 128;  // about 0.75 s of 256-frame callbacks
  static constexpr double kDeadBandS = 0.001;
  static constexpr double kDriftPerCallbackS = 1e-6;  // 172 ppm at most
  static constexpr double kStepS = 0.002;  // a shorter underrun is let be
  static constexpr int kSettle = 64;       // callbacks from a step's sight to its report

  struct Change {
    double step_s = 0;   // the sound now comes this much later (s)
    double drift_s = 0;  // the card's clock lost this much against the system's (s)
  };

  // One callback's pace (s).
  Change Add(double pace_s);

  // The output may have run dry before the next callback: this one came
  // about when what was rendered ran out, or the host reported an underrun.
  void Stalled() { stalled_left_ = kWindow + 2 * kSettle; }

 private:
  double Least() const;

  std::array<double, kWindow> paces_{};
  int count_ = 0;
  double ref_s_ = 0;  // the least pace that the reports so far stand for
  int settling_ = 0;  // callbacks left before a step is reported
  int stalled_left_ = 0;  // callbacks left in which a step is looked for
};

}  // namespace vellicord
