// SPDX-License-Identifier: MIT
// The run of blanks that may turn out to be trailing.
//
// A blank behind the text's first non-blank character is held until the
// input shows whether anything but blanks follows: then the blanks are
// placed after all, or, at the end of the input, they are trimmed. The run
// can be as long as the input, so it is held at about a byte a byte: bytes
// as they come, in blocks that are never copied as they grow, except that a
// long stretch that repeats a unit of 1, 2, 4 or 8 blanks (one blank, CR LF
// CR LF ..., indented empty lines "  \r\n  \r\n" ...) is held as a count.
// Given a store (Stream::SetBlankStore), it keeps only the first bytes in
// memory and the rest there, block by block, so that memory stays bounded
// however long the run.
#ifndef BUKVOPLET_HELD_BLANKS_H
#define BUKVOPLET_HELD_BLANKS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bukvoplet/text.h"

namespace bukvoplet::detail {

class HeldBlanks {
 public:
  bool empty() const { return size_ == 0; }

  // Beyond about `memory` bytes held as bytes, the blocks go to `store`
  // (null: all of them stay in memory).
  void SetStore(std::size_t memory, BlankStore* store) {
    store_ = store;
    kept_blocks_ = std::max<std::size_t>(1, memory / kBlock);
  }

  // Forgets the run, and gives back what a long one took.
  void Clear() {
    size_ = literal_ = 0;
    repeat_ = {};
    repeating_ = false;
    ForgetBack();
    block_ = nullptr;
    block_left_ = 0;
    if (stored_to_ > stored_from_) store_->Clear();
    stored_from_ = stored_to_ = 0;
    store_failed_ = false;
    scratch_.reset();
    if (blocks_.size() > 1) blocks_.resize(1);
    if (repeats_.capacity() > 64)
      std::vector<Repeat>().swap(repeats_);
    else
      repeats_.clear();
  }

  void Append(const unsigned char* p, std::size_t n) {
    size_ += n;
    const unsigned char* const end = p + n;
    while (end - p >= kBulk) {
      if (repeating_) {
        p = Repeating(p, end);
        continue;
      }
      p = Literals(p, end);
    }
    for (; p < end; ++p) {
      const unsigned char b = *p;
      if (repeating_) {
        if (b == repeat_.bytes[repeat_.length % kUnit]) {
          ++repeat_.length;
          continue;
        }
        EndRepeat();
      }
      Literal(b);
      // How many bytes in a row equal the byte kUnit before them.
      same_ = back_count_ >= kUnit && b == back_[back_count_ % kUnit] ? same_ + 1 : 0;
      back_[back_count_ % kUnit] = b;
      ++back_count_;
      if (same_ + kUnit == kShortestCounted) Count();
    }
  }

  // Calls f(p, n) for spans of the held bytes, all of them in order.
  template <class F>
  void ForEachSpan(F&& f) const {
    std::uint64_t at = 0;
    for (const Repeat& r : repeats_) {
      LiteralSpans(at, r.at, f);
      at = r.at;
      RepeatSpans(r, f);
    }
    LiteralSpans(at, literal_, f);
    if (repeating_) RepeatSpans(repeat_, f);
  }

  // The bytes held, and the bytes of memory that holding them takes.
  std::uint64_t size() const { return size_; }
  std::size_t Footprint() const {
    const std::size_t in_memory = blocks_.size() - (stored_to_ - stored_from_) + (scratch_ ? 1 : 0);
    return sizeof *this + in_memory * kBlock + blocks_.capacity() * sizeof blocks_[0] +
           repeats_.capacity() * sizeof(Repeat);
  }

 private:
  // Shorter stretches are held as bytes: a count would take more.
  static constexpr std::uint64_t kShortestCounted = 64;
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  // The longest unit that repeats; units of 1, 2 and 4 bytes repeat it too.
  static constexpr std::size_t kUnit = 8;

  // `length` bytes, byte i of them bytes[i % kUnit], after the first `at`
  // bytes held as bytes.
  struct Repeat {
    std::uint64_t at = 0;
    std::uint64_t length = 0;
    unsigned char bytes[kUnit] = {};
  };

  // Below this many bytes, Append takes them one at a time.
  static constexpr std::ptrdiff_t kBulk = 2 * kShortestCounted;

  static std::uint64_t Load(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }

  // Counts on the stretch being counted as far as it goes in [p, end);
  // returns where it stopped, ending the stretch there unless that is end.
  const unsigned char* Repeating(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
    const std::uint64_t phase = repeat_.length % kUnit;
    unsigned char unit[kUnit];  // the unit from where the stretch has got to
    for (std::size_t i = 0; i < kUnit; ++i) unit[i] = repeat_.bytes[(phase + i) % kUnit];
    const std::uint64_t pattern = Load(unit);
    while (end - q >= 8 && Load(q) == pattern) q += 8;
    for (; q < end && *q == unit[(q - p) % kUnit]; ++q) {
    }
    repeat_.length += static_cast<std::uint64_t>(q - p);
    if (q < end) EndRepeat();
    return q;
  }

  // Takes bytes from p as bytes, 8 at a time, until 64 in a row repeat a
  // unit (then a count begins there) or fewer than kBulk are left.
  const unsigned char* Literals(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
    int repeating_words = 0;
    for (; end - q >= kBulk; q += 8) {
      repeating_words = Load(q) == Load(q + kUnit) ? repeating_words + 1 : 0;
      if (repeating_words == kShortestCounted / 8) {
        const unsigned char* const from = q + 8 - kShortestCounted;
        LiteralBytes(p, from);
        repeat_.at = literal_;
        repeat_.length = 0;
        std::memcpy(repeat_.bytes, from, kUnit);
        repeating_ = true;
        return from;
      }
    }
    LiteralBytes(p, q);
    return q;
  }

  void EndRepeat() {
    repeats_.push_back(repeat_);
    repeating_ = false;
    ForgetBack();
  }

  // [p, end) as bytes, at least two of them.
  void LiteralBytes(const unsigned char* p, const unsigned char* end) {
    if (p == end) return;
    ForgetBack();  // at least: the count may only begin later
    while (p < end) {
      if (block_left_ == 0) NextBlock();
      const std::size_t n = std::min<std::size_t>(block_left_, static_cast<std::size_t>(end - p));
      std::memcpy(block_, p, n);
      block_ += n;
      block_left_ -= n;
      literal_ += n;
      p += n;
    }
  }

  // The last kShortestCounted bytes held as bytes repeat a unit: hold
  // them, and what repeats them further, as a count.
  void Count() {
    literal_ -= kShortestCounted;
    block_ = nullptr;
    block_left_ = 0;
    repeat_.at = literal_;
    repeat_.length = kShortestCounted;
    // kShortestCounted is a multiple of kUnit: the stretch begins where
    // back_ does.
    for (std::size_t i = 0; i < kUnit; ++i) repeat_.bytes[i] = back_[(back_count_ + i) % kUnit];
    repeating_ = true;
  }

  void ForgetBack() {
    back_count_ = 0;
    same_ = 0;
  }

  void NextBlock() {
    const std::size_t in_block = literal_ % kBlock;
    if (literal_ / kBlock == blocks_.size()) {
      std::unique_ptr<unsigned char[]> block = Spill();
      if (!block) block = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
      blocks_.push_back(std::move(block));
    }
    block_ = blocks_[literal_ / kBlock].get() + in_block;
    block_left_ = kBlock - in_block;
  }

  // As a new block begins: the block two before it goes to the store, if
  // past those kept in memory, and its memory is given back for the new
  // one. (Only the last block and the one before can still change: a count
  // takes back at most kShortestCounted bytes.)
  std::unique_ptr<unsigned char[]> Spill() {
    if (!store_ || store_failed_ || blocks_.size() < kept_blocks_ + 2) return nullptr;
    const std::size_t b = blocks_.size() - 2;
    if (stored_to_ == stored_from_) stored_from_ = stored_to_ = b;
    if (!store_->Append(reinterpret_cast<const char*>(blocks_[b].get()), kBlock)) {
      store_failed_ = true;  // the rest stays in memory
      return nullptr;
    }
    stored_to_ = b + 1;
    return std::move(blocks_[b]);
  }

  void Literal(unsigned char b) {
    if (block_left_ == 0) NextBlock();
    *block_++ = b;
    --block_left_;
    ++literal_;
  }

  template <class F>
  void LiteralSpans(std::uint64_t from, std::uint64_t to, F& f) const {
    while (from < to) {
      const std::size_t b = static_cast<std::size_t>(from / kBlock);
      const std::size_t in_block = from % kBlock;
      const std::uint64_t n = std::min<std::uint64_t>(to - from, kBlock - in_block);
      if (blocks_[b]) {
        f(blocks_[b].get() + in_block, static_cast<std::size_t>(n));
      } else {  // in the store
        if (!scratch_) scratch_ = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
        store_->Read((b - stored_from_) * std::uint64_t{kBlock} + in_block,
                     reinterpret_cast<char*>(scratch_.get()), static_cast<std::size_t>(n));
        f(scratch_.get(), static_cast<std::size_t>(n));
      }
      from += n;
    }
  }

  template <class F>
  static void RepeatSpans(const Repeat& r, F& f) {
    unsigned char span[256];  // whole units, so every span starts with bytes[0]
    for (std::size_t i = 0; i < sizeof span; ++i) span[i] = r.bytes[i % kUnit];
    std::uint64_t left = r.length;
    for (; left > sizeof span; left -= sizeof span) f(span, sizeof span);
    f(span, static_cast<std::size_t>(left));
  }

  std::uint64_t size_ = 0;     // bytes held
  std::uint64_t literal_ = 0;  // of them, held as bytes in blocks_
  // Blocks [stored_from_, stored_to_) are in the store, in order, and null
  // here.
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  BlankStore* store_ = nullptr;
  std::size_t kept_blocks_ = 1;
  std::size_t stored_from_ = 0, stored_to_ = 0;
  bool store_failed_ = false;
  mutable std::unique_ptr<unsigned char[]> scratch_;  // a stored block read back
  unsigned char* block_ = nullptr;                    // where the next byte goes,
  std::size_t block_left_ = 0;                        // and the room left in its block
  std::vector<Repeat> repeats_;
  Repeat repeat_;  // the stretch being counted, if repeating_
  bool repeating_ = false;
  // The last kUnit bytes held one at a time since the last count or bulk
  // copy (back_count_ of them, the latest at (back_count_ - 1) % kUnit), and
  // how many bytes in a row among them equal the byte kUnit before.
  unsigned char back_[kUnit] = {};
  std::uint64_t back_count_ = 0;
  std::uint64_t same_ = 0;
};

}  // namespace bukvoplet::detail

#endif  // BUKVOPLET_HELD_BLANKS_H
