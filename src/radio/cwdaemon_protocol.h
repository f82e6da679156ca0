// cwdaemon's UDP protocol, as loggers (tlf, CQRLOG, KLog, Xlog) speak it:
// each datagram is a text to key, or an escape request (ESC, a letter or
// digit, and its value). A datagram that is neither, or whose value is out
// of the request's range, is no request at all (kInvalid): the server
// ignores it and counts it.
//
// The text's own signs: '+' and '-' step the speed up or down by 2 WPM for
// the rest of the text, '~' adds half a character space, and the prosign
// characters stand for the bracketed groups of the code table: * [AR],
// = [BT], < [SK], ( [KN], ! [SN], & [AS], > [BK].
//
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellicord {

inline constexpr int kCwdaemonPort = 6789;
inline constexpr int kCwdaemonMinSpeedWpm = 4;
inline constexpr int kCwdaemonMaxSpeedWpm = 60;
inline constexpr int kCwdaemonMaxToneHz = 4000;  // 0: the sound off
inline constexpr int kCwdaemonMaxWeight = 50;    // -50 to 50
inline constexpr int kCwdaemonMaxPttDelayMs = 50;
inline constexpr int kCwdaemonMaxTuneSeconds = 10;
inline constexpr int kCwdaemonSpeedStepWpm = 2;
// The largest datagram taken; a longer one is not the protocol.
inline constexpr std::size_t kCwdaemonMaxPacket = 4096;

enum class CwRequestKind {
  kInvalid,
  kText,
  kReset,        // ESC 0
  kSpeed,        // ESC 2 wpm
  kTone,         // ESC 3 Hz (0: the sound off)
  kAbort,        // ESC 4
  kExit,         // ESC 5
  kWordMode,     // ESC 6 (no effect here: texts are never interrupted by texts)
  kWeight,       // ESC 7 -50..50
  kDevice,       // ESC 8 name (the keying device is the server's own choice)
  kPort,         // ESC 9 (obsolete in cwdaemon too)
  kPtt,          // ESC a 0|1
  kSsbWay,       // ESC b 0|1 (no effect: no SSB switching here)
  kTune,         // ESC c seconds
  kPttDelay,     // ESC d ms (clipped to 50)
  kBandSwitch,   // ESC e value (no effect: no band outputs here)
  kSoundSystem,  // ESC f letter (no effect: the sound goes to the sound card)
  kVolume,       // ESC g 0..100
  kReply,        // ESC h text: said back once the next text has been keyed
};

struct CwRequest {
  CwRequestKind kind = CwRequestKind::kInvalid;
  int value = 0;     // the request's number
  std::string text;  // kText: the text; kReply: the reply's text; kDevice, kSoundSystem: the name
};

CwRequest ParseCwdaemonPacket(std::string_view packet);

// A text split at its speed steps and half spaces: runs of text to key,
// each with the speed steps (in 2 WPM) in force since the text's start,
// and the half spaces between.
struct CwTextPiece {
  enum Kind { kText, kHalfSpace } kind = kText;
  std::string text;    // kText: in the code table's tokens ("CQ [AR]")
  int speed_steps = 0;  // +1 for each '+' so far, -1 for each '-'
};
std::vector<CwTextPiece> SplitCwdaemonText(std::string_view text);

}  // namespace vellicord
