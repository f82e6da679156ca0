// The envelope's levels and the soft decision: from the detection filter's
// output power per frame, the log-likelihood that the key is down rather
// than up in that frame.
//
// Model: with the key up the filter's output is complex Gaussian noise of
// power N (its power exponential); with the key down it is a tone of power
// S in that noise (its magnitude Rician). The ratio of the two densities
// of a frame's power x is
//     LLR(x) = ln I0(2 √(S x) / N) − S / N.
// Successive frames of the filter overlap (it sums a dot of them), so each
// frame's ratio is weighted by kLooksPerDot × frame / dot.
//
// Levels: the noise power is the detection filter's reference powers
// beside the pitch (the smaller of the two sides' averages over about
// kNoiseSeconds), which hold noise alone; so the floor follows a band that
// changes slowly, never pulled by the tone however it fades. The key-down
// power (S + N) moves by kMarkStep a mark towards the mean power of the
// middle of each run of key-down frames two dots or longer (a dash; its
// middle is where the filter lies wholly within it), or towards the
// largest power of a run of half a dot to two (a dot, whose output peaks
// in one frame); a frame counts as key down where its power is both 4
// times the noise's and above the geometric mean of the noise's and the
// key-down level (not the ratio's sign, which would leave a tone faded to
// a quarter of its level for gap, and the level where it was). So the
// key-down level follows a fade within a few marks. And as a fade deepens
// faster than that, the ratio takes the tone for no stronger than the
// latest marks' peaks show (each mark's peak, or half the last such level
// where that is higher; never below kPeakFloor times the noise, where the
// noise on a peak says more than the fade): a tone a fade has taken far below the level
// learnt would otherwise read as key up, the ratio being most negative
// for a weak tone. A pause leaves both as they were. Prime starts both
// from a first stretch: the references' mean, and the upper tenth of the
// powers.
//
// Plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "receive/channel.h"

namespace vellicord {

class EnvelopeTracker {
 public:
  static constexpr double kNoiseSeconds = 3;
  static constexpr double kMarkStep = 0.5;
  static constexpr double kPeakFall = 0.5;
  static constexpr double kPeakFloor = 30;  // times the noise
  // How much one mark can raise the key-down level, or one frame count
  // towards the noise floor, at most (times the level).
  static constexpr double kMostRise = 10;
  // No frame's (unweighted) ratio counts beyond ± this: a crash or a spike
  // is strong evidence of key down, but no more than a clear tone.
  static constexpr double kLlrLimit = 30;
  // What a dot's frames count for together: as four independent looks
  // (measured on the benchmark: fewer trust the lengths' model too much
  // against a weak dot; five gain nothing more).
  static constexpr double kLooksPerDot = 4;

  explicit EnvelopeTracker(double dot_ms);
  void SetDotMs(double dot_ms);
  // Starts the levels from a stretch of output powers.
  void Prime(std::span<const DetectedFrame> frames);
  // Appends each frame's weighted log-likelihood ratio, key down over up.
  void Process(std::span<const DetectedFrame> frames, std::vector<float>* llr);
  // Appends the ratios of any frames still waiting (none: each frame's
  // ratio is given at once; kept for the callers that finish with it).
  void Flush(std::vector<float>* llr);

  double NoisePower() const { return noise_; }
  // The key-down level learnt (over the latest marks).
  double SignalPower() const;
  // The signal's power over the noise's at the filter's output (the energy
  // of a dot over the noise density), dB.
  double OutputSnrDb() const;

  // The ratio for one frame's power, unweighted.
  double FrameLlr(double power) const;
  // Where the ratio crosses 0, as a share of the tone's amplitude at the
  // filter's output: a half when the tone stands far above the noise, more
  // as it sinks towards it. A mark's edges, half-way up the filter's
  // ramps, are seen this much less half a dot inside.
  double EvenAmplitudeShare() const;
  // The same for a tone of that power (at most the level learnt) over the
  // noise: a mark the fade has weakened.
  double EvenAmplitudeShare(double signal) const;

 private:
  double SignalOf(double mark) const;
  double LlrOf(double power, double signal) const;
  // Gives the ratio of the oldest frame waiting.
  void Emit(std::vector<float>* llr);

  double dot_ms_;
  int reach_ = 1;  // a dot, frames
  double noise_ = 1;
  double below_ = 1;  // the references' averages
  double above_ = 1;
  double mark_ = 2;  // S + N
  double peak_ = 2;  // the latest marks' peak power (see above)
  void TakeRun();
  double run_peak_ = -1;  // of the key-down run going on; -1 while the key is up
  std::vector<float> run_;  // its powers
  std::deque<float> waiting_;  // the frames waiting for their ratio
  std::int64_t taken_ = 0;    // frames taken
  std::int64_t emitted_ = 0;  // frames whose ratio is out
};

}  // namespace vellicord
