// The speech settings, in one table: each row is a key of the settings
// file's [SPEECH] section, how the file's text sets its member and how the
// member is written back. A file without a key (or with a value it cannot
// take) keeps the member's default, and a file without the section speaks
// nothing. A new setting is a member, its key in settings_names.h and a
// row here.
// Pure functions over the file; the file's thread (the window's).
#pragma once

#include <string>

#include "model/profile.h"
#include "model/spoken_answers.h"

namespace vellicord {

struct SpeechSettings {
  SpokenAnswers answers;       // off, 300 ms, each character
  bool speak_results = false;  // what the window announces, spoken
  bool operator==(const SpeechSettings&) const = default;
};

SpeechSettings ReadSpeechSettings(const ProfileFile& file);
// Writes the keys whose values differ between was and now. False with
// *error when the file could not be written.
bool WriteSpeechSettings(ProfileFile& file, const SpeechSettings& was, const SpeechSettings& now,
                         std::string* error = nullptr);

}  // namespace vellicord
