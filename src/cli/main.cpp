// vellicord-cli: keys a text in Morse code into a WAV file or live, prints
// practice lessons, and scores a copy.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/json_text.h"
#include "cli/live_send.h"
#include "cli/runner_command.h"
#include "conditions/fist.h"
#include "sending/fist_measure.h"
#include "sending/key_timings.h"
#include "sending/keying_decoder.h"
#include "cli/run_command.h"
#include "cli/sound_input.h"
#include "model/atomic_file.h"
#include "model/code_table.h"
#include "model/seed.h"
#include "practice/copy_score.h"
#include "model/data_folder.h"
#include "practice/lessons.h"
#include "practice/practice_session.h"
#include "practice/practice_stats.h"
#include "practice/practice_text.h"
#include "receive/audio_decoder.h"
#include "model/text.h"
#include "model/text_file.h"
#include "render/cw_write.h"
#include "render/sound_file_writer.h"
#include "playback/cw_send.h"
#include "playback/portaudio_device.h"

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

int RunRender(const Options& options) {
  Job job;
  std::string error;
  if (!PrepareJob(options, &job, &error)) {
    Fail(error);
    return g_interrupted.load() ? kInterruptedExit : 1;
  }
  const std::string& text = job.text;

  TCWWrite writer(job.table);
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

// Sends the text live, one character per 10 ms tick as the desktop program's
// playback does, then waits for everything to sound. Ctrl+C stops after the
// element in play.
int RunPlay(const Options& options) {
  Job job;
  std::string error;
  if (!PrepareJob(options, &job, &error)) return Fail(error);

  // Device failures arrive as "label + reason"; the first one ends the run.
  FirstFailure failure;
  TCWSend sender(job.table, std::make_unique<PortAudioDevice>(),
                 [&failure](const std::string& message) { failure(message); });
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
  SayUnderruns(sender.Underruns());
  if (g_interrupted.load()) {
    std::fprintf(stderr, "stopped after %lld of %lld characters\n",
                 static_cast<long long>(sent.taken), static_cast<long long>(sent.total));
    return kInterruptedExit;
  }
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

int RunDecodeAudio(const Options& options) {
  CodeTable table;
  std::string error;
  if (!LoadTable(options, &table, &error)) return Fail(error);
  SoundInput input;
  if (!input.Open(options.input, &error)) return Fail(error);
  AudioDecoder decoder(table, {input.SampleRate(), options.pitch,
                               options.wabun ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin});
  std::vector<DecodedChar> chars;
  std::vector<float> block(8192);
  for (;;) {
    if (g_interrupted.load()) return kInterruptedExit;
    std::size_t frames = 0;
    if (!input.Read(block, &frames, &error)) return Fail(error);
    if (frames == 0) break;
    decoder.Feed(std::span<const float>(block).first(frames));
    for (DecodedChar& c : decoder.Poll()) chars.push_back(std::move(c));
  }
  for (DecodedChar& c : decoder.Finish()) chars.push_back(std::move(c));
  std::string text;
  for (const DecodedChar& c : chars) text += c.text;
  // The word space the silence at the end decides is no part of the text.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!options.json) {
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  const auto number = [](std::optional<double> v, int decimals) {
    if (!v) return std::string("null");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, *v);
    return std::string(buf);
  };
  const std::optional<double> dot = decoder.DotMs();
  std::string out = "{\"text\": " + JsonString(text) + ", \"pitch_hz\": " + number(decoder.PitchHz(), 1) +
                    ", \"wpm\": " + number(dot ? std::optional<double>(1200 / *dot) : std::nullopt, 1) +
                    ", \"snr_db\": " + number(decoder.SnrDb(), 1) + ", \"characters\": [";
  bool first = true;
  for (const DecodedChar& c : chars) {
    if (c.IsWordSpace() || c.marks.empty()) continue;
    out += std::string(first ? "" : ", ") + "{\"text\": " + JsonString(c.text) +
           ", \"start_ms\": " + number(c.marks.front().down_ms, 0) +
           ", \"end_ms\": " + number(c.marks.back().up_ms, 0) + "}";
    first = false;
  }
  out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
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

int RunRunnerCommand(const Options& options) {
  CodeTable table;
  std::string error;
  if (!LoadTable(options, &table, &error)) return Fail(error);
  return RunRunner(options, table, g_interrupted);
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
    {"run", RunRun},
    {"runner", RunRunnerCommand},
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
