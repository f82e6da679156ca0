/*
 * Turns the sending page's settings into text for the settings file and back through one table,
 * kRows. Reading starts from the defaults and lets each row whose key is present change its
 * member; writing compares the texts of the old and new settings row by row and stores those that
 * differ. Enum values are stored as words, looked up by position when written, which the
 * compile-time checks on the name tables make possible.
 */
#include "sending/send_settings.h"

#include <algorithm>

#include "model/numbers.h"

namespace vellicord {
namespace {

// True when each row stands at the index equal to its value, as the writers need: they take
// kIambicB, value 2, straight from names[2]. It checks only the rows there are, so a new enum
// value needs its own row as well.
template <typename Value, std::size_t N>
constexpr bool InEnumOrder(const StoredName<Value> (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(names[i].value) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(kEchoSourceNames), "kEchoSourceNames is in the order of EchoSource");
static_assert(InEnumOrder(kKeyerModeNames), "kKeyerModeNames is in the order of KeyerMode");

// Empty when the text does not begin with a number, which leaves the caller's member alone; text
// after the number is ignored, so "7th" gives 7.
std::optional<int> Whole(std::string_view text) {
  const std::optional<std::int64_t> v = ParseLeadingWhole(text);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);  // saturated to the 32-bit range
}

// Any number but 0 turns the flag on, so "2" reads as on and is written back as "1".
void ReadFlag(std::string_view text, bool& flag) {
  if (const auto v = Whole(text)) flag = *v != 0;
}

std::string Flag(bool on) { return on ? "1" : "0"; }

const SendSetting kRows[] = {
    {kStraightKeysKey, [](std::string_view t, SendSettings& s) { s.straight_keys = t; },
     [](const SendSettings& s) { return s.straight_keys; }},
    {kDotKeysKey, [](std::string_view t, SendSettings& s) { s.dot_keys = t; },
     [](const SendSettings& s) { return s.dot_keys; }},
    {kDashKeysKey, [](std::string_view t, SendSettings& s) { s.dash_keys = t; },
     [](const SendSettings& s) { return s.dash_keys; }},
    {kKeyerModeKey,
     [](std::string_view t, SendSettings& s) {
       // The word must match exactly; with no match the mode stays as it was.
       for (const StoredName<KeyerMode>& m : kKeyerModeNames) {
         if (t == m.stored) s.keyer.mode = m.value;
       }
     },
     [](const SendSettings& s) {
       return std::string(kKeyerModeNames[static_cast<std::size_t>(s.keyer.mode)].stored);
     }},
    {kDotMemoryKey, [](std::string_view t, SendSettings& s) { ReadFlag(t, s.keyer.dot_memory); },
     [](const SendSettings& s) { return Flag(s.keyer.dot_memory); }},
    {kDashMemoryKey,
     [](std::string_view t, SendSettings& s) { ReadFlag(t, s.keyer.dash_memory); },
     [](const SendSettings& s) { return Flag(s.keyer.dash_memory); }},
    {kMeasuredKey,
     [](std::string_view t, SendSettings& s) {
       if (const auto v = Whole(t)) {
         // kLessonMeasured is a mark, not a count, so it is tested before the lower limit is
         // applied, which could otherwise raise it to kLeastMeasured.
         s.measured = *v == kLessonMeasured ? kLessonMeasured : std::max(*v, kLeastMeasured);
       }
     },
     [](const SendSettings& s) { return std::to_string(s.measured); }},
    {kWabunKey, [](std::string_view t, SendSettings& s) { ReadFlag(t, s.wabun); },
     [](const SendSettings& s) { return Flag(s.wabun); }},
    {kAnnounceWordsKey, [](std::string_view t, SendSettings& s) { ReadFlag(t, s.announce_words); },
     [](const SendSettings& s) { return Flag(s.announce_words); }},
    // "free", or the source echo groups are drawn from.
    {kSendLessonKey,
     [](std::string_view t, SendSettings& s) {
       // Only echo is cleared. The source is not stored while echo is off, so changing the source
       // alone then writes nothing.
       if (t == "free") s.echo = false;
       for (const StoredName<EchoSource>& n : kEchoSourceNames) {
         if (t == n.stored) {
           s.echo = true;
           s.source = n.value;
         }
       }
     },
     [](const SendSettings& s) {
       return std::string(s.echo ? kEchoSourceNames[static_cast<std::size_t>(s.source)].stored
                                 : "free");
     }},
    {kSendKochKey,
     [](std::string_view t, SendSettings& s) {
       if (const auto v = Whole(t)) s.koch_lesson = *v;
     },
     [](const SendSettings& s) { return std::to_string(s.koch_lesson); }},
    {kSendChosenKey, [](std::string_view t, SendSettings& s) { s.chosen = t; },
     [](const SendSettings& s) { return s.chosen; }},
};

}  // namespace

std::span<const SendSetting> SendSettingRows() { return kRows; }

SendSettings ReadSendSettings(const ProfileFile& file) {
  SendSettings s;
  for (const SendSetting& row : kRows) {
    if (const std::optional<std::string> text = file.GetString(kSendingSection, row.key)) {
      row.read(*text, s);
    }
  }
  return s;
}

bool WriteSendSettings(ProfileFile& file, const SendSettings& was, const SendSettings& now,
                       std::string* error) {
  for (const SendSetting& row : kRows) {
    const std::string text = row.write(now);
    // The comparison comes first, so an unchanged row never touches the file. The first failed
    // write ends the loop, with the rows after it not tried.
    if (text != row.write(was) && !file.WriteString(kSendingSection, row.key, text, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace vellicord
