/*
 * Carries the settings to and from the profile through a table of rows, each pairing a key with a
 * function that reads its text into the struct and one that writes it out. Reading starts from a
 * default struct and hands each row the trimmed text found under its key; a reader that refuses a
 * value leaves its field alone, so one bad key does not spoil the others. Writing compares the two
 * structs row by row as text.
 */
#include "keysource/key_source_settings.h"

#include <cstdlib>

#include "model/numbers.h"
#include "model/settings_names.h"

namespace vellicord {
namespace {

// The source row's write function indexes kKeySourceNames by the kind's value, so a reordered
// table would store another source's word.
static_assert(static_cast<int>(kKeySourceNames[1].kind) == 1 &&
                  static_cast<int>(kKeySourceNames[2].kind) == 2,
              "kKeySourceNames is in the order of KeySourceKind");

std::string Trimmed(std::string_view t) {
  const auto first = t.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = t.find_last_not_of(" \t");
  return std::string(t.substr(first, last - first + 1));
}

// One line or none, for a contact.
void ReadInputLine(std::string_view t, unsigned& line) {
  // A list of two such as "CTS,DSR" equals none of the single bits and is refused, as is a supply
  // line such as "DTR"; the contact then keeps the line it had.
  unsigned lines = 0;
  if (!LinesFromText(t, &lines)) return;
  if (lines == 0 || lines == kLineCts || lines == kLineDsr || lines == kLineDcd ||
      lines == kLineRi) {
    line = lines;
  }
}

struct Row {
  const char* key;
  void (*read)(std::string_view text, KeySourceSettings& s);
  std::string (*write)(const KeySourceSettings& s);
};

const Row kRows[] = {
    {kKeySourceKey,
     [](std::string_view t, KeySourceSettings& s) {
       for (const KeySourceName& n : kKeySourceNames) {
         if (t == n.stored) s.kind = n.kind;
       }
     },
     [](const KeySourceSettings& s) {
       return std::string(kKeySourceNames[static_cast<std::size_t>(s.kind)].stored);
     }},
    {kMidiPortKey, [](std::string_view t, KeySourceSettings& s) { s.midi_port = t; },
     [](const KeySourceSettings& s) { return s.midi_port; }},
    {kMidiAdapterKey, [](std::string_view t, KeySourceSettings& s) { s.midi_adapter = t; },
     [](const KeySourceSettings& s) { return s.midi_adapter; }},
    {kSerialPortKey,
     [](std::string_view t, KeySourceSettings& s) {
       if (!t.empty()) s.serial_port = t;
     },
     [](const KeySourceSettings& s) { return s.serial_port; }},
    {kSerialSupplyKey,
     [](std::string_view t, KeySourceSettings& s) {
       unsigned lines = 0;
       // A bit outside DTR and RTS refuses the whole value: "DTR,CTS" changes nothing, while
       // "none" clears the supply.
       if (LinesFromText(t, &lines) && (lines & ~(kLineDtr | kLineRts)) == 0) s.serial.supply = lines;
     },
     [](const KeySourceSettings& s) { return LinesText(s.serial.supply); }},
    {kSerialStraightKey, [](std::string_view t, KeySourceSettings& s) { ReadInputLine(t, s.serial.input[0]); },
     [](const KeySourceSettings& s) { return LinesText(s.serial.input[0]); }},
    {kSerialDotKey, [](std::string_view t, KeySourceSettings& s) { ReadInputLine(t, s.serial.input[1]); },
     [](const KeySourceSettings& s) { return LinesText(s.serial.input[1]); }},
    {kSerialDashKey, [](std::string_view t, KeySourceSettings& s) { ReadInputLine(t, s.serial.input[2]); },
     [](const KeySourceSettings& s) { return LinesText(s.serial.input[2]); }},
    {kSerialDebounceKey,
     [](std::string_view t, KeySourceSettings& s) {
       if (const auto v = ParseDecimal(t).Optional(); v && *v >= 0 && *v <= 50) s.serial.debounce_ms = *v;
     },
     [](const KeySourceSettings& s) {
       // std::to_string gives six decimals: 2.5 is "2.500000" and becomes "2.5", while 5 is
       // "5.000000", shrinks to "5." and then loses the point.
       std::string text = std::to_string(s.serial.debounce_ms);
       text.erase(text.find_last_not_of('0') + 1);
       if (!text.empty() && text.back() == '.') text.pop_back();
       return text;
     }},
};

}  // namespace

std::string LinesText(unsigned lines) {
  std::string text;
  for (unsigned bit = 1; bit <= kLineRts; bit <<= 1) {
    if (lines & bit) text += std::string(text.empty() ? "" : ",") + SerialLineName(bit);
  }
  return text.empty() ? "none" : text;
}

bool LinesFromText(std::string_view text, unsigned* lines) {
  unsigned parsed = 0;
  std::size_t at = 0;
  // After the last name, at is one past the size, which ends the loop. Empty text makes one pass
  // with an empty name and gives no lines, as "none" does.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string name = Trimmed(text.substr(at, end - at));
    if (!name.empty() && name != "none") {
      const unsigned line = SerialLineNamed(name);
      // *lines is still as the caller left it, even if earlier names were good.
      if (line == 0) return false;
      parsed |= line;
    }
    at = end + 1;
  }
  *lines = parsed;
  return true;
}

KeySourceSettings ReadKeySourceSettings(const ProfileFile& file) {
  KeySourceSettings s;
  for (const Row& row : kRows) {
    if (const std::optional<std::string> text = file.GetString(kKeySourceSection, row.key)) {
      row.read(Trimmed(*text), s);
    }
  }
  return s;
}

bool WriteKeySourceSettings(ProfileFile& file, const KeySourceSettings& was,
                            const KeySourceSettings& now, std::string* error) {
  for (const Row& row : kRows) {
    const std::string text = row.write(now);
    // A failure ends the loop at this row; changed rows before it have already been written.
    if (text != row.write(was) && !file.WriteString(kKeySourceSection, row.key, text, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace vellicord
