// Helpers of the vector-library tests: a fresh scratch folder per test and
// small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nox/NoxManagerFolder.h"

namespace noxtest {

// A fresh, empty folder below the build's test folder, named after the
// running test.
inline std::filesystem::path ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("nox_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path p = std::filesystem::path(VELVIX_TEST_TMP) / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << data;
}

// The library's form of a native path.
inline std::string Lib(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The library folder manager's roots for one test (base and temp; no
// advance roots), restored afterwards.
struct RootsScope {
  std::vector<std::string> base, advance, temp;
  RootsScope(const std::string& Base, const std::string& Temp) {
    auto& m = nox::NoxManagerFolder();
    base = m.FolderBase();
    advance = m.FolderAdvance();
    temp = m.FolderTemp();
    m.FolderBase() = {Base};
    m.FolderAdvance() = {};
    m.FolderTemp() = Temp.empty() ? std::vector<std::string>{} : std::vector<std::string>{Temp};
  }
  ~RootsScope() {
    auto& m = nox::NoxManagerFolder();
    m.FolderBase() = base;
    m.FolderAdvance() = advance;
    m.FolderTemp() = temp;
  }
};

}  // namespace noxtest
