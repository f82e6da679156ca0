// BandStage: the band conditions as a processing stage after the keyer.
// It takes the wanted signal's key envelope (0 to 1 a frame, the keyer's
// rise and fall included) a block at a time and writes the samples the
// listener hears: the wanted tone, synthesised here so that chirp can move
// its pitch and fading can move its amplitude and phase, plus other
// stations, static and noise, all through the receiver filter, an AGC and
// a limiter.
//
// The chain, a frame at a time:
//   wanted tone × key × fading  +  other stations  +  static  +  noise
//   → receiver filter (band-pass, bandwidth_hz around tone_hz)
//   → AGC gain → limiter → 16-bit sample.
//
// Level: the AGC follows the wanted station, as a receiver's does once it
// is tuned in, so that what you listen to stays at about the same level
// whatever the band: the wanted tone at kTargetAmplitude where the noise
// leaves room, and quieter only as far as keeping the expected peaks
// within kCeiling forces. The peaks counted: the tone's amplitude with the
// overshoot of its key-down in the receiver filter (which the stage
// measures for the key's rise), or the tone plus kNoiseCrestWithTone times
// the noise's RMS as heard, or kNoiseCrest times that RMS alone, whichever
// is largest. The tone's amplitude here is its steady amplitude times the
// fading's magnitude, and the AGC holds the largest of it with a fast
// attack and a slow decay: it goes down at once when the station fades up
// (the fader's gain is known before the filter delays its sound, so the
// gain comes down just ahead of it), and comes back up with a time
// constant of kAgcDecaySeconds as it fades out, by kAgcLowestFade's 20 dB
// at most. The AGC holds the station between its elements (its gain does
// not follow the key), so with noise and filter alone the output is one
// fixed scaling of tone plus noise. Louder moments than those counted
// (static crashes, other stations stronger than the wanted one, a noise
// peak in phase with the tone) meet a look-ahead limiter, which lowers the
// gain over kLookAheadMs before them to keep every sample within kCeiling
// and lets it recover with a time constant of kReleaseSeconds; the output
// is kLookAheadMs late.
//
// SNR: P_tone / (N0 · kSnrReferenceHz), before the filter: P_tone the mean
// power of the steady key-down tone, N0 the noise's one-sided density. The
// noise heard is N0 times the filter's ∫|H|², so a narrower filter lets
// less of it through; static (a wideband source) likewise. Of the other
// stations the first two sit within the filter, the rest around it and are
// heard through its skirts; each fades on a path of its own.
//
// Tuning (rit_hz) moves every signal by the same amount, and the wanted
// one off the filter's centre, which stays at tone_hz.
//
// Reproducible: the same setup, seed and key envelope give the same
// samples, whatever the block sizes.
//
// Threads: Make on a thread that may read the code table (the user-
// interface thread owns it; a playback's or a save's job borrows it while
// the window keeps it unchanged): it designs the filters, copies the table
// and allocates. Process on one thread at a time (the renderer's,
// or the live sender's worker): it allocates nothing, takes no lock and
// does no I/O. To change a setting, make a new stage and hand it over
// between blocks.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conditions/band_conditions.h"
#include "conditions/band_dsp.h"
#include "conditions/interference.h"
#include "conditions/random.h"
#include "model/code_table.h"
#include "model/tone.h"

namespace vellicord {

struct BandStageSetup {
  BandConditions conditions;
  double tone_hz = kDefaultToneHz;     // the wanted tone, Hz
  double speed_wpm = kDefaultSpeedWpm;  // the wanted speed (the other stations' speeds follow it)
  int frame_rate = kFrameRate;          // frames per second
  double rise_ms = 0;                   // the wanted key's rise (0: a hard key)
  // False for a band whose stations are keyed elsewhere and added before
  // the filter (ProcessAdded): the key stays up, the band's fading moves
  // the other stations alone, and the AGC holds the level of a steady tone
  // of unit amplitude at the stage's SNR.
  bool keyed_tone = true;
};

class BandStage {
 public:
  static constexpr double kCeiling = 31000;      // no sample's magnitude exceeds this
  // The noise's peaks the level leaves room for, in its RMS.
  static constexpr double kNoiseCrest = 5.2;
  // With the tone, the peaks are where the noise adds to the tone's crest,
  // and noise in phase with it beyond 3.5 sigma is rare (2e-4 of the time).
  static constexpr double kNoiseCrestWithTone = 3.5;
  static constexpr double kReleaseSeconds = 0.15;  // the limiter's recovery
  // The wanted tone's amplitude where the noise leaves room, and the time
  // constant in which the AGC's gain comes back up after the station fades.
  static constexpr double kTargetAmplitude = 12000;
  static constexpr double kAgcDecaySeconds = 1;
  // The deepest fade the AGC makes up for (20 dB): its most gain.
  static constexpr double kAgcLowestFade = 0.1;
  static constexpr double kLookAheadMs = 2;      // the limiter's, and so the stage's delay
  static constexpr double kChirpSettleMs = 15;   // the chirp's time constant

  // The stage, or nothing and *problems (when given) saying what is out of
  // range. The table is copied: the stage never reads it again.
  static std::unique_ptr<BandStage> Make(const BandStageSetup& setup, const CodeTable& table,
                                         std::vector<std::string>* problems = nullptr);
  BandStage(const BandStage&) = delete;
  BandStage& operator=(const BandStage&) = delete;

  // Writes one output sample for each key value (clamped to 0..1).
  // key and out have the same length.
  void Process(std::span<const float> key, std::span<std::int16_t> out);
  // The same with `added` (one value a frame, in the wanted tone's units:
  // a unit amplitude has the stage's SNR) summed into what the receiver
  // hears before its filter: stations keyed by a mixer of their own.
  void ProcessAdded(std::span<const float> key, std::span<const float> added,
                    std::span<std::int16_t> out);

  // Moves the noise to snr_db (brought within range) from the next frame
  // on, the AGC with it; allocates nothing, as Process.
  void SetSnr(double snr_db);

  std::int64_t FramesDone() const { return frames_done_; }
  // How late the output is: the sound of the key's frame n comes out as
  // output frame n + LatencyFrames(). A render feeds that many more frames
  // of key up after the text to have all of it.
  int LatencyFrames() const { return limiter_.LatencyFrames(); }
  // The same, before a stage is made.
  static int LatencyFramesAt(int frame_rate) {
    return Limiter::LatencyFramesFor(kLookAheadMs, frame_rate);
  }
  const ReceiverFilter& Filter() const { return filter_; }
  // The other stations, each with its pitch, level and speed.
  const std::vector<OtherStation>& Stations() const { return stations_; }
  // The gain from filter output to samples at the last frame processed.
  double Gain() const { return gain_; }

 private:
  static constexpr std::size_t kChunkFrames = 256;  // sources, filter and level in turn

  BandStage(const BandStageSetup& setup, const CodeTable& table);
  // The AGC's gain with the wanted station faded to `fade` of its mean.
  double AgcGain(double fade) const;
  // Everything the receiver hears before its filter, for one frame.
  double Source(float key);
  void Run(std::span<const float> key, const float* added, std::span<std::int16_t> out);

  BandStageSetup setup_;
  double heard_tone_hz_;  // the wanted tone as tuned (tone_hz + rit_hz)
  CodeTable table_;  // the other stations' codes
  ReceiverFilter filter_;
  Rng noise_;
  double unit_sigma_ = 0;        // the noise's deviation at an SNR of 0 dB
  double noise_power_gain_ = 0;  // the filter's, for white noise
  double noise_sigma_ = 0;
  // The AGC: the wanted tone's gain through the filter and its peak with
  // the key-down's overshoot, the noise's RMS as heard, the fading's power
  // the AGC holds (falling by agc_decay_ a frame; the mean's at first),
  // frames since its gain was worked out, and that gain.
  double tone_gain_ = 1;
  double tone_peak_ = 0;
  double noise_rms_ = 0;
  double agc_held_power_ = 1;
  double agc_decay_ = 1;
  int agc_frames_ = 0;
  double gain_ = 1;
  Rotator tone_;
  std::optional<RayleighFader> fader_;
  std::optional<StaticCrashes> static_;
  std::vector<OtherStation> stations_;
  // Chirp: frames since the last key-down, and whether the pitch still moves.
  std::int64_t chirp_frames_ = 0;
  bool chirping_ = false;
  float last_key_ = 0;
  std::array<float, kChunkFrames> chunk_{};
  std::array<double, kChunkFrames> gains_{};  // the AGC's, for chunk_
  Limiter limiter_;
  std::int64_t frames_done_ = 0;
};

}  // namespace vellicord
