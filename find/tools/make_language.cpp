// SPDX-License-Identifier: MIT
// Writes the finder's model of a language, from a hunspell dictionary and
// text of that language:
//   make_language NAME OUT DICT.dic DICT.aff TEXT...
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bukvoplet/find_build.h"
#include "read_file.h"

using bukvoplet::find::tools::ReadFile;

int main(int argc, char** argv) try {
  if (argc < 6) throw std::runtime_error("usage: make_language NAME OUT DICT.dic DICT.aff TEXT...");
  const std::string out_path = argv[2];
  const std::string dic = ReadFile(argv[3]), aff = ReadFile(argv[4]);
  std::vector<std::string> texts;
  for (int i = 5; i < argc; ++i) texts.push_back(ReadFile(argv[i]));
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  bukvoplet::find::BuildStats st;
  std::string model = bukvoplet::find::BuildModel(argv[1], dic, aff, views, &st);
  bukvoplet::find::ChanceTable tables[2][bukvoplet::find::kRunClasses];
  bukvoplet::find::Calibrate(model, tables);
  const std::string tmp = out_path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out.write(model.data(), static_cast<std::streamsize>(model.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0)
    throw std::runtime_error("cannot write " + out_path);
  std::cerr << "make_language: " << argv[1] << ": " << st.letters << " letters, " << st.forms
            << " dictionary forms, " << st.words << " words, " << st.nodes << " trie nodes, "
            << st.text_words << " words of text, " << model.size() << " bytes\n";
  // Chance places per line as good as a few points of each class.
  using bukvoplet::find::kChanceFrom, bukvoplet::find::kChanceStep;
  for (int d = 0; d < 2; ++d)
    for (std::size_t c = 0; c < bukvoplet::find::kRunClasses; ++c) {
      std::cerr << "make_language: " << argv[1] << ": " << (d == 0 ? "first" : "last")
                << " letters, " << (c == 0 ? "short runs, letters' score" : "long runs, score");
      for (const int x : c == 0 ? std::vector<int>{4, 8, 12, 16} : std::vector<int>{8, 12, 16, 20})
        std::cerr << " " << x << ": "
                  << std::exp(tables[d][c].log_rate[static_cast<std::size_t>((x - kChanceFrom[c]) /
                                                                             kChanceStep[c])]);
      std::cerr << " places a line; exp(-" << tables[d][c].slope << " a nat) from "
                << tables[d][c].threshold << "\n";
    }
  return 0;
} catch (const std::exception& e) {
  std::cerr << "make_language: " << e.what() << "\n";
  return 1;
}
