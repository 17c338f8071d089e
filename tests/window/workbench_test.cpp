// SPDX-License-Identifier: MIT
// What the window adds around the form: the acrostic window (the lines with
// their letter marked, the letters read down, the check against a word, the
// search for hidden acrostics), files opened and saved, zoom, plain paste.
// The form itself stays as it is.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <random>

#include "AcrosticAnalysis.h"
#include "AcrosticWindow.h"
#include "Application.h"
#include "BoxText.h"
#include "Controls.h"
#include "bukvoplet/cp1251.h"
#include "support.h"

using support::InputText;
using support::OutputText;
using support::U;

Q_DECLARE_METATYPE(bukvoplet::LinePick)

namespace {

// Gavrila Derzhavin's last lines (1816), whose first letters read РУИНАЧТИ.
const QString kReka = QStringLiteral(
    "Река времён в своём стремленьи\r\n"
    "Уносит все дела людей\r\n"
    "И топит в пропасти забвенья\r\n"
    "Народы, царства и царей.\r\n"
    "А если что и остаётся\r\n"
    "Чрез звуки лиры и трубы,\r\n"
    "То вечности жерлом пожрётся\r\n"
    "И общей не уйдёт судьбы.");

// Answers the next message box with OK and gives its text.
QString AnswerMessageBox(const std::function<void()>& action) {
  QString text;
  QTimer::singleShot(0, [&text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    text = box->text();
    box->accept();
  });
  action();
  return text;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
  return path;
}

// Bryusov's sonnet whose first letters read НИКОЛАЮ БЕРНЕРУ.
QString Berneru() {
  QFile poem(QStringLiteral(BUKVOPLET_POEMS "/bryusov-berneru.txt"));
  if (!poem.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(poem.readAll()).trimmed();
}

// `poem`, by default Bryusov's sonnet, between `lines` lines of prose
// before and after it: the sonnet on lines lines + 1 to lines + 14.
QString HiddenInProse(int lines, const QString& poem = Berneru()) {
  if (poem.isEmpty()) return QString();
  QString prose;
  for (int i = 0; i < lines; ++i)
    prose += QStringLiteral("и вот однажды вечером мы снова пошли к реке, где было тихо\n");
  return prose + poem + QStringLiteral("\n") + prose;
}

// Bryusov's sonnet as OCR may give it, with CR LF between its lines: a
// Latin H, K and P open lines 1, 3, 10 and 13, and a Latin o ends line 14,
// each in a Russian word.
QString OcrBerneru() {
  QStringList lines = Berneru().split(u'\n');
  if (lines.size() != 14) return QString();
  lines[0][0] = u'H';
  lines[2][0] = u'K';
  lines[9][0] = u'P';
  lines[12][0] = u'P';
  lines[13][lines[13].lastIndexOf(QStringLiteral("о"))] = u'o';
  return lines.join(QStringLiteral("\r\n"));
}

// The row of the list of places whose letters hold `letters`, or -1.
int PlaceRow(const TAcrosticWindow& window, const QString& letters) {
  for (int r = 0; r < window.Places->rowCount(); ++r) {
    const QTableWidgetItem* item = window.Places->item(r, 2);
    if (item && item->text().contains(letters)) return r;
  }
  return -1;
}

// Searches the window's text for hidden acrostics, and waits until the
// search has ended; whether it ended in time.
bool SearchedHidden(TAcrosticWindow& window) {
  QSignalSpy searched(&window, &TAcrosticWindow::Searched);
  window.FindHidden();
  return searched.wait(60000);
}

// The note the list of places holds instead of places ("ничего не
// найдено", that the text has changed); empty when it holds places.
QString PlacesNote(const TAcrosticWindow& window) {
  if (window.Places->rowCount() != 1 || window.Places->columnSpan(0, 0) < 2) return {};
  return window.Places->item(0, 0)->text();
}

QByteArray Cp1251(const QString& text) {
  const auto bytes = bukvoplet::Utf8ToCp1251(text.toStdString());
  return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

}  // namespace

class WorkbenchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitialiseApplication(*qApp);
    QApplication::setQuitOnLastWindowClosed(false);
  }

  // The letter that counts is placed in its line: after dashes, quotes and
  // blanks, before closing marks; an emoji or a lone surrogate before it
  // takes its code units.
  void analyse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bukvoplet::LinePick>("pick");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QList<int>>("places");  // of each line's letter, -1 for none
    const QString marks = QStringLiteral("— Ах, вот!\r\n«Быть?»\r\n\r\n* * *\r\n  (Где)…");
    QTest::newRow("first") << marks << bukvoplet::LinePick::First << 1 << QStringLiteral("АБГ")
                           << QList<int>{2, 1, -1, -1, 3};
    QTest::newRow("last") << marks << bukvoplet::LinePick::Last << 1 << QStringLiteral("тье")
                          << QList<int>{8, 4, -1, -1, 5};
    QTest::newRow("third") << marks << bukvoplet::LinePick::Nth << 3 << QStringLiteral("вте")
                           << QList<int>{6, 3, -1, -1, 5};
    // Down the diagonal: the k-th letter of the k-th line with letters (the
    // lines without count for nothing), a UTF-16 line end too.
    QTest::newRow("diagonal") << marks << bukvoplet::LinePick::Diagonal << 1
                              << QStringLiteral("Аые") << QList<int>{2, 2, -1, -1, 5};
    QTest::newRow("emoji and a lone surrogate before")
        << U(u"\xD800Кот\r\n\xD83D\xDE00 Пёс\r\n") << bukvoplet::LinePick::First << 1
        << QStringLiteral("КП") << QList<int>{1, 3, -1};
    QTest::newRow("a decomposed Ё") << U(u"Е\x0308ж\r\nклё\x0308") << bukvoplet::LinePick::Last << 1
                                    << U(u"жё\x0308") << QList<int>{2, 2};
  }
  void analyse() {
    QFETCH(QString, text);
    QFETCH(bukvoplet::LinePick, pick);
    QFETCH(int, nth);
    QFETCH(QString, letters);
    QFETCH(QList<int>, places);
    const Analysis a = Analyse(text, {pick, nth}, QString(), false);
    QCOMPARE(a.letters, letters);
    QList<int> found;
    for (const LineMark& line : a.lines) found << int(line.letter);
    QCOMPARE(found, places);
    QVERIFY(!a.checked);
  }

  // Against a word: the differing lines are marked and listed as
  // `acrostic --check` lists them.
  void check_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("fold");
    QTest::addColumn<QStringList>("differences");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QList<int>>("states");  // LineMark::State of each line
    const int L = LineMark::Letter, D = LineMark::Different, X = LineMark::Extra,
              N = LineMark::NoLetter;
    QTest::newRow("a match, case and punctuation aside")
        << kReka << QStringLiteral("Руина, чти!") << false << QStringList()
        << QStringLiteral("совпадает") << QList<int>{L, L, L, L, L, L, L, L};
    QTest::newRow("two lines differ")
        << kReka << QStringLiteral("РУКНАЧТЫ") << false
        << QStringList{QStringLiteral("строка 3: И вместо К"),
                       QStringLiteral("строка 8: И вместо Ы")}
        << QStringLiteral("найдено 8 букв из 8; не те: 2") << QList<int>{L, L, D, L, L, L, L, D};
    QTest::newRow("a line too many")
        << QStringLiteral("Державин\r\n\r\n") + kReka << QStringLiteral("РУИНАЧТИ") << false
        << QStringList{QStringLiteral("строка 1: лишняя буква Д")}
        << QStringLiteral("найдено 9 букв из 8; лишние: 1")
        << QList<int>{X, N, L, L, L, L, L, L, L, L};
    QTest::newRow("letters missing at the end")
        << kReka << QStringLiteral("РУИНАЧТИЕ") << false
        << QStringList{QStringLiteral("после строки 8 не хватает: Е")}
        << QStringLiteral("найдено 8 букв из 9; не хватает: 1")
        << QList<int>{L, L, L, L, L, L, L, L};
    QTest::newRow("Ё as Е when folded")
        << QStringLiteral("Ёлка\r\nЙод") << QStringLiteral("ЕИ") << true << QStringList()
        << QStringLiteral("совпадает") << QList<int>{L, L};
  }
  void check() {
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(bool, fold);
    QFETCH(QStringList, differences);
    QFETCH(QString, counts);
    QFETCH(QList<int>, states);
    const Analysis a = Analyse(text, {}, word, fold);
    QVERIFY(a.checked);
    QCOMPARE(DescribeDifferences(a.check), differences);
    QCOMPARE(DescribeCounts(a.check), counts);
    QList<int> found;
    for (const LineMark& line : a.lines) found << int(line.state);
    QCOMPARE(found, states);
  }

  // Latin look-alikes in Russian words read as the Russian letters, down
  // the lines and in the check, as `bukvoplet-cli acrostic` reads them;
  // each line marks its letter where it stands, as written.
  void lookAlikes() {
    const QString text = OcrBerneru();
    QVERIFY(text.startsWith(QStringLiteral("Hемеют")));  // a Latin H
    const Analysis a = Analyse(text, {}, QStringLiteral("Николаю Бернеру"), false);
    QCOMPARE(a.letters, QStringLiteral("НИКОЛАЮБЕРНЕРУ"));
    QCOMPARE(DescribeDifferences(a.check), QStringList());
    QCOMPARE(DescribeCounts(a.check), QStringLiteral("совпадает"));
    QList<int> look_alikes;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      const LineMark& line = a.lines[i];
      QCOMPARE(line.letter, 0);
      QCOMPARE(line.state, LineMark::Letter);
      if (line.look_alike) look_alikes << int(i + 1);
    }
    QCOMPARE(look_alikes, (QList<int>{1, 3, 10, 13}));
    QCOMPARE(text.mid(a.lines[9].start, a.lines[9].letter_length), QStringLiteral("P"));

    const Analysis wrong = Analyse(text, {}, QStringLiteral("Николаю Вернеру"), false);
    QCOMPARE(DescribeDifferences(wrong.check), QStringList{QStringLiteral("строка 8: Б вместо В")});
    const Analysis last = Analyse(text, {bukvoplet::LinePick::Last, 1}, QString(), false);
    QCOMPARE(last.letters, QStringLiteral("ятедйтйдйййооо"));
    QCOMPARE(last.lines[13].look_alike, true);

    // The form's F7 and F8 read them so too.
    TForm1 form;
    form.RichEdit1->setPlainText(text);
    form.AcrosticItem->trigger();
    QCOMPARE(OutputText(form), QStringLiteral("НИКОЛАЮБЕРНЕРУ"));
    form.TelestichItem->trigger();
    QCOMPARE(OutputText(form), QStringLiteral("ятедйтйдйййооо"));
  }

  // In the acrostic window: the letters read down, the check, and the
  // line's letter, the one read with the one written in its tip.
  void lookAlikesInTheWindow() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(OcrBerneru());
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    window.Word->setText(QStringLiteral("Николаю Бернеру"));
    QTRY_VERIFY(window.Settled());
    QCOMPARE(BoxText(*window.Letters->document()), QStringLiteral("НИКОЛАЮБЕРНЕРУ"));
    QCOMPARE(window.Counts->text(), QStringLiteral("совпадает"));
    QCOMPARE(window.Differences->model()->rowCount(), 0);
    const LinesModel& model = *window.Model();
    QCOMPARE(model.index(0, LinesModel::Letter).data().toString(), QStringLiteral("Н"));
    QCOMPARE(model.index(0, LinesModel::Text).data(LinesModel::kLetterRole).toPoint(),
             QPoint(0, 1));
    QCOMPARE(model.index(0, LinesModel::Text).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Латинская «H» в слове кириллицей: читается как «Н»"));
    QVERIFY(model.index(1, LinesModel::Text).data(Qt::ToolTipRole).isNull());
  }

  // F9 opens the acrostic window beside the form, which stays where and as
  // it was; the window follows the input box a moment after it changes,
  // and its switch reads the last or the N-th letters.
  void windowFollowsInput() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    const QRect before = form.geometry();
    QTest::keyClick(form.RichEdit1, Qt::Key_F9);
    TAcrosticWindow* window = form.AcrosticWindow();
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QVERIFY(!window->isModal());
    QCOMPARE(form.geometry(), before);
    QVERIFY(!window->frameGeometry().intersects(form.frameGeometry()));
    QTRY_VERIFY(window->Settled());
    QCOMPARE(BoxText(*window->Letters->document()), QStringLiteral("КРТЕ"));
    QCOMPARE(window->Model()->rowCount(), 5);  // four lines and the empty one after them

    // Typed into the input box (the acrostic window has the focus now).
    QTest::keyClick(form.RichEdit1, Qt::Key_Home, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("Ах")) {
      QTest::sendKeyEvent(QTest::Press, form.RichEdit1, Qt::Key_unknown, QString(c), {});
      QTest::sendKeyEvent(QTest::Release, form.RichEdit1, Qt::Key_unknown, QString(c), {});
    }
    QTest::keyClick(form.RichEdit1, Qt::Key_Return);
    QVERIFY(!window->Settled());  // not while the user types
    QCOMPARE(BoxText(*window->Letters->document()), QStringLiteral("КРТЕ"));
    QTRY_VERIFY(window->Settled());
    QCOMPARE(BoxText(*window->Letters->document()), QStringLiteral("АКРТЕ"));

    window->Pick->setCurrentIndex(1);
    QTRY_VERIFY(window->Settled());
    QCOMPARE(BoxText(*window->Letters->document()), QStringLiteral("хдцтц"));
    window->Pick->setCurrentIndex(2);
    window->Nth->setValue(3);
    QTRY_VERIFY(window->Settled());
    QCOMPARE(BoxText(*window->Letters->document()), QStringLiteral("унмё"));
    QCOMPARE(InputText(form), QStringLiteral("Ах\r\n") + support::Verse());
  }

  // A line is drawn as it stands, its letter marked where it is: a tab
  // takes the width it is counted with, the dash after it is not drawn
  // against the line's start.
  void lineDrawnWithItsTabs() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(QStringLiteral("\t—\tЖук"));
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    QTRY_VERIFY(window.Settled());
    const QRect cell = window.Lines->visualRect(window.Model()->index(0, LinesModel::Text));
    const QImage shown = window.Lines->viewport()->grab().toImage();
    int ink = -1;  // the first column drawn dark in the cell
    for (int x = cell.left(); x <= cell.right() && ink < 0; ++x)
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        if (qGray(shown.pixel(x, y)) < 96) {
          ink = x - cell.left();
          break;
        }
    const int tab = QFontMetrics(window.Lines->font()).horizontalAdvance(QStringLiteral("\t"));
    QVERIFY2(ink >= tab, qPrintable(QStringLiteral("ink at %1, a tab %2").arg(ink).arg(tab)));
  }

  // The check marks the lines as the poet types the word.
  void checkInTheWindow() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(kReka);
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    window.Word->setText(QStringLiteral("РУКНАЧТИ"));
    QTRY_VERIFY(window.Settled());
    QCOMPARE(window.Counts->text(), QStringLiteral("найдено 8 букв из 8; не те: 1"));
    QCOMPARE(window.Differences->model()->rowCount(), 1);
    QCOMPARE(window.Differences->model()->index(0, 0).data().toString(),
             QStringLiteral("строка 3: И вместо К"));
    // A click on it shows its line.
    const QRect item = window.Differences->visualRect(window.Differences->model()->index(0, 0));
    QTest::mouseClick(window.Differences->viewport(), Qt::LeftButton, {}, item.center());
    const QModelIndexList selected = window.Lines->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front().row(), 2);
    QCOMPARE(window.Model()->index(2, LinesModel::Text).data(LinesModel::kStateRole).toInt(),
             int(LineMark::Different));
    window.Word->setText(QStringLiteral("руина чти"));
    QTRY_VERIFY(window.Settled());
    QCOMPARE(window.Counts->text(), QStringLiteral("совпадает"));
    QCOMPARE(window.Differences->model()->rowCount(), 0);
  }

  // A check of many letters against a long word that they differ from
  // nearly everywhere is seconds of work (the letters times the
  // differences). It runs away from the form, which answers meanwhile;
  // a change of the word stops it, and only the new word's result shows.
  void longCheckNeverBlocksTheForm() {
    std::mt19937 random(5);
    const QString capitals = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЭЮЯ");
    const auto letter = [&] { return capitals[qsizetype(random() % capitals.size())]; };
    constexpr int kLines = 60000;
    QString text = QStringLiteral("Аз\nБуки\nВеди\n"), first = QStringLiteral("АБВ"), word;
    for (int i = 3; i < kLines; ++i) {
      const QChar c = letter();
      first += c;
      text += c + QStringLiteral("ьма тьмы\n");
    }
    for (int i = 0; i < kLines; ++i) word += letter();

    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(text);
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window.Settled(), 60000);
    QCOMPARE(BoxText(*window.Letters->document()), first);
    QSignalSpy analysed(&window, &TAcrosticWindow::Analysed);
    window.Word->setText(word);
    QCOMPARE(window.Word->text(), word);  // the whole word, however long
    window.Refresh();
    QVERIFY(!window.Settled());

    // The form meanwhile.
    form.BitBtn3->click();
    QCOMPARE(OutputText(form), first);
    form.RichEdit2->setFocus();
    support::Key(Qt::Key_F8);
    QCOMPARE(OutputText(form).size(), kLines);
    QVERIFY(!window.Settled());

    window.Word->setText(QStringLiteral("абв"));
    QTRY_VERIFY_WITH_TIMEOUT(window.Settled(), 120000);
    QCOMPARE(analysed.count(), 1);
    QCOMPARE(window.Counts->text(), QStringLiteral("найдено 60000 букв из 3; лишние: 59997"));
    QCOMPARE(window.Differences->model()->index(0, 0).data().toString(),
             QStringLiteral("строки 4–60000: 59997 лишних букв"));
  }

  // «Найти скрытые» finds Bryusov's НИКОЛАЮ БЕРНЕРУ hidden in prose, away
  // from the form's thread; a click on it selects its lines in the input
  // box and shows them read down their first letters.
  void findHidden() {
    const QString lines = Berneru();
    QVERIFY(!lines.isEmpty());
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(HiddenInProse(200));
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    window.Pick->setCurrentIndex(1);
    QTRY_VERIFY(window.Settled());

    QSignalSpy searched(&window, &TAcrosticWindow::Searched);
    window.FindButton->click();
    QVERIFY(window.CancelButton->isEnabled());
    QVERIFY(searched.wait(60000));
    const int row = PlaceRow(window, QStringLiteral("НИКОЛАЮБЕРНЕРУ"));
    QVERIFY2(row >= 0, "the poem is among the places");
    QCOMPARE(window.Places->item(row, 0)->text(), QStringLiteral("201–214"));
    QCOMPARE(window.Progress->value(), 0);
    QVERIFY(!window.CancelButton->isEnabled());

    window.ShowPlace(row);
    QCOMPARE(form.RichEdit1->textCursor().selectedText(),
             QString(lines).replace(u'\n', QChar::ParagraphSeparator));
    QTRY_VERIFY(window.Settled());
    QCOMPARE(window.Pick->currentIndex(), 0);  // read down the first letters
    const QModelIndexList selected = window.Lines->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 14);
    QCOMPARE(selected.front().row() + 1, 201);
    // The text is the one searched: the place stays listed.
    QCOMPARE(PlaceRow(window, QStringLiteral("НИКОЛАЮБЕРНЕРУ")), row);
  }

  // At the window's first size the list of places shows a screenful of
  // them, not two or three rows, and the lines above as many.
  void placesListShowsTenRows() {
    TForm1 form;
    TAcrosticWindow& window = *form.AcrosticWindow();
    window.show();  // at its first size, whatever the screen's
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Tabs->setCurrentIndex(1);
    window.Places->setRowCount(1);
    const int row = window.Places->rowHeight(0);
    QVERIFY(row > 0);
    QVERIFY2(window.Places->viewport()->height() >= 10 * row,
             qPrintable(QStringLiteral("%1 px for rows of %2 px")
                            .arg(window.Places->viewport()->height())
                            .arg(row)));
    QVERIFY(window.Lines->viewport()->height() >= 10 * row);
  }

  // On a screen too low for its first height (the offscreen one is 600
  // pixels high) the acrostic window opens as high as there is room, and
  // all of it on the screen, however low the form stands.
  void acrosticWindowFitsTheScreen() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    const QRect screen = form.screen()->availableGeometry();
    form.move(form.x(), screen.bottom() - form.frameGeometry().height() / 2);
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(screen.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 on a screen of %5x%6")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
  }

  // A click on a place reads its lines alone down into the letters box,
  // as read (OCR's Latin letters in Russian words as Russian), where the
  // list shows the letters as written; once the user selects other lines,
  // or the text changes, the whole text is read down again.
  void placeLettersReadDown() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(HiddenInProse(200, OcrBerneru()));
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    window.Pick->setCurrentIndex(1);
    QTRY_VERIFY(window.Settled());
    QVERIFY(SearchedHidden(window));
    const int row = PlaceRow(window, QStringLiteral("ОЛАЮБЕ"));
    QVERIFY2(row >= 0, "the poem is among the places");
    QCOMPARE(window.Places->item(row, 0)->text(), QStringLiteral("201–214"));
    QCOMPARE(window.Places->item(row, 2)->text(), QStringLiteral("HИKОЛАЮБЕPНЕPУ"));  // as written

    window.ShowPlace(row);
    QTRY_VERIFY(window.Settled());
    QCOMPARE(window.Pick->currentIndex(), 0);
    QCOMPARE(BoxText(*window.Letters->document()), QStringLiteral("НИКОЛАЮБЕРНЕРУ"));
    // Read otherwise, the place's lines still.
    window.Pick->setCurrentIndex(1);
    QTRY_VERIFY(window.Settled());
    QCOMPARE(BoxText(*window.Letters->document()), QStringLiteral("ятедйтйдйййооо"));
    QCOMPARE(window.Lines->selectionModel()->selectedRows().size(), 14);
    window.Pick->setCurrentIndex(0);
    QTRY_VERIFY(window.Settled());

    // Another line selected by the user: the whole text, 200 lines of
    // prose on either side.
    const QString prose(200, u'и');
    const QRect cell = window.Lines->visualRect(window.Model()->index(199, LinesModel::Text));
    QTest::mouseClick(window.Lines->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(window.Lines->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(BoxText(*window.Letters->document()),
             prose + QStringLiteral("НИКОЛАЮБЕРНЕРУ") + prose);

    window.ShowPlace(row);
    QCOMPARE(BoxText(*window.Letters->document()), QStringLiteral("НИКОЛАЮБЕРНЕРУ"));
    QTextCursor(form.RichEdit1->document()).insertText(QStringLiteral("Глава первая\n"));
    QTRY_VERIFY(window.Settled());
    QCOMPARE(BoxText(*window.Letters->document()),
             QStringLiteral("Г") + prose + QStringLiteral("НИКОЛАЮБЕРНЕРУ") + prose);
  }

  // The places listed are of the text they were found in. Once the input
  // box holds another, they are taken off the list, which says so, and no
  // click selects lines that are now others: after an edit, and after a
  // change while the search runs.
  void placesOfAnotherText() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(HiddenInProse(200));
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    QTRY_VERIFY(window.Settled());
    QVERIFY(SearchedHidden(window));
    QVERIFY(PlaceRow(window, QStringLiteral("НИКОЛАЮБЕРНЕРУ")) >= 0);

    QTextCursor(form.RichEdit1->document()).insertText(QStringLiteral("Глава первая\n"));
    QTRY_VERIFY(window.Settled());
    QCOMPARE(PlaceRow(window, QStringLiteral("НИКОЛАЮБЕРНЕРУ")), -1);
    QVERIFY2(PlacesNote(window).contains(QStringLiteral("изменился")),
             qPrintable(PlacesNote(window)));
    window.ShowPlace(0);
    QVERIFY(!form.RichEdit1->textCursor().hasSelection());

    QSignalSpy searched(&window, &TAcrosticWindow::Searched);
    window.FindHidden();
    form.RichEdit1->setPlainText(kReka);
    QVERIFY(searched.wait(60000));
    QTRY_VERIFY(window.Settled());
    QCOMPARE(PlaceRow(window, QStringLiteral("НИКОЛАЮБЕРНЕРУ")), -1);
  }

  // That nothing was found is said of the text searched too: once the
  // input box holds another, the list no longer says so.
  void nothingFoundInAnotherText() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    QTRY_VERIFY(window.Settled());
    QVERIFY(SearchedHidden(window));
    QCOMPARE(PlacesNote(window), QStringLiteral("ничего не найдено"));

    form.RichEdit1->setPlainText(HiddenInProse(200));
    QTRY_VERIFY(window.Settled());
    QVERIFY2(PlacesNote(window).contains(QStringLiteral("изменился")),
             qPrintable(PlacesNote(window)));
  }

  // The search tells how much of the text it has done, and stops when
  // told: the window's progress bar and «Отмена».
  void hiddenPlacesProgress() {
    const QString text = HiddenInProse(12000);  // about 3 MB of UTF-8
    QList<double> shares;
    HiddenPlaces found = FindHiddenPlaces(text, [&](double share) {
      shares << share;
      return true;
    });
    QVERIFY(!found.stopped);
    QCOMPARE(shares.size(), 3);
    QVERIFY(shares[0] > 0.3 && shares[0] < shares[1] && shares[1] < 1);
    QCOMPARE(shares.back(), 1.0);
    QVERIFY(std::any_of(found.places.begin(), found.places.end(),
                        [](const auto& place) { return place.found.letters == "НИКОЛАЮБЕРНЕРУ"; }));

    shares.clear();
    found = FindHiddenPlaces(text, [&](double share) {
      shares << share;
      return false;
    });
    QVERIFY(found.stopped);
    QVERIFY(found.places.empty());
    QCOMPARE(shares.size(), 1);
  }

  // A search cancelled lists nothing, and the window takes the next one;
  // nor does one that was done, its places not yet shown, when the cancel
  // came (the sample verse is searched in no time).
  void cancelFind() {
    TForm1 form;
    form.AcrosticWindowItem->trigger();
    TAcrosticWindow& window = *form.AcrosticWindow();
    QSignalSpy searched(&window, &TAcrosticWindow::Searched);
    window.FindHidden();
    window.CancelFind();
    QVERIFY(window.FindButton->isEnabled());
    QTest::qWait(500);
    QCOMPARE(searched.count(), 0);
    QCOMPARE(window.Places->rowCount(), 0);

    window.FindHidden();
    QThread::msleep(300);  // the search is done; its end is not yet handled
    window.CancelFind();
    QTest::qWait(300);
    QCOMPARE(searched.count(), 0);
    QCOMPARE(window.Places->rowCount(), 0);
    window.FindHidden();
    QTRY_COMPARE(searched.count(), 1);
  }

  // Files open through the reader of `find`: Windows-1251 and KOI8-R told
  // apart, a book's texts one after another; a file that cannot be read is
  // named with the reason, and the text stays.
  void openFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TForm1 form;
    QVERIFY(support::ShowActive(form));

    const QString cp1251 = WriteFile(dir, QStringLiteral("reka.txt"), Cp1251(kReka));
    QVERIFY(form.OpenFiles({cp1251}));
    QCOMPARE(InputText(form), kReka);
    // Shown from its first line, longer than the box as it is.
    QVERIFY(form.RichEdit1->verticalScrollBar()->maximum() > 0);
    QCOMPARE(form.RichEdit1->verticalScrollBar()->value(), 0);
    QCOMPARE(form.RichEdit1->textCursor().position(), 0);
    form.RichEdit1->undo();
    QCOMPARE(InputText(form), support::Verse());

    const QString utf8 = WriteFile(dir, QStringLiteral("two.txt"), QByteArray("Раз\nДва\n"));
    QVERIFY(form.OpenFiles({cp1251, utf8}));
    QCOMPARE(InputText(form), kReka + QStringLiteral("\r\nРаз\r\nДва\r\n"));

    const QString book = WriteFile(
        dir, QStringLiteral("book.fb2"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
                       "<body><section><p>Река времён</p><p>Уносит все дела</p></section></body>"
                       "</FictionBook>")
            .toUtf8());
    QVERIFY(form.OpenFiles({book}));
    QVERIFY2(InputText(form).contains(QStringLiteral("Река времён\r\nУносит все дела")),
             qPrintable(InputText(form)));

    form.RichEdit1->setPlainText(support::Verse());
    const QString missing = dir.filePath(QStringLiteral("нет такого.txt"));
    bool opened = true;
    QString box = AnswerMessageBox([&] { opened = form.OpenFiles({missing}); });
    QVERIFY(!opened);
    QVERIFY2(box.contains(missing) && box.contains(QStringLiteral("No such file")),
             qPrintable(box));
    const QString binary =
        WriteFile(dir, QStringLiteral("picture.bin"), QByteArray("GIF\0\0\1", 6));
    box = AnswerMessageBox([&] { opened = form.OpenFiles({utf8, binary}); });
    QVERIFY(!opened);
    QVERIFY2(box.contains(binary) && box.contains(QStringLiteral("не текст")), qPrintable(box));
    QCOMPARE(InputText(form), support::Verse());
  }

  // Dropped on the input box, a file opens: its name does not go into the
  // text.
  void dropAFile() {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("reka.txt"), kReka.toUtf8());
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setFocus();
    QSignalSpy dropped(form.RichEdit1, &TRichEdit::FilesDropped);
    // A drop ends in the box's insertFromMimeData, as a paste does.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(QUrl::fromLocalFile(path).toString());
    QGuiApplication::clipboard()->setMimeData(data);
    support::Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(InputText(form), kReka);
  }

  // A file dragged from a file manager and dropped anywhere on the form
  // opens: on either box, a button or the caption.
  void dropOnTheForm_data() {
    QTest::addColumn<int>("target");
    QTest::newRow("input box") << 0;
    QTest::newRow("result box") << 1;
    QTest::newRow("a button") << 2;
    QTest::newRow("the caption") << 3;
  }
  void dropOnTheForm() {
    QFETCH(int, target);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("reka.txt"), Cp1251(kReka));
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    QWidget* const targets[] = {form.RichEdit1->viewport(), form.RichEdit2->viewport(),
                                form.BitBtn3, form.Label1};
    QWidget* const on = targets[target];
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(InputText(form), kReka);
  }

  // A file manager offers the program for each kind of file it reads: the
  // desktop entry names its type, or a name the type goes by (the system's
  // MIME database decides which name is the type's own).
  void desktopEntryTypes_data() {
    QTest::addColumn<QString>("file");
    for (const char* name :
         {"derzhavin-koi8-r.txt", "carroll-utf-16.txt", "carroll.txt.gz", "bryusov-cp1251.txt.bz2",
          "derzhavin.txt.xz", "verses.epub", "derzhavin.fb2", "book.fb2.zip"})
      QTest::newRow(name) << QString::fromUtf8(name);
  }
  void desktopEntryTypes() {
    QFETCH(QString, file);
    QFile entry(QStringLiteral(BUKVOPLET_DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QStringList named;
    for (const QByteArray& line : entry.readAll().split('\n'))
      if (line.startsWith("MimeType="))
        named = QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
    QVERIFY(!named.isEmpty());
    const QMimeDatabase types;
    const QString path = QStringLiteral(BUKVOPLET_BOOKS "/") + file;
    const QMimeType type = QFile::exists(path)
                               ? types.mimeTypeForFile(path)
                               : types.mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    QVERIFY2(type.isValid() && !type.isDefault(), qPrintable(type.name()));
    QStringList names = type.aliases();
    names << type.name();
    if (type.name().startsWith(QStringLiteral("text/"))) names << type.allAncestors();
    QVERIFY2(std::any_of(names.begin(), names.end(),
                         [&](const QString& name) { return named.contains(name); }),
             qPrintable(names.join(u' ')));
  }

  // The window shown at the start is the active one, so that F9 pressed
  // at once reaches it, on a display with no window manager to give it
  // the focus (window.workbench_xcb runs this on Xvfb alone).
  void activeAtStart() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      QSKIP("needs an X display without a window manager");
    TForm1 form;
    ShowMainWindow(form, ShowMode::Normal);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.RichEdit1);
  }

  void filesToOpen() {
    QCOMPARE(FilesToOpen({"bukvoplet"}), QStringList());
    QCOMPARE(FilesToOpen({"bukvoplet", "a.txt", "--", "-b.txt", "--"}),
             (QStringList{"a.txt", "-b.txt", "--"}));
  }

  // The result box saves in UTF-8, a line feed at each line end.
  void saveResult() {
    QTemporaryDir dir;
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.BitBtn1->click();
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    QVERIFY(form.SaveResult(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("К***** н** в**** р**** х******\nР***** о**** с*** б*****\n"
                            "Т**** с***** п* н****** п*****\nЕ** н****** п**** к****"));
    bool saved = true;
    const QString box = AnswerMessageBox([&] { saved = form.SaveResult(dir.path()); });
    QVERIFY(!saved);
    QVERIFY2(box.contains(dir.path()), qPrintable(box));
  }

  // Ctrl+= and Ctrl+wheel zoom both boxes, Ctrl+- back down, Ctrl+0 to the
  // start; the form keeps its size.
  void zoom() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    const QSize size = form.size();
    const int input = form.RichEdit1->font().pixelSize();
    const int result = form.RichEdit2->font().pixelSize();
    form.RichEdit1->setFocus();
    support::Key(Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(form.RichEdit1->font().pixelSize() > input);
    QVERIFY(form.RichEdit2->font().pixelSize() > result);
    QWheelEvent wheel(QPointF(10, 10), form.RichEdit2->viewport()->mapToGlobal(QPointF(10, 10)),
                      QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.RichEdit2->viewport(), &wheel);
    const int twice = form.RichEdit1->font().pixelSize();
    QVERIFY(twice > input + 1);
    support::Key(Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(form.RichEdit1->font().pixelSize() < twice);
    support::Key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(form.RichEdit1->font().pixelSize(), input);
    QCOMPARE(form.RichEdit2->font().pixelSize(), result);
    QCOMPARE(form.size(), size);
    QCOMPARE(InputText(form), support::Verse());  // the keys typed nothing
  }

  // Ctrl+Shift+V pastes the text of rich text, in the box's own format:
  // the plain text that comes with it, or, copied as markup alone, the
  // characters of the markup, a no-break space kept.
  void plainPaste_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");  // none when only markup is copied
    QTest::addColumn<QString>("pasted");
    QTest::newRow("markup and its text")
        << QStringLiteral("<p style=\"font-size:28pt\"><b>Жир</b>ный</p>")
        << QStringLiteral("Жирный") << QStringLiteral("Жирный");
    QTest::newRow("markup alone") << QStringLiteral(
                                         "<p style=\"font-size:28pt\"><b>Жир</b>&nbsp;ный</p>")
                                  << QString() << U(u"Жир\x00A0ный");
  }
  void plainPaste() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QString, pasted);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    auto* data = new QMimeData;
    data->setHtml(html);
    if (!text.isNull()) data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    form.RichEdit1->setFocus();
    form.RichEdit1->selectAll();
    support::Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(InputText(form), pasted);
    QTextCursor cursor(form.RichEdit1->document());
    cursor.setPosition(1);
    QVERIFY(cursor.charFormat().fontWeight() != QFont::Bold);
    QVERIFY(!cursor.charFormat().hasProperty(QTextFormat::FontPointSize));
  }
};

QTEST_MAIN(WorkbenchTest)
#include "workbench_test.moc"
