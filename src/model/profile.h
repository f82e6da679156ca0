// The settings file: an INI file of [sections] and key=value lines, read and
// written one key at a time like a Windows private-profile file.
//
// - Section and key names match without regard to letter case.
// - A read of a missing file, section or key gives the caller's default.
// - A write changes only its key's line and keeps every other line as it
//   was; it creates the file, the section (at the end of the file) or the key
//   (at the end of its section) as needed. The file is replaced atomically.
//
// Every call is a separate access to the file; nothing is cached. Not
// thread-safe; the user-interface thread owns it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/listeners.h"

namespace vellicord {

// No settings file larger than this is read: a larger one reads as absent,
// and writing to it fails (leaving it as it was).
inline constexpr std::uint64_t kMaxSettingsFileBytes = 1ull << 20;

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // The key's value text, trimmed of blanks; nullopt when the file, the
  // section or the key does not exist.
  std::optional<std::string> GetString(std::string_view section, std::string_view key) const;

  // The whole number that the value text begins with (blanks, an optional
  // sign, then digits; anything after the digits is ignored), saturated to
  // the 32-bit range. A missing key, or a value that does not begin with a
  // number (letters, an empty value), gives the default.
  std::int64_t GetInt(std::string_view section, std::string_view key, std::int64_t def) const;

  // Makes text the key's value. Returns false when the file could not be
  // written (the previous file is then left as it was).
  bool WriteString(std::string_view section, std::string_view key, std::string_view text,
                   std::string* error = nullptr);

  // Called with the reason (naming the file) when a write fails whose caller
  // did not ask for the reason (error null): a caller that takes the reason
  // tells the user itself, and the listener tells of the rest.
  [[nodiscard]] Subscription OnWriteFailed(std::function<void(const std::string&)> callback) {
    return write_failed_.Add(std::move(callback));
  }

 private:
  bool Write(std::string_view section, std::string_view key, std::string_view text,
             std::string* error);

  std::filesystem::path path_;
  Listeners<const std::string&> write_failed_;
};

}  // namespace vellicord
