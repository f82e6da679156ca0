// BandKeying: the keyed elements of a text turned into the samples a
// listener hears under band conditions. The renderer and the live sender
// both key through it, so the same text, keying, conditions and seed give
// the same samples in a file and live.
//
// Each element's length is the keying's, varied by the fist where one is
// set (FistModel, asked once per element in order), and is stepped on the
// renderer's running clock: frame by frame by kFramePeriodMs, the remainder
// carried into the next element. A mark's key envelope rises linearly over
// RiseTime and falls over FallTime at its end, as the plain tone's does.
// With conditions that change the sound the envelope goes through a
// BandStage, whose output is LatencyFrames() late; with a fist alone the
// marks are the plain keyed tone (KeyedSample) and the rest is silence.
//
// Threads: Make on a thread that may read the code table (its owner's, or
// a job's the owner keeps the table unchanged for); the rest on one
// thread at a time. Begin, Write and WriteIdle allocate nothing, take no
// lock and do no I/O (the live sender's worker calls them).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conditions/band_conditions.h"
#include "conditions/band_stage.h"
#include "conditions/fist.h"
#include "model/code_table.h"
#include "model/keyer.h"
#include "model/keying.h"

namespace vellicord {

// A mark's key envelope time_ms after its nominal start, 0 to 1: the same
// three stretches, tested in the same order, as the plain tone's.
inline double KeyEnvelope(const KeyingCopy& k, double time_ms, double length_ms) {
  if (time_ms < k.RiseTime) return time_ms / k.RiseTime;
  if (time_ms <= length_ms - k.FallTime) return 1;
  return (length_ms - time_ms) / k.FallTime;
}

// The setup of the band stage for this keying under these conditions.
BandStageSetup StageSetup(const KeyingCopy& keying, const BandConditions& conditions);

class BandKeying {
 public:
  // The keying under conditions (which should not be plain), or nothing
  // and *problems (when given) saying what is out of range.
  static std::unique_ptr<BandKeying> Make(const KeyingCopy& keying, const BandConditions& conditions,
                                          const CodeTable& table,
                                          std::vector<std::string>* problems = nullptr);
  BandKeying(const BandKeying&) = delete;
  BandKeying& operator=(const BandKeying&) = delete;

  // The band around the text: before the first element a lead-in of key up
  // (the band fading in over its first kFadeInMs), after the last one the
  // stage's latency and a run-on of key up that fades out over its last
  // kFadeOutMs, to silence. Each is begun as an element is and written
  // with Write; without a stage (a fist alone) they have no frames.
  static constexpr double kLeadInMs = 300;
  static constexpr double kFadeInMs = 100;
  static constexpr double kRunOnMs = 400;
  static constexpr double kFadeOutMs = 300;
  void BeginLeadIn();
  void BeginTail();
  // The frames of the lead-in, and of the tail (latency and run-on), under
  // conditions; the text's own frames come between them.
  static std::int64_t LeadInFrames(const BandConditions& conditions);
  static std::int64_t TailFrames(const BandConditions& conditions);

  // Starts element e; the previous one's frames must all have been written.
  void Begin(Element e);
  // The current element has no frames left (also before the first Begin).
  bool ElementDone() const { return frames_left_ == 0; }
  // Frames of the element begun last, all told.
  std::int64_t ElementFrames() const { return element_frames_; }
  // Writes the current element's next frames, at most out.size(); returns
  // how many (0 once it is done).
  std::size_t Write(std::span<std::int16_t> out);
  // Writes out.size() frames of key up (the sound between elements when
  // the text comes slowly).
  void WriteIdle(std::span<std::int16_t> out);
  // Moves the band's noise to snr_db from the next frame written (nothing
  // without a stage); allocates nothing.
  void SetSnr(double snr_db) {
    if (stage_) stage_->SetSnr(snr_db);
  }
  // How many frames late the sound is behind the key.
  int LatencyFrames() const { return stage_ ? stage_->LatencyFrames() : 0; }

 private:
  static constexpr std::size_t kScratchFrames = 512;

  BandKeying(const KeyingCopy& keying, const BandConditions& conditions);
  // The fade of the lead-in or the tail at the frame phase_index_ (1 for
  // an element).
  double PartGain() const;
  // n frames of the current element (n no more than are left) into out.
  void Produce(std::int16_t* out, std::size_t n);

  // What the frames being written are.
  enum class Part : std::int8_t { kElement, kLeadIn, kTail };

  KeyingCopy keying_;
  Part part_ = Part::kElement;
  std::optional<FistModel> fist_;
  std::unique_ptr<BandStage> stage_;
  std::vector<float> key_;  // kScratchFrames of envelope for the stage
  bool mark_ = false;
  double length_ms_ = 0;
  double time_ms_ = 0;           // since the current element's nominal start
  std::int32_t phase_index_ = 0;  // frames since the current element (or lead-in or tail) began
  std::int64_t element_frames_ = 0;
  std::int64_t frames_left_ = 0;
};

}  // namespace vellicord
