// The sending page's settings, in one table: each row is a key of the
// settings file's [SENDING] section, how the file's text sets its member of
// SendSettings and how the member is written back. A settings file without
// a key (or with a value it cannot take) keeps the member's default, which
// is written once, in SendSettings. A new setting is a member, its key in
// settings_names.h and a row here.
// Constant data and pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sending/fist_measure.h"
#include "sending/paddle_keyer.h"
#include "model/profile.h"
#include "model/settings_names.h"

namespace vellicord {

// What echo groups are drawn from.
enum class EchoSource : std::int8_t { kKoch, kChosen, kCallsigns, kWords };

// A value as the settings file writes it and as the page shows it.
template <typename Value>
struct StoredName {
  Value value;
  const char* stored;  // the file's word: "koch", "iambic-b"
  const char* title;   // the page's: "Koch lesson", "Iambic B"
};

// In the order of EchoSource.
inline constexpr StoredName<EchoSource> kEchoSourceNames[] = {
    {EchoSource::kKoch, "koch", "Koch lesson"},
    {EchoSource::kChosen, "chosen", "Chosen characters"},
    {EchoSource::kCallsigns, "callsigns", "Callsigns"},
    {EchoSource::kWords, "words", "Words"},
};

// In the order of KeyerMode.
inline constexpr StoredName<KeyerMode> kKeyerModeNames[] = {
    {KeyerMode::kStraight, "straight", "Straight key"},
    {KeyerMode::kIambicA, "iambic-a", "Iambic A"},
    {KeyerMode::kIambicB, "iambic-b", "Iambic B"},
};

struct SendSettings {
  // The keys of each input as the file holds them (names separated by
  // commas); empty: the defaults. The page reads the names.
  std::string straight_keys;
  std::string dot_keys;
  std::string dash_keys;
  PaddleSettings keyer;  // iambic B with both memories
  // How many of the latest characters the fist is measured over, or
  // kLessonMeasured.
  int measured = static_cast<int>(kMeasuredCharacters);
  bool wabun = false;  // decode Wabun
  bool echo = false;   // echo groups; otherwise free keying
  EchoSource source = EchoSource::kKoch;
  int koch_lesson = 2;
  std::string chosen = "KMRSU";  // as typed
  // What a screen reader is told as it is decoded: each word, else each
  // character.
  bool announce_words = false;
  bool operator==(const SendSettings&) const = default;
};

struct SendSetting {
  const char* key;  // in [SENDING]
  // Sets the member from the file's (trimmed) text; a text it cannot take
  // leaves the member as it was.
  void (*read)(std::string_view text, SendSettings& s);
  std::string (*write)(const SendSettings& s);
};

// Every row, in the order the file is read.
std::span<const SendSetting> SendSettingRows();

// The settings the file holds, the defaults where it holds none.
SendSettings ReadSendSettings(const ProfileFile& file);
// Writes the keys whose values differ between was and now. False with
// *error when the file could not be written.
bool WriteSendSettings(ProfileFile& file, const SendSettings& was, const SendSettings& now,
                       std::string* error);

}  // namespace vellicord
