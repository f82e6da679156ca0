#include "app/memo_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "model/text.h"

namespace vellicord {
namespace {

bool IsLineBreak(QChar c) {
  return c == QChar::LineFeed || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

}  // namespace

std::string KeyingText(const QPlainTextEdit& memo) {
  // The raw text: toPlainText() would turn no-break spaces into blanks.
  QString text = memo.document()->toRawText();
  for (QChar& c : text) {
    if (IsLineBreak(c)) c = QChar::LineFeed;
  }
  return NormalizeLineBreaks(text.toStdString());
}

std::int64_t KeyingLength(const QPlainTextEdit& memo) {
  const QString text = memo.document()->toRawText();
  std::int64_t n = 0;
  for (QChar c : text) {
    if (c.isLowSurrogate()) continue;  // the pair was counted at its high half
    n += IsLineBreak(c) ? 2 : 1;
  }
  return n;
}

QString MemoTextFromKeying(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

QString CounterText(std::int64_t done, std::int64_t total) {
  return QStringLiteral("Chars: %1 / %2").arg(done).arg(total);
}

}  // namespace vellicord
