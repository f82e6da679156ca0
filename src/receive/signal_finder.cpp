/*
 * Follows several keyed tones at once across a bank of channels, giving each an id and reporting
 * when it starts and ends. AddFrame keeps the latest frames in a ring of rows; at intervals Round
 * has FindPeaks reduce that window to a list of peaks, which it matches first to signals, then to
 * candidates. A peak left over waits as a candidate until it has lasted long enough to become a
 * signal. Flush runs a last round on whatever the window holds.
 */
#include "receive/signal_finder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "receive/pitch_finder.h"

namespace vellicord {

namespace {
constexpr int kWidth = Channelizer::kWidth;
constexpr double kRoundMs = Channelizer::kFrameMs * SignalFinder::kRoundFrames;

double Db(double ratio) { return 10 * std::log10(ratio); }

// At least 1: with 0, the loss test in Round would end every signal, even one just matched.
int RoundsIn(double seconds) { return std::max(1, static_cast<int>(std::lround(1000 * seconds / kRoundMs))); }
}  // namespace

double FinderSignal::SnrDb() const {
  if (noise <= 0) return 0;
  // The floor keeps the logarithm finite when level is at or below noise: the ratio is then 0.001,
  // or -30 dB before the scaling to 500 Hz.
  const double over = std::max(level - noise, noise * 1e-3);
  return Db(over / noise * SignalFinder::kChannelNoiseHz / 500);
}

SignalFinder::SignalFinder()
    : window_(static_cast<std::size_t>(kWindowFrames * kWidth)),
      low_(kWidth), high_(kWidth) {}

void SignalFinder::AddFrame(std::span<const ChannelPower> frame, FinderEvents* events) {
  const auto row = static_cast<std::size_t>(frames_ % kWindowFrames) * kWidth;
  std::copy_n(frame.begin(), std::min<std::size_t>(frame.size(), kWidth), window_.begin() + static_cast<std::ptrdiff_t>(row));
  ++frames_;
  if (frames_ % kRoundFrames == 0 && frames_ >= kWindowFrames) Round(false, events);
}

void SignalFinder::Flush(FinderEvents* events) {
  if (frames_ >= 2) Round(true, events);
}

// The pointer is into signals_, which Round adds to and erases from, so use it only until the next
// AddFrame or Flush.
const FinderSignal* SignalFinder::Find(int id) const {
  for (const FinderSignal& s : signals_) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

void SignalFinder::FindPeaks() {
  const auto rows = static_cast<std::size_t>(std::min<std::int64_t>(frames_, kWindowFrames));
  scratch_.resize(rows);
  for (int k = 0; k < kWidth; ++k) {
    for (std::size_t r = 0; r < rows; ++r) scratch_[r] = window_[r * kWidth + static_cast<std::size_t>(k)].power;
    // Takes the value at a share of the sorted powers; with 101 rows, 0.25 and 0.9 give places 25
    // and 90. For a keyed tone the lower one falls in key-up frames and the upper in key-down
    // ones, provided it is off for over a quarter of the window and on for over a tenth. A steady
    // carrier raises both alike, and so does not stand out.
    const auto at = [&](double share) {
      auto nth = scratch_.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(rows - 1));
      std::nth_element(scratch_.begin(), nth, scratch_.end());
      return static_cast<double>(*nth);
    };
    const auto i = static_cast<std::size_t>(k);
    low_[i] = at(0.25) / kQuartileShare;
    high_[i] = at(0.9);
  }
  peaks_.clear();
  const double found = std::pow(10.0, kFoundDb / 10);
  for (int k = 2; k + 2 < kWidth; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Kept above zero, so that a silent channel, 0 against 0, fails the test below.
    const double noise = std::max(low_[i], std::numeric_limits<double>::min());
    if (high_[i] < found * noise) continue;
    // The highest of its neighbourhood; of two equal, the lower.
    if (!(high_[i] > high_[i - 1] && high_[i] > high_[i - 2] && high_[i] >= high_[i + 1] &&
          high_[i] >= high_[i + 2])) {
      continue;
    }
    std::complex<double> turn;
    for (std::size_t r = 0; r < rows; ++r) turn += std::complex<double>(window_[r * kWidth + i].turn);
    const double pitch = Channelizer::PitchHz(k) + Channelizer::OffsetHz(turn);
    if (pitch < kLowestPitchHz || pitch > kHighestPitchHz) continue;
    peaks_.push_back({pitch, high_[i], noise});
  }
  std::sort(peaks_.begin(), peaks_.end(), [](const Peak& x, const Peak& y) { return x.level > y.level; });
  // Sidebands: close to a far stronger peak.
  std::vector<Peak> kept;
  for (const Peak& p : peaks_) {
    const bool sideband = std::any_of(kept.begin(), kept.end(), [&](const Peak& q) {
      const double d = std::abs(q.pitch_hz - p.pitch_hz);
      // Hard keying's sidebands fall off about as 1 / (π d T)², T being the dot in seconds. For a
      // 20 ms dot and peaks 50 Hz apart, spread is 3.14², about 9.9: before the margin, q must be
      // over 9.9 times p to mask it.
      const double spread = std::pow(3.141592653589793 * d * kFastestDotMs / 1000, 2);
      return q.level > p.level * spread * std::pow(10.0, -kMaskMarginDb / 10);
    });
    if (!sideband) kept.push_back(p);
  }
  peaks_ = std::move(kept);
}

void SignalFinder::Round(bool flush, FinderEvents* events) {
  FindPeaks();
  std::vector<bool> taken(peaks_.size(), false);
  // The nearest free peak within reach, or -1.
  const auto nearest = [&](double pitch_hz, double reach_hz) {
    int best = -1;
    for (std::size_t p = 0; p < peaks_.size(); ++p) {
      const double d = std::abs(peaks_[p].pitch_hz - pitch_hz);
      if (taken[p] || d > reach_hz) continue;
      if (best < 0 || d < std::abs(peaks_[static_cast<std::size_t>(best)].pitch_hz - pitch_hz)) {
        best = static_cast<int>(p);
      }
    }
    return best;
  };
  // The signals first, the strongest first.
  std::vector<std::size_t> order(signals_.size());
  for (std::size_t s = 0; s < order.size(); ++s) order[s] = s;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return signals_[x].level > signals_[y].level; });
  for (const std::size_t s : order) {
    FinderSignal& signal = signals_[s];
    const int p = nearest(signal.pitch_hz, kFollowHz);
    if (p < 0) {
      // A miss leaves pitch, level and noise as last seen, so a signal that pauses can be picked
      // up again where it was.
      ++misses_[s];
      continue;
    }
    taken[static_cast<std::size_t>(p)] = true;
    const Peak& peak = peaks_[static_cast<std::size_t>(p)];
    // Goes only part of the way, to smooth the pitch: were the share 0.25, a signal at 700 Hz with
    // its peak at 704 would move to 701.
    signal.pitch_hz += kFollowShare * (peak.pitch_hz - signal.pitch_hz);
    signal.level = peak.level;
    signal.noise = peak.noise;
    misses_[s] = 0;
  }
  // Backwards, so that an erase shifts only entries already visited; misses_ runs parallel to
  // signals_ and must lose the same entry. Ending before starting frees places under kMaxSignals
  // for this round's candidates.
  for (std::size_t s = signals_.size(); s-- > 0;) {
    if (misses_[s] < RoundsIn(kLoseSeconds)) continue;
    events->ended.push_back(signals_[s].id);
    signals_.erase(signals_.begin() + static_cast<std::ptrdiff_t>(s));
    misses_.erase(misses_.begin() + static_cast<std::ptrdiff_t>(s));
  }
  // Then the candidates: one that has no peak this round is dropped.
  std::vector<Candidate> next;
  for (Candidate& c : candidates_) {
    const int p = nearest(c.peak.pitch_hz, kFollowHz);
    if (p < 0) continue;
    taken[static_cast<std::size_t>(p)] = true;
    const Peak& peak = peaks_[static_cast<std::size_t>(p)];
    c.peak = {c.peak.pitch_hz + kFollowShare * (peak.pitch_hz - c.peak.pitch_hz), peak.level, peak.noise};
    ++c.rounds;
    next.push_back(c);
  }
  // A free peak away from every signal starts a candidate.
  for (std::size_t p = 0; p < peaks_.size(); ++p) {
    if (taken[p]) continue;
    const bool near_signal = std::any_of(signals_.begin(), signals_.end(), [&](const FinderSignal& s) {
      return std::abs(s.pitch_hz - peaks_[p].pitch_hz) < kFollowHz;
    });
    if (!near_signal) next.push_back({peaks_[p], 1});
  }
  candidates_.clear();
  std::sort(next.begin(), next.end(), [](const Candidate& x, const Candidate& y) { return x.peak.level > y.peak.level; });
  for (Candidate& c : next) {
    const bool old = c.rounds >= RoundsIn(kConfirmSeconds);
    // A flush has no later round to wait for, so a young candidate passes at once if it stands
    // kYoungExtraDb higher than a peak needs to be found; one that falls short is dropped.
    const bool confirmed =
        old || (flush && c.peak.level >= c.peak.noise * std::pow(10.0, (kFoundDb + kYoungExtraDb) / 10));
    if (confirmed && static_cast<int>(signals_.size()) < kMaxSignals) {
      signals_.push_back({next_id_, c.peak.pitch_hz, c.peak.level, c.peak.noise, frames_});
      misses_.push_back(0);
      events->started.push_back(next_id_++);
    } else if (!confirmed && !flush) {
      candidates_.push_back(c);
    }
  }
}

}  // namespace vellicord
