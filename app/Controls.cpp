// SPDX-License-Identifier: MIT
#include "Controls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

#include "Application.h"
#include "BoxText.h"
#include "LongTextLayout.h"
#include "ShapingGuard.h"

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (modifiers == Qt::NoModifier) {
        event->accept();
        click();
        return;
      }
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (!(modifiers & Qt::AltModifier)) {
        event->accept();
        focusNextPrevChild(event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
        return;
      }
      break;
    default:
      break;
  }
  QPushButton::keyPressEvent(event);
}

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
  new ShapingGuard(document());  // the document is empty: no line ends yet
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int, int, int added) { line_ends_at_most_ += added; });
  connect(this, &QTextEdit::textChanged, this, &TRichEdit::CheckLength);
}

namespace {

// Whether Qt would take `source` as plain text: it offers no rich text.
bool OnlyPlainText(const QMimeData& source) {
  return source.hasText() && !source.hasHtml() &&
         !source.hasFormat(QStringLiteral("application/x-qrichtext")) &&
         !source.hasFormat(QStringLiteral("text/markdown"));
}

// Whether `text` opens with a line break: plain text breaks lines at these
// characters, a CR LF pair counting as one.
bool OpensWithBreak(const QString& text) {
  if (text.isEmpty()) return false;
  switch (text.front().unicode()) {
    case u'\n':
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xFDD0:  // where a frame begins
    case 0xFDD1:  // where a frame ends
      return true;
    default:
      return false;
  }
}

// Qt's copy of a selection with another plain text: its other formats
// still made from the selection only when asked for.
class ExactPlainMimeData final : public QMimeData {
 public:
  ExactPlainMimeData(QMimeData* qt, QString text) : qt_(qt), text_(std::move(text)) {}

  QStringList formats() const override {
    QStringList formats = qt_->formats();
    if (!formats.contains(kPlain)) formats.prepend(kPlain);
    return formats;
  }
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override {
    if (mime == kPlain) return text_;
    return qt_->hasFormat(mime) ? QVariant(qt_->data(mime)) : QMimeData::retrieveData(mime, type);
  }

 private:
  static inline const QString kPlain = QStringLiteral("text/plain");
  std::unique_ptr<QMimeData> qt_;
  QString text_;
};

}  // namespace

QMimeData* TRichEdit::createMimeDataFromSelection() const {
  return new ExactPlainMimeData(QTextEdit::createMimeDataFromSelection(),
                                SelectedText(textCursor()));
}

bool TRichEdit::ReplaceAllWithPlainText(const QMimeData& source) {
  if (isReadOnly() || !OnlyPlainText(source)) return false;
  QTextCursor cursor = textCursor();
  if (cursor.selectionStart() != 0 || cursor.selectionEnd() != document()->characterCount() - 1)
    return false;
  const QString text = source.text();
  if (text.isEmpty()) return false;  // Qt leaves the box as it is

  // Qt puts the text into a document of its own, line by line, and copies
  // it from there into the box: a book goes in twice. With the whole box
  // replaced, it can go straight in to the same end. Copied plain text
  // takes the character format the box has where it goes, and its new
  // paragraphs the plain paragraph format. Where it does not open with a
  // line break, the paragraph it goes into is given the plain formats too;
  // where it does, that paragraph is left as it is, and if its format is
  // not the plain one (which a new paragraph made in the box would take
  // over), the text goes Qt's way. A long text goes in grouped, all of its
  // paragraphs in the plain formats.
  const bool long_text = IsLongText(text);
  PrepareFor(long_text, false);
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  const bool opensWithBreak = !long_text && OpensWithBreak(text);
  if (opensWithBreak && cursor.blockFormat() != QTextBlockFormat()) {
    cursor.insertFragment(QTextDocumentFragment::fromPlainText(text));
  } else {
    const QTextCharFormat format = cursor.charFormat();
    if (!opensWithBreak) {
      cursor.setBlockFormat(QTextBlockFormat());
      cursor.setBlockCharFormat(QTextCharFormat());
    }
    cursor.insertText(long_text ? GroupLines(text) : text, format);
  }
  cursor.endEditBlock();
  setTextCursor(cursor);
  return true;
}

bool TRichEdit::InsertLongPlainText(const QMimeData& source) {
  if (isReadOnly() || !OnlyPlainText(source)) return false;
  const QString text = source.text();
  if (!IsLongText(text)) return false;
  PrepareFor(true, false);
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  cursor.insertText(GroupLines(text), cursor.charFormat());
  cursor.endEditBlock();
  setTextCursor(cursor);
  return true;
}

QStringList TRichEdit::LocalFiles(const QMimeData& source) {
  QStringList paths;
  if (!source.hasUrls()) return paths;
  for (const QUrl& url : source.urls()) {
    if (!url.isLocalFile()) return {};
    paths << url.toLocalFile();
  }
  return paths;
}

bool TRichEdit::ReplaceText(const QString& text) {
  if (isReadOnly()) return false;
  selectAll();
  if (text.isEmpty()) {
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
    return true;
  }
  QMimeData data;
  data.setText(text);
  const BusyCursor busy;
  const ScrollBarShown bar(*this);
  return ReplaceAllWithPlainText(data);
}

void TRichEdit::PastePlainText() {
  const QMimeData* source = QGuiApplication::clipboard()->mimeData();
  if (isReadOnly() || !source) return;
  QMimeData plain;
  if (source->hasText()) {
    plain.setText(source->text());
  } else if (source->hasHtml()) {
    // Markup alone, as some programs copy it: its characters, no-break
    // spaces kept.
    plain.setText(QTextDocumentFragment::fromHtml(source->html()).toRawText());
  } else {
    return;
  }
  insertFromMimeData(&plain);
  ensureCursorVisible();
}

void TRichEdit::insertFromMimeData(const QMimeData* source) {
  if (source) {
    const QStringList files = LocalFiles(*source);
    if (!files.isEmpty()) {
      emit FilesDropped(files);
      return;
    }
  }
  const BusyCursor busy;
  const ScrollBarShown bar(*this);
  if (source && (ReplaceAllWithPlainText(*source) || InsertLongPlainText(*source))) return;
  if (source) {
    // Qt's way, on the layout the text will need: what comes in is counted
    // by its plain text, or by its markup where it has more.
    const QString text = source->text();
    const bool rich = acceptRichText() && !OnlyPlainText(*source);
    const qsizetype size = std::max(text.size(), rich ? source->html().size() : 0);
    PrepareFor(IsLongText(document()->characterCount() + size,
                          document()->blockCount() + CountLineEnds(text)),
               rich);
  }
  // Qt's way may bring paragraphs of many lines (HTML's line breaks), which
  // the long layout would lay out whole: it holds them until they are
  // grouped.
  auto* const long_layout = qobject_cast<LongTextLayout*>(document()->documentLayout());
  if (!long_layout) {
    QTextEdit::insertFromMimeData(source);
    return;
  }
  const int start = textCursor().selectionStart();
  struct Held {
    LongTextLayout& layout;
    explicit Held(LongTextLayout& l) : layout(l) { layout.Hold(true); }
    ~Held() { layout.Hold(false); }
  };
  {
    const Held held(*long_layout);
    QTextEdit::insertFromMimeData(source);
    GroupParagraphs(*document(), start, textCursor().position());
  }
  ensureCursorVisible();
}

bool TRichEdit::LaysOutLong() const {
  return qobject_cast<const LongTextLayout*>(document()->documentLayout()) != nullptr;
}

void TRichEdit::PrepareFor(bool long_text, bool rich) {
  const QTextDocument& text = *document();
  if (long_text) {
    long_history_ = true;
    UseLongLayout(true);
    return;
  }
  if (!text.isUndoAvailable() && !text.isRedoAvailable()) long_history_ = false;
  if (rich && !long_history_) UseLongLayout(false);
}

void TRichEdit::UseLongLayout(bool on) {
  if (LaysOutLong() == on) return;
  QTextDocument& text = *document();
  if (on) {
    auto* layout = new LongTextLayout(&text);
    layout->setPaintDevice(viewport());
    text.setDocumentLayout(layout);
  } else {
    // Qt makes its own layout anew when the text control asks for it on
    // hearing of the change; with the document quiet meanwhile, it hears
    // once, from the new layout.
    {
      const QSignalBlocker quiet(&text);
      text.setDocumentLayout(nullptr);
    }
    text.documentLayout()->setPaintDevice(viewport());
  }
}

void TRichEdit::CheckLength() {
  // Not while the document is telling of its change: switching layouts
  // tells of another.
  if (check_pending_ || LaysOutLong()) return;
  check_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    check_pending_ = false;
    QTextDocument& text = *document();
    const qsizetype characters = text.characterCount();
    // The paragraphs' line separators (HTML's <br>) count as line ends
    // too; they are counted only when the characters added since the last
    // count could have made the text long.
    bool long_text = IsLongText(characters, text.blockCount());
    if (!long_text && IsLongText(characters, std::min(line_ends_at_most_, characters))) {
      line_ends_at_most_ = CountLineEnds(text.toRawText());
      long_text = IsLongText(characters, line_ends_at_most_);
    }
    if (long_text) {
      long_history_ = true;
      UseLongLayout(true);
      // Paragraphs of many lines (HTML's <br>) grouped, in the last step
      // to undo: the long layout would lay each out whole.
      GroupParagraphs(text, 0, text.characterCount());
    }
  });
}

TResultEdit::TResultEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
}

QMimeData* TResultEdit::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(SelectedText(textCursor()));
  return data;
}

void HideSelectionWhileUnfocused(QWidget* box) {
  // The text controls paint the selection with the Inactive colour group
  // while they lack the focus: there it covers nothing and recolours
  // nothing but to the box's ordinary text colour.
  QPalette palette = box->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   palette.brush(QPalette::Active, QPalette::Text));
  box->setPalette(palette);
}
