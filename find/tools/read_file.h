// SPDX-License-Identifier: MIT
// The finder's build tools read their input files whole.
#ifndef BUKVOPLET_FIND_TOOLS_READ_FILE_H
#define BUKVOPLET_FIND_TOOLS_READ_FILE_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bukvoplet::find::tools {

// The bytes of the file at `path`; throws, naming it, when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace bukvoplet::find::tools

#endif  // BUKVOPLET_FIND_TOOLS_READ_FILE_H
