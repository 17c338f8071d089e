// SPDX-License-Identifier: MIT
// The streaming engine behind the operations.
//
// Three stages, each a template over the next so that the compiler can
// inline the whole chain (Engine, in text.cpp, puts them together):
//
//   segmenter  bytes -> characters (grapheme clusters, or single bytes);
//              segmenters.h
//   Masker     trims blanks and tells initials from the rest of a word;
//              masker.h
//   view       writes the masked text, or reduces it to the initials, or
//              keeps only the capital initials; views.h
//
// Stretches of simple text skip the segmenter and the masker's character
// calls: the segmenters hand them to the fast path (fast_path.h), which
// writes their result from bit masks, as the view's rules say for a block of
// them, and hands back at a character boundary.
//
// The engine runs with or without its fast path. Without it every character
// goes through the general path: slower, and the reference the fast path is
// tested against.
#ifndef BUKVOPLET_ENGINE_H
#define BUKVOPLET_ENGINE_H

#include <functional>
#include <memory>

#include "bukvoplet/text.h"

namespace bukvoplet {

class Stream::Impl {
 public:
  virtual ~Impl() = default;
  virtual void Feed(std::string_view chunk, std::string& out) = 0;
  virtual void Finish(std::string& out) = 0;
  virtual std::int64_t FirstInvalidOffset() const = 0;
  virtual void SetOutputLimit(std::size_t bytes, std::function<void(std::string&)> take) = 0;
  virtual void SetBlankStore(std::size_t memory, BlankStore* store) = 0;
};

namespace detail {

struct Kernels;

// The engine with the fast path on the kernels of one level, or without it
// (null).
std::unique_ptr<Stream::Impl> MakeImpl(Operation op, const StreamOptions& options,
                                       const Kernels* kernels);
// With the level in use, or without the fast path.
std::unique_ptr<Stream::Impl> MakeImpl(Operation op, const StreamOptions& options, bool fast);

}  // namespace detail
}  // namespace bukvoplet

#endif  // BUKVOPLET_ENGINE_H
