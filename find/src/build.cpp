// SPDX-License-Identifier: MIT
// Builds the finder's model of a language (bukvoplet/find.h) from a hunspell
// dictionary and plain text of that language.
//
// The dictionary's stems are expanded with the affix rules of the .aff file
// (prefixes, suffixes and their cross products; continuation classes and
// compounding are not followed). The alphabet is the set of letters, folded
// (lowercase, marks stripped), that make up the dictionary's words. Words
// spelled in all capitals (abbreviations) are left out, in the dictionary
// and in the text, and so are the text's codes and placeholders. The text
// gives the word frequencies, the letter 4-gram model and the frequency of
// the letters that start and end words.
#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bukvoplet/find.h"
#include "bukvoplet/find_build.h"
#include "bukvoplet/unicode.h"

namespace bukvoplet::find {

namespace {

using unicode::FoldLetter;
using unicode::IsLetter;
using unicode::IsMark;

std::u32string Decode(std::string_view s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t c;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0) {
      c = 0xFFFD;
      n = 1;
    }
    out.push_back(static_cast<char32_t>(c));
    p += n;
    left -= n;
  }
  return out;
}

[[noreturn]] void Die(const std::string& message) { throw std::runtime_error(message); }

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream s(line);
  std::string f;
  while (s >> f) out.push_back(f);
  return out;
}

// One element of an affix condition: a set of code points, or its complement.
struct CondElem {
  bool any = false, negated = false;
  std::u32string set;
  bool Matches(char32_t c) const {
    if (any) return true;
    const bool in = set.find(c) != std::u32string::npos;
    return in != negated;
  }
};

struct Affix {
  std::u32string strip, add;
  std::vector<CondElem> cond;
};

struct AffixClass {
  bool prefix = false, cross = false;
  std::vector<Affix> rules;
};

std::vector<CondElem> ParseCondition(const std::u32string& c) {
  std::vector<CondElem> out;
  if (c == U".") return out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    CondElem e;
    if (c[i] == U'.') {
      e.any = true;
    } else if (c[i] == U'[') {
      std::size_t j = i + 1;
      if (j < c.size() && c[j] == U'^') {
        e.negated = true;
        ++j;
      }
      while (j < c.size() && c[j] != U']') e.set.push_back(c[j++]);
      i = j;
    } else {
      e.set.push_back(c[i]);
    }
    out.push_back(std::move(e));
  }
  return out;
}

struct Affixes {
  std::map<char32_t, AffixClass> classes;
  char32_t only_in_compound = 0, need_affix = 0, forbidden = 0;
};

Affixes ReadAffixes(std::string_view aff) {
  Affixes a;
  std::istringstream in{std::string(aff)};
  std::string line;
  while (std::getline(in, line)) {
    const auto f = Fields(line);
    if (f.empty()) continue;
    if (f[0] == "FLAG") Die("only one-character affix flags are read");
    if (f[0] == "ONLYINCOMPOUND" && f.size() > 1) a.only_in_compound = Decode(f[1])[0];
    if (f[0] == "NEEDAFFIX" && f.size() > 1) a.need_affix = Decode(f[1])[0];
    if (f[0] == "FORBIDDENWORD" && f.size() > 1) a.forbidden = Decode(f[1])[0];
    if ((f[0] != "PFX" && f[0] != "SFX") || f.size() < 4) continue;
    const char32_t flag = Decode(f[1])[0];
    AffixClass& cls = a.classes[flag];
    if (f.size() == 4) {  // the class's header
      cls.prefix = f[0] == "PFX";
      cls.cross = f[2] == "Y";
      continue;
    }
    Affix r;
    if (f[2] != "0") r.strip = Decode(f[2]);
    std::string add = f[3];
    if (const auto slash = add.find('/'); slash != std::string::npos) add.resize(slash);
    if (add != "0") r.add = Decode(add);
    r.cond = ParseCondition(f.size() > 4 ? Decode(f[4]) : U".");
    cls.rules.push_back(std::move(r));
  }
  return a;
}

bool SuffixApplies(const Affix& r, const std::u32string& w) {
  if (w.size() < r.cond.size() || w.size() < r.strip.size()) return false;
  if (w.compare(w.size() - r.strip.size(), r.strip.size(), r.strip) != 0) return false;
  const std::size_t base = w.size() - r.cond.size();
  for (std::size_t i = 0; i < r.cond.size(); ++i)
    if (!r.cond[i].Matches(w[base + i])) return false;
  return true;
}

bool PrefixApplies(const Affix& r, const std::u32string& w) {
  if (w.size() < r.cond.size() || w.size() < r.strip.size()) return false;
  if (w.compare(0, r.strip.size(), r.strip) != 0) return false;
  for (std::size_t i = 0; i < r.cond.size(); ++i)
    if (!r.cond[i].Matches(w[i])) return false;
  return true;
}

// Every form of a stem with the flags it carries.
void Expand(const Affixes& a, const std::u32string& stem, const std::u32string& flags,
            std::vector<std::u32string>& out) {
  const bool need_affix = a.need_affix && flags.find(a.need_affix) != std::u32string::npos;
  if (!need_affix) out.push_back(stem);
  std::vector<const AffixClass*> cross_prefixes;
  for (char32_t f : flags) {
    auto it = a.classes.find(f);
    if (it != a.classes.end() && it->second.prefix && it->second.cross)
      cross_prefixes.push_back(&it->second);
  }
  for (char32_t f : flags) {
    auto it = a.classes.find(f);
    if (it == a.classes.end()) continue;
    const AffixClass& cls = it->second;
    for (const Affix& r : cls.rules) {
      if (cls.prefix) {
        if (!PrefixApplies(r, stem)) continue;
        out.push_back(r.add + stem.substr(r.strip.size()));
      } else {
        if (!SuffixApplies(r, stem)) continue;
        std::u32string form = stem.substr(0, stem.size() - r.strip.size()) + r.add;
        if (cls.cross) {
          for (const AffixClass* p : cross_prefixes)
            for (const Affix& pr : p->rules)
              if (PrefixApplies(pr, form)) out.push_back(pr.add + form.substr(pr.strip.size()));
        }
        out.push_back(std::move(form));
      }
    }
  }
}

struct Alphabet {
  std::vector<char32_t> letters;
  std::unordered_map<char32_t, int> index;
  // The letters of `word`, folded, or empty if one is not in the alphabet.
  bool Spell(const std::u32string& word, std::vector<std::uint8_t>& out) const {
    out.clear();
    for (char32_t c : word) {
      if (IsMark(c)) continue;
      auto it = index.find(FoldLetter(c));
      if (it == index.end()) return false;
      out.push_back(static_cast<std::uint8_t>(it->second));
    }
    return !out.empty();
  }
};

bool IsAbbreviation(const std::u32string& w) {
  if (w.size() < 2) return false;
  for (char32_t c : w)
    if (IsLetter(c) && !unicode::IsCapital(c)) return false;
  return true;
}

struct Trie {
  std::vector<std::uint32_t> mask, child;
  std::vector<float> cost;
};

// Lays the trie out breadth first, so that the children of a node follow
// each other and a child's index is its first sibling's plus its rank.
Trie BuildTrie(const std::vector<std::pair<std::vector<std::uint8_t>, float>>& words) {
  struct Range {
    std::size_t lo, hi, depth;
  };
  Trie t;
  std::vector<Range> queue{{0, words.size(), 0}};
  for (std::size_t q = 0; q < queue.size(); ++q) {
    Range r = queue[q];
    float cost = std::numeric_limits<float>::infinity();
    if (r.lo < r.hi && words[r.lo].first.size() == r.depth) cost = words[r.lo++].second;
    std::uint32_t mask = 0;
    const std::uint32_t first = static_cast<std::uint32_t>(queue.size());
    for (std::size_t i = r.lo; i < r.hi;) {
      const std::uint8_t c = words[i].first[r.depth];
      std::size_t j = i;
      while (j < r.hi && words[j].first[r.depth] == c) ++j;
      mask |= 1u << c;
      queue.push_back({i, j, r.depth + 1});
      i = j;
    }
    t.mask.push_back(mask);
    t.child.push_back(first);
    t.cost.push_back(cost);
  }
  return t;
}

}  // namespace

std::string BuildModel(std::string_view name, std::string_view dic, std::string_view aff,
                       const std::vector<std::string_view>& texts, BuildStats* stats) {
  const Affixes affixes = ReadAffixes(aff);

  // Stems and their forms.
  std::vector<std::u32string> forms;
  {
    std::istringstream in{std::string(dic)};
    std::string line;
    std::getline(in, line);  // the count
    while (std::getline(in, line)) {
      if (const auto tab = line.find_first_of("\t "); tab != std::string::npos) line.resize(tab);
      if (line.empty()) continue;
      std::u32string word = Decode(line), flags;
      if (const auto slash = word.find(U'/'); slash != std::u32string::npos) {
        flags = word.substr(slash + 1);
        word.resize(slash);
      }
      if (affixes.only_in_compound && flags.find(affixes.only_in_compound) != std::u32string::npos)
        continue;
      if (affixes.forbidden && flags.find(affixes.forbidden) != std::u32string::npos) continue;
      Expand(affixes, word, flags, forms);
    }
  }

  // The alphabet: folded letters that make up at least 1 in 10^4 letters of
  // the forms (stray foreign letters stay out).
  Alphabet alphabet;
  {
    std::unordered_map<char32_t, std::uint64_t> counts;
    std::uint64_t total = 0;
    for (const auto& w : forms)
      for (char32_t c : w)
        if (IsLetter(c)) {
          ++counts[FoldLetter(c)];
          ++total;
        }
    std::vector<std::pair<std::uint64_t, char32_t>> by_count;
    for (auto [c, n] : counts)
      if (n * 10000 >= total) by_count.push_back({n, c});
    std::sort(by_count.rbegin(), by_count.rend());
    if (by_count.size() > kMaxLetters) by_count.resize(kMaxLetters);
    for (auto [n, c] : by_count) alphabet.letters.push_back(c);
    std::sort(alphabet.letters.begin(), alphabet.letters.end());
    for (std::size_t i = 0; i < alphabet.letters.size(); ++i)
      alphabet.index[alphabet.letters[i]] = static_cast<int>(i);
  }
  const unsigned A = static_cast<unsigned>(alphabet.letters.size());
  const unsigned S = A + 1;  // symbols: the letters and the boundary

  // The text: word counts, letter 4-grams, first and last letters.
  std::map<std::vector<std::uint8_t>, std::uint64_t> text_counts;
  // Letter n-gram counts (n = 1..4, the boundary a symbol too): of words,
  // and apart from them, of names.
  struct Grams {
    std::vector<double> g4, g3, g2, g1;
    explicit Grams(unsigned S) : g4(S * S * S * S), g3(S * S * S), g2(S * S), g1(S) {}
  };
  Grams common(S), names(S);
  std::vector<double> first(A, 1.0), last(A, 1.0);  // add-one
  std::uint64_t tokens = 0;
  {
    std::vector<std::uint8_t> spelled;
    auto letters = [&](const std::vector<std::uint8_t>& spelled, Grams& g) {
      unsigned a = A, b = A, d = A;
      for (std::size_t i = 0; i <= spelled.size(); ++i) {
        const unsigned c = i < spelled.size() ? spelled[i] : A;
        g.g4[((a * S + b) * S + d) * S + c] += 1;
        g.g3[(b * S + d) * S + c] += 1;
        g.g2[d * S + c] += 1;
        g.g1[c] += 1;
        a = b;
        b = d;
        d = c;
      }
    };
    auto take = [&](const std::u32string& token) {
      if (!alphabet.Spell(token, spelled)) return;
      ++tokens;
      ++text_counts[spelled];
      first[spelled.front()] += 1;
      last[spelled.back()] += 1;
      letters(spelled, common);
    };
    // The letter model learns from the dictionary's forms too: they hold the
    // language's endings that a text of one field lacks; and its names (the
    // forms written with a capital) apart.
    for (const auto& w : forms)
      if (!IsAbbreviation(w) && alphabet.Spell(w, spelled))
        letters(spelled, unicode::IsCapital(w.front()) ? names : common);
    // Technical text is full of tokens that are not words: hexadecimal
    // numbers and identifiers ("0xffffffff", "x86", "utf8"), placeholders
    // ("YYYY", "AAAA") and host names ("www"). Their runs of one letter
    // would make such runs likely words; so a token that touches a digit or
    // an underscore, an abbreviation, or a token with a letter three times
    // running is not taken.
    auto code = [](char32_t c) {
      return c == U'_' ||
             utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ND;
    };
    auto tripled = [](const std::u32string& w) {
      for (std::size_t i = 2; i < w.size(); ++i)
        if (w[i] == w[i - 1] && w[i] == w[i - 2]) return true;
      return false;
    };
    for (std::string_view t : texts) {
      const std::u32string text = Decode(t);
      std::u32string token;
      bool after_code = false;  // the token follows a digit or an underscore
      char32_t previous = U' ';
      auto end = [&](bool before_code) {
        if (!after_code && !before_code && !IsAbbreviation(token) && !tripled(token)) take(token);
        token.clear();
      };
      for (char32_t c : text) {
        if (IsLetter(c) || (IsMark(c) && !token.empty())) {
          if (token.empty()) after_code = code(previous);
          token.push_back(c);
        } else if (!token.empty()) {
          end(code(c));
        }
        previous = c;
      }
      if (!token.empty()) end(false);
    }
  }
  if (tokens == 0) Die("no words of the alphabet in the text");

  // The letter 4-gram spells the words an acrostic holds that the dictionary
  // lacks, and those are mostly names: surnames, and names in the cases of
  // a dedication ("Бернеру", "Liddell"). So the dictionary's names weigh
  // as much in it as its other words and the text together.
  {
    constexpr double kNameShare = 0.5;
    const double name_letters = std::accumulate(names.g1.begin(), names.g1.end(), 0.0);
    const double common_letters = std::accumulate(common.g1.begin(), common.g1.end(), 0.0);
    const double weight =
        name_letters > 0 ? kNameShare / (1 - kNameShare) * common_letters / name_letters : 0;
    auto add = [weight](std::vector<double>& to, const std::vector<double>& from) {
      for (std::size_t i = 0; i < to.size(); ++i) to[i] += weight * from[i];
    };
    add(common.g4, names.g4);
    add(common.g3, names.g3);
    add(common.g2, names.g2);
    add(common.g1, names.g1);
  }
  const std::vector<double>&gram4 = common.g4, &gram3 = common.g3, &gram2 = common.g2,
        &gram1 = common.g1;

  // The letter 4-gram, each order smoothed towards the one below it (a
  // Dirichlet prior of weight kPrior), the lowest towards uniform. Learnt
  // from millions of forms, it is all but sure that three letters it has
  // seen thousands of times are never followed by a letter it has not seen
  // after them: "м" after "куз" cost 19.7 nats, and "Кузмину" 35 (22 by
  // chance). Names break such rules; so kPairShare of each letter's
  // probability comes from the letter before it alone.
  constexpr double kPrior = 3.0;
  constexpr double kPairShare = 0.15;
  std::vector<float> ngram(S * S * S * S);
  {
    auto total = [&](const std::vector<double>& g, std::size_t base) {
      double t = 0;
      for (unsigned c = 0; c < S; ++c) t += g[base + c];
      return t;
    };

    const double t1 = total(gram1, 0);
    for (unsigned a = 0; a < S; ++a)
      for (unsigned b = 0; b < S; ++b)
        for (unsigned d = 0; d < S; ++d) {
          const double t4 = total(gram4, ((a * S + b) * S + d) * S);
          const double t3 = total(gram3, (b * S + d) * S);
          const double t2 = total(gram2, d * S);
          for (unsigned c = 0; c < S; ++c) {
            const double p1 = (gram1[c] + 1.0) / (t1 + S);
            const double p2 = (gram2[d * S + c] + kPrior * p1) / (t2 + kPrior);
            const double p3 = (gram3[(b * S + d) * S + c] + kPrior * p2) / (t3 + kPrior);
            const double p4 = (gram4[((a * S + b) * S + d) * S + c] + kPrior * p3) / (t4 + kPrior);
            ngram[((a * S + b) * S + d) * S + c] =
                static_cast<float>(std::log((1 - kPairShare) * p4 + kPairShare * p2));
          }
        }
  }

  // The words: the dictionary's forms and the words the text uses at least
  // three times, each with its unigram probability, smoothed by one count.
  std::map<std::vector<std::uint8_t>, std::uint64_t> vocabulary;
  {
    std::vector<std::uint8_t> spelled;
    for (const auto& w : forms)
      if (!IsAbbreviation(w) && alphabet.Spell(w, spelled)) vocabulary.emplace(spelled, 0);
    for (const auto& [w, n] : text_counts)
      if (n >= 3 || vocabulary.count(w)) vocabulary[w] = n;
  }
  const double denominator = static_cast<double>(tokens) + static_cast<double>(vocabulary.size());
  std::vector<std::pair<std::vector<std::uint8_t>, float>> words;
  words.reserve(vocabulary.size());
  for (const auto& [w, n] : vocabulary)
    words.push_back(
        {w, static_cast<float>(-std::log((static_cast<double>(n) + 1.0) / denominator))});
  const Trie trie = BuildTrie(words);

  FileHeader h{};
  std::memcpy(h.magic, bukvoplet::find::kMagic, sizeof h.magic);
  std::memcpy(h.language, name.data(), std::min(name.size(), sizeof h.language - 1));
  h.letters = A;
  double first_total = 0, last_total = 0;
  for (unsigned c = 0; c < A; ++c) {
    first_total += first[c];
    last_total += last[c];
  }
  for (unsigned c = 0; c < A; ++c) {
    h.alphabet[c] = static_cast<std::uint32_t>(alphabet.letters[c]);
    h.chance_first[c] = static_cast<float>(std::log(first[c] / first_total));
    h.chance_last[c] = static_cast<float>(std::log(last[c] / last_total));
  }
  // Until Calibrate measures it: a place scoring s nats is e^-s likely.
  for (int d = 0; d < 2; ++d)
    for (std::size_t c = 0; c < kRunClasses; ++c) {
      h.chance_slope[d][c] = 1;
      for (std::size_t i = 0; i < kChancePoints; ++i)
        h.chance_log_rate[d][c][i] = static_cast<float>(-ChancePoint(c, i));
    }
  h.nodes = static_cast<std::uint32_t>(trie.mask.size());
  h.words = static_cast<std::uint32_t>(words.size());
  std::uint64_t at = sizeof h;
  auto place = [&at](std::uint64_t bytes) {
    const std::uint64_t here = at;
    at += (bytes + 7) / 8 * 8;
    return here;
  };
  h.ngram_offset = place(ngram.size() * sizeof(float));
  h.mask_offset = place(trie.mask.size() * 4);
  h.child_offset = place(trie.child.size() * 4);
  h.cost_offset = place(trie.cost.size() * 4);
  h.size = at;

  std::string blob(h.size, '\0');
  std::memcpy(blob.data(), &h, sizeof h);
  std::memcpy(blob.data() + h.ngram_offset, ngram.data(), ngram.size() * sizeof(float));
  std::memcpy(blob.data() + h.mask_offset, trie.mask.data(), trie.mask.size() * 4);
  std::memcpy(blob.data() + h.child_offset, trie.child.data(), trie.child.size() * 4);
  std::memcpy(blob.data() + h.cost_offset, trie.cost.data(), trie.cost.size() * 4);
  if (stats) {
    stats->letters = A;
    stats->forms = forms.size();
    stats->words = words.size();
    stats->nodes = trie.mask.size();
    stats->text_words = tokens;
  }
  return blob;
}

}  // namespace bukvoplet::find
