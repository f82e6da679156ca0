#include "cli/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

#include "model/atomic_file.h"
#include "model/startup.h"

namespace vellicord::cli {
namespace {

// The one numeric option apart from the keying values.
constexpr Flag kQualityFlag = {"--quality", "Q", "", 0, 1, false};

std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string DescribeFileType(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// A whole number from min to max, the whole text.
std::optional<std::int64_t> ParseWhole(const std::string& text, std::int64_t min, std::int64_t max) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::optional<std::uint64_t> ParseSeed(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

// The commands each option applies to.
struct Applies {
  const char* name;
  const char* commands;  // as the message says them
  bool (*fits)(const std::string& command);
};

bool IsKeying(const std::string& c) { return c == "render" || c == "play"; }
bool IsRender(const std::string& c) { return c == "render"; }

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}
bool IsLesson(const std::string& c) { return c == "lesson"; }
bool IsScore(const std::string& c) { return c == "score"; }
bool NeedsTable(const std::string& c) { return c != "score"; }

std::string Format(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool InRange(const Flag& flag, double v) {
  return (flag.min_exclusive ? v > flag.min : v >= flag.min) && v <= flag.max;
}

// One option of the usage: its name and value in a column of their own,
// the help beside them, wrapped.
std::string UsageLine(const std::string& option, const std::string& help) {
  constexpr std::size_t kHelpColumn = 22, kWidth = 79;
  std::string line = "  " + option;
  line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
  std::string text;
  std::size_t words = 0;  // on this line
  std::istringstream in(help);
  for (std::string word; in >> word;) {
    if (words > 0 && line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = std::string(kHelpColumn, ' ');
      words = 0;
    }
    line += (words++ > 0 ? " " : "") + word;
  }
  return text + line + "\n";
}

// The keying flags' lines, with each default that the flag itself can take.
std::string KeyingUsage() {
  std::string text;
  for (const KeyingValue& v : kKeyingValues) {
    std::string help = v.flag.help;
    if (InRange(v.flag, v.default_value)) help += " (default " + Format(v.default_value) + ")";
    text += UsageLine(std::string(v.flag.name) + " " + v.flag.value_name, help);
  }
  return text;
}

}  // namespace

std::string UsageText() {
  return "Usage: vellicord-cli render [options] INPUT OUTPUT\n"
         "       vellicord-cli play [options] INPUT\n"
         "       vellicord-cli lesson --list [--wabun]\n"
         "       vellicord-cli lesson N [--groups K] [--group-size G] [--seed S] [--wabun]\n"
         "       vellicord-cli score SENT COPIED [--json]\n"
         "\n"
         "Keys the text of INPUT (a UTF-8 or Shift-JIS text file, or - for standard\n"
         "input) in Morse code: 'render' writes an audio file, 'play' sends it live\n"
         "to the default sound output. The output's extension, or --format, names\n"
         "the format: .wav (16-bit stereo, 44.1 kHz), .ogg (Vorbis), .opus, .flac,\n"
         ".mp3 (all mono).\n"
         "\n"
         "'lesson --list' prints the Koch order (--wabun: the kana order); 'lesson N'\n"
         "prints practice groups drawn from its first N characters, the newest more\n"
         "often. 'score' compares a copy with the text sent (files, - for standard\n"
         "input): accuracy, errors, and per character how often it was right and\n"
         "what it was taken for.\n"
         "\n"
         "By default the code table is ./Vellicord.dat and the speed, ratios, ramps\n"
         "and tone are those of ./Vellicord.ini, as the desktop program uses them;\n"
         "without them, those of the desktop program's data folder\n"
         "(${XDG_DATA_HOME:-~/.local/share}/vellicord), and the shipped code table.\n"
         "\n"
         "Options:\n"
         "  --table FILE        code table file\n"
         "  --settings FILE     settings file\n"
         + KeyingUsage() +
         "  --format NAME       render: wav, ogg, opus, flac or mp3\n"
         "  --quality Q         render: quality of Ogg, Opus and MP3, 0 (smallest)\n"
         "                      to 1 (best); default 0.4\n"
         "  --title TEXT        render: the title tag (default: INPUT's name)\n"
         "  --verbose           say which code table and settings are used\n"
         "  --wabun             lesson: the kana order instead of the Koch order\n"
         "  --groups K          lesson: number of groups (default 20, up to 10000)\n"
         "  --group-size G      lesson: characters a group (default 5, up to 100),\n"
         "                      or 'random' for 2 to 7\n"
         "  --seed S            lesson: the same seed gives the same groups\n"
         "  --json              score: print the result as a JSON object\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  Options o;
  std::vector<std::string> positional;
  std::vector<std::string> given;  // options that apply to some commands only
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    if (a == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (a == "--list" || a == "--wabun" || a == "--json") {
      (a == "--list" ? o.list : a == "--wabun" ? o.wabun : o.json) = true;
      given.push_back(a);
      continue;
    }
    if (a.size() > 2 && a.starts_with("--")) {
      std::string name = a, value;
      bool has_value = false;
      if (auto eq = a.find('='); eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        has_value = true;
      }
      auto take_value = [&]() -> bool {
        if (has_value) return true;
        if (i + 1 >= args.size()) {
          *error = "option " + name + " needs a value";
          return false;
        }
        value = args[++i];
        return true;
      };
      if (name == "--table" || name == "--settings") {
        if (!take_value()) return false;
        if (name == "--table") {
          o.table = value;
          o.table_given = true;
          given.push_back(name);
        } else {
          o.settings = value;
          o.settings_given = true;
        }
        continue;
      }
      if (name == "--format") {
        if (!take_value()) return false;
        given.push_back(name);
        o.format = FormatFromName(value);
        if (!o.format) {
          *error = "option --format takes wav, ogg, opus, flac or mp3, not '" + value + "'";
          return false;
        }
        continue;
      }
      if (name == "--title") {
        if (!take_value()) return false;
        given.push_back(name);
        o.title = value;
        continue;
      }
      if (name == "--groups" || name == "--group-size" || name == "--seed") {
        if (!take_value()) return false;
        given.push_back(name);
        if (name == "--seed") {
          o.seed = ParseSeed(value);
          if (!o.seed) {
            *error = "option --seed takes a whole number from 0 to 18446744073709551615, not '" +
                     value + "'";
            return false;
          }
        } else if (name == "--groups") {
          const auto v = ParseWhole(value, 1, kMaxGroups);
          if (!v) {
            *error = "option --groups takes a whole number from 1 to " +
                     std::to_string(kMaxGroups) + ", not '" + value + "'";
            return false;
          }
          o.groups = static_cast<int>(*v);
        } else {
          const auto v = value == "random" ? std::optional<std::int64_t>(0)
                                           : ParseWhole(value, 1, kMaxGroupSize);
          if (!v) {
            *error = "option --group-size takes a whole number from 1 to " +
                     std::to_string(kMaxGroupSize) + " or 'random', not '" + value + "'";
            return false;
          }
          o.group_size = static_cast<int>(*v);
        }
        continue;
      }
      const Flag* flag = nullptr;
      std::optional<double>* target = nullptr;
      if (name == kQualityFlag.name) {
        flag = &kQualityFlag;
        target = &o.quality;
      }
      for (std::size_t k = 0; k < kKeyingValueCount; ++k) {
        if (name == kKeyingValues[k].flag.name) {
          flag = &kKeyingValues[k].flag;
          target = &o.keying[k];
        }
      }
      if (!flag) {
        *error = "unknown option " + name + " (see --help)";
        return false;
      }
      if (!take_value()) return false;
      auto v = ParseNumber(value);
      if (!v || !InRange(*flag, *v)) {
        *error = "option " + name + " takes a number " + (flag->min_exclusive ? "above " : "from ") +
                 Format(flag->min) + (flag->min_exclusive ? " up to " : " to ") + Format(flag->max) +
                 ", not '" + value + "'";
        return false;
      }
      *target = *v;
      given.push_back(name);
      continue;
    }
    positional.push_back(a);
  }
  if (o.help || o.version) {
    *out = o;
    return true;
  }
  if (positional.empty()) {
    *error = "no command given (see --help)";
    return false;
  }
  o.command = positional[0];
  if (!IsKeying(o.command) && !IsLesson(o.command) && !IsScore(o.command)) {
    *error = "unknown command '" + o.command + "' (see --help)";
    return false;
  }
  static const Applies kApplies[] = {
      {"--list", "lesson", IsLesson},         {"--wabun", "lesson", IsLesson},
      {"--groups", "lesson", IsLesson},       {"--group-size", "lesson", IsLesson},
      {"--seed", "lesson", IsLesson},         {"--json", "score", IsScore},
      {"--table", "render, play and lesson", NeedsTable},
      {"--format", "render", IsRender},       {"--quality", "render", IsRender},
      {"--title", "render", IsRender},
  };
  for (const std::string& name : given) {
    bool applies = IsKeying(o.command);  // the keying values
    for (const Applies& a : kApplies) {
      if (name == a.name) applies = a.fits(o.command);
    }
    if (!applies) {
      const char* to = IsKeying(o.command) ? "" : "render and play";
      for (const Applies& a : kApplies) {
        if (name == a.name) to = a.commands;
      }
      *error = "option " + name + " applies to " + to + ", not to " + o.command;
      return false;
    }
  }
  if (o.settings_given && !IsKeying(o.command)) {
    *error = "option --settings applies to render and play, not to " + o.command;
    return false;
  }
  if (o.command == "lesson") {
    if (o.list) {
      if (positional.size() != 1) {
        *error = "lesson --list takes no lesson number (see --help)";
        return false;
      }
    } else {
      if (positional.size() != 2) {
        *error = "lesson needs a lesson number N, or --list (see --help)";
        return false;
      }
      const auto n = ParseWhole(positional[1], 0, 1000);
      if (!n) {
        *error = "lesson takes a lesson number from " + std::to_string(kFirstLesson) + ", not '" +
                 positional[1] + "'";
        return false;
      }
      o.lesson = static_cast<int>(*n);
    }
    *out = o;
    return true;
  }
  if (o.command == "score") {
    if (positional.size() != 3) {
      *error = "score needs SENT and COPIED (see --help)";
      return false;
    }
    o.input = positional[1];
    o.copied = positional[2];
    if (o.input == "-" && o.copied == "-") {
      *error = "score can read only one of SENT and COPIED from standard input";
      return false;
    }
    *out = o;
    return true;
  }
  const std::size_t wanted = o.command == "render" ? 3 : 2;
  if (positional.size() != wanted) {
    *error = o.command == "render" ? "render needs INPUT and OUTPUT (see --help)"
                                   : "play needs INPUT (see --help)";
    return false;
  }
  o.input = positional[1];
  if (wanted == 3) o.output = positional[2];
  *out = o;
  return true;
}

std::optional<double> KeyingFlag(const Options& options, double KeyingParameters::*member) {
  return options.keying[KeyingIndex(member)];
}

AudioFormat OutputFormat(const Options& options) {
  if (options.format) return *options.format;
  return FormatFromPath(options.output).value_or(AudioFormat::kWav);
}

std::string ChooseDataFiles(Options* options, const std::filesystem::path& user_folder,
                            const std::filesystem::path& shipped_table) {
  std::string said;
  if (options->table_given) {
    said += "code table: " + options->table.string() + " (--table)\n";
  } else if (Exists(kCodeTableFileName)) {
    options->table = kCodeTableFileName;
    said += "code table: " + options->table.string() + " (the working folder's)\n";
  } else if (!user_folder.empty() && Exists(user_folder / kCodeTableFileName)) {
    options->table = user_folder / kCodeTableFileName;
    said += "code table: " + options->table.string() + " (the desktop program's)\n";
  } else {
    options->table = shipped_table;
    said += "code table: " + options->table.string() + " (the shipped one)\n";
  }
  if (options->settings_given) {
    said += "settings: " + options->settings.string() + " (--settings)\n";
  } else if (Exists(kSettingsFileName)) {
    options->settings = kSettingsFileName;
    said += "settings: " + options->settings.string() + " (the working folder's)\n";
  } else if (!user_folder.empty() && Exists(user_folder / kSettingsFileName)) {
    options->settings = user_folder / kSettingsFileName;
    said += "settings: " + options->settings.string() + " (the desktop program's)\n";
  } else {
    options->settings = kSettingsFileName;
    said += "settings: none found, the defaults\n";
  }
  return said;
}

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
    if (ReadFileBounded(options.settings, kMaxSettingsFileBytes, &bytes, error) != ReadStatus::kOk) {
      *error = "cannot use " + name + ": " + *error;
      return false;
    }
  }
  const ProfileFile settings(options.settings);
  WeightModel weight;
  LoadStartupValues(settings, weight);
  KeyingParameters p = weight.Params();
  for (std::size_t k = 0; k < kKeyingValueCount; ++k) {
    if (options.keying[k]) p.*kKeyingValues[k].member = *options.keying[k];
  }
  if (!p.ComputeLengths()) {
    *error = "the speed and ratios given make no valid dot length";
    return false;
  }
  for (std::size_t k = 0; k < kKeyingValueCount; ++k) {
    const KeyingValue& v = kKeyingValues[k];
    if (!options.keying[k] || !v.at_most || *options.keying[k] <= p.*v.at_most) continue;
    const KeyingValue& limit = KeyingValueOf(v.at_most);
    *error = std::string(v.name) + " " + Format(*options.keying[k]) + " " + v.unit +
             " is above " + limit.name + " of " + Format(p.*v.at_most) + " " + limit.unit;
    return false;
  }
  *keying = KeyingCopy::From(p);
  if (values) *values = p;
  return true;
}

}  // namespace vellicord::cli
