// Times the runner's core over an hour's competition at activity 1, 5 and 9,
// worked by a plain scripted operator (CQ; the first caller's call and a
// serial; TU; a CQ again when nobody calls), at 32 WPM: prints the contacts
// the stations logged, the callers that came, the stations' transmissions,
// the processor time for the hour and the peak memory.
//
// Usage: vellicord-runner-bench [TABLE]   (default ./Vellicord.dat)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "cpu_time.h"
#include "runner/runner.h"

using namespace vellicord;

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-runner-bench: %s\n", error.c_str());
    return 1;
  }
  constexpr double kHourMs = 3600000;
  constexpr int kWpm = 32;
  constexpr double kListenMs = 1800;
  for (const int activity : {1, 5, 9}) {
    RunnerSetup setup;
    setup.mode = RunMode::kCompetition;
    setup.activity = activity;
    setup.seed = 5;
    Runner run = *Runner::Make(setup, table);
    double now = 0;
    std::size_t transmissions = 0;
    std::vector<Transmission> heard;
    auto send = [&](const std::string& text) {
      const double end = now + run.KeyedMs(text, kWpm);
      run.Send(text, now, end);
      heard = run.Due(end + kListenMs);
      transmissions += heard.size();
      now = end + kListenMs;
    };
    const double start = bench::ThreadCpuMs();
    int serial = 1;
    while (now < kHourMs) {
      if (heard.empty()) {
        send("CQ TEST N0CALL");
        continue;
      }
      const std::string call = run.Callers()[static_cast<std::size_t>(heard.front().station)].station.call;
      heard.clear();
      send(call + " 5NN " + std::to_string(serial++));
      send("TU N0CALL");
    }
    const double ms = bench::ThreadCpuMs() - start;
    std::printf("activity %d: %zu contacts logged, %zu callers, %zu transmissions; %.1f ms for the hour "
                "(%.0f times real time)\n",
                activity, run.TheirLogs().size(), run.Callers().size(), transmissions, ms, kHourMs / ms);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
