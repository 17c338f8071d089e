// SPDX-License-Identifier: MIT
// Throughput of the three operations on a generated Russian verse, beside
// memcpy of the same bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bukvoplet/cp1251.h"
#include "bukvoplet/text.h"
#include "bukvoplet/utf16.h"
#include "kernels.h"
#include "level_argument.h"
#include "verse.h"
#include "window.h"

namespace {

const std::string& Verse() {
  static const std::string verse = bench::MakeVerse(
      std::getenv("VERSE_MIB") ? std::atoi(std::getenv("VERSE_MIB")) << 20 : 16 << 20);
  return verse;
}

const std::string& VerseCp1251() {
  static const std::string verse = *bukvoplet::Utf8ToCp1251(Verse());
  return verse;
}

void Memcpy(benchmark::State& state) {
  const std::string& in = Verse();
  std::vector<char> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

template <bukvoplet::Operation op, bukvoplet::Encoding enc>
void Operation(benchmark::State& state) {
  const std::string& in = enc == bukvoplet::Encoding::Utf8 ? Verse() : VerseCp1251();
  std::string out;
  out.reserve(in.size());
  for (auto _ : state) {
    // Streamed in 1 MiB pieces into one buffer, as the command-line tool does.
    out.clear();
    bukvoplet::Stream s(op, {enc, false});
    for (std::size_t at = 0; at < in.size(); at += 1 << 20) {
      s.Feed(std::string_view(in).substr(at, 1 << 20), out);
      if (out.size() > (1 << 20)) out.clear();
    }
    s.Finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

template <bukvoplet::Operation op>
void WholeString(benchmark::State& state) {
  const std::string& in = Verse();
  for (auto _ : state) benchmark::DoNotOptimize(bukvoplet::Apply(op, in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The classification of windows alone, at one level.
void Classify(benchmark::State& state, const bukvoplet::detail::Kernels* level, bool upper) {
  namespace fast = bukvoplet::detail::fast;
  const std::string& in = Verse();
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  auto window = std::make_unique<fast::Window>();
  const fast::ClassifyFn classify = upper ? level->classify_utf8_upper : level->classify_utf8;
  for (auto _ : state) {
    for (std::size_t at = 0; at + fast::Window::kBytes <= in.size(); at += fast::Window::kBytes)
      classify(p + at, fast::Window::kBytes, true, *window);
    benchmark::DoNotOptimize(window->stop[0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The verse as a UTF-16 toolkit holds it, paragraphs apart.
const std::u16string& VerseUtf16() {
  static const std::u16string verse = [] {
    std::u16string s = bukvoplet::Wtf8ToUtf16(Verse());
    for (char16_t& c : s)
      if (c == u'\n') c = 0x2029;
    return s;
  }();
  return verse;
}

// Into WTF-8, as a whole.
void Utf16ToWtf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bukvoplet::Utf16ToWtf8(VerseUtf16(), u"\u2029"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Verse().size()));
}

// An operation on the UTF-16 text, as the window runs it. Bytes are those
// of the verse in UTF-8, so that the rates compare with the others.
template <bukvoplet::Operation op>
void OperationUtf16(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bukvoplet::Apply(op, VerseUtf16(), u"\u2029"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Verse().size()));
}

using bukvoplet::Encoding;
using Op = bukvoplet::Operation;
BENCHMARK(Utf16ToWtf8)->Name("utf16-to-wtf8");
BENCHMARK(Memcpy);
BENCHMARK(Operation<Op::MaskWordTails, Encoding::Utf8>)->Name("mask/utf8");
BENCHMARK(Operation<Op::ExtractInitials, Encoding::Utf8>)->Name("initials/utf8");
BENCHMARK(Operation<Op::ExtractCapitalInitials, Encoding::Utf8>)->Name("capitals/utf8");
BENCHMARK(Operation<Op::MaskWordTails, Encoding::Cp1251>)->Name("mask/cp1251");
BENCHMARK(Operation<Op::ExtractInitials, Encoding::Cp1251>)->Name("initials/cp1251");
BENCHMARK(Operation<Op::ExtractCapitalInitials, Encoding::Cp1251>)->Name("capitals/cp1251");
BENCHMARK(WholeString<Op::MaskWordTails>)->Name("mask/whole-string");
BENCHMARK(OperationUtf16<Op::MaskWordTails>)->Name("mask/utf16");
BENCHMARK(OperationUtf16<Op::ExtractInitials>)->Name("initials/utf16");
BENCHMARK(OperationUtf16<Op::ExtractCapitalInitials>)->Name("capitals/utf16");

// Keeps each benchmark's throughput to print the ratios at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // With repetitions, the median of each; without, the one run.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
      const auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rates_.emplace_back(r.run_name.function_name, it->second.value);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double memcpy_rate = 0;
    for (const auto& [name, rate] : rates_)
      if (name == "Memcpy") memcpy_rate = rate;
    if (memcpy_rate <= 0) return;
    std::sort(rates_.begin(), rates_.end(), [](const auto& a, const auto& b) {
      return (a.first != "Memcpy") < (b.first != "Memcpy") ||
             ((a.first != "Memcpy") == (b.first != "Memcpy") && a.first < b.first);
    });
    std::printf("\n%-26s %10s %14s\n", "operation", "MiB/s", "memcpy/ours");
    for (const auto& [name, rate] : rates_)
      std::printf("%-26s %10.0f %14.1f\n", name.c_str(), rate / (1 << 20), memcpy_rate / rate);
  }

 private:
  std::vector<std::pair<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // The machines this runs on are shared and noisy: unless told otherwise,
  // repeat every benchmark, interleaved in random order so that a slow
  // spell hits all of them alike, and compare medians.
  // `--level=avx2` (or BUKVOPLET_KERNELS=avx2) runs the operations as a
  // processor without AVX-512 would.
  if (!bench::TakeLevelArgument(argc, argv, "text_bench")) return 2;
  benchmark::AddCustomContext("core level", std::string(bukvoplet::detail::Active().name));
  // The classification alone at every level this processor runs.
  for (const bukvoplet::detail::Kernels* level : bukvoplet::detail::Available()) {
    const std::string name(level->name);
    benchmark::RegisterBenchmark(("classify/" + name).c_str(), Classify, level, false);
    benchmark::RegisterBenchmark(("classify/" + name + "-capitals").c_str(), Classify, level, true);
  }
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char only_aggregates[] = "--benchmark_report_aggregates_only=true";
  bool asked = false;
  for (std::size_t i = 1; i < args.size(); ++i)
    asked |= std::strncmp(args[i], "--benchmark_repetitions", 23) == 0;
  if (!asked) args.insert(args.begin() + 1, {repetitions, interleave, only_aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
