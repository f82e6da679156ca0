// A MIDI key adapter for the end-to-end tests: a JACK client ("keytest")
// with an output port ("keyer") that plays key timings as one note's
// note-ons and note-offs, as a paddle adapter keys them.
//
//   vellicord-midi-key-client NOTE < TIMINGS
//
// TIMINGS are key timings as keying prints them (DOWN_MS UP_MS a line). It
// prints "ready" once its port is there, waits for a line on the file
// descriptor 3 (the test's go), and plays the timings from 300 ms after it.
#include <RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sending/key_timings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vellicord-midi-key-client NOTE < TIMINGS\n";
    return 2;
  }
  const auto note = static_cast<unsigned char>(std::atoi(argv[1]));
  const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<vellicord::KeySpan> spans;
  std::string error;
  if (!vellicord::ParseKeyTimings(text, &spans, &error)) {
    std::cerr << "vellicord-midi-key-client: " << error << "\n";
    return 2;
  }
  try {
    RtMidiOut out(RtMidi::UNIX_JACK, "keytest");
    out.openVirtualPort("keyer");
    std::cout << "ready" << std::endl;
    char go = 0;
    if (::read(3, &go, 1) != 1) return 2;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(300);
    const double origin = spans.empty() ? 0 : spans.front().down_ms;
    const auto at = [&](double ms) {
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double, std::milli>(ms - origin)));
    };
    for (const vellicord::KeySpan& s : spans) {
      at(s.down_ms);
      const unsigned char on[] = {0x90, note, 100};
      out.sendMessage(on, sizeof on);
      at(s.up_ms);
      const unsigned char off[] = {0x80, note, 0};
      out.sendMessage(off, sizeof off);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // RtMidi 5.0's JACK output frees its buffer before it closes its client,
    // while JACK's process thread may still read it: closed first, the
    // process thread has no port to read for, and a cycle begun is let end.
    out.closePort();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } catch (const RtMidiError& e) {
    std::cerr << "vellicord-midi-key-client: " << e.getMessage() << "\n";
    return 1;
  }
  return 0;
}
