/*
 * Loads a line-based file through a parser supplied by the caller and settles what becomes of the
 * file on disk. LoadRepairableFile tests in turn whether the path exists, can be read within the
 * size limit and parses. ParseLines is a line walker such a parser can use, and the skip count the
 * parser reports decides whether Repair runs. Repair copies the old bytes aside and rewrites the
 * path, while a file that is too large or does not parse is renamed instead.
 */
#include "practice/repairable_file.h"

#include <system_error>

#include "model/atomic_file.h"

namespace vellicord {
namespace {

// Keeps the file as it was beside it, then replaces it by what was read.
void Repair(const std::filesystem::path& path, const std::string& bytes,
            const SkippedLines& skipped, const RepairableFormat& format, LoadedFile* result) {
  // Filled in before either write, so a kUnusable result still carries the count.
  result->skipped = skipped.count;
  result->set_aside = SetAsideName(path);
  // A whole sentence for each count, so that a translation can inflect it.
  const std::string file = format.what + " '" + path.string() + "'";
  const std::string said =
      skipped.count == 1
          ? file + " had 1 damaged line (" + skipped.first + "), skipped; the rest is read"
          : file + " had " + std::to_string(skipped.count) + " damaged lines (" + skipped.first +
                "), skipped; the rest is read";
  std::string error;
  // The copy must come first: if it fails, the return leaves path unwritten, with its damaged
  // lines still in it.
  if (!WriteFileAtomically(result->set_aside, bytes, &error)) {
    result->status = RepairableStatus::kUnusable;
    result->message =
        said + ", but the file as it was could not be kept: " + error + ". " + format.unsaved;
    return;
  }
  // serialize draws on what parse stored, so Repair may run only after a successful parse.
  if (!WriteFileAtomically(path, format.serialize(), &error)) {
    result->status = RepairableStatus::kUnusable;
    result->message = said + "; the file as it was is kept as '" + result->set_aside.string() +
                      "', but the rest could not be written back: " + error + ". " +
                      format.unsaved;
    return;
  }
  result->status = RepairableStatus::kRepaired;
  result->message = said + ". The file as it was is kept as '" + result->set_aside.string() + "'.";
}

}  // namespace

bool ParseLines(std::string_view text, const std::function<bool(std::string_view)>& header,
                std::string_view expected_header,
                const std::function<std::string(std::string_view)>& line, SkippedLines* skipped,
                std::string* error) {
  // Counted locally and moved out at the end, so a failed parse leaves *skipped as it was.
  SkippedLines skips;
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    // A final line break puts pos at text.size() and ends the loop: "a\nb\n" gives two lines, not
    // a third empty one.
    pos = end + 1;
    ++number;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (number == 1) {
      if (!header(l)) {
        *error = "line 1: it does not start with \"" + std::string(expected_header) + "\"";
        return false;
      }
      continue;
    }
    if (l.empty()) continue;
    const std::string why = line(l);
    if (!why.empty() && skips.count++ == 0) skips.first = "line " + std::to_string(number) + ": " + why;
  }
  if (number == 0) {
    *error = "the file is empty";
    return false;
  }
  *skipped = std::move(skips);
  return true;
}

std::filesystem::path SetAsideName(const std::filesystem::path& path) {
  std::filesystem::path name = path;
  name += ".damaged";
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as a name in use.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++n) {
    name = path;
    name += ".damaged-" + std::to_string(n);
  }
  return name;
}

LoadedFile LoadRepairableFile(const std::filesystem::path& path, const RepairableFormat& format) {
  LoadedFile result;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    result.status = RepairableStatus::kMissing;
    return result;
  }
  std::string bytes, error;
  const ReadStatus read = ReadFileBounded(path, format.max_bytes, &bytes, &error);
  if (read == ReadStatus::kFailed) {
    result.status = RepairableStatus::kUnusable;
    result.message = format.what + " cannot be read: " + error + ". " + format.unsaved;
    return result;
  }
  std::string why;
  SkippedLines skipped;
  // parse is not called here, so the caller's value stays untouched; the file then takes the same
  // rename as one that failed to parse.
  if (read == ReadStatus::kTooLarge) {
    why = "it holds more than " + DescribeByteLimit(format.max_bytes);
  } else if (format.parse(bytes, &why, &skipped)) {
    result.status = RepairableStatus::kRead;
    // Repair replaces kRead on each of its paths, with kRepaired or kUnusable.
    if (skipped.count > 0) Repair(path, bytes, skipped, format, &result);
    return result;
  }
  const std::filesystem::path aside = SetAsideName(path);
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    result.status = RepairableStatus::kUnusable;
    result.message = format.what + " '" + path.string() + "' are damaged (" + why +
                     ") and could not be set aside as '" + aside.string() + "': " + ec.message() +
                     ". " + format.unsaved;
    return result;
  }
  result.status = RepairableStatus::kSetAside;
  result.set_aside = aside;
  result.message = format.what + " '" + path.string() + "' were damaged (" + why +
                   "). The file was kept as '" + aside.string() + "' and " + format.begin + ".";
  return result;
}

}  // namespace vellicord
