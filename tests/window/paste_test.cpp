// SPDX-License-Identifier: MIT
// Pasting into the input box. Plain text that replaces the whole box takes
// a shorter way in than Qt's paste; what the box then holds (characters,
// paragraphs, formats, the cursor, one step to undo) and what the views read
// must be what Qt's own paste gives, whatever the box held before. And a
// long paste is laid out once, at the width it is shown at.
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDebug>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

#include <memory>

#include "Application.h"
#include "BoxText.h"
#include "Controls.h"
#include "bukvoplet/text.h"
#include "bukvoplet/utf16.h"
#include "support.h"

using support::U;

namespace {

// How the box starts out before the paste.
enum class Start {
  Verse,          // the sample verse, as the window starts
  Empty,          // nothing, so nothing to select
  Rich,           // pasted rich text: bold, a centred paragraph, a picture
  List,           // a list item first
  OnlyList,       // a list and nothing else: its item stays when all is removed
  Table,          // a table between paragraphs
  IndentedFirst,  // a first paragraph with a margin, and a bold run
  TypedFormat,    // the box's current character format set to italic
  BoldFirst,      // plain paragraphs, the first with a bold format of its own
  Heading,        // a heading first
};

// Where the paste goes.
enum class Where { All, Start, Head, End, Middle };

QImage Dot() {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  return picture;
}

void Prepare(QTextEdit& box, Start start, Where where) {
  box.document()->addResource(QTextDocument::ImageResource, QUrl("mem:dot"), Dot());
  switch (start) {
    case Start::Verse:
      box.setPlainText(support::Verse());
      break;
    case Start::Empty:
      box.clear();
      break;
    case Start::Rich:
      box.setHtml(QStringLiteral(
          "<p align=center><b>Жир</b>ный</p><p>Вот <img src=\"mem:dot\"> Кот&nbsp;</p>"));
      break;
    case Start::List:
      box.setHtml(QStringLiteral("<ul><li>Раз</li><li>Два</li></ul><p>Три</p>"));
      break;
    case Start::OnlyList:
      box.setHtml(QStringLiteral("<ul><li>Раз</li><li>Два</li></ul>"));
      break;
    case Start::Table:
      box.setHtml(
          QStringLiteral("<p>До</p><table><tr><td>Ель</td><td>Дуб</td></tr></table><p>После</p>"));
      break;
    case Start::IndentedFirst:
      box.setHtml(QStringLiteral("<p style=\"margin-left:20px\"><b>Поля</b> и</p><p>луга</p>"));
      break;
    case Start::BoldFirst: {
      box.setPlainText(support::Verse());
      QTextCharFormat bold;
      bold.setFontWeight(QFont::Bold);
      QTextCursor(box.document()).setBlockCharFormat(bold);
      break;
    }
    case Start::Heading:
      box.setHtml(QStringLiteral("<h1>Заголовок</h1><p>текст</p>"));
      break;
    case Start::TypedFormat: {
      box.setPlainText(support::Verse());
      QTextCharFormat italic;
      italic.setFontItalic(true);
      box.setCurrentCharFormat(italic);
      break;
    }
  }
  QTextCursor cursor = box.textCursor();
  switch (where) {
    case Where::All:
      cursor.select(QTextCursor::Document);
      break;
    case Where::Start:
      cursor.movePosition(QTextCursor::Start);
      break;
    case Where::Head:
      cursor.setPosition(box.document()->characterCount() / 2, QTextCursor::KeepAnchor);
      break;
    case Where::End:
      cursor.movePosition(QTextCursor::End);
      break;
    case Where::Middle:
      cursor.setPosition(box.document()->characterCount() / 2);
      break;
  }
  if (start == Start::TypedFormat && where == Where::All) {
    // Selecting keeps the format set for typing; it applies to what comes.
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.setCharFormat(italic);
  }
  box.setTextCursor(cursor);
}

// A format's properties, but for the number of the object (a list, a
// picture) it belongs to, which counts the objects a document has had.
QString Describe(QTextFormat format) {
  format.clearProperty(QTextFormat::ObjectIndex);
  QString s;
  QDebug(&s).nospace() << format.type() << format.properties();
  return s;
}

// Everything a document holds, a line per paragraph and per run of one
// format, and where the cursor is.
QStringList Dump(const QTextEdit& box) {
  const QTextDocument& document = *box.document();
  QStringList dump;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    dump << QStringLiteral("paragraph at %1: %2, characters %3")
                .arg(b.position())
                .arg(Describe(b.blockFormat()), Describe(b.charFormat()));
    if (const QTextList* list = b.textList())
      dump << QStringLiteral("  item %1 of a list %2")
                  .arg(list->itemNumber(b))
                  .arg(Describe(list->format()));
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      dump << QStringLiteral("  \"%1\": %2").arg(f.text(), Describe(f.charFormat()));
    }
  }
  dump << QStringLiteral("raw text: %1").arg(document.toRawText());
  dump << QStringLiteral("cursor %1, anchor %2")
              .arg(box.textCursor().position())
              .arg(box.textCursor().anchor());
  return dump;
}

// What the box shows and what each view reads from it must be the same.
void CompareBoxes(const QTextEdit& ours, const QTextEdit& qts) {
  QCOMPARE(Dump(ours), Dump(qts));
  QCOMPARE(ours.toHtml(), qts.toHtml());
  QCOMPARE(BoxText(*ours.document()), BoxText(*qts.document()));
  const TextView views[] = {bukvoplet::MaskWordTails, bukvoplet::ExtractInitials,
                            bukvoplet::ExtractCapitalInitials};
  for (const TextView view : views)
    QCOMPARE(ApplyView(view, *ours.document()), ApplyView(view, *qts.document()));
}

QMimeData* PlainData(const QString& text) {
  auto* data = new QMimeData;
  data->setText(text);
  return data;
}

}  // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Where)

class PasteTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitialiseApplication(*qApp);
    QApplication::setQuitOnLastWindowClosed(false);
  }

  // Each clipboard content pasted over each start. "shortWay" says whether the
  // short way is taken: plain text only, over the whole box, not empty.
  void sameAsQt_data() {
    QTest::addColumn<Start>("start");
    QTest::addColumn<Where>("where");
    QTest::addColumn<QString>("html");  // offered besides the text, if any
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shortWay");

    struct Content {
      const char* name;
      QString text;
    };
    const Content plain[] = {
        {"verse with CR LF", support::Verse()},
        {"LF only, no break at the end", QStringLiteral("Раз два\nТри")},
        {"lone CR", QStringLiteral("Раз\rДва")},
        {"opens with LF", QStringLiteral("\nРаз два")},
        {"opens with CR LF", QStringLiteral("\r\nРаз")},
        {"opens with a paragraph separator", U(u"\x2029Раз\x2029")},
        {"opens with a frame mark", U(u"\xFDD0Раз\xFDD1Два")},
        {"line separator", U(u"Раз\x2028Два")},
        {"no-break spaces", U(u"Раз\x00A0два\x00A0\x00A0три")},
        {"object character", U(u"Вот \xFFFC Кот")},
        {"NUL and lone surrogates", U(u"А\0б \xD800в \xDC00")},
        {"tab and U+FEFF", U(u"\xFEFFА\tБ")},
        {"a single break", QStringLiteral("\n")},
        {"empty", QString()},
    };
    const struct {
      const char* name;
      Start start;
    } starts[] = {{"verse", Start::Verse},
                  {"empty", Start::Empty},
                  {"rich", Start::Rich},
                  {"list", Start::List},
                  {"only a list", Start::OnlyList},
                  {"table", Start::Table},
                  {"indented", Start::IndentedFirst},
                  {"typed format", Start::TypedFormat},
                  {"bold first", Start::BoldFirst},
                  {"heading", Start::Heading}};
    for (const auto& s : starts) {
      for (const Content& c : plain) {
        QTest::addRow("%s, all, %s", s.name, c.name)
            << s.start << Where::All << QString() << c.text << !c.text.isEmpty();
      }
      QTest::addRow("%s, at the start", s.name)
          << s.start << Where::Start << QString() << support::Verse() << (s.start == Start::Empty);
      QTest::addRow("%s, over the first half", s.name)
          << s.start << Where::Head << QString() << support::Verse() << (s.start == Start::Empty);
      QTest::addRow("%s, at the end", s.name)
          << s.start << Where::End << QString() << support::Verse() << (s.start == Start::Empty);
      QTest::addRow("%s, in the middle", s.name)
          << s.start << Where::Middle << QString() << QStringLiteral("\nРаз\x2028Два")
          << (s.start == Start::Empty);
      // Rich text goes Qt's way.
      QTest::addRow("%s, all, html with no-break spaces", s.name)
          << s.start << Where::All << QStringLiteral("<p>Раз&nbsp;два</p><p>Три</p>")
          << U(u"Раз\x00A0два\nТри") << false;
      QTest::addRow("%s, all, html with a picture", s.name)
          << s.start << Where::All << QStringLiteral("<p>Вот <img src=\"mem:dot\"> Кот</p>")
          << QStringLiteral("Вот  Кот") << false;
    }
  }
  void sameAsQt() {
    QFETCH(Start, start);
    QFETCH(Where, where);
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(bool, shortWay);

    TForm1 form;  // its input box, pasted into with Ctrl+V
    QVERIFY(support::ShowActive(form));
    TRichEdit direct;
    QTextEdit qts;  // Qt's own paste
    direct.setFont(form.RichEdit1->font());
    qts.setFont(form.RichEdit1->font());
    Prepare(*form.RichEdit1, start, where);
    Prepare(direct, start, where);
    Prepare(qts, start, where);
    CompareBoxes(*form.RichEdit1, qts);

    auto data = [&] {
      QMimeData* d = PlainData(text);
      if (!html.isNull()) d->setHtml(html);
      return d;
    };
    // The way in is as expected, and changes nothing when it is not taken.
    const QStringList before = Dump(direct);
    std::unique_ptr<QMimeData> offered(data());
    QCOMPARE(direct.ReplaceAllWithPlainText(*offered), shortWay);
    if (!shortWay) QCOMPARE(Dump(direct), before);

    QGuiApplication::clipboard()->setMimeData(data());
    qts.paste();
    QGuiApplication::clipboard()->setMimeData(data());
    form.RichEdit1->setFocus();
    support::Key(Qt::Key_V, Qt::ControlModifier);
    CompareBoxes(*form.RichEdit1, qts);
    if (shortWay) CompareBoxes(direct, qts);

    // One step undoes the paste, and one redoes it.
    form.RichEdit1->undo();
    qts.undo();
    CompareBoxes(*form.RichEdit1, qts);
    form.RichEdit1->redo();
    qts.redo();
    CompareBoxes(*form.RichEdit1, qts);
  }

  // A book pasted over the sample verse is laid out at the width beside the
  // scroll bar only. Were the bar to appear once the book is in, the box
  // would have laid it all out for the whole width first, and would lay it
  // out again for the narrower one. Afterwards the bar shows as needed
  // again: a short paste hides it.
  void laidOutAtOneWidth() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    TRichEdit& box = *form.RichEdit1;
    QVERIFY(!box.verticalScrollBar()->isVisible());

    // The number of characters the box holds at each change of its width.
    struct Resizes : QObject {
      QTextDocument* document;
      QList<int> held;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) held << document->characterCount();
        return false;
      }
    } resizes;
    resizes.document = box.document();
    box.viewport()->installEventFilter(&resizes);

    const QString book = support::Verse().repeated(2000);
    QGuiApplication::clipboard()->setMimeData(PlainData(book));
    box.selectAll();
    support::Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(support::InputText(form), book);
    QVERIFY(box.verticalScrollBar()->isVisible());
    for (const int held : resizes.held)
      QVERIFY2(held <= support::Verse().size(), "resized with the book in");

    QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QGuiApplication::clipboard()->setMimeData(PlainData(QStringLiteral("Кот")));
    box.selectAll();
    support::Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(support::InputText(form), QStringLiteral("Кот"));
    QVERIFY(!box.verticalScrollBar()->isVisible());
    QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  }
};

QTEST_MAIN(PasteTest)
#include "paste_test.moc"
