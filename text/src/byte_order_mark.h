// SPDX-License-Identifier: MIT
// The byte-order mark (EF BB BF) that may open the input: UTF-8's
// signature, which a reader passes over in whatever encoding it reads. It may come split across
// chunks, so its first bytes are held until the rest shows whether they are the mark or text.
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

  // Hands `chunk` on to read(bytes) as text, in one or two calls: what may
  // be the mark at the start of the input is passed over, and bytes of
  // earlier chunks that turned out to be text are read before the rest.
  template <class R>
  void Feed(std::string_view chunk, R&& read) {
    if (open_) {
      std::string_view held;
      chunk = Take(chunk, held);
      read(held);
    }
    read(chunk);
  }

  // The input has ended: bytes still held, if the mark was being looked
  // at, are text, and go to read(bytes).
  template <class R>
  void Finish(R&& read) {
    if (open_) read(Flush());
  }

  // An offset in the text read as an offset in the input, which counts the
  // mark passed over; a negative one (none) stays as it is.
  std::int64_t Offset(std::int64_t at) const { return at < 0 ? at : at + skipped_; }

 private:
  // Takes from the start of `chunk` what may be the mark (only while
  // open_). Returns the rest of the chunk, which is text; `held` is set to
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

  // What was held is text.
  std::string_view Flush() {
    open_ = false;
    return Held();
  }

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
