// SPDX-License-Identifier: MIT
// Builds the finder's language model (bukvoplet/find.h) from a hunspell
// dictionary and text of the language.
#ifndef BUKVOPLET_FIND_BUILD_H
#define BUKVOPLET_FIND_BUILD_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bukvoplet::find {

struct BuildStats {
  std::size_t letters = 0, forms = 0, words = 0, nodes = 0, text_words = 0;
};

// Returns the bytes of the model, for Language::FromBytes. `dic` and `aff`
// are the two files of a hunspell dictionary (UTF-8, one-character flags),
// `texts` plain text in the language. Throws std::runtime_error when they
// cannot make a model.
std::string BuildModel(std::string_view name, std::string_view dic, std::string_view aff,
                       const std::vector<std::string_view>& texts, BuildStats* stats = nullptr);

}  // namespace bukvoplet::find

#endif  // BUKVOPLET_FIND_BUILD_H
