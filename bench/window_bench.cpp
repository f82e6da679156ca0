// vellicord-window-bench CLI [TABLE]: figures for the desktop program, run
// offscreen in one process:
//  - saving a 100,000-character text through the window against
//    vellicord-cli render of the same text;
//  - the longest stall of the window's event loop while it plays at 5 and at
//    40 WPM, on a sound device that keeps real time (a 1 ms probe timer);
//  - the time from start to a shown and painted window, and the resident
//    memory of the idle window.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "app/application.h"
#include "app/deferred_device.h"
#include "app/main_window.h"
#include "app/memo_text.h"
#include "dialogs/prompts.h"
#include "event_loop.h"
#include "process_memory.h"
#include "realtime_device.h"
#include "playback/portaudio_device.h"

namespace {

namespace fs = std::filesystem;
using vellicord::bench::RssKiB;
using vellicord::bench::RunUntil;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Practice text: lines of five-letter groups, short enough at 40 WPM (about
// 4.6 hours of sound) for one WAV file.
std::string PracticeText(std::size_t chars) {
  const std::string line = "EEEEE TTTTT IIIII AAAAA NNNNN\r\n";
  std::string text;
  while (text.size() + line.size() <= chars) text += line;
  text.append(chars - text.size(), 'E');
  return text;
}

// CPU seconds (user + system) used so far by this process or by its children.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vellicord-window-bench VELLICORD_CLI [TABLE]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const auto t0 = Clock::now();
  vellicord::Application app(argc, argv);
  const fs::path cli = fs::absolute(argv[1]);
  const fs::path table = fs::absolute(argc > 2 ? argv[2] : vellicord::kCodeTableFileName);
  QTemporaryDir folder;
  const fs::path dir = folder.path().toStdString();
  fs::copy_file(table, dir / vellicord::kCodeTableFileName);

  {
    // The program as it starts: the PortAudio device probes the sound system.
    vellicord::Workspace workspace(dir, [] {
      return std::make_unique<vellicord::DeferredDevice>(
          [] { return std::make_unique<vellicord::PortAudioDevice>(); });
    });
    vellicord::TFormMain window(workspace);
    window.show();
    QCoreApplication::processEvents();
    window.grab();  // one full paint
    std::printf("start-up to shown window: %.3f s (offscreen, from main, PortAudio device)\n",
                Seconds(Clock::now() - t0));
    QElapsedTimer idle;
    idle.start();
    RunUntil([&] { return idle.elapsed() > 1000; });
    std::printf("idle window resident memory: %.1f MiB\n", RssKiB() / 1024.0);
  }

  vellicord::Workspace workspace(dir,
                                [] { return std::make_unique<vellicord::RealTimeDevice>(); });
  vellicord::TFormMain window(workspace);
  window.show();

  // Saving: the window against the command line, same text and settings.
  vellicord::ui::ScriptedPrompts prompts;
  const std::string text = PracticeText(100000);
  std::ofstream(dir / "text.txt", std::ios::binary) << text;
  window.MemoMain().setPlainText(vellicord::MemoTextFromKeying(text));
  window.CSpinEditSpeed().setValue(40);  // the command line reads it from the settings too
  double window_s = 1e9, cli_s = 1e9, window_cpu = 1e9, cli_cpu = 1e9;
  for (int run = 0; run < 2; ++run) {
    prompts.file_names = {QString::fromStdString((dir / "window.wav").string())};
    auto start = Clock::now();
    double cpu = CpuSeconds(RUSAGE_SELF);
    window.SavewavefileClick();
    RunUntil([&] { return !window.Saver().Busy(); });
    window_s = std::min(window_s, Seconds(Clock::now() - start));
    window_cpu = std::min(window_cpu, CpuSeconds(RUSAGE_SELF) - cpu);
    window.MemoMain().insertPlainText("");  // offers Save again
    window.CSpinEditTone().setValue(window.CSpinEditTone().value() == 800 ? 850 : 800);
    window.CSpinEditTone().setValue(800);

    const std::string command = "cd '" + dir.string() + "' && '" + cli.string() +
                                "' render text.txt cli.wav >/dev/null";
    start = Clock::now();
    cpu = CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) return 1;
    cli_s = std::min(cli_s, Seconds(Clock::now() - start));
    cli_cpu = std::min(cli_cpu, CpuSeconds(RUSAGE_CHILDREN) - cpu);
    fs::remove(dir / "window.wav");
    fs::remove(dir / "cli.wav");
  }
  std::printf("save of 100,000 characters (40 WPM, best of 2):\n"
              "  wall: window %.3f s, vellicord-cli render %.3f s, ratio %.2f\n"
              "  CPU:  window %.3f s, vellicord-cli render %.3f s, ratio %.2f\n",
              window_s, cli_s, window_s / cli_s, window_cpu, cli_cpu, window_cpu / cli_cpu);

  // Event-loop stalls while playing.
  for (int wpm : {5, 40}) {
    window.CSpinEditSpeed().setValue(wpm);
    window.MemoMain().setPlainText("PARIS CQ DE N0CALL 599 TNX 73 PARIS EEEEE TTTTT 0000 55555\n");
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      worst = std::max(worst, now - last);
      last = now;
    });
    const int seconds = wpm == 5 ? 12 : 6;
    clock.start();
    probe.start();
    window.findChild<QAction*>("Play")->trigger();
    RunUntil([&] { return clock.elapsed() > seconds * 1000; });
    window.findChild<QAction*>("Stop")->trigger();
    RunUntil([&] { return !window.Playback().Busy(); });
    probe.stop();
    std::printf("playback at %d WPM: longest event-loop stall %.1f ms over %d s (probe every 1 ms)\n",
                wpm, worst / 1e6, seconds);
  }
  return 0;
}
