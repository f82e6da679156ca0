#include "cli/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "model/atomic_file.h"
#include "model/startup.h"

namespace vellicord::cli {
namespace {

struct NumericOption {
  const char* name;
  std::optional<double> Options::*field;
  double min;  // inclusive
  double max;  // inclusive
  bool min_exclusive;
};

constexpr NumericOption kNumeric[] = {
    {"--wpm", &Options::wpm, 0, 200, true},
    {"--tone", &Options::tone, 0, 20000, true},
    {"--dash-ratio", &Options::dash_ratio, 0, 100, true},
    {"--mark-space", &Options::mark_space, 0, 100, false},
    {"--char-space", &Options::char_space, 0, 100, false},
    {"--word-space", &Options::word_space, 0, 100, false},
    {"--rise", &Options::rise, 0, 1000, false},
    {"--fall", &Options::fall, 0, 1000, false},
    {"--quality", &Options::quality, 0, 1, false},
};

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

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string Format(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::string UsageText() {
  return "Usage: vellicord-cli render [options] INPUT OUTPUT\n"
         "       vellicord-cli play [options] INPUT\n"
         "\n"
         "Keys the text of INPUT (a UTF-8 or Shift-JIS text file, or - for standard\n"
         "input) in Morse code: 'render' writes an audio file, 'play' sends it live\n"
         "to the default sound output. The output's extension, or --format, names\n"
         "the format: .wav (16-bit stereo, 44.1 kHz), .ogg (Vorbis), .opus, .flac,\n"
         ".mp3 (all mono).\n"
         "\n"
         "By default the code table is ./Vellicord.dat and the speed, ratios, ramps\n"
         "and tone are those of ./Vellicord.ini, as the desktop program uses them;\n"
         "without them, those of the desktop program's data folder\n"
         "(${XDG_DATA_HOME:-~/.local/share}/vellicord), and the shipped code table.\n"
         "\n"
         "Options:\n"
         "  --table FILE        code table file\n"
         "  --settings FILE     settings file\n"
         "  --wpm N             speed in words per minute (PARIS)\n"
         "  --tone HZ           tone frequency in Hz\n"
         "  --dash-ratio R      dash length in dots (default 3)\n"
         "  --mark-space R      gap between the elements of a character, in dots (1)\n"
         "  --char-space R      gap between characters, in dots (3)\n"
         "  --word-space R      gap of a word space, in dots (7)\n"
         "  --rise MS           rise time of each tone in ms (2)\n"
         "  --fall MS           fall time of each tone in ms (4)\n"
         "  --format NAME       render: wav, ogg, opus, flac or mp3\n"
         "  --quality Q         render: quality of Ogg, Opus and MP3, 0 (smallest)\n"
         "                      to 1 (best); default 0.4\n"
         "  --title TEXT        render: the title tag (default: INPUT's name)\n"
         "  --verbose           say which code table and settings are used\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  Options o;
  std::vector<std::string> positional;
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
        } else {
          o.settings = value;
          o.settings_given = true;
        }
        continue;
      }
      if (name == "--format") {
        if (!take_value()) return false;
        o.format = FormatFromName(value);
        if (!o.format) {
          *error = "option --format takes wav, ogg, opus, flac or mp3, not '" + value + "'";
          return false;
        }
        continue;
      }
      if (name == "--title") {
        if (!take_value()) return false;
        o.title = value;
        continue;
      }
      const NumericOption* opt = nullptr;
      for (const auto& n : kNumeric) {
        if (name == n.name) opt = &n;
      }
      if (!opt) {
        *error = "unknown option " + name + " (see --help)";
        return false;
      }
      if (!take_value()) return false;
      auto v = ParseNumber(value);
      if (!v || (opt->min_exclusive ? *v <= opt->min : *v < opt->min) || *v > opt->max) {
        *error = "option " + name + " takes a number " + (opt->min_exclusive ? "above " : "from ") +
                 Format(opt->min) + (opt->min_exclusive ? " up to " : " to ") + Format(opt->max) +
                 ", not '" + value + "'";
        return false;
      }
      o.*(opt->field) = *v;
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
  const std::size_t wanted = o.command == "render" ? 3 : o.command == "play" ? 2 : 0;
  if (wanted == 0) {
    *error = "unknown command '" + o.command + "' (see --help)";
    return false;
  }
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
                   double* speed_wpm) {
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
  const StartupValues start = LoadStartupValues(settings, weight);
  KeyingParameters p = weight.Params();

  if (options.wpm) p.Speed = *options.wpm;
  if (options.dash_ratio) p.DushRatio = *options.dash_ratio;
  if (options.mark_space) p.MarkSpaceRatio = *options.mark_space;
  if (options.char_space) p.CharSpaceRatio = *options.char_space;
  if (options.word_space) p.WordSpaceRatio = *options.word_space;
  if (!p.ComputeLengths()) {
    *error = "the speed and ratios given make no valid dot length";
    return false;
  }
  if (options.rise) p.RiseTime = *options.rise;
  if (options.fall) p.FallTime = *options.fall;
  p.Tone = options.tone ? *options.tone : start.tone_box;
  *keying = KeyingCopy::From(p);
  if (speed_wpm) *speed_wpm = p.Speed;
  return true;
}

}  // namespace vellicord::cli
