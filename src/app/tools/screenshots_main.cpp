// vellicord-screenshots OUTDIR [vellicord-cli keying options]: writes
// main-window.png, weight-dialog.png, timing-diagram.png, code-table.png,
// generate-text.png, about.png, band-conditions.png (the dialog on the
// "contest" preset), main-window-saving.png (a save under way),
// and the window during Play with a prosign and with a kana marked as
// sounding (playing-prosign.png, playing-kana.png), practice.png (a lesson
// playing), practice-result.png (its result, by group), practice-stats.png,
// practice-result-qso.png (a QSO's result, by line), practice-stats-45.png
// (the statistics of 45 characters), practice-ladder.png (the SNR
// ladder's result), practice-run.png (a callsign run under way),
// practice-recognition.png (instant recognition's bars), send-practice.png
// (the sending page keyed with a straight key) and send-fist.png (its fist
// measured) at the scale
// QT_SCALE_FACTOR gives (scripts/screenshots.sh sets 1),
// for the speed, ratios, ramps and tone given (run offscreen). With
// --text FILE the main window shows that file instead of the sample text.
// With --tour it writes no picture but stops at each one, for the test that
// reads every window as a screen reader does (access_e2e_test.py): it prints
// "SCENE name<TAB>window's name" and goes on when a line comes in on stdin.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/application.h"
#include "app/drill_page.h"
#include "app/key_line_dialog.h"
#include "app/main_window.h"
#include "app/memo_text.h"
#include "app/practice_window.h"
#include "app/language.h"
#include "app/listen_window.h"
#include "app/send_window.h"
#include "conditions/band_conditions.h"
#include "conditions/fist.h"
#include "sending/key_timings.h"
#include "app/workspace.h"
#include "cli/command_line.h"
#include "dialogs/about_box.h"
#include "dialogs/band_conditions_dialog.h"
#include "dialogs/code_dialog.h"
#include "dialogs/gen_text_dialog.h"
#include "dialogs/prompts.h"
#include "dialogs/weight_control_dialog.h"
#include "practice/lessons.h"
#include "practice/practice_stats.h"
#include "model/startup.h"
#include "model/text_file.h"
#include "playback/virtual_device.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vellicord-screenshots: %s\n", message.c_str());
  return 1;
}

// Sets the options' values as a user would: the weight dialog's track bars
// and its OK, then the boxes (tone, effective speed).
void ApplyKeyingOptions(const vellicord::cli::Options& o, vellicord::KeyingSettings& keying) {
  using vellicord::kKeyingValues;
  keying.BeginEdit();
  for (std::size_t k = 0; k < vellicord::kKeyingValueCount; ++k) {
    const auto& bar = kKeyingValues[k].bar;
    if (o.keying[k] && bar) keying.MoveBar(bar->bar, vellicord::BarPosition(*bar, *o.keying[k]));
  }
  std::string error;
  if (!keying.AcceptEdit(&error)) Fail(error);
  for (std::size_t k = 0; k < vellicord::kKeyingValueCount; ++k) {
    if (o.keying[k] && !kKeyingValues[k].bar) keying.Set(kKeyingValues[k], *o.keying[k]);
  }
}

// Some weeks of practice: lessons 2 to 9, accuracy rising, K and M mixed up
// now and then.
vellicord::PracticeStats SampleStats() {
  vellicord::PracticeStats stats;
  const char* const copies[][2] = {
      {"KMKMM KKMKM MKMMK", "KMKMM KKMKM MKMMK"}, {"KMUKM UUKMK MUKMU", "KMUKM UUKKK MUKMU"},
      {"RUKMR URKMR MRKUR", "RUKMR URKMR MRKUR"}, {"EREKU MEERK UMEER", "ERIKU MEERK UMEE"},
      {"SESRK MUSES KRSEM", "SESRK MUSES KRSEM"}, {"NSENU RKNMS ENNSU", "NSENU RKNMS ENNSU"},
      {"ANASN EAKMA RNAUS", "ANASN EAKMA RNAUS"}, {"PAPNT SPEKA PMRPN", "PAPNT SPEKA PMRPN"},
      {"KMUPS ANERS PUMKA", "KMUPS ANERS PUMKA"}, {"TPATE NTSMU KTTRE", "TPATE NTSMU KTTRE"},
      {"SEATP NUMKR TEPAS", "SEATP NUMKR TEPAS"}, {"UNKPT RAESM TTPKN", "UNKPT RAESM TTPKN"},
      {"AEPTK MNSRU EKATP", "AEPTK MNSRU EKATP"}};
  int lesson = 2, day = 1;
  for (const auto& pair : copies) {
    vellicord::CopyScore score;
    std::string error;
    vellicord::ScoreCopy(pair[0], pair[1], &score, &error);
    char when[32];
    std::snprintf(when, sizeof when, "2026-12-%02d 19:30", day++);
    stats.Add(score, when, "Koch " + std::to_string(lesson));
    if (score.accuracy >= vellicord::kPassPercent && lesson < 10) ++lesson;
  }
  // One lesson heard weak and fading: it stands apart.
  {
    vellicord::CopyScore score;
    std::string error;
    vellicord::ScoreCopy("KMURE EUMRK", "KMURE EMRK", &score, &error);
    vellicord::SessionBand band;
    band.conditions = *vellicord::PresetConditions("weak and fading");
    stats.Add(score, "2026-12-13 21:00", "Koch 4", vellicord::Practised::kCharacters, band);
  }
  // An SNR ladder now and then, the threshold falling as the ear learns.
  const double thresholds[] = {4.6, 3.1, 3.8, 1.5, 0.4, -0.9};
  day = 2;
  for (const double db : thresholds) {
    vellicord::CopyScore score;
    std::string error;
    vellicord::ScoreCopy("KMURE SNAPT", "KMURE SNAP", &score, &error);
    char when[32];
    std::snprintf(when, sizeof when, "2026-12-%02d 20:00", day);
    day += 2;
    vellicord::SessionBand band;
    band.conditions.fading_hz = 0.3;
    band.threshold = vellicord::LadderThreshold{vellicord::ThresholdKind::kCrossed, db};
    stats.Add(score, when, "SNR ladder 5", vellicord::Practised::kText, band);
  }
  // Instant recognition: twenty answers of each character of lesson 10,
  // the later characters slower and less sure.
  const char* const heard[] = {"K", "M", "U", "R", "E", "S", "N", "A", "P", "T"};
  for (std::size_t c = 0; c < std::size(heard); ++c) {
    for (int i = 0; i < 20; ++i) {
      const int ms = 280 + 45 * static_cast<int>(c) + (i * 37) % 120;
      const bool wrong = (i + static_cast<int>(c)) % 11 == 0 || (c >= 7 && i % 5 == 0);
      stats.AddRecognition(heard[c], {wrong ? vellicord::RecognitionMark::kWrong
                                            : c == 8 && i % 7 == 0 ? vellicord::RecognitionMark::kMissed
                                                                   : vellicord::RecognitionMark::kRight,
                                      ms});
    }
  }
  // The oldest answers of the first characters came from a version that
  // sounded every character at one speed: they are marked.
  stats.recognition["K"].one_speed = 8;
  stats.recognition["M"].one_speed = 4;
  return stats;
}

// Near the end of the Koch order and at Wabun lesson 2: 45 characters, some
// below the pass mark, the newest never copied right yet, two sessions on
// some days.
vellicord::PracticeStats LateStats(const vellicord::CodeTable& table) {
  vellicord::PracticeStats stats;
  std::vector<std::string> chars = vellicord::LessonOrder(vellicord::LessonKind::kKoch, table);
  chars.resize(std::min<std::size_t>(chars.size(), 43));
  chars.push_back("\uFF72");  // ｲ
  chars.push_back("\uFF89");  // ﾉ
  const double copied[] = {0.97, 0.93, 0.99, 0.84, 0.95, 0.78, 0.96, 0.91, 0.88, 0.98};
  for (std::size_t i = 0; i < chars.size(); ++i) {
    vellicord::CharTally& t = stats.chars[chars[i]];
    t.sent = 400 - 8 * static_cast<std::int64_t>(i);
    t.right = static_cast<std::int64_t>(static_cast<double>(t.sent) * copied[i % std::size(copied)]);
    if (t.right < t.sent) t.taken_for["E"] = t.sent - t.right;
  }
  stats.chars[chars[42]] = {6, 0, {{"[AR]", 6}}};  // [SK], the newest
  const struct {
    const char* when;
    const char* what;
    double accuracy;
  } sessions[] = {{"2027-01-01 19:30", "Koch 40", 84.0}, {"2027-01-01 21:05", "Koch 40", 88.5},
                  {"2027-01-02 19:30", "Koch 40", 91.0}, {"2027-01-02 21:10", "Koch 41", 86.0},
                  {"2027-01-03 07:45", "Koch 41", 92.5}, {"2027-01-03 19:30", "Koch 42", 89.0},
                  {"2027-01-03 21:00", "Wabun 2", 80.0}, {"2027-01-04 19:30", "Koch 42", 93.0},
                  {"2027-01-04 21:15", "Koch 43", 71.5}};
  for (const auto& s : sessions) {
    stats.sessions.push_back({s.when, s.what, s.accuracy, 100,
                              static_cast<int>(100 - s.accuracy)});
  }
  return stats;
}

// Runs the event loop until done() holds (at most 20 s).
template <typename F>
bool Await(F done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// On a tour, each picture of a window is a stop instead (a picture of a
// part is passed by): the scene's name and its window's title on a line,
// then the event loop runs until a line comes in on stdin (the reader has
// looked at the window by then).
bool Pause(QWidget& widget, const char* name) {
  if (!widget.isWindow()) return true;
  const QString scene = QString(name).remove(".png");
  // The window as a screen reader names it: its caption, unless it has an
  // accessible name.
  const QWidget* window = widget.window();
  const QString title =
      window->accessibleName().isEmpty() ? window->windowTitle() : window->accessibleName();
  std::printf("SCENE %s\t%s\n", scene.toUtf8().constData(), title.toUtf8().constData());
  std::fflush(stdout);
  QSocketNotifier input(0, QSocketNotifier::Read);
  QEventLoop loop;
  QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
    input.setEnabled(false);
    loop.quit();
  });
  loop.exec();
  char line[256];
  return std::fgets(line, sizeof line, stdin) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 2) return Fail("usage: vellicord-screenshots OUTDIR [keying options]");
  const fs::path out = argv[1];
  std::vector<std::string> args = {"render", "-", "unused.wav"};
  std::optional<fs::path> text_file;
  QString language = "en";
  bool tour = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--text" && i + 1 < argc) {
      text_file = argv[++i];
    } else if (std::string(argv[i]) == "--language" && i + 1 < argc) {
      language = argv[++i];
    } else if (std::string(argv[i]) == "--tour") {
      tour = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  vellicord::cli::Options options;
  std::string error;
  if (!vellicord::cli::ParseOptions(args, &options, &error)) return Fail(error);

  vellicord::Application app(argc, argv);
  QTemporaryDir folder;
  const fs::path dir = folder.path().toStdString();
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::copy_file(options.table, dir / vellicord::kCodeTableFileName, ec)) {
    return Fail("cannot copy the code table '" + options.table.string() + "': " + ec.message());
  }
  vellicord::VirtualDevice* device = nullptr;
  vellicord::Workspace workspace(dir, [&device] {
    auto made = std::make_unique<vellicord::VirtualDevice>();
    device = made.get();
    return made;
  });
  ApplyKeyingOptions(options, workspace.Keying());
  for (const QString& problem : vellicord::InstallTranslations(&app, language)) {
    return Fail(problem.toStdString());
  }
  vellicord::TFormMain window(workspace);
  if (text_file) {
    std::string text;
    if (vellicord::LoadTextFile(*text_file, &text, &error) != vellicord::TextFileResult::kOk) {
      return Fail(error);
    }
    window.MemoMain().setPlainText(vellicord::MemoTextFromKeying(text));
  }
  window.show();
  QApplication::processEvents();
  auto save = [&](QWidget& widget, const char* name) {
    if (tour) return Pause(widget, name);
    const fs::path file = out / name;
    if (!widget.grab().save(QString::fromStdString(file.string()))) {
      std::fprintf(stderr, "vellicord-screenshots: cannot write %s\n", file.c_str());
      return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
  };
  bool ok = save(window, "main-window.png");

  vellicord::TDialogWeightControl& dialog = window.DialogWeightControl();
  dialog.show();
  QApplication::processEvents();
  ok = save(dialog, "weight-dialog.png") && ok;
  ok = save(*dialog.DiagramWidget(), "timing-diagram.png") && ok;
  dialog.hide();

  auto shoot = [&](QDialog& d, const char* name) {
    d.show();
    QApplication::processEvents();
    const bool saved = save(d, name);
    d.hide();
    return saved;
  };
  ok = shoot(window.DialogMorseCode(), "code-table.png") && ok;
  ok = shoot(window.DialogGenText(), "generate-text.png") && ok;
  ok = shoot(window.AboutBox(), "about.png") && ok;
  {
    // A key line set up as for a transceiver on a USB adapter, in settings
    // of its own: the tour's Play keys no port.
    vellicord::ProfileFile shown(dir / "key-line.ini");
    vellicord::WindowKeyLine k;
    k.line.port = "/dev/ttyUSB0";
    k.for_play = k.for_cwdaemon = true;
    vellicord::WriteWindowKeyLine(shown, k);
    vellicord::KeyLineDialog key_line(shown, &window);
    key_line.Load();
    ok = shoot(key_line, "key-line.png") && ok;
  }
  {
    // Shown first: a showing sets the dialog to the workspace's conditions.
    vellicord::BandConditionsDialog& conditions = window.DialogBandConditions();
    conditions.show();
    conditions.Show(*vellicord::PresetConditions("contest"));
    QApplication::processEvents();
    ok = save(conditions, "band-conditions.png") && ok;
    conditions.hide();
  }

  // The main window while a save runs, its counter beside the Cancel button;
  // the save goes to the temporary folder and is cancelled.
  vellicord::ui::ScriptedPrompts prompts;
  prompts.file_names = {QString::fromStdString((dir / "saving.wav").string())};
  window.MemoMain().setPlainText(window.MemoMain().toPlainText().repeated(50));
  window.SavewavefileClick();
  QElapsedTimer waited;
  waited.start();
  // Until the counter has moved on from its first "Chars: 0 / N".
  const QString start = window.StatusCounter().text();
  while (window.Saver().Busy() && window.StatusCounter().text() == start &&
         waited.elapsed() < 5000) {
    QApplication::processEvents();
  }
  // Still saving as the picture is taken (a tour's stop may outlast the save).
  const bool saving = window.Saver().Busy();
  ok = save(window, "main-window-saving.png") && saving && ok;
  window.Saver().CancelAndWait();
  for (const auto& shown : prompts.messages) {
    std::fprintf(stderr, "vellicord-screenshots: %s\n", shown.text.toLocal8Bit().constData());
  }

  // During Play: the first token played from the caret sounds (its first
  // tone is held in play) and is marked.
  QPlainTextEdit& memo = window.MemoMain();
  memo.setPlainText(QStringLiteral("CQ CQ DE JA1VLC [AR]\n\uFF72\uFF9B\uFF8A 599 73 [SK]\n"));
  auto playing = [&](const QString& from, const char* name) {
    QTextCursor caret = memo.textCursor();
    caret.setPosition(static_cast<int>(memo.toPlainText().indexOf(from)));
    memo.setTextCursor(caret);
    device->HoldCompletions();
    window.PlayClick();
    QElapsedTimer waited;
    waited.start();
    while (memo.extraSelections().isEmpty() && waited.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const bool saved = !memo.extraSelections().isEmpty() && save(window, name);
    device->ReleaseCompletions();
    while (window.Playback().Busy()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return saved;
  };
  ok = playing("[AR]", "playing-prosign.png") && ok;
  ok = playing(QStringLiteral("\uFF72"), "playing-kana.png") && ok;
  // Receiving practice: a lesson while it plays, its result, the statistics.
  std::string error_text;
  vellicord::SavePracticeFile(dir / vellicord::kPracticeFileName, SampleStats(), &error_text);
  vellicord::PracticeWindow& practice = window.Practice();
  practice.resize(760, 620);
  practice.SetNextSeed(2026);
  // The day after the sample's last session.
  practice.SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(19, 30)); });
  practice.Open();
  practice.findChild<QSpinBox*>("PracticeLesson")->setValue(5);
  practice.findChild<QSpinBox*>("PracticeGroups")->setValue(6);
  practice.DriveCountdown();
  practice.findChild<QPushButton*>("PracticeStart")->click();
  practice.CountdownTick();  // the start delay, 1 s, is over
  auto* copy = practice.findChild<QPlainTextEdit*>("PracticeCopy");
  const std::string sent = practice.SentText();
  copy->setPlainText(QString::fromStdString(sent.substr(0, 14)));
  QApplication::processEvents();
  ok = save(practice, "practice.png") && ok;
  Await([&] { return !window.Playback().Busy(); });
  // Two errors: one character taken for another, one missed.
  std::string copied = sent;
  copied[3] = copied[3] == 'E' ? 'I' : 'E';
  copied.erase(20, 1);
  copy->setPlainText(QString::fromStdString(copied));
  practice.findChild<QPushButton*>("PracticeCheck")->click();
  QApplication::processEvents();
  ok = save(practice, "practice-result.png") && ok;
  practice.findChild<QTabWidget*>("PracticeTabs")->setCurrentIndex(1);
  QApplication::processEvents();
  if (tour) {
    // A screen reader's user goes along the bars: the accuracy chart's
    // first two.
    auto* chart = practice.findChild<QWidget*>("AccuracyChart");
    chart->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 2; ++i) {
      QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QApplication::sendEvent(chart, &right);
    }
  }
  ok = save(practice, "practice-stats.png") && ok;

  // A QSO's result, by line: one character taken for another in the second.
  practice.findChild<QTabWidget*>("PracticeTabs")->setCurrentIndex(0);
  practice.findChild<QComboBox*>("PracticeMode")->setCurrentIndex(
      static_cast<int>(vellicord::PracticeMode::kQso));
  practice.findChild<QSpinBox*>("PracticeGroups")->setValue(3);
  practice.SetNextSeed(7);
  practice.findChild<QPushButton*>("PracticeStart")->click();
  practice.CountdownTick();
  Await([&] { return !window.Playback().Busy(); });
  std::string qso = practice.SentText();
  const std::size_t second = qso.find('\n') + 3;
  qso[second] = qso[second] == 'E' ? 'I' : 'E';
  copy->setPlainText(QString::fromStdString(qso));
  practice.findChild<QPushButton*>("PracticeCheck")->click();
  QApplication::processEvents();
  ok = save(practice, "practice-result-qso.png") && ok;

  // The statistics of 45 characters, in a practice window over a folder of
  // their own.
  QTemporaryDir late_folder;
  const fs::path late_dir = late_folder.path().toStdString();
  fs::copy_file(dir / vellicord::kCodeTableFileName, late_dir / vellicord::kCodeTableFileName, ec);
  vellicord::SavePracticeFile(late_dir / vellicord::kPracticeFileName,
                              LateStats(workspace.Table()), &error_text);
  vellicord::Workspace late_workspace(
      late_dir, [] { return std::make_unique<vellicord::VirtualDevice>(); });
  {
    auto late = std::make_unique<vellicord::PracticeWindow>(late_workspace);
    late->resize(760, 620);
    late->Open();
    late->findChild<QTabWidget*>("PracticeTabs")->setCurrentIndex(1);
    QApplication::processEvents();
    ok = save(*late, "practice-stats-45.png") && ok;
    // As the main window does before it destroys its own: no signal reaches
    // a window half destroyed.
    for (QObject* child : late->findChildren<QObject*>()) child->blockSignals(true);
  }

  // The SNR ladder's result: copied well down to about 0 dB, then less.
  practice.resize(760, 780);
  practice.findChild<QTabWidget*>("PracticeTabs")->setCurrentIndex(0);
  practice.findChild<QComboBox*>("PracticeMode")
      ->setCurrentIndex(static_cast<int>(vellicord::PracticeMode::kSnrLadder));
  practice.findChild<QSpinBox*>("PracticeLesson")->setValue(5);
  practice.findChild<QSpinBox*>("PracticeGroups")->setValue(1);
  practice.SetNextSeed(7);
  practice.findChild<QPushButton*>("PracticeStart")->click();
  practice.CountdownTick();
  Await([&] {
    return practice.Session().CurrentStage() == vellicord::PracticeSession::Stage::kPlayed &&
           !window.Playback().Busy();
  });
  QStringList words;
  const std::vector<vellicord::PracticePart> parts = practice.Session().Parts();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string word = parts[i].text;
    if (i == 4) word[2] = word[2] == 'E' ? 'I' : 'E';  // +2 dB: one taken for another
    if (i >= 6) word.resize(i >= 8 ? 0 : 5 - (i - 5) * 2);  // below 0 dB: less and less
    if (!word.empty()) words << QString::fromStdString(word);
  }
  copy->setPlainText(words.join(' '));
  practice.findChild<QPushButton*>("PracticeCheck")->click();
  QApplication::processEvents();
  ok = save(practice, "practice-ladder.png") && ok;

  // The drills: a callsign run under way beside the best runs of two weeks
  // (the first week's marked), and instant recognition's bars.
  std::vector<vellicord::RunRecord> runs;
  for (int day = 1; day <= 14; ++day) {
    char when[32];
    std::snprintf(when, sizeof when, "2026-12-%02d 21:00", day);
    const int top = 22 + day / 2 + (day % 3 == 0 ? -2 : 0);
    runs.push_back({when, 2600 + 140 * day + (day % 4) * 180 - (day % 3 == 0 ? 500 : 0), top,
                    34 + day / 2, 50});
    // The first week's runs came from a version that sounded every call
    // at one speed: they are marked.
    runs.back().one_speed = day <= 7;
  }
  vellicord::SaveRunsFile(dir / vellicord::kRunScoresFileName, runs, &error_text);
  practice.resize(980, 660);
  auto* what = practice.findChild<QComboBox*>("PracticeMode");
  what->setCurrentIndex(what->findText("Callsign run"));
  auto* drills = practice.findChild<vellicord::DrillPage*>("DrillPage");
  drills->SetPauseMs(0);
  drills->SetNextSeed(5);
  drills->SetClock([] { return QDateTime(QDate(2026, 12, 15), QTime(21, 0)); });
  drills->Start();
  auto* call_copy = practice.findChild<QLineEdit*>("RunCopy");
  for (int i = 0; i < 7; ++i) {
    Await([&] { return drills->AwaitingCall(); });
    const std::string call = drills->Run()->Current();
    call_copy->setText(QString::fromStdString(i == 3 || i == 6 ? call.substr(0, call.size() - 1) + "X" : call));
    emit call_copy->returnPressed();
  }
  Await([&] { return drills->AwaitingCall() && !window.Playback().Busy(); });
  call_copy->setText(QString::fromStdString(drills->Run()->Current().substr(0, 2)));
  QApplication::processEvents();
  ok = save(practice, "practice-run.png") && ok;
  drills->Stop();
  what->setCurrentIndex(what->findText("Instant recognition"));
  QApplication::processEvents();
  ok = save(practice, "practice-recognition.png") && ok;
  practice.close();

  // The sending page keyed with a straight key by a hand a little uneven,
  // on a clock of its own: the key still down in the last character.
  vellicord::SendWindow& send = window.SendPage();
  double now_ms = 0;
  send.SetClock([&now_ms] { return now_ms; });
  send.Open();
  // The whole page at its least, whatever the offscreen screen's size.
  send.resize(send.findChild<QScrollArea*>("SendScroll")->widget()->layout()->totalMinimumSize());
  send.findChild<QComboBox*>("KeyerMode")->setCurrentText("Straight key");
  vellicord::FistModel hand(vellicord::Fist{vellicord::FistKind::kStraight, 8}, 5, 0);
  const std::vector<vellicord::KeySpan> spans = vellicord::KeyTextTimings(
      "CQ CQ DE JA1ABC JA1ABC PSE K", workspace.Table(), workspace.Keying().Snapshot(), &hand);
  const auto key = [&send, &now_ms](bool down, double t_ms) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    e.setTimestamp(static_cast<quint64>(t_ms));
    now_ms = t_ms;
    QApplication::sendEvent(&send.Area(), &e);
  };
  for (std::size_t i = 0; i < spans.size(); ++i) {
    key(true, spans[i].down_ms);
    if (i + 1 == spans.size()) break;
    key(false, spans[i].up_ms);
    for (double t = spans[i].up_ms; t < spans[i + 1].down_ms; t += 20) {
      now_ms = t;
      send.Tick();
    }
  }
  send.findChild<QComboBox*>("StripWord")->setCurrentIndex(1);  // JA1ABC
  QApplication::processEvents();
  ok = save(send, "send-practice.png") && ok;
  ok = save(*send.findChild<QGroupBox*>("FistBox"), "send-fist.png") && ok;
  send.close();

  // The Listen window over a recording of a contest's band: the call
  // followed among other stations.
  const std::filesystem::path recording = std::filesystem::path(folder.path().toStdString()) / "band.wav";
  const vellicord::TCWWrite::RenderResult rendered = workspace.Writer().Render(
      recording, "CQ TEST DE JA1ABC JA1ABC TEST", workspace.Keying().Snapshot(), {}, {}, nullptr,
      *vellicord::PresetConditions("contest"));
  if (rendered.outcome != vellicord::TCWWrite::RenderOutcome::kDone) return 1;
  vellicord::ListenWindow& listen = window.ListenPage();
  listen.Open();
  listen.resize(listen.sizeHint().expandedTo(QSize(listen.fontMetrics().horizontalAdvance('M') * 60,
                                                   listen.fontMetrics().height() * 30)));
  listen.Decode(recording);
  Await([&] { return !listen.Busy(); });
  ok = save(listen, "listen.png") && ok;
  return ok ? 0 : 1;
}
