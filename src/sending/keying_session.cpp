/*
 * Joins the paddle keyer and the decoder into one pipeline: edges come out of the keyer as time
 * advances, go into the decoder, and the characters it decides are counted for the lesson. The
 * keying values and alphabet are kept because clearing builds a new decoder from them.
 */
#include "sending/keying_session.h"

#include <algorithm>

namespace vellicord {

KeyingSession::KeyingSession(const CodeTable& table, const KeyingParameters& values,
                             PaddleSettings keyer, DecodeAlphabet alphabet)
    : table_(table),
      values_(values),
      alphabet_(alphabet),
      keyer_(KeyingCopy::From(values), keyer),
      decoder_(table, alphabet, DecoderStart::From(values)) {}

KeyingSession::Step KeyingSession::RunTo(double t_ms) {
  Step step;
  step.edges = keyer_.Advance(t_ms);
  for (const KeyEdge& e : step.edges) {
    if (e.down) {
      decoder_.KeyDown(e.t_ms);
    } else {
      decoder_.KeyUp(e.t_ms);
    }
  }
  // Polled only once the edges up to t_ms are in; before that the decoder would take the gap as
  // still running and could end a character too soon.
  step.decoded = decoder_.Poll(t_ms);
  for (const DecodedChar& c : step.decoded) {
    if (!c.IsWordSpace()) ++lesson_characters_;
  }
  return step;
}

void KeyingSession::SetKeying(const KeyingParameters& values) {
  values_ = values;
  keyer_.SetKeying(KeyingCopy::From(values));
  decoder_.Restart(DecoderStart::From(values));
}

void KeyingSession::SetKeyer(PaddleSettings keyer) { keyer_.SetSettings(keyer); }

void KeyingSession::SetAlphabet(DecodeAlphabet alphabet) {
  alphabet_ = alphabet;
  Clear();
}

void KeyingSession::Clear() {
  decoder_ = KeyingDecoder(table_, alphabet_, DecoderStart::From(values_));
  lesson_characters_ = 0;
}

std::size_t KeyingSession::MeasuredCount() const {
  return measured_ == kLessonMeasured ? lesson_characters_ : static_cast<std::size_t>(measured_);
}

std::vector<std::vector<DecodedChar>> KeyingSession::Words() const {
  std::vector<std::vector<DecodedChar>> words(1);
  for (const DecodedChar& c : decoder_.History()) {
    if (c.IsWordSpace()) {
      // A new word opens only after a filled one, so a history of space, A, space gives just the
      // word A.
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().push_back(c);
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

}  // namespace vellicord
