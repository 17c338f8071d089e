// SPDX-License-Identifier: MIT
#include "BoxText.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include "ShapingGuard.h"
#include "bukvoplet/utf16.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Characters that end a line in a document's raw text: the paragraph and line
// separators, and the marks where a frame (a table, say) begins and ends,
// which stand between blocks like a paragraph separator does.
constexpr char16_t kLineEnds[] = {0x2029, 0x2028, 0xFDD0, 0xFDD1};

bool EndsLine(char16_t c) {
  return std::find(std::begin(kLineEnds), std::end(kLineEnds), c) != std::end(kLineEnds);
}

// A run of initials from a whole book is one word of hundreds of thousands
// of characters, and would take many seconds to show. Words this long break
// anywhere in any case, so a text holding one (kLongWord) is wrapped
// anywhere.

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

// A result box's document in which a line too long to lay out whole is
// held in pieces, a paragraph each, carries this property; each piece after
// a line's first has the user state kContinues.
constexpr char kHasPieces[] = "bukvoplet-pieces";
constexpr int kContinues = 1;

bool HasPieces(const QTextDocument& document) { return document.property(kHasPieces).toBool(); }

// BoxText of a document with pieces: paragraph by paragraph.
QString JoinPieces(const QTextDocument& document) {
  QString text;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    if (b != document.begin() && b.userState() != kContinues) text += QStringLiteral("\r\n");
    for (const QChar c : b.text()) {
      if (EndsLine(c.unicode())) {
        text += QStringLiteral("\r\n");
      } else {
        text += c;
      }
    }
  }
  return text;
}

// Whether BoxText(document) == text, without making BoxText: a result box
// holds millions of characters, and a new result is mostly of another
// length.
bool Shows(const QTextDocument& document, const QString& text) {
  if (HasPieces(document)) return JoinPieces(document) == text;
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

// A text with a paragraph longer than this is long too. Qt's layout draws
// such a paragraph slowly when it is one character (200,000 emoji joined by
// zero-width joiners, a letter with a million accents), and the long
// layout does not.
constexpr qsizetype kLongParagraph = 65536;

// A group of lines of a long text ends at the first line end after this
// many lines or characters: few enough that laying out its paragraph again
// after a key is quick.
constexpr qsizetype kGroupLines = 32;
constexpr qsizetype kGroupCharacters = 4096;
bool GroupFull(qsizetype lines, qsizetype size) {
  return lines >= kGroupLines || size >= kGroupCharacters;
}

// Whether a paragraph holding the line text[from, to) alone would be laid
// out right to left: Qt's layout gives a paragraph the direction of its
// first strong character, and left to right when it has none.
bool RightToLeft(const QString& text, qsizetype from, qsizetype to) {
  for (qsizetype i = from; i < to; ++i) {
    char32_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < to && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    switch (QChar::direction(c)) {
      case QChar::DirL:
        return false;
      case QChar::DirR:
      case QChar::DirAL:
        return true;
      default:
        break;
    }
  }
  return false;
}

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

// A result line longer than this is held in pieces: Qt lays a paragraph
// out whole, and the initials of a book, or a file of one line masked, took
// seconds to show. A grapheme cluster longer than kLongCluster code units
// (a letter with a thousand accents) is cut too.
constexpr qsizetype kLongLine = 8192;
constexpr qsizetype kLongCluster = 256;

// Qt shapes a paragraph in runs of at most this many code units, and lets a
// line break where one ends, within spaces too.
constexpr qsizetype kSpacesLine = 4096;

// The first cut of Qt's runs after `at`, in a line of one script from
// `line_start`.
qsizetype NextSpacesCut(qsizetype line_start, qsizetype at) {
  return line_start + ((at - line_start) / kSpacesLine + 1) * kSpacesLine;
}

// What a result box's line holds: its width and font, how many characters
// of the width of '0' fill it, and how it wraps.
struct BoxLine {
  QFont font;  // for the box's screen
  qreal width;
  qsizetype per_line;
  QTextOption::WrapMode wrap;
  // For each character of the Basic Multilingual Plane, whether the font
  // draws it as wide as '0': 0 not asked yet, 1 yes, -1 no.
  mutable std::vector<signed char> fixed;
};

// Whether the box draws every character of text[from, to) as wide as '0',
// or as nothing (a mark), so that counting characters wraps its lines as
// the box does. Letters the box's font lacks (Hebrew, Chinese, emoji) are
// drawn in other fonts, of other widths.
bool FixedPitch(const QString& text, qsizetype from, qsizetype to, const BoxLine& box) {
  if (box.fixed.empty()) box.fixed.assign(0x10000, 0);
  const QFontMetricsF metrics(box.font);
  const qreal advance = metrics.horizontalAdvance(QLatin1Char('0'));
  for (qsizetype i = from; i < to; ++i) {
    const QChar c = text.at(i);
    if (c.isSurrogate()) return false;
    signed char& known = box.fixed[c.unicode()];
    if (known == 0) {
      known = c.isMark() || (metrics.inFont(c) && metrics.horizontalAdvance(c) == advance) ? 1 : -1;
    }
    if (known < 0) return false;
  }
  return true;
}

// The pieces [start, end) of the line text[from, to), each what one line of
// a box holding `per_line` characters takes: anywhere, or when `at_words`
// after the last space that fits (the spaces after it hang at the end of
// the line), as the box's own wrapping would cut it in a fixed-pitch font.
// Spaces hang at the end of a line (Qt's layout draws them beyond its
// edge). A run of more than kSpacesLine of them hangs as far as the next cut
// of Qt's runs of shaping, which in a line of one script are kSpacesLine
// code units apart from its start, and the rest fill lines of their own,
// from cut to cut, as in Qt's layout. (A change of script starts Qt's runs
// anew, which this does not follow: there a line of such spaces may end
// elsewhere than in Qt's layout.)
//
// `piece(start, end, alone)`: a piece `alone` is a cut through a grapheme
// cluster, or a line of spaces, which no paragraph may hold together with
// what comes before or after it.
template <class Piece>
void CutCounted(const QString& text, qsizetype from, qsizetype to, qsizetype per_line,
                bool at_words, Piece&& piece) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
  qsizetype start = from;
  while (start < to) {
    qsizetype end = start;
    if (at_words && start > from && text.at(start) == u' ') {
      // More spaces than hang at the line's end: they fill lines of their
      // own, from cut to cut.
      const qsizetype stop = NextSpacesCut(from, start);
      while (end < to && text.at(end) == u' ' && end < stop) ++end;
      piece(start, end, true);
      start = end;
      continue;
    }
    bool alone = false;
    for (qsizetype n = 0; n < per_line && end < to; ++n) {
      graphemes.setPosition(end - from);
      qsizetype next = graphemes.toNextBoundary();
      next = next < 0 ? to : from + next;
      if (next - end > kLongCluster) {
        // A piece of its own: its marks pile up on one place.
        next = end + kLongCluster;
        if (text.at(next).isLowSurrogate()) ++next;
        end = next;
        alone = true;
        break;
      }
      end = next;
    }
    if (at_words && end < to) {
      qsizetype space = end;
      while (space > start && text.at(space) != u' ') --space;
      if (space > start || text.at(start) == u' ') {
        end = space + 1;
        // A run of spaces longer than Qt's runs of shaping breaks where
        // they are cut; a shorter one hangs whole.
        qsizetype run_start = space;
        while (run_start > start && text.at(run_start - 1) == u' ') --run_start;
        qsizetype run_end = end;
        while (run_end < to && text.at(run_end) == u' ' && run_end - run_start <= kSpacesLine)
          ++run_end;
        const qsizetype stop = run_end - run_start > kSpacesLine ? NextSpacesCut(from, end) : to;
        while (end < to && text.at(end) == u' ' && end < stop) ++end;
      }
    }
    piece(start, end, alone);
    start = end;
  }
}

// The pieces of the line text[from, to) as the box's layout wraps it, laid
// out a few thousand code units at a time. Each stretch starts where a
// line of the box starts, and its last line, which may end only where the
// stretch does, begins the next one.
template <class Piece>
void CutLaidOut(const QString& text, qsizetype from, qsizetype to, const BoxLine& box,
                Piece&& piece) {
  constexpr qsizetype kStretch = 4096;
  QTextOption option;
  option.setWrapMode(box.wrap);
  qsizetype start = from;
  while (start < to) {
    qsizetype end = std::min(to, start + kStretch);
    if (end < to && text.at(end).isLowSurrogate()) --end;
    QTextLayout layout(text.sliced(start, end - start), box.font);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    std::vector<qsizetype> ends;
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(box.width);
      ends.push_back(start + line.textStart() + line.textLength());
    }
    layout.endLayout();
    if (end < to && ends.size() > 1) ends.pop_back();
    for (const qsizetype line_end : ends) {
      piece(start, line_end, false);
      start = line_end;
    }
  }
}

// The pieces of the line text[from, to), each a line of the box: counted
// where the box draws every character as wide as '0', else laid out.
// Each starts where the box, laying the line out whole, would start a
// line, so that a paragraph holding several of them wraps where they end.
template <class Piece>
void CutLine(const QString& text, qsizetype from, qsizetype to, const BoxLine& box, Piece&& piece) {
  if (FixedPitch(text, from, to, box)) {
    CutCounted(text, from, to, box.per_line, box.wrap == QTextOption::WrapAtWordBoundaryOrAnywhere,
               piece);
  } else {
    CutLaidOut(text, from, to, box, piece);
  }
}

// A paragraph of a result box's document: the lines it takes in the box,
// and whether it continues the line of the paragraph before.
struct Paragraph {
  int lines;
  bool continues;
};

// `text` as `box` holds it, ready for setPlainText (LF between paragraphs),
// with what each paragraph is: lines grouped as GroupLines says, a line
// longer than kLongLine cut into pieces of a line of the box each
// (CutLine), held 32 to a paragraph. With no box no line is cut.
QString Paragraphs(const QString& text, const BoxLine* box, std::vector<Paragraph>* paragraphs) {
  QString out;
  out.reserve(text.size());
  std::vector<Paragraph> made;
  qsizetype group_lines = 0;
  qsizetype group_size = 0;
  enum { kNone, kLeftToRight, kRightToLeft } group_direction = kNone;
  auto begin_paragraph = [&](bool continues) {
    if (!made.empty()) out.append(u'\n');
    made.push_back({0, continues});
    group_lines = 0;
    group_size = 0;
    group_direction = kNone;
  };
  auto line = [&](qsizetype from, qsizetype to) {
    const qsizetype size = to - from;
    if (size > kLongLine && box) {
      // Pieces of a line of the box each, 32 (or 4 KiB) to a paragraph.
      bool first = true;
      bool after_alone = false;
      CutLine(text, from, to, *box, [&](qsizetype start, qsizetype end, bool alone) {
        if (first || alone || after_alone || GroupFull(group_lines, group_size)) {
          begin_paragraph(!first);
        }
        first = false;
        after_alone = alone;
        out.append(QStringView(text).sliced(start, end - start));
        ++made.back().lines;
        ++group_lines;
        group_size += end - start;
      });
      group_lines = kGroupLines;  // the next line begins a paragraph
      return;
    }
    // A paragraph takes one direction, its first strong character's: a
    // line that would take the other one alone begins a paragraph. An
    // empty line shows nothing, and goes with the lines around it.
    const auto direction = size == 0                     ? kNone
                           : RightToLeft(text, from, to) ? kRightToLeft
                                                         : kLeftToRight;
    if (made.empty() || GroupFull(group_lines, group_size) ||
        (direction != kNone && group_direction != kNone && direction != group_direction)) {
      begin_paragraph(false);
    } else {
      out.append(QChar(0x2028));
    }
    if (group_direction == kNone) group_direction = direction;
    out.append(QStringView(text).sliced(from, size));
    ++group_lines;
    group_size += size;
    const qsizetype wraps = box ? (size + box->per_line - 1) / box->per_line : 1;
    made.back().lines += static_cast<int>(std::clamp<qsizetype>(wraps, 1, 1 << 20));
  };
  qsizetype from = 0;
  ForEachLineEnd(text, [&](qsizetype at, qsizetype n) {
    line(from, at);
    from = at + n;
  });
  line(from, text.size());
  if (paragraphs) *paragraphs = std::move(made);
  return out;
}

// The length of the longest line of `text`, in code units.
qsizetype LongestLine(const QString& text) {
  qsizetype longest = 0;
  qsizetype from = 0;
  ForEachLineEnd(text, [&](qsizetype at, qsizetype n) {
    longest = std::max(longest, at - from);
    from = at + n;
  });
  return std::max(longest, text.size() - from);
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
  if (text.size() <= std::min(kLongLines, kLongParagraph)) return false;
  return IsLongText(text.size(), CountLineEnds(text)) || LongestLine(text) > kLongParagraph;
}

QString GroupLines(const QString& text) { return Paragraphs(text, nullptr, nullptr); }

void GroupParagraphs(QTextDocument& document, int from, int to) {
  // The separators to break at, found first: a paragraph end takes a line
  // separator's place, so the places after it stay. A paragraph broken
  // keeps its direction in each of its parts, as its first strong
  // character gave it, whatever the first strong character of each part.
  std::vector<int> ends;  // where a line separator becomes a paragraph end
  std::vector<std::pair<int, Qt::LayoutDirection>> broken;  // a paragraph's start
  for (QTextBlock b = document.findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
    // A list's item broken would make items of its own, each with a bullet
    // where Qt's layout draws one.
    if (b.length() <= kGroupLines || b.textList()) continue;
    const Qt::LayoutDirection direction = b.textDirection();
    const std::size_t before = ends.size();
    qsizetype lines = 0;
    qsizetype size = 0;
    int at = b.position();
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QString text = it.fragment().text();
      for (const QChar c : text) {
        if (c.unicode() != 0x2028) {
          ++size;
        } else if (GroupFull(++lines, size)) {
          ends.push_back(at);
          lines = 0;
          size = 0;
        }
        ++at;
      }
    }
    if (ends.size() > before && b.blockFormat().layoutDirection() == Qt::LayoutDirectionAuto)
      broken.emplace_back(b.position(), direction);
  }
  if (ends.empty()) return;
  QTextCursor cursor(&document);
  cursor.joinPreviousEditBlock();
  for (const auto& [at, direction] : broken) {
    cursor.setPosition(at);
    QTextBlockFormat format;
    format.setLayoutDirection(direction);
    cursor.mergeBlockFormat(format);
  }
  for (const int end : ends) {
    cursor.setPosition(end);
    cursor.setPosition(end + 1, QTextCursor::KeepAnchor);
    const QTextBlockFormat format = cursor.blockFormat();
    const QTextCharFormat characters = cursor.charFormat();
    cursor.insertBlock(format, characters);
  }
  cursor.endEditBlock();
}

QString BoxText(const QTextDocument& document) {
  if (HasPieces(document)) return JoinPieces(document);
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

QString SelectedText(const QTextCursor& cursor) {
  const QTextDocument& document = *cursor.document();
  QString text;
  if (!HasPieces(document)) {
    text = cursor.selectedText();  // raw: no-break spaces kept
  } else {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock b = document.findBlock(start); b.isValid() && b.position() <= end;
         b = b.next()) {
      if (b.position() > start && b.userState() != kContinues) text += QChar::ParagraphSeparator;
      const int from = std::max(start, b.position()) - b.position();
      const int to = std::min(end, b.position() + b.length() - 1) - b.position();
      if (to > from) text += b.text().mid(from, to - from);
    }
  }
  for (QChar& c : text) {
    if (EndsLine(c.unicode())) c = u'\n';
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

namespace {

// ReplaceBoxText, whatever the box shows.
void WriteBoxText(QPlainTextEdit& box, const QString& text) {
  const QTextDocument& shown = *box.document();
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
  // With no layout yet, nothing is laid out on the way. A long text goes
  // in grouped, and a long line in pieces, each counted for the lines it
  // will take, as the box counts a paragraph it has not laid out for one.
  QString held;  // as the document holds it
  if (IsLongText(text) || LongestLine(text) > kLongLine) {
    int width = box.viewport()->width();
    if (!box.verticalScrollBar()->isVisibleTo(&box))  // it shows as the text comes in
      width -= box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box);
    const QFont font(shown.defaultFont(), box.viewport());
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    const qreal text_width = width - 2 * shown.documentMargin();
    const BoxLine line{
        font,
        text_width,
        std::max<qsizetype>(1, static_cast<qsizetype>(text_width / std::max<qreal>(1, advance))),
        wrap,
        {}};
    std::vector<Paragraph> paragraphs;
    held = Paragraphs(text, &line, &paragraphs);
    next->setPlainText(held);
    bool pieces = false;
    auto it = paragraphs.begin();
    for (QTextBlock b = next->begin(); b.isValid() && it != paragraphs.end(); b = b.next(), ++it) {
      b.setLineCount(it->lines);
      if (it->continues) {
        b.setUserState(kContinues);
        pieces = true;
      }
    }
    if (pieces) next->setProperty(kHasPieces, true);
  } else {
    held = text;
    next->setPlainText(held);
  }
  if (ShapingGuard::Needed(held)) (new ShapingGuard(next))->rehighlight();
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
}

}  // namespace

bool ReplaceBoxText(QPlainTextEdit& box, const QString& text) {
  if (Shows(*box.document(), text)) return false;
  WriteBoxText(box, text);
  return true;
}

void RefitBoxText(QPlainTextEdit& box) {
  if (HasPieces(*box.document())) WriteBoxText(box, BoxText(*box.document()));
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
