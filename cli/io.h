// SPDX-License-Identifier: MIT
// What every mode of bukvoplet-cli reads and writes by.
#ifndef BUKVOPLET_CLI_IO_H
#define BUKVOPLET_CLI_IO_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

  // Reads to the end, giving `take` each chunk; ends the program on a
  // failure to read.
  void ReadAll(const std::function<void(std::string_view)>& take);

 private:
  int fd_;
  std::string name_;
};

}  // namespace bukvoplet::cli

#endif  // BUKVOPLET_CLI_IO_H
