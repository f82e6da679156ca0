// The language of the windows: the settings' choice ([LANGUAGE] Language:
// "de", "en" or "ja"), or else the system's locale when Vellicord has a
// translation for it, or else English. The chosen translation is installed
// with Qt's own for its standard dialogs (their buttons, the file dialog),
// from the system's Qt translations. English is the source language: it
// installs nothing (the EnglishPlurals translator reads its plurals).
//
// A change of the choice takes effect when the program starts again.
// User-interface thread only.
#pragma once

#include <vector>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "model/profile.h"

class QCoreApplication;

namespace vellicord {

// The languages the program speaks: a code and the name a speaker of it
// reads ("Deutsch"), English first.
struct Language {
  const char* code;
  const char* name;
};
const std::vector<Language>& Languages();

// The code of the settings' choice, "" for the system's.
QString StoredLanguage(const ProfileFile& settings);
// The language to show: the stored one if it is known, else the system's
// if it is one of Languages(), else "en".
QString ChosenLanguage(const ProfileFile& settings, const QLocale& system = QLocale::system());

// Installs the translations of language on app in place of those it
// installed before (for English, none); the problems (a catalogue missing)
// are returned, worded for the user.
QStringList InstallTranslations(QCoreApplication* app, const QString& language);

}  // namespace vellicord
