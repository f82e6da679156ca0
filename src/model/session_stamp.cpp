/*
 * Breaks a moment into local calendar fields in its own buffer, then formats them.
 */
#include "model/session_stamp.h"

namespace vellicord {

std::string SessionStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buf[32];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local) == 0) return {};
  return buf;
}

}  // namespace vellicord
