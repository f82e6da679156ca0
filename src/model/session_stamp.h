// The time stamp that the statistics file and the runs file keep with each
// session and run: "YYYY-MM-DD HH:MM" in local time. One rule for every
// writer, so the files' readers and charts see one form.
//
// Thread-safe.
#pragma once

#include <ctime>
#include <string>

namespace vellicord {

// The stamp of a moment, in the local time zone.
std::string SessionStamp(std::time_t when);

}  // namespace vellicord
