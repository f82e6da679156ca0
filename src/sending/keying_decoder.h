// The decoder of a hand's keying: key-down and key-up times in, characters
// out, as they are keyed.
//
// It adapts to the hand. The marks of the recent characters are split into
// two clusters (dots and dashes) where their lengths part most; the dot is
// the short cluster's mean, the dash the long one's. When the recent marks
// hold one kind only, they are taken for the kind whose estimate they lie
// nearer. The gaps are judged in dots: the estimates of the mark space, the
// character space and the word space follow the recent gaps of each kind,
// and a gap is a character space from a geometric mean of the mark space
// and character space on (weighted towards the mark space), a word space
// from the geometric mean of the character and word spaces on (each kept
// within bounds in dots). So a learner who speeds up or
// slows down is followed within a few characters. A hand whose characters
// keep standing alone keys its character spaces long (as an effective
// speed stretches them): they are learnt as such at once; and a long run
// of character spaces with no word space brings a word space learnt too
// long back towards the character space. When the estimates have
// moved while a character was still pending (the first characters, a sudden
// change of speed), a gap within it that is a character space by the new
// ones parts it into two characters as it is decided.
//
// Incremental: the caller feeds key-downs and key-ups and asks, at a time t,
// what has been decided by then. A character is decided once its character
// space has passed (or the next character began), a word space once its
// space has passed; until then it is pending. The estimates change only at
// key events, so what is decided does not depend on how often Poll is
// called. Characters come from the code table: letters, figures,
// prosigns (their token, "[AR]") and punctuation, a prosign taking a code
// it shares with a punctuation mark ("+" keys as [AR]), and with Wabun chosen the
// kana in place of the Latin characters of the same code; a sequence of
// elements that is no character gives kUnknownCharacter.
//
// Plain value; one thread at a time (the window's thread). The code table
// is copied at construction (only its codes are kept).
#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/code_table.h"
#include "model/keying.h"

namespace vellicord {

// What the decoder shows for elements that key no character.
inline constexpr const char* kUnknownCharacter = "?";

// A key-down: from down_ms to up_ms.
struct KeySpan {
  double down_ms = 0;
  double up_ms = 0;
  double Length() const { return up_ms - down_ms; }
  bool operator==(const KeySpan&) const = default;
};

// Which characters a code decodes to.
enum class DecodeAlphabet : std::int8_t {
  kLatin,  // letters, figures, punctuation, prosigns
  kWabun,  // the kana first, then the others for codes no kana has
};

struct DecodedChar {
  // The character ("A", "[AR]", "ｲ"), kUnknownCharacter for an element
  // sequence that is none, or " " for a word space.
  std::string text;
  std::string code;            // its elements as judged: ".-"; empty for a word space
  bool unknown = false;        // text is kUnknownCharacter
  std::vector<KeySpan> marks;  // its key-downs, in order (none for a word space)
  // The gap after it, ms, from its last key-up to the next key-down: empty
  // while that has not come (as Poll returns a character, since it is
  // decided before the gap ends); History() fills it in. A word space after
  // a character lies in that character's gap; its own stays empty.
  std::optional<double> gap_after_ms;
  // The gap after it was a pause: longer than a word space can be. It
  // parts words all the same, but is measured as no word space.
  bool pause_after = false;
  // The dot length the decoder judged it by, ms.
  double dot_ms = 0;
  bool IsWordSpace() const { return text == " "; }
};

// What the decoder starts from: the dot and dash lengths and the spaces'
// lengths of the keying values the learner practises at, at their
// character speed (an effective speed stretches the spaces a learner hears,
// not those a hand keys). The hand's own marks replace the dot and dash
// from the first ones on; the spaces follow the hand's gaps a fifth of the
// way a gap.
struct DecoderStart {
  double dot_ms = 100;
  double dash_dots = 3;
  double mark_space_dots = 1;
  double char_space_dots = 3;
  double word_space_dots = 7;
  static DecoderStart From(const KeyingParameters& p);
};

class KeyingDecoder {
 public:
  // history_length: how many decided characters and word spaces History()
  // keeps.
  KeyingDecoder(const CodeTable& table, DecodeAlphabet alphabet, DecoderStart start = {},
                std::size_t history_length = kHistoryLength);

  // The key went down or up at t_ms. Times must not go back; a key-down
  // while down or a key-up while up is ignored. A key-down decides what its
  // gap ended (the character before it, a word space). A mark shorter than
  // a microsecond counts as none: the gap before it goes on.
  void KeyDown(double t_ms);
  void KeyUp(double t_ms);
  // Both edges of one key-down (as a timings file gives them).
  void Key(const KeySpan& span) {
    KeyDown(span.down_ms);
    KeyUp(span.up_ms);
  }

  // What has been decided by t_ms that the last call did not return, in
  // order. t_ms before the last key event counts as that event's time.
  std::vector<DecodedChar> Poll(double t_ms);
  // Decides what is pending as if the key stayed up for ever (the end of a
  // file): the last character, with no word space after it.
  std::vector<DecodedChar> Flush();

  // The elements keyed since the last decided character, as judged now
  // (".-"), for showing the character being keyed.
  std::string PendingCode() const;

  // The characters and word spaces decided lately, oldest first, with their
  // gaps filled in as they become known: the last history_length of them.
  static constexpr std::size_t kHistoryLength = 500;
  const std::deque<DecodedChar>& History() const { return history_; }

  // The current estimates, ms.
  double DotMs() const { return dot_ms_; }
  double DashMs() const { return dash_ms_; }
  // Characters decided as kUnknownCharacter since construction or Reset.
  std::int64_t UnknownCount() const { return unknown_count_; }

  // Forgets the keyed elements and goes back to the start estimates.
  void Reset();
  // Goes on from a new start (the keying values changed): the estimates
  // start again from it; what was decided and the character being keyed
  // stay.
  void Restart(const DecoderStart& start);

 private:
  void UpdateMarkEstimate();
  void StartEstimates();
  double MarkThreshold() const;
  double CharThreshold() const;
  double WordThreshold() const;
  void DecideGap(double gap_ms, bool ended, std::vector<DecodedChar>* out);
  void EmitCharacter(std::vector<DecodedChar>* out);
  void EmitWordSpace(std::vector<DecodedChar>* out);
  void Record(DecodedChar c);
  std::string Lookup(const std::string& code) const;

  std::map<std::string, std::string> latin_;  // code -> character
  std::map<std::string, std::string> wabun_;
  DecodeAlphabet alphabet_;
  DecoderStart start_;
  std::size_t history_length_;

  double dot_ms_ = 100;
  double dash_ms_ = 300;
  double mark_space_dots_ = 1;
  double char_space_dots_ = 3;
  double word_space_dots_ = 7;
  std::vector<double> recent_marks_ms_;  // the last marks, oldest first
  // The word spaces since the last character space, dots; the character
  // spaces since the last word space (pauses count in neither).
  std::vector<double> lone_run_dots_;
  std::size_t no_word_run_ = 0;

  bool down_ = false;
  double down_ms_ = 0;
  std::optional<double> last_up_ms_;
  double last_event_ms_ = -INFINITY;  // times may start anywhere
  std::vector<KeySpan> pending_marks_;   // of the character being keyed
  bool char_decided_ = false;            // the gap running has ended a character
  bool word_decided_ = false;            // ... and a word
  std::vector<DecodedChar> ready_;       // decided, not yet returned
  std::deque<DecodedChar> history_;
  std::int64_t unknown_count_ = 0;
};

// Decodes a whole recording: feeds the spans in order, takes what is
// decided after each key-up, flushes at the end, and returns the text. The
// decoder keeps its history (for measuring the fist).
std::string DecodeAll(KeyingDecoder& decoder, std::span<const KeySpan> spans);

}  // namespace vellicord
