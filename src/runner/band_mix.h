// BandMix: the sound of a run's band, a block at a time. Every station's
// transmission is keyed at its own speed and with its fist, at its pitch
// offset from the receiver's centre (moved by the tuning), at its level and
// on its own fading path, and all of them are summed before one band stage:
// its noise, static and other stations, the receiver filter of the chosen
// bandwidth, the AGC and the limiter. The operator's own sending is the
// sidetone, added after the receiver; the band is muted while the operator
// sends (with break-in, only while the key is down, so the band is heard
// between the operator's elements).
//
// Levels: a station's SNR is stated in the reference 500 Hz, as the band's
// noise is (BandStage), so the receiver's filter decides how much of it and
// of the noise is heard. The band's snr_db is the SNR of a station at the
// middle of the callers' levels (the runner draws them around it); the AGC
// holds the loudest of them (kCallerSnrSpreadDb / 2 above the middle) at
// the stage's target level, as a receiver's follows the strongest signal.
// Without noise, reference_snr_db stands for the band's.
//
// Time: frame n of the mix sounds at n / frame_rate s of the run. A
// station's tone is keyed the stage's latency early, so that it sounds at
// the start its transmission names; the sidetone is added at its own time.
// A transmission added after its start is heard from the next frame on.
//
// Fading: where the band fades (its fading_hz is set), each station's path
// fades at the station's own rate (QSB, and flutter where it has some); it
// carries on from one transmission of the station to the next and moves
// while the station sends. A band without fading keeps every level steady.
//
// Reproducible: the same setup, seed and additions at the same frames give
// the same samples, whatever the block sizes.
//
// Threads: Make on a thread that may read the code table (it copies it).
// The rest on one thread at a time. Process allocates nothing, takes no
// lock and does no I/O; Add, AddOperator, KeyDown and KeyUp may allocate
// (call them between blocks).
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/band_conditions.h"
#include "conditions/band_dsp.h"
#include "conditions/band_stage.h"
#include "conditions/fist.h"
#include "conditions/interference.h"
#include "model/code_table.h"
#include "model/keying.h"
#include "model/tone.h"
#include "runner/callers.h"
#include "runner/runner.h"

namespace vellicord {

struct BandMixSetup {
  // The band: noise density (snr_db, in the reference 500 Hz), receiver
  // bandwidth and tuning, static, other stations, and the fading their
  // paths take. Its fist is not used: each station has its own.
  BandConditions band;
  double tone_hz = kDefaultToneHz;  // the receiver's centre pitch, Hz
  double reference_snr_db = 10;     // the level the AGC holds without noise
  double sidetone_hz = kDefaultToneHz;
  double sidetone_amplitude = 8000;  // of 32767; 0: no sidetone
  bool qsk = false;                  // break-in: the band is heard between elements
  // False where the key's own sidetone sounds elsewhere, with less delay
  // than the stream's (the sending page's): KeyDown and KeyUp then mute the
  // band without sounding; typed text still sounds here.
  bool key_sidetone = true;
  int frame_rate = kFrameRate;
};

class BandMix {
 public:
  // The stations' keys' rise and fall, ms (and the sidetone's until a text
  // sets its keying's).
  static constexpr double kRampMs = 4;
  // How fast the band is muted and comes back, ms.
  static constexpr double kMuteRampMs = 3;
  // With break-in, the band comes back this long after each key-up.
  static constexpr double kQskReleaseMs = 5;
  // Without it, keyed by hand: the band comes back this long after the
  // last key-up (a receiver's semi break-in delay; shorter than any
  // caller's reaction).
  static constexpr double kHangMs = 150;

  // The mix, or nothing and *problems (when given) saying what is wrong.
  static std::unique_ptr<BandMix> Make(const BandMixSetup& setup, const CodeTable& table,
                                       std::vector<std::string>* problems = nullptr);
  BandMix(const BandMix&) = delete;
  BandMix& operator=(const BandMix&) = delete;

  // A station's transmission (station >= 0), keyed from its start.
  void Add(const Transmission& t);
  // The operator's text keyed with keying's lengths from start_ms (no
  // earlier than the next frame) as sidetone, the band muted meanwhile;
  // returns when its first element starts and its last one ends, ms.
  struct Keyed {
    double start_ms = 0;
    double end_ms = 0;
  };
  Keyed AddOperator(std::string_view text, double start_ms, const KeyingCopy& keying);
  // Stops the operator's texts at at_ms (no earlier than the next frame):
  // the character sounding then (or the last one begun) is keyed to its
  // end and nothing after it. Says how much of each text added is keyed:
  // its number (counted from 0 by AddOperator), the characters of it kept
  // and where its last element now ends; a text of which nothing was
  // keyed is dropped whole (kept 0).
  struct Kept {
    int text = 0;
    std::int64_t chars = 0;
    double end_ms = 0;
  };
  std::vector<Kept> StopOperator(double at_ms);
  // The operator's key, moved by hand at at_ms (no earlier than the next
  // frame); a key-down sounds until its key-up.
  void KeyDown(double at_ms);
  void KeyUp(double at_ms);
  bool KeyIsDown() const { return key_down_; }

  // The next out.size() frames.
  void Process(std::span<std::int16_t> out);

  // Where the next frame lies, frames and ms since the run began.
  std::int64_t FramesDone() const { return frames_done_; }
  double NowMs() const { return MsOf(frames_done_); }
  // How far ahead of a transmission's start it must be added to be heard
  // whole: the stage keys it this many frames early.
  int LeadFrames() const { return stage_->LatencyFrames(); }
  double MsOf(std::int64_t frame) const { return static_cast<double>(frame) * 1000 / frame_rate_; }
  std::int64_t FrameOf(double ms) const;
  const BandStage& Stage() const { return *stage_; }
  // Transmissions still being keyed (or waiting for their start).
  int Sounding() const;
  // The operator's keying sounds from the next frame on (or is still to).
  bool OperatorSounding() const {
    return key_down_ || (!sidetone_.empty() && sidetone_.back().end > frames_done_);
  }

 private:
  struct Span {
    std::int64_t start = 0;
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
    bool sounds = true;  // a sidetone's mark sounds here
    // An operator's text's mark: the text's number and the end of its
    // character, in characters of the text (-1: keyed by hand).
    int text = -1;
    std::int64_t chars = 0;
  };
  // A station's fading path, carried from transmission to transmission.
  struct Path {
    std::optional<RayleighFader> qsb;
    std::optional<RayleighFader> flutter;
  };
  struct Voice {
    bool active = false;
    int station = 0;
    std::vector<Span> marks;  // in the stage's input frames
    std::size_t mark = 0;     // the first not yet over
    double amplitude = 0;
    Rotator tone;
  };

  BandMix(const BandMixSetup& setup, const CodeTable& table, std::unique_ptr<BandStage> stage);
  // Keys text with keying's lengths from frame `start` (steady unless
  // fist) into marks; returns the frame after the last.
  std::int64_t KeyText(std::string_view text, const KeyingCopy& keying, std::int64_t start,
                       std::optional<FistModel> fist, std::vector<Span>& marks, int text_number = -1) const;
  void RenderVoice(Voice& v, std::int64_t from, std::size_t n);
  // The key envelope of marks at frame f, from mark index *at on (moved on
  // past the marks that are over), rising and falling over that many frames.
  double Envelope(const std::vector<Span>& marks, std::size_t& at, std::int64_t f, std::int64_t rise,
                  std::int64_t fall) const;
  bool Muted(std::int64_t f);
  void Forget();

  static constexpr std::size_t kChunkFrames = 256;

  BandMixSetup setup_;
  int frame_rate_;
  CodeTable table_;
  std::unique_ptr<BandStage> stage_;
  double unit_snr_db_;  // the SNR of a station keyed at the stage's unit amplitude
  std::int64_t ramp_frames_;
  double mute_step_;
  std::vector<Voice> voices_;
  std::vector<Path> paths_;  // by station
  // The operator's: the sidetone's marks, and the stretches the band is
  // muted, in frames of the mix, in order; the first not yet over.
  std::vector<Span> sidetone_;
  std::size_t sidetone_at_ = 0;
  std::vector<Span> muted_;
  std::size_t muted_at_ = 0;
  bool key_down_ = false;
  int texts_ = 0;  // the operator's texts added
  // The sidetone's rise and fall: the last text's keying's (kRampMs before).
  std::int64_t sidetone_rise_frames_ = 1, sidetone_fall_frames_ = 1;
  Rotator sidetone_tone_;
  double band_gain_ = 1;
  std::array<float, kChunkFrames> keys_{};
  std::array<float, kChunkFrames> added_{};
  std::array<std::int16_t, kChunkFrames> band_{};
  std::int64_t frames_done_ = 0;
};

}  // namespace vellicord
