// SPDX-License-Identifier: MIT
// Unit1: the main window, Form1 of class TForm1. Its components, their
// layout and the wiring of the buttons to the handlers come from Unit1.ui.
#ifndef BUKVOPLET_APP_UNIT1_H
#define BUKVOPLET_APP_UNIT1_H

#include <QWidget>

#include "BoxText.h"
#include "ui_Unit1.h"

class QAction;
class QMenu;
class TAcrosticWindow;

// The window. Its components are the fields RichEdit1 (input box), BitBtn1
// to BitBtn3 (the three views), RichEdit2 (result box), BitBtn4 (close) and
// Label1. The input box's context menu adds AcrosticItem and TelestichItem
// to the usual editing entries: the first and the last letters of its lines,
// shown in RichEdit2 as a button shows its view; and AcrosticWindowItem,
// which opens the acrostic window beside the form. Their shortcuts work
// anywhere in the window.
//
// Around the form, which stays as it is: files open into the input box
// (from the command line, dropped on the window, or with Ctrl+O) and the
// result box saves (Ctrl+S); both boxes zoom together (Ctrl+wheel,
// Ctrl+= and Ctrl+-, Ctrl+0 back); Ctrl+Shift+V pastes plain text.
class TForm1 : public QWidget, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // What each transform button does: reads the whole text of RichEdit1,
  // applies `view` and shows the result in RichEdit2 (which is left alone
  // when it already shows that text), with the busy cursor meanwhile. A
  // failure on the way is reported in a message box and leaves both boxes
  // as they were.
  void ShowView(TextView view);

  // The input box's context menu: its usual entries, then the two above.
  QMenu* CreateInputMenu();

  // Opens `paths` into the input box, in place of its text, one after
  // another, as one step to undo, reading each as `bukvoplet-cli find`
  // does (encodings, compressed files, books). A file that cannot be read
  // is named, with the reason, in the failure box, and the text stays as
  // it was. The box then shows the text's beginning, the cursor there.
  // Returns whether the text was replaced.
  bool OpenFiles(const QStringList& paths);
  // Writes the result box's text to `path` in UTF-8, a line feed at each
  // line end; a failure is reported in the failure box. Returns whether it
  // wrote.
  bool SaveResult(const QString& path);
  // Zooms both boxes by `steps` (each about a seventh), or back to their
  // size at start when `steps` is 0.
  void Zoom(int steps);
  // The acrostic window, made the first time it is asked for.
  TAcrosticWindow* AcrosticWindow();

  QAction* AcrosticItem;
  QAction* TelestichItem;
  QAction* AcrosticWindowItem;
  QAction* PlainPasteItem;
  QAction* OpenItem;
  QAction* SaveItem;
  QAction* ZoomInItem;
  QAction* ZoomOutItem;
  QAction* ZoomResetItem;

 public slots:
  void BitBtn1Click();
  void BitBtn4Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void AcrosticItemClick();
  void TelestichItemClick();
  void RichEdit1ContextPopup(const QPoint& pos);
  void AcrosticWindowItemClick();
  void OpenItemClick();
  void SaveItemClick();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AdaptToScreen();

  TAcrosticWindow* acrostic_window_ = nullptr;
  int zoom_ = 0;            // steps from the size at start
  int box_pixels_[2] = {};  // the boxes' font sizes at start
};

#endif  // BUKVOPLET_APP_UNIT1_H
