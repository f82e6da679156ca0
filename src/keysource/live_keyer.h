// A key source's movements keyed live without a window: the command line's
// decode-keying and keying, and the latency benchmark. The movements come
// in from the source's thread; Run, on the caller's thread, hands each to
// the keying session at its own time, runs the keyer at the times it asks
// for, sets the sidetone's key from the keyer's edges as they fall due, and
// says what was keyed and decoded.
//
// Threads: Moved and Failed from any thread (the source's); everything
// else on the one thread that calls Run.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sending/keying_session.h"
#include "keysource/key_source.h"
#include "playback/sidetone.h"

namespace vellicord {

class LiveKeyer {
 public:
  // tone may be null (no sidetone); it must outlive the keyer.
  LiveKeyer(const CodeTable& table, const KeyingParameters& values, PaddleSettings keyer,
            DecodeAlphabet alphabet, SidetoneTone* tone);

  // The sink to give the source.
  KeySourceSink Sink();
  void Moved(const KeySourceEdge& edge);
  void Failed(const std::string& text);
  void Notice(const std::string& text);

  struct Out {
    std::function<void(const KeyEdge& edge)> keyed;               // the key, as keyed
    std::function<void(const std::vector<DecodedChar>&)> decoded;  // as decided
    std::function<void(const std::string& text)> said;             // notices
  };
  // Runs until stop() says so (asked at least every poll_ms) or the source
  // fails; then decides what is still pending (the last character) and
  // returns the failure's text, empty when stopped.
  std::string Run(const std::function<bool()>& stop, const Out& out, double poll_ms = 20);

  const KeyingSession& Session() const { return session_; }

 private:
  void Step(double t_ms, const Out& out);

  KeyingSession session_;
  SidetoneTone* tone_;
  std::mutex mutex_;
  std::condition_variable woken_;
  std::deque<KeySourceEdge> edges_;       // guarded by mutex_
  std::vector<std::string> notices_;      // guarded by mutex_
  std::optional<std::string> failure_;    // guarded by mutex_
  double last_ms_ = 0;  // the latest time the session was run to
};

}  // namespace vellicord
