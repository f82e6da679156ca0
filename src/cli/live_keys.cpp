/*
 * Runs a live key from opening its MIDI or serial source to the last line printed. The source
 * feeds the LiveKeyer's sink, and the keyer's Run calls back with decoded characters or key edges,
 * which are printed as they come or, for JSON, gathered in text. Run returns on interruption or
 * with a failure message; the source and the sidetone are then stopped before the closing output.
 */
#include "cli/live_keys.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "sending/key_timings.h"
#include "sending/send_settings.h"
#include "keysource/live_keyer.h"
#include "keysource/midi_key_source.h"
#include "keysource/serial_key_source.h"
#include "model/profile.h"
#include "playback/portaudio_sidetone.h"

namespace vellicord::cli {
namespace {

int Fail(const std::string& message) {
  std::cerr << "vellicord-cli: " << message << "\n";
  return 1;
}

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int ListMidiPorts() {
  std::string out;
  for (const char* back_end : {"alsa", "jack"}) {
    for (const std::string& port : MidiInputPorts(back_end)) out += port + "\n";
  }
  // An error only when neither back end has a port.
  if (out.empty()) return Fail("no MIDI input port (is the adapter plugged in, or JACK running?)");
  Print(out);
  return 0;
}

}  // namespace

int RunLiveKeys(const Options& options, const CodeTable& table, const KeyingParameters& values,
                bool decode, const std::atomic<bool>& interrupted, const DecodedJsonText& json) {
  if (options.midi_port && *options.midi_port == "list") return ListMidiPorts();
  std::unique_ptr<KeySource> source;
  if (options.midi_port) {
    source = std::make_unique<MidiKeySource>(*options.midi_port, *MidiAdapterNamed(options.midi_adapter));
  } else {
    source = std::make_unique<SerialKeySource>(std::make_unique<SerialModemInputs>(*options.serial_port),
                                               options.serial_lines);
  }
  SendSettings sending = ReadSendSettings(ProfileFile(options.settings));
  // Overrides the profile's mode for this run; its other keyer settings stay.
  if (options.keyer) sending.keyer.mode = *options.keyer;

  // The sidetone and the keyer both hold a pointer to tone, so it is declared before them and
  // destroyed after them.
  SidetoneTone tone;
  tone.SetKeying(KeyingCopy::From(values));
  std::unique_ptr<PortAudioSidetone> sidetone;
  std::string error;
  if (options.sidetone) {
    sidetone = std::make_unique<PortAudioSidetone>();
    if (!sidetone->Start(&tone, &error)) return Fail("no sidetone: " + error);
  }
  LiveKeyer keyer(table, values, sending.keyer,
                  options.wabun ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin, &tone);
  if (!source->Start(keyer.Sink(), &error)) return Fail(error);
  std::cerr << "vellicord-cli: keying from " << source->Name() << " (Ctrl+C ends)" << std::endl;

  std::string text;
  std::optional<double> origin_ms;  // the first key-down's time: keying's 0
  std::optional<double> down_ms;
  LiveKeyer::Out out;
  out.said = [](const std::string& t) { std::cerr << "vellicord-cli: " << t << std::endl; };
  if (decode) {
    // A word space is printed with the character after it, so that the
    // line ends with the last character.
    out.decoded = [&, spaces = std::string()](const std::vector<DecodedChar>& chars) mutable {
      // "CQ", a word space and "DE" print as "CQ", then " DE". The spaces are kept between calls,
      // so a word space that ends one batch still precedes the next batch's first character.
      std::string now;
      for (const DecodedChar& c : chars) {
        text += c.text;
        if (c.IsWordSpace()) {
          spaces += c.text;
          continue;
        }
        now += spaces + c.text;
        spaces.clear();
      }
      if (!options.json && !now.empty()) Print(now);
    };
  } else {
    // Times are relative to the first edge: down at 5000 ms and up at 5060 print as the span 0 to
    // 60. An up without a stored down prints nothing.
    out.keyed = [&](const KeyEdge& e) {
      if (!origin_ms) origin_ms = e.t_ms;
      if (e.down) {
        down_ms = e.t_ms - *origin_ms;
      } else if (down_ms) {
        Print(FormatKeyTimings({{*down_ms, e.t_ms - *origin_ms}}));
        down_ms.reset();
      }
    };
  }
  const std::string failure = keyer.Run([&] { return interrupted.load(); }, out);
  // The keyer is destroyed before the source, so the source is stopped here, while the sink's
  // keyer still exists.
  source->Stop();
  if (sidetone) sidetone->Stop();
  if (decode) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Without JSON the characters are already out and only the line break remains. This comes
    // before the failure check, so a source that fails still leaves what was decoded.
    Print(options.json ? json(text, keyer.Session().Decoder()) : "\n");
  }
  if (!failure.empty()) return Fail(failure);
  return 0;
}

}  // namespace vellicord::cli
