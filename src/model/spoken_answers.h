// Spoken answers: after each character, group or word has been keyed, its
// spoken form ("code, then voice"), beginning a chosen delay after the last
// tone of the code; the next code waits until the voice has ended, and then
// keeps the gap it would have had. One rule for the renderer and the live
// sender: which units there are, where one ends, and what is said for it.
//
// Units: a character is a token of the keyer (a bracketed group such as
// [AR] is one character); a group and a word are the characters between two
// word spaces (a blank or a line break). A group is spelled out ("K M 5"),
// a word is said as a word ("paris"). A token that keys no tone is part of
// no unit.
//
// Plain values and pure functions; one thread at a time for a cutter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/keyer.h"

namespace vellicord {

enum class SpeakUnit : std::int8_t { kChar, kGroup, kWord };

// In the order of SpeakUnit: the word the settings file and the command
// line use, and the word the practice window shows.
struct SpeakUnitName {
  SpeakUnit unit;
  const char* stored;
  const char* title;
};
inline constexpr SpeakUnitName kSpeakUnitNames[] = {
    {SpeakUnit::kChar, "char", "Each character"},
    {SpeakUnit::kGroup, "group", "Each group or call"},
    {SpeakUnit::kWord, "word", "Each word"},
};
std::optional<SpeakUnit> SpeakUnitFromName(std::string_view stored);
const char* SpeakUnitStored(SpeakUnit unit);

// The delay between the end of a code and its spoken answer, ms.
inline constexpr int kMinSpeakDelayMs = 0;
inline constexpr int kMaxSpeakDelayMs = 5000;
inline constexpr int kDefaultSpeakDelayMs = 300;

// The frames of an answer's delay where it is not keyed on the running
// clock of the text (under band conditions, live and rendered alike).
std::int64_t AnswerDelayFrames(double delay_ms);

struct SpokenAnswers {
  bool on = false;
  int delay_ms = kDefaultSpeakDelayMs;
  SpeakUnit unit = SpeakUnit::kChar;
  bool operator==(const SpokenAnswers&) const = default;
};

// A spoken answer as it is played: its delay of silence after the code,
// then the voice (mono, 44,100 frames/s). Made whole before it is queued
// and never changed after.
struct AnswerSound {
  double delay_ms = 0;
  std::vector<std::int16_t> voice;
};

// What synthesises the answers: the spoken form of a text as mono 16-bit
// samples at 44,100 frames a second, from the voice's first sound to its
// last (no silence before or after). Empty when nothing can be said. The
// renderer and the live sender call it from the thread that keys the text;
// an implementation states which threads may share it.
class AnswerVoice {
 public:
  virtual ~AnswerVoice() = default;
  virtual std::vector<std::int16_t> Speak(std::string_view text) = 0;
};

// What is said for a unit (its tokens as the keyer gives them, upper-cased,
// brackets included): a character by its name ("K", "5", "question mark",
// a group [AR] as "A R", a kana as itself), a group spelled with blanks
// between its characters, a word as the word in small letters.
std::string SpokenForm(const std::vector<std::string>& tokens, SpeakUnit unit);

// Follows the keyer's elements and says where a unit has ended: before the
// element that follows its code (the gap that parts it from the next one)
// and at the end of the text.
class AnswerCutter {
 public:
  explicit AnswerCutter(SpeakUnit unit = SpeakUnit::kChar) : unit_(unit) {}
  void Reset(SpeakUnit unit) { *this = AnswerCutter(unit); }

  // Called before element of token is keyed: the spoken form of the unit
  // that ended before it, if one did.
  std::optional<std::string> Before(Element element, const TextToken& token);
  // At the end of the text: the spoken form of the unit still open.
  std::optional<std::string> Finish();

 private:
  std::optional<std::string> Cut();

  SpeakUnit unit_;
  std::vector<std::string> tokens_;  // of the open unit
  std::int64_t last_first_char_ = -1;  // the last token that keyed a tone
};

}  // namespace vellicord
