// A MIDI paddle adapter as a key source, through RtMidi (the ALSA
// sequencer, or JACK). The port is named as "[alsa:|jack:]PORT": PORT is a
// port's number in the back end's list, or text its name contains (the
// first such port; empty, the first but the ALSA sequencer's own "Midi
// Through"); without a prefix, the ALSA sequencer's ports.
//
// Each note is stamped with the back end's event time: RtMidi gives the
// time since the previous message (the ALSA sequencer's real-time stamp of
// each event; JACK's time of the cycle it came in), summed from the first
// note into a clock of the adapter's own, which StampMapper lays onto the
// monotonic clock by the least delay seen.
//
// Threads: as KeySource; the sink runs on RtMidi's input thread (ALSA) or
// JACK's process thread. Start may wait 50 ms for JACK after sending the
// adapter's start command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "keysource/key_source.h"
#include "keysource/midi_adapters.h"

class RtMidiIn;

namespace vellicord {

// The input ports of a back end ("alsa" or "jack"), as a port is named
// ("jack:system:midi_capture_1"); empty where the back end has none or is
// not running.
std::vector<std::string> MidiInputPorts(const std::string& back_end);

class MidiKeySource : public KeySource {
 public:
  MidiKeySource(std::string port, const MidiAdapter& adapter);
  ~MidiKeySource() override;
  MidiKeySource(const MidiKeySource&) = delete;
  MidiKeySource& operator=(const MidiKeySource&) = delete;

  bool Start(KeySourceSink sink, std::string* error) override;
  void Stop() override;
  std::string Name() const override { return "MIDI port \"" + port_ + "\""; }

  // For the back end's callback.
  void Message(double since_last_s, const std::vector<unsigned char>& message);
  void Failed(const std::string& text);

 private:
  bool Open(KeySourceSink sink, std::string* error);

  std::string port_;
  const MidiAdapter& adapter_;
  KeySourceSink sink_;
  std::unique_ptr<RtMidiIn> in_;
  // The callback's own.
  bool first_ = true;
  double stamp_ms_ = 0;  // the adapter's clock: the messages' times summed
  StampMapper mapper_;
  bool held_[3] = {false, false, false};
  bool failed_ = false;
};

}  // namespace vellicord
