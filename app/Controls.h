// SPDX-License-Identifier: MIT
// The window's controls where the stock Qt widgets behave differently from
// what the window promises: buttons that react to Enter and the arrow keys,
// an input box that shows the busy cursor while a paste comes in, and a
// read-only result box whose copies keep every character.
#ifndef BUKVOPLET_APP_CONTROLS_H
#define BUKVOPLET_APP_CONTROLS_H

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

class QMimeData;

// A push button that is never a default or cancel button. Enter or Space
// while it has the focus clicks it (Qt clicks a plain push button on Enter
// only inside dialogs); Left/Up and Right/Down move the focus to the
// previous/next control in tab order.
class TBitBtn : public QPushButton {
  Q_OBJECT

 public:
  explicit TBitBtn(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The input box: Qt's rich text box, which takes what is pasted or dropped
// into it as Qt does, with the busy cursor meanwhile (a book takes a while
// to come in and be laid out), and copies its characters exactly. Plain
// text that replaces the whole box comes in the shorter way of
// ReplaceAllWithPlainText, to the same end.
//
// A long text (IsLongText) is held several lines to a paragraph and laid
// out as it is shown, with LongTextLayout: the box takes that layout before
// such a text comes in, and keeps it as long as the text, or the text its
// undo steps bring back, may be long. Qt's own layout, which draws lists,
// tables and pictures as well, takes the box back when rich text comes
// into a short one with no long text to undo.
class TRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit TRichEdit(QWidget* parent = nullptr);

  // If `source` holds plain text only, and the whole box is selected or
  // empty, replaces the box's text with it, exactly as Qt's paste would
  // (the same characters, paragraphs and formats, one step to undo), and
  // returns true. Otherwise returns false and changes nothing. A long text
  // comes in grouped (GroupLines), its paragraphs in the plain formats.
  bool ReplaceAllWithPlainText(const QMimeData& source);

  // Whether the box lays its text out with LongTextLayout.
  bool LaysOutLong() const;

  // Replaces the box's whole text with `text`, plain, as one step to undo
  // (a long text grouped, as a paste of it would come in).
  bool ReplaceText(const QString& text);

  // The local files that `source` names (dragged from a file manager, say),
  // or none when it names anything else.
  static QStringList LocalFiles(const QMimeData& source);

 public slots:
  // Pastes the clipboard's text without its formats (Ctrl+Shift+V): its
  // plain text, or the characters of its markup where it has only markup.
  void PastePlainText();

 signals:
  // Files were dropped or pasted: they are to be opened, not their names
  // put into the text.
  void FilesDropped(const QStringList& paths);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  // What Qt's copy holds, its formats offered as Qt offers them, but its
  // plain text the selected characters exactly (Qt's turns no-break
  // spaces into spaces), with a line feed at each line end.
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // Puts a long plain text from `source` where the cursor is, grouped, in
  // the character format there, as one step to undo; returns false and
  // changes nothing if `source` holds rich text or a short text.
  bool InsertLongPlainText(const QMimeData& source);
  // Readies the layout for what comes in: a text that makes the box's text
  // long, or rich text.
  void PrepareFor(bool long_text, bool rich);
  void UseLongLayout(bool on);
  // After a change: a text that has grown long, on Qt's layout, moves to
  // the long layout.
  void CheckLength();

  // Whether the box has held a long text since its undo steps were last
  // empty.
  bool long_history_ = false;
  bool check_pending_ = false;
  // No fewer line ends than the text has: those of the last count, and
  // every character added since.
  qsizetype line_ends_at_most_ = 0;
};

// The result box: plain text, read-only, yet it takes the focus and its text
// can be selected with mouse and keyboard and copied. A copy holds the
// selected characters exactly (Qt's own copy turns no-break spaces into
// spaces), with a line feed at each line break.
class TResultEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TResultEdit(QWidget* parent = nullptr);

 protected:
  QMimeData* createMimeDataFromSelection() const override;
};

// Makes `box` draw its selection only while it has the focus; the selection
// itself is kept.
void HideSelectionWhileUnfocused(QWidget* box);

#endif  // BUKVOPLET_APP_CONTROLS_H
