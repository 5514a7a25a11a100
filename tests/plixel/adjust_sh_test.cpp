/*
 * Checks a shadow and highlight correction for byte-exact results. Pinned pixels with known
 * answers test both the library variants and a plain reference formula, and that formula then
 * supplies the expected bytes for random images. The remaining tests call adjust_sh directly for
 * black input, refused arguments and a parameter it must ignore. The destination buffer is also an
 * input: it holds the blurred copy on entry and the result on return, so it has to be filled again
 * before each call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "plixel/plixel.h"
#include "test_variants.h"

namespace {

// Arguments must lie in 0..255. Nothing is masked, so a larger value would spill into the channel
// above.
uint32_t Pixel(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

AdjustShParams Params(int p0, int p1, int p2, int p3, int p4, int p5) {
  return AdjustShParams{p0, p1, p2, p3, p4, p5, 0};
}

// The correction written out step by step, one pixel at a time, as plainly as
// it reads; the library's vector loop must give the same bytes.
uint8_t ReferenceByte(double o) {
  // NaN has to be caught first: it fails both comparisons below and would reach the cast, which is
  // undefined for it. Infinities are handled by the comparisons.
  if (std::isnan(o)) return 0;
  if (o > 255) return 255;
  if (o < 0) return 0;
  return uint8_t(std::trunc(o));
}

// Works out one pixel from the source colour and the brightness of its blurred surroundings. A is
// the gain for shadows and H the gain for highlights; alpha comes from src alone.
uint32_t ReferencePixel(uint32_t src, uint32_t blurred, const AdjustShParams& p) {
  const double d = p.highlight_dimming * 0.01;
  const double s = p.shadow_lightening * 0.01;
  const double f = p.local_mean_weight * 0.01;
  const double q = p.highlight_colour * 0.01;
  const double pk = p.shadow_colour * 0.01;
  // A gain limit of 50 gives (5 + 1) / 3 = 2, and 0 gives a third. Below -10 the cap is negative.
  const double cap = (p.gain_limit * 0.1 + 1.0) * 0.3333333333333333;

  double c[3] = {double((src >> 16) & 255), double((src >> 8) & 255), double(src & 255)};  // R G B
  for (double& x : c)
    if (x < 0.3) x = 0.00001;
  const double u = (c[2] + c[1] + c[0]) * 0.3333333333333333;
  const double mB = blurred & 255, mG = (blurred >> 8) & 255, mR = (blurred >> 16) & 255;
  const double m = (mB + mG + mR) * 0.3333333333333333;
  // The weight slides v from the pixel's own mean u (0) to the surrounding mean m (100). With u =
  // 30, m = 60 and weight 50, v is 45.
  const double v = (m - u) * f + u;

  // The gain shrinks as v grows: about 0.669 at v = 45, and nothing from roughly v = 198 upwards.
  double A = 50 / (v + 10) - 0.2399999999999999;
  if (A < 0) A = 0;
  // The cap comes after the floor at 0, so a negative cap yields a negative gain. Swapping the two
  // steps would change those results.
  A = std::min(A, cap);
  // Mirror image of A for bright surroundings; it stays 0 up to about v = 98.
  double H = 50 / ((255 - v) + 10) - 0.3;
  if (H < 0) H = 0;
  H = std::min(H, cap);
  const double U = u + d * H * (255 - u);

  uint32_t out = src & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    double c1;
    // Without lightening the colour term uses A unscaled, while above 0 it uses A * s. Going from
    // 0 to 1 therefore cuts that term to a hundredth, so the comparison must stay strict.
    if (p.shadow_lightening > 0) {
      const double E = A * s;
      // Source 20, 30, 40 with v = 45, lightening 60 and shadow colour 70: E is about 0.401, which
      // adds 12.04 to each channel and moves red down and blue up by 2.81. The results 29.23,
      // 42.04 and 54.85 truncate to 29, 42 and 54.
      c1 = c[i] + E * u + E * pk * (c[i] - u);
    } else {
      c1 = c[i] + A * pk * (c[i] - u);
    }
    // The divisor differs per channel: u is moved towards c1 by H * q, and stays u when either
    // factor is 0.
    const double h = u - (u - c1) * H * q;
    // Source 200, 220, 240 with mean 230 and amounts 70, 20, 80, 40, 60, 50 gives U of about
    // 245.76 and, for red, h of about 211.59. The factor is then 0.838 and red falls from 200 to
    // 167.
    const double o = (1 - (U - h) / h) * c1;
    out |= uint32_t(ReferenceByte(o)) << (16 - 8 * i);
  }
  return out;
}

std::vector<uint32_t> RandomImage(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> img(n);
  for (uint32_t& px : img) px = rng();
  return img;
}

// Pixels worked out apart from the library.  Among them the corner cases of
// the final division: its divisor exactly 0 with a positive value (-infinity,
// so 0), with a negative value (+infinity, so 255) and with a value of 0 (not
// a number, so 0).
struct PinnedCase {
  int r, g, b;     // source
  int mr, mg, mb;  // blurred copy
  AdjustShParams p;
  int outR, outG, outB;
};

const PinnedCase kPinned[] = {
    // All amounts 0: the pixel comes back as it was.
    {90, 100, 110, 100, 100, 100, {0, 0, 0, 0, 0, 0, 0}, 90, 100, 110},
    // No lightening still moves dark colours apart through the colour term.
    {20, 30, 40, 60, 60, 60, {0, 0, 100, 0, 50, 50, 0}, 17, 30, 42},
    {20, 30, 40, 60, 60, 60, {40, 60, 50, 30, 70, 50, 0}, 29, 42, 54},
    {200, 220, 240, 230, 230, 230, {70, 20, 80, 40, 60, 50, 0}, 167, 194, 221},
    {0, 128, 255, 10, 10, 10, {50, 50, 100, 50, 50, 50, 0}, 63, 255, 255},
    {0, 0, 0, 0, 0, 0, {100, 100, 100, 100, 100, 100, 0}, 0, 0, 0},
    {6, 124, 188, 5, 78, 70, {31, 151, -285, 53, -181, 50, 0}, 0, 51, 182},
    {12, 59, 190, 22, 206, 154, {-72, -172, 75, -145, -120, -25, 0}, 255, 0, 255},
    {129, 251, 7, 199, 74, 162, {-92, 50, -130, -50, -19, -70, 0}, 0, 0, 0},
    // The same pixel with red and blue swapped puts the undefined value in
    // the lowest byte.
    {7, 251, 129, 162, 74, 199, {-92, 50, -130, -50, -19, -70, 0}, 0, 0, 0},
    // Results on the edge of a level: reordering the shadow step, writing the
    // highlight step as c * (2 - U / h), or taking 0.24 for the constant just
    // below it changes these bytes.
    {23, 81, 7, 200, 239, 24, {60, 120, 20, 70, 90, 0, 0}, 32, 111, 10},
    {121, 14, 12, 155, 3, 22, {70, 20, 10, 60, 140, 80, 0}, 138, 13, 11},
    {24, 23, 105, 205, 253, 66, {45, 57, 4, 169, 190, 144, 0}, 24, 22, 150},
    {120, 117, 78, 243, 80, 212, {10, 10, 150, 0, 170, 20, 0}, 108, 105, 70},
    {225, 250, 200, 253, 200, 232, {130, 10, 90, 130, 40, 10, 0}, 199, 245, 153},
};

TEST(AdjustSh, PinnedPixels) {
  for (const plixel_test::Variant& variant : plixel_test::Variants()) {
    SCOPED_TRACE(variant.name);
    for (const PinnedCase& c : kPinned) {
      // Five equal pixels: four go through the vector lanes, one through the
      // single-pixel tail.
      const std::vector<uint32_t> src(5, Pixel(0x5A, c.r, c.g, c.b));
      // The blurred copy gets a different alpha from the source, so a result that kept the wrong
      // one would show.
      std::vector<uint32_t> dst(5, Pixel(0x13, c.mr, c.mg, c.mb));
      variant.adjust(src.data(), dst.data(), 5, 1, &c.p);
      const uint32_t want = Pixel(0x5A, c.outR, c.outG, c.outB);
      for (size_t i = 0; i < dst.size(); ++i)
        EXPECT_EQ(dst[i], want) << "pixel " << i << " of source " << c.r << "," << c.g << ","
                                << c.b;
      // Holding the reference to the same pinned answers is what lets the random test rely on it.
      EXPECT_EQ(ReferencePixel(src[0], Pixel(0, c.mr, c.mg, c.mb), c.p), want);
    }
  }
}

TEST(AdjustSh, MatchesPlainLoopOnRandomImages) {
  // Beyond ordinary percentages the sets include negative amounts, a gain limit of -10, which
  // makes the cap exactly 0, and the ends of the int range. The reference turns each amount into a
  // double in its first multiplication, so these cannot overflow there.
  const AdjustShParams sets[] = {Params(50, 50, 50, 50, 50, 50),
                                 Params(0, 0, 0, 0, 0, 0),
                                 Params(100, 100, 100, 100, 100, 100),
                                 Params(30, 0, 70, 20, 90, 10),
                                 Params(80, -20, 100, 100, 0, 0),
                                 Params(-50, 300, -200, 250, -150, 400),
                                 Params(1000, 1000, -1000, -1000, 1000, -1000),
                                 Params(0, 1, 0, 0, 0, -10),
                                 Params(INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX),
                                 Params(INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN)};
  // The pixel counts 851, 1, 3, 16 and 9 leave remainders 3, 1, 3, 0 and 1 after groups of four.
  const struct { int w, h; } sizes[] = {{37, 23}, {1, 1}, {3, 1}, {4, 4}, {1, 9}};
  for (const plixel_test::Variant& variant : plixel_test::Variants()) {
    SCOPED_TRACE(variant.name);
    // Restarting the seed here gives each variant the same images.
    uint32_t seed = 1;
    for (const auto& p : sets) {
      for (const auto& sz : sizes) {
        const size_t n = size_t(sz.w) * sz.h;
        const std::vector<uint32_t> src = RandomImage(n, seed++);
        const std::vector<uint32_t> blurred = RandomImage(n, seed++);
        std::vector<uint32_t> dst = blurred;
        variant.adjust(src.data(), dst.data(), sz.w, sz.h, &p);
        int mismatches = 0;
        // Stops after five mismatches per image to keep a broken variant's output readable.
        for (size_t i = 0; i < n && mismatches < 5; ++i) {
          const uint32_t want = ReferencePixel(src[i], blurred[i], p);
          if (dst[i] != want) {
            ++mismatches;
            ADD_FAILURE() << "pixel " << i << " of " << sz.w << "x" << sz.h << ": got " << std::hex
                          << dst[i] << " want " << want << std::dec << " params "
                          << p.highlight_dimming << "," << p.shadow_lightening << ","
                          << p.local_mean_weight << "," << p.highlight_colour << ","
                          << p.shadow_colour << "," << p.gain_limit;
          }
          EXPECT_EQ(dst[i] >> 24, src[i] >> 24);
        }
      }
    }
  }
}

// By the reference formula black enters as 0.00001, lightening multiplies it by at most 1 + 11/3,
// and the final factor stays below 2. The result truncates to 0 whatever the surroundings.
TEST(AdjustSh, BlackStaysBlackForOrdinaryAmounts) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> pct(0, 100);
  const size_t n = 64;
  const std::vector<uint32_t> src(n, 0xFF000000u);
  for (int round = 0; round < 50; ++round) {
    const AdjustShParams p = Params(pct(rng), pct(rng), pct(rng), pct(rng), pct(rng), pct(rng));
    std::vector<uint32_t> dst = RandomImage(n, uint32_t(round) + 500);  // any surroundings
    adjust_sh(src.data(), dst.data(), 8, 8, &p);
    for (uint32_t px : dst) ASSERT_EQ(px, 0xFF000000u);
  }
}

TEST(AdjustSh, NothingHappensWithoutPixelsOrParameters) {
  const std::vector<uint32_t> src = RandomImage(16, 7);
  const std::vector<uint32_t> before = RandomImage(16, 8);
  const AdjustShParams p = Params(50, 50, 50, 50, 50, 50);
  // The -4 by -4 case has a product of 16, the real buffer size, so testing the product alone
  // would let it through.
  struct Case {
    const uint32_t* src;
    bool dst;
    const AdjustShParams* p;
    int w, h;
  } cases[] = {{src.data(), true, &p, 0, 4},   {src.data(), true, &p, 4, 0},
               {src.data(), true, &p, -4, 4},  {src.data(), true, &p, 4, -4},
               {src.data(), true, &p, -4, -4}, {src.data(), true, nullptr, 4, 4},
               {nullptr, true, &p, 4, 4},      {src.data(), false, &p, 4, 4}};
  for (const Case& c : cases) {
    std::vector<uint32_t> dst = before;
    // With a null destination the comparison below holds trivially; that case checks that the call
    // returns.
    adjust_sh(c.src, c.dst ? dst.data() : nullptr, c.w, c.h, c.p);
    EXPECT_EQ(dst, before) << c.w << "x" << c.h;
  }
}

TEST(AdjustSh, ReadsOnlySixParameters) {
  const std::vector<uint32_t> src = RandomImage(20, 11);
  const std::vector<uint32_t> blurred = RandomImage(20, 12);
  AdjustShParams a = Params(40, 60, 70, 30, 20, 50);
  AdjustShParams b = a;
  // The two parameter sets now differ in this field alone, so any difference in output would come
  // from reading it.
  b.caller_extra = 123456;
  std::vector<uint32_t> da = blurred, db = blurred;
  adjust_sh(src.data(), da.data(), 5, 4, &a);
  adjust_sh(src.data(), db.data(), 5, 4, &b);
  EXPECT_EQ(da, db);
}

}  // namespace
