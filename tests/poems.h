// SPDX-License-Identifier: MIT
// The public-domain poems the tests read, in tests/poems/ (its README names
// them and their sources).
#ifndef BUKVOPLET_TESTS_POEMS_H
#define BUKVOPLET_TESTS_POEMS_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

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

}  // namespace testing_support

#endif  // BUKVOPLET_TESTS_POEMS_H
