// SPDX-License-Identifier: MIT
#include "subprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {

Result Run(const std::vector<std::string>& argv, const Options& options) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC)) throw std::runtime_error("pipe");
  // A pipe, or a pseudo-terminal with no newline translation, so that we
  // see the bytes as written.
  auto open_out = [](int ends[2], bool tty) {
    if (tty) {
      termios raw{};
      cfmakeraw(&raw);
      if (openpty(&ends[0], &ends[1], nullptr, &raw, nullptr)) throw std::runtime_error("pty");
      fcntl(ends[0], F_SETFD, FD_CLOEXEC);
      fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    } else if (pipe2(ends, O_CLOEXEC)) {
      throw std::runtime_error("pipe");
    }
  };
  open_out(out, options.stdout_tty);
  open_out(err, options.stderr_tty);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    if (!options.stdout_path.empty()) {
      const int fd = open(options.stdout_path.c_str(), O_WRONLY);
      dup2(fd, 1);
    } else {
      dup2(out[1], 1);
    }
    dup2(err[1], 2);
    signal(SIGPIPE, SIG_DFL);
    if (options.as_nobody && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  // Never block on input while the program waits for us to read its output.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);

  Result r;
  std::string pending = options.input;
  std::size_t pending_at = 0;
  bool input_open = true;
  bool out_open = true, err_open = true;
  char buf[1 << 16];
  while (out_open || err_open) {
    if (input_open && pending_at == pending.size() && options.produce) {
      pending = options.produce();
      pending_at = 0;
    }
    if (input_open && pending_at == pending.size()) {
      close(in[1]);
      input_open = false;
    }
    pollfd fds[3];
    int nfds = 0;
    const int out_slot = out_open ? nfds : -1;
    if (out_open) fds[nfds++] = {out[0], POLLIN, 0};
    const int err_slot = err_open ? nfds : -1;
    if (err_open) fds[nfds++] = {err[0], POLLIN, 0};
    const int in_slot = input_open ? nfds : -1;
    if (input_open) fds[nfds++] = {in[1], POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(nfds), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    if (in_slot >= 0 && fds[in_slot].revents) {
      const ssize_t n = write(in[1], pending.data() + pending_at, pending.size() - pending_at);
      if (n < 0 && errno == EAGAIN) {
        // Full for now.
      } else if (n < 0) {  // the program stopped reading
        close(in[1]);
        input_open = false;
      } else {
        pending_at += static_cast<std::size_t>(n);
      }
    }
    if (out_slot >= 0 && fds[out_slot].revents) {
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) {
        out_open = false;  // a pty reports EIO once the program is gone
      } else {
        r.out_bytes += static_cast<std::uint64_t>(n);
        if (options.keep_out) r.out.append(buf, static_cast<std::size_t>(n));
      }
    }
    if (err_slot >= 0 && fds[err_slot].revents) {
      const ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0)
        err_open = false;
      else
        r.err.append(buf, static_cast<std::size_t>(n));
    }
  }
  if (input_open) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.max_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace testing_support
