// Helpers of the shipped-data tests: where the generated tree lies, exact
// file-name lookups and the list of shipped presets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace shipped {

namespace fs = std::filesystem;

// The program folder of the build, which holds the generated Data/,
// Resources/, Samples/ and TestScenes/.
inline std::string BinDir() { return std::string(VELVIX_BIN_DIR) + "/"; }

inline bool DataPresent() { return fs::is_directory(BinDir() + "Data/Presets"); }

#define REQUIRE_SHIPPED_DATA()                                                        \
  ASSERT_TRUE(shipped::DataPresent()) << "no generated data in " << shipped::BinDir() \
                                      << " (build the target velvix_data)"

// True when every component of `relative` (separated by '/' or '\') exists
// below `base` with exactly that name, letter case included.
inline bool ExistsExactCase(const std::string& base, std::string relative) {
  std::replace(relative.begin(), relative.end(), '\\', '/');
  while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
  fs::path at = base;
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty()) {
      if (end == relative.size()) break;
      continue;
    }
    if (!fs::is_directory(at)) return false;
    bool found = false;
    for (const auto& e : fs::directory_iterator(at))
      if (e.path().filename().string() == part) {
        found = true;
        break;
      }
    if (!found) return false;
    at /= part;
    if (end == relative.size()) break;
  }
  return fs::exists(at);
}

struct ShippedPreset {
  std::string category;  // folder name
  std::string key;       // file name without extension
  std::string path;      // full path
};

inline std::vector<ShippedPreset> ListPresets() {
  std::vector<ShippedPreset> out;
  const fs::path root = BinDir() + "Data/Presets";
  if (!fs::is_directory(root)) return out;
  for (const auto& cat : fs::directory_iterator(root)) {
    if (!cat.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(cat.path()))
      if (f.path().extension() == ".eff")
        out.push_back({cat.path().filename().string(), f.path().stem().string(), f.path().string()});
  }
  std::sort(out.begin(), out.end(), [](const ShippedPreset& a, const ShippedPreset& b) { return a.path < b.path; });
  return out;
}

// The painted scene (TestScenes/) that suits a category best: exact input
// on every machine.
inline std::string SceneFor(const std::string& category) {
  const std::string n = category.substr(0, 2);
  if (n == "11") return "architecture";
  if (n == "08" || n == "12") return "landscape";
  if (n == "09" || n == "15") return "lowlight";
  return "portrait";
}

// The shipped photograph (Samples/) that suits a category best.
inline std::string PhotoFor(const std::string& category) {
  const std::string n = category.substr(0, 2);
  if (n == "11") return "facade";
  if (n == "02" || n == "08" || n == "12") return "boats";
  if (n == "09" || n == "15") return "pier";
  if (n == "07" || n == "13") return "cups";
  return "leaf";
}

}  // namespace shipped
