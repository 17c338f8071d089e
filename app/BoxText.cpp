#include "BoxText.h"

#include <QByteArray>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

#include <cstring>

#include "bukvoplet/utf16.h"

namespace {

// Characters that end a line in a document's raw text: the paragraph and line
// separators, and the marks where a frame (a table, say) begins and ends,
// which stand between blocks like a paragraph separator does.
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

bool EndsLine(char16_t c) {
  return c == kParagraphSeparator || c == kLineSeparator || c == kFrameStart || c == kFrameEnd;
}

// `text` (UTF-8 or WTF-8) with each line-ending character of a raw text
// replaced by CR LF. In UTF-8 they are E2 80 A8, E2 80 A9, EF B7 90 and
// EF B7 91.
std::string JoinLinesWithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* copied = p;
  auto next = [end](const char* from, unsigned char lead) {
    const void* hit = std::memchr(from, lead, static_cast<std::size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* e2 = next(p, 0xE2);
  const char* ef = next(p, 0xEF);
  while (e2 != end || ef != end) {
    const char* at = e2 < ef ? e2 : ef;
    bool ends = false;
    if (end - at >= 3) {
      const auto b1 = static_cast<unsigned char>(at[1]), b2 = static_cast<unsigned char>(at[2]);
      ends = at == e2 ? b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9) : b1 == 0xB7 && (b2 == 0x90 || b2 == 0x91);
    }
    if (ends) {
      out.append(copied, at);
      out += "\r\n";
      copied = at + 3;
    }
    if (at == e2)
      e2 = next(at + 1, 0xE2);
    else
      ef = next(at + 1, 0xEF);
  }
  out.append(copied, end);
  return out;
}

// Qt wraps a line at word boundaries in time that grows with the square of
// its longest word: before every wrap it looks ahead for the word's end. A
// run of initials from a whole book is one word of hundreds of thousands of
// characters, and would take many seconds to show. Words this long break
// anywhere in any case, so a text holding one is wrapped anywhere.
constexpr qsizetype kLongWord = 1000;

bool HasLongWord(const QString& text) {
  qsizetype run = 0;
  for (const QChar c : text) {
    if (c == u' ' || c == u'\r' || c == u'\n') {
      run = 0;
    } else if (++run > kLongWord) {
      return true;
    }
  }
  return false;
}

}  // namespace

QString BoxText(const QTextDocument& document) {
  // toPlainText() would turn no-break spaces into spaces; the raw text keeps
  // every character, and only the line ends need translating.
  const QString raw = document.toRawText();
  qsizetype breaks = 0;
  for (const QChar c : raw) breaks += EndsLine(c.unicode());
  if (breaks == 0) return raw;

  QString text(raw.size() + breaks, Qt::Uninitialized);
  QChar* out = text.data();
  for (const QChar c : raw) {
    if (EndsLine(c.unicode())) {
      *out++ = u'\r';
      *out++ = u'\n';
    } else {
      *out++ = c;
    }
  }
  return text;
}

std::string BoxTextWtf8(const QTextDocument& document) {
  const QString raw = document.toRawText();
  // Without lone surrogates WTF-8 is UTF-8, and Qt's encoder is the faster
  // one; it would replace a lone surrogate, which the text core's keeps.
  if (QStringView(raw).isValidUtf16()) {
    const QByteArray utf8 = raw.toUtf8();
    return JoinLinesWithCrLf(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
  return JoinLinesWithCrLf(bukvoplet::Utf16ToWtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(raw.size()))));
}

QString ApplyView(TextView view, std::string_view text) {
  const std::u16string result = bukvoplet::Wtf8ToUtf16(view(text, bukvoplet::Encoding::Wtf8));
  // Copied as it is: QString::fromUtf16 would drop a leading U+FEFF as a
  // byte order mark.
  return QString(reinterpret_cast<const QChar*>(result.data()), static_cast<qsizetype>(result.size()));
}

bool ReplaceBoxText(QPlainTextEdit& box, const QString& text) {
  if (BoxText(*box.document()) == text) return false;
  box.setWordWrapMode(HasLongWord(text) ? QTextOption::WrapAnywhere
                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
  box.setPlainText(text);
  return true;
}
