#include "conditions/band_stage.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

namespace {
constexpr int kChirpUpdateFrames = 32;  // the chirping pitch is updated this often
// The AGC's gain is worked out this often from the fade it holds (the
// filter delays the sound by more than that).
constexpr int kAgcUpdateFrames = 8;
constexpr double kChirpEndTaus = 8;     // after this many time constants the pitch is steady
// Between any two signals: the wanted tone and each other station. Two
// stations closer than this would be heard, and drawn, as one.
constexpr double kMinStationSpacingHz = 30;
// The stations beyond the first two are spread over this much either side
// of the tone's pitch, Hz, and heard through the filter's skirts.
constexpr double kStationSpreadHz = 1000;
// Of the stations' paths when the band fades: one in four flutters, and
// every other one has a direct part of this share of its power at most.
constexpr double kFlutterLowHz = 3;
constexpr double kFlutterHighHz = 30;
constexpr double kMostDirectPower = 0.8;

// The largest output of a tone of unit amplitude at tone_hz keyed down
// with a linear rise of rise_ms, through the receiver filter: its steady
// gain with the filter's overshoot (up to 11 % for a hard key in a narrow
// band), over a few phases of the tone at key-down. Off the filter's
// centre the key-down's click can pass louder than the steady tone.
double KeyDownPeak(const ReceiverBand& band, double tone_hz, double rise_ms, int frame_rate) {
  constexpr double kSettleMs = 60;
  constexpr int kPhases = 4;
  const auto frames = static_cast<std::size_t>((rise_ms + kSettleMs) * frame_rate / 1000);
  std::vector<float> x(frames);
  double peak = 0;
  for (int k = 0; k < kPhases; ++k) {
    ReceiverFilter filter(band, frame_rate);
    for (std::size_t i = 0; i < frames; ++i) {
      const double t_ms = static_cast<double>(i) * 1000 / frame_rate;
      const double key = rise_ms > 0 ? std::min(1.0, t_ms / rise_ms) : 1.0;
      x[i] = static_cast<float>(
          key * std::sin(2 * kPi * tone_hz * static_cast<double>(i) / frame_rate + k * kPi / (2 * kPhases)));
    }
    filter.Process(x.data(), static_cast<unsigned>(frames));
    for (float v : x) peak = std::max(peak, static_cast<double>(std::abs(v)));
  }
  return peak;
}
}  // namespace

std::unique_ptr<BandStage> BandStage::Make(const BandStageSetup& setup, const CodeTable& table,
                                           std::vector<std::string>* problems) {
  std::vector<std::string> found = setup.conditions.Check();
  if (!(setup.tone_hz >= kMinToneHz && setup.tone_hz <= kMaxToneHz)) {
    found.push_back("tone " + ShownConditionNumber(setup.tone_hz) + " Hz is out of range (" +
                    std::to_string(kMinToneHz) + " to " + std::to_string(kMaxToneHz) + " Hz)");
  }
  if (!(setup.speed_wpm > 0) || !(setup.frame_rate > 0)) found.push_back("no speed or frame rate");
  if (!found.empty()) {
    if (problems) *problems = std::move(found);
    return nullptr;
  }
  return std::unique_ptr<BandStage>(new BandStage(setup, table));
}

BandStage::BandStage(const BandStageSetup& setup, const CodeTable& table)
    : setup_(setup),
      heard_tone_hz_(setup.tone_hz + setup.conditions.rit_hz),
      table_(table),
      filter_(BandAround(setup.tone_hz, setup.conditions.bandwidth_hz), setup.frame_rate),
      noise_(setup.conditions.seed, Stream::kNoise),
      limiter_(kCeiling, kLookAheadMs, kReleaseSeconds, setup.frame_rate) {
  const BandConditions& c = setup.conditions;
  const double fs = setup.frame_rate;
  const ReceiverBand& band = filter_.Band();
  // The wanted tone's gain through the filter, counted by the AGC no lower
  // than its deepest fade (tuned far off, the AGC does not make the skirt's
  // whisper loud).
  const double tone_gain = std::max(filter_.Gain(heard_tone_hz_), kAgcLowestFade);
  // The deviation of white noise that has the tone's power (1/2, before the
  // filter) in kSnrReferenceHz: its one-sided density is 2σ²/fs. The
  // filter then passes ∫|H|² of that density, whatever its width.
  const double unit_sigma = std::sqrt(0.5 * fs / (2 * kSnrReferenceHz));
  unit_sigma_ = unit_sigma;
  noise_power_gain_ = filter_.NoisePowerGain();
  double noise_power = 0;
  if (c.snr_db) {
    noise_sigma_ = unit_sigma * std::pow(10.0, -*c.snr_db / 20);
    noise_power = noise_sigma_ * noise_sigma_ * noise_power_gain_;
  }
  tone_.SetFrequency(heard_tone_hz_ + c.chirp_hz, setup.frame_rate);
  if (c.fading_hz && setup.keyed_tone) {
    fader_.emplace(*c.fading_hz, setup.frame_rate, c.seed, static_cast<std::uint64_t>(Stream::kFading));
  }
  if (c.static_level > 0) static_.emplace(c.static_level, unit_sigma, setup.frame_rate, c.seed);

  stations_.reserve(c.qrm_stations);
  for (int i = 0; i < c.qrm_stations; ++i) {
    Rng pick(c.seed, StationStream(i) + 3);
    StationSetup s;
    // Apart from the wanted tone and the stations before, where the band
    // has room; in a narrow band with many stations the last draw stands.
    const auto clear = [&](double pitch_hz) {
      if (std::abs(pitch_hz - setup.tone_hz) < kMinStationSpacingHz) return false;
      return std::none_of(stations_.begin(), stations_.end(), [&](const OtherStation& other) {
        return std::abs(pitch_hz - other.Setup().pitch_hz) < kMinStationSpacingHz;
      });
    };
    // The first two within the filter, the rest anywhere around the pitch
    // it is set to, whatever its width.
    const double centre = setup.tone_hz;
    const double low = i < 2 ? band.low_hz + 0.1 * band.Width()
                             : std::max(kLowestBandEdgeHz, centre - kStationSpreadHz);
    const double high = i < 2 ? band.high_hz - 0.1 * band.Width() : centre + kStationSpreadHz;
    for (int tries = 0; tries < 20; ++tries) {
      s.pitch_hz = pick.Uniform(low, high);
      if (clear(s.pitch_hz)) break;
    }
    // Every other station weaker, the others stronger than the wanted one.
    s.level_db = i % 2 == 0 ? pick.Uniform(-15, -3) : pick.Uniform(1, 6);
    s.amplitude = std::pow(10.0, s.level_db / 20);
    s.speed_wpm = setup.speed_wpm * pick.Uniform(0.6, 1.5);
    if (c.fading_hz) {
      // Each path its own: slower or faster than the band's by up to twice,
      // or flutter; half of them with a direct part.
      s.fading_hz = pick.Below(4) == 0
                        ? pick.Uniform(kFlutterLowHz, kFlutterHighHz)
                        : std::clamp(*c.fading_hz * std::exp2(pick.Uniform(-1, 1)), kMinFadingHz, kMaxFadingHz);
      s.direct_power = pick.Below(2) == 0 ? pick.Uniform(0, kMostDirectPower) : 0;
    }
    // Tuning moves every signal alike.
    s.pitch_hz += c.rit_hz;
    stations_.emplace_back(s, table_, setup.frame_rate, c.seed, i);
  }

  // The AGC follows the wanted station: its peak as heard (with the
  // overshoot of its key-down) times the fading's magnitude, plus the
  // noise's peaks.
  tone_gain_ = tone_gain;
  tone_peak_ = std::max(tone_gain, KeyDownPeak(band, heard_tone_hz_, setup.rise_ms, setup.frame_rate));
  noise_rms_ = std::sqrt(noise_power);
  // Held as power, so the decay per frame is squared.
  agc_decay_ = std::exp(-2 / (kAgcDecaySeconds * fs));
  gain_ = AgcGain(1);
}

void BandStage::SetSnr(double snr_db) {
  noise_sigma_ = unit_sigma_ * std::pow(10.0, -std::clamp(snr_db, kMinSnrDb, kMaxSnrDb) / 20);
  noise_rms_ = noise_sigma_ * std::sqrt(noise_power_gain_);
  gain_ = AgcGain(fader_ ? std::max(std::sqrt(agc_held_power_), kAgcLowestFade) : 1);
}

double BandStage::AgcGain(double fade) const {
  // The key-down's overshoot lasts a few milliseconds of each mark: with
  // noise, its peaks count as the steady tone's.
  const double peaks = std::max({tone_peak_ * fade, tone_gain_ * fade + kNoiseCrestWithTone * noise_rms_,
                                 kNoiseCrest * noise_rms_});
  return std::min(kTargetAmplitude / (tone_gain_ * fade), kCeiling / peaks);
}

double BandStage::Source(float key) {
  const BandConditions& c = setup_.conditions;
  key = std::clamp(key, 0.0f, 1.0f);
  if (c.chirp_hz > 0) {
    if (key > 0 && last_key_ == 0) {
      chirp_frames_ = 0;
      chirping_ = true;
    }
    if (chirping_ && chirp_frames_ % kChirpUpdateFrames == 0) {
      const double t_ms = chirp_frames_ * 1000.0 / setup_.frame_rate;
      const double offset = c.chirp_hz * std::exp(-t_ms / kChirpSettleMs);
      if (t_ms > kChirpEndTaus * kChirpSettleMs) chirping_ = false;
      tone_.SetFrequency(heard_tone_hz_ + (chirping_ ? offset : 0), setup_.frame_rate);
    }
    ++chirp_frames_;
  }
  last_key_ = key;

  const std::complex<double> z = tone_.Next();
  const std::complex<double> h = fader_ ? fader_->Next() : std::complex<double>(1);
  // The AGC's gain for this frame: down at once when the station comes up
  // (ahead of its sound, which the filter delays), back up slowly.
  if (fader_) {
    agc_held_power_ = std::max(std::norm(h), agc_held_power_ * agc_decay_);
    if (++agc_frames_ == kAgcUpdateFrames) {
      agc_frames_ = 0;
      gain_ = AgcGain(std::max(std::sqrt(agc_held_power_), kAgcLowestFade));
    }
  }
  double x = key * (h.real() * z.real() - h.imag() * z.imag());
  for (OtherStation& s : stations_) x += s.Next();
  if (static_) x += static_->Next();
  if (noise_sigma_ > 0) x += noise_sigma_ * noise_.Gaussian();
  return x;
}

void BandStage::Process(std::span<const float> key, std::span<std::int16_t> out) {
  Run(key, nullptr, out);
}

void BandStage::ProcessAdded(std::span<const float> key, std::span<const float> added,
                             std::span<std::int16_t> out) {
  Run(key.first(std::min(key.size(), added.size())), added.data(), out);
}

void BandStage::Run(std::span<const float> key, const float* added, std::span<std::int16_t> out) {
  const std::size_t n = std::min(key.size(), out.size());
  // Each part runs frame by frame on its own state, so how the frames are
  // cut into chunks (or the caller's blocks) changes nothing.
  for (std::size_t at = 0; at < n; at += kChunkFrames) {
    const std::size_t m = std::min(kChunkFrames, n - at);
    for (std::size_t i = 0; i < m; ++i) {
      chunk_[i] = static_cast<float>(Source(key[at + i]) + (added ? added[at + i] : 0.0f));
      gains_[i] = gain_;
    }
    filter_.Process(chunk_.data(), static_cast<unsigned>(m));
    for (std::size_t i = 0; i < m; ++i) {
      out[at + i] = static_cast<std::int16_t>(std::lrint(limiter_.Process(gains_[i] * chunk_[i])));
    }
  }
  frames_done_ += static_cast<std::int64_t>(n);
}

}  // namespace vellicord
