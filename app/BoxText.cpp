#include "BoxText.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "bukvoplet/utf16.h"

namespace {

// Characters that end a line in a document's raw text: the paragraph and line
// separators, and the marks where a frame (a table, say) begins and ends,
// which stand between blocks like a paragraph separator does.
bool EndsLine(QChar c) {
  switch (c.unicode()) {
    case 0x2029:  // paragraph separator
    case 0x2028:  // line separator
    case 0xFDD0:  // beginning of a frame
    case 0xFDD1:  // end of a frame
      return true;
    default:
      return false;
  }
}

}  // namespace

QString BoxText(const QTextDocument& document) {
  // toPlainText() would turn no-break spaces into spaces; the raw text keeps
  // every character, and only the line ends need translating.
  const QString raw = document.toRawText();
  qsizetype breaks = 0;
  for (const QChar c : raw) breaks += EndsLine(c);
  if (breaks == 0) return raw;

  QString text(raw.size() + breaks, Qt::Uninitialized);
  QChar* out = text.data();
  for (const QChar c : raw) {
    if (EndsLine(c)) {
      *out++ = u'\r';
      *out++ = u'\n';
    } else {
      *out++ = c;
    }
  }
  return text;
}

QString ApplyView(TextView view, const QString& text) {
  const std::u16string_view utf16(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
  const std::string result = view(bukvoplet::Utf16ToWtf8(utf16), bukvoplet::Encoding::Wtf8);
  const std::u16string back = bukvoplet::Wtf8ToUtf16(result);
  // Copied as it is: QString::fromUtf16 would drop a leading U+FEFF as a
  // byte order mark.
  return QString(reinterpret_cast<const QChar*>(back.data()), static_cast<qsizetype>(back.size()));
}

bool ReplaceBoxText(QPlainTextEdit& box, const QString& text) {
  if (BoxText(*box.document()) == text) return false;
  box.setPlainText(text);
  return true;
}
