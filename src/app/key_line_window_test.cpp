// The window's keying out: Sound > Key line... and the key line Play keys,
// and Sound > Serve cwdaemon clients.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QLineEdit>
#include <QSpinBox>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "app/key_line_dialog.h"
#include "app/send_window.h"
#include "app/main_window.h"
#include "app/window_test_util.h"
#include "radio/fake_modem_lines.h"

namespace vellicord {
namespace {

using testing::FakeModemLines;
using testing::Soon;
using testing::WriteFile;

class KeyLineWindowTest : public testing::WindowFixture {
 protected:
  void Start(const std::string& ini) {
    CopyTable();
    WriteFile(dir_ / "Vellicord.ini", ini);
    workspace_ = std::make_unique<Workspace>(
        dir_.path(),
        [this] {
          auto device = std::make_unique<VirtualDevice>();
          device_ = device.get();
          return device;
        },
        [this](const std::string& port, std::string* error) -> std::unique_ptr<ModemLines> {
          opened_.push_back(port);
          if (port != "/dev/ttyFAKE0") {
            *error = "the serial port '" + port + "' cannot be opened: No such file or directory";
            return nullptr;
          }
          // No clock: the port outlives the player's device.
          return std::make_unique<FakeModemLines>(record_);
        });
    MakeWindow();
  }
  ~KeyLineWindowTest() override {
    window_.reset();
    workspace_.reset();
  }
  QAction* Action(const char* name) { return window_->findChild<QAction*>(name); }
  int KeyDowns() {
    int n = 0;
    for (const auto& c : record_.Changes()) n += c.line == ModemLine::kDtr && c.high;
    return n;
  }
  void Play(const QString& text) {
    window_->findChild<QPlainTextEdit*>()->setPlainText(text);
    window_->findChild<QPlainTextEdit*>()->moveCursor(QTextCursor::End);
    Action("Play")->trigger();
    ASSERT_TRUE(Soon([&] { return !window_->Playback().Busy() && !workspace_->Output().Busy(); }));
  }

  FakeModemLines::Record record_;
  std::vector<std::string> opened_;
};

// The dialog shows the settings' key line and OK writes what it shows; a
// settings file without the section keys no transmitter.
TEST_F(KeyLineWindowTest, TheDialogShowsAndKeepsTheKeyLine) {
  Start("[KEYLINE]\r\nPort=/dev/ttyUSB1\r\nKeyWith=rts\r\nPtt=0\r\nPttLeadMs=30\r\nPttTailMs=5000\r\nPlay=1\r\n");
  KeyLineDialog dialog(workspace_->Settings());
  dialog.Load();
  const WindowKeyLine shown = dialog.Values();
  EXPECT_EQ(shown.line.port, "/dev/ttyUSB1");
  EXPECT_EQ(shown.line.key, ModemLine::kRts);
  EXPECT_FALSE(shown.line.ptt);
  EXPECT_EQ(shown.line.ptt_lead.count(), 30);
  EXPECT_EQ(shown.line.ptt_tail.count(), kMaxPttMs);  // held to the range
  EXPECT_TRUE(shown.for_play);
  EXPECT_FALSE(shown.for_cwdaemon);
  EXPECT_FALSE(dialog.findChild<QSpinBox*>("PttLead")->isEnabled());
  dialog.findChild<QCheckBox*>("KeyLinePtt")->setChecked(true);
  dialog.findChild<QCheckBox*>("KeyForCwdaemon")->setChecked(true);
  dialog.findChild<QComboBox*>("KeyWith")->setCurrentIndex(0);
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  const WindowKeyLine kept = ReadWindowKeyLine(workspace_->Settings());
  EXPECT_TRUE(kept.line.ptt);
  EXPECT_TRUE(kept.for_cwdaemon);
  EXPECT_EQ(kept.line.key, ModemLine::kDtr);
  EXPECT_EQ(kept.line.port, "/dev/ttyUSB1");

  ProfileFile none(dir_ / "none.ini");
  const WindowKeyLine off = ReadWindowKeyLine(none);
  EXPECT_TRUE(off.line.port.empty());
  EXPECT_FALSE(off.for_play);
  EXPECT_FALSE(off.for_cwdaemon);
}

// Play keys the transmitter where the settings say so, and leaves both
// lines down at the end; the port stays open from one Play to the next; the
// practice window's playbacks through the same player key nothing.
TEST_F(KeyLineWindowTest, PlayKeysTheLineAndLeavesItUp) {
  Start("[KEYLINE]\r\nPort=/dev/ttyFAKE0\r\nPlay=1\r\nPttLeadMs=0\r\nPttTailMs=0\r\n");
  Play("EE");
  EXPECT_EQ(KeyDowns(), 2);
  EXPECT_FALSE(record_.High(ModemLine::kDtr));
  EXPECT_FALSE(record_.High(ModemLine::kRts));
  Play("T");
  EXPECT_EQ(KeyDowns(), 3);
  EXPECT_EQ(opened_.size(), 1u);
  // Another user of the player keys no line.
  workspace_->Output().Take(OutputUser::kPractice);
  workspace_->Player().Play("E", workspace_->Keying().Snapshot());
  ASSERT_TRUE(Soon([&] { return !workspace_->Player().Busy(); }));
  workspace_->Output().Release(OutputUser::kPractice);
  EXPECT_EQ(KeyDowns(), 3);
  EXPECT_TRUE(prompts_.messages.empty());
}

// A port that cannot be opened is said with its name, and nothing plays.
TEST_F(KeyLineWindowTest, APortThatCannotOpenIsSaidAndNothingPlays) {
  Start("[KEYLINE]\r\nPort=/dev/ttyGONE\r\nPlay=1\r\n");
  Play("E");
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text.toStdString(),
            "Cannot key the transmitter (Sound > Key line...): the serial port '/dev/ttyGONE' "
            "cannot be opened: No such file or directory.");
  EXPECT_TRUE(device_->Plays().empty());
  EXPECT_TRUE(Action("Play")->isEnabled());
}

// Serving holds the sound output (Play waits) and keys the clients' texts
// through the player and the key line; turned off, it gives the output back.
TEST_F(KeyLineWindowTest, ServingCwdaemonClientsHoldsTheOutput) {
  // A port of its own, as other programs may hold cwdaemon's.
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t n = sizeof at;
  getsockname(probe, reinterpret_cast<sockaddr*>(&at), &n);
  const int port = ntohs(at.sin_port);
  Start("[KEYLINE]\r\nPort=/dev/ttyFAKE0\r\nCwdaemon=1\r\nPttLeadMs=0\r\nPttTailMs=0\r\n"
        "[CWDAEMON]\r\nPort=" + std::to_string(port) + "\r\n");
  // Taken: said with the reason, and the menu's check goes off again.
  QAction* serve = Action("ServeCwdaemon");
  serve->trigger();
  EXPECT_FALSE(serve->isChecked());
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text.toStdString(),
            "Cannot serve cwdaemon clients: cannot listen on 127.0.0.1:" + std::to_string(port) +
                ": Address already in use.");
  EXPECT_FALSE(workspace_->Output().Busy());
  prompts_.messages.clear();
  close(probe);
  serve->trigger();
  ASSERT_TRUE(serve->isChecked());
  EXPECT_FALSE(Action("Play")->isEnabled());
  EXPECT_TRUE(serve->isEnabled());
  EXPECT_TRUE(window_->statusBar()->currentMessage().startsWith(
      QString("Serving cwdaemon clients on 127.0.0.1:%1 with the key line").arg(port)));
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const std::string text = "EE";
  sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  close(fd);
  ASSERT_TRUE(Soon([&] { return KeyDowns() == 2 && !record_.High(ModemLine::kDtr); }));
  serve->trigger();
  EXPECT_FALSE(serve->isChecked());
  EXPECT_FALSE(workspace_->Output().Busy());
  EXPECT_TRUE(Action("Play")->isEnabled());
  EXPECT_TRUE(prompts_.messages.empty());
}

// The sending page passes the learner's own keying through where the
// settings say so: the key follows the hand within the PTT, and closing the
// page leaves both lines down, a key held down or not.
TEST_F(KeyLineWindowTest, TheSendingPagePassesTheKeyingThrough) {
  Start("[KEYLINE]\r\nPort=/dev/ttyFAKE0\r\nSending=1\r\nPttLeadMs=0\r\nPttTailMs=0\r\n");
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_.get(), Qt::Key_T, Qt::ControlModifier);  // Sound > Send practice...
  SendWindow& page = window_->SendPage();
  ASSERT_TRUE(page.isVisible());
  double now_ms = 100000;
  page.SetClock([&] { return now_ms; });
  const auto key = [&](bool down, double t_ms) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, 0, 0,
                0, QString(), false);
    e.setTimestamp(static_cast<quint64>(t_ms));
    now_ms = t_ms;
    QApplication::sendEvent(&page.Area(), &e);
    page.Tick();
  };
  key(true, 100000);
  EXPECT_TRUE(record_.High(ModemLine::kDtr));
  EXPECT_TRUE(record_.High(ModemLine::kRts));
  key(false, 100060);
  EXPECT_FALSE(record_.High(ModemLine::kDtr));
  key(true, 100120);
  EXPECT_EQ(KeyDowns(), 2);
  page.close();  // the key still held
  EXPECT_FALSE(record_.High(ModemLine::kDtr));
  EXPECT_FALSE(record_.High(ModemLine::kRts));
  EXPECT_TRUE(prompts_.messages.empty());
}

}  // namespace
}  // namespace vellicord
