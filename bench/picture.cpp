// Opening a 24-megapixel JPEG: at full size and at preview size (hints
// 1600 x 900, scaled DCT decoding), into a TBitmap32 as the engine does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/ImageHelpers.h"
#include "platform/PictureFile.h"

namespace {

// Times opening a 6000 x 4000 JPEG at full and preview size, decoding it from memory, and
// converting a decoded bitmap to 32 bits. The first three share one generated file, built in the
// temporary directory on first use and kept for the whole process; the conversion needs no file.
const std::filesystem::path& BigJpeg() {
  static const std::filesystem::path path = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "velvix_bench_24mp.jpg";
    const int w = 6000, h = 4000;
    vx::TIEBitmap b(w, h);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        // Smooth gradients with some texture, like a photo.
        row[3 * x] = uint8_t((x / 24 + y / 40) & 255);
        row[3 * x + 1] = uint8_t((y / 16) ^ ((x * 7 + y * 3) & 15));
        // (x - y) / 50 runs from -79 to 119, so after % 100 the sum stays within 49 to 227 and
        // never wraps.
        row[3 * x + 2] = uint8_t(128 + ((x - y) / 50) % 100);
      }
    }
    // A failed write throws out of the initializer, so no benchmark goes on with a missing file.
    vx::WritePictureFile(b, p, 300).ThrowIfFailed();
    return p;
  }();
  return path;
}

void BM_OpenJpegFull(benchmark::State& state) {
  const auto& p = BigJpeg();
  for (auto _ : state) {
    // Declared inside the loop, so each pass also pays for building the destination bitmap.
    vx::TBitmap32 bmp;
    if (!vx::LoadPictureToBitmap32(&bmp, p, -1, -1) || bmp.Width() != 6000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(bmp.Bits());
  }
}
BENCHMARK(BM_OpenJpegFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenJpegPreview(benchmark::State& state) {
  const auto& p = BigJpeg();
  for (auto _ : state) {
    vx::TBitmap32 bmp;
    // 2250 is 3/8 of 6000; 2/8 would give 1500, short of the 1600 asked for. Any other width means
    // the expected reduced decode did not happen.
    if (!vx::LoadPictureToBitmap32(&bmp, p, 1600, 900) || bmp.Width() != 2250) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(bmp.Bits());
  }
}
BENCHMARK(BM_OpenJpegPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeOnlyFull(benchmark::State& state) {
  std::ifstream in(BigJpeg(), std::ios::binary);
  // Read before the loop to keep disk access out of the time. The extra parentheses stop this line
  // from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    vx::PictureReadResult r = vx::ReadPictureMemory(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(r.Bitmap.ScanLine(0));
  }
}
BENCHMARK(BM_DecodeOnlyFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IEBitmapToBitmap32(benchmark::State& state) {
  vx::TIEBitmap ie(6000, 4000);
  vx::TBitmap32 bmp;
  for (auto _ : state) {
    vx::IEBitmapToBitmap32(&ie, &bmp);
    benchmark::DoNotOptimize(bmp.Bits());
  }
}
BENCHMARK(BM_IEBitmapToBitmap32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
