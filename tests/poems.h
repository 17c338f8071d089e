// SPDX-License-Identifier: MIT
// The public-domain poems the tests read, in tests/poems/ (its README names
// them and their sources).
#ifndef BUKVOPLET_TESTS_POEMS_H
#define BUKVOPLET_TESTS_POEMS_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Where the poem `name` is.
inline std::string PoemPath(const std::string& name) {
  return std::string(BUKVOPLET_POEMS) + "/" + name;
}

// The bytes of the poem `name`. Throws when it cannot be read, so that no
// test runs on an empty text by mistake.
inline std::string ReadPoem(const std::string& name) {
  std::ifstream in(PoemPath(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || text.str().empty()) throw std::runtime_error("cannot read the poem " + PoemPath(name));
  return text.str();
}

// `poem` with the first occurrence of each `from` replaced by its `to`
// (a misprint, a look-alike letter). Throws when one is not in it, so that
// no test runs on the poem unchanged by mistake.
inline std::string Replaced(std::string poem,
                            const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [from, to] : changes) {
    const std::size_t at = poem.find(from);
    if (at == std::string::npos) throw std::runtime_error("no '" + from + "' in the poem");
    poem.replace(at, from.size(), to);
  }
  return poem;
}

}  // namespace testing_support

#endif  // BUKVOPLET_TESTS_POEMS_H
