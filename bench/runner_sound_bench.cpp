// Times the runner's band rendered offline on one core: a pile-up of nine
// callers or more (activity 9, the operator calling CQ whenever the band
// goes quiet, so that more come and all call again at once) with noise at 5 dB in
// 500 Hz, QSB on every caller's path, static at 3 and two other stations,
// for ten minutes of the run. Prints the callers that came, the most
// transmissions heard at once, the processor time and the multiple of real
// time, over the whole run and over the stretches with nine or more
// callers sounding at once.
//
// Usage: vellicord-runner-sound-bench [TABLE]   (default ./Vellicord.dat)
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "runner/run_session.h"

using namespace vellicord;

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-runner-sound-bench: %s\n", error.c_str());
    return 1;
  }
  RunSessionSetup setup;
  setup.run.activity = 9;
  setup.run.seed = 3;
  setup.run.callers.snr_db = 5;
  setup.sound.band.snr_db = 5;
  setup.sound.band.fading_hz = 0.3;
  setup.sound.band.static_level = 3;
  setup.sound.band.qrm_stations = 2;
  setup.operator_wpm = 30;
  auto session = RunSession::Make(setup, table, nullptr);
  if (!session) return 1;
  constexpr double kRunMs = 10 * 60000.0;
  constexpr std::size_t kBlock = 4096;
  std::vector<std::int16_t> block(kBlock);
  double render_ms = 0;
  int most_at_once = 0;
  double frames_nine = 0;  // frames with nine or more callers sounding
  double quiet_since = 0;
  session->SendText("CQ TEST N0CALL", 0);
  double nine_ms = 0;  // processor time of those frames' blocks
  while (session->NowMs() < kRunMs) {
    const int before = session->Mix().Sounding();
    const double start = bench::ThreadCpuMs();
    session->Render(block);
    const double took = bench::ThreadCpuMs() - start;
    render_ms += took;
    const int sounding = session->Mix().Sounding();
    most_at_once = std::max(most_at_once, sounding);
    if (std::min(before, sounding) >= 9) {
      frames_nine += kBlock;
      nine_ms += took;
    }
    if (sounding > 0 || session->Mix().OperatorSounding()) quiet_since = session->NowMs();
    if (session->NowMs() - quiet_since > 600) session->SendText("CQ N0CALL", session->NowMs());
  }
  const double seconds = kRunMs / 1000;
  std::printf("runner band, %.0f s: %zu callers came, at most %d transmissions at once (9 or more for %.0f s), "
              "noise 5 dB in 500 Hz, QSB, static 3, 2 other stations: %.0f ms of processor time, "
              "%.0f times real time; while nine or more sound, %.0f times real time\n",
              seconds, session->Run().Callers().size(), most_at_once, frames_nine / kFrameRate, render_ms,
              kRunMs / render_ms, frames_nine * 1000 / kFrameRate / nine_ms);
  return 0;
}
