// vellicord-reaction-bench TABLE TRIALS EVENTS.json: instant recognition in
// the practice window on a real X display (Xvfb) through PortAudio, with
// every answer pressed by xdotool (one process, fed a command at a time) a
// known delay after the end of the character's last tone by the sound
// card's clock. For each answer it notes the delay asked for, the reaction
// time the drill measured, the key event's own X server stamp and the
// sender's report of the character's first tone start and last tone end,
// all on the card's clock (s). Run it in the PulseAudio sandbox with a
// recording; bench/reaction_lag.py lays the recording onto the card's clock
// and compares the recorded tones' ends with the keys.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QSpinBox>

#include "app/application.h"
#include "app/drill_page.h"
#include "app/main_window.h"
#include "app/practice_window.h"
#include "bench_window.h"
#include "event_loop.h"

namespace {

using vellicord::TimePoint;
using vellicord::bench::RunUntil;

double Seconds(TimePoint t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// The X server stamps of the key presses the application sees.
class KeyStamps : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat() && key->timestamp() != last_) {
        last_ = key->timestamp();
        stamps.push_back(last_);
      }
    }
    return false;
  }
  std::vector<std::uint64_t> stamps;

 private:
  std::uint64_t last_ = 0;
};

struct Trial {
  int delay_ms = 0;
  double first_start = 0, end = 0;  // the sender's report, card clock
  double key = 0;                   // the X stamp, card clock
  int measured_ms = 0;
  char mark = '?';
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vellicord-reaction-bench TABLE TRIALS EVENTS.json\n");
    return 2;
  }
  const int trials = std::stoi(argv[2]);
  vellicord::Application app(argc, argv);
  vellicord::bench::BenchWindow bench_window(argv[1]);
  vellicord::TFormMain& window = bench_window.Window();
  window.show();
  vellicord::PracticeWindow& practice = window.Practice();
  practice.Open();
  auto* what = practice.findChild<QComboBox*>("PracticeMode");
  what->setCurrentIndex(what->findText("Instant recognition"));
  auto* page = practice.findChild<vellicord::DrillPage*>("DrillPage");
  practice.findChild<QSpinBox*>("RecognitionLimit")->setValue(2000);
  practice.findChild<QCheckBox*>("RecognitionAdapt")->setChecked(false);
  page->SetPauseMs(300);
  KeyStamps stamps;
  app.installEventFilter(&stamps);
  practice.activateWindow();
  RunUntil([&] { return practice.isActiveWindow() || true; });

  // One xdotool for every key: a command goes out the moment it is written.
  FILE* xdo = popen("xdotool -", "w");
  if (!xdo) return 1;
  std::fprintf(xdo, "windowfocus --sync %llu\n", static_cast<unsigned long long>(practice.winId()));
  std::fflush(xdo);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  vellicord::TCWSend& sender = window.Playback().Sender();
  std::vector<Trial> done;
  std::thread presser;
  page->Start();
  const auto& drill = page->Recognition();
  while (static_cast<int>(done.size()) < trials && drill) {
    // The character has sounded: its end is known. The key goes that much later.
    RunUntil([&] {
      return drill->Waiting() && !window.Playback().Busy() && sender.LastToneEnd().has_value();
    });
    Trial t;
    t.delay_ms = 150 + 25 * static_cast<int>(done.size() % 20);
    const TimePoint end = *sender.LastToneEnd();
    t.end = Seconds(end);
    t.first_start = Seconds(sender.NextSoundingAfter(TimePoint{})->start);
    const auto to_steady = vellicord::DeviceClock::now() - sender.DeviceNow();
    const auto at = end + to_steady + std::chrono::milliseconds(t.delay_ms);
    const std::string key = "key " + QString::fromStdString(drill->Current()).toLower().toStdString() + "\n";
    if (presser.joinable()) presser.join();
    presser = std::thread([xdo, at, key] {
      std::this_thread::sleep_until(at);
      std::fputs(key.c_str(), xdo);
      std::fflush(xdo);
    });
    const std::size_t answered = drill->Trials().size();
    RunUntil([&] { return drill->Trials().size() > answered; });
    t.measured_ms = page->LastTrial()->reaction_ms;
    t.mark = static_cast<char>(page->LastTrial()->mark);
    if (!stamps.stamps.empty()) {
      // The X server's stamp is the monotonic clock's ms, cut to 32 bits.
      const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              vellicord::DeviceClock::now().time_since_epoch())
                              .count();
      const auto ago = static_cast<std::uint32_t>(now_ms - static_cast<std::uint32_t>(stamps.stamps.back()));
      const TimePoint key_steady{std::chrono::milliseconds(now_ms - ago)};
      t.key = Seconds(key_steady - (vellicord::DeviceClock::now() - sender.DeviceNow()));
    }
    done.push_back(t);
  }
  if (presser.joinable()) presser.join();
  page->Stop();
  pclose(xdo);

  FILE* f = std::fopen(argv[3], "w");
  if (!f) return 1;
  std::fprintf(f, "{\"trials\": [\n");
  for (std::size_t i = 0; i < done.size(); ++i) {
    const Trial& t = done[i];
    std::fprintf(f,
                 "  {\"delay_ms\": %d, \"first_start\": %.6f, \"end\": %.6f, \"key\": %.6f, "
                 "\"measured_ms\": %d, \"mark\": \"%c\"}%s\n",
                 t.delay_ms, t.first_start, t.end, t.key, t.measured_ms, t.mark,
                 i + 1 < done.size() ? "," : "");
  }
  std::fprintf(f, "]}\n");
  std::fclose(f);
  return static_cast<int>(done.size()) == trials ? 0 : 1;
}
