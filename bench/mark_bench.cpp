// vellicord-mark-bench TABLE WPM TEXT EVENTS.json [FROM TO]: plays TEXT (or,
// with FROM and TO, the selection of its characters [FROM, TO)) in the
// desktop program's window (offscreen) through PortAudio and notes, by the sound
// card's clock, when each token of the text began to sound (as the sender
// reports it) and when the window moved its mark onto it. Run it in the
// PulseAudio sandbox with a recording; bench/mark_lag.py lays the recording
// onto the card's clock and prints, per character, the time from its first
// tone's onset to the mark's move.
#include <cstdio>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextCursor>

#include "app/application.h"
#include "app/main_window.h"
#include "app/memo_text.h"
#include "bench_window.h"
#include "event_loop.h"

namespace {

using vellicord::bench::RunUntil;

double Seconds(vellicord::TimePoint t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::fprintf(stderr, "usage: vellicord-mark-bench TABLE WPM TEXT EVENTS.json [FROM TO]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  vellicord::Application app(argc, argv);
  vellicord::bench::BenchWindow bench_window(argv[1]);
  vellicord::TFormMain& window = bench_window.Window();
  window.show();
  window.CSpinEditSpeed().setValue(std::stoi(argv[2]));
  window.MemoMain().setPlainText(vellicord::MemoTextFromKeying(argv[3]));
  QTextCursor start = window.MemoMain().textCursor();
  start.setPosition(argc == 7 ? std::stoi(argv[5]) : 0);
  if (argc == 7) start.setPosition(std::stoi(argv[6]), QTextCursor::KeepAnchor);
  window.MemoMain().setTextCursor(start);

  std::vector<std::pair<qint64, double>> moves;
  window.SetMarkObserver([&](qint64 first_char, vellicord::TimePoint card_time) {
    moves.emplace_back(first_char, Seconds(card_time));
  });
  const vellicord::TimePoint play_at = window.Playback().Sender().DeviceNow();
  window.PlayClick();
  RunUntil([&] { return !window.Playback().Busy(); });

  // Every token's start, read back from the sender's log.
  std::vector<std::pair<qint64, double>> tokens;
  vellicord::TimePoint after{};
  while (const auto next = window.Playback().Sender().NextSoundingAfter(after)) {
    tokens.emplace_back(next->first_char, Seconds(next->start));
    after = next->start;
  }
  FILE* f = std::fopen(argv[4], "w");
  if (!f) return 1;
  auto list = [&](const char* name, const std::vector<std::pair<qint64, double>>& v, bool last) {
    std::fprintf(f, "  \"%s\": [", name);
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::fprintf(f, "%s[%lld, %.6f]", i ? ", " : "", static_cast<long long>(v[i].first),
                   v[i].second);
    }
    std::fprintf(f, "]%s\n", last ? "" : ",");
  };
  std::fprintf(f, "{\n  \"play\": %.6f,\n", Seconds(play_at));
  list("tokens", tokens, false);
  list("moves", moves, true);
  std::fprintf(f, "}\n");
  std::fclose(f);
  return tokens.empty() ? 1 : 0;
}
