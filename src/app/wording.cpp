/*
 * Picks English plural endings by count and joins lists through translatable phrases.
 */
#include "app/wording.h"

namespace vellicord {

QString EnglishPlurals::translate(const char*, const char* source, const char*, int n) const {
  const QString text = QString::fromUtf8(source);
  // A null string tells Qt there is no translation here; n is -1 when the caller gave no count.
  if (n < 0 || !text.contains(QLatin1String("(s)"))) return {};
  QString said = text;
  return said.replace(QLatin1String("(s)"), n == 1 ? QString() : QStringLiteral("s"));
}

void InstallEnglishPlurals(QCoreApplication* app) {
  if (app->findChild<EnglishPlurals*>(QString(), Qt::FindDirectChildrenOnly)) return;
  QCoreApplication::installTranslator(new EnglishPlurals(app));
}

QString JoinedList(const QStringList& items) {
  if (items.isEmpty()) return {};
  QString said = items.back();
  if (items.size() >= 2) {
    // One arg call fills both places, so a "%1" inside an item stays as it is.
    said = QCoreApplication::translate("Wording", "%1 and %2").arg(items[items.size() - 2], said);
  }
  // Works from the back: "B and C" becomes "A, B and C".
  for (qsizetype i = items.size() - 3; i >= 0; --i) {
    said = QCoreApplication::translate("Wording", "%1, %2").arg(items[i], said);
  }
  return said;
}

}  // namespace vellicord
