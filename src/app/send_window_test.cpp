#include "app/send_window.h"

#include <gtest/gtest.h>

#include <map>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include "app/main_window.h"
#include "app/practice_window.h"
#include "app/window_test_util.h"
#include "conditions/band_conditions.h"
#include "sending/key_timings.h"
#include "model/settings_names.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::Soon;

constexpr std::uint32_t kLeftCtrl = 0xffe3;
constexpr std::uint32_t kRightCtrl = 0xffe4;

class SendPageTest : public testing::WindowFixture {
 protected:
  void SetUp() override { CopyTable(); }
  void Open() {
    MakeWorkspaceAndWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_T, Qt::ControlModifier);  // Sound > Send practice...
    page_ = &window_->SendPage();
    ASSERT_TRUE(page_->isVisible());
    page_->SetClock([this] { return now_ms_; });
  }
  // A key event with its own timestamp, handled when the clock says.
  void Key(bool down, int qt_key, std::uint32_t keysym, double t_ms, bool repeat = false) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, Qt::NoModifier, 0, keysym,
                0, QString(), repeat);
    e.setTimestamp(static_cast<quint64>(t_ms));
    QApplication::sendEvent(&page_->Area(), &e);
  }
  void At(double ms) {
    now_ms_ = ms;
    page_->Tick();
  }
  std::vector<KeySpan> Timings(const char* text, double wpm) {
    KeyingParameters p = workspace_->Keying().Values();
    p.Speed = wpm;
    p.ComputeLengths();
    return KeyTextTimings(text, workspace_->Table(), KeyingCopy::From(p), nullptr);
  }
  void SetKeyer(const char* shown) {
    page_->findChild<QComboBox*>("KeyerMode")->setCurrentText(shown);
  }

  double now_ms_ = 100000;
  SendWindow* page_ = nullptr;
};

// A window that handles the events late, all at once, still keys the fist
// the timestamps tell: the straight key's marks are as long as they were held.
// The straight key keys whatever the keyer, beside the paddles.
TEST_F(SendPageTest, AStraightKeyIsTimedByTheEventsOwnTimestamps) {
  Open();
  const std::vector<KeySpan> spans = Timings("CQ DE JA1ABC", 20);
  double origin = 5000;  // the events' clock is not the window's
  for (const char* keyer : {"Straight key", "Iambic B"}) {
    SetKeyer(keyer);
    page_->findChild<QPushButton*>("ClearKeyed")->click();
    now_ms_ = origin + 195000;  // busy: every event is handled long after it happened
    for (const KeySpan& s : spans) {
      Key(true, Qt::Key_Space, 0, origin + s.down_ms);
      Key(true, Qt::Key_Space, 0, origin + s.down_ms + 20, /*repeat=*/true);  // ignored
      Key(false, Qt::Key_Space, 0, origin + s.up_ms);
    }
    // The clock says how late: the last event's delay maps the rest.
    At(now_ms_ + 1000);
    EXPECT_EQ(page_->DecodedText().trimmed().toStdString(), "CQ DE JA1ABC") << keyer;
    const MeasuredFist f = page_->Fist();
    EXPECT_NEAR(f.wpm, 20, 0.5) << keyer;
    EXPECT_NEAR(f.dash.mean, 3, 0.05) << keyer;
    EXPECT_NEAR(f.char_space.mean, 3, 0.1) << keyer;
    EXPECT_NEAR(f.word_space.mean, 7, 0.1) << keyer;
    origin += 100000;
  }
}

// An effective speed set for receiving leaves the decoder at the character
// speed, so a hand's plain word spaces part the words; when the keying
// values change, it starts again from them and keeps what it decoded.
TEST_F(SendPageTest, TheDecoderStartsFromTheCharacterSpeedAndFollowsTheKeyingValues) {
  Open();
  workspace_->Keying().SetSpeed(20);
  const std::vector<KeySpan> plain = Timings("CQ CQ DE DL1ABC K", 20);
  workspace_->Keying().SetEffectiveSpeed(12);
  for (const KeySpan& s : plain) {
    Key(true, Qt::Key_Space, 0, now_ms_ + s.down_ms);
    Key(false, Qt::Key_Space, 0, now_ms_ + s.up_ms);
  }
  At(now_ms_ + 10000);
  EXPECT_EQ(page_->DecodedText().trimmed().toStdString(), "CQ CQ DE DL1ABC K");
  workspace_->Keying().SetSpeed(30);
  EXPECT_DOUBLE_EQ(page_->Decoder().DotMs(), 40);
  EXPECT_EQ(page_->DecodedText().trimmed().toStdString(), "CQ CQ DE DL1ABC K");
  EXPECT_EQ(page_->Fist().characters, 13);
}

// The X server's 32-bit clock starts again from 0 in the middle of a word.
TEST_F(SendPageTest, TimesGoOnAcrossTheServerClocksWrap) {
  Open();
  SetKeyer("Straight key");
  const double wrap = 4294967296.0;
  const double origin = wrap - 700;
  const auto server = [wrap](double t) { return t >= wrap ? t - wrap : t; };
  now_ms_ = origin + 5000;  // handled late, all at once
  for (const KeySpan& s : Timings("PARIS", 20)) {
    Key(true, Qt::Key_Space, 0, server(origin + s.down_ms));
    Key(false, Qt::Key_Space, 0, server(origin + s.up_ms));
  }
  At(now_ms_ + 1000);
  EXPECT_EQ(page_->DecodedText().trimmed().toStdString(), "PARIS");
  EXPECT_NEAR(page_->Fist().wpm, 20, 0.5);
}

// Paddles in iambic B: a tap on a paddle keys its element at the keying's
// length; Left Ctrl and Right Ctrl are told apart by their key symbols.
TEST_F(SendPageTest, PaddlesKeyElementsAtTheKeyingValuesAndTheSidetoneFollows) {
  Open();
  workspace_->Keying().SetSpeed(20);  // the keyer's elements
  SetKeyer("Iambic B");
  const std::vector<KeySpan> spans = Timings("CQ DE JA1ABC", 20);
  const double dot = 60;
  bool tone_was_on = false;
  for (const KeySpan& s : spans) {
    const std::uint32_t paddle = s.Length() > 2 * dot ? kRightCtrl : kLeftCtrl;
    At(s.down_ms);
    Key(true, Qt::Key_Control, paddle, s.down_ms);
    tone_was_on = tone_was_on || page_->Tone().KeyDown();
    At(s.down_ms + dot / 2);
    Key(false, Qt::Key_Control, paddle, s.down_ms + dot / 2);
    for (double t = s.down_ms + dot; t < s.up_ms + dot; t += 10) At(t);
    EXPECT_FALSE(page_->Tone().KeyDown());
  }
  At(spans.back().up_ms + 2000);
  EXPECT_TRUE(tone_was_on);
  EXPECT_EQ(page_->DecodedText().trimmed().toStdString(), "CQ DE JA1ABC");
  EXPECT_NEAR(page_->Fist().wpm, 20, 0.5);
  EXPECT_NEAR(page_->Fist().dash.mean, 3, 0.05);
}

// A key still held as the windows go lets go on the way out, to a page
// half destroyed: nothing may reach it (ASan and UBSan saw it).
TEST_F(SendPageTest, DestroyedWhileAKeyIsHeld) {
  Open();
  SetKeyer("Straight key");
  ASSERT_TRUE(Soon([&] { return QApplication::activeWindow() == page_; }));
  page_->Area().setFocus();
  ASSERT_TRUE(Soon([&] { return page_->Area().hasFocus(); }));
  Key(true, Qt::Key_Space, 0, now_ms_);
  window_.reset();
}

// Echo: a group plays, the learner keys it back (once with a character
// keyed wrong), each copy is scored and recorded in the statistics' K lines.
// The fist measured over the lesson leaves out what was keyed before it.
TEST_F(SendPageTest, EchoGroupsArePlayedKeyedBackScoredAndRecorded) {
  Open();
  workspace_->Keying().SetSpeed(20);
  SetKeyer("Straight key");
  for (const KeySpan& s : Timings("TEST", 10)) {  // free keying, slower
    Key(true, Qt::Key_Space, 0, now_ms_ + s.down_ms);
    Key(false, Qt::Key_Space, 0, now_ms_ + s.up_ms);
  }
  At(now_ms_ + 5000);
  ASSERT_EQ(page_->DecodedText().trimmed().toStdString(), "TEST");
  page_->findChild<QComboBox*>("EchoSource")->setCurrentText("Callsigns");
  page_->SetNextSeed(3);
  page_->findChild<QComboBox*>("SendMode")->setCurrentIndex(1);
  ASSERT_TRUE(Soon([&] {
    return page_->findChild<QLabel*>("EchoGroup")->text().contains("Your turn");
  }));
  const std::string group = page_->EchoGroup();
  ASSERT_FALSE(group.empty());
  // Keyed back with its last character an E: one error.
  for (const std::string& keyed : {group, group.substr(0, group.size() - 1) + "E"}) {
    if (keyed != group) {
      page_->SetNextSeed(3);  // the same group again
      ASSERT_TRUE(Soon([&] {
        return page_->findChild<QLabel*>("EchoGroup")->text().contains("Your turn");
      }));
    }
    const double origin = now_ms_ + 1000;
    for (const KeySpan& s : Timings(keyed.c_str(), 20)) {
      At(origin + s.down_ms);
      Key(true, Qt::Key_Space, 0, origin + s.down_ms);
      At(origin + s.up_ms);
      Key(false, Qt::Key_Space, 0, origin + s.up_ms);
    }
    for (int i = 0; i < 100 && !page_->LastScore(); ++i) At(now_ms_ + 20);
    ASSERT_TRUE(page_->LastScore()) << keyed;
    EXPECT_EQ(page_->LastScore()->errors, keyed == group ? 0 : 1) << keyed;
  }
  const std::string last(1, group.back());
  const PracticeStats& stats = window_->Practice().Stats();
  EXPECT_EQ(stats.keyed.at(last).sent, 2);
  EXPECT_EQ(stats.keyed.at(last).right, last == "E" ? 2 : 1);
  EXPECT_TRUE(stats.chars.empty());  // receiving's tallies untouched
  EXPECT_NE(testing::ReadFile(dir_ / kPracticeFileName).find("\nK\t" + last + "\t2\t"),
            std::string::npos);

  auto* measured = page_->findChild<QSpinBox*>("MeasuredChars");
  measured->setValue(measured->minimum());
  EXPECT_EQ(measured->text(), "the lesson");
  EXPECT_EQ(workspace_->Settings().GetString(kSendingSection, kMeasuredKey), "0");
  EXPECT_EQ(page_->Fist().characters, static_cast<int>(2 * group.size()));
  EXPECT_NEAR(page_->Fist().wpm, 20, 1);
}

// Each mnemonic of the page is one control's.
TEST_F(SendPageTest, ThePagesMnemonicsAreTheirOwn) {
  Open();
  std::map<QKeySequence, QString> seen;
  for (QWidget* w : page_->findChildren<QWidget*>()) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) text = label->text();
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty()) continue;
    const auto [at, fresh] = seen.emplace(key, text);
    EXPECT_TRUE(fresh) << text.toStdString() << " and " << at->second.toStdString();
  }
}

// A paddle still held as an echo group begins to play keys nothing over
// it: the keyer lets go, and the sidetone stays silent until the group ends.
TEST_F(SendPageTest, APaddleHeldAsTheGroupPlaysIsLetGo) {
  Open();
  SetKeyer("Iambic B");
  page_->findChild<QComboBox*>("EchoSource")->setCurrentText("Callsigns");
  At(now_ms_);
  Key(true, Qt::Key_Control, kLeftCtrl, now_ms_);
  At(now_ms_ + 10);
  ASSERT_TRUE(page_->Tone().KeyDown());
  page_->findChild<QComboBox*>("SendMode")->setCurrentIndex(1);  // the group plays
  bool tone_on = false;
  for (int i = 0; i < 100; ++i) {
    At(now_ms_ + 10);
    tone_on = tone_on || page_->Tone().KeyDown();
  }
  EXPECT_FALSE(tone_on);
  Key(false, Qt::Key_Control, kLeftCtrl, now_ms_);
  EXPECT_TRUE(Soon([&] {
    return page_->findChild<QLabel*>("EchoGroup")->text().contains("Your turn");
  }));
  At(now_ms_ + 1000);
  EXPECT_FALSE(page_->Tone().KeyDown());
}

// A group that cannot be played is shown to key back from, and so are the
// groups after it: one message from the main window, not one a group.
TEST_F(SendPageTest, GroupsThatCannotBePlayedAreShown) {
  Open();
  workspace_->Keying().SetSpeed(20);
  SetKeyer("Straight key");
  page_->findChild<QComboBox*>("EchoSource")->setCurrentText("Callsigns");
  device_->fail_open = true;
  auto* label = page_->findChild<QLabel*>("EchoGroup");
  auto* mode = page_->findChild<QComboBox*>("SendMode");
  mode->setCurrentIndex(1);
  ASSERT_TRUE(Soon([&] { return label->text().startsWith("Key back: "); }));
  EXPECT_EQ(label->text().toStdString(), "Key back: " + page_->EchoGroup());
  mode->setCurrentIndex(0);
  mode->setCurrentIndex(1);  // the next group
  EXPECT_EQ(label->text().toStdString(), "Key back: " + page_->EchoGroup());
  EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(SendPageTest, KeysAreConfigurableAndStored) {
  Open();
  auto* dot = page_->findChild<QLineEdit*>("DotKeys");
  ASSERT_EQ(dot->text(), "Left Ctrl, [");
  dot->setText("Right Shift, F2");
  emit dot->editingFinished();
  EXPECT_EQ(workspace_->Settings().GetString(kSendingSection, kDotKeysKey), "Right Shift, F2");
  dot->setText("Right Shift, Nokey");
  emit dot->editingFinished();
  EXPECT_EQ(dot->text(), "Right Shift, F2");
  EXPECT_TRUE(page_->findChild<QLabel*>("SendStatus")->text().contains("\"Nokey\" is no key"));
  // A blank field names no key: the keys stay, and so does the file.
  auto* dash = page_->findChild<QLineEdit*>("DashKeys");
  dash->setText(" ");
  emit dash->editingFinished();
  EXPECT_EQ(dash->text(), "Right Ctrl, ]");
  EXPECT_FALSE(workspace_->Settings().GetString(kSendingSection, kDashKeysKey));
  EXPECT_TRUE(page_->findChild<QLabel*>("SendStatus")->text().contains("No key named"));
  // A new run reads them back; a blank list that a file holds keys as the
  // defaults.
  page_->close();
  ASSERT_TRUE(workspace_->Settings().WriteString(kSendingSection, kDashKeysKey, ""));
  MakeWindow();
  EXPECT_EQ(window_->SendPage().findChild<QLineEdit*>("DotKeys")->text(), "Right Shift, F2");
  EXPECT_EQ(window_->SendPage().findChild<QLineEdit*>("DashKeys")->text(), "Right Ctrl, ]");
  EXPECT_EQ(window_->SendPage().Area().keys.dash, SendKeys::Defaults().dash);
}

TEST_F(SendPageTest, ThePageHoldsTheOutputWhileOpen) {
  Open();
  EXPECT_TRUE(workspace_->Output().HeldBy(OutputUser::kSending));
  EXPECT_TRUE(page_->SidetoneOn());
  QAction* play = window_->findChild<QAction*>("Play");
  EXPECT_FALSE(play->isEnabled());  // the main window waits, and says why
  EXPECT_TRUE(window_->statusBar()->currentMessage().contains("Send practice"));
  // So does the practice window.
  EXPECT_TRUE(window_->Practice().findChild<QLabel*>("PracticeStatus")->text().contains("Send practice"));
  page_->close();
  EXPECT_TRUE(play->isEnabled());
  EXPECT_TRUE(window_->statusBar()->currentMessage().isEmpty());
  EXPECT_FALSE(workspace_->Output().Busy());
  EXPECT_FALSE(page_->SidetoneOn());
  // Busy elsewhere: the page keys without sidetone, and takes it once free.
  ASSERT_TRUE(workspace_->Output().Take(OutputUser::kPractice));
  page_->Open();
  EXPECT_FALSE(page_->SidetoneOn());
  EXPECT_TRUE(page_->findChild<QLabel*>("SendStatus")->text().contains("busy"));
  workspace_->Output().Release(OutputUser::kPractice);
  EXPECT_TRUE(page_->SidetoneOn());
  // The main window's reason is whole beside the band conditions' panel,
  // even in a window made as narrow as it goes.
  page_->close();
  std::string error;
  ASSERT_TRUE(workspace_->Conditions().Set(*PresetConditions("weak and fading"), &error)) << error;
  window_->resize(window_->minimumWidth(), window_->height());
  page_->Open();
  QApplication::processEvents();
  const QStatusBar* bar = window_->statusBar();
  EXPECT_GE(window_->findChild<QLabel*>("StatusConditions")->x(),
            bar->fontMetrics().horizontalAdvance(bar->currentMessage()));
}

// The keys go where the page shows them going: a click on the keying area
// only brings them there, the area shows that it has them, and Clear and a
// change of mode give them back to it.
TEST_F(SendPageTest, TheKeyingAreaTakesTheKeysAndShowsIt) {
  Open();
  ASSERT_TRUE(Soon([&] { return QApplication::activeWindow() == page_; }));
  KeyingArea& area = page_->Area();
  auto* clear = page_->findChild<QPushButton*>("ClearKeyed");
  clear->setFocus();
  ASSERT_TRUE(Soon([&] { return clear->hasFocus(); }));
  const QImage unfocused = area.grab().toImage();
  QTest::mouseClick(&area, Qt::LeftButton);
  EXPECT_TRUE(area.hasFocus());
  EXPECT_NE(area.grab().toImage(), unfocused);
  At(now_ms_ + 3000);
  EXPECT_TRUE(page_->Decoder().History().empty()) << "the focusing click keys no dot";
  QTest::mouseClick(&area, Qt::LeftButton);  // now it keys
  At(now_ms_ + 3000);
  EXPECT_EQ(page_->DecodedText().trimmed().toStdString(), "E");

  clear->setFocus();
  clear->click();
  EXPECT_TRUE(area.hasFocus());
  auto* mode = page_->findChild<QComboBox*>("SendMode");
  mode->setFocus();
  mode->setCurrentIndex(1);
  EXPECT_TRUE(area.hasFocus());
}

// What the page decodes is announced as it comes: each character, or with
// the setting each word once its word space is heard.
TEST_F(SendPageTest, DecodedTextIsAnnouncedByCharacterOrByWord) {
  Open();
  const auto key = [&](const char* text) {
    testing::HeardAnnouncements heard;
    for (const KeySpan& s : Timings(text, 20)) {
      Key(true, Qt::Key_Space, 0, now_ms_ + s.down_ms);
      Key(false, Qt::Key_Space, 0, now_ms_ + s.up_ms);
    }
    At(now_ms_ + 10000);
    now_ms_ += 20000;
    return heard.said;
  };
  EXPECT_EQ(key("CQ DE"), (std::vector<QString>{"C", "Q", "D", "E"}));
  page_->findChild<QCheckBox*>("AnnounceWords")->setChecked(true);
  EXPECT_EQ(key("CQ DE"), (std::vector<QString>{"CQ", "DE"}));
}

// Echo: the verdict stays while the next group plays, with the session's
// tally; the status line does not say "Ready" as the group says "Listen".
TEST_F(SendPageTest, TheVerdictStaysWithTheSessionsTally) {
  Open();
  workspace_->Keying().SetSpeed(20);
  page_->findChild<QComboBox*>("EchoSource")->setCurrentText("Callsigns");
  auto* group = page_->findChild<QLabel*>("EchoGroup");
  auto* verdict = page_->findChild<QLabel*>("EchoVerdict");
  auto* status = page_->findChild<QLabel*>("SendStatus");
  auto* scroll = page_->findChild<QScrollArea*>("SendScroll");
  page_->resize(scroll->widget()->layout()->totalMinimumSize());  // as it opens on a small screen
  page_->SetNextSeed(3);
  page_->findChild<QComboBox*>("SendMode")->setCurrentIndex(1);
  // The page grew by echo mode's lines rather than scroll them away.
  EXPECT_GE(scroll->viewport()->height(), scroll->widget()->layout()->totalMinimumSize().height());
  EXPECT_EQ(group->text(), "Listen...");
  EXPECT_FALSE(status->text().contains("Ready")) << status->text().toStdString();
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(Soon([&] { return group->text().contains("Your turn"); }));
    if (round == 2) {
      EXPECT_TRUE(verdict->text().startsWith("Last group: ")) << "kept as it played";
    }
    const std::string sent = page_->EchoGroup();
    const double origin = now_ms_ + 1000;
    for (const KeySpan& s : Timings(sent.c_str(), 20)) {
      At(origin + s.down_ms);
      Key(true, Qt::Key_Space, 0, origin + s.down_ms);
      At(origin + s.up_ms);
      Key(false, Qt::Key_Space, 0, origin + s.up_ms);
    }
    for (int i = 0; i < 100 && !verdict->text().contains(QString("%1 group").arg(round)); ++i) {
      At(now_ms_ + 20);
    }
    EXPECT_TRUE(verdict->text().contains(
        QStringLiteral("This session: %1 %2").arg(round).arg(round == 1 ? "group," : "groups,")))
        << verdict->text().toStdString();
    EXPECT_TRUE(verdict->text().endsWith("100 %")) << verdict->text().toStdString();
  }
}

// The page opens where it was closed; within the screen, however small (it
// scrolls), and beside the main window when that place is on no screen.
// Esc closes it.
TEST_F(SendPageTest, ThePageOpensWhereItWasWithinTheScreenAndEscClosesIt) {
  Open();
  const auto on_screen = [](const QWidget& w) {
    return w.screen()->availableGeometry().contains(w.frameGeometry());
  };
  const auto text = [](const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
           std::to_string(r.x()) + "+" + std::to_string(r.y());
  };
  EXPECT_TRUE(on_screen(*page_)) << text(page_->frameGeometry()) << " on "
                                 << text(page_->screen()->availableGeometry());
  ASSERT_TRUE(Soon([&] { return QApplication::activeWindow() == page_; }));
  const QPoint at = page_->screen()->availableGeometry().topLeft() + QPoint(37, 21);
  page_->resize(500, 400);
  page_->move(at);
  QTest::keyClick(page_, Qt::Key_Escape);
  EXPECT_FALSE(page_->isVisible());
  MakeWindow();  // a new run
  window_->SendPage().Open();
  EXPECT_EQ(window_->SendPage().pos(), at);
  EXPECT_EQ(window_->SendPage().size(), QSize(500, 400));
  window_->SendPage().close();
  workspace_->Settings().WriteString(kSendDisplaySection, kLeftKey, "5000");
  workspace_->Settings().WriteString(kSendDisplaySection, kTopKey, "5000");
  window_->SendPage().Open();
  EXPECT_TRUE(on_screen(window_->SendPage()));
}

}  // namespace
}  // namespace vellicord
