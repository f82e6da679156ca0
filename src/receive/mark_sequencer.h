// The sequence decision: the frames' soft evidence (the log-likelihood
// ratio of key down over key up, EnvelopeTracker's) turned into key-downs
// by the most likely sequence of marks and gaps, not frame by frame.
//
// The model is a semi-Markov chain: marks and gaps alternate, each with a
// length drawn from what a hand keys, in dots: a mark of about 1 or 3, a
// gap of about 1, 3 or 7 (each a log-normal bump, wide enough for a fist
// ±30 % off and for the speed being somewhat off, over a small floor that
// leaves any length possible); a tenth of the gaps are pauses, which take
// kLongestGapDots and go on as further gaps at no cost. A sequence scores the sum of its lengths' log
// probabilities and of the ratios of its key-down frames; the Viterbi
// search finds the best one. One stray frame above the noise costs a mark
// of its own against the shape of the lengths around it, so noise that a
// threshold takes for a dot is mostly left as gap, and a mark broken by a
// short dip is kept whole.
//
// The search runs over frames of a sixth of a dot or so (whole channel
// frames summed), on a window of the latest frames: once kWindowDots have
// come, the marks and gaps ending more than kLagDots before the window's
// end are decided, and the window starts again after the last of them
// (whose kind then decides the kind that follows). Flush decides the rest.
//
// Plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vellicord {

// A key-down, in channel frames: [begin, end).
struct FrameSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool operator==(const FrameSpan&) const = default;
};

class MarkSequencer {
 public:
  static constexpr double kWindowDots = 80;
  static constexpr double kLagDots = 20;
  static constexpr double kLongestMarkDots = 6;
  static constexpr double kLongestGapDots = 12;
  static constexpr double kFramesPerDot = 6;  // of the search, at most

  explicit MarkSequencer(double dot_ms);
  // The length model's dot from the next window on.
  void SetDotMs(double dot_ms);
  double DotMs() const { return dot_ms_; }

  // Takes the ratios of the next frames; appends the key-downs decided.
  void Process(std::span<const float> llr, std::vector<FrameSpan>* marks);
  // Decides all that is left, the last mark or gap ending at the last frame.
  void Flush(std::vector<FrameSpan>* marks);
  // Frames before this one are all decided.
  std::int64_t DecidedFrame() const { return offset_; }

 private:
  void Decide(bool all, std::vector<FrameSpan>* marks);

  double dot_ms_;
  std::vector<float> window_;    // the undecided frames' ratios
  std::int64_t offset_ = 0;      // the frame window_[0] is
  enum class Last { kNone, kMark, kGap } last_ = Last::kNone;
  // Scratch of the search, kept to avoid allocating each window.
  std::vector<double> sum_, mark_score_, gap_score_;
  std::vector<int> mark_length_, gap_length_;
  std::vector<char> gap_after_gap_;
};

}  // namespace vellicord
