// SPDX-License-Identifier: MIT
// The text of the window's boxes as the three views see it, and the way a
// view's result goes back into a box.
#ifndef BUKVOPLET_APP_BOXTEXT_H
#define BUKVOPLET_APP_BOXTEXT_H

#include <QString>

#include <string>
#include <string_view>

#include "bukvoplet/utf16.h"

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextCursor;
class QTextDocument;

// One of the text views as the core has them for UTF-16 text:
// bukvoplet::MaskWordTails, ExtractInitials or ExtractCapitalInitials, or
// anything of the same shape. It takes a text and the code units that end
// its lines, and returns the result with CR LF between lines.
using TextView = std::u16string (*)(std::u16string_view text, std::u16string_view line_ends);

// All the characters of `document`, formatting dropped, with CR LF between
// lines. Nothing else changes: a no-break space stays one, and so do NUL,
// lone surrogates and object characters (U+FFFC).
QString BoxText(const QTextDocument& document);

// The characters `cursor` selects in a box, formatting dropped, with LF at
// each line end: a result's line held in pieces comes whole.
QString SelectedText(const QTextCursor& cursor);

// `view` applied to BoxText(document), read straight from the document's
// raw text.
QString ApplyView(TextView view, const QTextDocument& document);

// A word longer than this many code units is long: Qt wraps a line at word
// boundaries in time that grows with the square of its longest word (before
// every wrap it looks ahead for the word's end).
inline constexpr qsizetype kLongWord = 1000;

// Whether a box takes `text` as a long text. Qt's text document holds each
// paragraph as a node of its own, and its rich-text layout lays out every
// line: a million short lines cost many seconds either way. A long text is
// held several lines to a paragraph (GroupLines), and the input box lays it
// out only where it is shown (LongTextLayout).
bool IsLongText(const QString& text);
bool IsLongText(qsizetype characters, qsizetype lines);

// The number of line ends in `text`, as GroupLines finds them.
qsizetype CountLineEnds(const QString& text);

// The lines of `text`, ended as a box's plain text ends them (CR LF, a lone
// CR or LF, the paragraph separator U+2029, the frame marks U+FDD0 and
// U+FDD1, the line separator U+2028), as a long text is held in a box:
// the ends within a group of lines are line separators, and each group
// ends with LF, which makes a new paragraph. A group ends at the first line
// end after 32 lines or 4096 characters, and before a line that would be
// laid out in the other direction as a paragraph of its own (right to left
// where its first strong character is of a right-to-left script): a
// paragraph has one direction. An empty line goes with the lines before
// it. Reading the box gives the same text as before, CR LF at every line
// end.
QString GroupLines(const QString& text);

// Breaks the paragraphs of `document` from position `from` to `to` into
// groups of as many lines as GroupLines holds together (its direction
// aside: a paragraph keeps its own), where their lines are ended by line
// separators: a paragraph of HTML with a million line breaks (<br>) is laid
// out whole at each key typed into it. Each line separator that ends a
// group becomes a paragraph end, in the paragraph's formats; the text reads
// the same. The change joins the last step to undo. A list's items are left
// whole.
void GroupParagraphs(QTextDocument& document, int from, int to);

// Replaces the whole text of `box` with `text`, unless the box already shows
// exactly that text: then the box is left alone (its scroll position and
// selection stay). Returns whether it wrote. Lines wrap at word boundaries,
// or anywhere when the text holds a word of over a thousand characters. A
// long text is held grouped (GroupLines); a line of over 8192 characters is
// held in paragraphs of 32 lines of the box each, cut where the box would
// wrap it, which BoxText and SelectedText join.
bool ReplaceBoxText(QPlainTextEdit& box, const QString& text);

// Cuts a result held in pieces anew for the box's width and font, after
// either changed; a result not held in pieces needs nothing.
void RefitBoxText(QPlainTextEdit& box);

// Shows the vertical scroll bar of `box` while it lives, where the bar is
// shown only as needed: for a box about to take in a text that may be long.
// A box lays its text out for the width beside its scroll bar. A long text
// that comes in while the bar is hidden is laid out for the whole width,
// and then again when the bar appears and the width shrinks; with the bar
// there from the start, it is laid out once. A text short enough to do
// without the bar is laid out again when it goes, which costs little.
class ScrollBarShown {
 public:
  explicit ScrollBarShown(QAbstractScrollArea& box);
  ~ScrollBarShown();
  ScrollBarShown(const ScrollBarShown&) = delete;
  ScrollBarShown& operator=(const ScrollBarShown&) = delete;

 private:
  QAbstractScrollArea& box_;
  bool as_needed_;
};

#endif  // BUKVOPLET_APP_BOXTEXT_H
