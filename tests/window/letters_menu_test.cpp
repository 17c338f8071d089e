// SPDX-License-Identifier: MIT
// The input box's context menu entries for the letters down the lines: where
// they are, what they show, their shortcuts, and that they write the result
// box as the buttons do.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <memory>

#include "Application.h"
#include "support.h"

using support::InputText;
using support::OutputText;

namespace {

const QString kAcrosticText = QStringLiteral("Акростих (первые буквы строк)");
const QString kTelestichText = QStringLiteral("Телестих (последние буквы строк)");

// The sample verse read down its lines.
const QString kFirst = QStringLiteral("КРТЕ");
const QString kLast = QStringLiteral("дцтц");

// Opens the input box's context menu as a right click does, and returns it.
QMenu* OpenInputMenu(TForm1& form) {
  QWidget* viewport = form.RichEdit1->viewport();
  const QPoint at(20, 20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* Entry(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

class LettersMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitialiseApplication(*qApp);
    QApplication::setQuitOnLastWindowClosed(false);
  }

  // The menu holds the usual editing entries, then the two entries, each
  // with its shortcut and a tip; choosing one shows its letters.
  void rightClickMenu_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    QTest::newRow("acrostic") << kAcrosticText << kFirst;
    QTest::newRow("telestich") << kTelestichText << kLast;
  }
  void rightClickMenu() {
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    QMenu* menu = OpenInputMenu(form);
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size() >= 5, true);
    QCOMPARE(actions[actions.size() - 3]->text(), kAcrosticText);
    QCOMPARE(actions[actions.size() - 2]->text(), kTelestichText);
    QCOMPARE(actions[actions.size() - 1]->text(), QStringLiteral("Акростих…"));
    QVERIFY(actions[actions.size() - 4]->isSeparator());
    bool copy = false;
    for (QAction* a : actions) copy |= a->objectName() == QStringLiteral("edit-copy");
    QVERIFY2(copy, "the usual editing entries come first");
    QVERIFY(menu->toolTipsVisible());

    QAction* action = Entry(*menu, entry);
    QVERIFY(action);
    QVERIFY(!action->toolTip().isEmpty() && action->toolTip() != action->text());
    QCOMPARE(action->statusTip(), action->toolTip());
    QVERIFY(!action->shortcut().isEmpty());

    const QPointer<QMenu> alive(menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QCOMPARE(OutputText(form), expected);
    QCOMPARE(InputText(form), support::Verse());
    QTRY_VERIFY(alive.isNull());  // the menu goes away with its popup
  }

  // The shortcuts work from any control of the window, even while the
  // result box or a button has the focus.
  void shortcuts_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("input box") << "RichEdit1";
    QTest::newRow("result box") << "RichEdit2";
    QTest::newRow("button") << "BitBtn3";
  }
  void shortcuts() {
    QFETCH(QString, focus);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.findChild<QWidget*>(focus)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    QTest::keyClick(QApplication::focusWidget(), form.AcrosticItem->shortcut()[0].key(),
                    form.AcrosticItem->shortcut()[0].keyboardModifiers());
    QCOMPARE(OutputText(form), kFirst);
    QTest::keyClick(QApplication::focusWidget(), form.TelestichItem->shortcut()[0].key(),
                    form.TelestichItem->shortcut()[0].keyboardModifiers());
    QCOMPARE(OutputText(form), kLast);
    QCOMPARE(InputText(form), support::Verse());  // the key typed nothing
  }

  // No shortcut of the entries is one of Qt's standard keys (copy, select
  // all, word moves, ...), which the boxes use; the two differ.
  void shortcutsClashWithNoStandardKey() {
    TForm1 form;
    const QKeySequence mine[] = {form.AcrosticItem->shortcut(), form.TelestichItem->shortcut()};
    QVERIFY(mine[0] != mine[1]);
    for (int k = QKeySequence::HelpContents; k <= QKeySequence::Cancel; ++k) {
      for (const QKeySequence& bound :
           QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(k))) {
        QVERIFY2(bound != mine[0] && bound != mine[1],
                 qPrintable(QStringLiteral("standard key %1: %2").arg(k).arg(bound.toString())));
      }
    }
  }

  // The result box is written as a button writes it: the whole result, and
  // only when it differs from what the box shows, so that a second choice
  // of the same entry keeps the user's selection in the result box.
  void writesOnlyWhenDifferent() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.AcrosticItem->trigger();
    QCOMPARE(OutputText(form), kFirst);
    QTextCursor selection(form.RichEdit2->document());
    selection.setPosition(1);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    form.RichEdit2->setTextCursor(selection);
    QSignalSpy changes(form.RichEdit2->document(), &QTextDocument::contentsChange);
    form.AcrosticItem->trigger();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(form.RichEdit2->textCursor().selectedText(), QStringLiteral("РТ"));
    // After a button, the entry writes again; the buttons work as before.
    form.BitBtn3->click();
    QCOMPARE(OutputText(form), QStringLiteral("КРТЕ"));
    form.BitBtn2->click();
    form.TelestichItem->trigger();
    QCOMPARE(OutputText(form), kLast);
  }

  // Text of the user's own: marks before the first letter and after the last
  // are passed over, lines without letters add nothing, and a line
  // separator (Shift+Enter) ends a line as a paragraph does.
  void editedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("dashes and quotes") << QStringLiteral("— Ах, вот!\n«Быть?»\n\n* * *\n  (Где)…")
                                       << QStringLiteral("АБГ") << QStringLiteral("тье");
    QTest::newRow("line separator") << QStringLiteral("Раз\u2028— Два.\u2029Три")
                                    << QStringLiteral("РДТ") << QStringLiteral("заи");
    QTest::newRow("decomposed Ё") << QStringLiteral("Е\u0308ж\nклё\u0308")
                                  << QStringLiteral("Е\u0308к") << QStringLiteral("жё\u0308");
    QTest::newRow("no letters") << QStringLiteral("12\n* * *") << QString() << QString();
    // OCR's Latin H, P and o in Russian words read as the Russian letters,
    // as `bukvoplet-cli acrostic` reads them; an English word stays Latin.
    QTest::newRow("Latin look-alikes") << QStringLiteral("Hет\nPека, дo\nPeace")
                                       << QStringLiteral("НРP")   // Cyrillic Н and Р, Latin P
                                       << QStringLiteral("тоe");  // Cyrillic т and о, Latin e
  }
  void editedText() {
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, last);
    TForm1 form;
    form.RichEdit1->setPlainText(text);
    form.AcrosticItem->trigger();
    QCOMPARE(OutputText(form), first);
    form.TelestichItem->trigger();
    QCOMPARE(OutputText(form), last);
  }
};

QTEST_MAIN(LettersMenuTest)
#include "letters_menu_test.moc"
