// Finds the signals in the channelizer's frames and follows each.
//
// Each channel keeps its powers of the latest kWindowFrames frames (3 s).
// Every kRoundFrames frames (128 ms) a round judges them: a channel's noise
// is its powers' lower quartile (a keyed tone is off between its elements,
// and noise alone there is exponential: its lower quartile is
// kQuartileShare of its mean), its level the powers' 90th percentile (the
// key down). A peak is a channel whose level stands kFoundDb over its noise
// and over its neighbours' levels (two either side); its pitch lies between
// channels where a parabola through the log of the three channels' mean
// powers peaks. Keying spreads a station's power either side of its pitch,
// falling as 1 / (π × distance × dot)² (the spectrum of a dot); a peak
// weaker than a stronger one by less than the fastest dot's
// (kFastestDotMs) sidebands at that distance, less kMaskMarginDb, is the
// stronger's sidebands, not a station (a clean strong signal's reach far:
// at 50 dB over the noise, a dot's sidebands stand over it 500 Hz away). Rounds are judged from a full
// window on (at the end of the audio, from what there is).
//
// A peak no signal follows becomes a candidate; a candidate seen in every
// round for kConfirmSeconds is a signal (started); a signal takes the
// nearest peak within kFollowHz each round and moves its pitch a share of
// the way there, so it follows a slow drift; one that no peak has had for
// kLoseSeconds has ended. At most kMaxSignals are followed at once. At the
// end of the audio a younger candidate is taken when it stands
// kYoungExtraDb more over its noise: its quantiles come from fewer frames.
//
// Plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "receive/channelizer.h"

namespace vellicord {

struct FinderSignal {
  int id = 0;                   // from 1, in the order found
  double pitch_hz = 0;          // as followed
  double level = 0;             // key-down power in its channel
  double noise = 0;             // noise power in its channel
  std::int64_t found_frame = 0; // the frame of the round that started it
  // Its level over the noise, dB in 500 Hz.
  double SnrDb() const;
};

struct FinderEvents {
  std::vector<int> started;  // ids
  std::vector<int> ended;
};

class SignalFinder {
 public:
  static constexpr int kWindowFrames = 94;
  static constexpr int kRoundFrames = 4;
  static constexpr double kQuartileShare = 0.2877;  // -ln(3/4)
  static constexpr double kFoundDb = 8;
  static constexpr double kFastestDotMs = 20;  // 60 WPM
  static constexpr double kMaskMarginDb = 6;
  static constexpr double kFollowHz = 20;
  static constexpr double kFollowShare = 0.25;
  static constexpr double kConfirmSeconds = 1;
  static constexpr double kYoungExtraDb = 6;
  static constexpr double kLoseSeconds = 20;
  static constexpr int kMaxSignals = 32;
  // The noise a channel passes, as a bandwidth in Hz (measured).
  static constexpr double kChannelNoiseHz = 15.625;

  SignalFinder();
  // Takes one frame (Channelizer::kWidth channels); the signals that
  // started and ended in the round it completes are added to *events.
  void AddFrame(std::span<const ChannelPower> frame, FinderEvents* events);
  // At the end of the audio: a round on what there is, and every candidate
  // that stands in it is taken, however young.
  void Flush(FinderEvents* events);
  // The signals followed now (ended ones are gone).
  const std::vector<FinderSignal>& Signals() const { return signals_; }
  const FinderSignal* Find(int id) const;
  std::int64_t Frames() const { return frames_; }

  struct Peak {
    double pitch_hz;
    double level;
    double noise;
  };
  // The peaks of the last round, strongest first.
  const std::vector<Peak>& Peaks() const { return peaks_; }

 private:
  struct Candidate {
    Peak peak;
    int rounds = 1;
  };
  void Round(bool flush, FinderEvents* events);
  void FindPeaks();

  std::vector<ChannelPower> window_;  // kWindowFrames rows of kWidth channels, a ring
  std::int64_t frames_ = 0;
  std::vector<float> scratch_;
  std::vector<double> low_, high_;  // per channel, this round
  std::vector<Peak> peaks_;
  std::vector<Candidate> candidates_;
  std::vector<FinderSignal> signals_;
  std::vector<int> misses_;  // rounds without a peak, by signal
  int next_id_ = 1;
};

}  // namespace vellicord
