#include "receive/audio_decoder.h"

#include <algorithm>
#include <cmath>

#include "receive/pitch_finder.h"

namespace vellicord {

namespace {
constexpr double kFirstGuessDotMs = 30;
// The spread of a hand's lengths about the nominal ones (of their log),
// the share of lengths that fit none (noise), and the grid of dots tried.
constexpr double kLengthSigma = 0.25;
constexpr double kLengthFloor = 0.02;
constexpr double kDotGridStep = 1.02;
constexpr int kEstimateRounds = 3;
constexpr int kRefineRounds = 2;
// Hard marks shorter than this share of the round's filter dot are taken
// for noise.
constexpr double kShortestMarkShare = 0.3;
// The sequence search's edges lie further inside a mark than where the
// ratio crosses 0 (its lengths' model and the noise on the filter's ramps
// trim a weak mark's ends): about twice as far, measured on the bench
// (30 WPM at 0 dB: 91 % of characters instead of 87; 45 WPM at -1.5 dB
// 22 % instead of 18; far less noise read as text below that).
constexpr double kInsetGain = 2;
// The latest frames kept: for filling a new filter (more than the longest
// filter's), and for estimating the speed afresh.
constexpr auto kRecentFrames = static_cast<std::size_t>(AudioDecoder::kSpeedSeconds * kChannelRate);

double WpmDot(double wpm) { return 1200 / wpm; }

double ClampDot(double dot_ms) {
  return std::clamp(dot_ms, WpmDot(kHighestSpeedWpm), WpmDot(kLowestSpeedWpm));
}
}  // namespace

double DotFromLengths(std::span<const double> marks_ms, std::span<const double> gaps_ms) {
  // log of a normal density of x in the log of the length, up to a constant.
  const auto bump = [](double log_length, double log_centre) {
    const double z = (log_length - log_centre) / kLengthSigma;
    return std::exp(-0.5 * z * z);
  };
  std::vector<double> log_marks, log_gaps;
  for (const double m : marks_ms) log_marks.push_back(std::log(m));
  for (const double g : gaps_ms) log_gaps.push_back(std::log(g));
  double best_dot = 0;
  double best_score = -1e300;
  for (double dot = WpmDot(kHighestSpeedWpm); dot <= WpmDot(kLowestSpeedWpm); dot *= kDotGridStep) {
    const double d = std::log(dot);
    const double d3 = d + std::log(3.0);
    const double d7 = d + std::log(7.0);
    double score = 0;
    for (const double x : log_marks) score += std::log(0.45 * bump(x, d) + 0.45 * bump(x, d3) + kLengthFloor);
    for (const double x : log_gaps) {
      score += std::log(0.45 * bump(x, d) + 0.3 * bump(x, d3) + 0.15 * bump(x, d7) + kLengthFloor);
    }
    if (score > best_score) best_score = score, best_dot = dot;
  }
  return best_dot;
}

double EstimateDotMs(std::span<const ChannelFrame> frames) {
  double dot_ms = kFirstGuessDotMs;
  std::vector<DetectedFrame> powers;
  std::vector<double> marks, gaps;
  for (int round = 0; round < kEstimateRounds; ++round) {
    DetectionFilter filter(dot_ms);
    powers.clear();
    filter.Process(frames, &powers);
    EnvelopeTracker tracker(dot_ms);
    tracker.Prime(powers);
    const double shortest_ms = kShortestMarkShare * filter.DotMs();
    marks.clear();
    gaps.clear();
    std::optional<double> down, up;
    for (std::size_t i = 0; i < powers.size(); ++i) {
      const double t = static_cast<double>(i) * kChannelFrameMs;
      const bool is_down = tracker.FrameLlr(powers[i].power) > 0;
      if (is_down && !down) {
        down = t;
      } else if (!is_down && down) {
        if (t - *down >= shortest_ms) {
          if (up) gaps.push_back(*down - *up);
          marks.push_back(t - *down);
          up = t;
        }
        down.reset();
      }
    }
    if (marks.size() < 2) break;
    dot_ms = DotFromLengths(marks, gaps);
  }
  return dot_ms;
}

AudioDecoder::AudioDecoder(const CodeTable& table, const ReceiveSetup& setup)
    : table_(table), setup_(setup) {
  if (setup_.pitch_hz) StartChannel(*setup_.pitch_hz);
}

void AudioDecoder::StartChannel(double pitch_hz) {
  channel_.emplace(pitch_hz, setup_.sample_rate);
  if (!audio_.empty()) {
    frames_.clear();
    channel_->Process(audio_, &frames_);
    audio_.clear();
    audio_.shrink_to_fit();
    ChannelFrames(frames_);
  }
}

void AudioDecoder::Feed(std::span<const float> raw) {
  // A damaged file's NaNs and infinities would poison every level after
  // them, and absurd values overflow the powers: taken as silence, and
  // kept within kLargestSample.
  clean_.resize(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    clean_[i] = std::isfinite(raw[i]) ? std::clamp(raw[i], -kLargestSample, kLargestSample) : 0.0f;
  }
  const std::span<const float> samples(clean_);
  if (!channel_) {
    audio_.insert(audio_.end(), samples.begin(), samples.end());
    if (static_cast<double>(audio_.size()) >= kPitchSeconds * setup_.sample_rate) {
      const std::optional<double> pitch = FindPitch(audio_, setup_.sample_rate);
      if (pitch) {
        StartChannel(*pitch);
      } else {
        // Nothing stands out yet: the latest half is looked at again with
        // the next, so that a signal starting late in this stretch is
        // heard whole in the next one, and its start is decoded.
        const std::size_t drop = audio_.size() - audio_.size() / 2;
        dropped_samples_ += static_cast<std::int64_t>(drop);
        audio_.erase(audio_.begin(), audio_.begin() + static_cast<std::ptrdiff_t>(drop));
      }
    }
  } else {
    frames_.clear();
    channel_->Process(samples, &frames_);
    ChannelFrames(frames_);
  }
}

void AudioDecoder::ChannelFrames(std::span<const ChannelFrame> frames) {
  if (!filter_) {
    held_frames_.insert(held_frames_.end(), frames.begin(), frames.end());
    if (static_cast<double>(held_frames_.size()) >= kSpeedSeconds * kChannelRate) StartDecoding();
    return;
  }
  Decode(frames);
}

double InsetOfShare(double share, double dot_ms) {
  return std::clamp(kInsetGain * (share - 0.5), -0.5, 0.5) * dot_ms;
}

double InsetMs(const EnvelopeTracker& tracker, double dot_ms) {
  return InsetOfShare(tracker.EvenAmplitudeShare(), dot_ms);
}

double RefineDotMs(std::span<const ChannelFrame> frames, double dot_ms) {
  std::vector<DetectedFrame> powers;
  std::vector<float> llr;
  std::vector<FrameSpan> marks;
  std::vector<double> mark_ms, gap_ms;
  for (int round = 0; round < kRefineRounds; ++round) {
    DetectionFilter filter(dot_ms);
    powers.clear();
    filter.Process(frames, &powers);
    EnvelopeTracker tracker(filter.DotMs());
    tracker.Prime(powers);
    llr.clear();
    tracker.Process(powers, &llr);
    tracker.Flush(&llr);
    MarkSequencer sequencer(filter.DotMs());
    marks.clear();
    sequencer.Process(llr, &marks);
    sequencer.Flush(&marks);
    if (marks.size() < 2) break;
    mark_ms.clear();
    gap_ms.clear();
    const double inset_ms = InsetMs(tracker, filter.DotMs());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const double mark = static_cast<double>(marks[i].end - marks[i].begin) * kChannelFrameMs;
      mark_ms.push_back(std::max(kChannelFrameMs, mark + 2 * inset_ms));
      if (i > 0) {
        const double gap = static_cast<double>(marks[i].begin - marks[i - 1].end) * kChannelFrameMs;
        gap_ms.push_back(std::max(kChannelFrameMs, gap - 2 * inset_ms));
      }
    }
    dot_ms = DotFromLengths(mark_ms, gap_ms);
  }
  return dot_ms;
}

void AudioDecoder::StartDecoding() {
  const double dot_ms = RefineDotMs(held_frames_, EstimateDotMs(held_frames_));
  filter_.emplace(dot_ms);
  std::vector<DetectedFrame> powers;
  filter_->Process(held_frames_, &powers);
  tracker_.emplace(filter_->DotMs());
  tracker_->Prime(powers);
  sequencer_.emplace(filter_->DotMs());
  DecoderStart start;
  start.dot_ms = filter_->DotMs();
  keying_ = std::make_unique<KeyingDecoder>(table_, setup_.alphabet, start);
  filter_.emplace(dot_ms);  // afresh: the frames go through it again
  std::vector<ChannelFrame> held;
  held.swap(held_frames_);
  Decode(held);
}

void AudioDecoder::Decode(std::span<const ChannelFrame> frames) {
  for (const ChannelFrame& f : frames) {
    recent_.push_back(f);
    if (recent_.size() > kRecentFrames) recent_.pop_front();
  }
  powers_.clear();
  llr_.clear();
  filter_->Process(frames, &powers_);
  for (const DetectedFrame& d : powers_) undecided_powers_.push_back(d.power);
  tracker_->Process(powers_, &llr_);
  marks_.clear();
  sequencer_->Process(llr_, &marks_);
  marks_since_retune_ += static_cast<int>(marks_.size());
  TakeMarks();
  // The keying decoder's own estimate of the dot leans long where noise
  // takes dots: the lengths' best fit does not (measured on the bench).
  marks_since_fit_ += static_cast<int>(marks_.size());
  if (marks_since_retune_ >= kSettleMarks && marks_since_fit_ >= kSettleMarks &&
      mark_lengths_ms_.size() >= kSettleMarks) {
    marks_since_fit_ = 0;
    const std::vector<double> marks(mark_lengths_ms_.begin(), mark_lengths_ms_.end());
    const std::vector<double> gaps(gap_lengths_ms_.begin(), gap_lengths_ms_.end());
    const double dot_ms = ClampDot(DotFromLengths(marks, gaps));
    if (std::abs(dot_ms / filter_->DotMs() - 1) > kRetuneShare) Retune(dot_ms);
  }
  // A jump of speed the marks cannot show (a filter matched to a much
  // slower dot merges the faster one's marks): estimated afresh from the
  // latest frames, taken when two estimates running agree on it.
  frames_since_estimate_ += static_cast<std::int64_t>(frames.size());
  if (frames_since_estimate_ >= static_cast<std::int64_t>(kRecentFrames / 2) &&
      tracker_->OutputSnrDb() >= kJumpSnrDb) {
    frames_since_estimate_ = 0;
    const std::vector<ChannelFrame> latest(recent_.begin(), recent_.end());
    const double estimate = EstimateDotMs(latest);
    const bool jump = std::abs(estimate / filter_->DotMs() - 1) > kJumpShare;
    if (jump && last_estimate_ms_ && std::abs(estimate / *last_estimate_ms_ - 1) < kRetuneShare) {
      Retune(estimate);
      last_estimate_ms_.reset();
      mark_lengths_ms_.clear();
      gap_lengths_ms_.clear();
      // The keying decoder's spaces, learnt in the old dots, would judge
      // the new speed's gaps wrongly for many words: it starts afresh
      // from the new dot, once it has decided what it holds.
      const std::vector<DecodedChar> rest = keying_->Flush();
      ready_.insert(ready_.end(), rest.begin(), rest.end());
      DecoderStart start;
      start.dot_ms = filter_->DotMs();
      keying_ = std::make_unique<KeyingDecoder>(table_, setup_.alphabet, start);
    } else {
      last_estimate_ms_ = jump ? std::optional<double>(estimate) : std::nullopt;
    }
  }
}

void AudioDecoder::Retune(double dot_ms) {
  filter_.emplace(dot_ms);
  const std::vector<ChannelFrame> fill(recent_.begin(), recent_.end());
  std::vector<DetectedFrame> discard;
  filter_->Process(fill, &discard);
  tracker_->SetDotMs(filter_->DotMs());
  sequencer_->SetDotMs(filter_->DotMs());
  marks_since_retune_ = 0;
}

double AudioDecoder::FrameMs(std::int64_t frame) const {
  return static_cast<double>(frame) * kChannelFrameMs - channel_->DelayMs() - filter_->DelayMs() +
         1000.0 * static_cast<double>(dropped_samples_) / setup_.sample_rate;
}

void AudioDecoder::TakeMarks() {
  // Each edge is seen where the ratio crosses 0, that share of the way up
  // the filter's ramp of a dot rather than half-way: the share of the
  // mark's own level (its largest power), which a fade may have lowered.
  const double inset_ms = InsetMs(*tracker_, filter_->DotMs());
  for (const FrameSpan& m : marks_) {
    // A mark a fade has weakened crosses 0 further up its ramps.
    double mark_inset_ms = inset_ms;
    if (m.begin >= powers_offset_ && m.end > m.begin &&
        m.end - powers_offset_ <= static_cast<std::int64_t>(undecided_powers_.size())) {
      const auto first = undecided_powers_.begin() + (m.begin - powers_offset_);
      const auto last = undecided_powers_.begin() + (m.end - powers_offset_);
      const double peak = *std::max_element(first, last);
      mark_inset_ms = InsetOfShare(tracker_->EvenAmplitudeShare(peak - tracker_->NoisePower()), filter_->DotMs());
    }
    const KeySpan key{FrameMs(m.begin) - mark_inset_ms, FrameMs(m.end) + mark_inset_ms};
    keying_->Key(key);
    mark_lengths_ms_.push_back(std::max(kChannelFrameMs, key.Length()));
    if (last_up_ms_) gap_lengths_ms_.push_back(std::max(kChannelFrameMs, key.down_ms - *last_up_ms_));
    last_up_ms_ = key.up_ms;
    if (mark_lengths_ms_.size() > kFollowLengths) mark_lengths_ms_.pop_front();
    if (gap_lengths_ms_.size() > kFollowLengths) gap_lengths_ms_.pop_front();
  }
  const std::int64_t decided_frame = sequencer_->DecidedFrame();
  while (powers_offset_ < decided_frame && !undecided_powers_.empty()) {
    undecided_powers_.pop_front();
    ++powers_offset_;
  }
  const std::vector<DecodedChar> decided = keying_->Poll(FrameMs(sequencer_->DecidedFrame()));
  ready_.insert(ready_.end(), decided.begin(), decided.end());
}

std::vector<DecodedChar> AudioDecoder::Poll() {
  std::vector<DecodedChar> out;
  out.swap(ready_);
  return out;
}

std::vector<DecodedChar> AudioDecoder::Finish() {
  if (!channel_) {
    const std::optional<double> pitch = FindPitch(audio_, setup_.sample_rate);
    if (!pitch) return Poll();
    StartChannel(*pitch);
  }
  if (!filter_) {
    if (held_frames_.empty()) return Poll();
    StartDecoding();
  }
  llr_.clear();
  tracker_->Flush(&llr_);
  marks_.clear();
  sequencer_->Process(llr_, &marks_);
  sequencer_->Flush(&marks_);
  TakeMarks();
  const std::vector<DecodedChar> rest = keying_->Flush();
  ready_.insert(ready_.end(), rest.begin(), rest.end());
  return Poll();
}

std::optional<double> AudioDecoder::PitchHz() const {
  if (!channel_) return std::nullopt;
  return channel_->PitchHz();
}

std::optional<double> AudioDecoder::DotMs() const {
  if (!filter_) return std::nullopt;
  return filter_->DotMs();
}

std::optional<double> AudioDecoder::SnrDb() const {
  if (!tracker_) return std::nullopt;
  // The filter's output SNR is the energy of a dot over the noise density;
  // the tone's power over the noise in 500 Hz is that over 500 Hz × dot.
  return tracker_->OutputSnrDb() - 10 * std::log10(500 * filter_->DotMs() / 1000);
}

}  // namespace vellicord
