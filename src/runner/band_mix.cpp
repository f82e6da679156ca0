/*
 * Mixes a practice band into 16-bit samples. Add and AddOperator turn text into spans of frames up
 * front, and KeyDown and KeyUp do the same for the hand key, so Process only walks those spans.
 * For each chunk it sums the active voices, passes the sum through the band stage, scales the
 * result by the mute gain and adds the sidetone. Both sides share frames_done_, the next frame to
 * render: operator actions are held to it or later, and the cursors into the span lists only move
 * forward.
 */
#include "runner/band_mix.h"

#include <algorithm>
#include <cmath>

#include "model/keyer.h"
#include "model/keying.h"

namespace vellicord {

namespace {
// Each station's streams from its sound seed: its fist's for a transmission
// starting at frame n is kFistStream + n.
constexpr std::uint64_t kQsbStream = 1;
constexpr std::uint64_t kFlutterStream = 2;
// Add holds the start frame at 0 or more, so the fists' streams begin at 16 and cannot meet the
// two fading streams, 1 and 2.
constexpr std::uint64_t kFistStream = 16;
// Room kept for the stations sounding at once; more only cost an allocation
// where they are added.
constexpr std::size_t kVoicesKept = 32;

// The stage's unit tone is the loudest caller's level: the AGC holds the
// strongest station at the target, as a receiver's does, and the others
// come below it, none into the limiter for its own level.
double UnitSnrDb(const BandMixSetup& setup) {
  const double loudest = setup.band.snr_db.value_or(setup.reference_snr_db) + kCallerSnrSpreadDb / 2;
  return std::min(loudest, kMaxSnrDb);
}

BandStageSetup StageOf(const BandMixSetup& setup) {
  BandStageSetup stage;
  stage.conditions = setup.band;
  // A band without noise keeps snr_db unset. Otherwise the stage gets the same level that Add
  // measures each station against, so noise and stations share one scale.
  if (stage.conditions.snr_db) stage.conditions.snr_db = UnitSnrDb(setup);
  stage.conditions.fist = {};
  stage.tone_hz = setup.tone_hz;
  stage.frame_rate = setup.frame_rate;
  stage.rise_ms = BandMix::kRampMs;
  stage.keyed_tone = false;
  return stage;
}
}  // namespace

std::unique_ptr<BandMix> BandMix::Make(const BandMixSetup& setup, const CodeTable& table,
                                       std::vector<std::string>* problems) {
  // Problems of the sidetone and of the stage are gathered first, so one call reports them all. On
  // success *problems is left as it was.
  std::vector<std::string> found;
  if (!(setup.sidetone_hz >= kMinToneHz && setup.sidetone_hz <= kMaxToneHz)) {
    found.push_back("sidetone " + std::to_string(static_cast<int>(setup.sidetone_hz)) +
                    " Hz is out of range (" + std::to_string(kMinToneHz) + " to " +
                    std::to_string(kMaxToneHz) + " Hz)");
  }
  std::vector<std::string> stage_problems;
  std::unique_ptr<BandStage> stage = BandStage::Make(StageOf(setup), table, &stage_problems);
  found.insert(found.end(), stage_problems.begin(), stage_problems.end());
  if (!found.empty()) {
    if (problems) *problems = std::move(found);
    return nullptr;
  }
  return std::unique_ptr<BandMix>(new BandMix(setup, table, std::move(stage)));
}

BandMix::BandMix(const BandMixSetup& setup, const CodeTable& table, std::unique_ptr<BandStage> stage)
    : setup_(setup), frame_rate_(setup.frame_rate), table_(table), stage_(std::move(stage)) {
  unit_snr_db_ = UnitSnrDb(setup);
  ramp_frames_ = std::max<std::int64_t>(1, FrameOf(kRampMs));
  sidetone_rise_frames_ = sidetone_fall_frames_ = ramp_frames_;
  // The gain change per frame: at 44,100 frames/s the 3 ms ramp is 132.3 frames, so a full mute
  // takes 133 steps, the last one cut short at the target.
  mute_step_ = 1.0 / std::max(1.0, kMuteRampMs * frame_rate_ / 1000);
  voices_.resize(kVoicesKept);
  sidetone_.reserve(256);
  muted_.reserve(256);
  sidetone_tone_.SetFrequency(setup.sidetone_hz, frame_rate_);
}

std::int64_t BandMix::FrameOf(double ms) const {
  return std::llround(ms * frame_rate_ / 1000);
}

int BandMix::Sounding() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

std::int64_t BandMix::KeyText(std::string_view text, const KeyingCopy& k, std::int64_t start,
                              std::optional<FistModel> fist, std::vector<Span>& marks, int text_number) const {
  Keyer keyer(table_, BlankCode::kExactlyBlank);
  double t_ms = 0;
  bool begun = false;
  std::int64_t end = start;
  keyer.Feed(text, [&](Element e, const TextToken& token) {
    // Time is summed in ms and each edge rounded from the sum, so rounding errors do not build up.
    // With 48 ms elements at 44,100 frames/s, the second mark runs from 96 to 144 ms, frames 4234
    // to 6350; adding up rounded lengths of 2117 would give 6351.
    const double nominal = ElementLength(k, e);
    const double length = fist ? fist->Length(e, nominal) : nominal;
    if (!IsMark(e)) {
      if (begun) t_ms += length;  // a text's leading gaps key nothing
      return true;
    }
    begun = true;
    const Span s{start + FrameOf(t_ms), start + FrameOf(t_ms + length), true, text_number, token.end_char};
    marks.push_back(s);
    end = s.end;
    t_ms += length;
    return true;
  });
  // The end of the last mark, without any gap after it, or start itself when the text keyed
  // nothing.
  return end;
}

void BandMix::Forget() {
  // What is over goes, between blocks.
  sidetone_.erase(sidetone_.begin(), sidetone_.begin() + static_cast<std::ptrdiff_t>(sidetone_at_));
  // The cursor counts the marks just erased, so it must go back to 0 with them, or it would skip
  // marks still to sound.
  sidetone_at_ = 0;
  muted_.erase(muted_.begin(), muted_.begin() + static_cast<std::ptrdiff_t>(muted_at_));
  muted_at_ = 0;
}

void BandMix::Add(const Transmission& t) {
  if (t.station < 0) return;
  const auto station = static_cast<std::size_t>(t.station);
  // Grown here because RenderVoice indexes paths_ by station without a check, and Process must not
  // allocate.
  if (paths_.size() <= station) paths_.resize(station + 1);
  Path& path = paths_[station];
  // The stations' paths fade, each at its own rate, when the band fades.
  const bool fades = setup_.band.fading_hz.has_value();
  // A fader is made once per station, from the first transmission that needs it. Later ones carry
  // it on, and their own rate and seed do not restart it.
  if (fades && !path.qsb && t.fading.qsb_hz > 0) {
    path.qsb.emplace(t.fading.qsb_hz, frame_rate_, t.sound_seed, kQsbStream);
  }
  if (fades && !path.flutter && t.fading.flutter_hz > 0) {
    path.flutter.emplace(t.fading.flutter_hz, frame_rate_, t.sound_seed, kFlutterStream);
  }
  // The fist's stream is the transmission's own (by its start), so that a
  // transmission keyed again keys alike.
  std::optional<FistModel> fist;
  if (t.fist.kind != FistKind::kSteady) {
    fist.emplace(t.fist, t.sound_seed, kFistStream + static_cast<std::uint64_t>(std::max<std::int64_t>(FrameOf(t.start_ms), 0)));
  }

  auto free = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
  if (free == voices_.end()) free = voices_.insert(voices_.end(), Voice{});
  Voice& v = *free;
  v.marks.clear();
  // Keyed the stage's latency early, to sound at its start.
  KeyText(t.text, KeyingCopy::Plain(std::max(t.wpm, 1)), FrameOf(t.start_ms) - LeadFrames(), fist, v.marks);
  // The voice stays inactive, and its slot free, when the text has no marks or all of them lie
  // before the next frame.
  if (v.marks.empty() || v.marks.back().end <= frames_done_) return;
  v.active = true;
  v.station = t.station;
  v.mark = 0;
  // Decibels to an amplitude ratio: a station at the unit level gets 1, one 20 dB below it gets
  // 0.1.
  v.amplitude = std::pow(10.0, (t.snr_db - unit_snr_db_) / 20);
  v.tone = Rotator();
  v.tone.SetFrequency(setup_.tone_hz + t.pitch_offset_hz + setup_.band.rit_hz, frame_rate_);
  Forget();
}

BandMix::Keyed BandMix::AddOperator(std::string_view text, double start_ms, const KeyingCopy& keying) {
  Forget();
  // The sidetone rises and falls as the operator's keying says.
  sidetone_rise_frames_ = std::max<std::int64_t>(1, FrameOf(keying.RiseTime));
  sidetone_fall_frames_ = std::max<std::int64_t>(1, FrameOf(keying.FallTime));
  std::int64_t start = std::max(FrameOf(start_ms), frames_done_);
  // The operator sends one thing at a time: text given while the last is
  // still keyed follows it after a word space.
  if (!sidetone_.empty() && sidetone_.back().end != std::numeric_limits<std::int64_t>::max()) {
    // With the last mark ending at frame 10,000 and a word space of 420 ms (18,522 frames at
    // 44,100 frames/s), the new text starts at frame 28,522 at the earliest.
    start = std::max(start, sidetone_.back().end + FrameOf(keying.WordSpaceLen));
  }
  const std::size_t first = sidetone_.size();
  KeyText(text, keying, start, std::nullopt, sidetone_, texts_++);
  // Nothing was keyed, so the band is not muted and both times are the start. The text has still
  // used up its number.
  if (sidetone_.size() == first) return {MsOf(start), MsOf(start)};
  const Span whole{sidetone_[first].start, sidetone_.back().end};
  if (setup_.qsk) {
    for (std::size_t i = first; i < sidetone_.size(); ++i) {
      // One stretch per mark, longer than the mark by the release (221 frames at 44,100 frames/s).
      // Where a gap is shorter than that, the stretches overlap and the band stays muted through
      // it.
      muted_.push_back({sidetone_[i].start, sidetone_[i].end + FrameOf(kQskReleaseMs)});
    }
  } else if (!muted_.empty() && muted_.back().end >= whole.start) {
    muted_.back().end = std::max(muted_.back().end, whole.end);
  } else {
    muted_.push_back(whole);
  }
  return {MsOf(whole.start), MsOf(whole.end)};
}

std::vector<BandMix::Kept> BandMix::StopOperator(double at_ms) {
  // Nothing is forgotten first: the marks over tell where the text stood.
  const std::int64_t f = std::max(FrameOf(at_ms), frames_done_);
  std::vector<Kept> kept;
  // The mark sounding at f, or else the last one begun by then: its
  // character is keyed whole.
  std::size_t keep_to = 0;  // the marks before this one stay
  for (std::size_t i = 0; i < sidetone_.size(); ++i) {
    if (sidetone_[i].start <= f) keep_to = i + 1;
  }
  if (keep_to > 0 && sidetone_[keep_to - 1].text >= 0) {
    const Span& last = sidetone_[keep_to - 1];
    // Marks of one character share text and chars. With chars 1, 1, 1, 2 and a stop inside the
    // first mark, keep_to goes from 1 to 3: the whole first character stays and the fourth mark
    // goes.
    while (keep_to < sidetone_.size() && sidetone_[keep_to].text == last.text &&
           sidetone_[keep_to].chars == last.chars) {
      ++keep_to;
    }
  }
  for (std::size_t i = keep_to; i < sidetone_.size(); ++i) {
    const Span& m = sidetone_[i];
    if (m.text < 0) continue;
    if (kept.empty() || kept.back().text != m.text) {
      // What of it stays: the characters up to its last mark kept.
      Kept k{m.text, 0, MsOf(f)};
      if (i > 0 && sidetone_[i - 1].text == m.text) {
        // The first mark dropped from a text follows directly on the last one kept, so that
        // neighbour tells how far the text got.
        k.chars = sidetone_[i - 1].chars;
        k.end_ms = MsOf(sidetone_[i - 1].end);
      }
      kept.push_back(k);
    }
  }
  if (keep_to < sidetone_.size()) {
    // Marks behind sidetone_at_ began before f and are therefore among those kept, so the cursor
    // stays within the list.
    sidetone_.erase(sidetone_.begin() + static_cast<std::ptrdiff_t>(keep_to), sidetone_.end());
    const std::int64_t end = sidetone_.empty() ? f : std::max(sidetone_.back().end, f);
    // The band comes back where the sending now ends.
    while (!muted_.empty() && muted_.back().start >= end) muted_.pop_back();
    if (!muted_.empty() && muted_.back().end > end) {
      muted_.back().end = end + (setup_.qsk ? FrameOf(kQskReleaseMs) : 0);
    }
  }
  return kept;
}

void BandMix::KeyDown(double at_ms) {
  // A repeated key-down is ignored, so one press makes one mark.
  if (key_down_) return;
  Forget();
  key_down_ = true;
  std::int64_t f = std::max(FrameOf(at_ms), frames_done_);
  // Starting no earlier than the last mark's end keeps the list in order, as Envelope's
  // forward-only cursor needs.
  if (!sidetone_.empty()) f = std::max(f, sidetone_.back().end);
  sidetone_.push_back({f, std::numeric_limits<std::int64_t>::max(), setup_.key_sidetone});
  if (!muted_.empty() && muted_.back().end >= f) {
    // A stretch that reaches this far is extended, not followed by another, so the band does not
    // come back between them.
    muted_.back().end = std::numeric_limits<std::int64_t>::max();
  } else {
    muted_.push_back({f, std::numeric_limits<std::int64_t>::max()});
  }
}

void BandMix::KeyUp(double at_ms) {
  if (!key_down_) return;
  key_down_ = false;
  Span& mark = sidetone_.back();
  // The mark cannot end within frames already rendered, and it lasts at least one frame even if
  // the key-up is timed before its start.
  mark.end = std::max({FrameOf(at_ms), frames_done_, mark.start + 1});
  muted_.back().end = mark.end + FrameOf(setup_.qsk ? kQskReleaseMs : kHangMs);
}

// Calls sharing a cursor need frames that never go back. With ramps of 176 frames, frame 88 of a
// long mark gives 0.5. A mark of 100 frames never reaches 1: the lower of the two ramps counts,
// and it peaks at 50/176.
double BandMix::Envelope(const std::vector<Span>& marks, std::size_t& at, std::int64_t f, std::int64_t rise,
                         std::int64_t fall) const {
  while (at < marks.size() && marks[at].end <= f) ++at;
  if (at == marks.size() || f < marks[at].start) return 0;
  const std::int64_t in = f - marks[at].start, left = marks[at].end - f;
  return std::min({1.0, in < rise ? static_cast<double>(in) / static_cast<double>(rise) : 1.0,
                   left < fall ? static_cast<double>(left) / static_cast<double>(fall) : 1.0});
}

void BandMix::RenderVoice(Voice& v, std::int64_t from, std::size_t n) {
  // Neither the tone nor the fading moves before the first mark, here or in the loop below, so
  // block sizes do not change the sound.
  if (v.marks.front().start >= from + static_cast<std::int64_t>(n)) return;  // not begun
  Path& path = paths_[static_cast<std::size_t>(v.station)];
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t f = from + static_cast<std::int64_t>(i);
    if (f < v.marks.front().start) continue;
    const double env = Envelope(v.marks, v.mark, f, ramp_frames_, ramp_frames_);
    if (v.mark == v.marks.size()) {
      // The last mark is over: Add may now reuse the slot, and Sounding no longer counts it.
      v.active = false;
      return;
    }
    std::complex<double> h = v.amplitude;
    if (path.qsb) h *= path.qsb->Next();
    if (path.flutter) h *= path.flutter->Next();
    const std::complex<double> z = v.tone.Next();
    // The real part of h times z. The faders and the tone also step through the gaps, where env is
    // 0, so the fading goes on between elements.
    added_[i] += static_cast<float>(env * (h.real() * z.real() - h.imag() * z.imag()));
  }
}

bool BandMix::Muted(std::int64_t f) {
  while (muted_at_ < muted_.size() && muted_[muted_at_].end <= f) ++muted_at_;
  return muted_at_ < muted_.size() && f >= muted_[muted_at_].start;
}

void BandMix::Process(std::span<std::int16_t> out) {
  for (std::size_t at = 0; at < out.size(); at += kChunkFrames) {
    const std::size_t m = std::min(kChunkFrames, out.size() - at);
    std::fill_n(added_.begin(), m, 0.0f);
    for (Voice& v : voices_) {
      if (v.active) RenderVoice(v, frames_done_, m);
    }
    stage_->ProcessAdded(std::span<const float>(keys_.data(), m), std::span<const float>(added_.data(), m),
                         std::span<std::int16_t>(band_.data(), m));
    for (std::size_t i = 0; i < m; ++i) {
      const std::int64_t f = frames_done_ + static_cast<std::int64_t>(i);
      const double target = Muted(f) ? 0.0 : 1.0;
      // The gain moves by at most mute_step_ and stops exactly at the target, so muting and
      // unmuting do not click.
      band_gain_ = band_gain_ < target ? std::min(target, band_gain_ + mute_step_)
                                       : std::max(target, band_gain_ - mute_step_);
      double s = band_gain_ * band_[i];
      // Called even for marks that do not sound, because it moves sidetone_at_, which the test
      // below reads.
      const double env = Envelope(sidetone_, sidetone_at_, f, sidetone_rise_frames_, sidetone_fall_frames_);
      // Stepped on every frame, keyed or not, so the tone's phase depends only on the frame
      // number.
      const std::complex<double> z = sidetone_tone_.Next();
      if (sidetone_at_ < sidetone_.size() && sidetone_[sidetone_at_].sounds) {
        s += setup_.sidetone_amplitude * env * z.imag();
      }
      // The sidetone comes after the stage's limiter, so the sum can leave the 16-bit range:
      // 30,000 + 8,000 is held at 32,767.
      out[at + i] = static_cast<std::int16_t>(std::lrint(std::clamp(s, -32767.0, 32767.0)));
    }
    frames_done_ += static_cast<std::int64_t>(m);
  }
}

}  // namespace vellicord
