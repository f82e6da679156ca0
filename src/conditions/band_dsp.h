// The signal-processing parts of the band stage: the receiver's band-pass
// filter and the Rayleigh fader, both liquid-dsp objects. Designed once at
// construction (allocation happens there), then run without allocating.
// Values (copies carry the filter state); one thread at a time per object.
//
// Why liquid's filter and not a loop of our own: liquid's iirfilt_rrrf
// runs these 4 sections in 21 ns a frame (processor time), a plain
// double-precision loop over the same sections in 8 ns; with liquid's the
// stage still runs noise, filter, fading and two other stations some 400
// times faster than real time (vellicord-conditions-bench), well above
// the 300 asked of it, so the saving does not pay for a filter of our own.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "conditions/random.h"

namespace vellicord {

// The receiver's pass band, Hz: bandwidth_hz centred on tone_hz, moved up
// so that it starts no lower than kLowestBandEdgeHz.
struct ReceiverBand {
  double low_hz = 0;
  double high_hz = 0;
  double Width() const { return high_hz - low_hz; }
};
ReceiverBand BandAround(double tone_hz, double bandwidth_hz);

// The arguments liquid's band-pass design takes for the band: the
// prototype's order and its normalised cut-off and centre frequencies.
struct BandPassDesign {
  unsigned prototype_order;  // the band-pass has twice this order
  float cutoff;              // of the frame rate
  float centre;              // of the frame rate
};
BandPassDesign DesignBandPass(const ReceiverBand& band, int frame_rate);

// A Butterworth band-pass of 8th order whose half-power edges are the
// band's edges (liquid's iirfilt_rrrf, single precision).
class ReceiverFilter {
 public:
  ReceiverFilter(const ReceiverBand& band, int frame_rate);
  ReceiverFilter(const ReceiverFilter& other);
  ReceiverFilter& operator=(const ReceiverFilter&) = delete;

  // Filters n samples in place.
  void Process(float* samples, unsigned n);
  float Process(float x);
  void Reset();

  // |H(f)|, the gain at frequency_hz.
  double Gain(double frequency_hz) const;
  // ∫ |H(f)|² df over [low_hz, high_hz], Hz: white noise of one-sided
  // density N0 comes out of the filter with N0 times this much power in
  // that band.
  double PowerIntegral(double low_hz, double high_hz) const;
  // The output power for white input of unit variance (Σ h[n]² of the
  // impulse response).
  double NoisePowerGain() const;
  const ReceiverBand& Band() const { return band_; }

 private:
  struct Deleter {
    void operator()(void* q) const;
  };
  ReceiverBand band_;
  int frame_rate_;
  std::unique_ptr<void, Deleter> iir_;  // an iirfilt_rrrf
};

// Rayleigh fading: a complex gain h per frame whose real and imaginary
// parts are Gaussian, E|h|² = 1, with a Gaussian Doppler spectrum whose
// two-sigma width is fading_hz (as in the Watterson model of HF channels).
// White complex Gaussian samples at a low rate (20 × fading_hz) go through
// a Gaussian FIR (liquid's firfilt_crcf); frames between two low-rate
// samples are interpolated linearly.
class RayleighFader {
 public:
  RayleighFader(double fading_hz, int frame_rate, std::uint64_t seed, std::uint64_t stream);

  std::complex<double> Next() {
    const double t = static_cast<double>(phase_) * step_inverse_;
    const std::complex<double> h = from_ + (to_ - from_) * t;
    if (++phase_ == step_frames_) {
      phase_ = 0;
      from_ = to_;
      to_ = Draw();
    }
    return h;
  }

  // Frames between two low-rate samples.
  int StepFrames() const { return step_frames_; }

 private:
  struct FirDeleter {
    void operator()(void* q) const;
  };
  std::complex<double> Draw();

  Rng rng_;
  std::unique_ptr<void, FirDeleter> fir_;  // a firfilt_crcf
  int step_frames_;
  double step_inverse_;
  int phase_ = 0;
  std::complex<double> from_;
  std::complex<double> to_;
};

// A look-ahead limiter, the receiver's AGC against what is louder than the
// level expects: no output exceeds the ceiling, and the gain goes down in a
// straight-line ramp over the look-ahead before a loud sample rather than
// in a step (a step sounds as a click across the whole band), then
// recovers with the release time constant. Samples come out
// LatencyFrames() late. Below the ceiling it does nothing but delay.
//
// How: the smallest gain the next look-ahead + 1 samples need (ceiling
// over their largest magnitude, from a sliding maximum), held down while
// it recovers, then averaged over the same look-ahead + 1 frames; each
// average is over requirements that all hold for the sample it is applied
// to, so it is no larger than that sample's own.
class Limiter {
 public:
  Limiter(double ceiling, double look_ahead_ms, double release_seconds, int frame_rate);
  double Process(double x);
  int LatencyFrames() const { return window_ - 1; }
  // The delay of a limiter looking look_ahead_ms ahead, frames.
  static int LatencyFramesFor(double look_ahead_ms, int frame_rate) {
    return static_cast<int>(std::lround(look_ahead_ms * frame_rate / 1000));
  }

 private:
  double ceiling_;
  double release_;  // per frame, of the distance of the held gain from 1
  int window_;      // look-ahead + 1 frames
  // Rings of a power of two above window_, indexed by frame & mask_: the
  // inputs, the held gains, and the frames whose magnitudes fall from the
  // front (the window's largest) to the back.
  std::size_t mask_ = 0;
  std::vector<double> delay_;
  std::vector<double> held_;
  std::vector<std::int64_t> max_frames_;
  std::int64_t max_front_ = 0;
  std::int64_t max_back_ = 0;
  std::int64_t frame_ = 0;
  double held_gain_ = 1;
  double held_sum_;
};

}  // namespace vellicord
