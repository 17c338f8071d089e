// SPDX-License-Identifier: MIT
#include "io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "output.h"

namespace bukvoplet::cli {

void Say(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void Fail(const std::string& name, int error, int status) {
  Say("bukvoplet-cli: " + name + ": " + std::strerror(error) + "\n");
  std::exit(status);
}

void WriteAll(std::string_view data, int status) {
  while (!data.empty()) {
    const ssize_t n = write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) std::exit(status);  // the reader has gone: end quietly
      Fail("standard output", errno, status);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

Input::Input(const std::string& file) {
  // A reader that goes away ends us quietly, as it ends any filter.
  std::signal(SIGPIPE, SIG_DFL);
  if (file == "-") {
    fd_ = STDIN_FILENO;
    name_ = "standard input";
    return;
  }
  // Escaped as find writes names: a line feed in one makes no message of
  // its own.
  name_ = EscapeName(file);
  fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail(name_, errno);
}

Input::~Input() {
  if (fd_ != STDIN_FILENO) close(fd_);
}

void Input::ReadAll(const std::function<void(std::string_view)>& take) {
  std::vector<char> in(kChunk);
  for (;;) {
    const ssize_t n = read(fd_, in.data(), in.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(name_, errno);
    }
    if (n == 0) break;
    take(std::string_view(in.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace bukvoplet::cli
