// vellicord-soak-bench [-n CYCLES] [-p PLAY_MS] [-b] TABLE: Play and Stop in
// the desktop program's window, CYCLES times (1000 by default), through
// PortAudio, as a user who starts and stops a text again and again. Each
// cycle plays until the first tone has sounded for PLAY_MS (default 0), then
// stops and waits until the window is idle; with -b, under band conditions
// (noise, fading, another station).
// Prints the resident memory at the start, after 50 cycles and at the end,
// the growth between the last two, and the threads the process made: how
// many it has at the end and how many it ever had (threads started anew for
// every playback show as a count that grows with the cycles). Run it in the
// PulseAudio sandbox (bench/soak_bench.sh does); offscreen unless
// QT_QPA_PLATFORM says otherwise (xvfb-run with QT_QPA_PLATFORM=xcb for the
// real window).
#include <dirent.h>
#include <unistd.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include <QPlainTextEdit>

#include "app/application.h"
#include "app/main_window.h"
#include "bench_window.h"
#include "event_loop.h"
#include "process_memory.h"

namespace {

using vellicord::bench::RssKiB;
using vellicord::bench::RunUntil;

// Adds the ids of the process's threads alive now to seen; returns how many
// are alive.
int NoteThreads(std::set<long>& seen) {
  int alive = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    seen.insert(std::atol(e->d_name));
    ++alive;
  }
  closedir(dir);
  return alive;
}

// The allocator's arenas: one for the main thread, and one more for each
// thread that first allocated while every arena was in use.
int Arenas() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (!f) return -1;
  malloc_info(0, f);
  std::fclose(f);
  int count = 0;
  for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++count;
  std::free(text);
  return count;
}

double MiB(long kib) { return kib / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  int cycles = 1000, play_ms = 0;
  bool band = false;
  for (int opt; (opt = getopt(argc, argv, "n:p:b")) != -1;) {
    if (opt == 'n') {
      cycles = std::atoi(optarg);
    } else if (opt == 'p') {
      play_ms = std::atoi(optarg);
    } else if (opt == 'b') {
      band = true;
    } else {
      optind = argc + 1;
      break;
    }
  }
  if (optind != argc - 1) {
    std::fprintf(stderr, "usage: vellicord-soak-bench [-n CYCLES] [-p PLAY_MS] [-b] TABLE\n");
    return 2;
  }
  const char* table = argv[optind];
  if (cycles < 50) {
    std::fprintf(stderr, "vellicord-soak-bench: at least 50 cycles\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  vellicord::Application app(argc, argv);
  vellicord::bench::BenchWindow bench_window(
      table, band ? "[CONDITIONS]\r\nSnr=10\r\nFading=0.5\r\nOtherStations=1\r\n" : "");
  vellicord::TFormMain& window = bench_window.Window();
  window.show();
  window.MemoMain().setPlainText("PARIS PARIS PARIS PARIS");
  vellicord::PlaybackDriver& playback = window.Playback();

  std::set<long> seen;
  RunUntil([&] { return window.isVisible(); });
  const long start_kib = RssKiB();
  NoteThreads(seen);
  const std::size_t threads_at_start = seen.size();
  long after50_kib = 0;
  std::size_t threads_after50 = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    window.MemoMain().moveCursor(QTextCursor::Start);
    window.PlayClick();
    RunUntil([&] {
      return !playback.Busy() || playback.Sender().SoundingNow().has_value() || playback.Failed();
    });
    if (playback.Failed() || !playback.Busy()) {
      std::fprintf(stderr, "vellicord-soak-bench: the playback failed (no sound device?)\n");
      return 1;
    }
    const vellicord::TimePoint stop_at =
        playback.Sender().SoundingNow()->start + std::chrono::milliseconds(play_ms);
    RunUntil([&] { return !playback.Busy() || playback.Sender().DeviceNow() >= stop_at; });
    NoteThreads(seen);
    playback.Stop();
    RunUntil([&] { return !playback.Busy(); });
    NoteThreads(seen);
    if (cycle == 50) {
      after50_kib = RssKiB();
      threads_after50 = seen.size();
    }
  }
  const long end_kib = RssKiB();
  const int alive = NoteThreads(seen);
  std::printf("Play/Stop soak, %d cycles of %d ms%s, resident memory:\n", cycles, play_ms,
              band ? " under band conditions" : "");
  std::printf("  at start        %7.1f MiB\n", MiB(start_kib));
  std::printf("  after 50        %7.1f MiB\n", MiB(after50_kib));
  std::printf("  after %-5d     %7.1f MiB\n", cycles, MiB(end_kib));
  std::printf("  growth after the first 50: %.1f MiB\n", MiB(end_kib - after50_kib));
  std::printf("allocator arenas: %d\n", Arenas());
  std::printf("threads: %zu at start, %zu ever by cycle 50, %zu ever by the end, %d alive\n",
              threads_at_start, threads_after50, seen.size(), alive);
  return 0;
}
