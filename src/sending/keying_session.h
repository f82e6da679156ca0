// What the learner keys, from key movements to what the page shows: the
// paddle keyer turns the movements into the key's edges (the sidetone
// follows them), the decoder turns the edges into characters, and the fist
// is measured over the latest characters (a set number, or those keyed
// since the lesson began).
//
// Time is the caller's (ms, the key events' own scale); the session keeps
// no clock. Each RunTo runs the keyer and the decoder up to a time and
// says what happened by then; NextEventMs says when the keyer next wants
// to run.
//
// Plain value; one thread at a time.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "sending/fist_measure.h"
#include "sending/keying_decoder.h"
#include "sending/paddle_keyer.h"
#include "model/code_table.h"
#include "model/keying.h"

namespace vellicord {

class KeyingSession {
 public:
  // The keyer keys with keying's lengths; the decoder starts from values.
  KeyingSession(const CodeTable& table, const KeyingParameters& values, PaddleSettings keyer,
                DecodeAlphabet alphabet);

  void Press(KeyInput input, double t_ms) { keyer_.Press(input, t_ms); }
  void Release(KeyInput input, double t_ms) { keyer_.Release(input, t_ms); }

  struct Step {
    std::vector<KeyEdge> edges;         // of the key, in time order
    std::vector<DecodedChar> decoded;  // characters and word spaces decided
  };
  // Runs the keyer and the decoder up to t_ms.
  Step RunTo(double t_ms);
  // When RunTo should next be called for the keyer, ms; none while it is idle.
  std::optional<double> NextEventMs() const { return keyer_.NextEventMs(); }
  // Decides what the gaps up to t_ms decided, without giving it (what was
  // keyed before t_ms is no part of what the next RunTo gives).
  void Settle(double t_ms) { decoder_.Poll(t_ms); }

  // New keying values: the keyer's lengths from its next element, the
  // decoder's estimates start again from them (what it decided stays).
  void SetKeying(const KeyingParameters& values);
  // A new mode or memories; the keyer lets go of whatever it held (the key
  // up at the next RunTo).
  void SetKeyer(PaddleSettings keyer);
  void LetGo() { SetKeyer(keyer_.Settings()); }
  // Another alphabet: the keying starts over (Clear).
  void SetAlphabet(DecodeAlphabet alphabet);
  // Forgets what was decided and starts a new lesson.
  void Clear();
  // A new lesson: the fist over the lesson counts from here.
  void NewLesson() { lesson_characters_ = 0; }

  // How many of the latest characters the fist is measured over:
  // kLessonMeasured (0) for those of the lesson, else that many.
  void SetMeasured(int measured) { measured_ = measured; }
  std::size_t MeasuredCount() const;
  MeasuredFist Fist() const { return MeasureFist(decoder_.History(), MeasuredCount()); }
  FistLengths Lengths() const { return CollectFistLengths(decoder_.History(), MeasuredCount()); }
  // The decoder's history in words (word spaces left out), oldest first.
  std::vector<std::vector<DecodedChar>> Words() const;
  const KeyingDecoder& Decoder() const { return decoder_; }

 private:
  const CodeTable& table_;
  KeyingParameters values_;
  DecodeAlphabet alphabet_;
  PaddleKeyer keyer_;
  KeyingDecoder decoder_;
  int measured_ = static_cast<int>(kMeasuredCharacters);
  std::size_t lesson_characters_ = 0;  // decided since the lesson began
};

}  // namespace vellicord
