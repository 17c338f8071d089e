// SPDX-License-Identifier: MIT
// The input box's layout for a long text: it lays out only the paragraphs
// that are shown, touched or looked at, and counts the others' lines from
// their length.
#ifndef BUKVOPLET_APP_LONGTEXTLAYOUT_H
#define BUKVOPLET_APP_LONGTEXTLAYOUT_H

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>

class QTextBlock;
class QTextDocument;

// Qt's rich-text layout lays out the whole document whenever much of it
// changes, at some microseconds per line, and gives up altogether on a
// document taller than 2^23 pixels (its pages then never end): a million
// short lines froze the window. This layout lays a paragraph out only when
// it is drawn, hit, or asked for its place (where the cursor goes), so a
// paste of any length costs what its characters cost.
//
// Places are whole lines of the document's default font: each line of a
// paragraph takes as many of them as its height needs (a line of a larger
// font takes two; one up to a quarter higher, as another font's letters
// make it, takes one), and Qt's block map keeps their running count
// (QTextBlock::lineCount and firstLineNumber), so a paragraph's place is
// found without walking the paragraphs before it. A paragraph not yet laid out counts the lines its
// characters would fill in the default font; once laid out it counts the
// lines it has, and the paragraphs after it move by the difference.
//
// It draws what Qt's layout draws for plain paragraphs: characters in any
// format, the selection, the cursor, a paragraph's background and
// alignment. Lists, tables, pictures and paragraph margins it draws as
// plain paragraphs (the input box keeps Qt's layout for a short rich text).
class LongTextLayout final : public QAbstractTextDocumentLayout {
  Q_OBJECT
  // Read and set by Qt's text control, as on Qt's own layout.
  Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

 public:
  explicit LongTextLayout(QTextDocument* document);

  void draw(QPainter* painter, const PaintContext& context) override;
  int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
  int pageCount() const override { return 1; }
  QSizeF documentSize() const override;
  QRectF frameBoundingRect(QTextFrame* frame) const override;
  QRectF blockBoundingRect(const QTextBlock& block) const override;

  int cursorWidth() const { return cursor_width_; }
  void setCursorWidth(int width) { cursor_width_ = width; }

  // The height of one place: a line of the document's default font.
  qreal LineHeight() const { return line_height_; }

  // Whether `block` is laid out (for tests: what was not drawn, hit or
  // asked for stays as it came).
  static bool IsLaidOut(const QTextBlock& block);

  // While held, no paragraph is laid out: one asked for its place counts
  // the lines its characters fill. For a text that comes in Qt's way and is
  // grouped after (Qt asks where the cursor is as soon as the text is in).
  void Hold(bool on) { held_ = on; }

 protected:
  void documentChanged(int from, int removed, int added) override;

 private:
  // Lays `block` out unless it is, and returns its top.
  qreal LayOut(const QTextBlock& block) const;
  // The lines `block` would fill in the default font, from its characters.
  int Estimate(const QTextBlock& block) const;
  qreal Top(const QTextBlock& block) const;
  qreal TextWidth() const;
  // Reads the page width and the default font's line height and character
  // width; returns whether any changed.
  bool ReadMetrics();
  // Draws the lines of `layout` that meet `clip`.
  static void DrawLines(QPainter* painter, const QTextLayout& layout,
                        const QList<QTextLayout::FormatRange>& selections, const QRectF& clip);
  // Tells the box, once the event at hand is done, that the document's
  // height changed: a paragraph laid out while being drawn changes it.
  void SizeChanged() const;
  // Tells the box the document's size now.
  void TellSize();

  qreal width_ = 0;  // of the page; 0 or less: lines do not wrap
  qreal line_height_ = 1;
  qreal char_width_ = 1;
  int cursor_width_ = 1;
  mutable bool size_change_pending_ = false;
  bool held_ = false;
  int characters_ = 0;   // the document's, after the last change
  int told_lines_ = -1;  // the document's lines when its size was last told
};

#endif  // BUKVOPLET_APP_LONGTEXTLAYOUT_H
