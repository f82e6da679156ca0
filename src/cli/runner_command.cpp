/*
 * Builds one run setup from the settings and the flags, then drives it either from a script, with
 * the sound going to a wave file, or from the terminal, with the sound played live. SetUp must
 * succeed first: it tries the setup once, and both paths then make their own session from it. In
 * both, what the operator sends passes through Expanded, and contacts gather in a vector of
 * LogEntry. That log is at last checked against what the run's stations logged, printed, and
 * written as a JSON record if --log is given.
 */
#include "cli/runner_command.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

#include "cli/json_text.h"
#include "cli/live_send.h"
#include "runner/macros.h"
#include "runner/run_settings.h"
#include "model/atomic_file.h"
#include "model/profile.h"
#include "model/seed.h"
#include "model/text_file.h"
#include "render/wave_file_sink.h"
#include "runner/live_run.h"
#include "playback/portaudio_device.h"

namespace vellicord::cli {

namespace {

// Gives back the exit code 1, so a caller can print and leave in one statement; WriteRecord and
// the end of RunLive use it for the message alone.
int Fail(const std::string& message) {
  std::cerr << "vellicord-cli: " << message << "\n";
  return 1;
}

// Changes a to z only, whatever the locale; other bytes, those of UTF-8 text included, pass
// unchanged.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// What the run sends by: the macros' texts and the operator's exchange, as
// the settings' [RUNNER] section keeps them.
struct Sending {
  MacroTexts macros;
  std::string exchange;
};

// The words F1 to F8 (any case) as their macros' texts, the rest as written;
// then the names put in.
std::string Expanded(std::string_view text, const MacroTexts& macros, const MacroValues& values) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    // Cuts at single spaces. Two spaces in a row give an empty word, which is dropped below, so
    // the words come out one space apart.
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string word = Upper(text.substr(at, end - at));
    std::string put = word;
    // Exactly two characters: "f3" becomes "F3", and '3' - '1' = 2 picks the third text. "F9" and
    // "F10" stay ordinary words.
    if (word.size() == 2 && word[0] == 'F' && word[1] >= '1' && word[1] <= '8') {
      put = macros[static_cast<std::size_t>(word[1] - '1')];
    }
    if (!put.empty()) out += (out.empty() ? "" : " ") + put;
    at = end + 1;
  }
  // The names are put in after the words are joined, so a $ name typed by hand is expanded just as
  // one inside a macro.
  return ExpandMacro(out, values);
}

// The run: the settings' [RUNNER] choice (as the desktop program's runner
// page keeps it) with the flags' changes, keyed at the keying values under
// the band conditions.
bool SetUp(const Options& options, const CodeTable& table, RunSessionSetup* setup, Sending* sending,
           std::string* error) {
  KeyingCopy keying;
  KeyingParameters values;
  // On this failure, as on the one further down, *setup and *sending are left untouched and only
  // *error is to be read.
  if (!ResolveKeying(options, &keying, error, &values)) return false;
  const BandConditions band = ResolveConditions(options);
  // The settings come first and each flag given then replaces its value, so this order must stay.
  RunnerSettings chosen = ReadRunnerSettings(ProfileFile(options.settings));
  if (options.contest) chosen.contest = *options.contest;
  if (options.mode) chosen.mode = *options.mode;
  if (options.activity) chosen.activity = *options.activity;
  if (options.minutes) chosen.minutes = *options.minutes;
  if (options.my_call) chosen.my_call = *options.my_call;
  // The flag can only turn this on; without it the settings' choice stands.
  if (options.qsk) chosen.qsk = true;
  // The speed is rounded before it is held to the limits, so 24.6 counts as 25 wpm.
  const int wpm = std::clamp(static_cast<int>(std::lround(values.Speed)), kMinSpeedWpm, kMaxSpeedWpm);
  // --wpm is the callers' speed too; else the settings' callers' speed.
  if (KeyingFlag(options, &KeyingParameters::Speed)) chosen.wpm = wpm;
  RunSessionSetup s;
  // Without --seed one is drawn here, once. The band below takes the same seed, and it is shown
  // and recorded, so that a drawn run can be asked for again.
  s.run = chosen.Setup(options.seed.value_or(DrawSeed()));
  // With no noise level set, the callers are drawn around the sound's reference level instead.
  s.run.callers.snr_db = band.snr_db.value_or(s.sound.reference_snr_db);
  s.run.callers.bandwidth_hz = band.bandwidth_hz;
  s.sound.band = band;
  s.sound.band.seed = s.run.seed;
  s.sound.tone_hz = keying.Tone;
  s.sound.sidetone_hz = keying.Tone;
  s.operator_wpm = wpm;
  s.operator_keying = keying;
  std::vector<std::string> problems;
  // A trial: the session made here is dropped. It brings setup problems out before a script is
  // read or the sound output opened, and RunScripted relies on it when it uses its own session
  // without a test.
  if (!RunSession::Make(s, table, &problems)) {
    *error = problems.empty() ? "the run cannot be made" : problems.front();
    return false;
  }
  *setup = s;
  *sending = {chosen.macros, chosen.exchange};
  return true;
}

// Fixed decimals, never an exponent: 0.26 gives "0.3" at one decimal. A text of more than 47
// characters would be cut to fit the buffer.
std::string Number(double v, int decimals = 1) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The exchange as a JSON array of strings; an empty exchange gives "[]".
std::string Fields(const Exchange& e) {
  std::string out = "[";
  for (std::size_t i = 0; i < e.size(); ++i) out += (i ? ", " : "") + JsonString(e[i]);
  return out + "]";
}

// These words go into the JSON record, so changing one changes the record's format. The empty
// string is only for a value outside the enumerators.
const char* KindName(RunnerEvent::Kind k) {
  switch (k) {
    case RunnerEvent::Kind::kSent: return "sent";
    case RunnerEvent::Kind::kJoined: return "joined";
    case RunnerEvent::Kind::kLeft: return "left";
    case RunnerEvent::Kind::kLogged: return "logged";
  }
  return "";
}

// Used both in the printed check and in the JSON record, so a change of wording here shows in
// both.
const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::kGood: return "good";
    case Verdict::kBustedCall: return "busted call";
    case Verdict::kBustedExchange: return "busted exchange";
    case Verdict::kNotInLog: return "not in log";
    case Verdict::kDupe: return "dupe";
  }
  return "";
}

// "3 contacts logged; verified 2 of 3, score 2 (raw 3)".
std::string CheckLine(const LogCheck& check, std::size_t entries) {
  return std::to_string(entries) + (entries == 1 ? " contact" : " contacts") + " logged; verified " +
         std::to_string(check.verified_qsos) + " of " + std::to_string(check.raw_qsos) + ", score " +
         std::to_string(check.VerifiedScore()) + " (raw " + std::to_string(check.RawScore()) + ")";
}

void PrintCheck(const Runner& run, const std::vector<LogEntry>& log) {
  const LogCheck check = CheckLog(run.ContestRow(), log, run.TheirLogs());
  for (std::size_t i = 0; i < log.size(); ++i) {
    // The check's entries are matched to the log by index: entry i must be the verdict on log[i].
    const EntryCheck& e = check.entries[i];
    std::string copied = log[i].call;
    for (const std::string& f : log[i].exchange) copied += " " + f;
    std::string truth = e.true_call;
    for (const std::string& f : e.true_exchange) truth += " " + f;
    std::cout << Number(log[i].time_ms / 1000) << " s  " << copied << "  " << VerdictName(e.verdict);
    // The truth is shown only for an entry that is not good and has a true call or exchange to
    // show. A miscopied call might read "K1AB 5NN busted call (sent K1ABC 5NN)".
    if (e.verdict != Verdict::kGood && !truth.empty()) std::cout << " (sent " << truth << ")";
    std::cout << "\n";
  }
  std::cout << CheckLine(check, log.size()) << "\n";
}

// True also when no --log was asked for. On failure the message is already printed, so callers
// just return 1.
bool WriteRecord(const Options& options, const RunSession& session, const std::vector<LogEntry>& log) {
  if (!options.log) return true;
  std::string error;
  if (!WriteFileAtomically(*options.log, RunRecordJson(session, log), &error)) {
    Fail(error);
    return false;
  }
  return true;
}

int RunScripted(const Options& options, const CodeTable& table, const RunSessionSetup& setup,
                const Sending& sending, const std::atomic<bool>& interrupted) {
  if (options.output.empty() && !options.log) return Fail("runner --script needs --out, --log or both");
  std::string text, error;
  // The script is read and parsed before the wave file is begun, so a bad script leaves no output
  // behind.
  if (LoadTextFile(*options.script, &text, &error) != TextFileResult::kOk) return Fail(error);
  const auto lines = ParseRunScript(text, &error);
  if (!lines) return Fail(options.script->string() + ": " + error);
  auto session = RunSession::Make(setup, table);
  WaveFileSink sink;
  const bool sound = !options.output.empty();
  if (sound && !sink.Begin(options.output)) return Fail(sink.SinkError());
  // The call and the serial number come from the script's player, while the operator's own call
  // and exchange are fixed for the run.
  const ScriptExpander expand = [&](std::string_view t, const std::string& call, int serial) {
    return Expanded(t, sending.macros, {setup.run.my_call, call, serial, sending.exchange});
  };
  // Without --out the frames are dropped and true keeps the run going for its record. With it,
  // false from the sink tells the player to stop.
  const ScriptFrames frames = [&](std::span<const std::int16_t> f) {
    return !sound || sink.TakeFrames(f.data(), f.size());
  };
  ScriptedRun run;
  if (!PlayScript(*session, *lines, table, expand, frames, &run, &error, &interrupted)) {
    if (sound) {
      // When the sink has an error, that is what stopped the script, so it is told in place of the
      // player's own message.
      error = sink.SinkError().empty() ? error : sink.SinkError();
      sink.Abandon();
    }
    return Fail(options.script->string() + ": " + error);
  }
  // Looked at even after PlayScript succeeds: an interrupted run gives up its sound and writes
  // neither record nor check.
  if (interrupted.load()) {
    if (sound) sink.Abandon();
    return kInterruptedExit;
  }
  // The sound is finished before the record is written, so a failure here leaves no record of a
  // run whose sound is missing.
  if (sound && !sink.Finish()) return Fail(sink.SinkError());
  if (!WriteRecord(options, *session, run.log)) return 1;
  PrintCheck(session->Run(), run.log);
  return 0;
}

// The terminal in single keys without echo while the run is live, put back
// as it was when it ends.
class RawTerminal {
 public:
  RawTerminal() {
    // When the input is a pipe or a file, nothing is changed and active_ stays false; the live
    // loop then reads the same bytes but echoes none.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // Ctrl+C still signals
    // With both at zero a read returns at once with whatever is there; the waiting is done by poll
    // in RunLive.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  // Being a destructor, it runs on each way out of RunLive once the object exists.
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  bool Active() const { return active_; }

 private:
  termios saved_{};
  // True only while raw mode is set, and so while saved_ holds something to put back. RunLive also
  // goes by it to echo keys, since the terminal no longer does.
  bool active_ = false;
};

// The function keys as terminals send them: F1 to F4 as ESC O P..S (or
// ESC [ 1 1~..1 4~), F5 to F8 as ESC [ 1 5~, 1 7~, 1 8~, 1 9~.
std::optional<int> FunctionKey(const std::string& seq) {
  // Row k is the key F(k+1); the second column is the other form, empty where there is none.
  static const char* const kKeys[][2] = {
      {"\x1bOP", "\x1b[11~"}, {"\x1bOQ", "\x1b[12~"}, {"\x1bOR", "\x1b[13~"}, {"\x1bOS", "\x1b[14~"},
      {"\x1b[15~", ""},       {"\x1b[17~", ""},       {"\x1b[18~", ""},       {"\x1b[19~", ""},
  };
  for (int k = 0; k < 8; ++k) {
    // The test of the second column's first character keeps an empty sequence from matching F5 to
    // F8.
    if (seq == kKeys[k][0] || (kKeys[k][1][0] && seq == kKeys[k][1])) return k + 1;
  }
  // Also the answer for a sequence still arriving, so the caller has to keep collecting bytes.
  return std::nullopt;
}

// A call as the operator types one: a letter and a figure at least, not
// the operator's own.
bool Callish(const std::string& word, const std::string& my_call) {
  // The length test keeps words such as F5, B4 and TU from being taken for the other station's
  // call.
  if (word == my_call || word.size() < 3) return false;
  bool letter = false, figure = false;
  for (char c : word) {
    letter = letter || (c >= 'A' && c <= 'Z');
    figure = figure || (c >= '0' && c <= '9');
    // Only capitals, figures and '/' pass, so the word must have been through Upper: "K1ABC/7" is
    // a call, "k1abc" is not.
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) return false;
  }
  return letter && figure;
}

int RunLive(const Options& options, const CodeTable& table, const RunSessionSetup& setup,
            const Sending& sending, const std::atomic<bool>& interrupted) {
  PortAudioDevice device;
  std::vector<std::string> messages;
  auto live = LiveRun::Start(device, RunSession::Make(setup, table), &messages);
  if (!live) return Fail("cannot play on the default sound output: " + (messages.empty() ? "" : messages.front()));
  // Made only once the sound is playing, so a failed start leaves the terminal as it was.
  RawTerminal terminal;
  std::vector<LogEntry> log;
  // The last call typed, kept from line to line, so F5 on its own can still send it.
  std::string his_call;
  std::string line;
  // The bytes of a key sequence so far; kept outside the loop because one read may end in the
  // middle of a sequence.
  std::string escape;
  bool input_over = false;
  double input_over_ms = 0;
  std::cerr << "vellicord-cli: runner: " << setup.run.contest << ", " << NameOf(setup.run.mode).stored << ", seed "
            << setup.run.seed << ". Type what to send and Enter; F1 CQ, F2 exchange, F3 TU, F4 my call, "
            << "F5 his call, F6 B4, F7 ?, F8 AGN; Esc stops sending; 'log CALL FIELD...' logs; Ctrl+C ends.\n";
  // Takes a typed line or a function key's word. A line starting with "log " goes to the log and
  // is never transmitted.
  const auto send = [&](const std::string& typed) {
    const std::string upper = Upper(typed);
    if (upper.rfind("LOG ", 0) == 0) {
      std::vector<std::string> words;
      for (std::size_t at = 4; at < upper.size();) {
        const std::size_t end = std::min(upper.find(' ', at), upper.size());
        if (end > at) words.push_back(upper.substr(at, end - at));
        at = end + 1;
      }
      if (words.empty()) return;
      // The first word is the call and the rest its exchange: "log k1abc 5nn 14" logs K1ABC with
      // the fields 5NN and 14, at the run's present time.
      log.push_back({live->NowMs(), words[0], Exchange(words.begin() + 1, words.end())});
      std::cerr << "logged " << upper.substr(4) << "\n";
      return;
    }
    for (std::size_t at = 0; at < upper.size();) {
      const std::size_t end = std::min(upper.find(' ', at), upper.size());
      const std::string word = upper.substr(at, end - at);
      // Found before the text is expanded, so "K1ABC F2" already expands with the new call. With
      // several calls in a line the last one stays.
      if (Callish(word, setup.run.my_call)) his_call = word;
      at = end + 1;
    }
    // The serial number is the one the next contact will have: 1 with an empty log, 3 after two
    // entries. It moves on only by logging, not by sending.
    const std::string text =
        Expanded(typed, sending.macros, {setup.run.my_call, his_call, static_cast<int>(log.size()) + 1, sending.exchange});
    if (text.empty()) return;
    live->SendText(text);
    std::cerr << "sent: " << text << "\n";
  };
  int status = 0;
  while (!interrupted.load() && !live->Failed()) {
    if (live->Finished()) break;
    if (input_over && live->NowMs() > input_over_ms) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // Waits at most 20 ms, so an interrupt or the run's end is noticed soon without a key. After
    // the input's end the descriptor is no longer polled, as it could report ready each time and
    // make the loop spin.
    if (input_over || poll(&p, 1, 20) <= 0) {
      if (input_over) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    char buf[64];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    // Poll has just reported something, so zero bytes here is taken as the end of the input, not
    // as a pause in typing.
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // The end of the input: the band is heard out a while.
      if (!line.empty()) send(line);
      line.clear();
      input_over = true;
      // Five seconds of the run's time: input ending at 42000 ms lets the loop go on until 47000
      // ms.
      input_over_ms = live->NowMs() + 5000;
      continue;
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buf[i];
      // Once an Esc has come, each byte goes to the sequence and none to the line, until the
      // sequence is matched or given up.
      if (!escape.empty() || c == '\x1b') {
        escape += c;
        if (const auto key = FunctionKey(escape)) {
          // Sent as the word, which Expanded turns into its macro. A half-typed line is left as it
          // is.
          send("F" + std::to_string(*key));
          escape.clear();
        } else if (escape.size() > 5 || (escape.size() > 2 && (c == '~' || (c >= 'A' && c <= 'Z' && escape[1] == 'O')))) {
          // F9, for one, arrives as ESC [ 2 0 ~ and is dropped at its '~' with nothing sent.
          escape.clear();  // a key of no use here
        }
        continue;
      }
      // A CR and LF pair ends the line twice; the second time the line is empty, and send does
      // nothing with an empty text.
      if (c == '\n' || c == '\r') {
        if (terminal.Active()) std::cerr << "\n";
        send(line);
        line.clear();
      } else if (c == 127 || c == '\b') {
        if (!line.empty()) {
          line.pop_back();
          // Steps back, writes a space over the character and steps back again, since '\b' alone
          // only moves the cursor.
          if (terminal.Active()) std::cerr << "\b \b";
        }
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        line += c;
        if (terminal.Active()) std::cerr << c;
      }
    }
    // Esc alone (no sequence after it in the same read): stop sending.
    if (escape == "\x1b") {
      // Cleared even when nothing is being sent, or the next key typed would be taken as part of a
      // sequence.
      escape.clear();
      if (live->Sending()) {
        live->StopSending();
        std::cerr << "(stopped)\n";
      }
    }
  }
  if (interrupted.load()) status = kInterruptedExit;
  const double played_ms = live->NowMs();
  for (const std::string& m : live->Stop()) {
    Fail(m);
    // An error while stopping outweighs the interrupted code set above.
    status = 1;
  }
  SayUnderruns(device.Underruns());
  if (options.verbose) {
    std::cerr << "vellicord-cli: runner: " << Number(played_ms / 1000) << " s played, "
              << device.Underruns() << " underruns\n";
  }
  // Unlike a script, an interrupted live run is still checked and recorded, since Ctrl+C is a
  // usual way to end it.
  const bool written = live->Read([&](const RunSession& s) {
    PrintCheck(s.Run(), log);
    return WriteRecord(options, s, log);
  });
  return written ? status : 1;
}

}  // namespace

// The JSON is put together by hand: texts must go through JsonString to be quoted, and each list
// writes its comma before every element but the first, so none trails.
std::string RunRecordJson(const RunSession& session, const std::vector<LogEntry>& log) {
  const Runner& run = session.Run();
  const RunSessionSetup& s = session.Setup();
  const BandConditions& band = s.sound.band;
  // The setup's wpm is the operator's speed; each caller's own is in its row. An absent noise
  // level is written as null.
  std::string out = "{\n  \"setup\": {\"contest\": " + JsonString(std::string(run.ContestRow().id)) +
                    ", \"mode\": " + JsonString(NameOf(s.run.mode).stored) +
                    ", \"activity\": " + std::to_string(s.run.activity) +
                    ", \"minutes\": " + std::to_string(s.run.minutes) + ", \"seed\": " + std::to_string(s.run.seed) +
                    ", \"my_call\": " + JsonString(s.run.my_call) + ", \"qsk\": " + (s.run.qsk ? "true" : "false") +
                    ", \"wpm\": " + std::to_string(s.operator_wpm) + ", \"tone_hz\": " + Number(s.sound.tone_hz) +
                    ", \"snr_db\": " + (band.snr_db ? Number(*band.snr_db) : std::string("null")) +
                    ", \"bandwidth_hz\": " + Number(band.bandwidth_hz) + ", \"rit_hz\": " + Number(band.rit_hz) +
                    ", \"fading\": " + (band.fading_hz ? "true" : "false") +
                    ", \"static\": " + std::to_string(band.static_level) +
                    ", \"qrm_stations\": " + std::to_string(band.qrm_stations) + "},\n";
  out += "  \"duration_ms\": " + Number(session.NowMs()) + ",\n  \"callers\": [";
  for (std::size_t i = 0; i < run.Callers().size(); ++i) {
    const Caller& c = run.Callers()[i];
    // "station" is the index into Callers(), the same number the events below carry.
    out += std::string(i ? "," : "") + "\n    {\"station\": " + std::to_string(i) +
           ", \"call\": " + JsonString(c.station.call) + ", \"wpm\": " + std::to_string(c.wpm) +
           ", \"pitch_offset_hz\": " + Number(c.pitch_offset_hz) + ", \"snr_db\": " + Number(c.snr_db, 2) +
           ", \"reaction_ms\": " + Number(c.reaction_ms) + ", \"exchange\": " + Fields(c.exchange) + "}";
  }
  out += "\n  ],\n  \"events\": [";
  const std::vector<RunnerEvent>& events = run.Events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const RunnerEvent& e = events[i];
    // A negative station means the operator; any other must be a valid index into Callers().
    const std::string who =
        e.station < 0 ? std::string("operator") : run.Callers()[static_cast<std::size_t>(e.station)].station.call;
    out += std::string(i ? "," : "") + "\n    {\"time_ms\": " + Number(e.time_ms) + ", \"kind\": " +
           JsonString(KindName(e.kind)) + ", \"station\": " + std::to_string(e.station) +
           ", \"who\": " + JsonString(who) + ", \"text\": " + JsonString(e.text) + "}";
  }
  // The check is worked out again from the log given, so the caller must pass the same log that it
  // printed.
  const LogCheck check = CheckLog(run.ContestRow(), log, run.TheirLogs());
  out += "\n  ],\n  \"log\": [";
  for (std::size_t i = 0; i < log.size(); ++i) {
    const EntryCheck& e = check.entries[i];
    out += std::string(i ? "," : "") + "\n    {\"time_ms\": " + Number(log[i].time_ms) +
           ", \"call\": " + JsonString(log[i].call) + ", \"exchange\": " + Fields(log[i].exchange) +
           ", \"verdict\": " + JsonString(VerdictName(e.verdict)) + ", \"true_call\": " + JsonString(e.true_call) +
           ", \"true_exchange\": " + Fields(e.true_exchange) + ", \"points\": " + std::to_string(e.points) + "}";
  }
  out += "\n  ],\n  \"their_logs\": [";
  for (std::size_t i = 0; i < run.TheirLogs().size(); ++i) {
    const StationQso& q = run.TheirLogs()[i];
    out += std::string(i ? "," : "") + "\n    {\"time_ms\": " + Number(q.time_ms) + ", \"call\": " +
           JsonString(q.call) + ", \"exchange\": " + Fields(q.exchange) + ", \"wpm\": " + std::to_string(q.wpm) +
           ", \"repeated\": " + (q.repeated ? "true" : "false") + "}";
  }
  out += "\n  ],\n  \"score\": {\"raw_qsos\": " + std::to_string(check.raw_qsos) +
         ", \"raw_points\": " + std::to_string(check.raw_points) + ", \"raw_mults\": " +
         std::to_string(check.raw_mults) + ", \"raw_score\": " + std::to_string(check.RawScore()) +
         ", \"verified_qsos\": " + std::to_string(check.verified_qsos) + ", \"verified_points\": " +
         std::to_string(check.verified_points) + ", \"verified_mults\": " + std::to_string(check.verified_mults) +
         ", \"verified_score\": " + std::to_string(check.VerifiedScore()) + "}\n}\n";
  return out;
}

int RunRunner(const Options& options, const CodeTable& table, const std::atomic<bool>& interrupted) {
  RunSessionSetup setup;
  Sending sending;
  std::string error;
  if (!SetUp(options, table, &setup, &sending, &error)) return Fail(error);
  if (options.verbose) {
    // Shown before the run starts, so a drawn seed is known even if the run is broken off.
    std::cerr << "vellicord-cli: band conditions: " << DescribeConditions(setup.sound.band) << ", seed "
              << setup.run.seed << "\n";
  }
  if (options.script) return RunScripted(options, table, setup, sending, interrupted);
  // Reached only without --script, so --out can be refused here outright, before the sound output
  // is opened.
  if (!options.output.empty()) return Fail("runner --out needs --script (a live run is not recorded)");
  return RunLive(options, table, setup, sending, interrupted);
}

}  // namespace vellicord::cli
