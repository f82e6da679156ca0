// Settings file: any file reads without harm into usable keying values,
// band conditions and practice choices within their ranges, and writing a key changes that key alone: every other key reads as before,
// the new value reads back, and writing it again leaves the same bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <strings.h>

#include "conditions/conditions_settings.h"
#include "fuzz_util.h"
#include "model/numbers.h"
#include "model/profile.h"
#include "model/startup.h"
#include "model/weight.h"
#include "practice/practice_session.h"

using namespace vellicord;

namespace {

struct Key {
  const char* section;
  const char* name;
};

// A few keys of both sections (the start-up read covers the others); every
// read is a read of the whole file, so each one costs.
constexpr Key kKeys[] = {
    {"WAIGHT", "Speed"}, {"WAIGHT", "RetioOfDush"}, {"WAIGHT", "Tone"}, {"DISP", "Top"},
    {"DISP", "Left"},    {"waight", "SPEED"},  // names match without regard to case
    {"CONDITIONS", "Snr"},
};
constexpr std::size_t kKeyCount = std::size(kKeys);

bool Usable(double ms) { return std::isfinite(ms) && ms >= 0; }

// Every mode's restored choice is one the window can show and make a text of.
void CheckPracticeChoice(const ProfileFile& settings) {
  PracticeSession session(fuzz::LettersTable(), fuzz::ScratchDir());
  session.RestoreChoice(settings);
  const std::vector<std::string> chosen = session.Choice().chosen;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    FUZZ_CHECK(!SoundOf(fuzz::LettersTable(), chosen[i]).empty(), "a chosen character the table does not key");
    FUZZ_CHECK(std::count(chosen.begin(), chosen.end(), chosen[i]) == 1, "a character chosen twice");
  }
  for (const PracticeModeInfo& mode : PracticeModes()) {
    session.SetMode(mode.mode);
    const PracticeChoice& c = session.Choice();
    FUZZ_CHECK(c.lesson >= kFirstLesson && c.lesson <= session.LastLesson(),
               std::string("a lesson out of range in ") + mode.title);
    FUZZ_CHECK(session.Length() >= 1 && session.Length() <= session.MaxLength(),
               std::string("a length out of range in ") + mode.title);
    FUZZ_CHECK(c.group_size >= kRandomGroupSize && c.group_size <= kLongestGroup,
               std::string("a group size out of range in ") + mode.title);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the key to write and its value; the rest is the file.
  const std::uint8_t pick = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto path = fuzz::ScratchDir() / "Vellicord.ini";
  fuzz::WriteBytes(path, file);
  ProfileFile settings(path);

  WeightModel weight;
  const StartupValues start = LoadStartupValues(settings, weight);
  const KeyingCopy& k = start.producers;
  FUZZ_CHECK(std::isfinite(k.DotLen) && k.DotLen > 0, "no usable dot length");
  FUZZ_CHECK(std::isfinite(k.DushLen) && k.DushLen > 0, "no usable dash length");
  FUZZ_CHECK(Usable(k.MarkSpaceLen) && Usable(k.CharSpaceLen) && Usable(k.WordSpaceLen),
             "no usable gap lengths");
  FUZZ_CHECK(Usable(k.RiseTime) && Usable(k.FallTime), "no usable ramp times");
  FUZZ_CHECK(k.Tone >= 100 && k.Tone <= 3000, "tone out of the box's range");
  const std::vector<std::string> problems = ReadConditions(settings).Check();
  FUZZ_CHECK(problems.empty(), "band conditions read out of range: " + problems.front());
  CheckPracticeChoice(settings);

  std::optional<std::string> before[kKeyCount];
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    before[i] = settings.GetString(kKeys[i].section, kKeys[i].name);
    if (before[i]) {
      const auto v = ParseLeadingWhole(*before[i]);
      FUZZ_CHECK(!v || (*v >= -4294967295LL && *v <= 4294967295LL), "a number outside 32 bits");
    }
  }

  const std::size_t written = pick % kKeyCount;
  const std::string value = std::to_string(static_cast<int>(pick) * 37 - 4000);
  std::string error;
  FUZZ_CHECK(settings.WriteString(kKeys[written].section, kKeys[written].name, value, &error), error);
  const std::string once = fuzz::ReadBytes(path);
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    const auto now = settings.GetString(kKeys[i].section, kKeys[i].name);
    const bool same_key = std::string_view(kKeys[i].section).size() ==
                              std::string_view(kKeys[written].section).size() &&
                          strcasecmp(kKeys[i].section, kKeys[written].section) == 0 &&
                          strcasecmp(kKeys[i].name, kKeys[written].name) == 0;
    if (same_key) {
      FUZZ_CHECK(now == value, std::string("the written value does not read back for ") + kKeys[i].name);
    } else {
      FUZZ_CHECK(now == before[i], std::string("writing one key changed ") + kKeys[i].name);
    }
  }
  FUZZ_CHECK(settings.WriteString(kKeys[written].section, kKeys[written].name, value, &error), error);
  FUZZ_CHECK(fuzz::ReadBytes(path) == once, "writing the same value again changed the file");
  FUZZ_CHECK(fuzz::ListScratch() == std::vector<std::string>{"Vellicord.ini"},
             "a temporary file was left behind");
  return 0;
}
