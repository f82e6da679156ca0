// The signal-processing parts of the band stage: the receiver's band-pass
// filter and the Rayleigh fader. Both designed once at construction
// (allocation happens there), then run one frame at a time without
// allocating. Plain values; one thread at a time per object.
//
// Why the filter runs in our own loop: liquid-dsp designs it
// (liquid_iirdes, a Butterworth band-pass as second-order sections), but
// its iirfilt_rrrf_execute measured 58 ns a frame for these 4 sections
// (56 ns in transfer-function form), most of the budget of a stage that
// must run 300 times faster than real time; the same sections as a plain
// double-precision transposed direct form II run in about 20 ns. The
// fading filter runs at a low rate, where liquid's firfilt is cheap.
#pragma once

#include <array>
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

// A Butterworth band-pass of 8th order whose half-power edges are the
// band's edges.
class ReceiverFilter {
 public:
  ReceiverFilter(const ReceiverBand& band, int frame_rate);

  double Process(double x) {
    for (Section& s : sections_) {
      const double y = s.b0 * x + s.z1;
      s.z1 = s.b1 * x - s.a1 * y + s.z2;
      s.z2 = s.b2 * x - s.a2 * y;
      x = y;
    }
    return x;
  }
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
  struct Section {
    double b0, b1, b2, a1, a2;  // a0 = 1
    double z1 = 0, z2 = 0;
  };
  static constexpr int kSections = 4;
  ReceiverBand band_;
  int frame_rate_;
  std::array<Section, kSections> sections_{};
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

}  // namespace vellicord
