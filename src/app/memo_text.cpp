/*
 * Turns a text area's document into the text the keyers take, and a keying text back into the form
 * the text area takes. A line break, whichever of three characters the document holds for it, goes
 * out as CR LF, so the length counts it as two and the positions hold two entries for it.
 */
#include "app/memo_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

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

KeyingPart KeyingPartOf(const QPlainTextEdit& memo, int from, int to) {
  const QString raw = memo.document()->toRawText();
  to = std::min<int>(to, static_cast<int>(raw.size()));
  KeyingPart part;
  for (int i = std::max(0, from); i < to; ++i) {
    const QChar c = raw[i];
    if (IsLineBreak(c)) {
      part.text += "\r\n";
      part.positions.insert(part.positions.end(), 2, i);
    } else if (c.isHighSurrogate() && i + 1 < to && raw[i + 1].isLowSurrogate()) {
      part.text += QString(raw.constData() + i, 2).toStdString();
      // The increment after use records the place of the high half and skips the low one: a pair
      // at 4 and 5 gives one entry, 4, and the loop goes on at 6.
      part.positions.push_back(i++);
    } else {
      part.text += QString(c).toStdString();
      part.positions.push_back(i);
    }
  }
  // The closing entry is there even for an empty stretch: from 5 to 5 gives just 5.
  part.positions.push_back(to > from ? to : std::max(0, from));
  return part;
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
