// velvix-datagen: writes the data the program ships beside itself.
//
//   velvix-datagen [--wallpapers FOLDER] OUTPUT_FOLDER RECIPE_FOLDER [FONT_FOLDER ...]
//
// OUTPUT_FOLDER receives Data/, Resources/, Samples/ (the sample photos a
// user opens first, copied from the wallpaper FOLDER, default
// /usr/share/wallpapers) and TestScenes/ (painted pictures for the tests).
// RECIPE_FOLDER holds the preset recipes (presets/*.txt); the fonts are
// copied from the FONT_FOLDERs (default /usr/share/fonts/truetype).  The same inputs give the same bytes on
// every run: fixed seeds, no time stamps, fixed orders, and pictures that
// are pure functions of their coordinates, however the work is split.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/ProjectFile.h"
#include "platform/ThreadPool.h"
#include "tools/velvix-datagen/Generator.h"

int main(int argc, char** argv) {
  vx::InstallExtractFolderCleanup();
  std::string wallpapers = "/usr/share/wallpapers";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--wallpapers" && i + 1 < argc)
      wallpapers = argv[++i];
    else
      args.emplace_back(argv[i]);
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: velvix-datagen [--wallpapers FOLDER] OUTPUT_FOLDER RECIPE_FOLDER [FONT_FOLDER ...]\n");
    return 2;
  }
  std::string root = std::filesystem::absolute(args[0]).lexically_normal().string();
  if (root.empty() || root.back() != '/') root += '/';
  const std::string recipes = args[1];
  std::vector<std::string> fonts(args.begin() + 2, args.end());
  if (fonts.empty()) fonts.emplace_back("/usr/share/fonts/truetype");
  try {
    // Earlier output is replaced whole, so nothing stale survives a change.
    std::error_code ec;
    for (const char* d : {"Data", "Resources", "Samples", "TestScenes"}) std::filesystem::remove_all(root + d, ec);
    // VELVIX_DATAGEN_SERIAL=1 runs everything on one thread (the output is
    // the same; tests compare the two).
    if (std::getenv("VELVIX_DATAGEN_SERIAL")) vx::SetThreadPoolSerial(true);
    // VELVIX_DATAGEN_TIMES=1 prints how long each part took.
    const bool times = std::getenv("VELVIX_DATAGEN_TIMES") != nullptr;
    auto part = [&](const char* name, auto&& fn) {
      const auto t0 = std::chrono::steady_clock::now();
      fn();
      if (times)
        std::fprintf(stderr, "%s: %.2f s\n", name,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    };
    part("fonts", [&] { vxgen::WriteFonts(root, fonts); });
    part("textures", [&] { vxgen::WriteTextures(root); });
    part("frames and clipart", [&] { vxgen::WriteArt(root); });
    part("samples", [&] { vxgen::WriteSamples(root, wallpapers); });
    part("presets", [&] { vxgen::WritePresets(root, recipes); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velvix-datagen: %s\n", e.what());
    return 1;
  }
  return 0;
}
