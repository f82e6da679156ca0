#include "receive/envelope.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

namespace {
// The signal is never taken for weaker than this share of the noise
// (at the filter's output): a faded or absent tone still leaves a model.
constexpr double kLeastSignal = 0.5;
constexpr double kDownOverNoise = 4;

// ln I0(z), z ≥ 0, by the polynomials of Abramowitz and Stegun (9.8.1 and
// 9.8.2; relative error under 2e-7): std::cyl_bessel_i costs a series of
// its own for every frame, most of the receiver's time.
double LogBesselI0(double z) {
  if (z <= 3.75) {
    const double t = (z / 3.75) * (z / 3.75);
    return std::log(1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 +
                    t * (0.0360768 + t * 0.0045813))))));
  }
  const double u = 3.75 / z;
  const double p = 0.39894228 + u * (0.01328592 + u * (0.00225319 + u * (-0.00157565 + u * (0.00916281 +
                   u * (-0.02057706 + u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))));
  return z - 0.5 * std::log(z) + std::log(p);
}
}  // namespace

EnvelopeTracker::EnvelopeTracker(double dot_ms) { SetDotMs(dot_ms); }

void EnvelopeTracker::SetDotMs(double dot_ms) {
  dot_ms_ = dot_ms;
  reach_ = std::max(1, static_cast<int>(std::lround(dot_ms / kChannelFrameMs)));
}

void EnvelopeTracker::Prime(std::span<const DetectedFrame> frames) {
  if (frames.empty()) return;
  std::vector<float> sorted;
  double below = 0, above = 0;
  for (const DetectedFrame& f : frames) {
    sorted.push_back(f.power);
    below += f.below;
    above += f.above;
  }
  const auto n = static_cast<double>(frames.size());
  below_ = std::max(below / n, 1e-30);
  above_ = std::max(above / n, 1e-30);
  noise_ = std::min(below_, above_);
  std::sort(sorted.begin(), sorted.end());
  const double top = sorted[static_cast<std::size_t>(0.9 * static_cast<double>(sorted.size() - 1))];
  mark_ = std::max(top, noise_ * (1 + kLeastSignal));
  peak_ = mark_;
}

double EnvelopeTracker::SignalOf(double mark) const {
  // The peaks lower the level only down to kPeakFloor over the noise:
  // nearer the noise, a mark's peak says more about the noise on it than
  // about a fade.
  const double peaks = std::max(peak_, (1 + kPeakFloor) * noise_);
  return std::max(std::min(mark, peaks) - noise_, kLeastSignal * noise_);
}

double EnvelopeTracker::LlrOf(double power, double s) const {
  const double llr = LogBesselI0(2 * std::sqrt(s * std::max(power, 0.0)) / noise_) - s / noise_;
  return std::clamp(llr, -kLlrLimit, kLlrLimit);
}

double EnvelopeTracker::FrameLlr(double power) const { return LlrOf(power, SignalOf(mark_)); }

void EnvelopeTracker::Emit(std::vector<float>* llr) {
  const double weight = std::min(1.0, kLooksPerDot * kChannelFrameMs / dot_ms_);
  llr->push_back(static_cast<float>(weight * LlrOf(waiting_.front(), SignalOf(mark_))));
  waiting_.pop_front();
  ++emitted_;
}

void EnvelopeTracker::Flush(std::vector<float>* llr) {
  while (!waiting_.empty()) Emit(llr);
}

double EnvelopeTracker::EvenAmplitudeShare() const { return EvenAmplitudeShare(SignalOf(mark_)); }

double EnvelopeTracker::EvenAmplitudeShare(double signal) const {
  const double s = std::clamp(signal, kLeastSignal * noise_, SignalOf(mark_));
  // The ratio rises with the power: bisect for its zero in [0, 4 S].
  double low = 0, high = 4 * s;
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (low + high);
    (LlrOf(mid, s) < 0 ? low : high) = mid;
  }
  return std::sqrt(0.5 * (low + high) / s);
}

void EnvelopeTracker::Process(std::span<const DetectedFrame> frames, std::vector<float>* llr) {
  const double noise_step = kChannelFrameMs / 1000 / kNoiseSeconds;
  for (const DetectedFrame& f : frames) {
    const double x = f.power;
    waiting_.push_back(f.power);
    ++taken_;
    // A frame counts for no more than kMostRise times the floor: a click
    // would otherwise lift it for seconds.
    below_ += noise_step * (std::min<double>(f.below, kMostRise * below_) - below_);
    above_ += noise_step * (std::min<double>(f.above, kMostRise * above_) - above_);
    noise_ = std::max(std::min(below_, above_), 1e-30);
    // Key down for the levels: clearly above the noise, and above the
    // geometric mean of noise and key-down level, so that a tone faded
    // far below the level it had is still taken for one.
    const bool down = x > std::max(kDownOverNoise * noise_, std::sqrt(noise_ * std::min(mark_, peak_)));
    if (down) {
      run_peak_ = std::max(run_peak_, x);
      run_.push_back(static_cast<float>(x));
    } else if (run_peak_ >= 0) {
      TakeRun();
      run_peak_ = -1;
      run_.clear();
    }
    mark_ = std::max(mark_, noise_ * (1 + kLeastSignal));
    peak_ = std::max(peak_, noise_ * (1 + kLeastSignal));
    Emit(llr);
  }
}

void EnvelopeTracker::TakeRun() {
  const auto frames = static_cast<int>(run_.size());
  // No mark raises a level more than kMostRise times: a click or a crash
  // far louder than the tone would leave it below the level for long.
  if (2 * frames >= reach_) peak_ = std::max(std::min(run_peak_, kMostRise * peak_), kPeakFall * peak_);
  if (frames >= 2 * reach_) {
    // A dash or longer: the mean of its middle, where the filter lies
    // wholly within the mark, is the key-down power itself (a peak would
    // be the noise's highest on it).
    double sum = 0;
    const int edge = reach_ / 2;
    for (int i = edge; i < frames - edge; ++i) sum += run_[static_cast<std::size_t>(i)];
    mark_ += kMarkStep * (std::min(sum / (frames - 2 * edge), kMostRise * mark_) - mark_);
  } else if (2 * frames >= reach_) {
    // A dot: its output peaks in one frame (with the noise on it).
    mark_ += kMarkStep * (std::min(run_peak_, kMostRise * mark_) - mark_);
  }
  // Shorter runs are no marks.
}

double EnvelopeTracker::SignalPower() const { return std::max(mark_ - noise_, kLeastSignal * noise_); }

double EnvelopeTracker::OutputSnrDb() const { return 10 * std::log10(SignalPower() / noise_); }

}  // namespace vellicord
