// The blend arithmetic, turns and mirrors of TBitmap32.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/Bitmap32.h"
#include "platform/CpuFeatures.h"
#include "platform/ThreadPool.h"

namespace vx {
namespace {

// Exact rational references of the blend rule, independent of the integer
// shortcuts of the implementation.
uint32_t RefWeight(uint32_t alpha, uint32_t master) { return uint32_t(std::lround(alpha * master / 255.0)); }

TColor32 RefBlend(TColor32 F, TColor32 B, uint32_t M) {
  const double a = double(RefWeight(AlphaComponent(F), M));
  auto ch = [&](int sh) {
    double f = (F >> sh) & 0xFF, b = (B >> sh) & 0xFF;
    return uint32_t(std::lround((f * a + b * (255 - a)) / 255.0)) << sh;
  };
  uint32_t A = uint32_t(std::lround((255 * a + AlphaComponent(B) * (255 - a)) / 255.0));
  return ch(0) | ch(8) | ch(16) | (A << 24);
}

TColor32 RefMerge(TColor32 F, TColor32 B, uint32_t M) {
  const double a = double(RefWeight(AlphaComponent(F), M));
  if (a == 0) return B;
  const double wF = 255 * a, wB = AlphaComponent(B) * (255 - a), w = wF + wB;
  auto ch = [&](int sh) {
    double f = (F >> sh) & 0xFF, b = (B >> sh) & 0xFF;
    return uint32_t(std::nearbyint((f * wF + b * wB) / w)) << sh;  // halves to even
  };
  return ch(0) | ch(8) | ch(16) | (uint32_t(std::lround(w / 255.0)) << 24);
}

TEST(Div255Round, MatchesExactRoundingOverTheWholeRange) {
  for (uint32_t n = 0; n <= 2 * 255 * 255; ++n) {
    // n / 255 never lies on a half, so lround has no tie to break.
    ASSERT_EQ(Div255Round(n), uint32_t(std::lround(n / 255.0))) << n;
  }
}

TEST(BlendRegEx, ExtremesGiveForegroundOrBackgroundExactly) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    TColor32 F = rng(), B = rng();
    TColor32 Fop = SetAlpha(F, 255);
    // Opaque foreground at full master alpha: the foreground's colour, and
    // the coverage is full.
    EXPECT_EQ(BlendRegEx(Fop, B, 255), Fop);
    EXPECT_EQ(MergeRegEx(Fop, B, 255), Fop);
    // Weight 0 (transparent foreground or master alpha 0): background kept.
    EXPECT_EQ(BlendRegEx(SetAlpha(F, 0), B, 255), B);
    EXPECT_EQ(BlendRegEx(F, B, 0), B);
    EXPECT_EQ(MergeRegEx(SetAlpha(F, 0), B, 200), B);
    EXPECT_EQ(MergeRegEx(F, B, 0), B);
  }
}

TEST(BlendRegEx, MatchesTheRationalRule) {
  std::mt19937 rng(11);
  for (int i = 0; i < 200000; ++i) {
    TColor32 F = rng(), B = rng();
    uint32_t M = rng() % 256;
    ASSERT_EQ(BlendRegEx(F, B, M), RefBlend(F, B, M)) << std::hex << F << " " << B << " " << M;
    ASSERT_EQ(MergeRegEx(F, B, M), RefMerge(F, B, M)) << std::hex << F << " " << B << " " << M;
  }
}

TEST(MergeRegEx, OverAnOpaqueBackgroundMatchesTheRationalRule) {
  // Views paint translucent layers over opaque buffers: the fast path for
  // that case against the general rule, every foreground alpha.
  std::mt19937 rng(13);
  for (uint32_t fa = 0; fa < 256; ++fa)
    for (uint32_t M : {255u, 200u, 17u})
      for (int i = 0; i < 200; ++i) {
        TColor32 F = SetAlpha(rng(), uint8_t(fa)), B = SetAlpha(rng(), 255);
        ASSERT_EQ(MergeRegEx(F, B, M), RefMerge(F, B, M)) << std::hex << F << " " << B << " " << M;
      }
}

TEST(BlendRegEx, KnownValues) {
  struct Case {
    TColor32 F, B;
    uint32_t M;
    TColor32 blend, merge;
  } cases[] = {
      // Half-transparent white over opaque black: a = 128.
      {0x80FFFFFFu, 0xFF000000u, 255, 0xFF808080u, 0xFF808080u},
      // Opaque white, master alpha 128, over opaque black.
      {0xFFFFFFFFu, 0xFF000000u, 128, 0xFF808080u, 0xFF808080u},
      // Over a fully transparent background: blend mixes the colour with
      // the background's, merge keeps the foreground's colour.
      {0x80FF0000u, 0x000000FFu, 255, 0x8080007Fu, 0x80FF0000u},
      // Master alpha above 255 counts as 255.
      {0xFF102030u, 0xFF000000u, 1000, 0xFF102030u, 0xFF102030u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendRegEx(c.F, c.B, c.M), c.blend) << std::hex << c.F;
    EXPECT_EQ(MergeRegEx(c.F, c.B, c.M), c.merge) << std::hex << c.F;
  }
}

TEST(ColorArithmetic, ByteWiseSaturation) {
  EXPECT_EQ(ColorAdd(0x80F01020u, 0x90201020u), 0xFFFF2040u);
  EXPECT_EQ(ColorSub(0x80101020u, 0x90201010u), 0x00000010u);
  EXPECT_EQ(ColorMax(0x10F01020u, 0x90201030u), 0x90F01030u);
  EXPECT_EQ(ColorMin(0x10F01020u, 0x90201030u), 0x10201020u);
  EXPECT_EQ(CombineReg(0xFFFFFFFFu, 0x00000000u, 128), 0x80808080u);
  EXPECT_EQ(CombineReg(0x12345678u, 0x9ABCDEF0u, 255), 0x12345678u);
  EXPECT_EQ(CombineReg(0x12345678u, 0x9ABCDEF0u, 0), 0x9ABCDEF0u);
}

TEST(BlendLine, EqualsThePixelForm) {
  std::mt19937 rng(3);
  std::vector<TColor32> s(1000), d(1000);
  for (auto& p : s) p = rng();
  for (auto& p : d) p = rng();
  for (uint32_t M : {0u, 1u, 77u, 128u, 254u, 255u}) {
    auto blend = d, merge = d;
    BlendLineEx(s.data(), blend.data(), int(s.size()), M);
    MergeLineEx(s.data(), merge.data(), int(s.size()), M);
    for (size_t i = 0; i < s.size(); ++i) {
      ASSERT_EQ(blend[i], BlendRegEx(s[i], d[i], M)) << i << " M=" << M;
      ASSERT_EQ(merge[i], MergeRegEx(s[i], d[i], M)) << i << " M=" << M;
    }
  }
}

// The row blend, its vector form and its plain one, against the pixel form
// for every master alpha at lengths that leave every remainder of a block
// of eight; the pixels after the row stay as they were.  Foregrounds of
// random alphas (0 and 255 among them), opaque ones (the common case, with
// a shortcut of its own), and opaque ones with one translucent pixel.
TEST(BlendLine, BothFormsEqualThePixelFormForEveryMasterAlphaAndLength) {
  std::mt19937 rng(5);
  const int kLengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 257};
  constexpr int kGuard = 9;
  for (bool plain : {false, true}) {
    SetPlainKernelsOnly(plain);
    for (int n : kLengths) {
      for (int kind = 0; kind < 3; ++kind) {
        std::vector<TColor32> s(size_t(n + kGuard)), d(size_t(n + kGuard));
        for (auto& p : s) {
          p = rng();
          if (kind > 0) p |= 0xFF000000u;
          else if (rng() % 4 == 0) p = SetAlpha(p, rng() % 2 ? 255 : 0);
        }
        if (kind == 2) s[size_t(n / 2)] = SetAlpha(s[size_t(n / 2)], uint8_t(rng() % 255));
        for (auto& p : d) p = rng();
        for (uint32_t M = 0; M <= 256; ++M) {
          auto out = d;
          BlendLineEx(s.data(), out.data(), n, M);
          for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[size_t(i)], BlendRegEx(s[size_t(i)], d[size_t(i)], M))
                << "plain " << plain << " n=" << n << " kind " << kind << " M=" << M << " at " << i;
          for (int i = n; i < n + kGuard; ++i) ASSERT_EQ(out[size_t(i)], d[size_t(i)]) << "beyond the row, n=" << n;
        }
      }
    }
  }
  SetPlainKernelsOnly(false);
}

TEST(BlendLine, MergeEqualsThePixelFormForEveryAlphaPair) {
  // Every pair of foreground and background alpha, random colours: the row
  // form's reciprocal division must give MergeRegEx's exact quotients.
  std::mt19937 rng(8);
  std::vector<TColor32> s(65536), d(65536);
  for (uint32_t i = 0; i < 65536; ++i) {
    s[i] = SetAlpha(rng(), uint8_t(i >> 8));
    d[i] = SetAlpha(rng(), uint8_t(i));
  }
  for (uint32_t M : {255u, 173u, 2u}) {
    auto out = d;
    MergeLineEx(s.data(), out.data(), int(s.size()), M);
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(out[i], MergeRegEx(s[i], d[i], M)) << i << " M=" << M;
  }
}

// A 3 x 2 picture with distinct pixels:  1 2 3
//                                        4 5 6
TBitmap32 Small() {
  TBitmap32 b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.Pixel(x, y) = TColor32(1 + x + 3 * y);
  return b;
}

std::vector<TColor32> Pixels(const TBitmap32& b) { return {b.Bits(), b.Bits() + b.PixelCount()}; }

TEST(Turns, QuarterHalfAndMirrors) {
  struct Case {
    const char* name;
    void (TBitmap32::*inPlace)();
    void (TBitmap32::*into)(TBitmap32&) const;
    int w, h;
    std::vector<TColor32> want;
  } cases[] = {
      // Clockwise: the left column, read upward, becomes the top row.
      {"Rotate90", &TBitmap32::Rotate90, &TBitmap32::Rotate90, 2, 3, {4, 1, 5, 2, 6, 3}},
      {"Rotate180", &TBitmap32::Rotate180, &TBitmap32::Rotate180, 3, 2, {6, 5, 4, 3, 2, 1}},
      {"Rotate270", &TBitmap32::Rotate270, &TBitmap32::Rotate270, 2, 3, {3, 6, 2, 5, 1, 4}},
      {"FlipHorz", &TBitmap32::FlipHorz, &TBitmap32::FlipHorz, 3, 2, {3, 2, 1, 6, 5, 4}},
      {"FlipVert", &TBitmap32::FlipVert, &TBitmap32::FlipVert, 3, 2, {4, 5, 6, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 src = Small();
    src.DrawMode = TDrawMode::dmBlend;
    src.MasterAlpha = 99;
    src.Resampler = TResamplerKind::rkLinear;
    TBitmap32 out;
    (src.*c.into)(out);
    EXPECT_EQ(out.Width(), c.w);
    EXPECT_EQ(out.Height(), c.h);
    EXPECT_EQ(Pixels(out), c.want);
    EXPECT_EQ(out.ClipRect(), out.BoundsRect());
    EXPECT_EQ(out.DrawMode, TDrawMode::dmBlend);
    EXPECT_EQ(out.MasterAlpha, 99u);
    EXPECT_EQ(out.Resampler, TResamplerKind::rkLinear);
    EXPECT_EQ(Pixels(src), Pixels(Small())) << "source changed";
    (src.*c.inPlace)();
    EXPECT_EQ(Pixels(src), c.want);
    EXPECT_EQ(src.Width(), c.w);
    EXPECT_EQ(src.MasterAlpha, 99u);
    TBitmap32 self = Small();
    (self.*c.into)(self);  // into itself: the same as in place
    EXPECT_EQ(Pixels(self), c.want);
  }
}

TEST(Turns, FourQuarterTurnsAndCompositionsOnAnOddLargeImage) {
  // Large enough to be split over the pool and over several tiles.
  TBitmap32 b(301, 173);
  std::mt19937 rng(5);
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = rng();
  const auto orig = Pixels(b);
  TBitmap32 t = b;
  for (int i = 0; i < 4; ++i) t.Rotate90();
  EXPECT_EQ(Pixels(t), orig);
  TBitmap32 r90, r270, r180, flips = b;
  b.Rotate90(r90);
  b.Rotate270(r270);
  b.Rotate180(r180);
  r90.Rotate180();
  EXPECT_EQ(Pixels(r90), Pixels(r270));
  flips.FlipHorz();
  flips.FlipVert();
  EXPECT_EQ(Pixels(flips), Pixels(r180));
  for (int y = 0; y < b.Height(); y += 17)
    for (int x = 0; x < b.Width(); x += 13) ASSERT_EQ(r270.Pixel(y, b.Width() - 1 - x), b.Pixel(x, y));
}

TEST(Turns, InPlaceMirrorsKeepTheClipRectangle) {
  TBitmap32 b = Small();
  b.SetClipRect(TRect{1, 0, 3, 1});
  b.FlipHorz();
  EXPECT_EQ(b.ClipRect(), (TRect{1, 0, 3, 1}));
  b.Rotate90();
  EXPECT_EQ(b.ClipRect(), b.BoundsRect());
}

TEST(Turns, EmptyBitmaps) {
  TBitmap32 e, out(4, 4);
  e.Rotate90(out);
  EXPECT_TRUE(out.Empty());
  e.FlipHorz();
  e.Rotate180();
  EXPECT_TRUE(e.Empty());
}

}  // namespace
}  // namespace vx
