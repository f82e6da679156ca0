// RunSession: a run and the sound of its band, driven together block by
// block, for a render (a scripted run written to a file) and for the live
// stream alike. Before each block the stations due within it are asked of
// the run and keyed into the mix; the operator's sending is keyed as
// sidetone and told to the run with the times it really sounds, so that
// each caller's first tone comes its reaction time after the operator's
// last element.
//
// The operator sends by text (typed or a macro's, keyed at the operator's
// speed from the next frame on, or after what is still being keyed), or by
// hand: the key's movements sound the sidetone and mute the band, and the
// text decoded from them is told once its over is done (SentKeyed, with the
// times of its first key-down and last key-up). A text is told to the run
// when its keying is over (with break-in kTellAheadMs before, so that a
// caller may start over its last letters), and until then no station
// begins after its start; StopSending ends it after the character
// sounding, and the run hears what was keyed.
//
// Reproducible: the same setup, seed and operator actions at the same
// frames give the same samples and the same events.
//
// Plain value; one thread at a time (the live stream guards it with a lock
// of its own). Render allocates only where the run plans what comes next
// (its Due); the mix's block allocates nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sending/key_timings.h"
#include "model/code_table.h"
#include "runner/band_mix.h"
#include "runner/runner.h"

namespace vellicord {

// Takes the next frames of the band; false stops the rendering (a write
// failed).
using BandFrames = std::function<bool(std::span<const std::int16_t>)>;

struct RunSessionSetup {
  RunnerSetup run;
  BandMixSetup sound;  // its qsk is the run's
  int operator_wpm = 28;
  // The lengths the operator's text is keyed with, where they are not PARIS
  // timing at operator_wpm (the keying values' ratios, effective speed).
  std::optional<KeyingCopy> operator_keying;
};

class RunSession {
 public:
  // The session, or nothing with *problems saying what is wrong.
  static std::unique_ptr<RunSession> Make(const RunSessionSetup& setup, const CodeTable& table,
                                          std::vector<std::string>* problems = nullptr);

  static constexpr double kTellAheadMs = 300;

  // The operator sends text from at_ms (no earlier than the next frame);
  // returns when it starts and ends as keyed.
  BandMix::Keyed SendText(std::string_view text, double at_ms);
  // Stops the operator's texts at at_ms after the character sounding.
  void StopSending(double at_ms);
  // The operator's text (or key) still sounds, or is still to.
  bool Sending() const { return mix_->OperatorSounding(); }
  // By hand: the key moved at at_ms (no earlier than the next frame).
  void KeyDown(double at_ms);
  void KeyUp(double at_ms);
  // What was keyed by hand from start_ms to end_ms, as decoded.
  void SentKeyed(std::string_view text, double start_ms, double end_ms);

  // The next out.size() frames of the band.
  void Render(std::span<std::int16_t> out);

  double NowMs() const { return mix_->NowMs(); }
  std::int64_t FramesDone() const { return mix_->FramesDone(); }
  // A competition's time is over.
  bool Finished() const { return run_.Finished(NowMs()); }
  const Runner& Run() const { return run_; }
  const BandMix& Mix() const { return *mix_; }
  const RunSessionSetup& Setup() const { return setup_; }
  // What was keyed into the band so far, in the order it was keyed: the
  // stations' transmissions and the operator's texts (station kOperator,
  // with the times they sound), and the key's movements by hand, ms.
  const std::vector<Transmission>& Keyed() const { return keyed_; }
  const std::vector<KeySpan>& HandKeys() const { return hand_; }

 private:
  RunSession(const RunSessionSetup& setup, Runner run, std::unique_ptr<BandMix> mix);
  // Tells the run the texts whose keying is over by now_ms.
  void Tell(double now_ms);

  // The operator's texts keyed, not yet told to the run.
  struct Pending {
    int number = 0;  // the mix's
    std::string text;
    double start_ms = 0, end_ms = 0;
  };
  std::vector<Pending> pending_;
  int texts_ = 0;

  RunSessionSetup setup_;
  KeyingCopy operator_keying_;
  Runner run_;
  std::unique_ptr<BandMix> mix_;
  std::vector<Transmission> keyed_;
  std::vector<KeySpan> hand_;
};

// A stretch of a run played again, from from_ms to to_ms of it: the
// transmissions and key movements keyed then (a session's Keyed and
// HandKeys) that sound within it, at their times less from_ms, on the same
// band; the noise, static, other stations and fading paths are drawn
// afresh. The band fades in over its first kReplayFadeMs and out over its
// last. False with *problems when the setup cannot be played, or when
// frames refused a block.
inline constexpr double kReplayFadeMs = 50;
bool ReplaySpan(const RunSessionSetup& setup, const CodeTable& table, const std::vector<Transmission>& keyed,
                const std::vector<KeySpan>& hand, double from_ms, double to_ms, const BandFrames& frames,
                std::vector<std::string>* problems = nullptr);

}  // namespace vellicord
