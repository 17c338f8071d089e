// SPDX-License-Identifier: MIT
// The letters read down the lines, on arbitrary bytes, in every encoding.
//
// Input: one byte choosing the encoding and N (the letter asked for), four
// bytes seeding the chunk sizes, then the text.
//
// Checked: fed in chunks of any size, the reader gives what it gives on the
// whole text at once; it gives at most one entry per line, in increasing
// line order; each letter it gives is a letter character of its own line,
// found here by splitting the text into lines and characters afresh (with
// utf8proc decoding and breaking them), and is that line's first, last and
// N-th letter; a line that holds no letter gives nothing. LettersOf gives
// every line's letters in turn, and each letter's key is the key of itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/cp1251.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::OwnedLineLetter;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsLetter(utf8proc_int32_t cp) {
  const utf8proc_category_t c = utf8proc_category(cp);
  return c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_LO;
}

// The letters of one line (no CR or LF in it), found on their own.
std::vector<std::string_view> LineLettersAfresh(std::string_view line, Encoding encoding) {
  std::vector<std::string_view> letters;
  if (encoding == Encoding::Cp1251) {
    for (std::size_t i = 0; i < line.size(); ++i)
      if (IsLetter(static_cast<utf8proc_int32_t>(
              bukvoplet::Cp1251ToCodePoint(static_cast<unsigned char>(line[i])))))
        letters.push_back(line.substr(i, 1));
    return letters;
  }
  // Characters: [begin, end) byte ranges, with whether each is a letter.
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(line.data());
  const auto* const end = p + line.size();
  std::size_t start = 0;
  bool open = false, letter = false;
  utf8proc_int32_t last = 0, state = 0;
  auto close = [&](std::size_t at) {
    if (open && letter) letters.push_back(line.substr(start, at - start));
    open = false;
  };
  for (const auto* q = p; q < end;) {
    const std::size_t at = static_cast<std::size_t>(q - p);
    utf8proc_int32_t cp;
    const utf8proc_ssize_t n = utf8proc_iterate(q, end - q, &cp);
    if (n < 0) {
      // Not valid UTF-8: a lone surrogate in WTF-8 is three bytes, anything
      // else one byte; either is a character of its own and no letter.
      const bool surrogate = encoding == Encoding::Wtf8 && end - q >= 3 && q[0] == 0xED &&
                             q[1] >= 0xA0 && q[1] <= 0xBF && q[2] >= 0x80 && q[2] <= 0xBF;
      close(at);
      q += surrogate ? 3 : 1;
      continue;
    }
    if (!open || utf8proc_grapheme_break_stateful(last, cp, &state)) {
      close(at);
      if (!open) state = 0;
      open = true;
      start = at;
      letter = IsLetter(cp);
    }
    last = cp;
    q += n;
  }
  close(line.size());
  return letters;
}

std::vector<OwnedLineLetter> ReadInChunks(std::string_view text, Encoding encoding, std::size_t nth,
                                          std::uint32_t seed) {
  std::vector<OwnedLineLetter> lines;
  const bukvoplet::LineLetters::Sink sink = [&](const bukvoplet::LineLetter& l) {
    lines.push_back({l.line, std::string(l.first), std::string(l.last), std::string(l.nth),
                     l.marked, l.letters, l.blank_before});
  };
  bukvoplet::LineLetters reader(encoding, nth, true);
  std::minstd_rand rng(seed | 1);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = rng() % (std::size_t{1} << (rng() % 12));
    reader.Feed(text.substr(at, n), sink);
    at += n;
  }
  reader.Finish(sink);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint8_t how = in.ConsumeIntegral<std::uint8_t>();
  const Encoding encoding = how % 3 == 0   ? Encoding::Utf8
                            : how % 3 == 1 ? Encoding::Wtf8
                                           : Encoding::Cp1251;
  const std::size_t nth = (how / 3) % 6;  // 0: none asked
  const std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::vector<OwnedLineLetter> whole = bukvoplet::ReadLineLetters(text, encoding, nth);
  Check(ReadInChunks(text, encoding, nth, seed) == whole);

  // Split into lines afresh: CR LF, CR and LF each end one.
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(std::string_view(text).substr(begin, i - begin));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  lines.push_back(std::string_view(text).substr(begin));

  std::vector<std::string_view> every_letter;
  std::size_t next = 0;  // the entry of `whole` that the next line with a letter must give
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::vector<std::string_view> letters = LineLettersAfresh(lines[l], encoding);
    every_letter.insert(every_letter.end(), letters.begin(), letters.end());
    if (letters.empty()) continue;
    Check(next < whole.size());
    const OwnedLineLetter& got = whole[next++];
    Check(got.line == l + 1);
    Check(got.first == letters.front());
    Check(got.last == letters.back());
    Check(got.letters == letters.size());
    Check(got.nth == (nth > 0 && nth <= letters.size() ? letters[nth - 1] : std::string_view()));
    Check(lines[l].find(got.last) != std::string_view::npos);
    // Before the first letter: where that is all ASCII, the line is marked
    // exactly when it holds more than blanks (spaces and controls).
    const std::string_view before = lines[l].substr(0, lines[l].find(got.first));
    if (std::all_of(before.begin(), before.end(), [](char c) { return (c & 0x80) == 0; }))
      Check(got.marked ==
            std::any_of(before.begin(), before.end(), [](char c) { return c > ' ' && c < 0x7F; }));
  }
  Check(next == whole.size());  // nothing from a line without letters, nothing twice

  const std::vector<std::string> all = bukvoplet::LettersOf(text, encoding);
  Check(std::equal(all.begin(), all.end(), every_letter.begin(), every_letter.end()));
  // A key is its own key (the first few letters: keys are slow to make).
  for (std::size_t i = 0; i < every_letter.size() && i < 16; ++i) {
    const std::string key = bukvoplet::LetterKey(every_letter[i], encoding);
    Check(!key.empty() && bukvoplet::LetterKey(key, Encoding::Utf8) == key);
  }
  return 0;
}
