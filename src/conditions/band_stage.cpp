/*
 * Simulates reception of a keyed tone, from key envelope to 16-bit samples. Make refuses a bad
 * setup, and the constructor then works out all levels once from the filter's response, so that
 * noise, static and other stations are scaled against the tone as heard after filtering. For each
 * chunk, Process mixes the sources, filters the mix in place, then applies the fixed gain and the
 * limiter. Oscillator, fader, filter and limiter carry their state from call to call, so blocks
 * must be passed in time order.
 */
#include "conditions/band_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vellicord {

namespace {
constexpr int kChirpUpdateFrames = 32;  // the chirping pitch is updated this often
constexpr double kChirpEndTaus = 8;     // after this many time constants the pitch is steady
constexpr double kMinStationSpacingHz = 30;  // from the wanted tone
}  // namespace

// Collects every problem before giving up, so the caller sees them all at once. On failure the
// result is null and the list is stored if problems is not null; on success *problems is left as
// it was.
std::unique_ptr<BandStage> BandStage::Make(const BandStageSetup& setup, const CodeTable& table,
                                           std::vector<std::string>* problems) {
  std::vector<std::string> found = setup.conditions.Check();
  // Written as a negated test so that NaN, for which both comparisons are false, is refused as
  // well.
  if (!(setup.tone_hz >= kMinToneHz && setup.tone_hz <= kMaxToneHz)) {
    char text[80];
    std::snprintf(text, sizeof text, "tone %g Hz is out of range (%d to %d Hz)", setup.tone_hz,
                  kMinToneHz, kMaxToneHz);
    found.push_back(text);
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
      table_(table),
      filter_(BandAround(setup.tone_hz, setup.conditions.bandwidth_hz), setup.frame_rate),
      noise_(setup.conditions.seed, Stream::kNoise),
      limiter_(kCeiling, kLookAheadMs, kReleaseSeconds, setup.frame_rate) {
  const BandConditions& c = setup.conditions;
  const double fs = setup.frame_rate;
  const ReceiverBand& band = filter_.Band();
  const double tone_gain = filter_.Gain(setup.tone_hz);
  const double tone_power = tone_gain * tone_gain / 2;  // as heard, before the fixed gain
  // The deviation of white noise that has tone_power in the band: its
  // one-sided density is 2σ²/fs, and the filter passes ∫|H|² of it.
  const double unit_sigma = std::sqrt(tone_power * fs / (2 * filter_.PowerIntegral(band.low_hz, band.high_hz)));
  double noise_power = 0;
  // unit_sigma stands for 0 dB, so 20 dB scales it by 0.1 and -20 dB by 10. The SNR counts noise
  // inside the band only, whereas noise_power is all that leaves the filter, skirts included,
  // because the gain must allow for the whole of it.
  if (c.snr_db) {
    noise_sigma_ = unit_sigma * std::pow(10.0, -*c.snr_db / 20);
    noise_power = noise_sigma_ * noise_sigma_ * filter_.NoisePowerGain();
  }
  // Key-down tone and noise together come out at kKeyDownRms on average, so a poorer SNR lowers
  // the tone instead of raising the total. Static and other stations are left out of this sum.
  gain_ = kKeyDownRms / std::sqrt(tone_power + noise_power);
  tone_.SetFrequency(setup.tone_hz + c.chirp_hz, setup.frame_rate);
  if (c.fading_hz) {
    fader_.emplace(*c.fading_hz, setup.frame_rate, c.seed, static_cast<std::uint64_t>(Stream::kFading));
  }
  if (c.static_level > 0) static_.emplace(c.static_level, unit_sigma, setup.frame_rate, c.seed);

  stations_.reserve(c.qrm_stations);
  for (int i = 0; i < c.qrm_stations; ++i) {
    // Each station draws from its own random stream, so its settings depend on the seed and its
    // index, not on how many stations there are.
    Rng pick(c.seed, StationStream(i) + 3);
    StationSetup s;
    // Pitches keep a tenth of the width away from each band edge. In a 100 Hz band centred on the
    // tone that leaves ±40 Hz, of which only the outer 10 Hz on each side pass the spacing test,
    // hence the repeated tries. After 20 misses the last pitch stands, even if it is too close.
    for (int tries = 0; tries < 20; ++tries) {
      s.pitch_hz = pick.Uniform(band.low_hz + 0.1 * band.Width(), band.high_hz - 0.1 * band.Width());
      if (std::abs(s.pitch_hz - setup.tone_hz) >= kMinStationSpacingHz) break;
    }
    // Every other station weaker, the others stronger than the wanted one.
    s.level_db = i % 2 == 0 ? pick.Uniform(-15, -3) : pick.Uniform(1, 6);
    // Dividing by the filter's gain at this pitch makes level_db hold after filtering, relative to
    // the wanted tone; -6 dB gives about half its amplitude.
    s.amplitude = tone_gain / filter_.Gain(s.pitch_hz) * std::pow(10.0, s.level_db / 20);
    s.speed_wpm = setup.speed_wpm * pick.Uniform(0.6, 1.5);
    stations_.emplace_back(s, table_, c.fading_hz, setup.frame_rate, c.seed, i);
  }
}

// Makes one unfiltered frame. The order of the calls does not matter to the mix, but each source
// has to advance once per frame, key up or down, to stay in time.
double BandStage::Source(float key) {
  const BandConditions& c = setup_.conditions;
  key = std::clamp(key, 0.0f, 1.0f);
  if (c.chirp_hz > 0) {
    // Only a rise from exactly zero restarts the chirp, so a shaped key envelope triggers it once
    // per element.
    if (key > 0 && last_key_ == 0) {
      chirp_frames_ = 0;
      chirping_ = true;
    }
    if (chirping_ && chirp_frames_ % kChirpUpdateFrames == 0) {
      const double t_ms = chirp_frames_ * 1000.0 / setup_.frame_rate;
      const double offset = c.chirp_hz * std::exp(-t_ms / kChirpSettleMs);
      // By then the offset is below e^-8, about 0.03 % of chirp_hz, so dropping to the plain tone
      // makes no audible jump.
      if (t_ms > kChirpEndTaus * kChirpSettleMs) chirping_ = false;
      tone_.SetFrequency(setup_.tone_hz + (chirping_ ? offset : 0), setup_.frame_rate);
    }
    ++chirp_frames_;
  }
  last_key_ = key;

  const std::complex<double> z = tone_.Next();
  const std::complex<double> h = fader_ ? fader_->Next() : std::complex<double>(1);
  // The real part of h·z: the fader's complex gain changes both the strength and the phase of the
  // tone. Stations, static and noise are added after it and are not touched by this fader.
  double x = key * (h.real() * z.real() - h.imag() * z.imag());
  for (OtherStation& s : stations_) x += s.Next();
  if (static_) x += static_->Next();
  if (noise_sigma_ > 0) x += noise_sigma_ * noise_.Gaussian();
  return x;
}

double BandStage::Level(double filtered) { return limiter_.Process(gain_ * filtered); }

// Handles as many frames as the shorter span holds; any rest of out is left unwritten. The output
// lags the key by the limiter's look-ahead.
void BandStage::Process(std::span<const float> key, std::span<std::int16_t> out) {
  const std::size_t n = std::min(key.size(), out.size());
  // Each part runs frame by frame on its own state, so how the frames are
  // cut into chunks (or the caller's blocks) changes nothing.
  for (std::size_t at = 0; at < n; at += kChunkFrames) {
    const std::size_t m = std::min(kChunkFrames, n - at);
    for (std::size_t i = 0; i < m; ++i) chunk_[i] = static_cast<float>(Source(key[at + i]));
    filter_.Process(chunk_.data(), static_cast<unsigned>(m));
    // The narrowing to 16 bits relies on the limiter holding the magnitude to kCeiling.
    for (std::size_t i = 0; i < m; ++i) out[at + i] = static_cast<std::int16_t>(std::lrint(Level(chunk_[i])));
  }
  frames_done_ += static_cast<std::int64_t>(n);
}

}  // namespace vellicord
