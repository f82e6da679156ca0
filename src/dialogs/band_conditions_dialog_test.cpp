/*
 * Drives the dialog through its controls, found by object name, and checks the result in what
 * Shown returns, in the conditions' owner and in the settings file. Most tests share a fixture
 * with a fresh settings file in a temporary folder; the failed write and the locale test build a
 * dialog of their own, as they need another file or another default locale. Messages to the user
 * are gathered in prompts_ instead of being waited for.
 */
#include "dialogs/band_conditions_dialog.h"

#include <gtest/gtest.h>

#include <map>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "dialogs/prompts.h"
#include "model/settings_names.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::TempDir;

// The members' order matters: each of the settings file, the owner and the dialog is built on the
// one before it, and they are destroyed in reverse.
class BandConditionsDialogTest : public ::testing::Test {
 protected:
  QComboBox* Preset() { return dialog_.findChild<QComboBox*>("Preset"); }
  QComboBox* Fist() { return dialog_.findChild<QComboBox*>("FistKind"); }
  QDoubleSpinBox* Value(const char* key) { return dialog_.findChild<QDoubleSpinBox*>(key); }
  QCheckBox* On(const char* key) { return dialog_.findChild<QCheckBox*>(QString(key) + "On"); }
  QLineEdit* Seed() { return dialog_.findChild<QLineEdit*>("Seed"); }
  // Setting the text from code does not emit activated, the signal the dialog listens to, so it is
  // emitted here as a user's choice would.
  void Choose(const QString& preset) {
    Preset()->setCurrentText(preset);
    emit Preset()->activated(Preset()->currentIndex());
  }
  void Click(const char* name) { dialog_.findChild<QPushButton*>(name)->click(); }

  ui::ScriptedPrompts prompts_;
  TempDir dir_;
  ProfileFile settings_{dir_ / "Vellicord.ini"};
  ConditionsSettings conditions_{settings_};
  BandConditionsDialog dialog_{conditions_};
};

TEST_F(BandConditionsDialogTest, EveryValueIsNamedForAScreenReader) {
  // The filter and the tuning among them, and the boxes whose label is a
  // check box.
  for (const ConditionValue& v : kConditionValues) {
    ASSERT_TRUE(Value(v.key)) << v.key;
    EXPECT_FALSE(Value(v.key)->accessibleName().isEmpty()) << v.key;
    // The table's labels may carry a mnemonic's ampersand, which a screen reader should not be
    // given.
    EXPECT_FALSE(Value(v.key)->accessibleName().contains('&')) << v.key;
  }
  EXPECT_EQ(Value(kRitKey)->accessibleName(), "Tuning (RIT)");
  EXPECT_EQ(Value(kSnrIn500HzKey)->accessibleName(), "Noise, SNR in 500 Hz");
}

TEST_F(BandConditionsDialogTest, APresetFillsTheControlsAndOkStoresThem) {
  dialog_.show();
  // Nothing is stored yet, so the owner starts with default conditions, and those are the preset
  // "clean".
  EXPECT_EQ(Preset()->currentText(), "clean");
  EXPECT_EQ(dialog_.Shown(), BandConditions{});
  EXPECT_FALSE(Value(kSnrIn500HzKey)->isEnabled());  // noise off
  EXPECT_FALSE(Value(kFistSpreadKey)->isEnabled());  // a steady fist has no spread

  // Typed before the preset is chosen, to show that the choice leaves it alone.
  Seed()->setText("77");
  Choose("weak and fading");
  BandConditions expected = *PresetConditions("weak and fading");
  expected.seed = 77;  // a preset keeps the seed
  EXPECT_EQ(dialog_.Shown(), expected);
  EXPECT_TRUE(On(kSnrIn500HzKey)->isChecked());
  EXPECT_EQ(Value(kSnrIn500HzKey)->value(), 3);
  EXPECT_EQ(Value(kFadingKey)->value(), 0.4);
  Choose("custom");  // no values of its own: the box names the preset the values are
  EXPECT_EQ(Preset()->currentText(), "weak and fading");
  EXPECT_EQ(dialog_.Shown(), expected);

  // A value of one's own makes it no preset.
  Value(kOtherStationsKey)->setValue(2);
  EXPECT_EQ(Preset()->currentText(), "custom");
  expected.qrm_stations = 2;
  // A hand that varies starts at the usual spread.
  Fist()->setCurrentIndex(2);
  EXPECT_TRUE(Value(kFistSpreadKey)->isEnabled());
  // The preset left the spread at 0, so choosing the hand raised it to the default.
  expected.fist = {FistKind::kStraight, kDefaultHandSpreadPercent};
  EXPECT_EQ(dialog_.Shown(), expected);

  Click("OKBtn");
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
  EXPECT_EQ(conditions_.Values(), expected);
  // Read from the settings again, apart from the owner's own copy.
  EXPECT_EQ(ReadConditions(settings_), expected);
  EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(BandConditionsDialogTest, CancelChangesNothingAndTheNextShowingShowsTheOwnersValues) {
  BandConditions stored = *PresetConditions("contest");
  std::string error;
  ASSERT_TRUE(conditions_.Set(stored, &error)) << error;
  dialog_.show();
  EXPECT_EQ(Preset()->currentText(), "contest");
  EXPECT_EQ(dialog_.Shown(), stored);
  On(kSnrIn500HzKey)->setChecked(false);
  EXPECT_FALSE(Value(kSnrIn500HzKey)->isEnabled());
  // The greyed box still holds a number, but an unticked row counts as no value.
  EXPECT_FALSE(dialog_.Shown().snr_db);
  Click("CancelBtn");
  EXPECT_EQ(conditions_.Values(), stored);
  // The same dialog object is shown again, so the unticked noise row would still be there if
  // showing it did not reload the owner's values.
  dialog_.show();
  EXPECT_EQ(dialog_.Shown(), stored);
  EXPECT_TRUE(Value(kSnrIn500HzKey)->isEnabled());
}

// A number typed into a value box is read whole ("1e9" was once read as 19)
// and brought to the nearest end of the range, with a note.
TEST_F(BandConditionsDialogTest, TypedValuesAreReadWholeAndBroughtIntoRange) {
  dialog_.show();
  // Focus and the Tab key work only in an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
  // This preset turns the noise on; with it off the box would be greyed and could not take the
  // focus.
  Choose("weak and fading");
  const struct {
    const char* key;
    const char* typed;
    double value;
    const char* note;
  } cases[] = {
      {kSnrIn500HzKey, "1e9", 50, "1e9 is above 50.0 dB, the most this box takes."},
      {kSnrIn500HzKey, "-99", -30, "-99 is below -30.0 dB, the least this box takes."},
      {kSnrIn500HzKey, "7.5", 7.5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    QDoubleSpinBox* box = Value(c.key);
    // Named as a string because box is a plain QDoubleSpinBox pointer, a type that does not
    // declare this signal.
    QSignalSpy notes(box, SIGNAL(Corrected(QString)));
    box->setFocus(Qt::TabFocusReason);
    // So that the typed text replaces the old number instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    // Leaving the box ends the edit, which is when the number is brought into range: 1e9 becomes
    // 50 and -99 becomes -30.
    QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(box->value(), c.value);
    // One note for a number that was changed, none for 7.5, which is within the range.
    ASSERT_EQ(notes.size(), *c.note ? 1 : 0);
    if (*c.note) {
      EXPECT_EQ(notes[0][0].toString().toStdString(), c.note);
    }
  }
  EXPECT_EQ(dialog_.Shown().snr_db, 7.5);
}

TEST_F(BandConditionsDialogTest, TabGoesDownTheRowsAndEveryControlHasAMnemonicOfItsOwn) {
  dialog_.show();
  std::map<QChar, QString> taken;
  // A failed ASSERT leaves only this lambda, and the test goes on with the next control.
  auto claim = [&](const QString& text) {
    const int at = text.indexOf('&');
    ASSERT_GE(at, 0) << text.toStdString() << " has no mnemonic";
    // Mnemonics ignore case, so they are compared in lower case: "S&eed:" claims e.
    const QChar key = text.at(at + 1).toLower();
    EXPECT_EQ(taken.count(key), 0u) << text.toStdString() << " and " << taken[key].toStdString();
    taken[key] = text;
  };
  for (QLabel* label : dialog_.findChildren<QLabel*>()) {
    // The summary is text to read and leads to no control.
    if (label->objectName() == "Summary") continue;
    claim(label->text());
    EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
  }
  // Takes in the check boxes as well as the two buttons, since both kinds derive from
  // QAbstractButton.
  for (QAbstractButton* button : dialog_.findChildren<QAbstractButton*>()) claim(button->text());

  std::vector<std::string> order;  // the controls, without the spin boxes' own line edits
  QWidget* w = Preset();
  // The focus chain is a ring, so the walk ends when it is back at the preset box. Names that
  // start with qt_ are Qt's own inner widgets.
  do {
    const std::string name = w->objectName().toStdString();
    if ((w->focusPolicy() & Qt::TabFocus) && !name.starts_with("qt_")) order.push_back(name);
    w = w->nextInFocusChain();
  } while (w != Preset());
  EXPECT_EQ(order, (std::vector<std::string>{"Preset", "SnrIn500HzOn", "SnrIn500Hz", "Bandwidth", "Rit", "FadingOn",
                                             "Fading", "Static", "OtherStations", "Chirp", "FistKind",
                                             "FistSpread", "Seed", "OKBtn", "CancelBtn"}));
}

TEST_F(BandConditionsDialogTest, AFailedWriteSaysSoAndTheConditionsStillApply) {
  // The folder does not exist, so writing the file fails.
  ProfileFile nowhere(dir_ / "no such folder" / "Vellicord.ini");
  ConditionsSettings conditions(nowhere);
  BandConditionsDialog dialog(conditions);
  dialog.show();
  dialog.findChild<QComboBox*>("Preset")->setCurrentText("good");
  // The dialog goes by the index sent here, so it must be the row of "good".
  emit dialog.findChild<QComboBox*>("Preset")->activated(1);
  dialog.accept();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  // The owner's error text names the file and must reach the user.
  EXPECT_TRUE(prompts_.messages[0].text.contains("Vellicord.ini")) << prompts_.messages[0].text.toStdString();
  EXPECT_EQ(conditions.Values(), *PresetConditions("good"));
}

TEST(BandConditionsDialogLocale, NumbersShowWithAPointAsTheSummaryWritesThem) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TempDir dir;
  ProfileFile settings(dir / "Vellicord.ini");
  ConditionsSettings conditions(settings);
  ASSERT_TRUE(conditions.Set(*PresetConditions("weak and fading"), nullptr));
  BandConditionsDialog dialog(conditions);
  dialog.show();
  // Put back before the checks below, so that one that fails cannot leave the German default to
  // later tests.
  QLocale::setDefault(before);
  auto* fading = dialog.findChild<QDoubleSpinBox*>(kFadingKey);
  ASSERT_TRUE(fading);
  // The box pads to its two decimals where the summary writes 0.4; both use a point, not the
  // German comma.
  EXPECT_EQ(fading->text(), "0.40 Hz");
  EXPECT_TRUE(dialog.findChild<QLabel*>("Summary")->text().contains("fading 0.4 Hz"));
}

}  // namespace
}  // namespace vellicord
