/*
 * Runs an interactive drill that sounds callsigns one at a time, reads the typed answers and
 * records the finished run. CallsignRun holds the current call, speed and score, and each sounding
 * takes its speed from there, so playing and answering must alternate. Playback failures are
 * gathered in one shared object, which the loop checks after sounding and again before scoring. A
 * run that fails, is interrupted or runs out of input is left unrecorded.
 */
#include "cli/run_command.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "cli/live_send.h"
#include "drills/callsign_run.h"
#include "drills/drill_keying.h"
#include "drills/run_scores.h"
#include "model/data_folder.h"
#include "model/profile.h"
#include "model/seed.h"
#include "model/session_stamp.h"
#include "practice/practice_session.h"
#include "playback/portaudio_device.h"

namespace vellicord::cli {
int RunCallsignRun(const Options& options, const CodeTable& table,
                   const std::atomic<bool>& interrupted) {
  auto fail = [](const std::string& message) {
    std::cerr << "vellicord-cli: " << message << "\n";
    return 1;
  };
  KeyingParameters values;
  KeyingCopy keying;
  std::string error;
  if (!ResolveKeying(options, &keying, &error, &values)) return fail(error);
  // The calls sound under the band conditions set, as play's text does.
  const BandConditions conditions = ResolveConditions(options);
  const ProfileFile profile(options.settings);
  CallRunSettings settings = ReadCallRunSettings(profile);
  if (const auto wpm = KeyingFlag(options, &KeyingParameters::Speed)) {
    // The fraction is dropped, so 22.7 starts at 22. Clamping comes afterwards and so covers the
    // flag's speed as well as the settings'.
    settings.start_wpm = static_cast<int>(*wpm);
  }
  settings = settings.Clamped();
  std::vector<std::string> pool;
  // An empty name means no file; the pool then stays empty when it goes to RunCallsFrom.
  const std::string call_file = options.calls ? options.calls->string() : settings.call_file;
  if (!call_file.empty()) {
    std::string left_out;
    if (!LoadCallFile(call_file, table, &pool, &error, &left_out)) return fail(error);
    if (!left_out.empty()) std::cerr << "vellicord-cli: " << left_out << "\n";
  }
  // One seed serves both the choice of calls and the band of each sounding, so giving --seed makes
  // both repeatable.
  const std::uint64_t seed = options.seed ? *options.seed : DrawSeed();
  CallsignRun run(RunCallsFrom(pool, options.count, seed), settings);

  // The calls may key a transmitter too (the sender goes before the line).
  std::unique_ptr<SerialKeyLine> line;
  if (!OpenKeyLine(options, &line, &error)) return fail(error);
  // Declared before the sender, whose callback holds a reference to it, so that it is destroyed
  // after the sender.
  FirstFailure failure;
  TCWSend sender(table, std::make_unique<PortAudioDevice>(),
                 [&failure](const std::string& message) { failure(message); });
  if (line) sender.SetKeyLine(line.get());
  // Plays one call at the run's speed, under a band of its own (unless the
  // same band every session is asked for), and waits until it has sounded.
  const bool same_band = ReadSameBand(profile);
  std::uint64_t soundings = 0;
  // Opens the device anew for each sounding because the speed may have changed. Repeats advance
  // the counter too: a first call gets 0, its repeat 1 and the next call 2. False means a playback
  // failure only; an interruption is left for the loops to notice.
  auto play = [&](const std::string& call) {
    sender.OpenDevice(0, DrillKeying(values, run.Speed()),
                      DrillBand(conditions, same_band, seed, soundings++));
    SendLive(sender, call, interrupted, failure);
    return !failure.Failed();
  };

  std::printf("Callsign run: %d calls from %d WPM (a step of %d, %d to %d WPM).\n"
              "Type each call and Enter; an empty line repeats it once, for half its points.\n",
              run.Count(), settings.start_wpm, settings.step_wpm, settings.min_wpm,
              settings.max_wpm);
  while (!run.Done()) {
    std::printf("%2d/%d  %2d WPM  score %d > ", run.Number(), run.Count(), run.Speed(),
                run.Score());
    std::fflush(stdout);
    if (!play(run.Current())) break;
    // Inside this loop the name means the typed text and hides the key line declared above.
    std::string line;
    bool answered = false;
    while (!interrupted && std::getline(std::cin, line)) {
      // Input with CRLF line ends leaves a carriage return, which would otherwise make an empty
      // line look like an answer.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") != std::string::npos) {
        answered = true;
        break;
      }
      // A refused repeat plays nothing and goes on waiting for the answer to the same call.
      if (!run.Repeat()) {
        std::printf("(repeated once already; type the call) > ");
        std::fflush(stdout);
        continue;
      }
      std::printf("(again) > ");
      std::fflush(stdout);
      // This leaves only the inner loop; answered is still false, so the check below ends the run.
      if (!play(run.Current())) break;
    }
    // End of input, an interruption and a failed repeat all arrive here without an answer, and the
    // current call is not scored.
    if (!answered || failure.Failed()) break;
    const RunCall& a = run.Answer(line);
    if (a.right) {
      std::printf("  right, +%d\n", a.points);
    } else {
      std::printf("  wrong: %s\n", a.call.c_str());
    }
  }
  // The order decides what is reported: failures come before an interruption, and an interruption
  // before an unfinished run. An interruption seen after the last answer therefore still keeps the
  // run from being recorded.
  if (failure.Failed()) return fail(failure.Message());
  if (ReportKeyLineFailure(line.get())) return 1;
  if (interrupted) {
    std::printf("\nstopped after %zu of %d calls; not recorded\n", run.Answers().size(),
                run.Count());
    return kInterruptedExit;
  }
  if (!run.Done()) {
    std::printf("\nthe input ended after %zu of %d calls; not recorded\n", run.Answers().size(),
                run.Count());
    return 0;
  }
  const RunRecord record{SessionStamp(std::time(nullptr)), run.Score(), run.TopSpeed(), run.Right(), run.Count()};
  std::printf("Run over: score %d, top speed %d WPM, %d of %d calls right.\n", record.score,
              record.top_wpm, record.right, record.calls);
  // Runs are recorded in the data folder, wherever the command runs.
  const std::filesystem::path folder = DataFolder(options.folder);
  if (folder.empty()) {
    std::printf("(no data folder, as neither XDG_DATA_HOME nor HOME is set: "
                "the run is not recorded)\n");
    return 0;
  }
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot create the folder '" + folder.string() + "': " + ec.message());
  RunsStore runs(folder / kRunScoresFileName);
  // A message from reading does not stop the command by itself; Writable decides whether the
  // record can be added.
  if (const std::string said = runs.Read(); !said.empty()) std::cerr << "vellicord-cli: " << said << "\n";
  if (!runs.Writable()) return 1;
  if (!runs.Add(record, &error)) return fail(error);
  // The place is looked up after Add, so the list already holds this run; zero or less means it is
  // not among the best.
  const int place = HighScorePlace(runs.Runs(), record);
  const std::string in_all = std::to_string(runs.Runs().size()) +
                             (runs.Runs().size() == 1 ? " run" : " runs") + " in " +
                             runs.Path().string();
  if (place > 0) {
    std::printf("Place %d among the %zu best (%s).\n", place, kHighScores, in_all.c_str());
  } else {
    std::printf("Not among the %zu best (%s).\n", kHighScores, in_all.c_str());
  }
  const std::vector<RunRecord> best = HighScores(runs.Runs());
  const auto one_speed = static_cast<std::size_t>(
      std::count_if(best.begin(), best.end(), [](const RunRecord& r) { return r.one_speed; }));
  if (one_speed > 0) {
    std::printf("%zu of the %zu best %s %s.\n", one_speed, best.size(),
                one_speed == 1 ? "was" : "were", OneSpeedNote(one_speed).c_str());
  }
  return 0;
}

}  // namespace vellicord::cli
