// SPDX-License-Identifier: MIT
#include "bukvoplet/text.h"

#include "byte_order_mark.h"
#include "engine.h"
#include "masker.h"
#include "segmenters.h"
#include "views.h"

namespace bukvoplet {

namespace {

using namespace detail;

template <class View, template <class> class Segmenter>
class Engine final : public Stream::Impl {
 public:
  Engine(View view, bool unify, const Kernels* kernels)
      : view_(view), masker_(view_, &limit_, unify), segmenter_(masker_, unify, kernels) {}

  void SetOutputLimit(std::size_t bytes, std::function<void(std::string&)> take) override {
    limit_ = {bytes, std::move(take)};
  }
  void SetBlankStore(std::size_t memory, BlankStore* store) override {
    masker_.SetBlankStore(memory, store);
  }

  void Feed(std::string_view chunk, std::string& out) override {
    view_.out = &out;
    mark_.Feed(chunk, [this](std::string_view bytes) { FeedSegmenter(bytes); });
  }
  void Finish(std::string& out) override {
    view_.out = &out;
    mark_.Finish([this](std::string_view bytes) { FeedSegmenter(bytes); });
    segmenter_.Finish();
    view_.Finish();
  }
  std::int64_t FirstInvalidOffset() const override {
    return mark_.Offset(segmenter_.FirstInvalidOffset());
  }

  void SkipByteOrderMark() { mark_ = ByteOrderMark(); }

 private:
  void FeedSegmenter(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    segmenter_.Feed(p, p + bytes.size());
  }

  ByteOrderMark mark_ = ByteOrderMark::None();
  View view_;
  OutputLimit limit_;
  Masker<View> masker_;
  Segmenter<Masker<View>> segmenter_;
};

template <class View, template <class> class Segmenter>
std::unique_ptr<Stream::Impl> MakeEngine(View view, bool unify, bool mark, const Kernels* kernels) {
  auto engine = std::make_unique<Engine<View, Segmenter>>(view, unify, kernels);
  if (mark) engine->SkipByteOrderMark();
  return engine;
}

template <class View>
std::unique_ptr<Stream::Impl> MakeEngine(View view, const StreamOptions& o,
                                         const Kernels* kernels) {
  const bool unify = o.unify_line_breaks, mark = o.skip_byte_order_mark;
  switch (o.encoding) {
    case Encoding::Cp1251:
      return MakeEngine<View, Cp1251Segmenter>(view, unify, mark, kernels);
    case Encoding::Wtf8:
      return MakeEngine<View, Wtf8Segmenter>(view, unify, mark, kernels);
    case Encoding::Utf8:
      break;
  }
  return MakeEngine<View, Utf8Segmenter>(view, unify, mark, kernels);
}

}  // namespace

std::unique_ptr<Stream::Impl> detail::MakeImpl(Operation op, const StreamOptions& o,
                                               const Kernels* kernels) {
  switch (op) {
    case Operation::ExtractInitials:
      return MakeEngine(InitialsView{}, o, kernels);
    case Operation::ExtractCapitalInitials:
      return MakeEngine(CapitalsView{}, o, kernels);
    case Operation::MaskWordTails:
      break;
  }
  return MakeEngine(MaskView{}, o, kernels);
}

std::unique_ptr<Stream::Impl> detail::MakeImpl(Operation op, const StreamOptions& o, bool fast) {
  return MakeImpl(op, o, fast ? &Active() : nullptr);
}

namespace {

std::string Run(std::unique_ptr<Stream::Impl> impl, std::string_view text, std::size_t reserve) {
  std::string out;
  out.reserve(reserve);
  impl->Feed(text, out);
  impl->Finish(out);
  return out;
}

}  // namespace

Stream::Stream(Operation operation, StreamOptions options)
    : impl_(detail::MakeImpl(operation, options, &detail::Active())) {}
Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Stream::~Stream() = default;
Stream::Stream(Stream&&) noexcept = default;
Stream& Stream::operator=(Stream&&) noexcept = default;

void Stream::Feed(std::string_view chunk, std::string& out) {
  if (!finished_) impl_->Feed(chunk, out);
}
void Stream::Finish(std::string& out) {
  if (!finished_) impl_->Finish(out);
  finished_ = true;
}
std::int64_t Stream::FirstInvalidOffset() const { return impl_->FirstInvalidOffset(); }
void Stream::SetOutputLimit(std::size_t bytes, std::function<void(std::string& out)> take) {
  impl_->SetOutputLimit(bytes, std::move(take));
}
void Stream::SetBlankStore(std::size_t memory, BlankStore* store) {
  impl_->SetBlankStore(memory, store);
}

std::string TrimBlanks(std::string_view text, Encoding encoding) {
  return Run(MakeEngine(TrimView{}, StreamOptions{encoding, false}, nullptr), text, text.size());
}

std::string Apply(Operation operation, std::string_view text, Encoding encoding) {
  const std::size_t reserve = operation == Operation::MaskWordTails ? text.size() : 0;
  return Run(detail::MakeImpl(operation, StreamOptions{encoding, false}, &detail::Active()), text,
             reserve);
}

std::string MaskWordTails(std::string_view text, Encoding encoding) {
  return Apply(Operation::MaskWordTails, text, encoding);
}

std::string ExtractInitials(std::string_view text, Encoding encoding) {
  return Apply(Operation::ExtractInitials, text, encoding);
}

std::string ExtractCapitalInitials(std::string_view text, Encoding encoding) {
  return Apply(Operation::ExtractCapitalInitials, text, encoding);
}

}  // namespace bukvoplet
