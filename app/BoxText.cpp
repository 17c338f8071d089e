// SPDX-License-Identifier: MIT
#include "BoxText.h"

#include <QAbstractScrollArea>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>

#include "bukvoplet/utf16.h"

#include <algorithm>
#include <iterator>

namespace {

// Characters that end a line in a document's raw text: the paragraph and line
// separators, and the marks where a frame (a table, say) begins and ends,
// which stand between blocks like a paragraph separator does.
constexpr char16_t kLineEnds[] = {0x2029, 0x2028, 0xFDD0, 0xFDD1};

bool EndsLine(char16_t c) {
  return std::find(std::begin(kLineEnds), std::end(kLineEnds), c) != std::end(kLineEnds);
}

// Qt wraps a line at word boundaries in time that grows with the square of
// its longest word: before every wrap it looks ahead for the word's end. A
// run of initials from a whole book is one word of hundreds of thousands of
// characters, and would take many seconds to show. Words this long break
// anywhere in any case, so a text holding one is wrapped anywhere.
constexpr qsizetype kLongWord = 1000;

bool HasLongWord(const QString& text) {
  qsizetype run = 0;
  for (const QChar c : text) {
    if (c == u' ' || c == u'\r' || c == u'\n') {
      run = 0;
    } else if (++run > kLongWord) {
      return true;
    }
  }
  return false;
}

// The result box's layout. Given a document that holds one line, Qt's
// plain text layout lays that line out twice at once, for no width; the box
// lays it out again for its own when it shows the document. This one begins
// with the box.
class ResultLayout final : public QPlainTextDocumentLayout {
 public:
  using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

  void documentChanged(int from, int removed, int added) override {
    if (shown_) QPlainTextDocumentLayout::documentChanged(from, removed, added);
  }
  void Shown() { shown_ = true; }

 private:
  bool shown_ = false;
};

// Shows `document` in `box` (an empty document of the box's own when it is
// null) in place of the document it showed, which is deleted when the box
// or its text control owns it.
void ShowDocument(QPlainTextEdit& box, QTextDocument* document) {
  QPointer<QTextDocument> previous = box.document();
  box.setDocument(document);
  if (previous) {
    const QObject* owner = previous->parent();
    if (owner == &box || (owner && owner->parent() == &box)) delete previous;
  }
}

// Whether BoxText(document) == text, without making BoxText: a result box
// holds millions of characters, and a new result is mostly of another
// length.
bool Shows(const QTextDocument& document, const QString& text) {
  const QString raw = document.toRawText();
  qsizetype size = raw.size();
  for (const QChar c : raw) size += EndsLine(c.unicode());
  if (size != text.size()) return false;
  const QChar* next = text.constData();
  for (const QChar c : raw) {
    if (!EndsLine(c.unicode())) {
      if (*next++ != c) return false;
    } else if (*next++ != u'\r' || *next++ != u'\n') {
      return false;
    }
  }
  return true;
}

// A text is long from this many lines or characters: Qt's layout takes a
// tenth of a second or more to lay it out.
constexpr qsizetype kLongLines = 16384;
constexpr qsizetype kLongCharacters = qsizetype{1} << 20;

// A group of lines of a long text ends at the first line end after this
// many lines or characters: few enough that laying out its paragraph again
// after a key is quick.
constexpr qsizetype kGroupLines = 32;
constexpr qsizetype kGroupCharacters = 4096;

// Calls `line_end(i, n)` for each line end of `text`: at index i, n code
// units long (2 for CR LF).
template <class LineEnd>
void ForEachLineEnd(const QString& text, LineEnd&& line_end) {
  const qsizetype size = text.size();
  const QChar* const data = text.constData();
  for (qsizetype i = 0; i < size; ++i) {
    switch (data[i].unicode()) {
      case u'\r':
        if (i + 1 < size && data[i + 1] == u'\n') {
          line_end(i, 2);
          ++i;
        } else {
          line_end(i, 1);
        }
        break;
      case u'\n':
      case 0x2028:
      case 0x2029:
      case 0xFDD0:
      case 0xFDD1:
        line_end(i, 1);
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool IsLongText(qsizetype characters, qsizetype lines) {
  return characters > kLongCharacters || lines > kLongLines;
}

qsizetype CountLineEnds(const QString& text) {
  qsizetype lines = 0;
  ForEachLineEnd(text, [&](qsizetype, qsizetype) { ++lines; });
  return lines;
}

bool IsLongText(const QString& text) {
  if (text.size() > kLongCharacters) return true;
  if (text.size() <= kLongLines) return false;
  return IsLongText(text.size(), CountLineEnds(text));
}

QString GroupLines(const QString& text) {
  QString grouped;
  grouped.reserve(text.size());
  qsizetype from = 0;         // where the text not yet copied begins
  qsizetype group_start = 0;  // where the group begins, in `text`
  qsizetype lines = 0;
  ForEachLineEnd(text, [&](qsizetype at, qsizetype n) {
    grouped.append(QStringView(text).sliced(from, at - from));
    ++lines;
    if (lines >= kGroupLines || at - group_start >= kGroupCharacters) {
      grouped.append(u'\n');
      lines = 0;
      group_start = at + n;
    } else {
      grouped.append(QChar(0x2028));
    }
    from = at + n;
  });
  grouped.append(QStringView(text).sliced(from));
  return grouped;
}

QString BoxText(const QTextDocument& document) {
  // toPlainText() would turn no-break spaces into spaces; the raw text keeps
  // every character, and only the line ends need translating.
  const QString raw = document.toRawText();
  qsizetype breaks = 0;
  for (const QChar c : raw) breaks += EndsLine(c.unicode());
  if (breaks == 0) return raw;

  QString text(raw.size() + breaks, Qt::Uninitialized);
  QChar* out = text.data();
  for (const QChar c : raw) {
    if (EndsLine(c.unicode())) {
      *out++ = u'\r';
      *out++ = u'\n';
    } else {
      *out++ = c;
    }
  }
  return text;
}

QString ApplyView(TextView view, const QTextDocument& document) {
  // The raw text as it is; the view reads its line ends as CR LF.
  const QString raw = document.toRawText();
  const std::u16string result =
      view(std::u16string_view(reinterpret_cast<const char16_t*>(raw.utf16()),
                               static_cast<std::size_t>(raw.size())),
           std::u16string_view(kLineEnds, std::size(kLineEnds)));
  // Copied as it is: QString::fromUtf16 would drop a leading U+FEFF as a
  // byte order mark.
  return QString(reinterpret_cast<const QChar*>(result.data()),
                 static_cast<qsizetype>(result.size()));
}

bool ReplaceBoxText(QPlainTextEdit& box, const QString& text) {
  const QTextDocument& shown = *box.document();
  if (Shows(shown, text)) return false;
  const QTextOption::WrapMode wrap =
      HasLongWord(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;

  // The new text is put into a document of its own, with the wrap mode it
  // needs, before the box sees any of it. So a failure on the way leaves the
  // box as it was, and neither text is laid out in the other's mode. (The
  // box lays out the text it holds again whenever its wrap mode changes: the
  // old run of initials laid out at word boundaries would take as long as a
  // new one would.)
  //
  // Qt's text classes do not clean up after an exception: a document whose
  // making failed half way is left alone, as deleting it could crash.
  auto* const next = new QTextDocument;
  next->setUndoRedoEnabled(false);
  next->setDefaultFont(shown.defaultFont());
  next->setDocumentMargin(shown.documentMargin());
  QTextOption option = shown.defaultTextOption();
  option.setWrapMode(wrap);
  next->setDefaultTextOption(option);
  // With no layout yet, nothing is laid out on the way.
  next->setPlainText(IsLongText(text) ? GroupLines(text) : text);
  auto* layout = new ResultLayout(next);
  layout->setPaintDevice(box.viewport());
  next->setDocumentLayout(layout);

  // The box gives every document it shows its own wrap mode: that changes
  // while the box holds an empty document.
  if (box.wordWrapMode() != wrap) {
    ShowDocument(box, nullptr);
    box.setWordWrapMode(wrap);
  }
  next->setParent(&box);
  // Not before: Qt's widget code does not clean up after a failure. (The
  // box hides or shows its bar only once the click is over, so the empty
  // document above has not hidden it.)
  const ScrollBarShown bar(box);
  ShowDocument(box, next);
  layout->Shown();
  return true;
}

ScrollBarShown::ScrollBarShown(QAbstractScrollArea& box)
    : box_(box), as_needed_(box.verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
  if (as_needed_) box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

ScrollBarShown::~ScrollBarShown() {
  if (!as_needed_) return;
  try {
    box_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  } catch (...) {
    // Out of memory: the bar stays, which is harmless.
  }
}
