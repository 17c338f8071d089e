// SPDX-License-Identifier: MIT
// The three transform buttons on the sample verse and on edited text: what
// the input box's text is, what each button shows, when the result box is
// written, and text that must come through whole (no-break spaces, line
// separators, NUL, lone surrogates, object characters, very large pastes).
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>

#include <optional>
#include <random>

#include "Application.h"
#include "Controls.h"
#include "bukvoplet/text.h"
#include "bukvoplet/utf16.h"
#include "support.h"
#include "verse.h"

using support::InputText;
using support::OutputText;
using support::U;

namespace {

const QString kMaskedVerse = QStringLiteral(
    "К***** н** в**** р**** х******\r\n"
    "Р***** о**** с*** б*****\r\n"
    "Т**** с***** п* н****** п*****\r\n"
    "Е** н****** п**** к****");
const QString kInitials = QStringLiteral("КнврхРосбТспнпЕнпк");
const QString kCapitals = QStringLiteral("КРТЕ");

// Replaces the input box's text as typing or pasting plain text would.
void SetInput(TForm1& form, const QString& text) { form.RichEdit1->setPlainText(text); }

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace

class ViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitialiseApplication(*qApp);
    QApplication::setQuitOnLastWindowClosed(false);
  }

  // The verse the window starts with: four lines of 5, 4, 5 and 4 words,
  // single spaces, capitals only at the line starts, one comma behind the
  // second word of the third line, CR LF after every line.
  void sampleVerse() {
    TForm1 form;
    const QString text = InputText(form);
    QCOMPARE(text, support::Verse());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.takeLast(), QString());
    const QList<int> wordCounts = {5, 4, 5, 4};
    const QString lineInitials = QStringLiteral("КРТЕ");
    for (int i = 0; i < 4; ++i) {
      const QString& line = lines[i];
      QVERIFY(!line.contains(u'\r') && !line.contains(u'\n'));
      const QStringList words = line.split(u' ');
      QCOMPARE(words.size(), wordCounts[i]);
      for (int w = 0; w < words.size(); ++w) {
        QVERIFY2(!words[w].isEmpty(), "single spaces, none at the ends");
        QCOMPARE(words[w].front().isUpper(), w == 0);
        for (qsizetype c = 1; c < words[w].size(); ++c) QVERIFY(!words[w][c].isUpper());
        const bool commaHere = i == 2 && w == 1;
        for (const QChar c : words[w]) {
          if (c.isPunct())
            QVERIFY2(commaHere && c == u',' && words[w].endsWith(u','), qPrintable(words[w]));
        }
        if (commaHere) QVERIFY(words[w].endsWith(u','));
      }
      QCOMPARE(line.front(), lineInitials[i]);
    }
    QVERIFY(kInitials.startsWith(form.BitBtn2->text()));
    QCOMPARE(form.BitBtn3->text(), kCapitals);
  }

  // Each transform button shows its view of the sample verse.
  void sampleViews_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("BitBtn1 masks") << "BitBtn1" << kMaskedVerse;
    QTest::newRow("BitBtn2 initials") << "BitBtn2" << kInitials;
    QTest::newRow("BitBtn3 capitals") << "BitBtn3" << kCapitals;
  }
  void sampleViews() {
    QFETCH(QString, button);
    QFETCH(QString, expected);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    Click(form.findChild<QPushButton*>(button));
    QCOMPARE(OutputText(form), expected);
    QCOMPARE(InputText(form), support::Verse());
    // A result with CR LF shows as several lines.
    QCOMPARE(form.RichEdit2->document()->blockCount(),
             int(expected.count(QStringLiteral("\r\n")) + 1));
  }

  // Every click works on the text as it is now, whatever came before; the
  // captions never change.
  void editedText() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    Click(form.BitBtn3);
    QCOMPARE(OutputText(form), kCapitals);

    // The user adds a line at the end of the verse by typing it.
    form.RichEdit1->setFocus();
    form.RichEdit1->moveCursor(QTextCursor::End);
    support::Type(QStringLiteral("Осень Ждёт"));
    Click(form.BitBtn3);
    QCOMPARE(OutputText(form), QStringLiteral("КРТЕОЖ"));
    Click(form.BitBtn2);
    QCOMPARE(OutputText(form), kInitials + QStringLiteral("ОЖ"));

    // ...then replaces everything with a text of their own.
    form.RichEdit1->setFocus();
    form.RichEdit1->selectAll();
    support::Type(QStringLiteral("Мама мыла"));
    support::Key(Qt::Key_Return);
    support::Type(QStringLiteral("Раму"));
    Click(form.BitBtn1);
    QCOMPARE(OutputText(form), QStringLiteral("М*** м***\r\nР***"));
    Click(form.BitBtn3);
    QCOMPARE(OutputText(form), QStringLiteral("МР"));

    QCOMPARE(form.BitBtn1->text(), QStringLiteral("К**"));
    QCOMPARE(form.BitBtn2->text(), QStringLiteral("КнврхР"));
    QCOMPARE(form.BitBtn3->text(), QStringLiteral("КРТЕ"));
  }

  // Blank input gives an empty result; leading blank lines and trailing
  // spaces never reach the output.
  void trimming_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("capitals");
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
    QTest::newRow("spaces") << QStringLiteral("   ") << QString() << QString() << QString();
    QTest::newRow("blank lines and a tab")
        << QStringLiteral("\r\n \t\r\n\r\n") << QString() << QString() << QString();
    QTest::newRow("leading lines, trailing spaces")
        << QStringLiteral("\r\n\r\n  Мама мыла\r\nРаму   \r\n")
        << QStringLiteral("М*** м***\r\nР***") << QStringLiteral("МмР") << QStringLiteral("МР");
    QTest::newRow("tab inside a word") << QStringLiteral("ab\tcd ef") << QStringLiteral("a**** e*")
                                       << QStringLiteral("ae") << QString();
  }
  void trimming() {
    QFETCH(QString, input);
    QFETCH(QString, masked);
    QFETCH(QString, initials);
    QFETCH(QString, capitals);
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    Click(form.BitBtn1);  // the verse's result first, so that an empty one shows
    QVERIFY(!OutputText(form).isEmpty());
    SetInput(form, input);
    Click(form.BitBtn1);
    QCOMPARE(OutputText(form), masked);
    Click(form.BitBtn2);
    QCOMPARE(OutputText(form), initials);
    Click(form.BitBtn3);
    QCOMPARE(OutputText(form), capitals);
  }

  // A result equal to the one shown is not written again: the result box
  // keeps its scroll position and selection, and its document sees no
  // change. A different result replaces the whole text, shown from its
  // start, and the document that held the old one is gone.
  void equalResultNotWritten() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    QString longText;
    for (int i = 0; i < 60; ++i) longText += support::Verse();
    SetInput(form, longText);
    Click(form.BitBtn1);
    QScrollBar* scroll = form.RichEdit2->verticalScrollBar();
    QVERIFY(scroll->maximum() > 20);
    scroll->setValue(scroll->maximum() / 2);
    const int position = scroll->value();
    QTextCursor selection = form.RichEdit2->cursorForPosition(QPoint(5, 5));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    form.RichEdit2->setTextCursor(selection);
    QCOMPARE(scroll->value(), position);
    const QString selected = form.RichEdit2->textCursor().selectedText();
    QVERIFY(!selected.isEmpty());

    const QPointer<QTextDocument> document = form.RichEdit2->document();
    QSignalSpy changes(document.data(), &QTextDocument::contentsChange);
    Click(form.BitBtn1);
    Click(form.BitBtn1);
    QCOMPARE(form.RichEdit2->document(), document.data());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(scroll->value(), position);
    QCOMPARE(form.RichEdit2->textCursor().selectedText(), selected);
    QCOMPARE(form.RichEdit2->textCursor().position(), selection.position());

    Click(form.BitBtn3);
    QVERIFY(document.isNull());
    QCOMPARE(OutputText(form), kCapitals.repeated(60));
    QVERIFY(!form.RichEdit2->textCursor().hasSelection());
    QCOMPARE(form.RichEdit2->textCursor().position(), 0);
    QCOMPARE(scroll->value(), 0);
  }

  // Reading the input box changes no character. A no-break space is part
  // of a word, not a separator; paragraph and line separators (Enter and
  // Shift+Enter) and the borders of pasted tables end lines.
  void inputReadRaw() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));

    SetInput(form, QStringLiteral("до\u00A0свидания, друг"));
    QCOMPARE(InputText(form), QStringLiteral("до\u00A0свидания, друг"));
    Click(form.BitBtn2);
    QCOMPARE(OutputText(form), QStringLiteral("дд"));
    Click(form.BitBtn1);
    QCOMPARE(OutputText(form), QStringLiteral("д*********** д***"));

    SetInput(form, QString());
    form.RichEdit1->setFocus();
    support::Type(QStringLiteral("Ах"));
    support::Key(Qt::Key_Return);
    support::Type(QStringLiteral("Ох"));
    support::Key(Qt::Key_Return, Qt::ShiftModifier);
    support::Type(QStringLiteral("Эх"));
    QCOMPARE(form.RichEdit1->document()->toRawText(), QStringLiteral("Ах\u2029Ох\u2028Эх"));
    QCOMPARE(InputText(form), QStringLiteral("Ах\r\nОх\r\nЭх"));
    Click(form.BitBtn1);
    QCOMPARE(OutputText(form), QStringLiteral("А*\r\nО*\r\nЭ*"));

    SetInput(form, QStringLiteral("Лес"));
    QTextCursor cursor(form.RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    QTextTable* table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Ель"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Дуб"));
    Click(form.BitBtn2);
    QCOMPARE(OutputText(form), QStringLiteral("ЛЕД"));
  }

  // Text from the clipboard or from pasted rich text may hold NUL, lone
  // surrogates, object characters (U+FFFC, where a picture was) and U+FEFF.
  // Each is a character like any other: kept where the rules keep it,
  // masked where they mask it, never lost or replaced, never a crash.
  void unusualCharacters_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("capitals");
    QTest::newRow("NUL inside and as an initial")
        << U(u"Ан\0на \0бег") << U(u"А**** \0***") << U(u"А\0") << QStringLiteral("А");
    QTest::newRow("NUL at the ends is trimmed")
        << U(u"\0Ё ж\0") << U(u"Ё ж") << U(u"Ёж") << U(u"Ё");
    QTest::newRow("lone high surrogate initial")
        << U(u"\xD800я Юг") << U(u"\xD800* Ю*") << U(u"\xD800Ю") << U(u"Ю");
    QTest::newRow("lone low surrogate in a word")
        << U(u"Я\xDC00 д\xDBFF") << U(u"Я* д*") << U(u"Яд") << U(u"Я");
    QTest::newRow("surrogate pair stays one character")
        << U(u"\xD83D\xDE00ок Б") << U(u"\xD83D\xDE00** Б") << U(u"\xD83D\xDE00Б") << U(u"Б");
    QTest::newRow("object character")
        << U(u"\xFFFC Ах\xFFFC") << U(u"\xFFFC А**") << U(u"\xFFFCА") << U(u"А");
    QTest::newRow("leading U+FEFF")
        << U(u"\xFEFFЁж Да") << U(u"\xFEFF** Д*") << U(u"\xFEFFД") << U(u"Д");
  }
  void unusualCharacters() {
    QFETCH(QString, input);
    QFETCH(QString, masked);
    QFETCH(QString, initials);
    QFETCH(QString, capitals);
    TForm1 form;
    QVERIFY(support::ShowActive(form));

    // As the clipboard hands it over.
    auto* data = new QMimeData;
    data->setText(input);
    QGuiApplication::clipboard()->setMimeData(data);
    form.RichEdit1->setFocus();
    form.RichEdit1->selectAll();
    support::Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(InputText(form), input);

    Click(form.BitBtn1);
    QCOMPARE(OutputText(form), masked);
    Click(form.BitBtn2);
    QCOMPARE(OutputText(form), initials);
    Click(form.BitBtn3);
    QCOMPARE(OutputText(form), capitals);
    QCOMPARE(InputText(form), input);
  }

  // A paste shows the busy cursor while it comes in, from the moment its
  // text is read; the text comes in as it was.
  void pasteBusyCursor() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    struct Watched : QMimeData {
      mutable QList<Qt::CursorShape> cursors;  // at each read of the data
      QVariant retrieveData(const QString& type, QMetaType as) const override {
        const QCursor* cursor = QApplication::overrideCursor();
        cursors << (cursor ? cursor->shape() : Qt::ArrowCursor);
        return QMimeData::retrieveData(type, as);
      }
    };
    auto* data = new Watched;
    data->setText(QStringLiteral("Мама мыла раму"));
    QGuiApplication::clipboard()->setMimeData(data);
    form.RichEdit1->setFocus();
    form.RichEdit1->selectAll();
    support::Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(InputText(form), QStringLiteral("Мама мыла раму"));
    QVERIFY(!data->cursors.isEmpty());
    QCOMPARE(data->cursors, QList<Qt::CursorShape>(data->cursors.size(), Qt::WaitCursor));
    QVERIFY(!QApplication::overrideCursor());
  }

  // A picture in pasted rich text becomes an object character, a word of
  // its own here.
  void pastedPicture() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    form.RichEdit1->document()->addResource(QTextDocument::ImageResource, QUrl("mem:dot"), picture);
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<p>Вот <img src=\"mem:dot\"> Кот</p>"));
    QGuiApplication::clipboard()->setMimeData(data);
    form.RichEdit1->setFocus();
    form.RichEdit1->selectAll();
    support::Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(InputText(form), QStringLiteral("Вот \uFFFC Кот"));
    Click(form.BitBtn2);
    QCOMPARE(OutputText(form), QStringLiteral("В\uFFFCК"));
    Click(form.BitBtn3);
    QCOMPARE(OutputText(form), QStringLiteral("ВК"));
  }

  // A view reads the input box's raw text straight, its line ends made
  // CR LF on the way; it must give what the text core gives for BoxText's
  // characters in WTF-8. Random texts of letters, spaces, the characters
  // that end lines, lone and paired surrogates, NUL, the edges of the one-,
  // two- and three-byte forms, and the lead bytes of those line ends in
  // other characters (U+2020, U+FFFC).
  void viewsReadTheBoxText() {
    const char16_t alphabet[] = {u'a',   u'Я',   u' ',   0x00A0, 0x2029, 0x2028, 0xFDD0, 0xFDD1,
                                 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0,      u'\t',  0x2020, 0xFFFC,
                                 0xFEFF, 0x20AC, 0x7F,   0x80,   0x7FF,  0x800,  0xFFFF};
    struct View {
      TextView utf16;
      std::string (*wtf8)(std::string_view, bukvoplet::Encoding);
    };
    const View views[] = {{bukvoplet::MaskWordTails, bukvoplet::MaskWordTails},
                          {bukvoplet::ExtractInitials, bukvoplet::ExtractInitials},
                          {bukvoplet::ExtractCapitalInitials, bukvoplet::ExtractCapitalInitials}};
    std::mt19937 random(20240601);
    QTextDocument document;
    for (int round = 0; round < 1000; ++round) {
      QString text;
      const int length = int(random() % 40);
      for (int i = 0; i < length; ++i) text += QChar(alphabet[random() % std::size(alphabet)]);
      document.setPlainText(text);
      const QString read = BoxText(document);
      const std::string wtf8 = bukvoplet::Utf16ToWtf8(std::u16string_view(
          reinterpret_cast<const char16_t*>(read.utf16()), std::size_t(read.size())));
      for (const View& view : views) {
        const std::u16string expected =
            bukvoplet::Wtf8ToUtf16(view.wtf8(wtf8, bukvoplet::Encoding::Wtf8));
        QCOMPARE(
            ApplyView(view.utf16, document),
            QString(reinterpret_cast<const QChar*>(expected.data()), qsizetype(expected.size())));
      }
    }
  }

  // Results wrap at the result box's width: ordinary text between words, a
  // run of initials too long for a line anywhere.
  void wrapping() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    const QString longLine =
        QStringLiteral("Кружит над водою рябин хоровод ").repeated(30) + QStringLiteral("\r\n");
    SetInput(form, longLine + support::Verse().repeated(200));
    const int width = form.RichEdit2->viewport()->width();
    // Each block of the result box laid out as painting it would.
    auto laidOut = [&form](const QTextBlock& b) {
      form.RichEdit2->document()->documentLayout()->blockBoundingRect(b);
      return b.layout();
    };
    auto lines = [&] {
      QList<QTextLine> all;
      for (QTextBlock b = form.RichEdit2->document()->begin(); b.isValid(); b = b.next()) {
        QTextLayout* layout = laidOut(b);
        for (int i = 0; i < layout->lineCount(); ++i) all << layout->lineAt(i);
      }
      return all;
    };

    Click(form.BitBtn1);
    int wrapped = 0;
    for (QTextBlock b = form.RichEdit2->document()->begin(); b.isValid(); b = b.next()) {
      QTextLayout* layout = laidOut(b);
      for (int i = 1; i < layout->lineCount(); ++i) {
        ++wrapped;
        QCOMPARE(b.text().at(layout->lineAt(i).textStart() - 1), QChar(u' '));
      }
    }
    QVERIFY(wrapped > 3);

    Click(form.BitBtn2);
    const QList<QTextLine> initials = lines();
    QVERIFY(initials.size() > 1);
    for (const QTextLine& line : initials) QVERIFY(line.naturalTextWidth() <= width);
    QCOMPARE(OutputText(form), QStringLiteral("Кнврх").repeated(30) + kInitials.repeated(200));
  }

  // While a button works the whole window shows the busy cursor, and only
  // then.
  void busyCursor() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    static std::optional<Qt::CursorShape> during;
    during.reset();
    form.ShowView([](std::u16string_view text, std::u16string_view line_ends) {
      const QCursor* cursor = QApplication::overrideCursor();
      during = cursor ? cursor->shape() : Qt::ArrowCursor;
      return bukvoplet::ExtractCapitalInitials(text, line_ends);
    });
    QCOMPARE(during, std::optional(Qt::WaitCursor));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(OutputText(form), kCapitals);
  }

  // The result box lays its text out at word boundaries, or anywhere when
  // the text holds a word of over a thousand characters, and never the one
  // text in the other's mode. The order of the clicks matters: after the
  // initials the box holds one line of them laid out anywhere. Changing the
  // mode for the masked text while that line is still there makes the box
  // lay it out again at word boundaries, in time that grows with the square
  // of its length (half a minute for the initials of a novel) before the
  // masked text comes in. Every layout of the box's documents is checked
  // here, the documents it held before each click too.
  void wrapModeFollowsText() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    SetInput(form, support::Verse().repeated(100));  // initials: one word of 1800 letters
    QStringList faults;
    QList<QPointer<QTextDocument>> watched;
    // Called right after the layout of a document's blocks changes.
    auto check = [&faults](QTextDocument* document) {
      const QString text = document->toRawText();
      qsizetype run = 0, longest = 0;
      for (const QChar c : text) {
        run = c == u' ' || c == QChar::ParagraphSeparator ? 0 : run + 1;
        longest = std::max(longest, run);
      }
      const QTextOption::WrapMode expected =
          longest > 1000 ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
      for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        if (layout->lineCount() > 0 && layout->textOption().wrapMode() != expected)
          faults << QStringLiteral("%1 characters laid out in wrap mode %2")
                        .arg(text.size())
                        .arg(int(layout->textOption().wrapMode()));
      }
    };
    auto watch = [&](QTextDocument* document) {
      if (watched.contains(document)) return;
      watched << document;
      QAbstractTextDocumentLayout* layout = document->documentLayout();
      connect(layout, &QAbstractTextDocumentLayout::update, document, [=] { check(document); });
      connect(layout, &QAbstractTextDocumentLayout::updateBlock, document,
              [=] { check(document); });
      connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, document,
              [=] { check(document); });
    };

    QPushButton* const order[] = {form.BitBtn2, form.BitBtn1, form.BitBtn3, form.BitBtn2,
                                  form.BitBtn3, form.BitBtn1, form.BitBtn2};
    for (QPushButton* button : order) {
      watch(form.RichEdit2->document());
      Click(button);
      watch(form.RichEdit2->document());
      form.RichEdit2->grab();  // paints the box, laying out what shows
      check(form.RichEdit2->document());
    }
    QCOMPARE(OutputText(form), kInitials.repeated(100));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
  }

  // A result is laid out at the width beside the result box's scroll bar
  // only: once a long result is in the box, the box keeps its width, from
  // an empty box as from another long result with another wrap mode. (Were
  // the bar to appear only after the text is in, the box would lay the text
  // out for the whole width and then again for the narrower one.) After a
  // short result the bar shows as needed again: it goes.
  void resultLaidOutAtOneWidth() {
    TForm1 form;
    QVERIFY(support::ShowActive(form));
    SetInput(form, support::Verse().repeated(100));  // initials: one word of 1800 letters
    TResultEdit& box = *form.RichEdit2;

    // The number of characters the box holds at each change of its width.
    struct Resizes : QObject {
      TResultEdit* box;
      QList<int> held;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) held << box->document()->characterCount();
        return false;
      }
    } resizes;
    resizes.box = &box;
    box.viewport()->installEventFilter(&resizes);

    for (QPushButton* button : {form.BitBtn2, form.BitBtn1, form.BitBtn2}) {
      resizes.held.clear();
      Click(button);
      QApplication::processEvents();  // the box shows or hides its bar after the click
      QVERIFY(OutputText(form).size() >= 1800);
      QVERIFY(box.verticalScrollBar()->isVisible());
      for (const int held : resizes.held)
        QVERIFY2(held < 1800, qPrintable(QStringLiteral("resized holding %1").arg(held)));
    }

    SetInput(form, QStringLiteral("Кот"));
    Click(form.BitBtn1);
    QApplication::processEvents();
    QCOMPARE(OutputText(form), QStringLiteral("К**"));
    QVERIFY(!box.verticalScrollBar()->isVisible());
    QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  }

  // A result box is written when the text it would read differs from the
  // new one, in any character, line end or length, and only then.
  void replaceOnlyChanges_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("writes");
    QTest::newRow("same lines") << support::Verse() << support::Verse() << false;
    QTest::newRow("both empty") << QString() << QString() << false;
    QTest::newRow("a line separator reads as CR LF")
        << U(u"Раз\x2028два") << QStringLiteral("Раз\r\nдва") << false;
    QTest::newRow("last character")
        << QStringLiteral("Раз два") << QStringLiteral("Раз дво") << true;
    QTest::newRow("first character")
        << QStringLiteral("Раз два") << QStringLiteral("Жаз два") << true;
    QTest::newRow("a line end where two characters were")
        << QStringLiteral("Разxyдва") << QStringLiteral("Раз\r\nдва") << true;
    QTest::newRow("two characters where a line end was")
        << QStringLiteral("Раз\r\nдва") << QStringLiteral("Разxyдва") << true;
    QTest::newRow("CR and another character where a line end was")
        << QStringLiteral("Раз\r\nдва") << QStringLiteral("Раз\rxдва") << true;
    QTest::newRow("longer") << QStringLiteral("Раз") << QStringLiteral("Раз ") << true;
    QTest::newRow("shorter") << QStringLiteral("Раз") << QStringLiteral("Ра") << true;
    QTest::newRow("from empty") << QString() << QStringLiteral("Р") << true;
    QTest::newRow("to empty") << QStringLiteral("Р") << QString() << true;
  }
  void replaceOnlyChanges() {
    QFETCH(QString, shown);
    QFETCH(QString, next);
    QFETCH(bool, writes);
    TResultEdit box;
    ReplaceBoxText(box, shown);
    const QString before = BoxText(*box.document());
    const QPointer<QTextDocument> document = box.document();
    QCOMPARE(ReplaceBoxText(box, next), writes);
    QCOMPARE(document.isNull(), writes);  // a write brings a new document
    if (!writes) QCOMPARE(BoxText(*box.document()), before);
  }

  // Tens of MiB pasted at once: nothing cut off, nothing lost, and each
  // view of it is the same as the text core's.
  void largePaste() {
    std::string verse = bench::MakeVerse(24u << 20);
    verse.resize(verse.rfind('\n') + 1);  // whole lines only
    const QString text = QString::fromUtf8(verse);
    QString expected = text;
    expected.replace(u'\n', QStringLiteral("\r\n"));
    std::string verseCrLf;
    verseCrLf.reserve(verse.size() + verse.size() / 16);
    for (const char c : verse) {
      if (c == '\n') verseCrLf += '\r';
      verseCrLf += c;
    }

    TForm1 form;
    QVERIFY(support::ShowActive(form));
    QGuiApplication::clipboard()->setText(text);
    form.RichEdit1->setFocus();
    form.RichEdit1->selectAll();
    support::Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(InputText(form).size(), expected.size());
    QVERIFY(InputText(form) == expected);

    Click(form.BitBtn1);
    QVERIFY(OutputText(form) ==
            QString::fromUtf8(bukvoplet::MaskWordTails(verseCrLf, bukvoplet::Encoding::Utf8)));
    Click(form.BitBtn3);
    QVERIFY(OutputText(form) == QString::fromUtf8(bukvoplet::ExtractCapitalInitials(
                                    verseCrLf, bukvoplet::Encoding::Utf8)));
    QVERIFY(InputText(form) == expected);
  }
};

QTEST_MAIN(ViewTest)
#include "view_test.moc"
