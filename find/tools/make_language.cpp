// SPDX-License-Identifier: MIT
// Writes the finder's model of a language, from a hunspell dictionary and
// text of that language:
//   make_language NAME OUT DICT.dic DICT.aff TEXT...
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bukvoplet/find_build.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 6) throw std::runtime_error("usage: make_language NAME OUT DICT.dic DICT.aff TEXT...");
  const std::string out_path = argv[2];
  const std::string dic = ReadFile(argv[3]), aff = ReadFile(argv[4]);
  std::vector<std::string> texts;
  for (int i = 5; i < argc; ++i) texts.push_back(ReadFile(argv[i]));
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  bukvoplet::find::BuildStats st;
  std::string model = bukvoplet::find::BuildModel(argv[1], dic, aff, views, &st);
  bukvoplet::find::Tail tails[2];
  std::vector<float> short_chance[2];
  bukvoplet::find::Calibrate(model, tails, short_chance);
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
  using bukvoplet::find::kShortFrom, bukvoplet::find::kShortStep;
  for (int d = 0; d < 2; ++d) {
    const char* side = d == 0 ? "first" : "last";
    std::cerr << "make_language: " << argv[1] << ": " << side
              << " letters, long runs: by chance exp(" << tails[d].log_rate << " - "
              << tails[d].slope << " s) places a line scoring s or more (fitted above "
              << tails[d].threshold << ")\n";
    std::cerr << "make_language: " << argv[1] << ": " << side
              << " letters, short runs: by chance, a line's run of three or four reads x nats "
                 "better than chance:";
    for (int x = 0; x <= 12; x += 4)
      std::cerr << " x = " << x << ": "
                << std::exp(
                       short_chance[d][static_cast<std::size_t>((x - kShortFrom) / kShortStep)]);
    std::cerr << "\n";
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << "make_language: " << e.what() << "\n";
  return 1;
}
