#include "playback/text_feeder.h"

#include <string_view>
#include <utility>

#include "model/text.h"

namespace vellicord {

TextFeeder::TextFeeder(TCWSend& sender, std::string text) : sender_(sender) {
  Start(std::move(text));
}

void TextFeeder::Start(std::string text) {
  text_ = std::move(text);
  pos_ = 0;
  taken_ = 0;
  total_ = static_cast<std::int64_t>(CountChars(text_));
  ended_ = false;
}

bool TextFeeder::Tick() {
  if (!HandedOver()) {
    const std::size_t n = CharLength(text_, pos_);
    if (sender_.SendChar(std::string_view(text_).substr(pos_, n)) == SendResult::kDone) {
      pos_ += n;
      ++taken_;
    }
  }
  if (HandedOver() && !ended_) {
    sender_.EndText();  // (a device not open has nothing to end)
    ended_ = true;
  }
  // Asked in the tick that takes the last character too.
  return HandedOver() && sender_.FreeCount() == kRingSize;
}

}  // namespace vellicord
