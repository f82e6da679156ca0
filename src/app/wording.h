// How the windows word counts and lists, so that a translation can inflect
// them: a count goes in whole, as Qt's "%n group(s)" with the count beside
// it, and a list is put together by phrases a translation can reorder
// ("%1 and %2"), never by chopping or adding letters.
//
// English is the source language and ships no translation file: the
// EnglishPlurals translator, installed first, reads "(s)" by the count
// ("1 group", "2 groups"). A translation installed later is asked first.
// User-interface thread only.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace vellicord {

class EnglishPlurals : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override;
};

// Installs one EnglishPlurals on the application (once).
void InstallEnglishPlurals(QCoreApplication* app);

// "A", "A and B", "A, B and C".
QString JoinedList(const QStringList& items);

}  // namespace vellicord
