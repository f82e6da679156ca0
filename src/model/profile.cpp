/*
 * Reads and edits single keys of an INI file. Each call loads the file, splits it into lines,
 * finds the section's header and walks on to the next header in search of the key. A write changes
 * or inserts one line in that list, joins it again and hands the result to WriteFileAtomically.
 * When a section or key occurs twice, the first one counts, for reading and writing alike.
 */
#include "model/profile.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "model/atomic_file.h"
#include "model/numbers.h"

namespace vellicord {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower needs a value that fits unsigned char, and a plain char may be negative.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "[name]" → name; nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the first ']' is ignored: "[DISP] x" still names DISP.
  return Trim(line.substr(1, close - 1));
}

// "key=value" → key; nullopt for a line without "=".
std::optional<std::string_view> KeyName(std::string_view line) {
  auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

struct Lines {
  std::vector<std::string> lines;
  std::string eol = "\n";
};

Lines SplitFile(std::string_view text) {
  Lines out;
  // One CR LF anywhere selects CR LF for every line written back; otherwise, as for an empty file,
  // it is LF.
  if (text.find("\r\n") != std::string_view::npos) out.eol = "\r\n";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (end == text.size()) {
      // CRs ending the last line without a LF are its line end: were one
      // kept, the LF written after the line would make a CR LF that the next
      // read splits differently, and every write would change the file.
      while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    } else if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    out.lines.emplace_back(line);
    // A final LF brings start to text.size(), so no empty last line arises and repeated writes do
    // not lengthen the file.
    start = end + 1;
  }
  return out;
}

// Index of the section's header line, or -1.
long FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i]);
    if (name && SameName(*name, section)) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace

std::optional<std::string> ProfileFile::GetString(std::string_view section,
                                                  std::string_view key) const {
  std::string bytes;
  if (!ReadWholeFile(path_, &bytes, nullptr, kMaxSettingsFileBytes)) return std::nullopt;
  const Lines file = SplitFile(bytes);
  long header = FindSection(file.lines, section);
  if (header < 0) return std::nullopt;
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < file.lines.size(); ++i) {
    if (SectionName(file.lines[i])) break;
    auto name = KeyName(file.lines[i]);
    if (name && SameName(*name, key)) {
      std::string_view line = file.lines[i];
      // Only the first '=' divides the line: "a=b=c" gives "b=c".
      return std::string(Trim(line.substr(line.find('=') + 1)));
    }
  }
  return std::nullopt;
}

std::int64_t ProfileFile::GetInt(std::string_view section, std::string_view key,
                                 std::int64_t def) const {
  auto text = GetString(section, key);
  if (!text) return def;
  return ParseLeadingWhole(*text).value_or(def);
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view text, std::string* error) {
  // The reason is gathered even when error is null, because the listener needs it. A failure goes
  // to the caller or to the listener, not to both.
  std::string why;
  if (Write(section, key, text, &why)) return true;
  if (error) {
    *error = why;
  } else {
    write_failed_.Notify(why);
  }
  return false;
}

bool ProfileFile::Write(std::string_view section, std::string_view key, std::string_view text,
                        std::string* error) {
  std::string bytes;
  std::error_code ec;
  // A missing file counts as empty and is built up from nothing. One that exists but cannot be
  // read must stop the write, or its other keys would be lost when the file is replaced.
  if (std::filesystem::exists(path_, ec) && !ReadWholeFile(path_, &bytes, error, kMaxSettingsFileBytes)) {
    return false;
  }
  Lines file = SplitFile(bytes);
  auto& lines = file.lines;
  const std::string entry = std::string(key) + "=" + std::string(text);

  long header = FindSection(lines, section);
  if (header < 0) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else {
    std::size_t end = static_cast<std::size_t>(header) + 1;
    // A new key goes after the section's last line that is not blank, so blank lines before the
    // next header stay below it. With the header at 4, keys at 5 and 6 and a blank line at 7, the
    // entry is inserted at 7. A section without content gets it right under its header.
    std::size_t last_content = static_cast<std::size_t>(header);
    bool replaced = false;
    for (; end < lines.size() && !SectionName(lines[end]); ++end) {
      auto name = KeyName(lines[end]);
      if (name && SameName(*name, key)) {
        lines[end] = entry;
        replaced = true;
        break;
      }
      if (!Trim(lines[end]).empty()) last_content = end;
    }
    if (!replaced) lines.insert(lines.begin() + static_cast<long>(last_content) + 1, entry);
  }

  std::string out;
  for (const auto& line : lines) out += line + file.eol;
  return WriteFileAtomically(path_, out, error);
}

}  // namespace vellicord
