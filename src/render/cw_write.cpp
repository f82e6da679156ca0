#include "render/cw_write.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <span>

#include "conditions/band_stage.h"
#include "model/text.h"

namespace vellicord {

TCWWrite::TCWWrite(const CodeTable& table, std::int32_t frame_limit)
    : table_(table),
      wave_(frame_limit),
      buffer_(kBufferFrames),
      keyer_(table, BlankCode::kExactlyBlank) {}

TCWWrite::~TCWWrite() { AbandonFile(); }

int TCWWrite::Open(FrameSink& sink, const std::filesystem::path& path) {
  AbandonFile();
  path_ = path;
  too_long_ = false;
  error_.clear();
  frame_count_ = 0;
  element_time_ms_ = 0.0;
  phase_index_ = 0;
  keyer_.Reset();
  answering_ = Answering();
  cutter_.Reset(answers_.unit);
  band_.reset();
  if (!conditions_.IsPlain()) {
    std::vector<std::string> problems;
    band_ = BandKeying::Make(Keying, conditions_, table_, &problems);
    if (!band_) {
      error_ = "band conditions: " + (problems.empty() ? std::string("not valid") : problems.front());
      return 1;
    }
  }
  if (!sink.Begin(path)) {
    error_ = sink.SinkError();
    return 1;
  }
  sink_ = &sink;
  frame_limit_ = sink.FrameLimit();
  write_failed_ = false;
  if (band_) {
    band_->BeginLeadIn();
    if (!WriteBandPart()) {
      AbandonFile();
      return 1;
    }
  }
  return 0;
}

int TCWWrite::OpenFile(const std::filesystem::path& path) { return Open(wave_, path); }

bool TCWWrite::Flush() {
  if (buffered_ == 0) return true;
  const std::int32_t frames = buffered_;
  buffered_ = 0;
  if (!sink_->TakeFrames(buffer_.data(), static_cast<std::size_t>(frames))) {
    // Count only the frames the sink took.
    frame_count_ -= frames;
    error_ = sink_->SinkError();
    write_failed_ = true;
    return false;
  }
  return true;
}

std::int32_t TCWWrite::Room() {
  if (write_failed_) return 0;
  if (frame_count_ >= frame_limit_) {
    too_long_ = true;
    write_failed_ = true;  // a failed render never replaces the target
    error_ = sink_->TooLongMessage(path_.string());
    return 0;
  }
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(kBufferFrames - buffered_, frame_limit_ - frame_count_));
}

bool TCWWrite::Append(std::int32_t n) {
  buffered_ += n;
  frame_count_ += n;
  return buffered_ < kBufferFrames || Flush();
}

bool TCWWrite::WriteFrame(std::int16_t sample) {
  if (Room() == 0) return false;
  buffer_[buffered_] = sample;
  return Append(1);
}

int TCWWrite::CloseFile() {
  if (sink_ == nullptr) {
    if (error_.empty()) error_ = "no file is open";
    return 1;
  }
  if (answering_ && !write_failed_) {
    if (const std::optional<std::string> said = cutter_.Finish(); said && !WriteAnswer(*said)) {
      AbandonFile();
      return 1;
    }
  }
  if (write_failed_ || (band_ && !WriteBandTail()) || !Flush()) {
    AbandonFile();
    return 1;
  }
  const bool ok = sink_->Finish();
  if (!ok) error_ = sink_->SinkError();
  sink_ = nullptr;  // nothing is left open either way
  write_failed_ = true;
  return ok ? 0 : 1;
}

void TCWWrite::AbandonFile() {
  if (sink_ != nullptr) sink_->Abandon();
  sink_ = nullptr;
  buffered_ = 0;
  write_failed_ = true;  // no file: frames have nowhere to go
}

std::int16_t TCWWrite::ToneSample(std::int32_t phase_index, double element_time_ms,
                                  double length_ms) const {
  return KeyedSample(Keying, phase_index, element_time_ms, length_ms);
}

void TCWWrite::PrepareToneTable(std::int32_t phase_index, double time_ms, double length_ms) {
  const auto tone_bits = std::bit_cast<std::uint64_t>(Keying.Tone);
  if (tone_bits != table_tone_bits_) {
    tone_wave_.clear();
    full_samples_.clear();
    table_tone_bits_ = tone_bits;
  }
  // The mark's frames, one or two more than the clock will take.
  const double frames = (length_ms - time_ms) / kFramePeriodMs + 2;
  const double last = std::min<double>(kToneTableFrames, phase_index + frames);
  if (!(last > static_cast<double>(tone_wave_.size()))) return;
  // Grow in doublings, so that a text of marks of rising length builds the
  // table a few times at most.
  const auto size = std::min<std::size_t>(
      kToneTableFrames, std::max(static_cast<std::size_t>(std::ceil(last)), 2 * tone_wave_.size()));
  for (std::size_t i = tone_wave_.size(); i < size; ++i) {
    const double w = ToneWave(Keying.Tone, static_cast<std::int32_t>(i));
    tone_wave_.push_back(w);
    // At full amplitude EnvelopedSample's value is w truncated.
    full_samples_.push_back(static_cast<std::int16_t>(w));
  }
}

bool TCWWrite::WriteMark(double length_ms) {
  if (synthesis_ == Synthesis::kPerFrame) return WriteMarkPerFrame(length_ms);
  if (!(element_time_ms_ < length_ms)) {
    element_time_ms_ -= length_ms;
    return true;
  }
  PrepareToneTable(phase_index_, element_time_ms_, length_ms);
  const KeyingCopy& k = Keying;
  // The envelope's two tests, as EnvelopedSample makes them.
  const double rise_end = k.RiseTime;
  const double full_end = length_ms - k.FallTime;
  const auto tabled = static_cast<std::int32_t>(tone_wave_.size());
  const double* wave = tone_wave_.data();
  const std::int16_t* full = full_samples_.data();
  double t = element_time_ms_;
  std::int32_t p = phase_index_;
  while (t < length_ms) {
    const std::int32_t room = Room();
    if (room == 0) return false;
    std::int16_t* out = buffer_.data() + buffered_;
    std::int32_t n = 0;
    // Frame by frame exactly as WriteMarkPerFrame steps the clock and the
    // phase; only where a sample's value comes from differs.
    for (; n < room && t < length_ms; ++n, ++p, t += kFramePeriodMs) {
      if (p >= 0 && p < tabled) {
        out[n] = t < rise_end || !(t <= full_end) ? EnvelopedSample(k, wave[p], t, length_ms)
                                                  : full[p];
      } else {
        out[n] = KeyedSample(k, p, t, length_ms);
      }
    }
    element_time_ms_ = t;
    phase_index_ = p;
    if (!Append(n)) return false;
  }
  element_time_ms_ = t - length_ms;
  return true;
}

bool TCWWrite::WriteGap(double length_ms) {
  if (synthesis_ == Synthesis::kPerFrame) return WriteGapPerFrame(length_ms);
  double t = element_time_ms_;
  while (t < length_ms) {
    const std::int32_t room = Room();
    if (room == 0) return false;
    std::int32_t n = 0;
    for (; n < room && t < length_ms; ++n) t += kFramePeriodMs;
    std::fill_n(buffer_.data() + buffered_, n, std::int16_t{0});
    element_time_ms_ = t;
    if (!Append(n)) return false;
  }
  element_time_ms_ = t - length_ms;
  phase_index_ = 0;
  return true;
}

bool TCWWrite::WriteMarkPerFrame(double length_ms) {
  while (element_time_ms_ < length_ms) {
    if (!WriteFrame(ToneSample(phase_index_, element_time_ms_, length_ms))) return false;
    ++phase_index_;
    element_time_ms_ += kFramePeriodMs;
  }
  element_time_ms_ -= length_ms;
  return true;
}

bool TCWWrite::WriteGapPerFrame(double length_ms) {
  while (element_time_ms_ < length_ms) {
    if (!WriteFrame(0)) return false;
    element_time_ms_ += kFramePeriodMs;
  }
  element_time_ms_ -= length_ms;
  phase_index_ = 0;
  return true;
}

bool TCWWrite::KeyBandElement(Element element) {
  band_->Begin(element);
  return WriteBandPart();
}

bool TCWWrite::WriteBandPart() {
  while (!band_->ElementDone()) {
    const std::int32_t room = Room();
    if (room == 0) return false;
    const std::size_t n = band_->Write(std::span<std::int16_t>(buffer_.data() + buffered_,
                                                               static_cast<std::size_t>(room)));
    if (!Append(static_cast<std::int32_t>(n))) return false;
  }
  return true;
}

bool TCWWrite::WriteBandTail() {
  band_->BeginTail();
  return WriteBandPart();
}

bool TCWWrite::WriteAnswer(const std::string& said) {
  const std::vector<std::int16_t> voice = voice_->Speak(said);
  const double delay_ms = answers_.delay_ms;
  std::size_t from = 0;  // of the voice, written so far
  if (!band_) {
    if (!WriteGap(delay_ms)) return false;
    while (from < voice.size()) {
      const std::int32_t room = Room();
      if (room == 0) return false;
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(room, voice.size() - from));
      std::copy_n(voice.data() + from, n, buffer_.data() + buffered_);
      from += static_cast<std::size_t>(n);
      if (!Append(n)) return false;
    }
    return true;
  }
  // The band goes on under the voice, which comes as late as the stage
  // delays the code's sound, so that it follows that sound by the delay.
  const std::int64_t lead = AnswerDelayFrames(delay_ms) + band_->LatencyFrames();
  const std::int64_t total = lead + static_cast<std::int64_t>(voice.size());
  for (std::int64_t done = 0; done < total;) {
    const std::int32_t room = Room();
    if (room == 0) return false;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(room, total - done));
    std::int16_t* out = buffer_.data() + buffered_;
    band_->WriteIdle(std::span<std::int16_t>(out, static_cast<std::size_t>(n)));
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int64_t v = done + i - lead;
      if (v < 0) continue;
      const int mixed = out[i] + voice[static_cast<std::size_t>(v)];
      out[i] = static_cast<std::int16_t>(std::clamp(mixed, -32768, 32767));
    }
    done += n;
    if (!Append(n)) return false;
  }
  return true;
}

bool TCWWrite::KeyElement(Element element, const TextToken& token) {
  if (answering_) {
    if (const std::optional<std::string> said = cutter_.Before(element, token);
        said && !WriteAnswer(*said)) {
      return false;
    }
  }
  if (band_) return KeyBandElement(element);
  const double length_ms = ElementLength(Keying, element);
  return IsMark(element) ? WriteMark(length_ms) : WriteGap(length_ms);
}

int TCWWrite::WriteText(std::string_view text) {
  const bool ok =
      keyer_.Feed(text, [this](Element element, const TextToken& token) { return KeyElement(element, token); });
  return ok ? 0 : 1;
}

TCWWrite::RenderResult TCWWrite::Render(const std::filesystem::path& path, std::string_view text,
                                        const KeyingCopy& keying,
                                        const std::function<void(std::int64_t)>& progress,
                                        const std::function<bool()>& cancelled,
                                        FrameSink* sink, const BandConditions& conditions) {
  Keying = keying;
  conditions_ = conditions;
  FrameSink& target = sink != nullptr ? *sink : wave_;
  // A text too long for the file is refused before the file is created.
  const std::int64_t limit = target.FrameLimit();
  const std::int64_t frames =
      CountTextFrames(table_, Keying, text, limit, conditions_, answers_, voice_);
  if (frames > limit) {
    return {RenderOutcome::kFailed, target.TooLongMessage(path.string())};
  }
  if (Open(target, path) != 0) return {RenderOutcome::kFailed, error_};
  std::int64_t done = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (cancelled && cancelled()) {
      AbandonFile();
      return {RenderOutcome::kCancelled, {}};
    }
    const std::size_t n = CharLength(text, pos);
    if (WriteText(text.substr(pos, n)) != 0) {
      AbandonFile();
      return {RenderOutcome::kFailed, error_};
    }
    pos += n;
    if (progress) progress(++done);
  }
  if (CloseFile() != 0) return {RenderOutcome::kFailed, error_};
  return {RenderOutcome::kDone, {}};
}

std::int64_t StepClock(double* time_ms, double length_ms, std::int64_t max_frames) {
  // Plainly: while (t < length_ms) t += kFramePeriodMs; but a run of steps
  // that stays inside one binade [2^(e-1), 2^e) is taken at once. There all
  // doubles are whole multiples of one ulp u, so t + p rounds to t + d, d
  // being p rounded to a multiple of u (unless p / u ends in exactly one
  // half, where the rounding depends on t): the run is exact integer
  // arithmetic in units of u. Steps that leave the binade are taken plainly.
  constexpr double p = kFramePeriodMs;
  double t = *time_ms;
  std::int64_t n = 0;
  while (t < length_ms && n < max_frames) {
    if (t > 0) {
      int e = 0;
      std::frexp(t, &e);
      const double u = std::ldexp(1.0, e - 53);
      const double q = p / u;  // exact: u is a power of two
      const double d = std::nearbyint(q);
      if (q - std::floor(q) != 0.5 && d >= 1 && d < 0x1p53) {
        const auto T = static_cast<std::int64_t>(t / u);  // exact, below 2^53
        const auto D = static_cast<std::int64_t>(d);
        constexpr std::int64_t kTop = std::int64_t{1} << 53;  // the binade's end, in u
        std::int64_t k = (kTop - 1 - T) / D;                  // steps that stay inside
        const double lq = length_ms / u;
        if (lq < static_cast<double>(kTop)) {
          // The first k with T + k D >= length_ms / u ends the element.
          const auto l = static_cast<std::int64_t>(std::ceil(lq));
          k = std::min(k, std::max<std::int64_t>(0, (l - T + D - 1) / D));
        }
        k = std::min(k, max_frames - n);
        if (k > 0) {
          t = static_cast<double>(T + k * D) * u;
          n += k;
          continue;
        }
      }
    }
    t += p;
    ++n;
  }
  *time_ms = t - length_ms;
  return n;
}

std::int64_t CountTextFrames(const CodeTable& table, const KeyingCopy& keying,
                             std::string_view text, std::int64_t limit,
                             const BandConditions& conditions, const SpokenAnswers& answers,
                             AnswerVoice* voice) {
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double element_time = 0;  // ms, the synthesis clock, stepped as WriteMark and WriteGap do
  std::int64_t frames = 0;
  // The same fist, asked in the same order, gives the same lengths.
  std::optional<FistModel> fist;
  if (conditions.fist.kind != FistKind::kSteady) fist.emplace(conditions);
  AnswerCutter cutter(answers.unit);
  const bool answering = voice != nullptr && answers.on;
  const std::int64_t latency =
      conditions.ChangesSound() ? BandStage::LatencyFramesAt(kFrameRate) : 0;
  // As WriteAnswer writes them: the delay on the running clock (under
  // conditions on a clock of its own, with the stage's latency), the voice.
  const auto add_answer = [&](const std::optional<std::string>& said) {
    if (!said) return;
    frames += (conditions.IsPlain() ? StepClock(&element_time, answers.delay_ms, limit + 1 - frames)
                                    : AnswerDelayFrames(answers.delay_ms)) +
              latency + static_cast<std::int64_t>(voice->Speak(*said).size());
  };
  keyer.Feed(text, [&](Element element, const TextToken& token) {
    if (answering) add_answer(cutter.Before(element, token));
    const double nominal = ElementLength(keying, element);
    const double length = fist ? fist->Length(element, nominal) : nominal;
    frames += StepClock(&element_time, length, limit + 1 - frames);
    return frames <= limit;
  });
  if (answering && frames <= limit) add_answer(cutter.Finish());
  frames += BandKeying::LeadInFrames(conditions) + BandKeying::TailFrames(conditions);
  return frames;
}

}  // namespace vellicord
