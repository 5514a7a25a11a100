// The crop editor's correction tick (the correction on a copy of the
// preview-size photo, then the view's dimming) at 800 x 520, the crop
// area's brightening alone, and the keyword search over 10,000 presets
// (every tenth of them carrying the searched words).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ImageHelpers.h"
#include "platform/TextFile.h"
#include "shell/CropEditorRules.h"
#include "shell/Keywords.h"

namespace {

using namespace vx;
namespace fs = std::filesystem;

// Red grows from left to right and green from top to bottom: at w = 800 the last column gets 799 *
// 255 / 800 = 254. Blue is the low byte of x ^ y, which gives the fine pattern.
TBitmap32 Photo(int w, int h) {
  TBitmap32 b;
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Bits()[size_t(y) * size_t(w) + size_t(x)] =
          0xFF000000u | (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | uint32_t((x ^ y) & 0xFF);
  return b;
}

void BM_CorrectionTick(benchmark::State& state) {
  const TBitmap32 original = Photo(800, 520);
  for (auto _ : state) {
    // The correction changes its bitmap in place, so each tick starts from a fresh copy; otherwise
    // the corrections would pile up from one iteration to the next. Both copies are part of the
    // measured time.
    TBitmap32 steep = original;
    AdjustBCS32(&steep, 20, -15, 30);
    TBitmap32 shown = steep;
    Bridge(shown, kCropDimAmount);
    benchmark::DoNotOptimize(shown.Bits());
  }
}
BENCHMARK(BM_CorrectionTick)->Unit(benchmark::kMillisecond);

void BM_BridgeCropArea(benchmark::State& state) {
  // The bitmap is made once and goes into each pass as the last one left it, so no copying is
  // timed.
  TBitmap32 shown = Photo(800, 520);
  for (auto _ : state) {
    Bridge(shown, TRect{100, 60, 700, 460}, kCropLightAmount);
    benchmark::DoNotOptimize(shown.Bits());
  }
}
BENCHMARK(BM_BridgeCropArea)->Unit(benchmark::kMicrosecond);

// 10,000 presets in 20 categories, each with three or four keywords.
struct TKeywordFixture {
  fs::path root = fs::temp_directory_path() / "velvix-bench-keywords";
  std::unique_ptr<TCardKeywords> keywords;
  TKeywordFixture() {
    // Clears what a run that ended early may have left under the same fixed name.
    fs::remove_all(root);
    const std::string prog = root.string() + "/prog/", user = root.string() + "/user/";
    std::vector<std::string> lines;
    for (int i = 0; i < 10000; ++i) {
      // Preset 47 lands in "Data/Presets/7 Category/preset47.eff".
      const std::string cat = "Data/Presets/" + std::to_string(i % 20) + " Category/";
      const std::string file = cat + "preset" + std::to_string(i) + ".eff";
      fs::create_directories(prog + cat);
      std::ofstream(prog + file) << "x";
      std::string kw = "тёплый свет, плёнка " + std::to_string(i % 97) + ", зерно";
      if (i % 10 == 0) kw += ", Закат у моря";
      // The key has a leading backslash and backslashes throughout, as in "\Data\Presets\7
      // Category\preset47.eff".
      std::string key = "\\" + file;
      for (char& c : key)
        if (c == '/') c = '\\';
      lines.push_back(key + "=" + kw);
    }
    WriteTextFile(prog + "Data/Keywords.dat", lines, TTextEncoding::Utf8, true);
    keywords = std::make_unique<TCardKeywords>(prog, user);
  }
  ~TKeywordFixture() {
    keywords.reset();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_KeywordSearch10000(benchmark::State& state) {
  // Static, so the 10,000 files are written once, even if the library calls this function several
  // times to settle the iteration count.
  static TKeywordFixture fixture;
  size_t found = 0;
  for (auto _ : state) {
    // The words are stored as "Закат у моря" in 1,000 presets; the query differs in letter case,
    // and the counter shows how many were found.
    const std::vector<std::string> r = fixture.keywords->Search("закат, МОРЯ");
    found = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["found"] = double(found);
}
BENCHMARK(BM_KeywordSearch10000)->Unit(benchmark::kMillisecond);

}  // namespace
