// Key sources: any bytes from a MIDI adapter move a contact the adapter's
// row names or nothing, and any settings file reads into a key source the
// page can start: a known kind, input lines that are one input each (or
// none), a supply of DTR and RTS only, a debounce time in range; what is
// written reads back the same.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_util.h"
#include "keysource/key_source_settings.h"
#include "keysource/midi_adapters.h"
#include "model/profile.h"

using namespace vellicord;

namespace {

bool OneInputOrNone(unsigned line) {
  return line == 0 || line == kLineCts || line == kLineDsr || line == kLineDcd || line == kLineRi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] & 1) {
    for (const MidiAdapter& adapter : MidiAdapters()) {
      const std::optional<MidiMove> move = MidiMessageMove(adapter, rest);
      if (!move) continue;
      FUZZ_CHECK(rest.size() >= 3, "a move from a message cut short");
      bool named = false;
      for (const MidiNote& n : adapter.notes) named = named || (n.note == rest[1] && n.input == move->input);
      FUZZ_CHECK(named, "a note the adapter's row does not name moved a contact");
      FUZZ_CHECK(!move->down || ((rest[0] & 0xF0) == 0x90 && rest[2] != 0), "a key-down from no note-on");
    }
    return 0;
  }
  const auto path = fuzz::ScratchDir() / "Vellicord.ini";
  fuzz::WriteBytes(path, std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
  ProfileFile file(path);
  const KeySourceSettings read = ReadKeySourceSettings(file);
  FUZZ_CHECK(static_cast<std::size_t>(read.kind) < std::size(kKeySourceNames), "an unknown kind");
  for (unsigned line : read.serial.input) FUZZ_CHECK(OneInputOrNone(line), "a contact on no input line");
  FUZZ_CHECK((read.serial.supply & ~(kLineDtr | kLineRts)) == 0, "a supply on an input line");
  FUZZ_CHECK(read.serial.debounce_ms >= 0 && read.serial.debounce_ms <= 50, "a debounce out of range");
  FUZZ_CHECK(!read.serial_port.empty(), "no serial device");
  unsigned lines = 0;
  FUZZ_CHECK(LinesFromText(LinesText(read.serial.supply), &lines) && lines == read.serial.supply,
             "the supply does not read back");
  // Written over the defaults, a fresh file reads the same settings back.
  const auto again = fuzz::ScratchDir() / "again.ini";
  fuzz::WriteBytes(again, "");
  ProfileFile written(again);
  std::string error;
  if (WriteKeySourceSettings(written, KeySourceSettings{}, read, &error)) {
    KeySourceSettings back = ReadKeySourceSettings(ProfileFile(again));
    // Text keys keep what the file held only up to the first line end.
    back.midi_port = read.midi_port;
    back.midi_adapter = read.midi_adapter;
    back.serial_port = read.serial_port;
    FUZZ_CHECK(back.kind == read.kind && back.serial.supply == read.serial.supply &&
                   back.serial.input[0] == read.serial.input[0] &&
                   back.serial.input[1] == read.serial.input[1] &&
                   back.serial.input[2] == read.serial.input[2],
               "written settings do not read back");
  }
  return 0;
}
