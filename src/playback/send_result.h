// What the live sender's entries answer.
#pragma once

namespace vellicord {

enum class SendResult {
  kDone,        // done (a character taken, whether or not it keyed anything)
  kBusy,        // the ring is too full: nothing changed, offer it again later
  kWrongState,  // the device is not open (or already open): nothing changed
};

}  // namespace vellicord
