/*
 * Cuts the samples into rows of a fixed frame count and gives each row levels and shades by
 * column. Feed hands liquid the samples up to a row's end, where EndRow reads the mean spectrum,
 * clears it and queues the row for TakeRows. The column floors carry over between rows, so audio
 * must come in order. The pitch and pixel conversions use only the geometry the constructor sets.
 */
#include "receive/waterfall.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>

namespace vellicord {

// Not copyable, as two owners of q would destroy it twice.
struct Waterfall::Spectrogram {
  explicit Spectrogram(unsigned nfft)
      : q(spgramf_create(nfft, LIQUID_WINDOW_HANN, nfft, nfft / 4)) {
    spgramf_set_alpha(q, -1);  // the mean of every transform since the last clear
  }
  ~Spectrogram() { spgramf_destroy(q); }
  Spectrogram(const Spectrogram&) = delete;
  Spectrogram& operator=(const Spectrogram&) = delete;
  spgramf q;
};

Waterfall::Waterfall(int sample_rate) : rate_(sample_rate) {
  // At 8,000 frames a second this ends at 1,024: bins of 7.8125 Hz, columns from bin 26 to 384.
  nfft_ = 256;
  while (static_cast<double>(rate_) / nfft_ > kBinHz) nfft_ *= 2;
  const double bin_hz = static_cast<double>(rate_) / nfft_;
  first_bin_ = static_cast<int>(std::ceil(kLowHz / bin_hz));
  // The shifted spectrum ends at bin nfft/2 - 1; the cap keeps EndRow's copy inside psd_.
  const int last_bin = std::min(static_cast<int>(std::floor(kHighHz / bin_hz)),
                                static_cast<int>(nfft_ / 2) - 1);
  columns_ = last_bin - first_bin_ + 1;
  row_frames_ = std::max<std::int64_t>(1, std::llround(kRowMs * rate_ / 1000.0));
  spectrogram_ = std::make_unique<Spectrogram>(nfft_);
  psd_.resize(nfft_);
}

Waterfall::Waterfall(Waterfall&&) noexcept = default;
Waterfall& Waterfall::operator=(Waterfall&&) noexcept = default;
Waterfall::~Waterfall() = default;

void Waterfall::Feed(std::span<const float> samples) {
  while (!samples.empty()) {
    // Above 0 on each pass, since EndRow moves row_start_ up to fed_ even when it drops the row.
    const std::int64_t left = row_start_ + row_frames_ - fed_;
    const std::size_t n = std::min(samples.size(), static_cast<std::size_t>(left));
    block_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const float s = samples[i];
      // One NaN would spoil every bin of each transform whose window holds it.
      block_[i] = std::isfinite(s) ? std::clamp(s, -1000.0f, 1000.0f) : 0.0f;
    }
    spgramf_write(spectrogram_->q, block_.data(), static_cast<unsigned>(n));
    fed_ += static_cast<std::int64_t>(n);
    samples = samples.subspan(n);
    if (fed_ == row_start_ + row_frames_) EndRow();
  }
}

void Waterfall::EndRow() {
  WaterfallRow row;
  row.start_ms = 1000.0 * static_cast<double>(row_start_) / rate_;
  row_start_ = fed_;
  // Until a whole window has been fed, the transforms see the silence the
  // window starts with: no row.
  if (fed_ < static_cast<std::int64_t>(nfft_) || spgramf_get_num_transforms(spectrogram_->q) == 0) {
    spgramf_clear(spectrogram_->q);
    return;
  }
  spgramf_get_psd(spectrogram_->q, psd_.data());
  spgramf_clear(spectrogram_->q);
  // Shifted: bin k (0 Hz up) is at nfft/2 + k.
  row.db.assign(psd_.begin() + nfft_ / 2 + first_bin_,
                psd_.begin() + nfft_ / 2 + first_bin_ + columns_);
  // An infinity or NaN would stay in its column's floor for good.
  for (float& v : row.db)
    if (!std::isfinite(v)) v = -300;
  if (floors_db_.empty()) floors_db_ = row.db;
  row.shade.resize(row.db.size());
  for (std::size_t c = 0; c < row.db.size(); ++c) {
    float& floor = floors_db_[c];
    const float v = row.db[c];
    // The floor moves before the shade is taken: 10 dB below pulls it down 2 dB, 10 dB above lifts
    // it 0.1 dB. A value 23 dB over the moved floor gets shade 0.5.
    floor += (v < floor ? kFloorFall : kFloorRise) * (v - floor);
    row.shade[c] = std::clamp((v - floor - kNoiseRoomDb) / kRangeDb, 0.0f, 1.0f);
  }
  rows_.push_back(std::move(row));
}

std::vector<WaterfallRow> Waterfall::TakeRows() {
  std::vector<WaterfallRow> out;
  out.swap(rows_);
  return out;
}

double Waterfall::ColumnHz(int column) const {
  return (first_bin_ + column) * static_cast<double>(rate_) / nfft_;
}

int Waterfall::ColumnAt(double pitch_hz) const {
  const int c = static_cast<int>(std::lround(pitch_hz * nfft_ / rate_)) - first_bin_;
  return std::clamp(c, 0, columns_ - 1);
}

double Waterfall::PitchAtX(double x, double width) const {
  if (width <= 0) return ColumnHz(0);
  // x at width gives columns_, one too many, hence the clamp.
  const int c = static_cast<int>(std::floor(x / width * columns_));
  return ColumnHz(std::clamp(c, 0, columns_ - 1));
}

double Waterfall::XOfPitch(double pitch_hz, double width) const {
  // Not clamped: a pitch outside the band can fall outside the picture.
  const double bin_hz = static_cast<double>(rate_) / nfft_;
  // The column's middle: column c spans c to c + 1 of the width's parts.
  return (pitch_hz / bin_hz - first_bin_ + 0.5) * width / columns_;
}

}  // namespace vellicord
