// SPDX-License-Identifier: MIT
// Keeps a box's drawing of pathological text in bounds: a letter with a
// thousand accents, a paragraph of a million characters.
#ifndef BUKVOPLET_APP_SHAPINGGUARD_H
#define BUKVOPLET_APP_SHAPINGGUARD_H

#include <QSyntaxHighlighter>

class QTextDocument;

// Set on a document, it changes how its paragraphs are shaped for drawing,
// never their characters or formats:
//
// - A run of combining marks is shaped in pieces of 128 code units. The
//   shaper places each mark of a run by the ones before it, in time that
//   grows with the square of the run: one letter with a million accents
//   took minutes. Every mark is still drawn; past the first pieces they
//   pile on the same place instead of on top of each other, which no text
//   tells apart.
// - A paragraph of over 4096 characters keeps its shaped glyphs. Qt shapes
//   a paragraph to lay it out and drops the glyphs; each redraw (a blink
//   of the cursor) then shapes it again, and a paragraph of 200,000 emoji
//   joined into one character took a second each time.
class ShapingGuard final : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  // Guards `document`, and is owned by it.
  explicit ShapingGuard(QTextDocument* document);

  // The code units of a piece, and the shortest run cut into pieces.
  static constexpr int kPiece = 128;
  static constexpr int kLongRun = 2 * kPiece;
  // The paragraph length from which shaped glyphs are kept.
  static constexpr int kLongParagraph = 4096;

  // Whether a document of `text` (paragraphs ended by LF or U+2029) holds
  // anything to guard: a run of kLongRun code units of marks or more, or a
  // paragraph of over kLongParagraph. A guard costs a look at each
  // paragraph whenever it changes; a result of a million short paragraphs
  // spent a third of its time on it.
  static bool Needed(QStringView text);

 protected:
  void highlightBlock(const QString& text) override;
};

#endif  // BUKVOPLET_APP_SHAPINGGUARD_H
