/*
 * Turns a raw datagram into a typed request, and a text to key into pieces that each carry their
 * own speed step. The server's receiver thread parses each datagram it reads and, when the result
 * is a text, splits it as it queues the job. The parser drops trailing line ends, then lets the
 * first byte choose between plain text and an escape request. A failed check returns a default
 * request, whose kind is kInvalid, so there is no separate error path. Nothing is kept between
 * calls.
 */
#include "radio/cwdaemon_protocol.h"

#include <algorithm>
#include <optional>

#include "model/numbers.h"
#include "model/text.h"

namespace vellicord {
namespace {

constexpr char kEscape = 27;

// Loggers end a datagram with a line end or a NUL now and then.
std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\0' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Line ends go first, since they may hide blanks before them: "25 \r\n" becomes "25 " and then
// "25".
std::string_view Trim(std::string_view s) {
  s = TrimEnd(s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::optional<int> Whole(std::string_view text, int min, int max) {
  const auto v = ParseWhole(Trim(text), min, max).Optional();
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

CwRequest Number(CwRequestKind kind, std::string_view value, int min, int max) {
  const auto v = Whole(value, min, max);
  if (!v) return {};
  return {kind, *v, {}};
}

// Printable text, UTF-8; no control character but the blank.
bool PlainText(std::string_view text) {
  if (!IsValidUtf8(text)) return false;
  // Unsigned, because a UTF-8 byte above 0x7f held in a signed char would be negative and fail the
  // test as a control character.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

const char* Prosign(char c) {
  switch (c) {
    case '*': return "[AR]";
    case '=': return "[BT]";
    case '<': return "[SK]";
    case '(': return "[KN]";
    case '!': return "[SN]";
    case '&': return "[AS]";
    case '>': return "[BK]";
    default: return nullptr;
  }
}

}  // namespace

CwRequest ParseCwdaemonPacket(std::string_view packet) {
  // The server's buffer is one byte larger than this limit, so an overlong datagram arrives at
  // limit + 1 bytes and is refused here instead of being keyed cut short.
  if (packet.size() > kCwdaemonMaxPacket) return {};
  packet = TrimEnd(packet);
  // The empty test comes first, so packet[0] is read only when there is one.
  if (packet.empty() || packet[0] != kEscape) {
    if (!PlainText(packet)) return {};
    return {CwRequestKind::kText, 0, std::string(packet)};
  }
  if (packet.size() < 2) return {};
  const char code = packet[1];
  const std::string_view value = packet.substr(2);
  switch (code) {
    // A request without a value must end at its code; even a trailing blank makes it invalid.
    case '0': return value.empty() ? CwRequest{CwRequestKind::kReset, 0, {}} : CwRequest{};
    case '2': return Number(CwRequestKind::kSpeed, value, kCwdaemonMinSpeedWpm, kCwdaemonMaxSpeedWpm);
    case '3': return Number(CwRequestKind::kTone, value, 0, kCwdaemonMaxToneHz);
    case '4': return value.empty() ? CwRequest{CwRequestKind::kAbort, 0, {}} : CwRequest{};
    case '5': return value.empty() ? CwRequest{CwRequestKind::kExit, 0, {}} : CwRequest{};
    case '6': return value.empty() ? CwRequest{CwRequestKind::kWordMode, 0, {}} : CwRequest{};
    case '7': return Number(CwRequestKind::kWeight, value, -kCwdaemonMaxWeight, kCwdaemonMaxWeight);
    case '8':
      if (Trim(value).empty() || !PlainText(value)) return {};
      return {CwRequestKind::kDevice, 0, std::string(Trim(value))};
    case '9': return Number(CwRequestKind::kPort, value, 0, 65535);
    case 'a': return Number(CwRequestKind::kPtt, value, 0, 1);
    case 'b': return Number(CwRequestKind::kSsbWay, value, 0, 1);
    case 'c': {
      // Longer tunes are held to the limit, as cwdaemon holds them.
      const auto v = Whole(value, 0, 1 << 30);
      if (!v) return {};
      return {CwRequestKind::kTune, std::min(*v, kCwdaemonMaxTuneSeconds), {}};
    }
    case 'd': {
      // Too long a delay is clipped to the longest; a negative one ignored.
      const auto v = Whole(value, 0, 1 << 30);
      if (!v) return {};
      return {CwRequestKind::kPttDelay, std::min(*v, kCwdaemonMaxPttDelayMs), {}};
    }
    case 'e': return Number(CwRequestKind::kBandSwitch, value, 0, 1 << 30);
    case 'f': {
      const std::string_view name = Trim(value);
      // The size test guards name[0] and refuses longer names.
      if (name.size() != 1 || std::string_view("coapns").find(name[0]) == std::string_view::npos) {
        return {};
      }
      return {CwRequestKind::kSoundSystem, 0, std::string(name)};
    }
    case 'g': return Number(CwRequestKind::kVolume, value, 0, 100);
    case 'h':
      if (!PlainText(value)) return {};
      return {CwRequestKind::kReply, 0, std::string(value)};
    default:
      return {};
  }
}

std::vector<CwTextPiece> SplitCwdaemonText(std::string_view text) {
  std::vector<CwTextPiece> pieces;
  int steps = 0;
  // Opens a piece only when a character needs one, so signs that cancel out split nothing: "a+-b"
  // stays one piece "AB", while "a+b~c" gives "A" at 0, then "B", a half space and "C" at 1.
  const auto text_piece = [&]() -> std::string& {
    if (pieces.empty() || pieces.back().kind != CwTextPiece::kText ||
        pieces.back().speed_steps != steps) {
      pieces.push_back({CwTextPiece::kText, {}, steps});
    }
    return pieces.back().text;
  };
  for (const char c : text) {
    if (c == '+' || c == '-') {
      steps += c == '+' ? 1 : -1;
    } else if (c == '~') {
      pieces.push_back({CwTextPiece::kHalfSpace, {}, steps});
    } else if (const char* group = Prosign(c)) {
      text_piece() += group;
    } else {
      // Only ASCII letters are raised; the bytes of longer UTF-8 characters pass unchanged.
      text_piece() += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return pieces;
}

}  // namespace vellicord
