// SPDX-License-Identifier: MIT
// The byte-order mark that may open UTF-8 input: the encoding's signature,
// which a reader passes over. It may come split across chunks, so its first
// bytes are held until the rest shows whether they are the mark or text.
#ifndef BUKVOPLET_BYTE_ORDER_MARK_H
#define BUKVOPLET_BYTE_ORDER_MARK_H

#include <cstdint>
#include <string_view>

namespace bukvoplet::detail {

class ByteOrderMark {
 public:
  // Looking for the mark at the start of the input.
  ByteOrderMark() = default;
  // Not looking for one: every byte is text.
  static ByteOrderMark None() {
    ByteOrderMark m;
    m.open_ = false;
    return m;
  }

  // Whether the start of the input is still being looked at.
  bool Open() const { return open_; }

  // Takes from the start of `chunk` what may be the mark (only while
  // Open()). Returns the rest of the chunk, which is text; `held` is set to
  // bytes of earlier chunks that turned out to be text, to be read before it.
  std::string_view Take(std::string_view chunk, std::string_view& held) {
    held = {};
    while (!chunk.empty()) {
      if (static_cast<unsigned char>(chunk[0]) != kMark[got_]) {
        open_ = false;
        held = Held();
        return chunk;
      }
      chunk.remove_prefix(1);
      if (++got_ == sizeof kMark) {
        open_ = false;
        skipped_ = got_;
        got_ = 0;
        return chunk;
      }
    }
    return chunk;
  }

  // The input has ended while the mark was being looked at: what was held
  // is text.
  std::string_view Flush() {
    open_ = false;
    return Held();
  }

  // The bytes passed over: 3 after a mark, else 0.
  std::int64_t skipped() const { return skipped_; }

 private:
  static constexpr unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};

  std::string_view Held() const {
    return {reinterpret_cast<const char*>(kMark), static_cast<std::size_t>(got_)};
  }

  bool open_ = true;
  int got_ = 0;  // bytes of the mark seen so far
  std::int64_t skipped_ = 0;
};

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_BYTE_ORDER_MARK_H
