// vellicord-cli: keys a text in Morse code into a WAV file or live, prints
// practice lessons, and scores a copy.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/live_send.h"
#include "conditions/fist.h"
#include "sending/fist_measure.h"
#include "sending/key_timings.h"
#include "sending/keying_decoder.h"
#include "cli/run_command.h"
#include "render/sound_input.h"
#include "model/atomic_file.h"
#include "model/code_table.h"
#include "model/seed.h"
#include "practice/copy_score.h"
#include "model/data_folder.h"
#include "practice/lessons.h"
#include "practice/practice_session.h"
#include "practice/practice_stats.h"
#include "practice/practice_text.h"
#include "cli/listen_output.h"
#include "practice/callsigns.h"
#include "receive/audio_decoder.h"
#include "receive/live_listener.h"
#include "receive/portaudio_input.h"
#include "receive/skimmer.h"
#include "model/text.h"
#include "model/text_file.h"
#include "render/cw_write.h"
#include "render/sound_file_writer.h"
#include "speech/speech_engine.h"
#include "playback/cw_send.h"
#include "playback/portaudio_device.h"
#include "radio/cwdaemon_server.h"
#include "radio/hamlib_keyer.h"
#include "radio/serial_key_line.h"

namespace vellicord::cli {
namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void OnSignal(int) { g_interrupted.store(true); }

int Fail(const std::string& message) {
  std::cerr << "vellicord-cli: " << message << "\n";
  return 1;
}

// Reads the text exactly as the desktop program opens a text file.
bool ReadInput(const std::string& input, std::string* text, std::string* error) {
  const TextFileResult result = input == "-"
                                    ? LoadTextStream(STDIN_FILENO, "standard input", text, error)
                                    : LoadTextFile(input, text, error);
  return result == TextFileResult::kOk;
}

bool LoadTable(const Options& options, CodeTable* table, std::string* error) {
  if (table->LoadCodeTable(options.table, error) != kTableOk) return false;
  if (table->HasEntries()) return true;
  *error = "the code table '" + options.table.string() + "' has no entries";
  return false;
}

// Shows "Chars: i / N" on a terminal, at most ten times a second.
class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), enabled_(isatty(STDERR_FILENO) != 0) {}
  void Update(std::size_t done) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::fprintf(stderr, "\rChars: %zu / %zu", done, total_);
    std::fflush(stderr);
    shown_ = true;
  }
  void Finish() {
    if (shown_) std::fputs("\n", stderr);
    shown_ = false;
  }

 private:
  std::size_t total_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// What both commands key: the table, the keying values, the band conditions
// and the text.
struct Job {
  CodeTable table;
  KeyingCopy keying;
  KeyingParameters values;  // what keying was made from
  BandConditions conditions;
  std::string text;
};

bool PrepareJob(const Options& options, Job* job, std::string* error) {
  if (!LoadTable(options, &job->table, error) ||
      !ResolveKeying(options, &job->keying, error, &job->values)) {
    return false;
  }
  job->conditions = ResolveConditions(options);
  if (options.verbose) {
    std::cerr << "vellicord-cli: band conditions: " << DescribeConditions(job->conditions);
    if (!job->conditions.IsPlain()) std::cerr << ", seed " << job->conditions.seed;
    std::cerr << "\n";
  }
  return ReadInput(options.input, &job->text, error);
}

// The settings of a compressed file: the quality asked for, the title
// (--title, else the input file's name without its extension, else the
// output's) and a comment with the keying.
SoundFileSettings CompressedSettings(const Options& options, AudioFormat format, const Job& job) {
  SoundFileSettings s;
  s.format = format;
  s.quality = options.quality.value_or(kDefaultQuality);
  const std::filesystem::path named = options.input == "-" ? options.output : options.input;
  s.title = options.title.value_or(named.stem().string());
  s.comment = AudioComment(job.values);
  return s;
}

// The spoken answers --speak asks for, and the engine that says them (none
// without --speak). False once it has said why it cannot speak.
bool PrepareAnswers(const Options& options, std::unique_ptr<SpeechEngine>* voice,
                    SpokenAnswers* answers) {
  if (!options.speak && (options.speak_delay_ms || options.speak_unit)) {
    Fail("--speak-delay and --speak-unit go with --speak");
    return false;
  }
  if (!options.speak) return true;
  std::string error;
  *voice = SpeechEngine::Create(&error);
  if (!*voice) {
    Fail("--speak: " + error);
    return false;
  }
  for (const std::string& note : (*voice)->Notes()) std::cerr << "vellicord-cli: " << note << "\n";
  answers->on = true;
  answers->delay_ms = options.speak_delay_ms.value_or(answers->delay_ms);
  answers->unit = options.speak_unit.value_or(answers->unit);
  return true;
}

int RunRender(const Options& options) {
  Job job;
  std::string error;
  if (!PrepareJob(options, &job, &error)) {
    Fail(error);
    return g_interrupted.load() ? kInterruptedExit : 1;
  }
  const std::string& text = job.text;

  TCWWrite writer(job.table);
  // --speak: the voice goes before the file, so that a missing voice names
  // itself and nothing is written.
  std::unique_ptr<SpeechEngine> voice;
  SpokenAnswers answers;
  if (!PrepareAnswers(options, &voice, &answers)) return 1;
  writer.SetAnswers(voice.get(), answers);
  // WAV is the renderer's own file; the others are encoded as it renders.
  const AudioFormat format = OutputFormat(options);
  std::optional<SoundFileSink> compressed;
  if (format != AudioFormat::kWav) compressed.emplace(CompressedSettings(options, format, job));
  Progress progress(CountChars(text));
  const TCWWrite::RenderResult result = writer.Render(
      options.output, text, job.keying,
      [&](std::int64_t done) { progress.Update(static_cast<std::size_t>(done)); },
      [] { return g_interrupted.load(); }, compressed ? &*compressed : nullptr, job.conditions);
  progress.Finish();
  if (result.outcome == TCWWrite::RenderOutcome::kCancelled) {
    Fail("interrupted; '" + options.output + "' was not written");
    return kInterruptedExit;
  }
  if (result.outcome == TCWWrite::RenderOutcome::kFailed) return Fail(result.error);
  const long long frames = writer.FrameCount();
  const double seconds = static_cast<double>(frames) / kFrameRate;
  std::printf("%s: %lld frames, %.3f s\n", options.output.c_str(), frames, seconds);
  return 0;
}

// Hands the text to the radio's own keyer through Hamlib, a word at a time
// (waiting for each where the rig can tell), so that Ctrl+C stops it soon.
int PlayOnRig(const Options& options, const Job& job) {
  if (options.key_line) {
    return Fail("play keys either the sound output with its key line, or the rig (--rig, "
                "--rigctld), not both");
  }
  if (options.rig_model && options.rigctld) return Fail("--rig and --rigctld name two rigs: give one");
  if (!options.rigctld && options.rig_model.has_value() != options.rig_port.has_value()) {
    return Fail(options.rig_model ? "--rig needs --rig-port, the rig's port"
                                  : "--rig-port needs --rig, the rig's model");
  }
  if (options.rigctld && options.rig_port) return Fail("--rig-port goes with --rig, not with --rigctld");
  const HamlibSettings settings = options.rigctld ? RigctldAt(*options.rigctld)
                                                  : HamlibSettings{*options.rig_model, *options.rig_port};
  std::string error;
  std::unique_ptr<HamlibKeyer> rig = HamlibKeyer::Open(settings, &error);
  if (!rig) return Fail(error);
  if (std::string e = rig->SetSpeed(static_cast<int>(job.values.Speed + 0.5)); !e.empty()) return Fail(e);
  std::string word;
  const auto send_word = [&]() -> std::string {
    if (word.empty()) return {};
    std::string e = rig->Send(word + " ");
    if (e.empty()) e = rig->Wait();
    word.clear();
    return e;
  };
  for (const char c : job.text + " ") {
    if (g_interrupted.load()) {
      rig->Stop();
      std::fprintf(stderr, "stopped\n");
      return kInterruptedExit;
    }
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      word += c;
      continue;
    }
    if (std::string e = send_word(); !e.empty()) return Fail(e);
  }
  return 0;
}

// Sends the text live, one character per 10 ms tick as the desktop program's
// playback does, then waits for everything to sound. Ctrl+C stops after the
// element in play. With a key line, the line follows the tones as they sound.
int RunPlay(const Options& options) {
  Job job;
  std::string error;
  if (!PrepareJob(options, &job, &error)) return Fail(error);
  if (options.rig_model || options.rig_port || options.rigctld) return PlayOnRig(options, job);
  std::unique_ptr<SerialKeyLine> line;
  if (!OpenKeyLine(options, &line, &error)) return Fail(error);

  // Device failures arrive as "label + reason"; the first one ends the run.
  // (The sender goes before the key line it tells.)
  FirstFailure failure;
  std::unique_ptr<SpeechEngine> voice;
  SpokenAnswers answers;
  if (!PrepareAnswers(options, &voice, &answers)) return 1;
  TCWSend sender(job.table, std::make_unique<PortAudioDevice>(),
                 [&failure](const std::string& message) { failure(message); });
  sender.SetAnswers(voice.get(), answers);
  if (line) sender.SetKeyLine(line.get());
  sender.OpenDevice(0, job.keying, job.conditions);
  if (failure.Failed()) {
    sender.CloseDevice();
    return Fail(failure.Message());
  }

  std::optional<Progress> progress;
  const LiveSent sent = SendLive(sender, std::move(job.text), g_interrupted, failure,
                                 [&](std::int64_t taken, std::int64_t total) {
                                   if (!progress) progress.emplace(static_cast<std::size_t>(total));
                                   if (taken > 0) progress->Update(static_cast<std::size_t>(taken));
                                 });
  progress->Finish();
  if (failure.Failed()) return Fail(failure.Message());
  // Said once, at the end: the tones came out, but not all on time.
  if (const std::uint64_t underruns = sender.Underruns(); underruns > 0) {
    std::fprintf(stderr,
                 "vellicord-cli: the sound output underran %llu time%s: the machine was too busy "
                 "to keep the rhythm exact\n",
                 static_cast<unsigned long long>(underruns), underruns == 1 ? "" : "s");
  }
  if (ReportKeyLineFailure(line.get())) return 1;
  if (g_interrupted.load()) {
    std::fprintf(stderr, "stopped after %lld of %lld characters\n",
                 static_cast<long long>(sent.taken), static_cast<long long>(sent.total));
    return kInterruptedExit;
  }
  return 0;
}

// Serves cwdaemon's clients until Ctrl+C (or SIGTERM), an exit request where
// allowed, or a failure of the sound output or the key line.
int RunCwdaemon(const Options& options) {
  CodeTable table;
  KeyingCopy keying;
  KeyingParameters values;
  std::string error;
  if (!LoadTable(options, &table, &error) || !ResolveKeying(options, &keying, &error, &values)) {
    return Fail(error);
  }
  std::unique_ptr<SerialKeyLine> line;
  if (!OpenKeyLine(options, &line, &error)) return Fail(error);
  FirstFailure failure;
  TCWSend sender(table, std::make_unique<PortAudioDevice>(),
                 [&failure](const std::string& message) { failure(message); });
  CwdaemonSettings settings;
  settings.address = options.listen_address;
  settings.port = options.listen_port;
  settings.allow_exit = options.allow_exit;
  settings.keying = values;
  std::unique_ptr<CwdaemonServer> server =
      CwdaemonServer::Start(sender, line.get(), settings, &error);
  if (!server) return Fail(error);
  std::fprintf(stderr, "vellicord-cli: serving cwdaemon clients on %s:%d%s; Ctrl+C ends\n",
               settings.address.c_str(), server->Port(),
               line ? (" with the key line on " + line->PortName()).c_str() : "");
  while (!g_interrupted.load() && !server->ExitAsked() && !failure.Failed() &&
         !(line && line->Failure())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const CwdaemonCounts counts = server->Counts();
  server.reset();
  std::fprintf(stderr,
               "vellicord-cli: %llu texts keyed, %llu requests taken, %llu datagrams ignored (not "
               "the protocol, or an exit refused)\n",
               static_cast<unsigned long long>(counts.texts),
               static_cast<unsigned long long>(counts.requests),
               static_cast<unsigned long long>(counts.ignored));
  if (failure.Failed()) return Fail(failure.Message());
  if (ReportKeyLineFailure(line.get())) return 1;
  return 0;
}

// Prints the lesson order, or groups drawn from lesson N, on one line.
int RunLesson(const Options& options) {
  CodeTable table;
  std::string error;
  if (!LoadTable(options, &table, &error)) return Fail(error);
  const PracticeMode mode = options.wabun ? PracticeMode::kWabun : PracticeMode::kKoch;
  if (options.list) {
    std::string line;
    for (const std::string& token : LessonOrder(*ModeInfo(mode).lessons, table)) {
      line += (line.empty() ? "" : " ") + token;
    }
    std::printf("%s\n", line.c_str());
    return 0;
  }
  const std::uint64_t seed = options.seed ? *options.seed : DrawSeed();
  // As a practice session makes a lesson's text, without statistics to
  // weigh the characters by.
  const PracticeChoice choice{mode, options.lesson, {}, options.groups, options.group_size};
  std::string text;
  if (!MakePracticeText(choice, table, {}, {}, seed, &text, &error)) {
    return Fail("lesson " + std::to_string(options.lesson) + ": " + error);
  }
  std::printf("%s\n", text.c_str());
  return 0;
}

// A JSON string: quotes, backslashes and control characters escaped; bytes
// that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  if (!IsValidUtf8(text)) return out + "\\ufffd\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// How often a sent character was neither copied right nor taken for another.
std::int64_t Missed(const CharTally& t) {
  std::int64_t wrong = 0;
  for (const auto& [other, times] : t.taken_for) wrong += times;
  return t.sent - t.right - wrong;
}

std::string ScoreJson(const CopyScore& score) {
  std::string out = "{\"sent\": " + std::to_string(score.sent) +
                    ", \"copied\": " + std::to_string(score.copied) +
                    ", \"errors\": " + std::to_string(score.errors) +
                    ", \"accuracy\": " + FormatAccuracy(score.accuracy) + ", \"characters\": {";
  bool first = true;
  for (const auto& [token, t] : score.chars) {
    out += first ? "" : ", ";
    first = false;
    out += JsonString(token) + ": {\"sent\": " + std::to_string(t.sent) +
           ", \"right\": " + std::to_string(t.right) + ", \"taken_for\": {";
    bool first_taken = true;
    for (const auto& [other, times] : t.taken_for) {
      out += first_taken ? "" : ", ";
      first_taken = false;
      out += JsonString(other) + ": " + std::to_string(times);
    }
    out += "}, \"missed\": " + std::to_string(Missed(t)) + "}";
  }
  return out + "}}\n";
}

std::string ScoreText(const CopyScore& score) {
  std::string out = "accuracy " + FormatAccuracy(score.accuracy) + " % (" +
                    std::to_string(score.errors) + (score.errors == 1 ? " error, " : " errors, ") +
                    std::to_string(score.sent) + " sent, " + std::to_string(score.copied) +
                    " copied)\n";
  for (const auto& [token, t] : score.chars) {
    const std::size_t width = CountChars(token);
    out += token + std::string(width < 6 ? 6 - width : 1, ' ') + "sent " +
           std::to_string(t.sent) + ", right " + std::to_string(t.right);
    std::string taken;
    for (const auto& [other, times] : t.taken_for) {
      taken += (taken.empty() ? "" : ", ") + other + " " + std::to_string(times);
    }
    if (!taken.empty()) out += ", taken for " + taken;
    if (const std::int64_t missed = Missed(t); missed > 0) {
      out += ", missed " + std::to_string(missed);
    }
    out += "\n";
  }
  return out;
}

std::string InputName(const std::string& input) { return input == "-" ? "standard input" : input; }

// Characters of a file to score that could not be read are scored as U+FFFD,
// each one character, and said on standard error with the file's name.
void MarkUnreadable(const std::string& input, std::string* text) {
  if (const std::size_t n = ReplaceUnreadableChars(text); n > 0) {
    std::cerr << "vellicord-cli: warning: '" << InputName(input) << "': " << n
              << (n == 1 ? " character" : " characters")
              << " could not be read (neither UTF-8, UTF-16 nor Shift-JIS) and "
              << (n == 1 ? "is" : "are") << " scored as \uFFFD\n";
  }
}

int RunScore(const Options& options) {
  std::string sent, copied, error;
  if (!ReadInput(options.input, &sent, &error) || !ReadInput(options.copied, &copied, &error)) {
    Fail(error);
    return g_interrupted.load() ? kInterruptedExit : 1;
  }
  MarkUnreadable(options.input, &sent);
  MarkUnreadable(options.copied, &copied);
  // Characters the table keys alike count as one: a listener cannot tell them apart.
  CodeTable table;
  if (!LoadTable(options, &table, &error)) return Fail(error);
  CopyScore score;
  if (!ScoreCopy(sent, copied, &score, &error, &table)) return Fail("cannot score: " + error);
  // A score of nothing sent would read as a perfect or a failed copy.
  if (score.sent == 0) return Fail("cannot score: the sent text holds no character");
  const std::string out = options.json ? ScoreJson(score) : ScoreText(score);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// A measured value in JSON: "NAME": mean, "NAME_spread": percent, or nulls
// when none was measured.
std::string FistJsonValue(const char* name, const MeasuredValue& v, bool measured) {
  char buf[128];
  if (!measured) {
    std::snprintf(buf, sizeof buf, "\"%s\": null, \"%s_spread\": null", name, name);
  } else {
    std::snprintf(buf, sizeof buf, "\"%s\": %.2f, \"%s_spread\": %.1f", name, v.mean, name,
                  v.spread_percent);
  }
  return buf;
}

std::string DecodedJson(const std::string& text, const MeasuredFist& f, std::int64_t unknown) {
  MeasuredValue wpm = f.dot_ms;
  wpm.mean = f.wpm;
  const bool timed = f.dot_ms.mean > 0;
  std::string out = "{\"text\": " + JsonString(text) +
                    ", \"characters\": " + std::to_string(f.characters) +
                    ", \"unknown\": " + std::to_string(unknown) + ", ";
  out += FistJsonValue("wpm", wpm, timed) + ", ";
  out += FistJsonValue("dot_ms", f.dot_ms, timed) + ", ";
  out += FistJsonValue("dash_ratio", f.dash, f.dash.count > 0) + ", ";
  out += FistJsonValue("mark_space", f.mark_space, f.mark_space.count > 0) + ", ";
  out += FistJsonValue("char_space", f.char_space, f.char_space.count > 0) + ", ";
  out += FistJsonValue("word_space", f.word_space, f.word_space.count > 0) + "}\n";
  return out;
}

int RunDecodeKeying(const Options& options) {
  CodeTable table;
  KeyingCopy keying;
  KeyingParameters values;
  std::string timings, error;
  if (!LoadTable(options, &table, &error) || !ResolveKeying(options, &keying, &error, &values)) {
    return Fail(error);
  }
  if (!ReadInput(options.input, &timings, &error)) {
    Fail(error);
    return g_interrupted.load() ? kInterruptedExit : 1;
  }
  std::vector<KeySpan> spans;
  if (!ParseKeyTimings(timings, &spans, &error)) return Fail(InputName(options.input) + ": " + error);
  // It starts from the keying values and follows the hand from the first
  // characters on; it keeps every character, so the fist is the whole file's.
  KeyingDecoder decoder(table, options.wabun ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin,
                        DecoderStart::From(values), SIZE_MAX);
  const std::string text = DecodeAll(decoder, spans);
  const std::string out =
      options.json ? DecodedJson(text, MeasureFist(decoder.History(), SIZE_MAX), decoder.UnknownCount())
                   : text + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// One signal's decoding as decode-audio prints it.
struct SignalText {
  std::optional<double> pitch_hz, wpm, snr_db;
  std::vector<DecodedChar> chars;
  std::string text;  // without the word spaces at its ends
};

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Number(std::optional<double> v, int decimals) {
  if (!v) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, *v);
  return buf;
}

// The words of text that look like calls.
std::vector<std::string> CallsIn(const std::string& text) {
  std::vector<std::string> calls;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (const std::string word = text.substr(at, end - at); LooksLikeCall(word)) calls.push_back(word);
    at = end + 1;
  }
  return calls;
}

// The text with each word that looks like a call marked: "DE <JA1ABC> K".
std::string MarkedCalls(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    out += (at == 0 ? "" : " ") + (LooksLikeCall(word) ? "<" + word + ">" : word);
    at = end + 1;
  }
  return out;
}

std::string SignalJson(const SignalText& s) {
  std::string out = "{\"text\": " + JsonString(s.text) + ", \"pitch_hz\": " + Number(s.pitch_hz, 1) +
                    ", \"wpm\": " + Number(s.wpm, 1) + ", \"snr_db\": " + Number(s.snr_db, 1) + ", \"calls\": [";
  bool first = true;
  for (const std::string& call : CallsIn(s.text)) {
    out += std::string(first ? "" : ", ") + JsonString(call);
    first = false;
  }
  out += "], \"characters\": [";
  first = true;
  for (const DecodedChar& c : s.chars) {
    if (c.IsWordSpace() || c.marks.empty()) continue;
    out += std::string(first ? "" : ", ") + "{\"text\": " + JsonString(c.text) +
           ", \"start_ms\": " + Number(c.marks.front().down_ms, 0) +
           ", \"end_ms\": " + Number(c.marks.back().up_ms, 0) + "}";
    first = false;
  }
  return out + "]}";
}

// Reads the whole input, a block at a time, into feed; false with *error.
bool ReadAll(SoundInput& input, const std::function<void(std::span<const float>)>& feed, std::string* error) {
  std::vector<float> block(8192);
  for (;;) {
    if (g_interrupted.load()) return false;
    std::size_t frames = 0;
    if (!input.Read(block, &frames, error)) return false;
    if (frames == 0) return true;
    feed(std::span<const float>(block).first(frames));
  }
}

// The tone at the pitch given, by one decoder.
bool DecodeAtPitch(SoundInput& input, const CodeTable& table, const Options& options, SignalText* out,
                   std::string* error) {
  AudioDecoder decoder(table, {input.SampleRate(), options.pitch,
                               options.wabun ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin});
  if (!ReadAll(input, [&](std::span<const float> b) {
        decoder.Feed(b);
        for (DecodedChar& c : decoder.Poll()) out->chars.push_back(std::move(c));
      }, error)) {
    return false;
  }
  for (DecodedChar& c : decoder.Finish()) out->chars.push_back(std::move(c));
  out->pitch_hz = decoder.PitchHz();
  if (const auto dot = decoder.DotMs()) out->wpm = 1200 / *dot;
  out->snr_db = decoder.SnrDb();
  return true;
}

// Every signal, by the skimmer, in the order of their pitches.
bool DecodeEverySignal(SoundInput& input, const CodeTable& table, const Options& options,
                       std::vector<SignalText>* out, std::string* error) {
  Skimmer skimmer(table, input.SampleRate(), options.wabun ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin);
  std::map<int, std::vector<DecodedChar>> chars;
  const auto take = [&](std::vector<SkimmedChars> got) {
    for (SkimmedChars& s : got) {
      auto& to = chars[s.id];
      to.insert(to.end(), std::make_move_iterator(s.chars.begin()), std::make_move_iterator(s.chars.end()));
    }
  };
  if (!ReadAll(input, [&](std::span<const float> b) {
        skimmer.Feed(b);
        take(skimmer.Poll());
      }, error)) {
    return false;
  }
  take(skimmer.Finish());
  // A station heard again at its pitch after a pause long enough for the
  // skimmer to let it go is one station: its texts join, a word apart.
  const auto marks = [](const std::vector<DecodedChar>& v, bool last) -> std::optional<KeySpan> {
    for (std::size_t i = 0; i < v.size(); ++i) {
      const DecodedChar& c = v[last ? v.size() - 1 - i : i];
      if (!c.marks.empty()) return last ? c.marks.back() : c.marks.front();
    }
    return std::nullopt;
  };
  for (const SkimmedSignal& s : skimmer.Signals()) {
    std::vector<DecodedChar>& heard = chars[s.id];
    const auto first = marks(heard, false);
    const auto again = std::find_if(out->begin(), out->end(), [&](const SignalText& t) {
      const auto last = marks(t.chars, true);
      return std::abs(*t.pitch_hz - s.pitch_hz) <= SignalFinder::kFollowHz && first && last &&
             last->up_ms < first->down_ms;
    });
    if (again == out->end()) {
      out->push_back({s.pitch_hz, s.wpm, s.snr_db, std::move(heard), ""});
      continue;
    }
    if (again->chars.empty() || !again->chars.back().IsWordSpace()) {
      DecodedChar space;
      space.text = " ";
      again->chars.push_back(space);
    }
    auto from = heard.begin();
    while (from != heard.end() && from->IsWordSpace()) ++from;
    again->chars.insert(again->chars.end(), std::make_move_iterator(from), std::make_move_iterator(heard.end()));
    again->pitch_hz = s.pitch_hz;
    if (s.wpm) again->wpm = s.wpm;
    again->snr_db = std::max(again->snr_db.value_or(s.snr_db), s.snr_db);
  }
  std::sort(out->begin(), out->end(), [](const SignalText& a, const SignalText& b) { return *a.pitch_hz < *b.pitch_hz; });
  return true;
}

int RunDecodeAudio(const Options& options) {
  CodeTable table;
  std::string error;
  if (!LoadTable(options, &table, &error)) return Fail(error);
  SoundInput input;
  if (!input.Open(options.input, &error, options.channel)) return Fail(error);
  std::vector<SignalText> signals(options.pitch ? 1 : 0);
  const bool read = options.pitch ? DecodeAtPitch(input, table, options, &signals[0], &error)
                                  : DecodeEverySignal(input, table, options, &signals, &error);
  if (g_interrupted.load()) return kInterruptedExit;
  if (!read) return Fail(error);
  for (SignalText& s : signals) {
    for (const DecodedChar& c : s.chars) s.text += c.text;
    // The word space the silence at the end decides is no part of the text.
    s.text = Trimmed(s.text);
  }
  // Signals that decoded nothing are none a listener would hear.
  std::erase_if(signals, [](const SignalText& s) { return s.text.empty(); });
  std::string out;
  if (options.all) {
    if (options.json) {
      out = "{\"signals\": [";
      for (std::size_t i = 0; i < signals.size(); ++i) out += (i ? ", " : "") + SignalJson(signals[i]);
      out += "]}\n";
    } else {
      for (const SignalText& s : signals) {
        char head[64];
        std::snprintf(head, sizeof head, "%7.1f Hz  %4.1f WPM  %+5.1f dB  ", s.pitch_hz.value_or(0), s.wpm.value_or(0),
                      s.snr_db.value_or(0));
        out += head + MarkedCalls(s.text) + "\n";
      }
    }
  } else {
    // The strongest; none found prints as an empty text.
    SignalText strongest;
    for (SignalText& s : signals) {
      if (!strongest.snr_db || s.snr_db.value_or(-1e9) > *strongest.snr_db) strongest = s;
    }
    out = options.json ? SignalJson(strongest) + "\n" : strongest.text + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Shows the input's level on standard error, in place, a few times a
// second: when standard error is a terminal and the decoded text goes
// elsewhere. Beside the text on one terminal it says only when the input is
// silent or clips, on a line of its own.
class LevelDisplay {
 public:
  static constexpr double kSilentDb = -80;
  static constexpr int kWindowsBetweenNotes = 50;  // 5 s
  LevelDisplay()
      : terminal_(isatty(STDERR_FILENO) != 0),
        in_place_(terminal_ && isatty(STDOUT_FILENO) == 0) {}
  void Show(const InputMeter& meter) {
    if (!terminal_) return;
    if (in_place_) {
      if (++windows_ % 2 != 0) return;
      std::fprintf(stderr, "\rinput level %6.1f dB, peak %6.1f dB%s\033[K", meter.RmsDb(), meter.PeakDb(),
                   meter.Clipped() ? ", clipping: turn the input down" : "");
      std::fflush(stderr);
      shown_ = true;
      return;
    }
    const bool silent = meter.PeakDb() < kSilentDb;
    if (since_note_ < kWindowsBetweenNotes) ++since_note_;
    if ((!silent && !meter.Clipped()) || since_note_ < kWindowsBetweenNotes) return;
    since_note_ = 0;
    std::fprintf(stderr, "\nvellicord-cli: %s\n",
                 silent ? "the input is silent" : "the input clips: turn it down");
  }
  void Finish() {
    if (shown_) std::fputs("\n", stderr);
  }

 private:
  bool terminal_;
  bool in_place_;
  bool shown_ = false;
  int windows_ = 0;
  int since_note_ = kWindowsBetweenNotes;
};

// Decodes the sound input live until Ctrl+C (130) or until the input fails (1).
int RunListen(const Options& options) {
  CodeTable table;
  std::string error;
  if (!LoadTable(options, &table, &error)) return Fail(error);
  PortAudioInput input;
  if (!input.Open(options.device, &error)) return Fail(error);
  std::fprintf(stderr, "vellicord-cli: listening to '%s' (%d frames a second); Ctrl+C ends\n", input.Name().c_str(),
               input.SampleRate());
  LiveListener listener(table, options.wabun ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin);
  ListenOutput output(options.all);
  LevelDisplay level;
  const auto print = [](const std::string& text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  error = listener.Run(input, g_interrupted,
                       {[&](const HeardChars& heard) { print(output.Take(heard)); },
                        [&](const InputMeter& meter) { level.Show(meter); }});
  print(output.Finish());
  level.Finish();
  if (const std::uint64_t dropped = input.Overflows(); dropped > 0) {
    std::fprintf(stderr, "vellicord-cli: %llu block%s of the input were lost: the machine was too busy\n",
                 static_cast<unsigned long long>(dropped), dropped == 1 ? "" : "s");
  }
  if (!error.empty()) return Fail("'" + input.Name() + "': " + error);
  return g_interrupted.load() ? kInterruptedExit : 0;
}

int RunKeying(const Options& options) {
  CodeTable table;
  KeyingCopy keying;
  std::string text = options.input, error;
  if (!LoadTable(options, &table, &error) || !ResolveKeying(options, &keying, &error)) {
    return Fail(error);
  }
  if (options.input == "-" && !ReadInput(options.input, &text, &error)) {
    Fail(error);
    return g_interrupted.load() ? kInterruptedExit : 1;
  }
  // The fist of the band conditions, as render and play key it.
  const BandConditions conditions = ResolveConditions(options);
  std::optional<FistModel> fist;
  if (conditions.fist.kind != FistKind::kSteady) fist.emplace(conditions);
  const std::vector<KeySpan> spans = KeyTextTimings(text, table, keying, fist ? &*fist : nullptr);
  if (spans.empty()) return Fail("the text keys no character with the code table '" + options.table.string() + "'");
  const std::string out = FormatKeyTimings(spans);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunRun(const Options& options) {
  CodeTable table;
  std::string error;
  if (!LoadTable(options, &table, &error)) return Fail(error);
  return RunCallsignRun(options, table, g_interrupted);
}

// What runs each command: a row a command, by the name its row of the
// declaration gives it (cli/command_line.cpp).
struct CommandRun {
  const char* name;
  int (*run)(const Options& options);
};
constexpr CommandRun kCommandRuns[] = {
    {"render", RunRender},   {"play", RunPlay},
    {"lesson", RunLesson},   {"score", RunScore},
    {"decode-keying", RunDecodeKeying}, {"decode-audio", RunDecodeAudio},
    {"keying", RunKeying},
    {"run", RunRun},         {"listen", RunListen},
    {"cwdaemon", RunCwdaemon},
};

}  // namespace
}  // namespace vellicord::cli

int main(int argc, char** argv) {
  using namespace vellicord::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) return Fail(error);
  if (options.help) {
    std::cout << options.help_text;
    return 0;
  }
  if (options.version) {
    std::cout << "vellicord-cli " << VELLICORD_VERSION << " (the version of Vellicord it belongs to)\n";
    return 0;
  }
  // Without SA_RESTART, so that a signal also ends a blocked open or read
  // (a FIFO without a writer, a terminal) of the input, table or settings.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  vellicord::SetReadInterruptFlag(&g_interrupted);
  // Past a file-size limit (ulimit -f) a write fails with EFBIG, reported
  // like any failed write, instead of the signal killing the render and
  // leaving its temporary file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string chosen = ChooseDataFiles(
      &options, vellicord::DataFolder(options.folder),
      vellicord::FindShippedFiles(vellicord::ExecutablePath(), VELLICORD_CHECKOUT_DIR).table);
  if (options.verbose) {
    for (std::size_t at = 0; at < chosen.size();) {
      const std::size_t end = chosen.find('\n', at);
      std::cerr << "vellicord-cli: " << chosen.substr(at, end - at) << "\n";
      at = end + 1;
    }
  }
  for (const CommandRun& command : kCommandRuns) {
    if (options.command == command.name) return command.run(options);
  }
  return Fail("the command '" + options.command + "' is declared but has nothing to run it");
}
