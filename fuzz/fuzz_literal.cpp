// SPDX-License-Identifier: MIT
// The text core against the literal forms of the operations (text/reference/oracle.h:
// positions counted from 1, every CR LF, '*' and space deleted by searching
// again from the start, capitals found by lowercasing) on short texts. The
// literal forms take quadratic time, so this target runs apart from
// fuzz_core, at its own pace, on inputs of at most 256 bytes of text.
//
// Input: one byte choosing the operation, the encoding (UTF-8, WTF-8 or
// Windows-1251), whether line breaks are unified and whether the engine
// runs with its fast path; then the text.
//
// Checked: the engine, on the whole text at once, gives what the literal
// form gives; with line breaks unified, what the literal form gives on the
// text with every line break made CR LF, each CR LF of it written as LF.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bukvoplet/text.h"
#include "engine.h"
#include "oracle.h"

namespace {

using bukvoplet::Encoding;
using bukvoplet::Operation;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 257) return 0;
  const unsigned mode = data[0];
  const Encoding e = static_cast<Encoding>(mode % 3);
  const Operation op = static_cast<Operation>(mode / 3 % 3);
  const bool unify = mode / 9 % 2;
  const bool fast = mode / 18 % 2;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string expected =
      unify ? oracle::CrLfToLf(oracle::Apply(op, oracle::UnifyLineBreaks(text), e))
            : oracle::Apply(op, text, e);
  bukvoplet::Stream s(bukvoplet::detail::MakeImpl(op, {e, unify}, fast));
  std::string out;
  s.Feed(text, out);
  s.Finish(out);
  Check(out == expected);
  return 0;
}
