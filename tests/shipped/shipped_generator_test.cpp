// The data generator writes the same bytes on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/TextFile.h"
#include "shipped/ShippedFiles.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> ReadTree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).string()] = vx::ReadFileBytes(e.path().string(), size_t(64) << 20);
  return files;
}

int Generate(const std::string& out) {
  const std::string cmd = std::string("'") + VELVIX_BIN_DIR + "/velvix-datagen' '" + out + "' '" VELVIX_SOURCE_DIR +
                          "/tools/velvix-datagen/presets' > '" + out + ".log' 2>&1";
  return std::system(cmd.c_str());
}

TEST(ShippedGenerator, TwoRunsGiveTheSameBytes) {
  ASSERT_TRUE(fs::exists(std::string(VELVIX_BIN_DIR) + "/velvix-datagen")) << "build the target velvix-datagen";
  const std::string base = std::string(VELVIX_TEST_TMP) + "/shipped-generator";
  fs::remove_all(base);
  fs::create_directories(base);
  // A stale file of an earlier run must not survive a new one.
  fs::create_directories(base + "/a/Data/Presets/Old");
  vx::WriteFileBytes(base + "/a/Data/Presets/Old/stale.eff", "x");
  ASSERT_EQ(Generate(base + "/a"), 0) << vx::ReadFileBytes(base + "/a.log");
  ASSERT_EQ(Generate(base + "/b"), 0) << vx::ReadFileBytes(base + "/b.log");
  const auto a = ReadTree(base + "/a"), b = ReadTree(base + "/b");
  EXPECT_GT(a.size(), 300u);
  EXPECT_EQ(a.count("Data/Presets/Old/stale.eff"), 0u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    ASSERT_NE(it, b.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name << " differs between two runs";
  }
  // The tree beside the built programs came from the same generator.
  if (shipped::DataPresent()) {
    EXPECT_TRUE(vx::ReadFileBytes(shipped::BinDir() + "Data/Presets/Names.dat") == a.at("Data/Presets/Names.dat"));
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
    EXPECT_NE(vx::ReadFileBytes(base + "/log").find(c.message), std::string::npos)
        << c.recipe << "\n" << vx::ReadFileBytes(base + "/log");
  }
  fs::remove_all(base);
}

}  // namespace
