// Command-line options of vellicord-cli and the keying values they give.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "conditions/band_conditions.h"
#include "conditions/condition_values.h"
#include "model/keying.h"
#include "model/keying_values.h"
#include "model/settings_names.h"
#include "model/spoken_answers.h"
#include "drills/callsign_run.h"
#include "practice/practice_session.h"
#include "radio/cwdaemon_protocol.h"
#include "radio/serial_key_line.h"
#include "render/audio_format.h"

namespace vellicord::cli {

// Limits of the lesson command's numbers.
inline constexpr int kMaxGroups = 10000;
inline constexpr int kMaxGroupSize = 100;

struct Options {
  // "render", "play", "lesson", "score", "decode-keying", "decode-audio",
  // "keying", "run", "listen", "cwdaemon", or empty with --help/--version.
  std::string command;
  // render, play, decode-keying, decode-audio: a file, or "-" for standard input; score:
  // the sent text; keying: the text itself, or "-" for standard input.
  std::string input;
  std::string output;   // render: the audio file
  std::string copied;   // score: the copy, a file or "-"
  bool json = false;    // score, decode-keying, decode-audio --json
  // lesson: --list, or lesson N (0 with --list).
  bool list = false;
  int lesson = 0;
  bool wabun = false;  // lesson: the kana order; decode-keying, decode-audio: the kana decoded
  std::optional<double> pitch;  // decode-audio: the tone's pitch, Hz; found when empty
  bool all = false;             // decode-audio, listen: every signal, a line each
  int channel = 1;              // decode-audio: the file's channel decoded, from 1
  std::string device;           // listen: the sound input's name; empty: the default
  int groups = kDefaultGroups;
  int group_size = kDefaultGroupSize;  // kRandomGroupSize (0) for --group-size random
  // lesson: the groups'; render, play: the band conditions'; keying: the fist's.
  std::optional<std::uint64_t> seed;
  // run: the file of calls (else the settings', else generated) and how many.
  std::optional<std::filesystem::path> calls;
  int count = kRunCalls;
  std::filesystem::path table = kCodeTableFileName;
  std::filesystem::path settings = kSettingsFileName;
  bool table_given = false;
  bool settings_given = false;
  // --folder: the data folder to use instead of the user's (see
  // model/data_folder.h).
  std::optional<std::filesystem::path> folder;
  bool help = false;
  std::string help_text;  // with help: the help of the command given, or of the program
  bool version = false;
  bool verbose = false;
  // The keying flags' values, one for each row of kKeyingValues (--wpm,
  // --tone, ...): the override of that value, or empty.
  std::array<std::optional<double>, kKeyingValueCount> keying{};
  // The band-condition flags (--snr, --bandwidth, ...), one for each row of
  // kConditionValues: empty when the flag was not given, else the value
  // given, itself empty for 'off'.
  std::array<std::optional<std::optional<double>>, kConditionValueCount> conditions{};
  std::optional<Fist> fist;            // --fist (render, play, keying)
  std::optional<std::string> preset;   // --conditions: a preset's name
  // render: --format, else the output's extension, else WAV.
  std::optional<AudioFormat> format;
  std::optional<double> quality;     // 0 to 1, lossy formats only
  std::optional<std::string> title;  // the file's title tag
  // render --speak: the spoken answers; their delay and unit when given
  // (only with --speak).
  bool speak = false;
  std::optional<int> speak_delay_ms;
  std::optional<SpeakUnit> speak_unit;
  // play, run, cwdaemon: the serial port whose DTR (RTS with key_with_rts)
  // keys a transmitter, the other line its PTT (none with no_ptt).
  std::optional<std::string> key_line;
  bool key_with_rts = false;
  bool no_ptt = false;
  int ptt_lead_ms = kDefaultPttLeadMs;
  int ptt_tail_ms = kDefaultPttTailMs;
  // play: the radio's own keyer through Hamlib, a rig by model and port, or
  // a running rigctld by host[:port].
  std::optional<int> rig_model;
  std::optional<std::string> rig_port;
  std::optional<std::string> rigctld;
  // cwdaemon: where it listens, and whether a client may end it.
  int listen_port = kCwdaemonPort;
  std::string listen_address = "127.0.0.1";
  bool allow_exit = false;
};

// The format render writes: --format, else the one the output's extension
// names, else WAV.
AudioFormat OutputFormat(const Options& options);

// A number as the command line's messages and help show it ("%g").
std::string FormatNumber(double v);

// The keying flag's value for member, or empty when not given.
std::optional<double> KeyingFlag(const Options& options, double KeyingParameters::*member);

// Where the code table and the settings come from unless --table and
// --settings name them: the working folder's Vellicord.dat when there is one,
// else the one in data_folder (the desktop program's), else shipped_table;
// the working folder's Vellicord.ini, else the one in data_folder, else none
// (the defaults). With --folder, data_folder is that folder and its files
// come before the working folder's. Sets options->table and
// options->settings and returns what --verbose says about the choice, one
// line each.
std::string ChooseDataFiles(Options* options, const std::filesystem::path& data_folder,
                            const std::filesystem::path& shipped_table);

// The tone and timing values to key with: the settings file's, derived as
// the desktop program derives them at start-up, then the options' overrides.
// False with *error when the settings file given cannot be read or an
// override gives no valid length. *values, when given, gets the parameters
// keying was made from (the speed and effective speed for a comment tag).
bool ResolveKeying(const Options& options, KeyingCopy* keying, std::string* error,
                   KeyingParameters* values = nullptr);

// The band conditions to key under: the settings file's (ResolveKeying has
// checked that it can be read), replaced by --conditions' preset (the seed
// stays), then the flags' overrides.
BandConditions ResolveConditions(const Options& options);

}  // namespace vellicord::cli
