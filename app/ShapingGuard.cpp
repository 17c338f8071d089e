// SPDX-License-Identifier: MIT
#include "ShapingGuard.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// Whether the code point at `i` of `text` is a combining mark; `size` is
// set to its code units.
bool MarkAt(QStringView text, qsizetype i, int* size) {
  const QChar c = text.at(i);
  if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
    *size = 2;
    return QChar::isMark(QChar::surrogateToUcs4(c, text.at(i + 1)));
  }
  *size = 1;
  return c.isMark();
}

}  // namespace

ShapingGuard::ShapingGuard(QTextDocument* document) : QSyntaxHighlighter(document) {}

bool ShapingGuard::Needed(QStringView text) {
  qsizetype paragraph = 0;
  qsizetype marks = 0;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    if (c == u'\n' || c == QChar::ParagraphSeparator) {
      paragraph = 0;
      marks = 0;
      ++i;
      continue;
    }
    int n = 0;
    const bool mark = MarkAt(text, i, &n);
    paragraph += n;  // in code units, as highlightBlock counts it
    if (paragraph > kLongParagraph) return true;
    marks = mark ? marks + n : 0;
    if (marks >= kLongRun) return true;
    i += n;
  }
  return false;
}

void ShapingGuard::highlightBlock(const QString& text) {
  if (text.size() > kLongParagraph) {
    if (QTextLayout* layout = currentBlock().layout()) layout->setCacheEnabled(true);
  }
  if (text.size() < kLongRun) return;

  // Two formats that draw as the paragraph's own, told apart only by a
  // property nothing reads: the shaper starts anew where they change.
  QTextCharFormat pieces[2];
  pieces[0].setProperty(QTextFormat::UserProperty, 0);
  pieces[1].setProperty(QTextFormat::UserProperty, 1);

  const qsizetype size = text.size();
  qsizetype i = 0;
  while (i < size) {
    int n = 0;
    if (!MarkAt(text, i, &n)) {
      i += n;
      continue;
    }
    const qsizetype start = i;
    while (i < size && MarkAt(text, i, &n)) i += n;
    if (i - start < kLongRun) continue;
    // The first piece stays with the letter before it, in its own format;
    // pieces end between code points, so a surrogate pair stays whole.
    qsizetype piece_start = start + kPiece;
    if (text.at(piece_start).isLowSurrogate()) ++piece_start;
    int which = 0;
    while (piece_start < i) {
      qsizetype piece_end = std::min(piece_start + kPiece, i);
      if (piece_end < i && text.at(piece_end).isLowSurrogate()) ++piece_end;
      setFormat(static_cast<int>(piece_start), static_cast<int>(piece_end - piece_start),
                pieces[which]);
      which ^= 1;
      piece_start = piece_end;
    }
  }
}
