// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstring>

#include "bukvoplet/find.h"
#include "bukvoplet/unicode.h"
#include "code_points.h"
#include "scoring.h"

namespace bukvoplet::find {

// A letter is looked up folded: lowercased, without its marks, in today's
// spelling (і, ѣ, ѳ and ѵ as и, е, ф and и).
using unicode::FoldLetter;

std::unique_ptr<Language> Language::FromBytes(std::string_view data, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return nullptr;
  };
  if (data.size() < sizeof(FileHeader)) return fail("too short for a language model");
  if (reinterpret_cast<std::uintptr_t>(data.data()) % alignof(FileHeader) != 0)
    return fail("model data is not aligned");
  const auto* h = reinterpret_cast<const FileHeader*>(data.data());
  if (std::memcmp(h->magic, kMagic, sizeof kMagic) != 0) return fail("not a language model");
  if (h->size != data.size()) return fail("the language model is truncated or too long");
  if (h->letters == 0 || h->letters > kMaxLetters || h->nodes == 0)
    return fail("the language model is damaged");
  const std::uint64_t s = h->letters + 1;
  auto fits = [&](std::uint64_t offset, std::uint64_t bytes) {
    return offset % 4 == 0 && offset <= data.size() && bytes <= data.size() - offset;
  };
  if (!fits(h->ngram_offset, s * s * s * s * 4) || !fits(h->mask_offset, h->nodes * 4ull) ||
      !fits(h->child_offset, h->nodes * 4ull) || !fits(h->cost_offset, h->nodes * 4ull))
    return fail("the language model is damaged");

  std::unique_ptr<Language> l(new Language);
  l->header_ = h;
  l->name_.assign(h->language, strnlen(h->language, sizeof h->language));
  l->letters_ = h->letters;
  l->ngram_ = reinterpret_cast<const float*>(data.data() + h->ngram_offset);
  l->mask_ = reinterpret_cast<const std::uint32_t*>(data.data() + h->mask_offset);
  l->child_ = reinterpret_cast<const std::uint32_t*>(data.data() + h->child_offset);
  l->cost_ = reinterpret_cast<const float*>(data.data() + h->cost_offset);
  std::memset(l->ascii_or_cyrillic_, -1, sizeof l->ascii_or_cyrillic_);
  for (unsigned i = 0; i < l->letters_; ++i) l->alphabet_[i] = h->alphabet[i];
  for (char32_t c = 0; c < 0x500; ++c) {
    const char32_t f = FoldLetter(c);
    for (unsigned i = 0; i < l->letters_; ++i)
      if (l->alphabet_[i] == f) l->ascii_or_cyrillic_[c] = static_cast<std::int8_t>(i);
  }
  // A child index must stay inside the trie.
  for (std::uint32_t n = 0; n < h->nodes; ++n) {
    const unsigned kids = static_cast<unsigned>(__builtin_popcount(l->mask_[n]));
    if (kids == 0) continue;
    if ((l->mask_[n] >> l->letters_) != 0 || l->child_[n] == 0 || l->child_[n] >= h->nodes ||
        kids > h->nodes - l->child_[n])
      return fail("the language model is damaged");
  }
  return l;
}

int Language::LetterOfCodePoint(char32_t c) const {
  if (c < 0x500) return ascii_or_cyrillic_[c];
  const char32_t f = FoldLetter(c);
  for (unsigned i = 0; i < letters_; ++i)
    if (alphabet_[i] == f) return static_cast<int>(i);
  return -1;
}

int Language::LetterOf(std::string_view bytes) const {
  const std::int32_t c = FirstCodePoint(bytes);
  return c < 0 ? -1 : LetterOfCodePoint(static_cast<char32_t>(c));
}

double Language::ChancePerLine(Direction direction, std::size_t letters, double score,
                               double letters_score) const {
  const int d = direction == Direction::First ? 0 : 1;
  const std::size_t c = scoring::RunClass(letters);
  return scoring::ChanceOfPlace(header_->chance_log_rate[d][c],
                                static_cast<double>(header_->chance_slope[d][c]),
                                c == 0 ? letters_score : score, c);
}

float Language::WordCost(const std::vector<std::uint8_t>& letters) const {
  std::uint32_t node = kRoot;
  for (std::uint8_t c : letters) {
    if (c >= letters_) return INFINITY;
    node = Child(node, c);
    if (node == 0) return INFINITY;
  }
  return cost_[node];
}

}  // namespace bukvoplet::find
