// SPDX-License-Identifier: MIT
// The letters read down the lines, on arbitrary bytes, in every encoding.
//
// Input: one byte choosing the encoding and N (the letter asked for), four
// bytes seeding the chunk sizes, then the text.
//
// Checked: the reader, fed the whole text and fed it in chunks of any size,
// gives what the literal line reader (text/reference/line_letters.h) gives:
// one entry per line that holds a letter, with its number, its first, last
// and N-th letter, its count of letters and whether more than blanks stands
// before the first. LettersOf gives every line's letters in turn, and each
// letter's key is the key of itself. Asked to pass over a byte-order mark
// at the start, the reader fed in chunks gives what the literal reader
// gives on the text after it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "line_letters.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::OwnedLineLetter;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<OwnedLineLetter> ReadInChunks(std::string_view text, Encoding encoding, std::size_t nth,
                                          std::uint32_t seed, bool skip_mark = false) {
  std::vector<OwnedLineLetter> lines;
  const bukvoplet::LineLetters::Sink sink = [&](const bukvoplet::LineLetter& l) {
    lines.push_back(bukvoplet::OwnedLineLetter::Of(l));
  };
  bukvoplet::LineLetters reader(encoding, nth, true);
  if (skip_mark) reader.SkipByteOrderMark();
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
  // 0: none asked; 6: down the diagonal.
  const std::size_t nth = (how / 3) % 7 == 6 ? bukvoplet::LineLetters::kDiagonal : (how / 3) % 7;
  const std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::vector<OwnedLineLetter> expected = oracle::ReadLineLetters(text, encoding, nth);
  Check(bukvoplet::ReadLineLetters(text, encoding, nth) == expected);
  Check(ReadInChunks(text, encoding, nth, seed) == expected);
  std::string_view body = text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  Check(ReadInChunks(text, encoding, nth, seed, true) ==
        (body.size() == text.size() ? expected : oracle::ReadLineLetters(body, encoding, nth)));

  std::vector<std::string> every_letter;
  for (const std::string_view line : oracle::SplitLines(text))
    for (std::string& letter : oracle::LettersOfLine(line, encoding))
      every_letter.push_back(std::move(letter));
  Check(bukvoplet::LettersOf(text, encoding) == every_letter);
  // A key is its own key (the first few letters: keys are slow to make).
  for (std::size_t i = 0; i < every_letter.size() && i < 16; ++i) {
    const std::string key = bukvoplet::LetterKey(every_letter[i], encoding);
    Check(!key.empty() && bukvoplet::LetterKey(key, Encoding::Utf8) == key);
  }
  return 0;
}
