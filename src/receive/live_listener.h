// Listening live: audio read from a source as it comes, its level metered,
// every signal in it decoded (Skimmer); the characters handed on as soon
// as each is decided, stamped with the source's clock.
//
// Threads: Run blocks its caller's thread until the source ends, stop is
// set (any thread) or the input fails; the callbacks run on that thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "sending/keying_decoder.h"
#include "model/code_table.h"
#include "receive/audio_source.h"
#include "receive/skimmer.h"

namespace vellicord {

struct HeardChars {
  SkimmedSignal signal;             // as it stands
  std::vector<DecodedChar> chars;   // times in ms of the audio
  double shown_ms = 0;              // the source's clock as they were handed on
};

struct ListenCallbacks {
  std::function<void(const HeardChars&)> heard;
  std::function<void(const InputMeter&)> level;  // every InputMeter::kWindowMs of audio
};

class LiveListener {
 public:
  static constexpr int kWaitMs = 20;          // a read waits at most this long
  static constexpr std::size_t kBlockFrames = 4096;
  // No audio for this long on the source's clock: the input has stopped.
  static constexpr double kStallMs = 3000;

  LiveListener(const CodeTable& table, DecodeAlphabet alphabet);
  // Listens until the source ends or stop is set (then the characters not
  // yet decided are decided and handed on too); the error that ended it,
  // or empty.
  std::string Run(AudioSource& source, const std::atomic<bool>& stop, const ListenCallbacks& callbacks);
  // Every signal heard, once Run has returned.
  const std::vector<SkimmedSignal>& Signals() const { return signals_; }

 private:
  CodeTable table_;
  DecodeAlphabet alphabet_;
  std::vector<SkimmedSignal> signals_;
};

}  // namespace vellicord
