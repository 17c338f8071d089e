// SPDX-License-Identifier: MIT
#include "LongTextLayout.h"

#include "BoxText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The width a line is given when lines do not wrap.
constexpr qreal kUnwrapped = 1e9;

// The line separator that ends a line inside a paragraph (Shift+Enter, or
// a long text held several lines to a paragraph).
constexpr char16_t kLineSeparator = 0x2028;

// The runs [start, end) of `block`'s text, in code units from its start,
// that hold over kLongWord code units and no place to break a line at
// (white space, or a zero-width space).
std::vector<std::pair<int, int>> LongWords(const QTextBlock& block) {
  std::vector<std::pair<int, int>> words;
  if (block.length() <= kLongWord) return words;
  int start = 0;
  int at = 0;
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QString text = it.fragment().text();
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      const bool breaks = u == u' ' || u == u'\t' || u == kLineSeparator || u == 0x200B ||
                          u == 0x3000 || (u >= 0x2000 && u <= 0x200A);
      if (breaks) {
        if (at - start > kLongWord) words.emplace_back(start, at);
        start = at + 1;
      }
      ++at;
    }
  }
  if (at - start > kLongWord) words.emplace_back(start, at);
  return words;
}

// How far past its place, in places, a line may reach into the next.
constexpr qreal kReach = 0.25;

// A line longer than this many code units draws only its first ones.
constexpr int kDrawnUnits = 4096;

}  // namespace

LongTextLayout::LongTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {
  ReadMetrics();
}

bool LongTextLayout::IsLaidOut(const QTextBlock& block) {
  return block.isValid() && block.layout() && block.layout()->lineCount() > 0;
}

bool LongTextLayout::ReadMetrics() {
  const QTextDocument& document = *this->document();
  const qreal width = document.pageSize().width();

  // A line of the default font, laid out as a paragraph's line is, for the
  // screen it is drawn on.
  const QFont font =
      paintDevice() ? QFont(document.defaultFont(), paintDevice()) : document.defaultFont();
  QTextLayout probe(QStringLiteral("0"), font);
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLeadingIncluded(true);
  line.setLineWidth(kUnwrapped);
  probe.endLayout();
  const qreal height = std::max<qreal>(1, line.height());
  const qreal advance = std::max<qreal>(1, QFontMetricsF(font).averageCharWidth());

  const bool changed = width != width_ || height != line_height_ || advance != char_width_;
  width_ = width;
  line_height_ = height;
  char_width_ = advance;
  return changed;
}

qreal LongTextLayout::TextWidth() const {
  if (width_ <= 0) return kUnwrapped;
  return std::max<qreal>(1, width_ - 2 * document()->documentMargin());
}

qreal LongTextLayout::Top(const QTextBlock& block) const {
  return document()->documentMargin() + block.firstLineNumber() * line_height_;
}

int LongTextLayout::Estimate(const QTextBlock& block) const {
  const qsizetype per_line =
      width_ <= 0 ? std::numeric_limits<qsizetype>::max()
                  : std::max<qsizetype>(1, static_cast<qsizetype>(TextWidth() / char_width_));
  qsizetype lines = 0;
  qsizetype run = 0;
  auto end_line = [&] {
    lines += run == 0 ? 1 : (run + per_line - 1) / per_line;
    run = 0;
  };
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QString text = it.fragment().text();
    for (const QChar c : text) {
      if (c.unicode() == kLineSeparator) {
        end_line();
      } else if (!c.isLowSurrogate() && !c.isMark() && c.category() != QChar::Other_Format) {
        ++run;  // marks and joiners take no room of their own
      }
    }
  }
  end_line();
  return static_cast<int>(std::min<qsizetype>(lines, std::numeric_limits<int>::max() / 2));
}

qreal LongTextLayout::LayOut(const QTextBlock& block) const {
  const qreal top = Top(block);
  QTextLayout* const layout = block.layout();
  const qreal margin = document()->documentMargin();
  if (layout->lineCount() > 0 || held_) {
    layout->setPosition(QPointF(margin, top));
    return top;
  }

  const QTextBlockFormat format = block.blockFormat();
  QTextOption option = document()->defaultTextOption();
  const Qt::LayoutDirection direction = block.textDirection();
  option.setTextDirection(direction);
  option.setTabs(format.tabPositions());
  // Left and right are the paragraph's leading and trailing sides, as in
  // Qt's layout: a right-to-left paragraph stands at the right.
  option.setAlignment(QStyle::visualAlignment(
      direction,
      format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : option.alignment()));
  if (format.nonBreakableLines() || width_ <= 0) option.setWrapMode(QTextOption::ManualWrap);
  layout->setTextOption(option);

  // Each line takes whole places, as many as its height needs. A line a
  // little higher than the default font's (one with a letter the font
  // lacks, which another font draws: Hebrew, say, whose font has a line
  // 16 pixels high beside the box's 15) takes one, and reaches into the
  // leading of the next: else every such line would take two, and a
  // right-to-left text would stand double-spaced.
  //
  // Qt wraps a line at word boundaries in time that grows with the square
  // of the word it is in: before each line it looks for the word's end. A
  // word of a million letters took 24 s, at each key typed before it. A
  // line that starts inside a long word, more than a few lines before its
  // end, breaks anywhere, as the word would in any case; the line where it
  // starts, and the one where it ends, wrap as Qt wraps them.
  const qreal width = TextWidth();
  const QTextOption::WrapMode wrap = option.wrapMode();
  const std::vector<std::pair<int, int>> long_words =
      wrap == QTextOption::WrapAtWordBoundaryOrAnywhere ? LongWords(block)
                                                        : std::vector<std::pair<int, int>>();
  const int near_end = 4 * std::max(1, static_cast<int>(width / char_width_));
  std::size_t word = 0;
  int next = 0;  // where the next line starts
  int places = 0;
  layout->beginLayout();
  for (;;) {
    if (!long_words.empty()) {
      while (word < long_words.size() && long_words[word].second <= next) ++word;
      const bool inside = word < long_words.size() && long_words[word].first < next &&
                          long_words[word].second - next > near_end;
      const QTextOption::WrapMode mode = inside ? QTextOption::WrapAnywhere : wrap;
      if (option.wrapMode() != mode) {
        option.setWrapMode(mode);
        layout->setTextOption(option);
      }
    }
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLeadingIncluded(true);
    line.setLineWidth(width);
    line.setPosition(QPointF(0, places * line_height_));
    places += std::max(1, static_cast<int>(std::ceil(line.height() / line_height_ - kReach)));
    next = line.textStart() + line.textLength();
  }
  layout->endLayout();
  layout->setPosition(QPointF(margin, top));

  const int lines = block.isVisible() ? std::max(1, places) : 0;
  if (lines != block.lineCount()) {
    QTextBlock(block).setLineCount(lines);
    SizeChanged();
  }
  return top;
}

void LongTextLayout::SizeChanged() const {
  if (size_change_pending_) return;
  size_change_pending_ = true;
  QPointer<const LongTextLayout> self(this);
  QTimer::singleShot(0, const_cast<LongTextLayout*>(this), [self] {
    if (!self) return;
    auto* layout = const_cast<LongTextLayout*>(self.data());
    layout->size_change_pending_ = false;
    layout->TellSize();
  });
}

void LongTextLayout::TellSize() {
  told_lines_ = document()->lineCount();
  emit documentSizeChanged(documentSize());
}

void LongTextLayout::documentChanged(int from, int removed, int added) {
  QTextDocument& document = *this->document();
  // New metrics (the box's width or font) change no character: a paragraph
  // laid out before keeps the lines it had as its count, a closer guess
  // than its characters give. Were it to count the other way, a paragraph
  // the estimate makes long and its layout short could show the scroll
  // bar, hide it once laid out, and be laid out again at each width in
  // turn. Qt also asks for the whole to be laid out again with no change
  // at all (setting the page size it has, say: a change that does not add
  // up to the characters there are); then every paragraph keeps its count.
  // (Counted anew there, a paragraph of a million invisible objects went
  // from one line laid out to twenty thousand counted, the scroll bar
  // showing and hiding without end.)
  const bool metrics = ReadMetrics();
  const int characters = document.characterCount();
  const bool unchanged = !metrics && characters_ - removed + added != characters;
  characters_ = characters;
  const bool whole = metrics || unchanged || (from == 0 && added >= characters);
  const QTextBlock first = whole ? document.begin() : document.findBlock(from);
  QTextBlock last =
      whole ? document.lastBlock() : document.findBlock(std::max(0, from + added - 1));
  if (!last.isValid()) last = document.lastBlock();

  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    const bool keep = unchanged || (metrics && IsLaidOut(b));
    b.clearLayout();
    if (!keep) b.setLineCount(b.isVisible() ? Estimate(b) : 0);
    if (b == last) break;
  }
  // An edit inside one paragraph (typing, mostly) lays it out at once, so
  // that the lines after it stay where they are drawn.
  if (!whole && first == last && first.isValid()) LayOut(first);
  // Against the lines last told, not those before this change: the
  // paragraphs it removed are gone from the count already.
  if (whole || document.lineCount() != told_lines_) TellSize();
  emit update(QRectF(0, 0, kUnwrapped, kUnwrapped));
}

QSizeF LongTextLayout::documentSize() const {
  const qreal margin = document()->documentMargin();
  const qreal width = width_ > 0 ? width_ : 2 * margin;
  return QSizeF(width, document()->lineCount() * line_height_ + 2 * margin);
}

QRectF LongTextLayout::blockBoundingRect(const QTextBlock& block) const {
  if (!block.isValid() || !block.isVisible()) return QRectF();
  const qreal top = LayOut(block);
  const QTextLayout& layout = *block.layout();
  const qreal width = width_ > 0 ? TextWidth() : layout.boundingRect().width();
  return QRectF(document()->documentMargin(), top, width, block.lineCount() * line_height_);
}

QRectF LongTextLayout::frameBoundingRect(QTextFrame* frame) const {
  const QTextDocument& document = *this->document();
  if (!frame || frame == document.rootFrame()) return QRectF(QPointF(0, 0), documentSize());
  const QTextBlock first = document.findBlock(frame->firstPosition());
  const QTextBlock last = document.findBlock(frame->lastPosition());
  if (!first.isValid() || !last.isValid()) return QRectF();
  const qreal top = Top(first);
  const qreal bottom = Top(last) + last.lineCount() * line_height_;
  return QRectF(0, top, documentSize().width(), bottom - top);
}

int LongTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
  // As Qt's layout answers: above the first line, the start; below the
  // last, the end; on a line, the place nearest to the point, and for an
  // exact hit only a point on the line's characters.
  const QTextDocument& document = *this->document();
  const int last_position = std::max(0, document.characterCount() - 1);
  const int miss = accuracy == Qt::ExactHit ? -1 : 0;
  const int lines = document.lineCount();
  const qreal margin = document.documentMargin();
  if (lines == 0 || point.y() < margin) return miss;
  if (point.y() > margin + lines * line_height_)
    return accuracy == Qt::ExactHit ? -1 : last_position;

  // A point on the edge between two paragraphs is in the upper one, as in
  // Qt's layout.
  const int line_number =
      std::max(0, static_cast<int>(std::ceil((point.y() - margin) / line_height_)) - 1);
  QTextBlock block = document.findBlockByLineNumber(line_number);
  if (!block.isValid()) block = document.lastBlock();
  // The paragraph found may take fewer lines once laid out; then the point
  // lies in one after it.
  qreal top = LayOut(block);
  while (point.y() > top + block.lineCount() * line_height_ && block.next().isValid()) {
    block = block.next();
    top = LayOut(block);
  }

  const QTextLayout& layout = *block.layout();
  const QPointF inside = point - layout.position();
  int offset = 0;
  bool exact = false;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const QRectF rect = line.naturalTextRect();
    // A line ended by a line separator is a line of the text, hit as a
    // paragraph of its own is: a point under its characters, down to its
    // lower edge, is at its end.
    const int end = line.textStart() + line.textLength();
    const bool ends_line = end > line.textStart() &&
                           document.characterAt(block.position() + end - 1) == kLineSeparator;
    if (rect.top() > inside.y()) {
      offset = std::min(offset, line.textStart());
    } else if (ends_line && rect.bottom() <= inside.y() && inside.y() <= line.y() + line.height()) {
      offset = end - 1;
      break;
    } else if (rect.bottom() <= inside.y()) {
      offset = std::max(offset, end);
    } else {
      exact = rect.left() <= inside.x() && rect.right() >= inside.x();
      offset =
          line.xToCursor(inside.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                              : QTextLine::CursorBetweenCharacters);
      // Beyond the ends of a right-to-left line Qt can give places across
      // the separators before and after it: the point is on this line, as
      // it would be on a paragraph of its own.
      if (ends_line) offset = std::min(offset, end - 1);
      if (line.textStart() > 0 &&
          document.characterAt(block.position() + line.textStart() - 1) == kLineSeparator)
        offset = std::max(offset, line.textStart());
      break;
    }
  }
  if (accuracy == Qt::ExactHit && !exact) return -1;
  return std::min(block.position() + offset, last_position);
}

void LongTextLayout::DrawLines(QPainter* painter, const QTextLayout& layout,
                               const QList<QTextLayout::FormatRange>& selections,
                               const QRectF& clip) {
  bool overlong = false;
  for (int i = 0; i < layout.lineCount() && !overlong; ++i)
    overlong = layout.lineAt(i).textLength() > kDrawnUnits;
  if (!overlong) {
    layout.draw(painter, QPointF(0, 0), selections, clip);
    return;
  }
  // Qt draws every glyph of a line, wherever it is: a line of a letter
  // with a million accents took a third of a second at each blink of the
  // cursor. Such a line draws its first kDrawnUnits code units; what it
  // holds beyond them are marks piled on the same place, or lies beyond
  // the box's edge.
  const QPointF origin = layout.position();
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const QRectF band =
        QRectF(clip.left(), origin.y() + line.y(), clip.width(), line.height()) & clip;
    if (band.isEmpty()) continue;
    if (line.textLength() <= kDrawnUnits) {
      layout.draw(painter, QPointF(0, 0), selections, band);
      continue;
    }
    const int start = line.textStart();
    const int end = start + kDrawnUnits;
    for (const QTextLayout::FormatRange& range : selections) {
      const int from = std::max(start, range.start);
      const int to = std::min(end, range.start + range.length);
      if (from >= to) continue;
      const qreal x1 = line.cursorToX(from);
      const qreal x2 = line.cursorToX(to);
      painter->fillRect(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                               std::abs(x2 - x1), line.height()),
                        range.format.background());
    }
    for (const QGlyphRun& run : line.glyphRuns(start, kDrawnUnits))
      painter->drawGlyphRun(origin, run);
  }
}

void LongTextLayout::draw(QPainter* painter, const PaintContext& context) {
  const QTextDocument& document = *this->document();
  const qreal margin = document.documentMargin();
  const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
  const int first_line =
      std::max(0, static_cast<int>(std::floor((clip.top() - margin) / line_height_)));
  QTextBlock block = document.findBlockByLineNumber(first_line);
  if (!block.isValid()) block = document.begin();

  painter->setPen(context.palette.color(QPalette::Text));
  for (; block.isValid(); block = block.next()) {
    if (!block.isVisible()) continue;
    const qreal top = LayOut(block);
    if (top > clip.bottom()) break;
    const qreal height = block.lineCount() * line_height_;
    if (top + height < clip.top()) continue;

    QTextLayout& layout = *block.layout();
    const int position = block.position();
    const int length = block.length();

    const QBrush background = block.blockFormat().background();
    if (background.style() != Qt::NoBrush)
      painter->fillRect(QRectF(margin, top, TextWidth(), height), background);

    // The selections that reach into this paragraph, as Qt's layout makes
    // them.
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& range : context.selections) {
      const int start = range.cursor.selectionStart() - position;
      const int end = range.cursor.selectionEnd() - position;
      if (start < length && end > 0 && end > start) {
        selections.append({start, end - start, range.format});
      } else if (!range.cursor.hasSelection() &&
                 range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                 block.contains(range.cursor.position())) {
        const QTextLine line = layout.lineForTextPosition(range.cursor.position() - position);
        QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
        if (whole.start + whole.length == length - 1) ++whole.length;  // the paragraph's end
        selections.append(whole);
      }
    }
    DrawLines(painter, layout, selections, clip);

    int cursor = context.cursorPosition;
    const bool preedit = cursor < -1 && !layout.preeditAreaText().isEmpty();
    if (preedit || (cursor >= position && cursor < position + length)) {
      cursor = preedit ? layout.preeditAreaPosition() - (cursor + 2) : cursor - position;
      layout.drawCursor(painter, QPointF(0, 0), cursor, cursor_width_);
    }
  }
}
