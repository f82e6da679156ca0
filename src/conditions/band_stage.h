// BandStage: the band conditions as a processing stage after the keyer.
// It takes the wanted signal's key envelope (0 to 1 a frame, the keyer's
// rise and fall included) a block at a time and writes the samples the
// listener hears: the wanted tone, synthesised here so that chirp can move
// its pitch and fading can move its amplitude and phase, plus other
// stations, static and noise, all through the receiver filter and a fixed
// level with a limiting AGC.
//
// The chain, a frame at a time:
//   wanted tone × key × fading  +  other stations  +  static  +  noise
//   → receiver filter (band-pass, bandwidth_hz around the tone)
//   → fixed gain → limiter → 16-bit sample.
//
// Level: one fixed gain for the whole text, chosen from the settings as
// large as keeps the signals' expected peaks within kCeiling, and never
// louder than the plain tone (kPeakAmplitude). The peaks counted: the
// wanted tone's amplitude and the other stations' (each with the overshoot
// of its key-down in the receiver filter, which the stage measures for the
// key's rise, and kFadeCrest times that under fading), plus kNoiseCrest
// times the noise's RMS as heard.
// So with good SNR the tone is about as loud as the plain tone, and it is
// quieter only as far as the noise's peaks force. Louder moments than
// those (static crashes, the rare higher fade, stations keying together)
// meet a look-ahead limiter, which lowers the gain over kLookAheadMs
// before them to keep every sample within kCeiling and lets it recover
// with a time constant of kReleaseSeconds. With noise and filter alone the
// limiter practically never acts (a peak beyond kNoiseCrest sigma), so the
// output is a fixed scaling of the filtered tone plus noise, kLookAheadMs
// late.
//
// SNR: P_tone / P_noise, both as heard: P_tone the mean power of the
// steady key-down tone, P_noise the noise power within the receiver band.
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
};

class BandStage {
 public:
  static constexpr double kCeiling = 31000;      // no sample's magnitude exceeds this
  // The noise's peaks the level leaves room for, in its RMS.
  static constexpr double kNoiseCrest = 5.2;
  // A Rayleigh fade's amplitude exceeds this many times its RMS 1 % of the
  // time (√ln 100).
  static constexpr double kFadeCrest = 2.15;
  static constexpr double kReleaseSeconds = 0.3;  // the limiter's recovery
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
  // The fixed gain from filter output to samples.
  double FixedGain() const { return gain_; }

 private:
  static constexpr std::size_t kChunkFrames = 256;  // sources, filter and level in turn

  BandStage(const BandStageSetup& setup, const CodeTable& table);
  // Everything the receiver hears before its filter, for one frame.
  double Source(float key);
  // The fixed gain and the limiter, for one frame of filter output.
  double Level(double filtered);

  BandStageSetup setup_;
  CodeTable table_;  // the other stations' codes
  ReceiverFilter filter_;
  Rng noise_;
  double noise_sigma_ = 0;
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
  Limiter limiter_;
  std::int64_t frames_done_ = 0;
};

}  // namespace vellicord
