// SPDX-License-Identifier: MIT
#include "AcrosticAnalysis.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "Languages.h"
#include "bukvoplet/utf16.h"

namespace {

// The size goes along because a string_view need not end in a NUL.
QString FromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The UTF-16 code units that the WTF-8 bytes `bytes` stand for.
qsizetype Utf16Length(std::string_view bytes) {
  qsizetype units = 0;
  // Continuation bytes (10xxxxxx) add nothing, and each lead byte adds the units of its character:
  // two from 0xF0 up, where four bytes stand for a surrogate pair, else one. "aЖ" and an emoji are
  // 1 + 2 + 4 bytes and give 1 + 1 + 2 = 4 units.
  for (const char c : bytes) {
    // Plain char may be signed, and a negative value would never reach 0xF0.
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// "1 буква", "2 буквы", "5 букв".
QString Count(std::uint64_t n, const char* one, const char* few, const char* many) {
  const std::uint64_t tens = n % 100, units = n % 10;
  // 11 to 14 are tested before the last digit, which would otherwise choose for them: 111 gives
  // "букв", while 21 gives "буква" and 22 "буквы". Zero falls through to the last form.
  const char* form = (tens >= 11 && tens <= 14)   ? many
                     : units == 1                 ? one
                     : (units >= 2 && units <= 4) ? few
                                                  : many;
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(form));
}

}  // namespace

Analysis Analyse(const QString& text, LetterChoice choice, const QString& word, bool fold,
                 const std::function<bool()>& going_on) {
  Analysis a;
  a.text = text;
  a.choice = choice;
  a.word = word;
  a.fold = fold;

  // Where each line begins, in the text and in its WTF-8.
  const std::string wtf8 = bukvoplet::Utf16ToWtf8(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
  // Grows in step with a.lines, one entry a line, so that the sink can look up both with the same
  // index.
  std::vector<std::size_t> byte_starts;
  {
    qsizetype start = 0;
    // `byte` is the offset in wtf8 of the unit at `i`. It has to advance by just what the
    // conversion wrote for each character, or the marks of all later lines shift. For "Да", CR LF,
    // "х" the second line starts at unit 4 and byte 6.
    std::size_t byte = 0, start_byte = 0;
    const qsizetype size = text.size();
    const QChar* const data = text.constData();
    for (qsizetype i = 0; i < size;) {
      const char16_t c = data[i].unicode();
      // Only the pair ends a line; a CR or an LF alone is counted below as an ordinary character
      // of its line.
      if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') {
        a.lines.push_back({start, i - start});
        byte_starts.push_back(start_byte);
        i += 2;
        byte += 2;
        start = i;
        start_byte = byte;
        continue;
      }
      if (QChar::isHighSurrogate(c) && i + 1 < size && data[i + 1].isLowSurrogate()) {
        byte += 4;
        i += 2;
        continue;
      }
      byte += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;  // a lone surrogate too, as WTF-8 has it
      ++i;
    }
    // The last line has no line end to close it in the loop. So there is always at least one line,
    // an empty one for an empty text, and a text that ends in CR LF has an empty line last.
    a.lines.push_back({start, size - start});
    byte_starts.push_back(start_byte);
  }
  bukvoplet::AcrosticCheck check(word.toStdString(), bukvoplet::Encoding::Utf8, fold);
  const bool checking = check.HasLetters();
  bukvoplet::LineLetters reader(bukvoplet::Encoding::Wtf8,
                                bukvoplet::NthOf(choice.pick, std::size_t(choice.nth)));
  std::u16string letters;
  auto sink = [&](const bukvoplet::LineLetter& l) {
    // Marked where it stands in the line as written; read down and
    // checked as read.
    const std::string_view letter =
        bukvoplet::PickedLetter(l, choice.pick, bukvoplet::LetterForm::Written);
    const std::string_view read =
        bukvoplet::PickedLetter(l, choice.pick, bukvoplet::LetterForm::Read);
    // A line that gives no letter for this choice keeps the defaults of LineMark: NoLetter and
    // negative positions.
    if (letter.empty() || l.line == 0 || l.line > a.lines.size()) return;
    LineMark& mark = a.lines[l.line - 1];
    const std::size_t line_bytes = byte_starts[l.line - 1];
    std::size_t at;
    // A letter that is a view into wtf8 gives its place by pointer distance, which holds only
    // while wtf8 stays unchanged.
    if (letter.data() >= wtf8.data() &&
        letter.data() + letter.size() <= wtf8.data() + wtf8.size()) {
      at = static_cast<std::size_t>(letter.data() - wtf8.data());
    } else {
      // Held by the reader rather than in the text: the same bytes on the
      // line, looked for from the side the letter is counted from.
      const std::string_view line(
          wtf8.data() + line_bytes,
          (l.line < a.lines.size() ? byte_starts[l.line] : wtf8.size()) - line_bytes);
      // The same letter may stand on the line more than once, so the last letter is looked for
      // from the end.
      const std::size_t found =
          choice.pick == bukvoplet::LinePick::Last ? line.rfind(letter) : line.find(letter);
      if (found == std::string_view::npos) return;
      at = line_bytes + found;
    }
    // Bytes become UTF-16 units here. In "— Да" the letter Д is 4 bytes in, three for the dash and
    // one for the space, which makes it 2 units in.
    mark.letter = Utf16Length(std::string_view(wtf8).substr(line_bytes, at - line_bytes));
    mark.letter_length = Utf16Length(letter);
    mark.state = LineMark::Letter;
    // Taken before the append, so that it points at this letter's first unit; the length is what
    // the append added.
    mark.read = qsizetype(letters.size());
    letters += bukvoplet::Wtf8ToUtf16(read);
    mark.read_length = qsizetype(letters.size()) - mark.read;
    mark.look_alike = read != letter;
    if (checking) check.Add(l.line, read);
  };
  reader.Feed(wtf8, sink);
  // Finish takes the sink too, so letters may still arrive here; a.letters and the result of the
  // check have to wait for it.
  reader.Finish(sink);
  a.letters = QString(reinterpret_cast<const QChar*>(letters.data()), qsizetype(letters.size()));

  if (checking) {
    // No result means that going_on said no; the caller then has to look at `stopped` before
    // anything else.
    std::optional<bukvoplet::CheckResult> result = check.Finish(going_on);
    if (!result) {
      a.stopped = true;
      return a;
    }
    a.checked = true;
    a.check = std::move(*result);
    for (const bukvoplet::LetterDifference& d : a.check.differences) {
      using Kind = bukvoplet::LetterDifference::Kind;
      switch (d.kind) {
        case Kind::Different:
          if (d.line >= 1 && d.line <= a.lines.size())
            a.lines[d.line - 1].state = LineMark::Different;
          break;
        case Kind::Extra:
          if (d.line >= 1 && d.line <= a.lines.size()) a.lines[d.line - 1].state = LineMark::Extra;
          break;
        case Kind::ExtraRun:
          // The bound by the number of lines keeps the index inside the vector. Lines of the run
          // without a letter, or already marked Different, keep their state.
          for (std::uint64_t line = d.line; line <= d.last_line && line <= a.lines.size(); ++line)
            if (a.lines[line - 1].state == LineMark::Letter)
              a.lines[line - 1].state = LineMark::Extra;
          break;
        // Missing letters stand on no line, so there is nothing to mark.
        case Kind::Missing:
          break;
      }
    }
  }
  return a;
}

QString LettersOfLines(const Analysis& a, std::uint64_t first, std::uint64_t last) {
  last = std::min<std::uint64_t>(last, a.lines.size());
  qsizetype from = -1, to = -1;
  for (std::uint64_t line = std::max<std::uint64_t>(first, 1); line <= last; ++line) {
    const LineMark& mark = a.lines[line - 1];
    if (mark.read < 0) continue;
    if (from < 0) from = mark.read;
    to = mark.read + mark.read_length;
  }
  return from < 0 ? QString() : a.letters.mid(from, to - from);
}

QString DescribeDifference(const bukvoplet::LetterDifference& d) {
  using Kind = bukvoplet::LetterDifference::Kind;
  switch (d.kind) {
    case Kind::Different:
      // The two letters go in with one arg call, so that a "%1" within one of them could not be
      // taken for a placeholder.
      return QStringLiteral("строка %1: %2 вместо %3")
          .arg(d.line)
          .arg(FromUtf8(d.found), FromUtf8(d.wanted));
    case Kind::Extra:
      return QStringLiteral("строка %1: лишняя буква %2").arg(d.line).arg(FromUtf8(d.found));
    case Kind::ExtraRun:
      return QStringLiteral("строки %1–%2: %3")
          .arg(d.line)
          .arg(d.last_line)
          .arg(Count(d.count, "лишняя буква", "лишние буквы", "лишних букв"));
    case Kind::Missing:
      // `after` is preferred and `before` is used only when it is 0; LineOf keeps the same order,
      // so that the line named here is the line shown.
      if (d.after != 0)
        return QStringLiteral("после строки %1 не хватает: %2")
            .arg(d.after)
            .arg(FromUtf8(d.wanted));
      if (d.before != 0)
        return QStringLiteral("перед строкой %1 не хватает: %2")
            .arg(d.before)
            .arg(FromUtf8(d.wanted));
      return QStringLiteral("не хватает: %1").arg(FromUtf8(d.wanted));
  }
  return QString();
}

QStringList DescribeDifferences(const bukvoplet::CheckResult& check) {
  QStringList out;
  for (const bukvoplet::LetterDifference& d : check.differences) out << DescribeDifference(d);
  return out;
}

std::uint64_t LineOf(const bukvoplet::LetterDifference& d) {
  if (d.kind != bukvoplet::LetterDifference::Kind::Missing) return d.line;
  return d.after != 0 ? d.after : d.before;
}

QString DescribeCounts(const bukvoplet::CheckResult& check) {
  // A match returns early; below, counts of zero are left out. Five letters found of six with one
  // missing read "найдено 5 букв из 6; не хватает: 1".
  if (check.match) return QStringLiteral("совпадает");
  QStringList parts;
  if (check.different != 0) parts << QStringLiteral("не те: %1").arg(check.different);
  if (check.extra != 0) parts << QStringLiteral("лишние: %1").arg(check.extra);
  if (check.missing != 0) parts << QStringLiteral("не хватает: %1").arg(check.missing);
  return QStringLiteral("найдено %1 из %2; %3")
      .arg(Count(check.found, "буква", "буквы", "букв"))
      .arg(check.wanted)
      .arg(parts.join(QStringLiteral(", ")));
}

HiddenPlaces FindHiddenPlaces(const QString& text, const std::function<bool(double)>& going_on) {
  HiddenPlaces found;
  found.text = text;
  bukvoplet::find::SearchOptions options;
  options.languages = FindLanguages(&found.error);
  // The error has been filled in by FindLanguages, and the text is already set, so the caller can
  // still tell what was asked.
  if (options.languages.empty()) return found;
  const QByteArray utf8 = text.toUtf8();
  const auto size = static_cast<std::size_t>(utf8.size());
  bukvoplet::find::TextProgress progress;
  // An empty going_on leaves `progress` empty as well: a wrapper around it would throw when
  // called.
  if (going_on)
    progress = [&](std::uint64_t bytes) { return going_on(double(bytes) / double(size)); };
  // The search gets a view of utf8, which therefore has to live until the call returns.
  bukvoplet::find::SearchResult result = bukvoplet::find::SearchText(
      std::string_view(utf8.constData(), size), std::string(), options, progress);
  found.places = std::move(result.places);
  found.stopped = result.stopped;
  return found;
}
