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
// to come in and be laid out). Plain text that replaces the whole box comes
// in the shorter way of ReplaceAllWithPlainText, to the same end.
class TRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit TRichEdit(QWidget* parent = nullptr);

  // If `source` holds plain text only, and the whole box is selected or
  // empty, replaces the box's text with it, exactly as Qt's paste would
  // (the same characters, paragraphs and formats, one step to undo), and
  // returns true. Otherwise returns false and changes nothing.
  bool ReplaceAllWithPlainText(const QMimeData& source);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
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
