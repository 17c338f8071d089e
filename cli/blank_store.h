// SPDX-License-Identifier: MIT
// Where a long run of blanks behind a word waits until the input shows
// whether it is trailing: an unnamed temporary file, made when first needed,
// so that the views' memory stays bounded however long the run.
#ifndef BUKVOPLET_CLI_BLANK_STORE_H
#define BUKVOPLET_CLI_BLANK_STORE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "bukvoplet/text.h"

namespace bukvoplet::cli {

// Of a run, this many bytes are held in memory; the rest go to the file.
inline constexpr std::size_t kBlanksInMemory = std::size_t{8} << 20;

class TemporaryBlankStore final : public BlankStore {
 public:
  // In `folder`; by default $TMPDIR, or else /tmp.
  explicit TemporaryBlankStore(std::string folder = {});
  ~TemporaryBlankStore() override;
  TemporaryBlankStore(const TemporaryBlankStore&) = delete;
  TemporaryBlankStore& operator=(const TemporaryBlankStore&) = delete;

  // False, with a warning the first time, when the file cannot be made or
  // written (a full disk): the run is then held in memory.
  bool Append(const char* p, std::size_t n) override;
  // Ends the program with a message if the file cannot be read back.
  void Read(std::uint64_t at, char* p, std::size_t n) override;
  void Clear() override;

 private:
  bool Open();
  bool Refuse(int error);

  std::string folder_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool warned_ = false;
};

}  // namespace bukvoplet::cli

#endif  // BUKVOPLET_CLI_BLANK_STORE_H
