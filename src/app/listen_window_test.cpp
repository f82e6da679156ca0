#include "app/listen_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include "app/main_window.h"
#include "app/window_test_util.h"
#include "charts/waterfall_chart.h"
#include "test_util.h"

namespace vellicord::testing {
namespace {

class ListenTest : public WindowFixture {
 protected:
  void SetUp() override {
    CopyTable();
    MakeWorkspaceAndWindow();
    window_->show();
    window_->findChild<QAction*>("Listen")->trigger();
    listen_ = &window_->ListenPage();
    ASSERT_TRUE(listen_->isVisible());
  }
  // A recording made by vellicord-cli render (the tone is 800 Hz).
  std::filesystem::path Record(const std::string& name, const std::string& text,
                               const std::string& options = "--snr 15") {
    WriteFile(dir_ / "recording.txt", text);
    const std::string command = "cd '" + dir_.path().string() + "' && '" VELLICORD_CLI
                                "' render " + options + " recording.txt '" + name + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return dir_ / name;
  }
  template <typename T>
  T* Find(const char* name) {
    T* w = listen_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Signal() { return Find<QLabel>("ListenSignal")->text(); }
  bool Done() { return Soon([&] { return !listen_->Busy(); }); }

  ListenWindow* listen_ = nullptr;
};

// Opened by Sound > Listen, a recording is decoded, the signal's pitch and
// speed shown; a pitch picked on the waterfall (clicked, or by the keys)
// decodes it again following that pitch, and "Follow the strongest" goes
// back.
TEST_F(ListenTest, ARecordingIsDecodedAndThePitchPickedIsFollowed) {
  prompts_.file_names.push_back(QString::fromStdString(Record("cq.wav", "CQ DE JA1ABC K").string()));
  QTest::mouseClick(Find<QPushButton>("ListenOpen"), Qt::LeftButton);
  ASSERT_TRUE(Done());
  EXPECT_EQ(listen_->Text(), "CQ DE JA1ABC K");
  EXPECT_TRUE(Signal().startsWith("Following the strongest signal: 80")) << Signal().toStdString();
  EXPECT_TRUE(Signal().contains("12 WPM")) << Signal().toStdString();
  // Every signal heard is a row: its pitch, speed, SNR and text.
  auto* lines = Find<QTableWidget>("ListenSignals");
  ASSERT_EQ(lines->rowCount(), 1);
  EXPECT_EQ(lines->item(0, 0)->text(), "800 Hz");
  EXPECT_EQ(lines->item(0, 1)->text(), "12 WPM");
  EXPECT_EQ(lines->item(0, 3)->text(), "CQ DE JA1ABC K");
  auto* waterfall = Find<WaterfallChart>("ListenWaterfall");
  EXPECT_GT(waterfall->RowsShown(), 50);
  EXPECT_TRUE(waterfall->accessibleDescription().contains("Enter follows"));

  // Far from the signal, nothing of it is read.
  const ChartRect area = waterfall->PlotArea();
  Waterfall geometry(44100);
  QTest::mouseClick(waterfall, Qt::LeftButton, {},
                    QPoint(static_cast<int>(area.x + geometry.XOfPitch(2500, area.w)),
                           static_cast<int>(area.y + area.h / 2)));
  ASSERT_TRUE(Done());
  EXPECT_TRUE(QRegularExpression("^Following the signal near 2(49|50)\\d Hz").match(Signal()).hasMatch())
      << Signal().toStdString();
  EXPECT_EQ(listen_->Text().indexOf("JA1ABC"), -1);

  QTest::mouseClick(Find<QPushButton>("ListenStrongest"), Qt::LeftButton);
  ASSERT_TRUE(Done());
  EXPECT_EQ(listen_->Text(), "CQ DE JA1ABC K");

  // By the keys: the cursor moved to 800 Hz, Enter follows it.
  waterfall->setFocus();
  while (waterfall->CursorHz() > 800) QTest::keyClick(waterfall, Qt::Key_Left);
  while (waterfall->CursorHz() < 800) QTest::keyClick(waterfall, Qt::Key_Right);
  EXPECT_TRUE(waterfall->ContentText().contains("cursor at 800 Hz")) << waterfall->ContentText().toStdString();
  QTest::keyClick(waterfall, Qt::Key_Return);
  ASSERT_TRUE(Done());
  EXPECT_TRUE(Signal().startsWith("Following the signal near 800 Hz: 800 Hz, 12 WPM"))
      << Signal().toStdString();
  EXPECT_EQ(listen_->Text(), "CQ DE JA1ABC K");
  EXPECT_NEAR(*waterfall->Followed(), 800, 1);

  // A row, activated by the keys, follows its signal.
  QTest::mouseClick(Find<QPushButton>("ListenStrongest"), Qt::LeftButton);
  ASSERT_TRUE(Done());
  lines->setFocus();
  lines->setCurrentCell(0, 0);
  QTest::keyClick(lines, Qt::Key_Return);
  ASSERT_TRUE(Done());
  EXPECT_TRUE(Signal().startsWith("Following the signal near 80")) << Signal().toStdString();
  EXPECT_EQ(listen_->Text(), "CQ DE JA1ABC K");
}

// A file that is not audio is named with the reason, and nothing is left
// to copy or save; a decoded text is copied and saved whole.
TEST_F(ListenTest, WhatCannotBeReadIsSaidAndTheTextIsCopiedAndSaved) {
  WriteFile(dir_ / "notes.wav", "not a recording");
  listen_->Decode(dir_ / "notes.wav");
  ASSERT_TRUE(Done());
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(prompts_.messages[0].text.contains("notes.wav")) << prompts_.messages[0].text.toStdString();
  EXPECT_EQ(Find<QLabel>("ListenStatus")->text(), prompts_.messages[0].text);
  EXPECT_FALSE(Find<QPushButton>("ListenCopy")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("ListenSave")->isEnabled());

  listen_->Decode(Record("k.flac", "TEST K1XYZ", "--snr 20"));
  ASSERT_TRUE(Done());
  EXPECT_EQ(listen_->Text(), "TEST K1XYZ");
  QTest::mouseClick(Find<QPushButton>("ListenCopy"), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), "TEST K1XYZ");
  prompts_.file_names.push_back(QString::fromStdString((dir_ / "copy.txt").string()));
  QTest::mouseClick(Find<QPushButton>("ListenSave"), Qt::LeftButton);
  EXPECT_EQ(ReadFile(dir_ / "copy.txt"), "TEST K1XYZ\n");
}

// Closing the window (Esc) stops a decoding that runs, at once.
TEST_F(ListenTest, EscapeStopsTheDecodingAndCloses) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "PARIS ";
  listen_->Decode(Record("long.wav", words, "--snr 10 --wpm 25"));
  ASSERT_TRUE(listen_->Busy());
  listen_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(listen_));
  QTest::keyClick(listen_, Qt::Key_Escape);
  EXPECT_FALSE(listen_->isVisible());
  EXPECT_FALSE(listen_->Busy());
}

}  // namespace
}  // namespace vellicord::testing
