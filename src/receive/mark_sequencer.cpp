#include "receive/mark_sequencer.h"

#include <algorithm>
#include <cmath>

#include "receive/channel.h"

namespace vellicord {

namespace {
constexpr double kNone = -1e300;

struct Bump {
  double weight;
  double dots;   // where it peaks
  double sigma;  // of the log of the length
};
// The gaps' shares as text keys them: about three gaps within a character
// to one between, a word space every four characters or so.
constexpr Bump kMarkBumps[] = {{0.5, 1, 0.3}, {0.5, 3, 0.25}};
constexpr Bump kGapBumps[] = {{0.6, 1, 0.3}, {0.2, 3, 0.25}, {0.1, 7, 0.25}};
constexpr double kFloor = 0.002;  // of the density, per dot, anywhere
// The share of gaps that are pauses, kLongestGapDots or longer: the
// longest length takes it, and goes on to another gap at no cost.
constexpr double kPauseShare = 0.1;

// log P(length d search frames) for d = 1..longest, normalised.
template <std::size_t N>
std::vector<double> LengthLogs(const Bump (&bumps)[N], double frames_per_dot, int longest,
                               double tail_share) {
  std::vector<double> p(static_cast<std::size_t>(longest) + 1, 0.0);
  double total = 0;
  for (int d = 1; d <= longest; ++d) {
    const double u = d / frames_per_dot;
    double density = kFloor;
    for (const Bump& b : bumps) {
      const double z = std::log(u / b.dots) / b.sigma;
      density += b.weight * std::exp(-0.5 * z * z) / (u * b.sigma);
    }
    p[d] = density;
    total += density;
  }
  p[0] = kNone;
  for (int d = 1; d <= longest; ++d) p[d] = std::log((1 - tail_share) * p[d] / total);
  if (tail_share > 0) p[longest] = std::log(tail_share);
  return p;
}
}  // namespace

MarkSequencer::MarkSequencer(double dot_ms) : dot_ms_(dot_ms) {}

void MarkSequencer::SetDotMs(double dot_ms) { dot_ms_ = dot_ms; }

void MarkSequencer::Process(std::span<const float> llr, std::vector<FrameSpan>* marks) {
  window_.insert(window_.end(), llr.begin(), llr.end());
  const double dot_frames = dot_ms_ / kChannelFrameMs;
  if (static_cast<double>(window_.size()) >= kWindowDots * dot_frames) Decide(false, marks);
}

void MarkSequencer::Flush(std::vector<FrameSpan>* marks) {
  if (!window_.empty()) Decide(true, marks);
}

void MarkSequencer::Decide(bool all, std::vector<FrameSpan>* marks) {
  const double dot_frames = std::max(1.0, dot_ms_ / kChannelFrameMs);
  const int step = std::max(1, static_cast<int>(std::floor(dot_frames / kFramesPerDot)));
  const double per_dot = dot_frames / step;  // search frames a dot
  const int longest_mark = std::max(2, static_cast<int>(std::ceil(kLongestMarkDots * per_dot)));
  const int longest_gap = std::max(2, static_cast<int>(std::ceil(kLongestGapDots * per_dot)));
  const std::vector<double> mark_logs = LengthLogs(kMarkBumps, per_dot, longest_mark, 0);
  const std::vector<double> gap_logs = LengthLogs(kGapBumps, per_dot, longest_gap, kPauseShare);

  const auto frames = static_cast<int>(all ? (window_.size() + step - 1) / step : window_.size() / step);
  if (frames == 0) return;
  sum_.assign(static_cast<std::size_t>(frames) + 1, 0.0);
  for (int t = 0; t < frames; ++t) {
    double s = 0;
    for (int i = t * step; i < std::min<int>((t + 1) * step, static_cast<int>(window_.size())); ++i) {
      s += window_[static_cast<std::size_t>(i)];
    }
    sum_[t + 1] = sum_[t] + s;
  }
  mark_score_.assign(frames + 1, kNone);
  gap_score_.assign(frames + 1, kNone);
  mark_length_.assign(frames + 1, 0);
  gap_length_.assign(frames + 1, 0);
  gap_after_gap_.assign(frames + 1, 0);
  // What the window follows: a mark, a gap, or (at the start) either.
  mark_score_[0] = last_ == Last::kGap ? kNone : 0;
  gap_score_[0] = last_ == Last::kMark ? kNone : 0;

  for (int t = 1; t <= frames; ++t) {
    double best = kNone;
    int best_d = 0;
    for (int d = 1; d <= std::min(t, longest_mark); ++d) {
      const double before = gap_score_[t - d];
      if (before == kNone) continue;
      const double s = before + mark_logs[d] + sum_[t] - sum_[t - d];
      if (s > best) best = s, best_d = d;
    }
    mark_score_[t] = best;
    mark_length_[t] = best_d;

    best = kNone;
    best_d = 0;
    bool after_gap = false;
    for (int d = 1; d <= std::min(t, longest_gap); ++d) {
      double before = mark_score_[t - d];
      bool from_gap = false;
      if (d == longest_gap && gap_score_[t - d] != kNone && gap_score_[t - d] > before) {
        before = gap_score_[t - d];
        from_gap = true;
      }
      // The window's first stretch may go on from a gap decided before.
      if (t == d && last_ != Last::kMark && gap_score_[0] != kNone && before == kNone) {
        before = gap_score_[0];
      }
      if (before == kNone) continue;
      const double s = before + gap_logs[d];
      if (s > best) best = s, best_d = d, after_gap = from_gap;
    }
    gap_score_[t] = best;
    gap_length_[t] = best_d;
    gap_after_gap_[t] = after_gap ? 1 : 0;
  }

  // Trace back: the segments, last first.
  struct Segment {
    bool mark;
    int begin, end;
  };
  std::vector<Segment> segments;
  bool mark = mark_score_[frames] > gap_score_[frames];
  for (int t = frames; t > 0;) {
    const int d = mark ? mark_length_[t] : gap_length_[t];
    if (d <= 0) break;
    segments.push_back({mark, t - d, t});
    const bool next_mark = mark ? false : !gap_after_gap_[t];
    t -= d;
    mark = next_mark;
  }
  std::reverse(segments.begin(), segments.end());

  const int keep_until = all ? frames : frames - static_cast<int>(std::ceil(kLagDots * per_dot));
  int decided = 0;
  for (const Segment& s : segments) {
    if (s.end > keep_until) break;
    if (s.mark) {
      marks->push_back({offset_ + static_cast<std::int64_t>(s.begin) * step,
                        offset_ + static_cast<std::int64_t>(s.end) * step});
    }
    decided = s.end;
    last_ = s.mark ? Last::kMark : Last::kGap;
  }
  std::size_t drop = all ? window_.size()
                         : std::min(window_.size(), static_cast<std::size_t>(decided) * step);
  // Nothing decided over two windows (evidence that is no number): the
  // older window goes as gap rather than the search growing without end.
  if (drop == 0 && static_cast<double>(window_.size()) >= 2 * kWindowDots * dot_frames) {
    drop = window_.size() / 2;
    last_ = Last::kGap;
  }
  window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
  offset_ += static_cast<std::int64_t>(drop);
}

}  // namespace vellicord
