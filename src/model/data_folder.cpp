/*
 * Works out which folder holds the user's data and where the shipped files lie, then fills the one
 * from the other. ExecutablePath can feed FindShippedFiles, whose result PrepareUserFolder copies
 * into a folder such as DataFolder returns. No state is kept between calls, and filesystem errors
 * are taken as error codes, not exceptions.
 */
#include "model/data_folder.h"

#include <cstdlib>
#include <system_error>

#include "model/startup.h"

namespace vellicord {
namespace {

std::filesystem::path AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails the slash test too, so unset, empty and relative all give an empty path.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

bool CopyIfMissing(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::string* error) {
  std::error_code ec;
  // symlink_status does not follow links, so even a link whose target is gone counts as present
  // and is kept.
  if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return true;
  if (!std::filesystem::copy_file(from, to, ec) || ec) {
    *error = "cannot copy '" + from.string() + "' to '" + to.string() + "': " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path UserDataFolder() {
  std::filesystem::path data = AbsoluteFromEnv("XDG_DATA_HOME");
  if (data.empty()) {
    const std::filesystem::path home = AbsoluteFromEnv("HOME");
    if (home.empty()) return {};
    data = home / ".local" / "share";
  }
  return data / "vellicord";
}

std::filesystem::path DataFolder(const std::optional<std::filesystem::path>& given) {
  if (!given || given->empty()) return UserDataFolder();
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(*given, ec);
  // Normalising is purely textual: "../x" given in /home/u becomes /home/x, with symlinks left
  // unresolved.
  return ec ? *given : folder.lexically_normal();
}

ShippedFiles FindShippedFiles(const std::filesystem::path& executable,
                              const std::filesystem::path& checkout) {
  ShippedFiles files;
  if (!executable.empty() && executable.parent_path().filename() == "bin") {
    const std::filesystem::path share =
        executable.parent_path().parent_path() / "share" / "vellicord";
    std::error_code ec;
    // Only the table is probed; for /usr/bin/prog that is in /usr/share/vellicord.
    if (std::filesystem::is_regular_file(share / kCodeTableFileName, ec)) {
      files.table = share / kCodeTableFileName;
      files.readme = share / kReadMeFileName;
      files.words = share / kWordListFileName;
      files.installed = true;
      return files;
    }
  }
  files.table = checkout / kCodeTableFileName;
  files.readme = checkout / "data" / kReadMeFileName;
  files.words = checkout / "data" / kWordListFileName;
  return files;
}

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

bool PrepareUserFolder(const std::filesystem::path& folder, const ShippedFiles& shipped,
                       std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // An existing folder makes create_directories return false without an error, so ec decides.
  if (ec) {
    *error = "cannot create the folder '" + folder.string() + "': " + ec.message();
    return false;
  }
  // Stops at the first failure, keeping its message; files already copied stay, and a later call
  // skips them.
  return CopyIfMissing(shipped.table, folder / kCodeTableFileName, error) &&
         CopyIfMissing(shipped.readme, folder / kReadMeFileName, error) &&
         CopyIfMissing(shipped.words, folder / kWordListFileName, error);
}

}  // namespace vellicord
