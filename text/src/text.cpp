// SPDX-License-Identifier: MIT
#include "bukvoplet/text.h"

#include "masker.h"
#include "pipeline.h"
#include "segmenters.h"
#include "sinks.h"

namespace bukvoplet {

namespace {

using namespace detail;

template <class Sink, template <class> class Segmenter>
class Pipeline final : public Stream::Impl {
 public:
  Pipeline(Sink sink, bool unify, const Kernels* kernels)
      : sink_(sink), masker_(sink_, &limit_), segmenter_(masker_, unify, kernels) {}

  void SetOutputLimit(std::size_t bytes, std::function<void(std::string&)> take) override {
    limit_ = {bytes, std::move(take)};
  }

  void Feed(std::string_view chunk, std::string& out) override {
    sink_.out = &out;
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    segmenter_.Feed(p, p + chunk.size());
  }
  void Finish(std::string& out) override {
    sink_.out = &out;
    segmenter_.Finish();
    sink_.Finish();
  }
  std::int64_t FirstInvalidOffset() const override { return segmenter_.FirstInvalidOffset(); }

 private:
  Sink sink_;
  OutputLimit limit_;
  Masker<Sink> masker_;
  Segmenter<Masker<Sink>> segmenter_;
};

template <class Sink>
std::unique_ptr<Stream::Impl> MakePipeline(Sink sink, const StreamOptions& o,
                                           const Kernels* kernels) {
  const bool unify = o.unify_line_breaks;
  switch (o.encoding) {
    case Encoding::Cp1251:
      return std::make_unique<Pipeline<Sink, Cp1251Segmenter>>(sink, unify, kernels);
    case Encoding::Wtf8:
      return std::make_unique<Pipeline<Sink, Wtf8Segmenter>>(sink, unify, kernels);
    case Encoding::Utf8:
      break;
  }
  return std::make_unique<Pipeline<Sink, Utf8Segmenter>>(sink, unify, kernels);
}

}  // namespace

std::unique_ptr<Stream::Impl> detail::MakeImpl(Operation op, const StreamOptions& o,
                                               const Kernels* kernels) {
  switch (op) {
    case Operation::ExtractInitials: {
      InitialsSink sink;
      sink.unify_line_breaks = o.unify_line_breaks;
      return MakePipeline(sink, o, kernels);
    }
    case Operation::ExtractCapitalInitials:
      return MakePipeline(CapitalsSink{}, o, kernels);
    case Operation::MaskWordTails:
      break;
  }
  MaskSink sink;
  sink.unify_line_breaks = o.unify_line_breaks;
  return MakePipeline(sink, o, kernels);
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

std::string TrimBlanks(std::string_view text, Encoding encoding) {
  return Run(MakePipeline(TrimSink{}, StreamOptions{encoding, false}, nullptr), text, text.size());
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
