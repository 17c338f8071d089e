// SPDX-License-Identifier: MIT
// What every mode of bukvoplet-cli reads and writes by.
#ifndef BUKVOPLET_CLI_IO_H
#define BUKVOPLET_CLI_IO_H

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace bukvoplet::cli {

// Input is read, and output written, this many bytes at a time.
inline constexpr std::size_t kChunk = 1 << 20;

// Writes `text` to standard error, all of it. Nothing sensible is left to
// do if even this fails, so a failure is let go.
inline void Say(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace bukvoplet::cli

#endif  // BUKVOPLET_CLI_IO_H
