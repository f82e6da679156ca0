#include "render/resampler.h"

#include <algorithm>
#include <cmath>

namespace vellicord {
namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr int kHalf = Resampler48k::kTaps / 2;
// Low-pass at 20 kHz of the 22.05 kHz input band.
constexpr double kCutoff = 20000.0 / 44100.0;  // cycles per input frame

}  // namespace

Resampler48k::Resampler48k() : table_(kUp * kTaps), history_(kHalf - 1, 0.0f) {
  // Output frame n lies at input position n × kDown / kUp = i + p / kUp; it
  // weighs input frames i - kHalf + 1 ... i + kHalf.
  first_ = -(kHalf - 1);
  for (int p = 0; p < kUp; ++p) {
    const double frac = static_cast<double>(p) / kUp;
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      const double x = (k - (kHalf - 1)) - frac;  // distance in input frames
      const double sinc = x == 0 ? 2 * kCutoff : std::sin(2 * kPiD * kCutoff * x) / (kPiD * x);
      // Blackman window over the kTaps + 1 frames around the position.
      const double w = 0.42 + 0.5 * std::cos(kPiD * x / (kHalf + 0.5)) +
                       0.08 * std::cos(2 * kPiD * x / (kHalf + 0.5));
      table_[p * kTaps + k] = static_cast<float>(sinc * w);
      sum += sinc * w;
    }
    for (int k = 0; k < kTaps; ++k) table_[p * kTaps + k] /= static_cast<float>(sum);
  }
}

void Resampler48k::Produce(std::int64_t available, std::int64_t limit, std::vector<float>* out) {
  for (;; ++output_) {
    if (output_ >= limit) break;
    const std::int64_t pos = output_ * kDown;
    const std::int64_t i = pos / kUp;
    if (i + kHalf >= available) break;
    const float* w = &table_[static_cast<std::size_t>(pos % kUp) * kTaps];
    const float* x = &history_[static_cast<std::size_t>(i - (kHalf - 1) - first_)];
    float acc = 0;
    for (int k = 0; k < kTaps; ++k) acc += w[k] * x[k];
    out->push_back(acc);
  }
  // Keep only what later output frames still weigh.
  const std::int64_t keep_from = output_ * kDown / kUp - (kHalf - 1);
  if (keep_from > first_) {
    const auto drop = static_cast<std::size_t>(std::min<std::int64_t>(
        keep_from - first_, static_cast<std::int64_t>(history_.size())));
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
    first_ += static_cast<std::int64_t>(drop);
  }
}

void Resampler48k::Push(const std::int16_t* in, std::size_t count, std::vector<float>* out) {
  for (std::size_t j = 0; j < count; ++j) history_.push_back(in[j] / 32768.0f);
  input_ += static_cast<std::int64_t>(count);
  Produce(input_, INT64_MAX, out);
}

void Resampler48k::Finish(std::vector<float>* out) {
  history_.insert(history_.end(), kHalf + 1, 0.0f);
  const std::int64_t total = (input_ * kUp + kDown / 2) / kDown;
  Produce(input_ + kHalf + 1, total, out);
}

}  // namespace vellicord
