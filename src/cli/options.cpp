/*
 * Turns parsed options into what the commands work with: an output format, the paths of the code
 * table and settings, keying values and band conditions. ChooseDataFiles writes the two paths back
 * into the options, and ResolveKeying and ResolveConditions read the settings path, so it has to
 * run before them. Both lay their values in layers, the settings file first and the flags last.
 * Only ResolveKeying can report a failure.
 */
#include "cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "conditions/conditions_settings.h"
#include "model/atomic_file.h"
#include "model/startup.h"

namespace vellicord::cli {
namespace {

std::string DescribeFileType(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Looks at the directory entry itself, so a link whose target is gone still counts as existing and
// is chosen rather than passed over for the next place. An error while looking counts as absent
// and throws nothing.
bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::string FormatNumber(double v) {
  char buf[32];
  // Six significant digits without trailing zeros: 20.0 gives "20" and 12.5 gives "12.5".
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::optional<double> KeyingFlag(const Options& options, double KeyingParameters::*member) {
  return options.keying[KeyingIndex(member)];
}

AudioFormat OutputFormat(const Options& options) {
  if (options.format) return *options.format;
  return FormatFromPath(options.output).value_or(AudioFormat::kWav);
}

std::string ChooseDataFiles(Options* options, const std::filesystem::path& data_folder,
                            const std::filesystem::path& shipped_table) {
  // With --folder the working folder is not searched for either file, and the same flag picks the
  // label that tells where a file in data_folder came from.
  const bool folder_given = options->folder.has_value();
  const std::string from_data = folder_given ? " (--folder)" : " (the desktop program's)";
  std::string said;
  if (options->table_given) {
    said += "code table: " + options->table.string() + " (--table)\n";
  } else if (!folder_given && Exists(kCodeTableFileName)) {
    options->table = kCodeTableFileName;
    said += "code table: " + options->table.string() + " (the working folder's)\n";
  } else if (!data_folder.empty() && Exists(data_folder / kCodeTableFileName)) {
    options->table = data_folder / kCodeTableFileName;
    said += "code table: " + options->table.string() + from_data + "\n";
  } else {
    options->table = shipped_table;
    said += "code table: " + options->table.string() + " (the shipped one)\n";
  }
  if (options->settings_given) {
    said += "settings: " + options->settings.string() + " (--settings)\n";
  } else if (!folder_given && Exists(kSettingsFileName)) {
    options->settings = kSettingsFileName;
    said += "settings: " + options->settings.string() + " (the working folder's)\n";
  } else if (!data_folder.empty() && Exists(data_folder / kSettingsFileName)) {
    options->settings = data_folder / kSettingsFileName;
    said += "settings: " + options->settings.string() + from_data + "\n";
  } else {
    // The path is set even though no file was found there. settings_given stays false, so
    // ResolveKeying does not reject the absent file.
    options->settings = folder_given ? data_folder / kSettingsFileName
                                     : std::filesystem::path(kSettingsFileName);
    said += "settings: none found, the defaults\n";
  }
  return said;
}

// *keying and *values are written only once every check has passed, so a false return leaves both
// as they were.
bool ResolveKeying(const Options& options, KeyingCopy* keying, std::string* error,
                   KeyingParameters* values) {
  if (options.settings_given) {
    // Settings are read key by key, so they must be a regular file; say
    // plainly what else was given.
    struct stat st {};
    const std::string name = "the settings file '" + options.settings.string() + "'";
    if (::stat(options.settings.c_str(), &st) != 0) {
      *error = "cannot read " + name + ": " + std::strerror(errno);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = "cannot use " + name + ": it is " + DescribeFileType(st.st_mode) +
               ", not a regular file";
      return false;
    }
    std::string bytes;
    // This read only proves that the file can be read within the size limit; ProfileFile is given
    // the path, not these bytes.
    if (ReadFileBounded(options.settings, kMaxSettingsFileBytes, &bytes, error) != ReadStatus::kOk) {
      *error = "cannot use " + name + ": " + *error;
      return false;
    }
  }
  const ProfileFile settings(options.settings);
  WeightModel weight;
  LoadStartupValues(settings, weight);
  KeyingParameters p = weight.Params();
  // Overrides go in before ComputeLengths, so the lengths are derived from the values given as
  // flags.
  for (std::size_t k = 0; k < kKeyingValueCount; ++k) {
    if (options.keying[k]) p.*kKeyingValues[k].member = *options.keying[k];
  }
  if (!p.ComputeLengths()) {
    *error = "the speed and ratios given make no valid dot length";
    return false;
  }
  // A limit is itself read after the overrides, so two flags are compared with each other. With a
  // limit of 20, a flag of 20 passes and 25 is refused. Values that no flag gave are not checked
  // here.
  for (std::size_t k = 0; k < kKeyingValueCount; ++k) {
    const KeyingValue& v = kKeyingValues[k];
    if (!options.keying[k] || !v.at_most || *options.keying[k] <= p.*v.at_most) continue;
    const KeyingValue& limit = KeyingValueOf(v.at_most);
    *error = std::string(v.name) + " " + FormatNumber(*options.keying[k]) + " " + v.unit +
             " is above " + limit.name + " of " + FormatNumber(p.*v.at_most) + " " + limit.unit;
    return false;
  }
  *keying = KeyingCopy::From(p);
  if (values) *values = p;
  return true;
}

BandConditions ResolveConditions(const Options& options) {
  BandConditions c = ReadConditions(ProfileFile(options.settings));
  if (options.preset) {
    // A name that gives no preset leaves the settings file's conditions in place.
    if (const auto preset = PresetConditions(*options.preset)) {
      const std::uint64_t seed = c.seed;
      c = *preset;
      c.seed = seed;
    }
  }
  for (std::size_t k = 0; k < kConditionValueCount; ++k) {
    // The outer optional tells whether the flag was given; the inner one is passed on even when
    // empty, which is how 'off' reaches the setter.
    if (options.conditions[k]) kConditionValues[k].set(c, *options.conditions[k]);
  }
  if (options.fist) c.fist = *options.fist;
  if (options.seed) c.seed = *options.seed;
  return c;
}

}  // namespace vellicord::cli
