// The library's two builds of its loops: the one linked in (the AVX2 clones
// where the CPU has them) and the baseline-only copy the build places beside
// it.  Tests that compare against the plain reference loops run on both.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plixel/plixel.h"

namespace plixel_test {

struct Variant {
  const char* name;
  decltype(&adjust_sh) adjust;
  decltype(&blur32) blur;
};

inline std::vector<Variant> Variants() {
  std::vector<Variant> out{{"linked", &adjust_sh, &blur32}};
  static std::string error;
  static void* baseline = [] {
    void* h = dlopen(VELVIX_BIN_DIR "/libplixel_baseline.so", RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) error = dlerror();
    return h;
  }();
  if (baseline == nullptr) {
    ADD_FAILURE() << "cannot load the baseline build: " << error;
    return out;
  }
  auto adjust = reinterpret_cast<decltype(&adjust_sh)>(dlsym(baseline, "adjust_sh"));
  auto blur = reinterpret_cast<decltype(&blur32)>(dlsym(baseline, "blur32"));
  EXPECT_NE(adjust, nullptr);
  EXPECT_NE(blur, nullptr);
  if (adjust != nullptr && blur != nullptr) out.push_back({"baseline", adjust, blur});
  return out;
}

}  // namespace plixel_test
