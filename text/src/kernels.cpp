// SPDX-License-Identifier: MIT
// The table of levels, and the choice among them. Built for the baseline
// processor: nothing here may run a level's code before asking whether the
// processor has it.
#include "kernels.h"

#include <array>
#include <cstdlib>

namespace bukvoplet::detail {

extern const Kernels kLevelAvx512Vbmi2;
extern const Kernels kLevelAvx512Bw;
extern const Kernels kLevelAvx2;
extern const Kernels kLevelSsse3;
extern const Kernels kLevelScalar;

namespace {

// An instruction set a level may name, with its question to the processor.
struct Feature {
  std::string_view name;
  bool (*present)();
};

#if defined(__x86_64__) || defined(__i386__)
constexpr std::array<const Kernels*, 5> kLevels = {&kLevelAvx512Vbmi2, &kLevelAvx512Bw, &kLevelAvx2,
                                                   &kLevelSsse3, &kLevelScalar};

// __builtin_cpu_supports takes only a literal. For AVX-512 it also asks
// whether the system saves its registers.
#define BUKVOPLET_FEATURE(f)                         \
  Feature {                                          \
    f, [] { return __builtin_cpu_supports(f) != 0; } \
  }
constexpr Feature kFeatures[] = {
    BUKVOPLET_FEATURE("popcnt"),      BUKVOPLET_FEATURE("ssse3"),    BUKVOPLET_FEATURE("avx2"),
    BUKVOPLET_FEATURE("avx512f"),     BUKVOPLET_FEATURE("avx512bw"), BUKVOPLET_FEATURE("bmi2"),
    BUKVOPLET_FEATURE("avx512vbmi2"),
};
#undef BUKVOPLET_FEATURE

const Feature* FeatureNamed(std::string_view name) {
  for (const Feature& f : kFeatures)
    if (f.name == name) return &f;
  return nullptr;
}
#else
constexpr std::array<const Kernels*, 1> kLevels = {&kLevelScalar};

const Feature* FeatureNamed(std::string_view) { return nullptr; }
#endif

}  // namespace

std::span<const Kernels* const> AllLevels() { return kLevels; }

bool IsKnownFeature(std::string_view feature) { return FeatureNamed(feature) != nullptr; }

std::vector<std::string_view> MissingFeatures(const Kernels& k) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // in case this runs before the constructors do
#endif
  std::vector<std::string_view> missing;
  std::string_view rest = k.features;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const Feature* f = FeatureNamed(name);
    if (!f || !f->present()) missing.push_back(name);
  }
  return missing;
}

bool RunsHere(const Kernels& k) { return MissingFeatures(k).empty(); }

std::vector<const Kernels*> Available() {
  std::vector<const Kernels*> levels;
  for (const Kernels* k : kLevels)
    if (RunsHere(*k)) levels.push_back(k);
  return levels;
}

const Kernels* LevelNamed(std::string_view name) {
  for (const Kernels* k : kLevels)
    if (k->name == name) return k;
  return nullptr;
}

const Kernels& Active() {
  static const Kernels& active = []() -> const Kernels& {
    const char* forced = std::getenv("BUKVOPLET_KERNELS");
    const Kernels* k = forced ? LevelNamed(forced) : nullptr;
    return k && RunsHere(*k) ? *k : *Available().front();
  }();
  return active;
}

}  // namespace bukvoplet::detail
