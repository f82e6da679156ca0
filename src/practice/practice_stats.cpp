#include "practice/practice_stats.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "model/atomic_file.h"

namespace vellicord {
namespace {

constexpr std::string_view kHeader = "Vellicord practice 1";

std::string Flatten(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0;;) {
    const std::size_t tab = line.find('\t', pos);
    fields.push_back(line.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
    if (tab == std::string_view::npos) return fields;
    pos = tab + 1;
  }
}

bool ParseCount(std::string_view text, std::int64_t* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && *value >= 0;
}

bool ParseAccuracy(std::string_view text, double* value) {
  std::int64_t tenths = 0;
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot + 2 != text.size()) return false;
  std::int64_t whole = 0, fraction = 0;
  if (!ParseCount(text.substr(0, dot), &whole) || !ParseCount(text.substr(dot + 1), &fraction)) {
    return false;
  }
  if (whole > 100) return false;  // and no overflow below
  tenths = whole * 10 + fraction;
  if (tenths > 1000) return false;
  *value = static_cast<double>(tenths) / 10;
  return true;
}

bool ParseCharLine(const std::vector<std::string_view>& f, PracticeStats* stats,
                   std::string* why) {
  if (f.size() < 4 || f.size() % 2 != 0) {
    *why = "a character line needs the character, sent, right, and pairs of taken-for and times";
    return false;
  }
  if (f[1].empty()) {
    *why = "a character line names no character";
    return false;
  }
  CharTally t;
  if (!ParseCount(f[2], &t.sent) || !ParseCount(f[3], &t.right) || t.right > t.sent) {
    *why = "the counts of a character are not whole numbers with right up to sent";
    return false;
  }
  std::int64_t wrong = 0;
  for (std::size_t i = 4; i < f.size(); i += 2) {
    std::int64_t times = 0;
    if (f[i].empty() || !ParseCount(f[i + 1], &times) || times == 0 ||
        t.taken_for.count(std::string(f[i]))) {
      *why = "a taken-for entry is empty, repeated or not a positive count";
      return false;
    }
    // Compared before adding, so that no sum of huge counts overflows.
    if (times > t.sent - t.right - wrong) {
      *why = "a character was taken for others more often than it was missed";
      return false;
    }
    t.taken_for[std::string(f[i])] = times;
    wrong += times;
  }
  if (!stats->chars.emplace(std::string(f[1]), std::move(t)).second) {
    *why = "the character " + std::string(f[1]) + " has a second line";
    return false;
  }
  return true;
}

bool ParseSessionLine(const std::vector<std::string_view>& f, PracticeStats* stats,
                      std::string* why) {
  SessionRecord s;
  std::int64_t sent = 0, errors = 0;
  if (f.size() != 6 || f[1].empty() || !ParseAccuracy(f[3], &s.accuracy) ||
      !ParseCount(f[4], &sent) || !ParseCount(f[5], &errors) || sent > INT32_MAX ||
      errors > INT32_MAX) {
    *why = "a session line needs when, what, accuracy (0.0 to 100.0), sent and errors";
    return false;
  }
  s.when = std::string(f[1]);
  s.what = std::string(f[2]);
  s.sent = static_cast<int>(sent);
  s.errors = static_cast<int>(errors);
  stats->sessions.push_back(std::move(s));
  return true;
}

std::filesystem::path SetAsideName(const std::filesystem::path& path) {
  std::filesystem::path name = path;
  name += ".damaged";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++n) {
    name = path;
    name += ".damaged-" + std::to_string(n);
  }
  return name;
}

}  // namespace

void PracticeStats::Add(const CopyScore& score, std::string when, std::string what) {
  for (const auto& [token, tally] : score.chars) {
    CharTally& t = chars[token];
    t.sent += tally.sent;
    t.right += tally.right;
    for (const auto& [other, times] : tally.taken_for) t.taken_for[other] += times;
  }
  sessions.push_back({Flatten(std::move(when)), Flatten(std::move(what)), score.accuracy,
                      score.sent, score.errors});
}

std::string FormatAccuracy(double percent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", percent);
  return buf;
}

std::string SerializePracticeStats(const PracticeStats& stats) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [token, t] : stats.chars) {
    out += "C\t" + token + "\t" + std::to_string(t.sent) + "\t" + std::to_string(t.right);
    for (const auto& [other, times] : t.taken_for) {
      out += "\t" + other + "\t" + std::to_string(times);
    }
    out += '\n';
  }
  for (const SessionRecord& s : stats.sessions) {
    out += "S\t" + s.when + "\t" + s.what + "\t" + FormatAccuracy(s.accuracy) + "\t" +
           std::to_string(s.sent) + "\t" + std::to_string(s.errors) + "\n";
  }
  return out;
}

bool ParsePracticeStats(std::string_view text, PracticeStats* stats, std::string* error) {
  PracticeStats parsed;
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string why;
    if (number == 1) {
      if (line != kHeader) why = "it does not start with \"" + std::string(kHeader) + "\"";
    } else if (line.empty()) {
      continue;
    } else {
      const auto fields = SplitTabs(line);
      if (fields[0] == "C") {
        ParseCharLine(fields, &parsed, &why);
      } else if (fields[0] == "S") {
        ParseSessionLine(fields, &parsed, &why);
      } else {
        why = "a line starts with neither C nor S";
      }
    }
    if (!why.empty()) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (number == 0) {
    *error = "the file is empty";
    return false;
  }
  *stats = std::move(parsed);
  return true;
}

LoadedPractice LoadPracticeFile(const std::filesystem::path& path) {
  LoadedPractice result;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    result.status = PracticeFileStatus::kMissing;
    return result;
  }
  std::string bytes, error;
  const ReadStatus read = ReadFileBounded(path, kMaxPracticeFileBytes, &bytes, &error);
  if (read == ReadStatus::kFailed) {
    result.status = PracticeFileStatus::kUnusable;
    result.message = "The practice statistics cannot be read: " + error +
                     ". This session's results will not be saved.";
    return result;
  }
  std::string why;
  if (read == ReadStatus::kTooLarge) {
    why = "it holds more than " + DescribeByteLimit(kMaxPracticeFileBytes);
  } else if (ParsePracticeStats(bytes, &result.stats, &why)) {
    result.status = PracticeFileStatus::kRead;
    return result;
  }
  result.stats = PracticeStats();
  const std::filesystem::path aside = SetAsideName(path);
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    result.status = PracticeFileStatus::kUnusable;
    result.message = "The practice statistics '" + path.string() + "' are damaged (" + why +
                     ") and could not be set aside as '" + aside.string() + "': " + ec.message() +
                     ". This session's results will not be saved.";
    return result;
  }
  result.status = PracticeFileStatus::kSetAside;
  result.set_aside = aside;
  result.message = "The practice statistics '" + path.string() + "' were damaged (" + why +
                   "). The file was kept as '" + aside.string() + "' and new statistics begin.";
  return result;
}

bool SavePracticeFile(const std::filesystem::path& path, const PracticeStats& stats,
                      std::string* error) {
  if (WriteFileAtomically(path, SerializePracticeStats(stats), error)) return true;
  *error = "The practice statistics could not be saved: " + *error;
  return false;
}

}  // namespace vellicord
