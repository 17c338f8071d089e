// SPDX-License-Identifier: MIT
// The window at the keyboard and mouse: where the focus starts and how it
// moves, which keys click a button and which do nothing, the read-only
// result box, and selections that hide while their box lacks the focus.
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "Application.h"
#include "support.h"

using support::InputText;
using support::Key;
using support::OutputText;

namespace {

QWidget* Focus() { return QApplication::focusWidget(); }

// Counts the clicks of all four buttons.
class ClickCounter {
 public:
  explicit ClickCounter(TForm1& form)
      : spies_{{QSignalSpy(form.BitBtn1, &QPushButton::clicked),
                QSignalSpy(form.BitBtn2, &QPushButton::clicked),
                QSignalSpy(form.BitBtn3, &QPushButton::clicked),
                QSignalSpy(form.BitBtn4, &QPushButton::clicked)}} {}
  qsizetype Total() const {
    qsizetype n = 0;
    for (const QSignalSpy& s : spies_) n += s.count();
    return n;
  }

 private:
  std::array<QSignalSpy, 4> spies_;
};

QWidget* Named(TForm1& form, const QString& name) { return form.findChild<QWidget*>(name); }

}  // namespace

class KeysTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitialiseApplication(*qApp);
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void focusStartsInInputBox() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    QCOMPARE(Focus(), form.RichEdit1);
  }

  // Tab and Shift+Tab go round the controls in tab order, from either box
  // too: no box takes a tab character.
  void tabOrder() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    const QList<QWidget*> order = {form.RichEdit1, form.BitBtn1, form.BitBtn2,  form.BitBtn3,
                                   form.RichEdit2, form.BitBtn4, form.RichEdit1};
    for (qsizetype i = 1; i < order.size(); ++i) {
      Key(Qt::Key_Tab);
      QCOMPARE(Focus(), order[i]);
    }
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
      Key(Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(Focus(), order[i]);
    }
    QCOMPARE(InputText(form), support::Verse());
    QCOMPARE(OutputText(form), QString());
  }

  // On a focused button, Left/Up move to the previous control in tab order
  // and Right/Down to the next, round the ends.
  void arrowsOnButtons_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("BitBtn1 Right") << "BitBtn1" << int(Qt::Key_Right) << "BitBtn2";
    QTest::newRow("BitBtn1 Down") << "BitBtn1" << int(Qt::Key_Down) << "BitBtn2";
    QTest::newRow("BitBtn1 Left") << "BitBtn1" << int(Qt::Key_Left) << "RichEdit1";
    QTest::newRow("BitBtn1 Up") << "BitBtn1" << int(Qt::Key_Up) << "RichEdit1";
    QTest::newRow("BitBtn3 Right") << "BitBtn3" << int(Qt::Key_Right) << "RichEdit2";
    QTest::newRow("BitBtn3 Left") << "BitBtn3" << int(Qt::Key_Left) << "BitBtn2";
    QTest::newRow("BitBtn4 Up") << "BitBtn4" << int(Qt::Key_Up) << "RichEdit2";
    QTest::newRow("BitBtn4 Down wraps") << "BitBtn4" << int(Qt::Key_Down) << "RichEdit1";
  }
  void arrowsOnButtons() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    ClickCounter clicks(form);
    Named(form, from)->setFocus();
    QCOMPARE(Focus(), Named(form, from));
    Key(Qt::Key(key));
    QCOMPARE(Focus(), Named(form, to));
    QCOMPARE(clicks.Total(), 0);
  }

  // Enter, keypad Enter or Space on a focused button clicks it; Enter with
  // Ctrl held does not.
  void keysClickFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("shown");
    const QString masked = QStringLiteral("К***** н** в**** р**** х******\r\n");
    QTest::newRow("BitBtn1 Enter") << "BitBtn1" << int(Qt::Key_Return) << 0 << masked;
    QTest::newRow("BitBtn1 Space") << "BitBtn1" << int(Qt::Key_Space) << 0 << masked;
    QTest::newRow("BitBtn2 keypad Enter")
        << "BitBtn2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
        << QStringLiteral("КнврхРосбТспнпЕнпк");
    QTest::newRow("BitBtn3 Enter")
        << "BitBtn3" << int(Qt::Key_Return) << 0 << QStringLiteral("КРТЕ");
    QTest::newRow("BitBtn3 Space")
        << "BitBtn3" << int(Qt::Key_Space) << 0 << QStringLiteral("КРТЕ");
    QTest::newRow("BitBtn3 Ctrl+Enter")
        << "BitBtn3" << int(Qt::Key_Return) << int(Qt::ControlModifier) << QString();
  }
  void keysClickFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, shown);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    QSignalSpy clicked(qobject_cast<QPushButton*>(Named(form, button)), &QPushButton::clicked);
    Named(form, button)->setFocus();
    Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.count(), shown.isEmpty() ? 0 : 1);
    QVERIFY(OutputText(form).startsWith(shown));
    QCOMPARE(OutputText(form).isEmpty(), shown.isEmpty());
  }

  void enterOnCloseButtonCloses() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.BitBtn4->setFocus();
    Key(Qt::Key_Return);
    QVERIFY(!form.isVisible());
  }

  // Enter in the input box starts a new line there; in the result box it
  // does nothing. In neither does it click a button.
  void enterInBoxes() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    ClickCounter clicks(form);
    QTextCursor cursor = form.RichEdit1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfWord);
    form.RichEdit1->setTextCursor(cursor);
    Key(Qt::Key_Return);
    QCOMPARE(InputText(form), QStringLiteral("Кружит\r\n") + support::Verse().mid(6));

    form.BitBtn3->click();
    const QString shown = OutputText(form);
    form.RichEdit2->setFocus();
    Key(Qt::Key_Return);
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(OutputText(form), shown);
    QCOMPARE(Focus(), form.RichEdit2);
    QCOMPARE(clicks.Total(), 1);  // only the one made above
  }

  // Esc does nothing anywhere: no button is a cancel button, nothing closes.
  void escapeDoesNothing() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.BitBtn1->click();
    const QString shown = OutputText(form);
    ClickCounter clicks(form);
    for (QWidget* w : std::initializer_list<QWidget*>{form.RichEdit1, form.BitBtn1, form.BitBtn2,
                                                      form.BitBtn3, form.RichEdit2, form.BitBtn4}) {
      w->setFocus();
      Key(Qt::Key_Escape);
      QVERIFY(form.isVisible());
      QCOMPARE(Focus(), w);
    }
    QCOMPARE(clicks.Total(), 0);
    QCOMPARE(InputText(form), support::Verse());
    QCOMPARE(OutputText(form), shown);
  }

  // The result box takes the focus from the mouse and the keyboard, but
  // nothing the user does changes its text: typing, deleting, pasting,
  // cutting, undoing, dropping.
  void resultBoxReadOnly() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.BitBtn1->click();
    const QString shown = OutputText(form);
    QTest::mouseClick(form.RichEdit2->viewport(), Qt::LeftButton, {}, QPoint(30, 5));
    QCOMPARE(Focus(), form.RichEdit2);

    QGuiApplication::clipboard()->setText(QStringLiteral("вставка"));
    support::Type(QStringLiteral("ab"));
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Return);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(OutputText(form), shown);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("вставка"));

    QMimeData dropped;
    dropped.setText(QStringLiteral("брошено"));
    const QPoint at(30, 5);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(form.RichEdit2->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(form.RichEdit2->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.RichEdit2->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(OutputText(form), shown);
  }

  // Its text can be selected with keyboard or mouse and copied; the copy
  // holds the characters exactly, a no-break space included, with a line
  // feed for each line break.
  void resultBoxSelectAndCopy() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(QStringLiteral("Ах вы, \u00A0сени\r\nМои сени"));
    form.BitBtn1->click();
    QCOMPARE(OutputText(form), QStringLiteral("А* в** \u00A0****\r\nМ** с***"));

    form.RichEdit2->setFocus();
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_End, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("А* в** \u00A0****"));

    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("А* в** \u00A0****\nМ** с***"));

    // Dragging the mouse over the second line selects it.
    Key(Qt::Key_Home, Qt::ControlModifier);  // no selection to drag away
    const QTextBlock line = form.RichEdit2->document()->findBlockByNumber(1);
    QTextCursor from(line), to(line);
    to.movePosition(QTextCursor::EndOfBlock);
    const QPoint start = form.RichEdit2->cursorRect(from).center() + QPoint(1, 0);
    const QPoint end = form.RichEdit2->cursorRect(to).center() + QPoint(1, 0);
    QTest::mousePress(form.RichEdit2->viewport(), Qt::LeftButton, {}, start);
    for (const QPoint at : {(start + end) / 2, end}) {  // moves with the button held
      QMouseEvent move(QEvent::MouseMove, at, form.RichEdit2->viewport()->mapToGlobal(at),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(form.RichEdit2->viewport(), &move);
    }
    QTest::mouseRelease(form.RichEdit2->viewport(), Qt::LeftButton, {}, end);
    QCOMPARE(form.RichEdit2->textCursor().selectedText(), QStringLiteral("М** с***"));
    Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("М** с***"));
  }

  // A copy or a cut from the input box holds its characters exactly too,
  // a line feed at each line end, and still its formats: the plain paste
  // of a cut puts back the same text, and so does Qt's paste.
  void inputBoxCopiesExactly() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    const QString typed = QStringLiteral("Ах вы,\u00A0сени\u2028мои сени");
    form.RichEdit1->setPlainText(typed + QStringLiteral("\nНовые"));
    form.RichEdit1->setFocus();
    form.RichEdit1->moveCursor(QTextCursor::Start);
    form.RichEdit1->moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Ах вы,\u00A0сени\nмои сени"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasHtml());

    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(InputText(form), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Ах вы,\u00A0сени\nмои сени\nНовые"));
    Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(InputText(form), QStringLiteral("Ах вы,\u00A0сени\r\nмои сени\r\nНовые"));
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(InputText(form), QStringLiteral("Ах вы,\u00A0сени\r\nмои сени\r\nНовые"));
  }

  // A box draws its selection only while it has the focus; the selection
  // itself stays.
  void selectionHiddenWithoutFocus_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("RichEdit1") << "RichEdit1";
    QTest::newRow("RichEdit2") << "RichEdit2";
  }
  void selectionHiddenWithoutFocus() {
    QFETCH(QString, box);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.BitBtn1->click();
    auto* edit = qobject_cast<QAbstractScrollArea*>(Named(form, box));
    QTextDocument* document =
        box == "RichEdit1" ? form.RichEdit1->document() : form.RichEdit2->document();
    auto setCursor = [&](const QTextCursor& c) {
      if (box == "RichEdit1")
        form.RichEdit1->setTextCursor(c);
      else
        form.RichEdit2->setTextCursor(c);
    };
    auto hasSelection = [&] {
      return box == "RichEdit1" ? form.RichEdit1->textCursor().hasSelection()
                                : form.RichEdit2->textCursor().hasSelection();
    };

    // Everything selected, the cursor at the start so that nothing scrolls.
    edit->setFocus();
    QTextCursor all(document);
    all.movePosition(QTextCursor::End);
    all.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    setCursor(all);
    const QImage focusedSelected = edit->grab().toImage();

    form.BitBtn4->setFocus();
    QVERIFY(hasSelection());
    const QImage unfocusedSelected = edit->grab().toImage();

    QTextCursor none(document);
    setCursor(none);
    QVERIFY(!hasSelection());
    const QImage unfocusedPlain = edit->grab().toImage();

    QVERIFY2(unfocusedSelected == unfocusedPlain, "selection drawn without the focus");
    QVERIFY2(focusedSelected != unfocusedPlain, "selection not drawn with the focus");
  }
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
