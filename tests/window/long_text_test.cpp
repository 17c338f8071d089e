// SPDX-License-Identifier: MIT
// Long texts in the window: a paste of many lines is held several lines to
// a paragraph and laid out only where it is shown, reads back as it came,
// and is drawn and hit where Qt's own layout would put it; the result box
// holds a long result the same way.
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>

#include "Application.h"
#include "BoxText.h"
#include "Controls.h"
#include "LongTextLayout.h"
#include "ShapingGuard.h"
#include "support.h"

using support::InputText;
using support::OutputText;
using support::U;

namespace {

// `count` lines "Строка 1" … "Строка N", each ended by `end`.
QString Numbered(int count, const QString& end) {
  QString text;
  for (int i = 1; i <= count; ++i) text += QStringLiteral("Строка %1").arg(i) + end;
  return text;
}

void Paste(TRichEdit& box, const QString& text, const QString& html = QString()) {
  auto* data = new QMimeData;
  data->setText(text);
  if (!html.isNull()) data->setHtml(html);
  QGuiApplication::clipboard()->setMimeData(data);
  box.setFocus();
  support::Key(Qt::Key_V, Qt::ControlModifier);
}

void PasteOverAll(TRichEdit& box, const QString& text, const QString& html = QString()) {
  box.selectAll();
  Paste(box, text, html);
}

// The number of paragraphs of `document` that are laid out.
int LaidOut(const QTextDocument& document) {
  int count = 0;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
    count += LongTextLayout::IsLaidOut(b);
  return count;
}

}  // namespace

class LongTextTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitialiseApplication(*qApp);
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void groupLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("grouped");
    const QString ls = U(u"\x2028");
    QTest::newRow("every kind of line end, in one group")
        << U(u"а\r\nб\rв\nг\x2029д\xFDD0е\xFDD1ж\x2028з\r")
        << U(u"а\x2028б\x2028в\x2028г\x2028д\x2028е\x2028ж\x2028з\x2028");
    QTest::newRow("33 lines: a paragraph after the 32nd")
        << QStringLiteral("x\n").repeated(33)
        << (QStringLiteral("x") + ls).repeated(31) + QStringLiteral("x\nx") + ls;
    QTest::newRow("CR LF is one line end")
        << QStringLiteral("x\r\n").repeated(33)
        << (QStringLiteral("x") + ls).repeated(31) + QStringLiteral("x\nx") + ls;
    QTest::newRow("a paragraph after 4096 characters")
        << QStringLiteral("z").repeated(4095) + QStringLiteral("\nz\ny\nw")
        << QStringLiteral("z").repeated(4095) + ls + QStringLiteral("z\ny") + ls +
               QStringLiteral("w");
    QTest::newRow("a line longer than a group stays whole")
        << QStringLiteral("z").repeated(9000) + QStringLiteral("\r\n")
        << QStringLiteral("z").repeated(9000) + QStringLiteral("\n");
    QTest::newRow("a line of the other direction begins a paragraph")
        << U(u"אב\nגד\nabc\n\n12\nהו\n\nזח")
        << U(u"אב\x2028גד\nabc\x2028\x2028"
             u"12\nהו\x2028\x2028זח");
    QTest::newRow("a line takes the direction of its first strong character")
        << U(u"12 אב\n, גד\n\xD802\xDD00\nx\n12")  // the fourth: Phoenician, of U+10900
        << U(u"12 אב\x2028, גד\x2028\xD802\xDD00\nx\x2028"
             u"12");
    QTest::newRow("no line end") << QStringLiteral("Кот") << QStringLiteral("Кот");
    QTest::newRow("empty") << QString() << QString();
  }
  void groupLines() {
    QFETCH(QString, text);
    QFETCH(QString, grouped);
    QCOMPARE(GroupLines(text), grouped);
  }

  void isLongText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLong");
    QTest::newRow("the verse") << support::Verse() << false;
    QTest::newRow("16384 lines") << QStringLiteral("\n").repeated(16384) << false;
    QTest::newRow("16385 lines") << QStringLiteral("\n").repeated(16385) << true;
    QTest::newRow("16385 lines ended by CR LF") << QStringLiteral("\r\n").repeated(16385) << true;
    QTest::newRow("16385 lines ended by U+2029") << U(u"\x2029").repeated(16385) << true;
    QTest::newRow("65536 characters in one line") << QStringLiteral("a").repeated(65536) << false;
    QTest::newRow("65537 characters in one line") << QStringLiteral("a").repeated(65537) << true;
    QTest::newRow("a mebibyte in lines")
        << QStringLiteral("a").repeated(1023).append(u'\n').repeated(1024) << false;
    QTest::newRow("one more character")
        << QStringLiteral("a").repeated(1023).append(u'\n').repeated(1024).append(u'a') << true;
  }
  void isLongText() {
    QFETCH(QString, text);
    QFETCH(bool, isLong);
    QCOMPARE(IsLongText(text), isLong);
  }

  // A long paste over the whole box: it reads back as it came, one step
  // undoes it and one redoes it, and only what is shown is laid out. The
  // views read it whole.
  void longPaste() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    QVERIFY(!box.LaysOutLong());

    const int lines = 40000;
    PasteOverAll(box, Numbered(lines, QStringLiteral("\n")));
    const QString expected = Numbered(lines, QStringLiteral("\r\n"));
    QCOMPARE(InputText(form), expected);
    QVERIFY(box.LaysOutLong());
    QVERIFY(box.document()->blockCount() <= lines / 32 + 1);
    // Qt's paste leaves the cursor at the end, and the box shows it.
    QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
    QVERIFY(box.viewport()->rect().contains(box.cursorRect()));
    QVERIFY(box.verticalScrollBar()->value() > box.verticalScrollBar()->maximum() - 10);
    box.grab();
    QVERIFY(LaidOut(*box.document()) <= 3);
    QVERIFY(!LongTextLayout::IsLaidOut(box.document()->findBlockByNumber(lines / 64)));

    box.undo();
    QCOMPARE(InputText(form), support::Verse());
    box.redo();
    QCOMPARE(InputText(form), expected);

    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QString initials;
    for (int i = 1; i <= lines; ++i) initials += QStringLiteral("С") + QString::number(i).front();
    QCOMPARE(OutputText(form), initials);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QString masked;
    for (int i = 1; i <= lines; ++i) {
      const QString number = QString::number(i);
      masked += QStringLiteral("С***** ") + number.front() +
                QStringLiteral("*").repeated(number.size() - 1) + QStringLiteral("\r\n");
    }
    masked.chop(2);  // the trailing line end is trimmed
    QCOMPARE(OutputText(form), masked);
    // The result box holds it grouped too.
    QVERIFY(form.RichEdit2->document()->blockCount() <= lines / 32 + 1);
  }

  // A paste of a million empty lines, and of a million short ones. Qt's
  // layout never ended on a document taller than 2^23 pixels.
  void aMillionLines_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << QString();
    QTest::newRow("short") << QStringLiteral("a");
  }
  void aMillionLines() {
    QFETCH(QString, line);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    PasteOverAll(*form.RichEdit1, (line + u'\n').repeated(1000000));
    form.RichEdit1->grab();
    QCOMPARE(InputText(form), (line + QStringLiteral("\r\n")).repeated(1000000));
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QCOMPARE(OutputText(form), line.repeated(1000000));
  }

  // HTML comes in Qt's way, and its line breaks make line separators in one
  // paragraph: the paragraph is grouped as a plain text's lines are, with
  // its formats, and nothing is laid out whole on the way. The text reads
  // the same, and one step undoes the paste.
  void htmlLineBreaksAreGrouped() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    const int lines = 160000;  // over a mebibyte of HTML: a long text
    PasteOverAll(box, QString(),
                 QStringLiteral("<p><b>") + QStringLiteral("Кот<br>").repeated(lines) +
                     QStringLiteral("пёс</b></p>"));
    QVERIFY(box.LaysOutLong());
    QCOMPARE(InputText(form), QStringLiteral("Кот\r\n").repeated(lines) + QStringLiteral("пёс"));
    const QTextDocument& document = *box.document();
    QCOMPARE(document.blockCount(), lines / 32 + 1);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
      QVERIFY(b.length() <= 32 * 4 + 1);
      QVERIFY(QTextCursor(b).charFormat().fontWeight() == QFont::Bold || b.text().isEmpty());
    }
    QVERIFY(QTextCursor(document.lastBlock()).charFormat().fontWeight() == QFont::Bold);
    QVERIFY(LaidOut(document) <= 3);
    box.grab();
    QVERIFY(box.viewport()->rect().contains(box.cursorRect()));

    box.undo();
    QCOMPARE(InputText(form), support::Verse());
    box.redo();
    QCOMPARE(InputText(form), QStringLiteral("Кот\r\n").repeated(lines) + QStringLiteral("пёс"));

    // A paragraph right to left keeps its direction in every part, where a
    // part's first line is from left to right.
    PasteOverAll(
        box, QString(),
        U(u"<p>שלום<br>") + QStringLiteral("abc<br>").repeated(lines) + QStringLiteral("</p>"));
    QCOMPARE(box.document()->blockCount(), lines / 32 + 1);
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
      QCOMPARE(b.textDirection(), Qt::RightToLeft);

    // A list's item stays whole: broken, it would make items of its own.
    PasteOverAll(box, QString(),
                 QStringLiteral("<ul><li>") + QStringLiteral("Кот<br>").repeated(lines) +
                     QStringLiteral("пёс</li></ul>"));
    QCOMPARE(box.document()->blockCount(), 1);
    QCOMPARE(InputText(form), QStringLiteral("Кот\r\n").repeated(lines) + QStringLiteral("пёс"));
  }

  // HTML of fewer characters than a long text, with as many line breaks as
  // one has, moves to the long layout once it is in, grouped.
  void shortHtmlOfManyLineBreaks() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    const int lines = 20000;
    PasteOverAll(box, QString(), QStringLiteral("Кот<br>").repeated(lines) + QStringLiteral("пёс"));
    QTRY_VERIFY(box.LaysOutLong());
    QCOMPARE(box.document()->blockCount(), lines / 32 + 1);
    QCOMPARE(InputText(form), QStringLiteral("Кот\r\n").repeated(lines) + QStringLiteral("пёс"));
    box.undo();
    QCOMPARE(InputText(form), support::Verse());
  }

  // Pasted at the cursor, a long text comes in grouped too, in the format
  // at the cursor.
  void longPasteAtTheCursor() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(3);  // in "Кружит"
    box.setTextCursor(cursor);
    Paste(box, Numbered(20000, QStringLiteral("\n")));
    const QString verse = support::Verse();
    QCOMPARE(InputText(form),
             verse.left(3) + Numbered(20000, QStringLiteral("\r\n")) + verse.mid(3));
    QVERIFY(box.LaysOutLong());
    QVERIFY(box.document()->blockCount() < 1000);
  }

  // In the long layout a plain text takes the places Qt's layout gives it:
  // the same cursor rectangles, the same positions under the mouse, the
  // same height. Qt's layout makes each line a paragraph, which takes the
  // direction of its first strong character and stands on that side.
  void placesAsQt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grouped");  // followed by enough lines to be a long text
    // Where the box's font lacks a script, another font draws it, with lines
    // of another height; a font of the box's that holds them all keeps each
    // line one place high, as it would the box's own scripts.
    QTest::addColumn<QString>("family");
    const QString ltr = U(u"Первая строка\nВторая, длинная: ") +
                        QStringLiteral("слово ").repeated(40) +
                        U(u"\n\nпосле пустой\x2028через разрыв\n\tтабуляция и\x00A0пробел");
    // Two places differ once grouped, and the text keeps clear of them: an
    // empty line goes with the lines before it, and after a line from right
    // to left the cursor stands on it at the right, where Qt's layout puts
    // it at the left; and where a line ends in a run of the other direction
    // ("abc שלום 123"), the cursor at its end stands at the line's end, not
    // after the run.
    const QString rtl = U(u"abc שלום 123 def\n\nשלום עולם\nשורה שנייה\nשלום abc 123\n123 456\n\n"
                          u"مرحبا بالعالم\n") +
                        U(u"ארוכה ").repeated(30) + U(u"\nend");
    QTest::newRow("left to right") << ltr << false << QString();
    // Laid out as Qt does, a word this long takes a second at each key.
    QTest::newRow("a word of 20000 letters among words")
        << QStringLiteral("слово ").repeated(30) + QStringLiteral("ж").repeated(20000) +
               QStringLiteral(" слово").repeated(30) + QStringLiteral("\nещё ") +
               QStringLiteral("ы").repeated(3000)
        << false << QString();
    QTest::newRow("right to left, and lines of each direction")
        << rtl << false << QStringLiteral("DejaVu Sans");
    QTest::newRow("the same, grouped") << rtl << true << QStringLiteral("DejaVu Sans");
  }
  void placesAsQt() {
    QFETCH(QString, text);
    QFETCH(bool, grouped);
    QFETCH(QString, family);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    if (!family.isEmpty()) {
      QFont font = box.font();
      font.setFamilies({family});
      box.setFont(font);
      QCOMPARE(QFontInfo(font).family(), family);
    }
    // A long text, then a short one over it: with the long one to undo,
    // the box keeps the long layout.
    PasteOverAll(box, Numbered(20000, QStringLiteral("\n")));
    const QString shown = grouped ? text + u'\n' + Numbered(20000, QStringLiteral("\n")) : text;
    PasteOverAll(box, shown);
    QVERIFY(box.LaysOutLong());
    if (grouped) QVERIFY(box.document()->blockCount() < 20000 / 4);

    QTextEdit qts;
    qts.setFont(box.font());
    qts.setFixedSize(box.size());
    qts.setVerticalScrollBarPolicy(box.verticalScrollBarPolicy());
    qts.setHorizontalScrollBarPolicy(box.horizontalScrollBarPolicy());
    qts.setPlainText(shown);
    qts.show();
    QVERIFY(QTest::qWaitForWindowExposed(&qts));
    QCOMPARE(qts.viewport()->width(), box.viewport()->width());
    QVERIFY(qts.document()->documentLayout()->documentSize().height() > qts.viewport()->height());

    box.verticalScrollBar()->setValue(0);
    qts.verticalScrollBar()->setValue(0);
    for (int position = 0; position <= text.size(); ++position) {
      QTextCursor ours(box.document());
      ours.setPosition(position);
      QTextCursor theirs(qts.document());
      theirs.setPosition(position);
      QCOMPARE(box.cursorRect(ours), qts.cursorRect(theirs));
    }
    QCOMPARE(box.document()->documentLayout()->documentSize(),
             qts.document()->documentLayout()->documentSize());
    // At the top and at the bottom, the margins included.
    const QSize size = box.viewport()->size();
    for (const bool bottom : {false, true}) {
      if (bottom) {
        // Qt's layout tells its height once the event at hand is done.
        QTRY_COMPARE(qts.verticalScrollBar()->maximum(), box.verticalScrollBar()->maximum());
        box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
        qts.verticalScrollBar()->setValue(qts.verticalScrollBar()->maximum());
      }
      for (int y = 0; y < size.height(); y += 2) {
        for (int x = 0; x < size.width(); x += 5) {
          QCOMPARE(box.cursorForPosition(QPoint(x, y)).position(),
                   qts.cursorForPosition(QPoint(x, y)).position());
        }
      }
    }
  }

  // A line a little higher than the box's font makes it, as another font's
  // letters do, takes one place: lines of Hebrew, each a paragraph of its
  // own between Latin ones, stand one under another, not double-spaced.
  void linesOfAnotherFontTakeOnePlace() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    PasteOverAll(box, U(u"שלום עולם\nabc\n").repeated(10000));
    box.verticalScrollBar()->setValue(0);
    box.grab();
    auto* layout = qobject_cast<LongTextLayout*>(box.document()->documentLayout());
    QVERIFY(layout);
    const QTextBlock hebrew = box.document()->begin();
    QCOMPARE(hebrew.text(), U(u"שלום עולם"));
    layout->blockBoundingRect(hebrew);
    QVERIFY(hebrew.layout()->lineAt(0).height() > layout->LineHeight());
    int k = 0;
    for (QTextBlock b = hebrew; k < 40; b = b.next(), ++k) {
      QCOMPARE(layout->blockBoundingRect(b).top(),
               box.document()->documentMargin() + k * layout->LineHeight());
      QCOMPARE(b.lineCount(), 1);
    }
    QCOMPARE(layout->documentSize().height(),
             20001 * layout->LineHeight() + 2 * box.document()->documentMargin());
  }

  // Typing into a long text lays out only the paragraph typed into.
  void typingStaysLocal() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    PasteOverAll(box, Numbered(40000, QStringLiteral("\n")));
    support::Key(Qt::Key_Home, Qt::ControlModifier);
    support::Type(QStringLiteral("Ж"));
    support::Key(Qt::Key_Return);
    box.grab();
    QCOMPARE(InputText(form), QStringLiteral("Ж\r\n") + Numbered(40000, QStringLiteral("\r\n")));
    QVERIFY(LaidOut(*box.document()) <= 4);
    QVERIFY(box.viewport()->rect().contains(box.cursorRect()));
  }

  // A paragraph its characters count long and its layout short (a million
  // object characters, U+FFFC, with no object: nothing to draw) settles:
  // the box does not show the scroll bar, hide it and lay the text out
  // again, without end.
  void settlesOnItsLayout() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    PasteOverAll(box, U(u"\xFFFC").repeated(200000) + u'\n');
    QVERIFY(box.LaysOutLong());
    QTest::qWait(300);
    int changes = 0;
    connect(box.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, [&] { ++changes; });
    QTest::qWait(500);
    QCOMPARE(changes, 0);
    QCOMPARE(InputText(form), U(u"\xFFFC").repeated(200000) + QStringLiteral("\r\n"));
  }

  // A paragraph not laid out counts the lines its characters fill; marks
  // and joiners fill none. (Counted as characters, a letter with many
  // accents made the box show its scroll bar, hide it once laid out, and
  // lay the text out again at each width in turn, without end.)
  void countsLinesBeforeLayingOut() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    const QString accented = QStringLiteral("а") + U(u"\x0301").repeated(5000);
    const QString joined = U(u"\xD83D\xDC69\x200D").repeated(300) + U(u"\xD83D\xDC69");
    const QString wide = QStringLiteral("ж").repeated(200);
    PasteOverAll(box, accented + u'\n' + joined + u'\n' + wide + u'\n' +
                          QStringLiteral("x\n").repeated(20000));
    const QTextBlock first = box.document()->begin();
    QVERIFY(!LongTextLayout::IsLaidOut(first));
    QVERIFY(!LongTextLayout::IsLaidOut(first.next()));
    const int per_line = int((box.viewport()->width() - 2 * box.document()->documentMargin()) /
                             QFontMetricsF(box.font()).horizontalAdvance(QLatin1Char('0')));
    QCOMPARE(first.lineCount(), 1);  // the accented letter, a paragraph of its own
    // The 301 joined emoji (a place each), the 200 letters, 20000 lines
    // of x and the empty line after them.
    QCOMPARE(box.document()->lineCount(),
             1 + (301 + per_line - 1) / per_line + (200 + per_line - 1) / per_line + 20000 + 1);
  }

  // Pathological text is shaped in bounds: a run of combining marks in
  // pieces of 128 after the letter and its first 128, a long paragraph
  // keeping its shaped glyphs; the characters stay as they are.
  void shapingGuard() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    const QString marks = U(u"\x0301").repeated(1000);
    form.RichEdit1->setPlainText(QStringLiteral("ба") + marks + QStringLiteral(" в\n") +
                                 QStringLiteral("слово ").repeated(1000));
    QTest::qWait(0);  // the guard looks at a new text once the event is done
    const QTextBlock first = form.RichEdit1->document()->begin();
    QList<QPair<int, int>> pieces;
    for (const QTextLayout::FormatRange& range : first.layout()->formats())
      pieces << qMakePair(range.start, range.length);
    QList<QPair<int, int>> expected;
    for (int start = 2 + 128; start < 2 + 1000; start += 128)
      expected << qMakePair(start, std::min(128, 2 + 1000 - start));
    QCOMPARE(pieces, expected);
    QVERIFY(!first.layout()->cacheEnabled());
    QVERIFY(first.next().layout()->cacheEnabled());
    QCOMPARE(InputText(form), QStringLiteral("ба") + marks + QStringLiteral(" в\r\n") +
                                  QStringLiteral("слово ").repeated(1000));
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QCOMPARE(OutputText(form), QStringLiteral("бв") + QStringLiteral("с").repeated(1000));

    // The result box guards what it shows too: a letter with its marks.
    form.RichEdit1->setPlainText(QStringLiteral("а") + marks + QStringLiteral(" в"));
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QCOMPARE(OutputText(form), QStringLiteral("а") + marks + QStringLiteral("в"));
    QTest::qWait(0);
    const QTextBlock result = form.RichEdit2->document()->begin();
    pieces.clear();
    for (const QTextLayout::FormatRange& range : result.layout()->formats())
      pieces << qMakePair(range.start, range.length);
    expected.clear();
    for (int start = 1 + 128; start < 1 + 1000; start += 128)
      expected << qMakePair(start, std::min(128, 1 + 1000 - start));
    QCOMPARE(pieces, expected);
  }

  // Whether a document needs the guard: a run of 256 code units of marks,
  // or a paragraph of over 4096.
  void shapingGuardNeeded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("needed");
    const QString acute = U(u"\x0301");
    const QString musical = U(u"\xD834\xDD67");  // U+1D167, a mark of two code units
    QTest::newRow("the verse") << support::Verse() << false;
    QTest::newRow("255 marks") << QStringLiteral("а") + acute.repeated(255) << false;
    QTest::newRow("256 marks") << QStringLiteral("а") + acute.repeated(256) << true;
    QTest::newRow("128 marks of two code units")
        << QStringLiteral("а") + musical.repeated(128) << true;
    QTest::newRow("256 marks, a paragraph end among them")
        << QStringLiteral("а") + acute.repeated(128) + u'\n' + acute.repeated(128) << false;
    QTest::newRow("a letter between") << acute.repeated(200) + u'б' + acute.repeated(200) << false;
    QTest::newRow("4096 in a paragraph") << QStringLiteral("ж").repeated(4096) + u'\n' << false;
    QTest::newRow("4097 in a paragraph") << u'\n' + QStringLiteral("ж").repeated(4097) << true;
    QTest::newRow("4097 code units, the last two a character")
        << QStringLiteral("ж").repeated(4095) + U(u"\xD83D\xDE00") << true;
    QTest::newRow("4097 across a line separator")
        << QStringLiteral("ж").repeated(2048) + U(u"\x2028") + QStringLiteral("ж").repeated(2048)
        << true;
    QTest::newRow("4097 across U+2029")
        << QStringLiteral("ж").repeated(2048) + U(u"\x2029") + QStringLiteral("ж").repeated(2048)
        << false;
  }
  void shapingGuardNeeded() {
    QFETCH(QString, text);
    QFETCH(bool, needed);
    QCOMPARE(ShapingGuard::Needed(text), needed);
  }

  // A result line too long to lay out whole is held in pieces, each a line
  // of the box, cut where the box would wrap it, several to a paragraph:
  // the box shows the lines Qt's layout makes of the line whole, and
  // reading or copying the box gives the line whole.
  void resultLineInPieces_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("asQt");  // else a cluster of marks is cut, where Qt cuts none
    QTest::newRow("initials, cut anywhere") << QStringLiteral("аб ").repeated(20000) << 2
                                            << QStringLiteral("а").repeated(20000) << true;
    QTest::newRow("masked, cut after a word")
        << QStringLiteral("Кот пёс ").repeated(3000) << 1
        << QStringLiteral("К** п** ").repeated(3000).chopped(1) << true;
    // Qt's layout hangs spaces at a line's end until the line holds 4096
    // code units, and puts more on lines of their own.
    QTest::newRow("masked, 10000 spaces after a line of words")
        << QStringLiteral("пёс ").repeated(2000) + QStringLiteral(" ").repeated(10000) +
               QStringLiteral("кот ").repeated(2000)
        << 1
        << QStringLiteral("п** ").repeated(2000) + QStringLiteral(" ").repeated(10000) +
               QStringLiteral("к** ").repeated(2000).chopped(1)
        << true;
    QTest::newRow("masked, 30000 spaces after a word")
        << QStringLiteral("Кот") + QStringLiteral(" ").repeated(30000) +
               QStringLiteral("пёс ").repeated(3000)
        << 1
        << QStringLiteral("К**") + QStringLiteral(" ").repeated(30000) +
               QStringLiteral("п** ").repeated(3000).chopped(1)
        << true;
    QTest::newRow("masked, runs of spaces")
        << (QStringLiteral("Кот") + QStringLiteral(" ").repeated(70) + QStringLiteral("пёс ") +
            QStringLiteral("слово ").repeated(20))
               .repeated(150)
        << 1
        << (QStringLiteral("К**") + QStringLiteral(" ").repeated(70) + QStringLiteral("п** ") +
            QStringLiteral("с**** ").repeated(20))
               .repeated(150)
               .chopped(1)
        << true;
    // Letters the box's font lacks are drawn in other fonts, of other
    // widths: the pieces are cut where those widths wrap the line.
    QTest::newRow("Hebrew initials")
        << U(u"אב ").repeated(20000) << 2 << U(u"א").repeated(20000) << true;
    QTest::newRow("Hebrew masked, cut after a word")
        << U(u"שלום עולם ").repeated(3000) << 1 << U(u"ש*** ע*** ").repeated(3000).chopped(1)
        << true;
    QTest::newRow("emoji") << U(u"\xD83D\xDC69 ").repeated(20000) << 2
                           << U(u"\xD83D\xDC69").repeated(20000) << true;
    const QString accents = U(u"\x0301").repeated(20000);
    QTest::newRow("a letter with 20000 accents")
        << QStringLiteral("а") + accents + QStringLiteral(" б") << 2
        << QStringLiteral("а") + accents + QStringLiteral("б") << false;
  }
  void resultLineInPieces() {
    QFETCH(QString, input);
    QFETCH(int, button);
    QFETCH(QString, result);
    QFETCH(bool, asQt);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    form.RichEdit1->setPlainText(input);
    QPushButton* const buttons[] = {form.BitBtn1, form.BitBtn2, form.BitBtn3};
    QTest::mouseClick(buttons[button - 1], Qt::LeftButton);
    QCOMPARE(OutputText(form), result);

    TResultEdit& box = *form.RichEdit2;
    const QTextDocument& document = *box.document();
    QVERIFY(document.blockCount() > 2);
    QStringList lines;  // as the box shows them
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
      document.documentLayout()->blockBoundingRect(b);
      for (int i = 0; i < b.layout()->lineCount(); ++i) {
        const QTextLine line = b.layout()->lineAt(i);
        lines << b.text().mid(line.textStart(), line.textLength());
      }
    }
    if (asQt) {
      QVERIFY(document.blockCount() < lines.size() / 8);
      QPlainTextEdit qts;
      qts.setFont(box.font());
      qts.setFixedSize(box.size());
      qts.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      qts.setWordWrapMode(box.wordWrapMode());
      qts.setPlainText(result);
      qts.show();
      QVERIFY(QTest::qWaitForWindowExposed(&qts));
      QCOMPARE(qts.viewport()->width(), box.viewport()->width());
      const QTextBlock whole = qts.document()->begin();
      qts.document()->documentLayout()->blockBoundingRect(whole);
      QStringList expected;
      for (int i = 0; i < whole.layout()->lineCount(); ++i) {
        const QTextLine line = whole.layout()->lineAt(i);
        expected << result.mid(line.textStart(), line.textLength());
      }
      QCOMPARE(lines, expected);
    }

    // The same result again leaves the box alone.
    QTest::mouseClick(buttons[button - 1], Qt::LeftButton);
    QCOMPARE(box.document(), &document);

    box.selectAll();
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), result);
    // Across the cut between the first two paragraphs.
    const int cut = document.begin().next().position();
    QTextCursor across(box.document());
    across.setPosition(cut - 5);
    across.setPosition(cut + 5, QTextCursor::KeepAnchor);
    QCOMPARE(SelectedText(across), result.mid(cut - 5, 9));
  }

  // Rich text into a short box brings Qt's layout back (it draws tables and
  // pictures), unless a long text can come back with an undo; a text grown
  // long by any other way moves to the long layout.
  void layoutFollowsText() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    const QString table = QStringLiteral("<table><tr><td>Ель</td><td>Дуб</td></tr></table>");

    PasteOverAll(box, Numbered(20000, QStringLiteral("\n")));
    QVERIFY(box.LaysOutLong());
    PasteOverAll(box, QStringLiteral("Ель Дуб"), table);
    QVERIFY(box.LaysOutLong());
    box.undo();
    QCOMPARE(InputText(form), Numbered(20000, QStringLiteral("\r\n")));

    box.setPlainText(QStringLiteral("Кот"));  // no undo steps left
    PasteOverAll(box, QStringLiteral("Ель Дуб"), table);
    QVERIFY(!box.LaysOutLong());
    QCOMPARE(box.document()->rootFrame()->childFrames().size(), 1);  // the table

    box.setPlainText(Numbered(20000, QStringLiteral("\n")));
    QTRY_VERIFY(box.LaysOutLong());
    QCOMPARE(InputText(form), Numbered(20000, QStringLiteral("\r\n")));
  }

  // A long text deleted whole leaves an empty box, and an empty box needs
  // no scroll bar: a line of a mebibyte, deleted, left the bar showing.
  void emptiedBoxHidesScrollBar_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("a line of a mebibyte") << QStringLiteral("Привет мир ").repeated(100000);
    QTest::newRow("many lines") << Numbered(40000, QStringLiteral("\n"));
  }
  void emptiedBoxHidesScrollBar() {
    QFETCH(QString, text);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    PasteOverAll(box, text);
    QVERIFY(box.LaysOutLong());
    QTRY_VERIFY(box.verticalScrollBar()->isVisible());
    box.selectAll();
    support::Key(Qt::Key_Delete);
    QCOMPARE(InputText(form), QString());
    QTRY_VERIFY(!box.verticalScrollBar()->isVisible());
    QCOMPARE(box.verticalScrollBar()->maximum(), 0);
  }
};

QTEST_MAIN(LongTextTest)
#include "long_text_test.moc"
