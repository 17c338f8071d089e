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

std::string Input::ReadAll(const std::function<void(Holds)>& begin,
                           const std::function<void(std::string_view)>& take,
                           std::optional<input::Encoding> inside) {
  std::vector<char> in(kChunk);
  bool ended = false;
  const auto read_more = [&]() -> std::string_view {
    for (;;) {
      const ssize_t n = read(fd_, in.data(), in.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(name_, errno);
      }
      if (n == 0) ended = true;
      return {in.data(), static_cast<std::size_t>(n)};
    }
  };
  std::string head;
  while (!ended && head.size() < input::kHeadBytes) head.append(read_more());
  input::ReadOptions options;
  options.encoding = inside;
  const input::TextHead told = input::ReadTextHead(head, ended, options);
  const bool utf16 =
      told.encoding == input::Encoding::Utf16le || told.encoding == input::Encoding::Utf16be;
  if (told.text && !utf16) {
    begin(Holds::Bytes);
    take(head);
    while (!ended) take(read_more());
    return {};
  }
  std::string bytes = std::move(head);
  while (!ended) bytes.append(read_more());
  input::ReadResult result;
  std::vector<input::Text> texts = input::TextsOfBytes(bytes, options, &result);
  bytes = std::string();
  std::string whole;
  for (input::Text& t : texts) {  // each held once
    if (whole.empty())
      whole = std::move(t.utf8);
    else
      input::AppendText(whole, t.utf8);
    t.utf8 = std::string();
  }
  begin(Holds::Utf8);
  for (std::size_t at = 0; at < whole.size(); at += kChunk)
    take(std::string_view(whole).substr(at, kChunk));
  switch (result.outcome) {
    case input::ReadResult::Outcome::Read:
      return {};
    case input::ReadResult::Outcome::Binary:
      return "not a text";
    case input::ReadResult::Outcome::Failed:
      break;
  }
  return result.error;
}

}  // namespace bukvoplet::cli
