// SPDX-License-Identifier: MIT
// What every mode of bukvoplet-cli reads and writes by.
#ifndef BUKVOPLET_CLI_IO_H
#define BUKVOPLET_CLI_IO_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bukvoplet/read.h"

namespace bukvoplet::cli {

// Input is read, and output written, this many bytes at a time.
inline constexpr std::size_t kChunk = 1 << 20;

// Writes `text` to standard error, all of it. Nothing sensible is left to
// do if even this fails, so a failure is let go.
void Say(const std::string& text);

// Names `name` and the system's error `error` on standard error, and ends
// the program with `status`.
[[noreturn]] void Fail(const std::string& name, int error, int status = 1);

// Writes all of `data` to standard output. When the reader has gone (a
// closed pipe) the program ends quietly; on any other failure it says so;
// either way with `status`.
void WriteAll(std::string_view data, int status = 1);

// The input a mode reads: a file named on the command line, or standard
// input ("-"). Opened when made, or the program ends; closed once, when
// gone (standard input is left open).
class Input {
 public:
  explicit Input(const std::string& file);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  const std::string& name() const { return name_; }  // as messages call it, escaped

  // What the input holds, as its first bytes tell.
  enum class Holds {
    Bytes,  // a plain text: its bytes as they are, in the encoding the mode is told
    Utf8,   // compressed, a zip, a book or UTF-16: the text inside, in UTF-8
  };

  // Reads to the end: tells `begin` what the input holds, then gives `take`
  // each chunk. A plain text in UTF-8 or a single-byte encoding comes byte
  // for byte, as it is; anything else is read as `find` reads a file, its
  // texts one after another (input::AppendText), in `inside` if given, else
  // told as `find` tells it, and held whole. Ends the program on a failure
  // to read the input; a failure to read what is inside it (a file cut
  // short) is returned, once what could be read has gone to `take`.
  std::string ReadAll(const std::function<void(Holds)>& begin,
                      const std::function<void(std::string_view)>& take,
                      std::optional<input::Encoding> inside);

 private:
  int fd_;
  std::string name_;
};

}  // namespace bukvoplet::cli

#endif  // BUKVOPLET_CLI_IO_H
