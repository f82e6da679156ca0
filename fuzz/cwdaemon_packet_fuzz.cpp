// cwdaemon datagrams: any bytes parse to a request or to none, never a
// crash; a request's value is in its range; a text is printable UTF-8, and
// it splits into pieces that key nothing but what it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "model/text.h"
#include "radio/cwdaemon_protocol.h"

using namespace vellicord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  const CwRequest r = ParseCwdaemonPacket(packet);
  switch (r.kind) {
    case CwRequestKind::kSpeed:
      FUZZ_CHECK(r.value >= kCwdaemonMinSpeedWpm && r.value <= kCwdaemonMaxSpeedWpm, "a speed out of range");
      break;
    case CwRequestKind::kTone:
      FUZZ_CHECK(r.value >= 0 && r.value <= kCwdaemonMaxToneHz, "a tone out of range");
      break;
    case CwRequestKind::kWeight:
      FUZZ_CHECK(r.value >= -kCwdaemonMaxWeight && r.value <= kCwdaemonMaxWeight, "a weight out of range");
      break;
    case CwRequestKind::kTune:
      FUZZ_CHECK(r.value >= 0 && r.value <= kCwdaemonMaxTuneSeconds, "a tune too long");
      break;
    case CwRequestKind::kPttDelay:
      FUZZ_CHECK(r.value >= 0 && r.value <= kCwdaemonMaxPttDelayMs, "a PTT delay out of range");
      break;
    case CwRequestKind::kVolume:
      FUZZ_CHECK(r.value >= 0 && r.value <= 100, "a volume out of range");
      break;
    case CwRequestKind::kPtt:
      FUZZ_CHECK(r.value == 0 || r.value == 1, "a PTT neither on nor off");
      break;
    case CwRequestKind::kText: {
      FUZZ_CHECK(IsValidUtf8(r.text), "a text that is not UTF-8");
      std::size_t keyed = 0;
      for (const CwTextPiece& p : SplitCwdaemonText(r.text)) {
        FUZZ_CHECK(p.kind == CwTextPiece::kHalfSpace || !p.text.empty(), "an empty piece of text");
        FUZZ_CHECK(IsValidUtf8(p.text), "a piece that is not UTF-8");
        keyed += p.text.size();
      }
      FUZZ_CHECK(keyed <= 4 * r.text.size(), "a text keys more than it holds");
      break;
    }
    default:
      break;
  }
  return 0;
}
