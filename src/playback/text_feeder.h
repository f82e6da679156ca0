// TextFeeder: hands a text to the live sender, one character per tick of a
// clock its caller owns (the window's 10 ms timer, the command line's sleep
// loop, a test's own pace). Each tick offers the next character (UTF-8; a
// line break is its two characters; the sender collects bracketed groups),
// and only a character the sender takes moves the feeder on: one refused
// because the ring is short of room, or because the device is not open, is
// offered again on the next tick. Once the whole text has been taken, the
// sender is told the text has ended (so the last spoken answer is queued);
// once the ring has played out, the tick says so, and the caller drains the
// sender.
//
// Threads: one thread, the one that offers the text (the sender's SendChar
// thread); the sender must outlive the feeder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "playback/cw_send.h"

namespace vellicord {

class TextFeeder {
 public:
  explicit TextFeeder(TCWSend& sender, std::string text = {});

  // Starts over with text, from its first character.
  void Start(std::string text);
  // One tick. True once every character has been taken and the ring holds
  // nothing more to play (an empty text: at once): time to drain.
  bool Tick();

  bool HandedOver() const { return pos_ >= text_.size(); }
  // Characters taken so far and in the whole text.
  std::int64_t Taken() const { return taken_; }
  std::int64_t Total() const { return total_; }

 private:
  TCWSend& sender_;
  std::string text_;
  std::size_t pos_ = 0;  // byte offset of the next character
  std::int64_t taken_ = 0;
  std::int64_t total_ = 0;
  bool ended_ = false;  // the sender was told the text has ended
};

}  // namespace vellicord
