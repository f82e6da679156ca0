/*
 * Drives a real weight control dialog over keying settings that are read from a file in a
 * temporary directory. Start() has to run first in a test, since the lookup helpers search the
 * dialog it makes. The tests then move track bars or click buttons and compare the settings'
 * values, the panel texts, the diagram's layout and the file read back by Ini(). Where a test goes
 * on to cancel or accept, it calls show() before its changes, because a showing begins the edit
 * that Cancel undoes.
 */
#include "dialogs/weight_control_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QKeyEvent>
#include <QTest>

#include "dialogs/prompts.h"
#include "charts/timing_diagram_widget.h"
#include "model/startup.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A key press and release, as the keyboard would send them to w.
void PressKey(QWidget* w, Qt::Key key) {
  // sendEvent() delivers at once and does not take ownership, so the events can live on the stack
  // and a test can check the result straight after the call.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

// Indexed by the numeric value of TrackBar, so the order must follow that enum. Each entry is the
// tail of two object names, such as TrackBarDush and PanelDush; a control renamed in the dialog
// must be renamed here too, or findChild() returns null.
const char* const kNames[] = {"Speed",     "Dush", "MarkSpace", "CharSpace",
                              "WordSpace", "Rise", "Fall"};

// A dialog over a model loaded from a settings file, as the main window makes it.
class WeightDialogTest : public ::testing::Test {
 protected:
  // Replaces the settings and the dialog, so one test can start several times. An empty text
  // writes nothing: a file left by an earlier Start() stays as it is, and without one the model
  // begins from its defaults.
  void Start(const std::string& ini = "") {
    if (!ini.empty()) WriteFile(dir_ / "Vellicord.ini", ini);
    // The old dialog goes first, because it holds a reference to the KeyingSettings that the next
    // line destroys.
    dialog_.reset();
    keying_ = std::make_unique<KeyingSettings>(settings_);
    dialog_ = std::make_unique<TDialogWeightControl>(*keying_);
  }
  const KeyingParameters& Values() const { return keying_->Values(); }

  QSlider* Bar(TrackBar bar) const {
    return dialog_->findChild<QSlider*>(QString("TrackBar") + kNames[static_cast<int>(bar)]);
  }
  QString Panel(TrackBar bar) const {
    return dialog_->findChild<QLabel*>(QString("Panel") + kNames[static_cast<int>(bar)])->text();
  }
  QStringList Panels() const {
    QStringList texts;
    for (int i = 0; i < kTrackBarCount; ++i) texts << Panel(static_cast<TrackBar>(i));
    return texts;
  }
  QPushButton* Button(const char* name) const { return dialog_->findChild<QPushButton*>(name); }
  // Returns the widget's own layout, which changes with the values; a test that wants to compare
  // before and after has to copy it. The cast relies on DiagramWidget() being the
  // TimingDiagramWidget itself and not a frame around it.
  const TimingDiagramLayout& Diagram() const {
    return static_cast<TimingDiagramWidget*>(dialog_->DiagramWidget())->Layout();
  }
  // A missing file and an empty one both read as "", so a test can compare contents without caring
  // whether the file was ever made.
  std::string Ini() const {
    return std::filesystem::exists(dir_ / "Vellicord.ini") ? ReadFile(dir_ / "Vellicord.ini") : "";
  }

  // Members are destroyed in reverse order: the dialog, then the keying settings it refers to,
  // then the profile, and the directory last.
  TempDir dir_;
  ProfileFile settings_{dir_ / "Vellicord.ini"};
  std::unique_ptr<KeyingSettings> keying_;
  std::unique_ptr<TDialogWeightControl> dialog_;
};

TEST_F(WeightDialogTest, ControlsAreBoundToTheModel) {
  Start();
  EXPECT_EQ(dialog_->windowTitle(), "Weight Control");
  EXPECT_EQ(Panels(), (QStringList{"12", "3.00", "1.00", "3.00", "7.00", "2.00", "4.00"}));
  // The bar counts tenths of the ratio: 30 to 110 stands for 3.00 to 11.00, and position 70 is the
  // 7.00 on the panel.
  EXPECT_EQ(Bar(TrackBar::WordSpace)->minimum(), 30);
  EXPECT_EQ(Bar(TrackBar::WordSpace)->maximum(), 110);
  EXPECT_EQ(Bar(TrackBar::WordSpace)->value(), 70);
  // A word lasts 60000 ms / 12 WPM = 5000 ms.
  EXPECT_EQ(Diagram().word_label.text, "5000ms");

  // A ratio moves the lengths and the diagram.
  Bar(TrackBar::Dush)->setValue(45);
  EXPECT_EQ(Values().DushRatio, 4.5);
  EXPECT_EQ(Panel(TrackBar::Dush), "4.50");
  // PARIS has 10 dots, 4 dashes, 9 spaces inside characters, 4 between characters and one word
  // space. With a dash of 4.5 dots that is 10 + 18 + 9 + 12 + 7 = 56 dot lengths, against 50 with
  // a dash of 3. The word keeps its 5000 ms, so the dot shrinks from 100 ms to 89.3 ms, labelled
  // 89ms.
  EXPECT_DOUBLE_EQ(Values().DotLen, 5000.0 / 56);
  EXPECT_EQ(Diagram().markers[kMeasureDot].label.text, "89ms");
  EXPECT_EQ(Diagram().word_label.text, "5000ms");

  // A ramp time moves only its own value.
  const double dot = Values().DotLen;
  Bar(TrackBar::Rise)->setValue(55);
  EXPECT_EQ(Values().RiseTime, 5.5);
  EXPECT_EQ(Panel(TrackBar::Rise), "5.50");
  EXPECT_EQ(Values().DotLen, dot);

  // One arrow key on the speed bar reaches an end of its range.
  PressKey(Bar(TrackBar::Speed), Qt::Key_Right);
  // A single press takes the speed from 12 to 40, and the word becomes 60000 / 40 = 1500 ms long.
  EXPECT_EQ(Values().Speed, 40);
  EXPECT_EQ(Panel(TrackBar::Speed), "40");
  EXPECT_EQ(Diagram().word_label.text, "1500ms");

  // A speed set elsewhere (the tool bar's box) moves the controls.
  keying_->SetSpeed(25);
  // The change went to the model and not to the bar, so it reaches the controls only through the
  // dialog's subscription. The word is now 60000 / 25 = 2400 ms.
  EXPECT_EQ(Bar(TrackBar::Speed)->value(), 25);
  EXPECT_EQ(Panel(TrackBar::Speed), "25");
  EXPECT_EQ(Diagram().word_label.text, "2400ms");
}

// A screen reader hears each slider's value as its panel shows it, to the
// panel's decimals (Orca says as many as the smallest step has), and a value
// set through the interface moves the slider.
TEST_F(WeightDialogTest, EachSliderSaysWhatItsPanelShows) {
  Start();
  Bar(TrackBar::Dush)->setValue(45);
  for (int i = 0; i < kTrackBarCount; ++i) {
    const auto bar = static_cast<TrackBar>(i);
    SCOPED_TRACE(kNames[i]);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(Bar(bar));
    QAccessibleValueInterface* value = slider->valueInterface();
    // Fatal on null, since the checks below dereference the interface.
    ASSERT_NE(value, nullptr);
    // The speed is shown in whole WPM and the other six values with two decimals, so the smallest
    // step is 1 for the speed and 0.01 for the rest.
    const int decimals = bar == TrackBar::Speed ? 0 : 2;
    EXPECT_EQ(QString::number(value->currentValue().toDouble(), 'f', decimals), Panel(bar));
    EXPECT_EQ(slider->text(QAccessible::Value), Panel(bar));
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), std::pow(10.0, -decimals));
  }
  QAccessibleValueInterface* ratio =
      QAccessible::queryAccessibleInterface(Bar(TrackBar::CharSpace))->valueInterface();
  // The interface speaks in the panel's units and not in slider positions: 3.5 set through it
  // lands on position 35.
  EXPECT_DOUBLE_EQ(ratio->minimumValue().toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(ratio->maximumValue().toDouble(), 5.0);
  ratio->setCurrentValue(3.5);
  EXPECT_EQ(Bar(TrackBar::CharSpace)->value(), 35);
  EXPECT_EQ(Panel(TrackBar::CharSpace), "3.50");
}


TEST_F(WeightDialogTest, CancelEscapeAndCloseBoxRestoreTheShownValues) {
  // All three ways end in QDialog's reject(): the button through its click, Esc through the
  // dialog's key handling, and close() through the close event of a visible dialog.
  const std::pair<const char*, std::function<void(TDialogWeightControl&)>> ways[] = {
      {"Cancel", [](TDialogWeightControl& d) {
         d.findChild<QPushButton*>("CancelBtn")->click();
       }},
      {"Esc", [](TDialogWeightControl& d) { PressKey(&d, Qt::Key_Escape); }},
      {"close box", [](TDialogWeightControl& d) { d.close(); }},
  };
  for (const auto& [name, cancel] : ways) {
    SCOPED_TRACE(name);
    // The file holds hundredths, so 305 is a ratio of 3.05 and 2000 is 20 WPM. The ratio falls
    // between two positions of a bar that counts tenths; a restore that took its value from the
    // bar would come back as 3.00. Each round writes the file anew and so starts from the same
    // values.
    Start("[WAIGHT]\nRetioOfDush=305\nSpeed=2000\n");
    const std::string before = Ini();
    const QStringList panels = Panels();
    // A copy, since Diagram() refers to the live layout that the moves below change.
    const TimingDiagramLayout diagram = Diagram();

    dialog_->show();
    Bar(TrackBar::Speed)->setValue(30);
    Bar(TrackBar::Dush)->setValue(50);
    Bar(TrackBar::Fall)->setValue(0);
    // Setting the defaults belongs to the same edit, so Cancel has to undo it along with the
    // moves.
    Button("ButtonDefault")->click();
    cancel(*dialog_);

    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog_->ParamsChanged());
    EXPECT_EQ(Values().Speed, 20);
    EXPECT_EQ(Values().DushRatio, 3.05);  // to the last digit
    EXPECT_EQ(Values().FallTime, 4.0);
    // The bar stands at 30, the nearest it comes to showing 3.05, while the model keeps the exact
    // ratio.
    EXPECT_EQ(Bar(TrackBar::Dush)->value(), 30);
    EXPECT_EQ(Panels(), panels);
    EXPECT_EQ(Diagram().word_label.text, diagram.word_label.text);
    EXPECT_EQ(Diagram().edges, diagram.edges);
    EXPECT_EQ(Ini(), before);  // nothing written
  }
}

TEST_F(WeightDialogTest, OkWritesTheSevenKeysWhileParamsChanged) {
  Start("[WAIGHT]\nTone=700\nRetioOfDush=305\n[DISP]\nTop=5\n");
  // From start-up on, OK stores the values even without a move.
  ASSERT_TRUE(dialog_->ParamsChanged());
  dialog_->show();
  Button("OKBtn")->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  // Keys already in the file keep their place and missing ones are added at the end of their
  // section, ahead of [DISP]. Tone and Top, which the dialog does not edit, come through
  // unchanged. Values are hundredths: 12 WPM is written as 1200.
  EXPECT_EQ(Ini(),
            "[WAIGHT]\nTone=700\nRetioOfDush=305\nSpeed=1200\nRetioOfMarkSpace=100\n"
            "RetioOfCharSpace=300\nRetioOfWordSpace=700\nRiseTime=200\nFallTime=400\n"
            "[DISP]\nTop=5\n");

  // After a Cancel, OK without a move writes nothing.
  dialog_->show();
  // Needed because ParamsChanged is still set after an OK; only the Cancel clears it.
  Button("CancelBtn")->click();
  // Emptied so that any key written by the next OK would show.
  WriteFile(dir_ / "Vellicord.ini", "");
  dialog_->show();
  Button("OKBtn")->click();
  EXPECT_EQ(Ini(), "");

  // Moves are written with OK, and Enter is OK.
  dialog_->show();
  Bar(TrackBar::Speed)->setFocus();
  Bar(TrackBar::Speed)->setValue(5);
  Bar(TrackBar::MarkSpace)->setValue(0);
  Bar(TrackBar::Rise)->setValue(23);
  // The key goes to the focused bar, not to the dialog. A slider has no use for Enter, so the
  // event passes up to the dialog, which clicks its default button.
  PressKey(Bar(TrackBar::Speed), Qt::Key_Return);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_TRUE(dialog_->ParamsChanged());
  const std::string ini = Ini();
  // The file was emptied above, so the unmoved 305 and 400 can only come from the values in
  // memory: OK writes all seven keys, not just the moved ones. Position 23 of the rise bar is 2.3
  // ms, written as 230.
  for (const char* line : {"Speed=500\n", "RetioOfDush=305\n", "RetioOfMarkSpace=0\n",
                           "RiseTime=230\n", "FallTime=400\n"}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  }
}

TEST_F(WeightDialogTest, SetDefaultStaysOpenAndOkStoresTheDefaults) {
  // Speed, word space and rise time all differ from their defaults, so the checks below can tell
  // that the button changed them.
  Start("[WAIGHT]\nSpeed=3000\nRetioOfWordSpace=1100\nRiseTime=0\n");
  dialog_->show();
  Button("CancelBtn")->click();  // clears ParamsChanged
  dialog_->show();
  Button("ButtonDefault")->click();
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_TRUE(dialog_->ParamsChanged());
  EXPECT_EQ(Panels(), (QStringList{"12", "3.00", "1.00", "3.00", "7.00", "2.00", "4.00"}));
  std::vector<std::string> labels;
  for (const LengthMarker& m : Diagram().markers) labels.push_back(m.label.text);
  // The markers run dash, dot, mark space, character space, word space. At 12 WPM with the default
  // ratios the dot is 5000 / 50 = 100 ms, and the others are 3, 1, 3 and 7 times that.
  EXPECT_EQ(labels, (std::vector<std::string>{"300ms", "100ms", "100ms", "300ms", "700ms"}));
  EXPECT_EQ(Diagram().word_label.text, "5000ms");
  EXPECT_EQ(Ini().find("Speed=1200"), std::string::npos);  // not before OK
  Button("OKBtn")->click();
  const std::string ini = Ini();
  for (const char* line : {"Speed=1200\n", "RetioOfWordSpace=700\n", "RiseTime=200\n"}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  }
}

TEST_F(WeightDialogTest, FailedWriteIsShownAndTheValuesStayInForce) {
  // Collects the message that the failed write raises, so it has to exist before OK is clicked.
  ui::ScriptedPrompts prompts;
  Start();
  // Start() was given no text and wrote no file, which leaves the name free for a directory.
  std::filesystem::create_directory(dir_ / "Vellicord.ini");  // not a file: every write fails
  dialog_->show();
  Bar(TrackBar::Speed)->setValue(20);
  Button("OKBtn")->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains("Vellicord.ini")) << prompts.messages[0].text.toStdString();
  // A failed write does not hold the dialog open: it closes as accepted, and the new speed applies
  // although it was not stored.
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(Values().Speed, 20);
}

// The diagram last, so that the dialog opens on the speed.
TEST_F(WeightDialogTest, TabOrderFollowsTheRowsThenTheButtonsThenTheDiagram) {
  Start();
  QStringList order;
  QWidget* w = Bar(TrackBar::Speed);
  // The focus chain is a ring through all the dialog's widgets, so the walk ends when it is back
  // at its start. Labels and others that Tab passes over are filtered out by their focus policy.
  do {
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
    w = w->nextInFocusChain();
  } while (w != Bar(TrackBar::Speed));
  EXPECT_EQ(order, (QStringList{"TrackBarSpeed", "TrackBarDush", "TrackBarMarkSpace",
                                "TrackBarCharSpace", "TrackBarWordSpace", "TrackBarRise",
                                "TrackBarFall", "OKBtn", "CancelBtn", "ButtonDefault",
                                "Diagram"}));
  dialog_->show();
  // Activation is up to the window system and may come some time after show(), so the focus is
  // looked at only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  EXPECT_EQ(dialog_->focusWidget(), Bar(TrackBar::Speed));
}

TEST_F(WeightDialogTest, DiagramIsPaintedAtItsCoordinates) {
  Start();
  QWidget* area = dialog_->DiagramWidget();
  EXPECT_EQ(area->mapTo(dialog_.get(), QPoint(0, 0)), QPoint(0, 0));
  const QImage image = area->grab().toImage();
  // One logical pixel per unit, at any scale factor.
  const double scale = image.devicePixelRatio();
  // The grabbed image counts device pixels: at a scale of 2, diagram point (146, 52) is read at
  // (292, 104).
  auto at = [&](int x, int y) { return image.pixel(QPoint(x, y) * scale); };
  // Sampled from an undrawn corner, since the background colour depends on the palette.
  const QRgb background = at(2, 2);
  struct Pixel {
    int x, y;
    QRgb rgb;
  };
  const Pixel pixels[] = {
      {146, 52, qRgb(0, 0, 0)},     // P's first edge
      {149, 40, qRgb(0, 0, 0)},     // its dot, high
      {151, 64, qRgb(0, 0, 0)},     // the mark space after it, low
      {159, 60, qRgb(0, 0, 255)},   // dash marker
      {16, 200, qRgb(0, 0, 255)},   // its leader down to the dash row
      {152, 216, qRgb(0, 0, 255)},  // and along it
      {200, 50, qRgb(0, 255, 0)},   // dot marker
      {234, 100, qRgb(255, 255, 0)},
      {283, 120, qRgb(255, 0, 255)},
      {320, 140, qRgb(0, 255, 255)},
      {40, 360, qRgb(0, 255, 255)},
      {8, 100, qRgb(255, 0, 0)},    // the word's leader
      {333, 20, qRgb(255, 0, 0)},   // right end of the bracket
  };
  for (const Pixel& p : pixels) {
    EXPECT_EQ(at(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  }
  // Points right beside drawn ones: 145 and 147 flank the edge at 146, and 17 is next to the
  // leader at 16. A thicker or smoothed line would colour them.
  for (const QPoint& p : {QPoint(145, 52), QPoint(147, 52), QPoint(159, 121), QPoint(17, 200)}) {
    EXPECT_EQ(at(p.x(), p.y()), background) << p.x() << ", " << p.y();
  }
}

TEST_F(WeightDialogTest, ContentsFitAtLargerFonts) {
  const QFont original = QApplication::font();
  for (double points : {original.pointSizeF(), 11.0, 13.0}) {
    QFont font = original;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    SCOPED_TRACE(points);
    // Made after the font is set, because the dialog sizes and places its controls for the font in
    // use.
    Start();
    const QRect client = dialog_->rect();
    EXPECT_GE(client.width(), 478);
    EXPECT_GE(client.height(), 567);
    QList<QWidget*> controls;
    for (QWidget* w : dialog_->findChildren<QWidget*>()) {
      // The controls stand on top of the diagram, so it would count as overlapping them.
      if (w == dialog_->DiagramWidget()) continue;
      // geometry() is relative to the parent, so this check and the overlap check below hold for
      // direct children of the dialog.
      EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
      // A wrapping label may be narrower than its size hint; what matters is that its lines fit
      // the height at the width it was given.
      if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
      } else {
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
      }
      controls << w;
    }
    for (int i = 0; i < controls.size(); ++i) {
      for (int j = i + 1; j < controls.size(); ++j) {
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << controls[i]->objectName().toStdString() << " / "
            << controls[j]->objectName().toStdString();
      }
    }
  }
  // The application font is shared by the whole test process, so later tests would otherwise run
  // with 13 points.
  QApplication::setFont(original);
}

}  // namespace
}  // namespace vellicord
