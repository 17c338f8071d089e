// SPDX-License-Identifier: MIT
// The finder of hidden acrostics, on arbitrary bytes.
//
// Input: one byte choosing the encoding, four bytes seeding the chunk sizes,
// then the text. The language models are small ones built here from a few
// words of each language, with text that holds every letter of the
// alphabet, so that runs of real words turn up often.
//
// Checked: no crash; every place found lies inside the text (its lines
// exist, the first not after the last); its letters are exactly the first
// (or last) letters of the lines from its first line to its last that hold
// a letter, as the line reader gives them on the whole text at once; its
// words spell those letters, lowercased and folded, with spaces between;
// its score is finite and not below the threshold; and places found in
// one direction of one file do not overlap.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bukvoplet/acrostic.h"
#include "bukvoplet/cp1251.h"
#include "bukvoplet/find.h"
#include "bukvoplet/find_build.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::find::Direction;
using bukvoplet::find::Found;
using bukvoplet::find::Language;

// Says which check failed before aborting, since the checks are many.
#define Check(ok)                                                           \
  do {                                                                      \
    if (!(ok)) {                                                            \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #ok); \
      std::abort();                                                         \
    }                                                                       \
  } while (false)

struct Model {
  std::string bytes;
  std::unique_ptr<Language> language;
};

Model Build(const char* name, const char* dic, const char* aff, const char* text) {
  Model m;
  m.bytes = bukvoplet::find::BuildModel(name, dic, aff, {text});
  std::string error;
  m.language = Language::FromBytes(m.bytes, &error);
  Check(m.language != nullptr);
  return m;
}

const std::vector<Model>& Models() {
  static const std::vector<Model> models = [] {
    std::vector<Model> v;
    v.push_back(Build("ru", "9\nкот/A\nдом/A\nанна\nахматова\nрека\nвремён\nнико\nлаю\nёж\n",
                      "SET UTF-8\nSFX A Y 2\nSFX A 0 а .\nSFX A 0 ом .\n",
                      "Съешь же ещё этих мягких французских булок, да выпей чаю. "
                      "Кот дом кота дома анна река времён"));
    v.push_back(Build("en", "6\nalice/S\npleasance\nliddell\ncat\nhome\nname\n",
                      "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n",
                      "The quick brown fox jumps over the lazy dog. Alice cat home name"));
    return v;
  }();
  return models;
}

// Lines in the text, ended by CR LF, a lone CR or a lone LF; a last line
// without a break counts too.
std::uint64_t CountLines(std::string_view text) {
  std::uint64_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      ++lines;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      ++lines;
    }
  }
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++lines;
  return lines;
}

std::string Utf8(std::string_view letter, Encoding encoding) {
  return encoding == Encoding::Cp1251 ? bukvoplet::Cp1251ToUtf8(letter) : std::string(letter);
}

// Every code point lowercased on its own, as utf8proc maps it.
std::string Lowercase(std::string_view letter) {
  std::string out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(letter.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(letter.size());
  while (left > 0) {
    utf8proc_int32_t c;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    Check(n > 0);  // the line reader gives whole, valid characters
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace

// A letter as the scanners hold it: its first 31 bytes at most, cut where
// a code point starts.
static std::string Held(const std::string& letter) {
  std::size_t n = std::min<std::size_t>(letter.size(), 31);
  while (n > 0 && n < letter.size() && (static_cast<unsigned char>(letter[n]) & 0xC0) == 0x80) --n;
  return letter.substr(0, n);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Encoding encoding = in.ConsumeBool() ? Encoding::Cp1251 : Encoding::Utf8;
  std::minstd_rand chunks(in.ConsumeIntegral<std::uint32_t>());
  const std::string text = in.ConsumeRemainingBytesAsString();

  // The letters of every line, read at once, by line number.
  std::map<std::uint64_t, bukvoplet::OwnedLineLetter> lines;
  for (auto& l : bukvoplet::ReadLineLetters(text, encoding)) lines[l.line] = std::move(l);
  const std::uint64_t line_count = CountLines(text);

  for (const Model& model : Models()) {
    std::vector<Found> found[2];
    bukvoplet::find::TextScanner scanner({model.language.get()}, [&found](Found&& f) {
      found[f.direction == Direction::First ? 0 : 1].push_back(std::move(f));
    });
    bukvoplet::LineLetters reader(encoding, 0, true);
    auto sink = [&](const bukvoplet::LineLetter& l) {
      const std::string first = Utf8(l.first, encoding), last = Utf8(l.last, encoding);
      const std::string first_read = Utf8(l.first_read, encoding),
                        last_read = Utf8(l.last_read, encoding),
                        apart_word = Utf8(l.apart_word, encoding);
      scanner.Add({l.line,
                   first,
                   last,
                   {l.marked, l.letters, l.blank_before, l.indent},
                   first_read,
                   last_read,
                   apart_word});
    };
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t n = std::min<std::size_t>(text.size() - at, 1 + chunks() % 64);
      reader.Feed(std::string_view(text).substr(at, n), sink);
      at += n;
    }
    reader.Finish(sink);
    scanner.Finish();

    for (int side = 0; side < 2; ++side) {
      std::uint64_t previous_last = 0;
      for (const Found& f : found[side]) {
        Check(f.direction == (side == 0 ? Direction::First : Direction::Last));
        Check(1 <= f.first_line && f.first_line <= f.last_line && f.last_line <= line_count);
        Check(lines.count(f.first_line) == 1 && lines.count(f.last_line) == 1);
        Check(std::isfinite(f.score) && f.score >= bukvoplet::find::ScanOptions{}.min_score);
        Check(f.first_line > previous_last);
        previous_last = f.last_line;
        // The letters of the lines in the range as written, and as read (a
        // Latin look-alike in a Cyrillic word as the Cyrillic letter),
        // lowercased: the words.
        std::string letters, lowered;
        for (auto it = lines.lower_bound(f.first_line);
             it != lines.end() && it->first <= f.last_line; ++it) {
          const std::string letter =
              Held(Utf8(side == 0 ? it->second.first : it->second.last, encoding));
          const std::string read =
              Held(Utf8(side == 0 ? it->second.first_read : it->second.last_read, encoding));
          letters += letter;
          Check(model.language->LetterOf(read) >= 0);
          lowered += Lowercase(read);
        }
        Check(letters == f.letters);
        std::string words = f.words;
        std::erase(words, ' ');
        Check(words == lowered);
      }
    }
  }
  return 0;
}
