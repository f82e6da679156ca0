// The waterfall: the audio's spectrum over the band a listener tunes
// (kLowHz to kHighHz), a row every kRowMs, for the Listen window to paint and
// to say where a click falls.
//
// Each row is the mean of the short spectra (liquid's spectral periodogram:
// a Hann window of the FFT's length, a new transform every quarter of it)
// whose windows end within the row, in dB per column; a column is one bin
// of the FFT, about kBinHz wide. The shade of a value is its height over its
// column's noise floor, across kRangeDb: each column's floor falls quickly
// to a value below it and rises slowly toward one above it, so a keyed tone
// (up half the time) stands out of the noise in its column, a steady carrier
// fades into it over seconds, and a receiver filter's skirts (noise that
// differs across the band) are no tone.
//
// Values that own a liquid object (moved, not copied); one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vellicord {

struct WaterfallRow {
  double start_ms = 0;     // of the audio, from its first sample
  std::vector<float> db;   // a value per column, lowest pitch first
  // A value per column: 0 up to kNoiseRoomDb over its floor, 1 kRangeDb
  // above that or more.
  std::vector<float> shade;
};

class Waterfall {
 public:
  static constexpr double kLowHz = 200;
  static constexpr double kHighHz = 3000;
  static constexpr double kRowMs = 40;
  static constexpr double kBinHz = 12;     // at most
  static constexpr float kRangeDb = 30;
  // How far a column's floor moves toward a row's value a row: below it, and above.
  static constexpr float kFloorFall = 0.2f;
  static constexpr float kFloorRise = 0.01f;
  // The floor so tracked lies under most of the noise: shading starts this
  // far above it, so that the noise stays dark.
  static constexpr float kNoiseRoomDb = 8;

  // sample_rate: 8,000 to 192,000 frames a second (the caller checks).
  explicit Waterfall(int sample_rate);
  Waterfall(Waterfall&&) noexcept;
  Waterfall& operator=(Waterfall&&) noexcept;
  ~Waterfall();

  void Feed(std::span<const float> samples);
  // The rows completed since the last call, oldest first.
  std::vector<WaterfallRow> TakeRows();

  int WaterfallSampleRate() const { return rate_; }
  int Columns() const { return columns_; }
  double ColumnHz(int column) const;        // the pitch at a column's centre
  int ColumnAt(double pitch_hz) const;      // the nearest column, within range
  // The picture's geometry: the columns side by side across width pixels,
  // the lowest pitch on the left.
  double PitchAtX(double x, double width) const;
  double XOfPitch(double pitch_hz, double width) const;

 private:
  struct Spectrogram;
  void EndRow();

  int rate_ = 0;
  unsigned nfft_ = 0;
  int first_bin_ = 0;
  int columns_ = 0;
  std::int64_t row_frames_ = 0;
  std::int64_t fed_ = 0;          // frames since the start
  std::int64_t row_start_ = 0;    // the running row's first frame
  std::unique_ptr<Spectrogram> spectrogram_;
  std::vector<float> psd_;        // scratch: a whole spectrum, dB
  std::vector<float> block_;      // scratch: liquid takes a writable buffer
  std::vector<float> floors_db_;  // a column's floor; empty before the first row
  std::vector<WaterfallRow> rows_;
};

}  // namespace vellicord
