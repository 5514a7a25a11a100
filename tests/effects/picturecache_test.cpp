#include "effects/PictureCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "platform/ImageHelpers.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

TBitmap32 Noise(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = rng() | 0x80000000u;
  return b;
}

TBitmap32 Direct(const std::string& path, std::string& error) {
  TBitmap32 b;
  error = LoadPictureToBitmap32(&b, path, 0, 0).Reason();
  return b;
}

bool SameBitmap(const TBitmap32& a, const TBitmap32& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.DrawMode == b.DrawMode &&
         a.Resampler == b.Resampler && a.MasterAlpha == b.MasterAlpha &&
         (a.Empty() || std::memcmp(a.Bits(), b.Bits(), a.PixelCount() * sizeof(TColor32)) == 0);
}

// Hits, a rewritten file, missing and broken files, and a picture over the
// budget all give what the loader gives, error text included.
TEST(PictureCache, GivesWhatTheLoaderGivesAndNoticesRewrittenFiles) {
  vxtest::TempDir dir;
  const std::string png = dir.File("a.png"), jpg = dir.File("b.jpg"), broken = dir.File("c.jpg");
  TBitmap32 a = Noise(40, 30, 1);
  ASSERT_TRUE(SaveBitmap32ToFile(&a, png));
  TBitmap32 b = Noise(64, 48, 2);
  ASSERT_TRUE(SaveBitmap32ToFile(&b, jpg));
  vxtest::WriteAll(broken, "\xFF\xD8\xFF not a picture");
  TPictureCache cache(64 * 48 * 4 + 40 * 30 * 4);
  auto check = [&](const std::string& path) {
    SCOPED_TRACE(path);
    std::string want, got = "stale";
    const TBitmap32 direct = Direct(path, want);
    TBitmap32 cached(3, 3);
    got = cache.Load(cached, path).Reason();
    EXPECT_EQ(got, want);
    EXPECT_TRUE(SameBitmap(cached, direct));
  };
  for (int round = 0; round < 2; ++round)
    for (const std::string& p : {png, jpg, broken, dir.File("missing.png")}) check(p);
  EXPECT_EQ(cache.PicturesHeld(), 2u);

  // A new picture under the same name is decoded again.
  TBitmap32 a2 = Noise(50, 20, 3);
  ASSERT_TRUE(SaveBitmap32ToFile(&a2, png));
  check(png);
  // A third picture goes over the budget: the least recently used one (the
  // JPEG) is dropped; the others are still right.
  const std::string third = dir.File("d.png");
  TBitmap32 d = Noise(30, 30, 4);
  ASSERT_TRUE(SaveBitmap32ToFile(&d, third));
  check(third);
  EXPECT_LE(cache.BytesHeld(), size_t(64 * 48 * 4 + 40 * 30 * 4));
  EXPECT_EQ(cache.PicturesHeld(), 2u);
  for (const std::string& p : {png, jpg, third}) check(p);
}

// Threads loading the same files at once each get a whole, right picture.
TEST(PictureCache, ConcurrentLoadsGiveWholePictures) {
  vxtest::TempDir dir;
  std::vector<std::string> paths;
  std::vector<TBitmap32> want;
  for (int i = 0; i < 3; ++i) {
    const char* names[] = {"p0.png", "p1.png", "p2.png"};
    paths.push_back(dir.File(names[i]));
    TBitmap32 b = Noise(100 + i * 10, 80, uint32_t(10 + i));
    ASSERT_TRUE(SaveBitmap32ToFile(&b, paths.back()));
    std::string e;
    want.push_back(Direct(paths.back(), e));
  }
  TPictureCache cache(size_t(2) * 110 * 80 * 4);  // not all three fit: loads and drops interleave
  std::vector<int> bad(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 60; ++k) {
        const size_t i = size_t(t + k) % 3;
        TBitmap32 got;
        std::string e;
        e = cache.Load(got, paths[i]).Reason();
        bad[size_t(t)] += !e.empty() || !SameBitmap(got, want[i]);
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(bad[size_t(t)], 0) << t;
}

}  // namespace
}  // namespace vx
