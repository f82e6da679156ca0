/*
 * Maps the speech settings to and from their keys through one table that both directions walk.
 * Reading starts from the defaults and lets each key found in the file override its member.
 * Writing turns the old and new settings into text with the same row and stores a key only where
 * the two texts differ.
 */
#include "speech/speech_settings.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "model/numbers.h"
#include "model/settings_names.h"

namespace vellicord {
namespace {

// The table's lambdas capture nothing, so they convert to these plain function pointers. A read
// that cannot use its text must leave s as it was, which is how a default survives a bad value.
struct SpeechSetting {
  const char* key;  // in [SPEECH]
  void (*read)(std::string_view text, SpeechSettings& s);
  std::string (*write)(const SpeechSettings& s);
};

// Any number but 0 turns the flag on, so "2" reads as true and is written back as "1"; "yes" has
// no leading number and changes nothing.
void ReadFlag(std::string_view text, bool& flag) {
  if (const std::optional<std::int64_t> v = ParseLeadingWhole(text)) flag = *v != 0;
}

std::string Flag(bool on) { return on ? "1" : "0"; }

// The order here is also the order in which changed keys are written.
const SpeechSetting kRows[] = {
    {kAnswersKey, [](std::string_view t, SpeechSettings& s) { ReadFlag(t, s.answers.on); },
     [](const SpeechSettings& s) { return Flag(s.answers.on); }},
    // A delay beyond the range is taken as its nearest end.
    {kAnswerDelayKey,
     [](std::string_view t, SpeechSettings& s) {
       if (const std::optional<std::int64_t> v = ParseLeadingWhole(t)) {
         // Clamped while still 64 bits wide: narrowing to int first could wrap a huge number into
         // the range.
         s.answers.delay_ms = static_cast<int>(
             std::clamp<std::int64_t>(*v, kMinSpeakDelayMs, kMaxSpeakDelayMs));
       }
     },
     [](const SpeechSettings& s) { return std::to_string(s.answers.delay_ms); }},
    {kAnswerUnitKey,
     [](std::string_view t, SpeechSettings& s) {
       if (const std::optional<SpeakUnit> unit = SpeakUnitFromName(t)) s.answers.unit = *unit;
     },
     [](const SpeechSettings& s) { return std::string(SpeakUnitStored(s.answers.unit)); }},
    {kSpeakResultsKey, [](std::string_view t, SpeechSettings& s) { ReadFlag(t, s.speak_results); },
     [](const SpeechSettings& s) { return Flag(s.speak_results); }},
};

}  // namespace

SpeechSettings ReadSpeechSettings(const ProfileFile& file) {
  SpeechSettings s;
  for (const SpeechSetting& row : kRows) {
    if (const std::optional<std::string> text = file.GetString(kSpeechSection, row.key)) {
      row.read(*text, s);
    }
  }
  return s;
}

bool WriteSpeechSettings(ProfileFile& file, const SpeechSettings& was, const SpeechSettings& now,
                         std::string* error) {
  for (const SpeechSetting& row : kRows) {
    const std::string text = row.write(now);
    // Equal texts end the test before the file is touched. A failed write stops the loop, and the
    // rows already written stay written.
    if (text != row.write(was) && !file.WriteString(kSpeechSection, row.key, text, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace vellicord
