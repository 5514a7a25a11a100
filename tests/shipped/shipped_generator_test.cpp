// The data generator writes the same bytes on every run, and refuses
// recipes it cannot build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/TextFile.h"
#include "shipped/ShippedFiles.h"

namespace {

namespace fs = std::filesystem;

// The generated files below root (Data/, Resources/, Samples/, TestScenes/).
std::map<std::string, std::string> ReadTree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const char* top : {"Data", "Resources", "Samples", "TestScenes"}) {
    if (!fs::is_directory(root + "/" + top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root + "/" + top))
      if (e.is_regular_file())
        files[fs::relative(e.path(), root).string()] = vx::ReadFileBytes(e.path().string(), size_t(64) << 20);
  }
  return files;
}

int Generate(const std::string& out, bool serial = false) {
  const std::string cmd = std::string(serial ? "VELVIX_DATAGEN_SERIAL=1 " : "") + "'" + VELVIX_BIN_DIR +
                          "/velvix-datagen' '" + out + "' '" VELVIX_SOURCE_DIR + "/tools/velvix-datagen/presets' > '" +
                          out + ".log' 2>&1";
  return std::system(cmd.c_str());
}

// The second run is on one thread, so the split over the thread pool is
// shown not to change a byte either.  The sanitizer build, where one run
// takes a minute, compares a single run with the tree its build step wrote.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

TEST(ShippedGenerator, TwoRunsGiveTheSameBytes) {
  ASSERT_TRUE(fs::exists(std::string(VELVIX_BIN_DIR) + "/velvix-datagen")) << "build the target velvix-datagen";
  const std::string base = std::string(VELVIX_TEST_TMP) + "/shipped-generator";
  fs::remove_all(base);
  fs::create_directories(base);
  // A stale file of an earlier run must not survive a new one.
  fs::create_directories(base + "/a/Data/Presets/Old");
  vx::WriteFileBytes(base + "/a/Data/Presets/Old/stale.eff", "x");
  ASSERT_EQ(Generate(base + "/a"), 0) << vx::ReadFileBytes(base + "/a.log");
  std::string other = base + "/b";
  if (kSanitizerBuild) {
    ASSERT_TRUE(shipped::DataPresent()) << "build the target velvix_data";
    other = VELVIX_BIN_DIR;
  } else {
    ASSERT_EQ(Generate(other, true), 0) << vx::ReadFileBytes(other + ".log");
  }
  const auto a = ReadTree(base + "/a"), b = ReadTree(other);
  EXPECT_GT(a.size(), 300u);
  EXPECT_EQ(a.count("Data/Presets/Old/stale.eff"), 0u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    ASSERT_NE(it, b.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name << " differs between two runs";
  }
  if (!HasFailure()) fs::remove_all(base);
}

TEST(ShippedGenerator, RefusesABrokenRecipe) {
  const std::string base = std::string(VELVIX_TEST_TMP) + "/shipped-generator-bad";
  fs::remove_all(base);
  fs::create_directories(base + "/recipes");
  struct Case {
    const char* recipe;
    const char* message;
  } cases[] = {
      {"category 02 BlackWhite\npreset X\n  name Икс\n  effect nosuch\n", "unknown effect nosuch"},
      {"category 02 BlackWhite\npreset X\n  name Икс\n  effect toning EffType=2 EffImage=missing.jpg\n",
       "no texture Data/Textures/Toning/missing.jpg"},
      {"category 02 BlackWhite\npreset X\n  name Икс\n  effect gray blend=43\n", "blend outside 0..42"},
      {"category 02 BlackWhite\npreset X\n  effect gray\n", "preset without a name"},
      {"category 02 BlackWhite\npreset X\n  name Икс\n  effect gray\npreset X\n  name Игрек\n  effect gray\n",
       "preset X given twice"},
  };
  for (const Case& c : cases) {
    vx::WriteFileBytes(base + "/recipes/r.txt", c.recipe);
    const std::string cmd = std::string("'") + VELVIX_BIN_DIR + "/velvix-datagen' '" + base + "/out' '" + base +
                            "/recipes' > '" + base + "/log' 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0) << c.recipe;
    EXPECT_NE(vx::ReadFileBytes(base + "/log").find(c.message), std::string::npos) << c.recipe << "\n"
                                                                                   << vx::ReadFileBytes(base + "/log");
  }
  fs::remove_all(base);
}

}  // namespace
