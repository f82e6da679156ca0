// The receiver: audio in, text out. The stages, each its own class:
//   the pitch (FindPitch over the first kPitchSeconds, or given; while
//     no tone stands out of the noise, over the next stretch, half
//     overlapped)
//   → Channel (mixed to 0 Hz, kChannelRate frames a second)
//   → DetectionFilter (matched to the dot)
//   → EnvelopeTracker (noise floor, key-down level, each frame's
//     log-likelihood ratio of key down)
//   → MarkSequencer (the most likely marks and gaps)
//   → KeyingDecoder (the marks' times judged as a hand's keying: dots,
//     dashes, spaces, characters, the speed followed).
//
// The speed: the first kSpeedSeconds of channel frames are held while it
// is estimated from hard decisions (the ratio above 0): the dot whose
// lengths (marks of 1 and 3 dots, gaps of 1, 3 and 7, each spread as a
// hand spreads them, and some that fit none) explain the marks' and gaps'
// lengths best, a few rounds, each with the filter matched to the last
// round's dot; then twice more from the marks and gaps the whole chain
// (filter, levels, sequence) finds with that dot. From then on the dot
// that best explains the latest kFollowLengths marks and gaps the chain
// finds (as at the start) follows the hand; when it has moved more than
// kRetuneShare from the filter's (and kSettleMarks marks have come since
// it was last matched), the filter and the sequencer's length model are
// matched to it anew (the new filter filled with the latest frames, so it
// starts in its // steady state). A jump of speed the keying decoder cannot see (a filter
// matched to a slow dot merges a fast one's marks) is caught by estimating
// the dot afresh from the latest kSpeedSeconds of frames as at the start,
// every half of that, while the tone stands kJumpSnrDb over the noise in
// the filter: two estimates running that agree and lie more than
// kJumpShare from the filter's are taken, and the keying decoder starts
// afresh from the new dot (what it held decided first).
//
// Times are ms of the audio, from its first sample. A character is decided
// some kLagDots after its end (MarkSequencer), the rest at Finish.
//
// Plain value; one thread at a time. The code table is copied at
// construction.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sending/keying_decoder.h"
#include "model/code_table.h"
#include "receive/channel.h"
#include "receive/envelope.h"
#include "receive/mark_sequencer.h"

namespace vellicord {

struct ReceiveSetup {
  int sample_rate = 44100;  // 8,000 to 192,000 frames a second (the caller checks)
  std::optional<double> pitch_hz;  // found when not given
  DecodeAlphabet alphabet = DecodeAlphabet::kLatin;
};

inline constexpr double kLowestSpeedWpm = 5;
inline constexpr double kHighestSpeedWpm = 60;

class AudioDecoder {
 public:
  static constexpr double kPitchSeconds = 2;
  static constexpr double kSpeedSeconds = 3;
  static constexpr double kRetuneShare = 0.15;
  static constexpr double kJumpShare = 0.35;
  static constexpr int kSettleMarks = 12;
  static constexpr std::size_t kFollowLengths = 60;  // marks, and as many gaps
  // Below this SNR at the filter's output, hard decisions cannot tell a
  // jump of speed from noise, and none is looked for.
  static constexpr double kJumpSnrDb = 20;

  AudioDecoder(const CodeTable& table, const ReceiveSetup& setup);

  // Samples at full scale 1; a non-finite one counts as 0, and none counts
  // as larger than kLargestSample.
  static constexpr float kLargestSample = 1000;
  void Feed(std::span<const float> samples);
  // The characters and word spaces decided since the last call.
  std::vector<DecodedChar> Poll();
  // Decides the rest (the end of the audio) and returns what Poll has not.
  std::vector<DecodedChar> Finish();

  // What the receiver has found; empty until it has.
  std::optional<double> PitchHz() const;
  std::optional<double> DotMs() const;
  // The signal over the noise in 500 Hz, dB, as the levels stand.
  std::optional<double> SnrDb() const;

 private:
  void StartChannel(double pitch_hz);
  void ChannelFrames(std::span<const ChannelFrame> frames);
  void StartDecoding();
  void Decode(std::span<const ChannelFrame> frames);
  void Retune(double dot_ms);
  void TakeMarks();
  double FrameMs(std::int64_t frame) const;

  CodeTable table_;
  ReceiveSetup setup_;
  std::vector<float> clean_;                // scratch: the samples fed, made safe
  std::vector<float> audio_;                // held until the pitch is known
  std::int64_t dropped_samples_ = 0;        // before audio_, searched for a pitch in vain
  std::optional<Channel> channel_;
  std::vector<ChannelFrame> held_frames_;   // held until the speed is known
  std::vector<ChannelFrame> frames_;        // scratch
  std::deque<ChannelFrame> recent_;         // the latest frames, to fill a new filter
  std::optional<DetectionFilter> filter_;
  std::optional<EnvelopeTracker> tracker_;
  std::optional<MarkSequencer> sequencer_;
  std::unique_ptr<KeyingDecoder> keying_;
  std::vector<DetectedFrame> powers_;       // scratch
  // The filter's output powers of the frames the sequencer has not decided
  // (the first is frame powers_offset_), for each mark's own level.
  std::deque<float> undecided_powers_;
  std::int64_t powers_offset_ = 0;
  std::vector<float> llr_;                  // scratch
  int marks_since_retune_ = 0;
  int marks_since_fit_ = 0;  // of the lengths, for the speed
  std::int64_t frames_since_estimate_ = 0;
  std::optional<double> last_estimate_ms_;  // a jump of speed not yet confirmed
  std::vector<FrameSpan> marks_;            // scratch
  // The latest marks' and gaps' lengths, ms, and the end of the last mark.
  std::deque<double> mark_lengths_ms_, gap_lengths_ms_;
  std::optional<double> last_up_ms_;
  std::vector<DecodedChar> ready_;
};

// The dot, ms, that best explains lengths of marks and gaps (see above).
double DotFromLengths(std::span<const double> marks_ms, std::span<const double> gaps_ms);
// Estimates the dot, ms, from channel frames by hard decisions (see above).
double EstimateDotMs(std::span<const ChannelFrame> frames);
// How far a mark's edges lie outside the frames the sequencer gives it, ms
// (negative: inside), from where the tracker's ratio crosses 0 (see
// kInsetGain): for a mark at the level learnt, and for a mark that crosses
// 0 at that share of its amplitude.
double InsetMs(const EnvelopeTracker& tracker, double dot_ms);
double InsetOfShare(double share, double dot_ms);
// The estimate refined through the chain (see above).
double RefineDotMs(std::span<const ChannelFrame> frames, double dot_ms);

}  // namespace vellicord
