// SPDX-License-Identifier: MIT
#include "blank_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "io.h"

namespace bukvoplet::cli {

TemporaryBlankStore::TemporaryBlankStore(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = tmp && *tmp ? tmp : "/tmp";
  }
}

TemporaryBlankStore::~TemporaryBlankStore() {
  if (fd_ >= 0) close(fd_);
}

bool TemporaryBlankStore::Refuse(int error) {
  if (!warned_)
    Say("bukvoplet-cli: warning: a long run of blanks is held in memory, as a temporary file in " +
        folder_ + " could not take it: " + std::strerror(error) + "\n");
  warned_ = true;
  return false;
}

bool TemporaryBlankStore::Open() {
  if (fd_ >= 0) return true;
  // A file without a name, gone with the program; where the file system
  // cannot make one, a named one, unlinked at once.
  fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return true;
  std::string path = folder_ + "/bukvoplet-blanks-XXXXXX";
  fd_ = mkostemp(path.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  unlink(path.c_str());
  return true;
}

bool TemporaryBlankStore::Append(const char* p, std::size_t n) {
  if (!Open()) return Refuse(errno);
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = pwrite(fd_, p + done, n - done, static_cast<off_t>(size_ + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return Refuse(w < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(w);
  }
  size_ += n;
  return true;
}

void TemporaryBlankStore::Read(std::uint64_t at, char* p, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t r = pread(fd_, p + done, n - done, static_cast<off_t>(at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) Fail("temporary file in " + folder_, r < 0 ? errno : EIO);
    done += static_cast<std::size_t>(r);
  }
}

void TemporaryBlankStore::Clear() {
  // The disk it took is given back.
  if (fd_ >= 0 && size_ > 0 && ftruncate(fd_, 0) != 0) {
    close(fd_);  // a fresh file next time
    fd_ = -1;
  }
  size_ = 0;
}

}  // namespace bukvoplet::cli
