/*
 * Settles which language to show and swaps the application's translators to match. StoredLanguage
 * and ChosenLanguage only read the settings and the locale; InstallTranslations changes the
 * application, first removing the translators it finds under its own object name.
 */
#include "app/language.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "model/settings_names.h"

namespace vellicord {

const std::vector<Language>& Languages() {
  static const std::vector<Language> languages = {
      {"en", "English"}, {"de", "Deutsch"}, {"ja", "日本語"}};
  return languages;
}

namespace {

bool Known(const QString& code) {
  for (const Language& l : Languages())
    if (code == QLatin1String(l.code)) return true;
  return false;
}

}  // namespace

// Case and surrounding blanks are forgiven, so " DE " gives "de". An unknown code such as "xx"
// counts as no choice and gives an empty string.
QString StoredLanguage(const ProfileFile& settings) {
  const std::optional<std::string> stored = settings.GetString(kLanguageSection, kLanguageKey);
  const QString code = stored ? QString::fromStdString(*stored).trimmed().toLower() : QString();
  return Known(code) ? code : QString();
}

QString ChosenLanguage(const ProfileFile& settings, const QLocale& system) {
  const QString stored = StoredLanguage(settings);
  if (!stored.isEmpty()) return stored;
  // Only the language part of the locale counts: de_AT gives "de", while fr_FR gives "fr", which
  // is not in the list, and so ends as "en".
  const QString code = QLocale::languageToCode(system.language(), QLocale::ISO639Part1);
  return Known(code) ? code : QStringLiteral("en");
}

namespace {
// The translators InstallTranslations installed, told apart from others
// (EnglishPlurals) by their name.
constexpr const char* kInstalledName = "VellicordTranslation";
}  // namespace

QStringList InstallTranslations(QCoreApplication* app, const QString& language) {
  for (QTranslator* old : app->findChildren<QTranslator*>(kInstalledName, Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  QStringList problems;
  // Returning only after the removal above lets a switch back to English undo an earlier
  // installation.
  if (language == QLatin1String("en")) return problems;
  // The application owns each translator it installs.
  const auto install = [app](const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    translator->setObjectName(kInstalledName);
    // On a failed load the unique_ptr deletes the translator, and nothing has been installed.
    if (!translator->load(name, folder)) return false;
    QCoreApplication::installTranslator(translator.get());
    translator.release()->setParent(app);
    return true;
  };
  // Qt's own first, so that ours is asked before it.
  const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // A missing Qt catalogue is only reported; the program's own is still tried below. Qt asks the
  // translator installed last first, which is why the order matters.
  if (!install(QStringLiteral("qtbase_") + language, qt_folder)) {
    problems << QStringLiteral("Qt's own translation (qtbase_%1.qm) is not in %2: its dialogs stay in English.")
                    .arg(language, qt_folder);
  }
  if (!install(QStringLiteral("vellicord_") + language, QStringLiteral(":/i18n"))) {
    problems << QStringLiteral("Vellicord's translation into \"%1\" is missing.").arg(language);
  }
  return problems;
}

}  // namespace vellicord
