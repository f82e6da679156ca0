#include "app/language.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include "app/listen_window.h"
#include "app/workspace.h"
#include "model/settings_names.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord::testing {
namespace {

// The stored choice wins when it is a language we speak; else the system's
// when we speak it; else English.
TEST(Language, TheStoredChoiceThenTheSystemsThenEnglish) {
  TempDir dir;
  struct Case {
    const char* stored;  // nullptr: no key
    const char* system;
    const char* shown;
  } cases[] = {
      {nullptr, "de_DE", "de"}, {nullptr, "ja_JP", "ja"}, {nullptr, "fr_FR", "en"},
      {nullptr, "en_GB", "en"}, {"ja", "de_DE", "ja"},    {" DE ", "ja_JP", "de"},
      {"xx", "de_AT", "de"},    {"", "ja_JP", "ja"},      {"en", "de_DE", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " " + c.system);
    WriteFile(dir / "Vellicord.ini", c.stored ? std::string("[LANGUAGE]\r\nLanguage=") + c.stored + "\r\n" : "");
    const ProfileFile settings(dir / "Vellicord.ini");
    EXPECT_EQ(ChosenLanguage(settings, QLocale(c.system)).toStdString(), c.shown);
  }
}

// German: the windows' own texts, their plurals, and Qt's standard buttons;
// Japanese likewise; English again puts every text back.
TEST(Language, TheTranslationsAndQtsOwnAreInstalledAndTakenBack) {
  QApplication* app = qApp;
  const auto cancel = [&] {
    QDialogButtonBox fresh(QDialogButtonBox::Cancel);
    return fresh.button(QDialogButtonBox::Cancel)->text().toStdString();
  };
  const auto plural = [](int n) {
    return QCoreApplication::translate("vellicord::PracticeWindow", "; in group(s) %1", "", n).toStdString();
  };
  ASSERT_TRUE(InstallTranslations(app, "de").isEmpty());
  EXPECT_EQ(cancel(), "Abbrechen");
  EXPECT_EQ(ListenWindow::tr("Listen").toStdString(), "Zuhören");
  EXPECT_EQ(plural(1), "; in Gruppe %1");
  EXPECT_EQ(plural(3), "; in den Gruppen %1");
  ASSERT_TRUE(InstallTranslations(app, "ja").isEmpty());
  EXPECT_EQ(ListenWindow::tr("Listen").toStdString(), "受信");
  EXPECT_EQ(cancel(), "キャンセル");
  ASSERT_TRUE(InstallTranslations(app, "en").isEmpty());
  EXPECT_EQ(ListenWindow::tr("Listen").toStdString(), "Listen");
  EXPECT_EQ(cancel(), "Cancel");
  EXPECT_EQ(plural(1), "; in group %1");
  EXPECT_EQ(plural(3), "; in groups %1");
}

}  // namespace
}  // namespace vellicord::testing
