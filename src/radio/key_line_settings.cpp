/*
 * Reads and writes the key line's settings and reads the cwdaemon port, both from a profile file.
 * A missing or unusable value falls back to a default, and the PTT times are held to their range
 * both on reading and on writing.
 */
#include "radio/key_line_settings.h"

#include <algorithm>
#include <string>

#include "model/settings_names.h"
#include "radio/cwdaemon_protocol.h"

namespace vellicord {
namespace {

// Holds a time to 0..kMaxPttMs, so -5 becomes 0. It takes 64 bits, so a huge number from the file
// is clamped before anything could narrow it.
std::chrono::milliseconds ClampedMs(std::int64_t ms) {
  return std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 0, kMaxPttMs));
}

}  // namespace

// Compares the times as they stand: a lead beyond the limit differs from its clamped copy.
bool operator==(const KeyLineSettings& a, const KeyLineSettings& b) {
  return a.port == b.port && a.key == b.key && a.ptt == b.ptt && a.ptt_lead == b.ptt_lead &&
         a.ptt_tail == b.ptt_tail;
}

bool WindowKeyLine::operator==(const WindowKeyLine& o) const {
  return line == o.line && for_play == o.for_play && for_cwdaemon == o.for_cwdaemon &&
         for_sending == o.for_sending;
}

WindowKeyLine WindowKeyLine::Clamped() const {
  WindowKeyLine c = *this;
  c.line.ptt_lead = ClampedMs(line.ptt_lead.count());
  c.line.ptt_tail = ClampedMs(line.ptt_tail.count());
  return c;
}

WindowKeyLine ReadWindowKeyLine(const ProfileFile& settings) {
  WindowKeyLine k;
  k.line.port = settings.GetString(kKeyLineSection, kKeyLinePortKey).value_or("");
  const auto key_with = settings.GetString(kKeyLineSection, kKeyWithKey);
  // Both a missing word and an unknown one give DTR.
  k.line.key = key_with ? ModemLineFromWord(*key_with).value_or(ModemLine::kDtr) : ModemLine::kDtr;
  // Any number but 0 counts as on. PTT is on when the key is missing, while the three uses below
  // are off.
  k.line.ptt = settings.GetInt(kKeyLineSection, kPttKey, 1) != 0;
  k.line.ptt_lead = ClampedMs(settings.GetInt(kKeyLineSection, kPttLeadKey, kDefaultPttLeadMs));
  k.line.ptt_tail = ClampedMs(settings.GetInt(kKeyLineSection, kPttTailKey, kDefaultPttTailMs));
  k.for_play = settings.GetInt(kKeyLineSection, kKeyForPlayKey, 0) != 0;
  k.for_cwdaemon = settings.GetInt(kKeyLineSection, kKeyForCwdaemonKey, 0) != 0;
  k.for_sending = settings.GetInt(kKeyLineSection, kKeyForSendingKey, 0) != 0;
  return k;
}

bool WriteWindowKeyLine(ProfileFile& settings, const WindowKeyLine& key_line) {
  const WindowKeyLine k = key_line.Clamped();
  // After the first failed write the && skips the rest, so the keys already written keep their new
  // values and the later ones their old.
  bool ok = settings.WriteString(kKeyLineSection, kKeyLinePortKey, k.line.port);
  ok = ok && settings.WriteString(kKeyLineSection, kKeyWithKey, ModemLineWord(k.line.key));
  ok = ok && settings.WriteString(kKeyLineSection, kPttKey, k.line.ptt ? "1" : "0");
  ok = ok && settings.WriteString(kKeyLineSection, kPttLeadKey, std::to_string(k.line.ptt_lead.count()));
  ok = ok && settings.WriteString(kKeyLineSection, kPttTailKey, std::to_string(k.line.ptt_tail.count()));
  ok = ok && settings.WriteString(kKeyLineSection, kKeyForPlayKey, k.for_play ? "1" : "0");
  ok = ok && settings.WriteString(kKeyLineSection, kKeyForCwdaemonKey, k.for_cwdaemon ? "1" : "0");
  ok = ok && settings.WriteString(kKeyLineSection, kKeyForSendingKey, k.for_sending ? "1" : "0");
  return ok;
}

int ReadCwdaemonPort(const ProfileFile& settings) {
  const std::int64_t port = settings.GetInt(kCwdaemonSection, kCwdaemonPortKey, kCwdaemonPort);
  // A port out of range gives the default, not the nearest limit: 0 and 70000 both become
  // kCwdaemonPort. The check comes before the cast, which could otherwise turn 4294967297 into
  // port 1.
  return port >= 1 && port <= 65535 ? static_cast<int>(port) : kCwdaemonPort;
}

}  // namespace vellicord
