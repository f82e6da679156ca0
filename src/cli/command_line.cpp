/*
 * Turns command-line arguments into an Options value, or into one message saying why they are
 * refused. Two tables drive it: the command rows hold usage, operands and an operand rule, and the
 * option rows hold help, the commands they apply to and a function that checks and stores a value.
 * Parser declares both tables to CLI11, which splits the arguments and runs the checks.
 * ParseOptions then explains what was left over, stores the values of the chosen command and
 * applies that command's operand rule last, because some rules read stored options. The help text
 * and the DeclaredCommandLine description are built from the same rows.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include "model/keying_values.h"
#include "model/numbers.h"
#include "practice/lessons.h"
#include "practice/practice_text.h"
#include "drills/callsign_run.h"
#include "receive/pitch_finder.h"

namespace vellicord::cli {
namespace {

// The commands, as bits of the set an option applies to.
enum CommandBit : unsigned {
  // Each value is a separate power of two, so that a set of commands is the bitwise or of its
  // members and membership is a single &. A new command needs the next unused bit, 1024, and a row
  // in Commands().
  kRender = 1,
  kPlay = 2,
  kLesson = 4,
  kScore = 8,
  kDecodeKeying = 16,
  kKeying = 32,
  kRun = 64,
  kDecodeAudio = 128,
  kListen = 256,
  kCwdaemon = 512,
};
// 1 | 2 | 64 = 67: the commands that take the keying values, the band conditions and --fist.
constexpr unsigned kKeyingCommands = kRender | kPlay | kRun;
// The commands that key live and may key a transmitter too.
constexpr unsigned kKeyLineCommands = kPlay | kRun | kCwdaemon;

// Declared ahead because OperandRule names CommandDecl in its signature while CommandDecl holds an
// OperandRule.
struct CommandDecl;

// How a command takes what follows its options into the options; false
// with *error saying why when they do not fit.
using OperandRule = bool (*)(const CommandDecl& command, const std::vector<std::string>& operands,
                             Options* o, std::string* error);

// A command: a row. The options it takes are those whose commands name its
// bit; the function that runs it is main's row of the same name.
struct CommandDecl {
  // The word typed on the command line; it is also what ParseOptions stores in Options::command
  // and what error messages begin with.
  const char* name;
  CommandBit bit;
  // A second usage line must start with a line break and exactly seven spaces, since
  // UsageFormatter looks for that sequence to insert the program's name.
  const char* usage;  // its usage lines, without the program's name
  const char* summary;
  // Counted demands exactly this many operands and names them in its message. TakeLesson ignores
  // the list, because --list changes what it accepts.
  std::vector<const char*> operands;  // what follows the options, in order
  // Not used while parsing; DeclaredCommandLine passes it on with the command.
  bool operand_files;                 // the operands name files
  OperandRule take_operands;
};

// The operands the row names, one for one; else "render needs INPUT and
// OUTPUT".
bool Counted(const CommandDecl& c, const std::vector<std::string>& operands, std::string* error) {
  // Too few and too many operands get the same message; *error is written only on a mismatch.
  if (operands.size() == c.operands.size()) return true;
  *error = std::string(c.name) + " needs";
  for (std::size_t i = 0; i < c.operands.size(); ++i) {
    *error += std::string(i == 0 ? " " : " and ") + c.operands[i];
  }
  *error += " (see --help)";
  return false;
}

// For rows that name exactly one operand: Counted has matched the count against the row, so
// operands[0] exists. A row with an empty operand list must use TakeNothing instead.
bool TakeInput(const CommandDecl& c, const std::vector<std::string>& operands, Options* o,
               std::string* error) {
  if (!Counted(c, operands, error)) return false;
  o->input = operands[0];
  return true;
}

// Two operands, into first and second.
bool TakeTwo(const CommandDecl& c, const std::vector<std::string>& operands, std::string* first,
             std::string* second, std::string* error) {
  // The row must name two operands; the count check is what makes both indexes below valid.
  if (!Counted(c, operands, error)) return false;
  *first = operands[0];
  *second = operands[1];
  return true;
}

bool TakeInputAndOutput(const CommandDecl& c, const std::vector<std::string>& operands, Options* o,
                        std::string* error) {
  return TakeTwo(c, operands, &o->input, &o->output, error);
}

bool TakeSentAndCopied(const CommandDecl& c, const std::vector<std::string>& operands, Options* o,
                       std::string* error) {
  if (!TakeTwo(c, operands, &o->input, &o->copied, error)) return false;
  // "-" stands for standard input, which can be read through only once, so it may replace either
  // text but not both.
  if (o->input == "-" && o->copied == "-") {
    *error = "score can read only one of SENT and COPIED from standard input";
    return false;
  }
  return true;
}

// Reads o->list, so the options must already be stored when it runs; ParseOptions calls the
// operand rules after its option loop for this reason.
bool TakeLesson(const CommandDecl&, const std::vector<std::string>& operands, Options* o,
                std::string* error) {
  if (o->list) {
    if (!operands.empty()) {
      *error = "lesson --list takes no lesson number (see --help)";
      return false;
    }
    return true;
  }
  if (operands.empty()) {
    *error = "lesson needs a lesson number N, or --list (see --help)";
    return false;
  }
  if (operands.size() > 1) {
    *error = "lesson takes one lesson number, not also '" + operands[1] + "' (see --help)";
    return false;
  }
  // The ParseWhole of this namespace is declared further down, so this call reaches the one in
  // vellicord and tests its result directly. The upper bound of 1000 keeps the cast to int
  // lossless.
  const auto n = ParseWhole(operands[0], 0, 1000);
  if (!n) {
    *error = "lesson takes a lesson number from " + std::to_string(kFirstLesson) + ", not '" +
             operands[0] + "'";
    return false;
  }
  o->lesson = static_cast<int>(*n);
  return true;
}

// The message quotes just the first operand, even when several were given.
bool TakeNothing(const CommandDecl& c, const std::vector<std::string>& operands, Options*,
                 std::string* error) {
  if (operands.empty()) return true;
  *error = std::string(c.name) + " takes no operand, not '" + operands[0] + "' (see --help)";
  return false;
}

// FILE; --pitch names one tone, --all asks for every signal: not both.
bool TakeDecodeAudio(const CommandDecl& c, const std::vector<std::string>& operands, Options* o,
                     std::string* error) {
  // The operand count is checked first, so a missing FILE is reported before a clash of --pitch
  // and --all.
  if (!TakeInput(c, operands, o, error)) return false;
  if (o->pitch && o->all) {
    *error = "decode-audio takes --pitch (one tone) or --all (every signal), not both";
    return false;
  }
  return true;
}

const std::vector<CommandDecl>& Commands() {
  // Built once, on first use, and constant from then on: Parser keeps pointers to these rows. The
  // order here is the order of the help, and a row's index also selects its operand vector in
  // Parser.
  static const std::vector<CommandDecl> commands = {
      {"render", kRender, "render [options] INPUT OUTPUT",
       "writes the text of INPUT keyed in Morse code as an audio file OUTPUT; its extension, or "
       "--format, names the format: .wav (16-bit stereo, 44.1 kHz), .ogg (Vorbis), .opus, .flac, "
       ".mp3 (all mono)",
       {"INPUT", "OUTPUT"}, true, TakeInputAndOutput},
      {"play", kPlay, "play [options] INPUT",
       "keys the text of INPUT live on the default sound output", {"INPUT"}, true, TakeInput},
      {"lesson", kLesson, "lesson --list [--wabun]\n       lesson N [options]",
       "'lesson --list' prints the Koch order (--wabun: the kana order); 'lesson N' prints "
       "practice groups drawn from its first N characters, the newest more often",
       {"N"}, false, TakeLesson},
      {"score", kScore, "score [options] SENT COPIED",
       "compares a copy with the text sent (files, - for standard input): accuracy, errors, "
       "and per character how often it was right and what it was taken for; characters the "
       "code table keys alike count as one",
       {"SENT", "COPIED"}, true, TakeSentAndCopied},
      {"decode-keying", kDecodeKeying, "decode-keying [options] FILE",
       "decodes key timings (FILE, - for standard input: a key-down a line as DOWN_MS UP_MS, "
       "in ms from any origin) into text, following the hand's speed; --json adds the fist "
       "measured",
       {"FILE"}, true, TakeInput},
      {"decode-audio", kDecodeAudio, "decode-audio [options] FILE",
       "decodes the Morse code heard in an audio file (any format libsndfile reads, 8 to 192 "
       "kHz; - for standard input) into text: every signal from 200 to 3000 Hz is found and "
       "decoded at its own speed, and the strongest one's text printed (--all: a line per "
       "signal with its pitch, speed and SNR, calls marked <LIKE/THIS>; --pitch: only the "
       "tone at that pitch); --json adds each character's time",
       {"FILE"}, true, TakeDecodeAudio},
      {"keying", kKeying, "keying [options] TEXT",
       "prints the key timings of TEXT (- for standard input) keyed at the keying values, as "
       "decode-keying reads them",
       {"TEXT"}, false, TakeInput},
      {"listen", kListen, "listen [options]",
       "decodes the Morse code heard on the sound input (the default one, or --device) live, "
       "each character as soon as it is decided, until Ctrl+C: the strongest signal's text "
       "(--all: every signal's, a line each time another speaks, after its pitch); the input's "
       "level is shown on standard error",
       {}, false, TakeNothing},
      {"run", kRun, "run [options]",
       "a callsign run: calls played live one at a time, each call copied right raising the "
       "speed a step and each one missed lowering it; type the call and Enter (an empty line "
       "repeats it once, for half its points); the score goes into the best runs' table",
       {}, false, TakeNothing},
      {"cwdaemon", kCwdaemon, "cwdaemon [options]",
       "serves cwdaemon's UDP protocol (on 127.0.0.1 unless --listen says otherwise) for "
       "loggers: their texts keyed live on the default sound output and the key line "
       "(--key-line), their requests taken (speed, tone, abort, PTT, tune, ...); Ctrl+C ends it",
       {}, false, TakeNothing},
  };
  return commands;
}

// An option: its name, the value it takes (none for a switch), its help,
// the commands it applies to, and how its value is taken. Take checks the
// text and, when options is given, stores it; it returns why the text is
// refused ("takes ..., not 'x'"), or nothing.
struct OptionDecl {
  // Written with its dashes, since FindOption compares it whole with what the user typed before
  // any '='.
  std::string name;        // "--groups"
  // Empty also decides how Parser declares the option: as a flag that takes no value.
  std::string value_name;  // "K"; empty for a switch
  std::string help;
  // A set of CommandBit values. Parser declares the option once under every command in the set,
  // and CommandList spells the set out in messages.
  unsigned commands;
  // Parsing does not look at the kind or the choices; they go out through DeclaredCommandLine.
  // What is accepted is decided by take alone.
  ValueKind kind = ValueKind::kOther;
  // These may be fewer than the texts accepted: --group-size lists just "random" but takes numbers
  // too.
  std::vector<std::string> choices;  // kChoice: the words it takes
  // Runs twice for a value in use: first as CLI11's validator with options null, then from
  // ParseOptions with the Options to fill. It must therefore give the same verdict both times and
  // touch nothing when options is null.
  std::function<std::string(const std::string& text, Options* options)> take;
};

// The sentence starts with "takes" because ParseOptions puts the option's name before it: "option
// --channel takes a whole number from 1 to 64, not '65'".
std::string Refused(const std::string& takes, const std::string& text) {
  return "takes " + takes + ", not '" + text + "'";
}

// Turns the parser's result into a plain optional, losing the reason for a failure; the options
// word their own refusals.
std::optional<double> ParseNumber(const std::string& text) { return ParseDecimal(text).Optional(); }

// A whole number from min to max, the whole text.
std::optional<std::int64_t> ParseWhole(const std::string& text, std::int64_t min, std::int64_t max) {
  // The qualified name is needed: an unqualified call would find this very function and recurse.
  return vellicord::ParseWhole(text, min, max).Optional();
}

// Seeds use the full unsigned 64-bit range, whose upper half does not fit the std::int64_t that
// ParseWhole returns.
std::optional<std::uint64_t> ParseSeed(const std::string& text) { return ParseUnsigned(text).Optional(); }


// A number option in the range flag gives, stored by store.
OptionDecl NumberOption(const Flag& flag, std::string help, unsigned commands,
                        std::function<void(Options*, double)> store) {
  // The range is put into words once, for the refusal message. With limits 0 and 1 it reads "a
  // number from 0 to 1", or "a number above 0 up to 1" when the minimum itself is excluded.
  const std::string takes = std::string("a number ") + (flag.min_exclusive ? "above " : "from ") +
                            FormatNumber(flag.min) + (flag.min_exclusive ? " up to " : " to ") +
                            FormatNumber(flag.max);
  // The closure holds its own copies of flag, takes and store, because the option lives on after
  // this call and its arguments are gone.
  return {flag.name, flag.value_name, std::move(help), commands, ValueKind::kOther, {},
          [flag, takes, store](const std::string& text, Options* o) -> std::string {
            const auto v = ParseNumber(text);
            if (!v || !flag.Takes(*v)) {
              return Refused(takes, text);
            }
            // A null o means the value is only being checked, as in every take function here.
            if (o) store(o, *v);
            return {};
          }};
}

// The empty value name makes this a flag, and take ignores its text: being called with an Options
// is what sets the field. The field is given as a pointer to member, so one function serves all
// the bool options.
OptionDecl Switch(std::string name, std::string help, unsigned commands, bool Options::*field) {
  return {std::move(name), "", std::move(help), commands, ValueKind::kOther, {},
          [field](const std::string&, Options* o) -> std::string {
            if (o) o->*field = true;
            return {};
          }};
}

// The help slot is empty because NumberOption gets its help text as a separate argument.
constexpr Flag kQualityFlag = {"--quality", "Q", "", 0, 1, false};

// A band-condition flag: a number in its row's range (a whole one where the
// row takes whole numbers), or 'off' where the row can be off.
OptionDecl ConditionOption(std::size_t k) {
  // k must be a row that has a flag, as v.flag becomes the option's name; AllOptions skips the
  // others.
  const ConditionValue& v = kConditionValues[k];
  const std::string range = FormatNumber(v.min) + " to " + FormatNumber(v.max);
  const std::string takes =
      std::string(v.Whole() ? "a whole number" : "a number") + " from " + range + (v.can_be_off ? " or 'off'" : "");
  // A row without a default number is described as "off" by default.
  const std::optional<double> def = v.Default();
  const std::string help = std::string(v.help) + " (" + range + "; default " +
                           (def ? FormatNumber(*def) : std::string("off")) + ")";
  return {v.flag, v.value_name, help, kKeyingCommands,
          v.can_be_off ? ValueKind::kChoice : ValueKind::kOther,
          v.can_be_off ? std::vector<std::string>{"off"} : std::vector<std::string>{},
          [k, takes](const std::string& text, Options* o) -> std::string {
            // Looked up again by index, since the closure captures k rather than the reference
            // taken above.
            const ConditionValue& v = kConditionValues[k];
            std::optional<double> value;
            // Where the row can be off, the word 'off' skips the number checks and leaves value
            // empty, and that empty value is what gets stored. Where it cannot, 'off' goes to
            // ParseNumber like any other text and is refused.
            if (text != "off" || !v.can_be_off) {
              value = ParseNumber(text);
              // Both limits are included. For a row of whole numbers the comparison with floor
              // refuses 2.5 but lets 3 or 3.0 through.
              if (!value || *value < v.min || *value > v.max ||
                  (v.Whole() && *value != std::floor(*value))) {
                return Refused(takes, text);
              }
            }
            // The index in Options::conditions is the row's index in kConditionValues, so the two
            // must keep the same order.
            if (o) o->conditions[k] = value;
            return {};
          }};
}

// --fist: a spread in percent for every length alike (0 keys steadily), or
// a straight key or a bug, at kDefaultHandSpreadPercent or at ":PERCENT".
std::optional<Fist> ParseFist(const std::string& text) {
  // Shared by the plain percentage and the part after a colon, so both obey the same limits, 0 and
  // kMaxFistSpreadPercent included.
  const auto spread = [](const std::string& number) -> std::optional<double> {
    const auto v = ParseNumber(number);
    if (!v || *v < 0 || *v > kMaxFistSpreadPercent) return std::nullopt;
    return v;
  };
  const std::size_t colon = text.find(':');
  // Without a colon, substr gets npos and yields the whole text. "bug:12" gives the word "bug" and
  // then the number "12", that is a kBug fist with a spread of 12.
  const auto kind = FistFromWord(text.substr(0, colon));
  // An empty optional equals neither kind, so unknown words and plain numbers fall through to the
  // percentage below.
  if (kind == FistKind::kStraight || kind == FistKind::kBug) {
    if (colon == std::string::npos) return Fist{*kind, kDefaultHandSpreadPercent};
    const auto percent = spread(text.substr(colon + 1));
    if (!percent) return std::nullopt;
    return Fist{*kind, *percent};
  }
  // Any other text has to be a number from start to end; a word that is not a hand kind fails here
  // and makes the option refused.
  const auto percent = spread(text);
  if (!percent) return std::nullopt;
  // Zero becomes kSteady rather than kPercent with no spread, so steady keying has one
  // representation.
  return Fist{*percent > 0 ? FistKind::kPercent : FistKind::kSteady, *percent};
}

// The presets as the command line names them: "weak-and-fading" (the
// window's "weak and fading" is taken too, but needs quotes in a shell).
std::string PresetFlagName(std::string_view name) {
  // Works on a copy, so the preset's own name keeps its spaces.
  std::string flag(name);
  std::replace(flag.begin(), flag.end(), ' ', '-');
  return flag;
}


// Every option of every command, in the order the help lists them.
const std::vector<OptionDecl>& AllOptions() {
  // Built once by the lambda and constant afterwards. Parser stores pointers to these elements and
  // its validators refer to them, so nothing may be added or moved once the vector has been
  // returned.
  static const std::vector<OptionDecl> declared = [] {
    std::vector<OptionDecl> s;
    s.push_back({"--table", "FILE", "code table file",
                 kRender | kPlay | kLesson | kScore | kDecodeKeying | kDecodeAudio | kKeying | kRun |
                     kListen | kCwdaemon,
                 ValueKind::kFile, {},
                 [](const std::string& text, Options* o) -> std::string {
                   if (o) {
                     o->table = text;
                     // Records that the path came from the command line, which the text alone
                     // could not show if it equalled the value already in the field.
                     o->table_given = true;
                   }
                   return {};
                 }});
    s.push_back({"--settings", "FILE", "settings file",
                 kKeyingCommands | kDecodeKeying | kKeying | kCwdaemon,
                 ValueKind::kFile, {},
                 [](const std::string& text, Options* o) -> std::string {
                   if (o) {
                     o->settings = text;
                     o->settings_given = true;
                   }
                   return {};
                 }});
    s.push_back({"--folder", "DIR",
                 "the data folder to use, as the desktop program's --folder: its code table and "
                 "settings (before the working folder's), and run's records",
                 kRender | kPlay | kLesson | kScore | kDecodeKeying | kKeying | kRun | kCwdaemon,
                 ValueKind::kFile, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // An empty value easily comes from an unset shell variable, as in --folder
                   // "$DIR", and is refused rather than stored.
                   if (text.empty()) return Refused("a folder", text);
                   if (o) o->folder = text;
                   return {};
                 }});
    // One option per row of the keying table, each writing the slot of Options::keying with the
    // row's index. A row added to that table gets its option, range check and help here without
    // further code.
    for (std::size_t k = 0; k < kKeyingValueCount; ++k) {
      const KeyingValue& v = kKeyingValues[k];
      std::string help = v.flag.help;
      // A default that the flag itself would refuse is left out of the help, since the user could
      // not type it.
      if (v.flag.Takes(v.default_value)) help += " (default " + FormatNumber(v.default_value) + ")";
      s.push_back(NumberOption(v.flag, help, kKeyingCommands | kKeying | kCwdaemon,
                               [k](Options* o, double value) { o->keying[k] = value; }));
    }
    std::vector<std::string> formats;
    std::string format_list;
    // Collects the names both as a list of choices and as a phrase, "a, b or c". The last format
    // is recognised by its value, so a format must not appear twice in kAudioFormats.
    for (const AudioFormat f : kAudioFormats) {
      formats.emplace_back(FormatName(f));
      format_list += (format_list.empty() ? "" : f == kAudioFormats[std::size(kAudioFormats) - 1]
                                                     ? " or "
                                                     : ", ") +
                     formats.back();
    }
    s.push_back({"--format", "NAME", format_list + " (default: OUTPUT's extension, else wav)",
                 kRender, ValueKind::kChoice, formats,
                 [format_list](const std::string& text, Options* o) -> std::string {
                   // FormatFromName decides what is accepted; the phrase built above serves the
                   // help and the refusal.
                   const auto format = FormatFromName(text);
                   if (!format) return Refused(format_list, text);
                   if (o) o->format = format;
                   return {};
                 }});
    s.push_back(NumberOption(kQualityFlag,
                             "quality of Ogg, Opus and MP3, 0 (smallest) to 1 (best); default " +
                                 FormatNumber(kDefaultQuality),
                             kRender, [](Options* o, double v) { o->quality = v; }));
    s.push_back(Switch("--speak",
                       "each character, group or word followed by its spoken form (espeak-ng), "
                       "kana in Japanese: for head copy",
                       kRender | kPlay, &Options::speak));
    s.push_back({"--speak-delay", "MS",
                 "with --speak: the silence between a code and its spoken form, ms (" +
                     std::to_string(kMinSpeakDelayMs) + " to " + std::to_string(kMaxSpeakDelayMs) +
                     "; default " + std::to_string(kDefaultSpeakDelayMs) + ")",
                 kRender | kPlay, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   const auto v = ParseWhole(text, kMinSpeakDelayMs, kMaxSpeakDelayMs);
                   if (!v) {
                     return Refused("a whole number from " + std::to_string(kMinSpeakDelayMs) +
                                        " to " + std::to_string(kMaxSpeakDelayMs),
                                    text);
                   }
                   if (o) o->speak_delay_ms = static_cast<int>(*v);
                   return {};
                 }});
    // The choices come from the table of units, but the value name, the help and the refusal spell
    // the three words by hand, so a new unit means changing those as well.
    std::vector<std::string> units;
    for (const SpeakUnitName& n : kSpeakUnitNames) units.emplace_back(n.stored);
    s.push_back({"--speak-unit", "char|group|word",
                 "with --speak: what is spoken after its code: each character, each group "
                 "(spelled) or each word (default char)",
                 kRender | kPlay, ValueKind::kChoice, units,
                 [](const std::string& text, Options* o) -> std::string {
                   const auto unit = SpeakUnitFromName(text);
                   if (!unit) return Refused("char, group or word", text);
                   if (o) o->speak_unit = *unit;
                   return {};
                 }});
    s.push_back({"--title", "TEXT", "the title tag (default: INPUT's name)", kRender,
                 ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // Any text is accepted, an empty one included.
                   if (o) o->title = text;
                   return {};
                 }});
    std::vector<std::string> presets;
    std::string preset_list;
    // The hyphenated names serve as choices and in the help, so that what is suggested can be
    // typed without quotes.
    for (const ConditionsPreset& p : ConditionsPresets()) {
      presets.push_back(PresetFlagName(p.name));
      preset_list += (preset_list.empty() ? "" : ", ") + presets.back();
    }
    s.push_back({"--conditions", "PRESET",
                 "band conditions from a preset: " + preset_list +
                     " (or as the window names them, \"weak and fading\"); the flags below "
                     "change it further",
                 kKeyingCommands, ValueKind::kChoice, presets,
                 [preset_list](const std::string& text, Options* o) -> std::string {
                   for (const ConditionsPreset& p : ConditionsPresets()) {
                     // Either spelling matches, but the preset's own name is what gets stored:
                     // both "weak-and-fading" and "weak and fading" end up as "weak and fading".
                     if (text != PresetFlagName(p.name) && text != p.name) continue;
                     // Kept in a field apart from Options::conditions, so a preset and the single
                     // condition flags do not overwrite each other here, whichever comes first on
                     // the command line.
                     if (o) o->preset = std::string(p.name);
                     return {};
                   }
                   return Refused(preset_list, text);
                 }});
    for (std::size_t k = 0; k < kConditionValueCount; ++k) {
      // A row whose flag is null has no option; ConditionOption would otherwise build a name from
      // a null pointer.
      if (kConditionValues[k].flag) s.push_back(ConditionOption(k));
    }
    s.push_back({"--fist", "PERCENT|straight|bug",
                 "an imperfect fist: every length varied by PERCENT (0 to " +
                     FormatNumber(kMaxFistSpreadPercent) + "), or a straight key or a bug at " +
                     FormatNumber(kDefaultHandSpreadPercent) +
                     " % (straight:PERCENT, bug:PERCENT for another); default 0, steady",
                 kKeyingCommands | kKeying, ValueKind::kChoice, {"straight", "bug"},
                 [](const std::string& text, Options* o) -> std::string {
                   // ParseFist also takes the "straight:PERCENT" and "bug:PERCENT" forms, which
                   // the two listed choices do not show.
                   const auto fist = ParseFist(text);
                   if (!fist) {
                     return Refused("a percentage from 0 to " + FormatNumber(kMaxFistSpreadPercent) +
                                        ", 'straight' or 'bug' (with ':PERCENT')",
                                    text);
                   }
                   if (o) o->fist = fist;
                   return {};
                 }});
    s.push_back(Switch("--list", "print the lesson order instead of groups", kLesson, &Options::list));
    s.push_back(Switch("--wabun",
                       "the kana: their order instead of the Koch order (lesson), decoded in "
                       "place of the letters of the same code (decode-keying, decode-audio, listen)",
                       kLesson | kDecodeKeying | kDecodeAudio | kListen, &Options::wabun));
    s.push_back({"--pitch", "HZ", "decode only the tone at this pitch, Hz (200 to 3000; default: every signal found)",
                 kDecodeAudio,
                 ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   const auto v = ParseNumber(text);
                   // Both ends of the range are allowed.
                   if (!v || *v < kLowestPitchHz || *v > kHighestPitchHz) {
                     return Refused("a number from " + FormatNumber(kLowestPitchHz) + " to " +
                                        FormatNumber(kHighestPitchHz),
                                    text);
                   }
                   // Stored as an optional: TakeDecodeAudio tells from its presence whether a
                   // pitch was asked for.
                   if (o) o->pitch = v;
                   return {};
                 }});
    s.push_back(Switch("--all", "every signal found, a line each, not only the strongest",
                       kDecodeAudio | kListen, &Options::all));
    s.push_back({"--channel", "N", "the channel of the file decoded, from 1 (default 1)", kDecodeAudio,
                 ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // Channels are counted from 1 for the user. The bound is fixed, as the file has
                   // not been opened at this point and its number of channels is not known.
                   const auto v = ParseWhole(text, 1, 64);
                   if (!v) return Refused("a whole number from 1 to 64", text);
                   if (o) o->channel = static_cast<int>(*v);
                   return {};
                 }});
    s.push_back({"--device", "NAME",
                 "the sound input: its name, or a part of it (default: the system's default input)",
                 kListen, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   if (text.empty()) return Refused("a sound input's name", text);
                   if (o) o->device = text;
                   return {};
                 }});
    // The default in the help is read from a fresh Options, so it cannot drift from the value used
    // when the option is absent.
    s.push_back({"--groups", "K",
                 "number of groups (default " + std::to_string(Options{}.groups) + ", up to " +
                     std::to_string(kMaxGroups) + ")",
                 kLesson, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   const auto v = ParseWhole(text, 1, kMaxGroups);
                   if (!v) return Refused("a whole number from 1 to " + std::to_string(kMaxGroups), text);
                   if (o) o->groups = static_cast<int>(*v);
                   return {};
                 }});
    s.push_back({"--group-size", "G",
                 "characters a group (default " + std::to_string(Options{}.group_size) +
                     ", up to " + std::to_string(kMaxGroupSize) + "), or 'random' for 2 to 7",
                 kLesson, ValueKind::kChoice, {"random"},
                 [](const std::string& text, Options* o) -> std::string {
                   // 'random' is stored in the same int as kRandomGroupSize. It bypasses the range
                   // check, so that constant need not lie between 1 and kMaxGroupSize, and code
                   // that reads group_size has to test for it before using it as a length.
                   const auto v = text == "random" ? std::optional<std::int64_t>(kRandomGroupSize)
                                                   : ParseWhole(text, 1, kMaxGroupSize);
                   if (!v) {
                     return Refused("a whole number from 1 to " + std::to_string(kMaxGroupSize) +
                                        " or 'random'",
                                    text);
                   }
                   if (o) o->group_size = static_cast<int>(*v);
                   return {};
                 }});
    s.push_back({"--calls", "FILE",
                 "run: a file of calls, one a line (default: the settings' file of calls, else "
                 "generated calls)",
                 kRun, ValueKind::kFile, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // Just the path is stored; nothing here opens the file, so a missing one is not
                   // noticed while parsing.
                   if (o) o->calls = text;
                   return {};
                 }});
    s.push_back({"--count", "N",
                 "run: calls in the run (default " + std::to_string(kRunCalls) + ", up to " +
                     std::to_string(kMaxRunCalls) + ")",
                 kRun, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   const auto v = ParseWhole(text, 1, kMaxRunCalls);
                   if (!v) {
                     return Refused("a whole number from 1 to " + std::to_string(kMaxRunCalls), text);
                   }
                   if (o) o->count = static_cast<int>(*v);
                   return {};
                 }});
    s.push_back({"--seed", "S",
                 "the same seed gives the same groups (lesson), the calls (run), the same band "
                 "conditions (render, play) and fist (keying; default the settings file's, else " +
                     std::to_string(kDefaultConditionsSeed) + ")",
                 kLesson | kKeyingCommands | kKeying, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // The limit in the message is 2^64 - 1, the largest value of the unsigned type.
                   const auto v = ParseSeed(text);
                   if (!v) return Refused("a whole number from 0 to 18446744073709551615", text);
                   // Seed 0 is a valid choice; the optional keeps it distinct from no seed given.
                   if (o) o->seed = v;
                   return {};
                 }});
    s.push_back({"--key-line", "PORT",
                 "key a transmitter by a serial port's DTR (RTS with --key-with rts) as the tones "
                 "sound, the other line its PTT (default: no key line)",
                 kKeyLineCommands, ValueKind::kFile, {},
                 [](const std::string& text, Options* o) -> std::string {
                   if (text.empty()) return Refused("a serial port", text);
                   if (o) o->key_line = text;
                   return {};
                 }});
    s.push_back({"--key-with", "dtr|rts", "the key line's line that keys (default dtr)",
                 kKeyLineCommands, ValueKind::kChoice, {"dtr", "rts"},
                 [](const std::string& text, Options* o) -> std::string {
                   const auto line = ModemLineFromWord(text);
                   if (!line) return Refused("'dtr' or 'rts'", text);
                   // The choice of two lines is reduced to a bool: true for rts, false for dtr.
                   if (o) o->key_with_rts = *line == ModemLine::kRts;
                   return {};
                 }});
    s.push_back(Switch("--no-ptt", "the key line switches no PTT", kKeyLineCommands, &Options::no_ptt));
    // Builds the two PTT timing options, which differ in name, help, default and the field they
    // fill. def appears only in the help; the value used when the option is absent is the one
    // Options starts with.
    const auto ptt_ms = [](const char* name, const char* help, int def, int Options::*field) {
      return OptionDecl{name, "MS",
                        std::string(help) + " (0 to " + std::to_string(kMaxPttMs) + "; default " +
                            std::to_string(def) + ")",
                        kKeyLineCommands, ValueKind::kOther, {},
                        [field](const std::string& text, Options* o) -> std::string {
                          const auto v = ParseWhole(text, 0, kMaxPttMs);
                          if (!v) return Refused("a whole number from 0 to " + std::to_string(kMaxPttMs), text);
                          if (o) o->*field = static_cast<int>(*v);
                          return {};
                        }};
    };
    s.push_back(ptt_ms("--ptt-lead", "the PTT on before the first key down, ms", kDefaultPttLeadMs,
                       &Options::ptt_lead_ms));
    s.push_back(ptt_ms("--ptt-tail", "the PTT held after the last key up, ms", kDefaultPttTailMs,
                       &Options::ptt_tail_ms));
    s.push_back({"--rig", "MODEL",
                 "key by the radio's own keyer through Hamlib: the rig's model number (rigctl -l "
                 "lists them), with --rig-port; the sound output stays silent",
                 kPlay, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // The upper bound has eight digits and so fits an int, which makes the cast
                   // below lossless.
                   const auto v = ParseWhole(text, 1, 99999999);
                   if (!v) return Refused("a Hamlib model number", text);
                   if (o) o->rig_model = static_cast<int>(*v);
                   return {};
                 }});
    s.push_back({"--rig-port", "PORT", "the rig's port for --rig (/dev/ttyUSB0)", kPlay,
                 ValueKind::kFile, {},
                 [](const std::string& text, Options* o) -> std::string {
                   if (text.empty()) return Refused("a port", text);
                   if (o) o->rig_port = text;
                   return {};
                 }});
    s.push_back({"--rigctld", "HOST[:PORT]",
                 "key by the radio's own keyer through a running rigctld (port 4532 unless given)",
                 kPlay, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // A leading colon means a port without a host: ":4532" is refused, while
                   // "shack" and "shack:4532" pass. The port itself is not checked here.
                   if (text.empty() || text.front() == ':') return Refused("a host, with :PORT if not 4532", text);
                   if (o) o->rigctld = text;
                   return {};
                 }});
    s.push_back({"--port", "N",
                 "the UDP port to listen on (default " + std::to_string(kCwdaemonPort) + ")",
                 kCwdaemon, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // Port 0 is excluded because it asks the system to pick any free port, and a
                   // logger would not know which one.
                   const auto v = ParseWhole(text, 1, 65535);
                   if (!v) return Refused("a whole number from 1 to 65535", text);
                   if (o) o->listen_port = static_cast<int>(*v);
                   return {};
                 }});
    s.push_back({"--listen", "ADDRESS",
                 "the IPv4 address to listen on (default 127.0.0.1, this machine only; 0.0.0.0 "
                 "for every network)",
                 kCwdaemon, ValueKind::kOther, {},
                 [](const std::string& text, Options* o) -> std::string {
                   // inet_pton returns 1 only for a well-formed dotted address, so a host name
                   // such as "localhost" is refused. The converted address is thrown away and the
                   // text is kept.
                   in_addr a{};
                   if (inet_pton(AF_INET, text.c_str(), &a) != 1) return Refused("an IPv4 address", text);
                   if (o) o->listen_address = text;
                   return {};
                 }});
    s.push_back(Switch("--allow-exit", "a client's exit request ends the server (else refused)",
                       kCwdaemon, &Options::allow_exit));
    s.push_back(Switch("--json", "print the result as a JSON object",
                       kScore | kDecodeKeying | kDecodeAudio, &Options::json));
    return s;
  }();
  return declared;
}

// The options that apply to every command, and without one.
struct GlobalOption {
  const char* name;
  const char* help;
  // The bool in Options that ParseOptions sets when the flag was counted at least once and clears
  // otherwise.
  bool Options::*field;
};
// Declared on the main application rather than on each command; the commands' fallthrough lets
// them be typed after a command's name as well.
constexpr GlobalOption kGlobalOptions[] = {
    {"--verbose", "say which code table and settings are used", &Options::verbose},
    {"--version", "show the version and exit", &Options::version},
};
// Not a row above because CLI11 handles help itself, through set_help_flag; the constant is for
// DeclaredCommandLine.
constexpr const char* kHelpOption = "--help";

// "render, play and lesson": the commands of a set, as a message says them.
std::string CommandList(unsigned commands) {
  // Names are collected first because the separator depends on how many there are. They follow the
  // order of Commands(), whatever the bit values.
  std::vector<std::string> names;
  for (const CommandDecl& c : Commands()) {
    if (commands & c.bit) names.emplace_back(c.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // For kKeyLineCommands this gives "play, run and cwdaemon"; with two names the second gets "
    // and " at once, and a single name stands alone.
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

// Searches the options of all commands, so that ParseOptions can tell an option of another command
// from one that does not exist. Null means unknown; otherwise the pointer stays valid, as the list
// is static and constant.
const OptionDecl* FindOption(const std::string& name) {
  for (const OptionDecl& o : AllOptions()) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

constexpr const char* kProgram = "vellicord-cli";
constexpr std::size_t kHelpColumn = 24;  // where the help of an option or command starts
// Less the help column this leaves 79 - 24 = 55 characters for each line of help.
constexpr std::size_t kHelpWidth = 79;

// Text broken into lines that fit beside the help column (the formatter
// indents every line after a line break).
std::string Wrapped(const std::string& text) {
  std::string out;
  std::size_t column = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - at;
    // The 1 is the space before the word. With column at 50, a word of four letters ends at 55 and
    // stays, while one of five would reach 56 and starts a new line. Testing column > 0 prevents a
    // break before the very first word.
    if (column > 0 && column + 1 + length > kHelpWidth - kHelpColumn) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out.append(text, at, length);
    column += length;
    // Steps over the space. After the last word this passes the end of the text, which ends the
    // loop.
    at = end + 1;
  }
  return out;
}

// The usage lines of the help: the command's own, or every command's.
class UsageFormatter : public CLI::Formatter {
 public:
  // CLI11 calls this for the main application, which has no parent and shows every row, and for a
  // command, which shows just the row of its name.
  std::string make_usage(const CLI::App* app, std::string) const override {
    std::string text;
    for (const CommandDecl& c : Commands()) {
      if (app->get_parent() != nullptr && app->get_name() != c.name) continue;
      std::string usage = c.usage;
      // Gives each further usage line the program's name too. The pattern is a line break and
      // seven spaces, 8 characters, so adding 8 lands where the command's name starts, and the
      // next search continues beyond this match.
      for (std::size_t at = 0; (at = usage.find("\n       ", at)) != std::string::npos;) {
        at += 8;
        usage.insert(at, std::string(kProgram) + " ");
      }
      // "Usage: " is seven characters wide, as is the indent of the other lines, so the commands
      // line up.
      text += (text.empty() ? "Usage: " : "       ") + std::string(kProgram) + " " + usage + "\n";
    }
    if (app->get_parent() == nullptr) {
      text += "       " + std::string(kProgram) + " COMMAND --help\n";
    }
    return text;
  }
};

// Broken into lines by hand, since Wrapped is not applied to it.
constexpr const char* kFooter =
    "Texts are UTF-8 (a Shift-JIS file is decoded as such); INPUT may be - for standard\n"
    "input. By default the code table is ./Vellicord.dat and the speed, ratios, ramps,\n"
    "tone and band conditions are those of ./Vellicord.ini, as the desktop program uses\n"
    "them; without them, those of the desktop program's data folder\n"
    "(${XDG_DATA_HOME:-~/.local/share}/vellicord), and the shipped code table.";

// The declared command line, built over options: each option, once parsed,
// is taken into it by the caller (ParseOptions), so that every value passes
// through its option's own check.
struct Parser {
  CLI::App app{"Keys texts in Morse code: into audio files, live, and as practice.", kProgram};
  // In the order of Commands(), so that one index finds a command both here and in operands.
  std::vector<std::pair<CLI::App*, const CommandDecl*>> commands;
  // Sized before the constructor body runs and not resized later: CLI11 holds a reference to each
  // inner vector as the target of that command's operands.
  std::vector<std::vector<std::string>> operands{Commands().size()};  // by command, in Commands() order
  // One entry for each pair of command and option, so an option shared by three commands appears
  // three times with the same declaration.
  std::vector<std::pair<CLI::Option*, const OptionDecl*>> options;
  std::vector<std::pair<CLI::Option*, const GlobalOption*>> globals;

  Parser() {
    auto formatter = std::make_shared<UsageFormatter>();
    formatter->column_width(kHelpColumn);
    formatter->label("Subcommands", "Commands");
    // Formatter, footer and help flag are set before the commands are added, because a CLI11
    // subcommand inherits them from its parent at the moment it is created.
    app.formatter(formatter);
    // Arguments CLI11 does not know are collected instead of raising an error, which lets
    // ParseOptions say which commands an option belongs to.
    app.allow_extras();
    app.footer(kFooter);
    app.set_help_flag("-h,--help", "show this help, or a command's, and exit");
    // The flags are bound to no variable; ParseOptions reads how often each one was given.
    for (const GlobalOption& g : kGlobalOptions) globals.emplace_back(app.add_flag(g.name)->description(g.help), &g);
    for (std::size_t i = 0; i < Commands().size(); ++i) {
      const CommandDecl& c = Commands()[i];
      CLI::App* sub = app.add_subcommand(c.name, Wrapped(c.summary));
      sub->group("Commands");
      // What a command does not recognise is passed up to the main application. This makes
      // --verbose work after the command's name and gathers the leftovers in app.remaining(),
      // where ParseOptions looks for them.
      sub->fallthrough();
      sub->allow_extras();
      commands.emplace_back(sub, &c);
      for (const OptionDecl& decl : AllOptions()) {
        if (!(decl.commands & c.bit)) continue;
        CLI::Option* opt;
        if (decl.value_name.empty()) {
          opt = sub->add_flag(decl.name)->description(Wrapped(decl.help));
        } else {
          // The value is not bound to a variable, just checked: take gets a null Options here, and
          // storing waits until the chosen command is known. TakeLast lets an option be repeated,
          // with the last value counting.
          opt = sub->add_option(decl.name)
                    ->description(Wrapped(decl.help))
                    ->type_name(decl.value_name)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                    ->check(CLI::Validator(
                        [&decl](std::string& text) { return decl.take(text, nullptr); }, ""));
        }
        options.emplace_back(opt, &decl);
      }
      // A name without dashes makes this a positional argument in CLI11, and the empty group hides
      // it from the help, where the usage line already names the operands.
      sub->add_option("operands", operands[i], "")->group("");  // checked by the command's rule
    }
  }
};

// "--wpm: takes ..." as CLI11 words a failed check: the option's name and
// the rest.
std::pair<std::string, std::string> NameAndReason(const std::string& what) {
  // Splits at the first ": ", so a later one inside the reason stays there. Without any, the name
  // is empty and the whole message becomes the reason.
  const std::size_t colon = what.find(": ");
  if (colon == std::string::npos) return {"", what};
  return {what.substr(0, colon), what.substr(colon + 2)};
}

}  // namespace

// Returns true with *out filled, or false with *error set and *out untouched, since all work is
// done on a local Options. Help and version requests also count as success and return early with
// their flag set, without operands being checked.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  // Declared once a thread; CLI11 clears an application's results when it
  // parses again. The operands' vectors are ours to clear.
  thread_local Parser parser;
  // Otherwise a call without operands could still see those of the call before it on the same
  // thread.
  for (std::vector<std::string>& operands : parser.operands) operands.clear();
  Options o;
  // This overload of CLI11's parse takes the arguments from the back of the vector, so it expects
  // them in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  const CommandDecl* chosen = nullptr;
  std::size_t chosen_index = 0;
  // Run after parsing, and also from the help handler, because CLI11 marks a command as parsed
  // while it goes through the arguments.
  auto find_chosen = [&] {
    for (std::size_t i = 0; i < parser.commands.size(); ++i) {
      if (parser.commands[i].first->parsed()) {
        chosen = parser.commands[i].second;
        chosen_index = i;
      }
    }
  };
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // With a command named, as in "render --help", its own help is shown; otherwise the general
    // one.
    find_chosen();
    o.help = true;
    o.help_text = chosen ? parser.commands[chosen_index].first->help() : parser.app.help();
    *out = o;
    return true;
  } catch (const CLI::ValidationError& e) {
    // This handler and the next must stay ahead of the one for ParseError, the base class of both,
    // which would otherwise catch them. The message is rebuilt as "option --channel takes a whole
    // number from 1 to 64, not '65'".
    const auto [name, reason] = NameAndReason(e.what());
    *error = "option " + name + " " + reason;
    return false;
  } catch (const CLI::ArgumentMismatch& e) {
    *error = "option " + NameAndReason(e.what()).first + " needs a value";
    return false;
  } catch (const CLI::ParseError& e) {
    *error = std::string(e.what()) + " (see --help)";
    return false;
  }
  find_chosen();
  for (const auto& [opt, g] : parser.globals) o.*(g->field) = opt->count() > 0;
  // Goes through the leftovers in the order given and stops at the first one that can be explained
  // as an error.
  for (const std::string& extra : parser.app.remaining()) {
    // A lone "-" means standard input and is an operand, hence the length test.
    const bool option = extra.size() > 1 && extra[0] == '-';
    if (!option) {
      // It is added to the operands further down, so that the rule sees the true count.
      if (chosen) continue;  // an operand too many: the command's rule says so
      *error = "unknown command '" + extra + "' (see --help)";
      return false;
    }
    // "--pitch=700" is looked up as "--pitch"; without '=', find returns npos and the whole text
    // is the name.
    const std::string name = extra.substr(0, extra.find('='));
    const OptionDecl* decl = FindOption(name);
    if (!decl) {
      *error = "unknown option " + name + " (see --help)";
      return false;
    }
    // An option of the chosen command is left over when it was typed before the command's name,
    // where only the main application's flags are known. With no command at all, the same advice
    // applies.
    if (!chosen || (decl->commands & chosen->bit)) {
      *error = "option " + name + " applies to " + CommandList(decl->commands) +
               ": give it after the command's name";
      return false;
    }
    *error = "option " + name + " applies to " + CommandList(decl->commands) + ", not to " +
             chosen->name;
    return false;
  }
  // Tested before the missing command, so that --version works alone; unknown options have been
  // refused by then.
  if (o.version) {
    *out = o;
    return true;
  }
  if (!chosen) {
    *error = "no command given (see --help)";
    return false;
  }
  o.command = chosen->name;
  for (const auto& [opt, decl] : parser.options) {
    // The list covers every command, so entries that were not given or do not belong to the chosen
    // one are passed over.
    if (opt->count() == 0 || !(decl->commands & chosen->bit)) continue;
    const std::vector<std::string>& given = opt->results();
    // The second call of take, this time storing. Its result is ignored because the validator has
    // already accepted the value. Options are stored in the order they are declared, not as typed.
    decl->take(given.empty() ? std::string() : given.back(), &o);
  }
  std::vector<std::string> operands = parser.operands[chosen_index];
  // Whatever is still left over is an operand, since a leftover option has returned with an error
  // above.
  for (const std::string& extra : parser.app.remaining()) operands.push_back(extra);
  // Must come after the option loop: the rules for lesson and decode-audio read list, pitch and
  // all.
  if (!chosen->take_operands(*chosen, operands, &o, error)) return false;
  *out = o;
  return true;
}

// Builds a parser of its own instead of using the thread's, and only asks it for the general help.
std::string UsageText() { return Parser().app.help(); }

// Describes the commands and options as plain data, without involving CLI11. It walks the same
// rows as Parser, so a new row shows up in both.
CommandLineDeclaration DeclaredCommandLine() {
  CommandLineDeclaration d;
  for (const CommandDecl& c : Commands()) {
    DeclaredCommand command{c.name, {}, c.operand_files, {}};
    for (const char* operand : c.operands) command.operands.emplace_back(operand);
    for (const OptionDecl& o : AllOptions()) {
      if (o.commands & c.bit) {
        // The second member says whether the option takes a value, which a non-empty value name
        // implies.
        command.options.push_back({o.name, !o.value_name.empty(), o.kind, o.choices});
      }
    }
    d.commands.push_back(std::move(command));
  }
  // Added by hand, as it has no row in kGlobalOptions. The global options are all switches, so
  // none takes a value or has choices.
  d.global_options.push_back({kHelpOption, false, ValueKind::kOther, {}});
  for (const GlobalOption& g : kGlobalOptions) {
    d.global_options.push_back({g.name, false, ValueKind::kOther, {}});
  }
  return d;
}

}  // namespace vellicord::cli
