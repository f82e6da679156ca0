#include "playback/element_timeline.h"

namespace vellicord {

void ElementTimeline::Reset(KeyLineFollower* key_line) {
  cursor_ = {};  // a new playback's timeline starts where it can
  resync_ = true;
  prev_mark_ = false;
  token_ = {-1, -1, {}};
  sounding_.Reset();
  key_line_ = key_line;
}

void ElementTimeline::NoteTone(TimePoint start, TimePoint end, const QueuedElement& element) {
  if (element.first_char != token_.first_char) {
    token_ = {element.first_char, element.end_char, start};  // the token's first tone
  }
  sounding_.Add({start, end}, token_);
  if (key_line_) key_line_->Add({start, end});
}

}  // namespace vellicord
