// The library's builds of its loops: the one linked in (the widest clones
// the CPU has) and the copies the build places beside it without the wider
// clones.  Tests that compare against the plain reference loops run on all.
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
  decltype(&blur32_rows) rows;
  decltype(&blur32_columns) columns;
};

// The linked library, then the copies built without the AVX-512 clones
// ("avx2": its AVX2 loops where the CPU has AVX2) and with the baseline
// loops alone.
inline std::vector<Variant> Variants() {
  std::vector<Variant> out{{"linked", &adjust_sh, &blur32, &blur32_rows, &blur32_columns}};
  for (const char* name : {"avx2", "baseline"}) {
    const std::string file = std::string(VELVIX_BIN_DIR "/libplixel_") + name + ".so";
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      ADD_FAILURE() << "cannot load " << file << ": " << dlerror();
      continue;
    }
    auto adjust = reinterpret_cast<decltype(&adjust_sh)>(dlsym(h, "adjust_sh"));
    auto blur = reinterpret_cast<decltype(&blur32)>(dlsym(h, "blur32"));
    auto rows = reinterpret_cast<decltype(&blur32_rows)>(dlsym(h, "blur32_rows"));
    auto columns = reinterpret_cast<decltype(&blur32_columns)>(dlsym(h, "blur32_columns"));
    EXPECT_NE(adjust, nullptr);
    EXPECT_NE(blur, nullptr);
    EXPECT_NE(rows, nullptr);
    EXPECT_NE(columns, nullptr);
    if (adjust != nullptr && blur != nullptr && rows != nullptr && columns != nullptr)
      out.push_back({name, adjust, blur, rows, columns});
  }
  return out;
}

}  // namespace plixel_test
