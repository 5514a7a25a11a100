// The colour-correction library, loaded the way the program loads it: by
// absolute path from the binary folder, the export looked up by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "saturation/Saturation.h"

namespace {

// Opens a shared library once for the whole suite and checks exact pixel values from its one
// export. The handle and the function pointer are static, so they are shared by the tests and must
// be set before the first call; the library is closed after the last test. Run wraps the call for
// an image of one row, while the tests for large images and bad arguments use the pointer
// directly, because they need a height or null pointers that Run does not offer. A pixel is a
// 32-bit word with alpha in the top byte, then red, green and blue.
class SaturationLib : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(VELVIX_BIN_DIR "/libSaturation.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    proc_ = reinterpret_cast<TColorCorrectionProc>(dlsym(handle_, "colorCorrection"));
    ASSERT_NE(proc_, nullptr);
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }

  using Ranges = std::array<int32_t, 8>;
  std::vector<uint32_t> Run(const std::vector<uint32_t>& src, const Ranges& hue, const Ranges& sat,
                            const Ranges& light, const Ranges& bw, bool mono) {
    // The nonzero fill keeps a pixel that the call never wrote from passing as transparent black.
    std::vector<uint32_t> dst(src.size(), 0xDEADBEEFu);
    proc_(int32_t(src.size()), 1, src.data(), dst.data(), hue.data(), sat.data(), light.data(), bw.data(),
          mono ? 1 : 0);
    return dst;
  }

  static inline void* handle_ = nullptr;
  static inline TColorCorrectionProc proc_ = nullptr;
  const Ranges zero{};
};

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kOrange = 0x80FF8000u;

TEST_F(SaturationLib, AllZerosChangeNothing) {
  std::mt19937 rng(5);
  std::vector<uint32_t> src(4096);
  // Random words also vary the alpha, so equality demands that all four channels come back without
  // rounding loss.
  for (auto& p : src) p = rng();
  EXPECT_EQ(Run(src, zero, zero, zero, zero, false), src);
}

TEST_F(SaturationLib, HueShiftMovesOnlyItsRange) {
  Ranges hue{};
  hue[0] = 120;  // red towards green
  const uint32_t grey = 0xFF808080u;
  auto out = Run({kRed, kGreen, kBlue, kOrange, grey}, hue, zero, zero, zero, false);
  EXPECT_EQ(out[0], 0xFF00FF00u);  // red became green
  EXPECT_EQ(out[1], kGreen);
  EXPECT_EQ(out[2], kBlue);
  EXPECT_EQ(out[3], kOrange);  // the centre of the orange range, alpha kept
  EXPECT_EQ(out[4], grey);
}

TEST_F(SaturationLib, SaturationAndLightnessPerRange) {
  Ranges sat{}, light{};
  // All eight ranges lose their colour, so red, green and blue must be equal whichever range a
  // pixel falls in.
  sat.fill(-100);
  auto grey = Run({kRed, kOrange, 0xFF3366CCu}, zero, sat, zero, zero, false);
  for (uint32_t p : grey) {
    EXPECT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
  }
  EXPECT_EQ(grey[1] >> 24, 0x80u);
  light[5] = 100;  // blue to white; red untouched
  auto lit = Run({kBlue, kRed, 0xFF404040u}, zero, zero, light, zero, false);
  EXPECT_EQ(lit[0], 0xFFFFFFFFu);
  EXPECT_EQ(lit[1], kRed);
  EXPECT_EQ(lit[2], 0xFF404040u);
}

TEST_F(SaturationLib, BlackAndWhiteGivesGreyWithRangeWeights) {
  auto plain = Run({kRed, kGreen, kOrange}, zero, zero, zero, zero, true);
  EXPECT_EQ(plain[0], 0xFF4C4C4Cu);  // 0.299 * 255 = 76.2
  EXPECT_EQ(plain[1], 0xFF969696u);  // 0.587 * 255 = 149.7
  EXPECT_EQ(plain[2] >> 24, 0x80u);
  Ranges bw{};
  bw[0] = 100;  // reds twice as bright
  auto weighted = Run({kRed, kGreen}, zero, zero, zero, bw, true);
  EXPECT_EQ(weighted[0], 0xFF989898u);  // 0.598 * 255 = 152.5 -> 152
  EXPECT_EQ(weighted[1], plain[1]);
  // The flag is the low byte only.
  auto notMono = Run({kRed}, zero, zero, zero, bw, false);
  // bw still holds its weight here, so this also shows that the weights have no effect without the
  // flag.
  EXPECT_EQ(notMono[0], kRed);
}

TEST_F(SaturationLib, LargeImageSplitAgreesWithRows) {
  std::mt19937 rng(9);
  const int w = 700, h = 400;
  std::vector<uint32_t> src(size_t(w) * h);
  for (auto& p : src) p = rng();
  Ranges hue{10, -20, 30, -40, 50, -60, 70, -80}, sat{5, 10, -15, 20, -25, 30, -35, 40};
  std::vector<uint32_t> whole(src.size());
  proc_(w, h, src.data(), whole.data(), hue.data(), sat.data(), zero.data(), zero.data(), 0);
  // The step of 97 samples rows 0, 97, 194, 291 and 388. Each is computed again as an image of its
  // own and must match its place in the whole.
  for (int y = 0; y < h; y += 97) {
    std::vector<uint32_t> row(static_cast<size_t>(w));
    proc_(w, 1, src.data() + size_t(y) * w, row.data(), hue.data(), sat.data(), zero.data(), zero.data(), 0);
    ASSERT_TRUE(std::equal(row.begin(), row.end(), whole.begin() + ptrdiff_t(y) * w)) << y;
  }
}

TEST_F(SaturationLib, BadArgumentsDoNothing) {
  // One check at the end serves all four calls: d starts at 7, so even a plain copy of the red
  // source pixel would show.
  uint32_t s = kRed, d = 7;
  proc_(0, 1, &s, &d, zero.data(), zero.data(), zero.data(), zero.data(), 0);
  proc_(1, -3, &s, &d, zero.data(), zero.data(), zero.data(), zero.data(), 0);
  proc_(1, 1, nullptr, &d, zero.data(), zero.data(), zero.data(), zero.data(), 0);
  proc_(1, 1, &s, &d, nullptr, zero.data(), zero.data(), zero.data(), 0);
  EXPECT_EQ(d, 7u);
}

}  // namespace
