/*
 * Checks the numeric helpers: clamping, two separate random generators, image noise, 3 x 3
 * convolution, sharpening, bitmap copying, rectangle scaling and resampling kernels. Expected
 * values are either pinned numbers or a plain recomputation beside the call, such as taking the
 * random draws by hand, setting the seed back and letting the noise code take them again. Both
 * generators keep their state between calls, so a test that needs exact draws sets that state
 * first. The serial switch of the thread pool also outlives a call; the tests that turn it on
 * compare a serial run with a split one and turn it off again.
 */
#include "platform/Numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {
namespace {

TEST(Clamp, Table) {
  // The value sits between its bounds in the argument order (lo, v, hi). Both bounds are
  // inclusive, so -5 and 5 pass through a range of -5 .. 5 unchanged.
  struct Case {
    int lo, v, hi, want;
  } cases[] = {{0, 300, 255, 255}, {0, -1, 255, 0}, {0, 17, 255, 17}, {-5, -5, 5, -5}, {-5, 5, 5, 5}};
  for (const auto& c : cases) EXPECT_EQ(ClampInt(c.lo, c.v, c.hi), c.want) << c.v;
  EXPECT_FLOAT_EQ(ClampFloat(0.1f, 0.0f, 99.99f), 0.1f);
  EXPECT_FLOAT_EQ(ClampFloat(0.1f, 150.0f, 99.99f), 99.99f);
  EXPECT_FLOAT_EQ(ClampFloat(0.1f, 0.4f, 99.99f), 0.4f);
  EXPECT_EQ(ClampToByte(-7), 0);
  EXPECT_EQ(ClampToByte(256), 255);
  EXPECT_EQ(ClampToByte(128), 128);
}

// The generator behind RandomCardinal and RandomInt is shared, so each test starts from the
// load-time state and puts it back. Without the second reset the draws of a later test would
// depend on which tests ran before it.
class KissTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRandomState(); }
  void TearDown() override { ResetRandomState(); }
};

// The scaled draws come from the same sequence as the raw ones: 2079675107 / 4294967295 * 1000 =
// 484.2, which is cut to 484. A change to the seeds, the step or the scaling shows up here.
TEST_F(KissTest, FirstDrawsAfterLoadAreFixedBySeeds) {
  EXPECT_EQ(RandomCardinal(), 2079675107u);
  EXPECT_EQ(RandomCardinal(), 4185567647u);
  EXPECT_EQ(RandomCardinal(), 2837635843u);
  ResetRandomState();
  EXPECT_EQ(RandomInt(1000), 484);
  EXPECT_EQ(RandomInt(1000), 974);
  EXPECT_EQ(RandomInt(1000), 660);
}

TEST_F(KissTest, RandomIntScaleAndTruncation) {
  EXPECT_EQ(RandomIntFrom(0xFFFFFFFFu, 7), 7);  // n only for the largest draw
  EXPECT_EQ(RandomIntFrom(0xFFFFFFFEu, 7), 6);
  EXPECT_EQ(RandomIntFrom(0u, 7), 0);
  // The divisor is 2^32 - 1 rather than 2^32, so 0x80000000 lies a hair above one half: times 10
  // it gives slightly more than 5, and the cut leaves 5.
  EXPECT_EQ(RandomIntFrom(0x80000000u, 10), 5);
  EXPECT_EQ(RandomIntFrom(0x80000000u, -10), -5);  // toward zero
  EXPECT_EQ(RandomIntFrom(0xFFFFFFFFu, 0), 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RandomInt(0), 0);
}

// RandomIntFrom must equal c / (2^32 - 1) * n cut toward zero. The risky inputs are those whose
// exact result is a whole number or just beside one, since a tiny rounding error there moves the
// answer by one.
TEST_F(KissTest, IntegerScaleAgreesWithExtendedEvaluation) {
  // The order matters: divide first, then multiply, then cut. Another order may round differently
  // right at a whole number.
  auto extended = [](uint32_t c, int n) {
    return static_cast<int>(static_cast<long double>(c) / 4294967295.0L * static_cast<long double>(n));
  };
  // The last entry is INT_MIN, written as a subtraction because 2147483648 does not fit an int
  // literal.
  const int ns[] = {1, 2, 3, 5, 7, 15, 17, 51, 85, 255, 257, 1000, 65535, 65537, 2147483647, -1, -3, -255,
                    -65537, -2147483647, -2147483647 - 1};
  // Draws whose exact quotient is an integer or next to one.
  std::vector<uint32_t> cs = {0u, 1u, 2u, 3u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 0x80000000u, 0x7FFFFFFFu};
  // Each d divides 2^32 - 1 without remainder, so the draw (2^32 - 1) / d * k stands for the exact
  // fraction k / d. With d = 3 and k = 1 the draw is 1431655765; for n = 3 the exact result is 1,
  // while one draw lower falls just below it. The deltas cover two draws on either side.
  for (uint32_t d : {3u, 5u, 15u, 17u, 51u, 85u, 255u, 257u, 771u, 65537u, 196611u, 16843009u})
    for (uint32_t k = 1; k < std::min(d, 40u); ++k)
      for (int64_t delta = -2; delta <= 2; ++delta) cs.push_back(uint32_t(int64_t(uint64_t(0xFFFFFFFFu) / d * k) + delta));
  TRandomState s;
  for (int i = 0; i < 20000; ++i) cs.push_back(KissStep(s));
  for (uint32_t c : cs)
    for (int n : ns) ASSERT_EQ(RandomIntFrom(c, n), extended(c, n)) << c << " " << n;
}

// A saved state must replay the same numbers by three routes: single RandomCardinal calls, a
// TRandomSession on the shared state, and KissStep on a private copy. The five draws beforehand
// make the saved state differ from the initial one.
TEST_F(KissTest, SetAndGetStateReplaySequence) {
  for (int i = 0; i < 5; ++i) RandomCardinal();
  const TRandomState mid = GetRandomState();
  std::vector<uint32_t> a(20), b(20);
  for (auto& v : a) v = RandomCardinal();
  SetRandomState(mid);
  {
    TRandomSession s;
    for (auto& v : b) v = s.Cardinal();
  }
  EXPECT_EQ(a, b);
  TRandomState local = mid;
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(KissStep(local), a[i]);
}

// Four threads take 5000 draws each from the shared generator. Which thread gets which number is
// unpredictable, so only the sorted collections are compared: a lost update would show as a
// repeated value. The final state must also be 20000 steps from the start.
TEST_F(KissTest, ConcurrentCallersNeitherLoseNorRepeatSteps) {
  constexpr int kThreads = 4, kDraws = 5000;
  std::vector<uint32_t> serial(kThreads * kDraws);
  for (auto& v : serial) v = RandomCardinal();
  ResetRandomState();
  std::vector<std::vector<uint32_t>> got(kThreads);
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([&, t] {
      // Each thread appends to its own vector, so the generator is the one thing the threads
      // change in common.
      for (int i = 0; i < kDraws; ++i) got[t].push_back(RandomCardinal());
    });
  for (auto& t : ts) t.join();
  std::vector<uint32_t> all;
  for (auto& g : got) all.insert(all.end(), g.begin(), g.end());
  std::sort(all.begin(), all.end());
  std::sort(serial.begin(), serial.end());
  EXPECT_EQ(all, serial);
  // A default-constructed state is the starting point that ResetRandomState restores, which is why
  // stepping it by hand can be compared with the shared one.
  TRandomState expected;
  for (int i = 0; i < kThreads * kDraws; ++i) KissStep(expected);
  EXPECT_EQ(GetRandomState(), expected);
}

// ---------------------------------------------------------------- noise

TEST(NoiseRandomTest, SequencePinned) {
  // The noise generator has its own seed, apart from the KISS state, so the fixture's reset does
  // not touch it and the tests below set it themselves.
  SetNoiseRandSeed(0);
  EXPECT_EQ(NoiseRandom(100), 0);
  EXPECT_EQ(NoiseRandom(100), 3);
  EXPECT_EQ(NoiseRandom(100), 86);
  EXPECT_EQ(NoiseRandom(100), 20);
  SetNoiseRandSeed(0);
  EXPECT_EQ(NoiseRandom(0), 0);
  EXPECT_EQ(GetNoiseRandSeed(), 1u);  // a range of 0 still takes its step
}

// With the same value in all channels, each deviation after a noise call is the noise itself.
TIEBitmap Flat24(int w, int h, uint8_t v) {
  TIEBitmap b(w, h);
  for (int y = 0; y < h; ++y) std::fill(b.ScanLine(y), b.ScanLine(y) + b.RowBytes(), v);
  return b;
}

// Pins the draw order. Range 9 gives draws 0 .. 8, and subtracting 9 / 2 = 4 centres them on -4 ..
// 4; from 100 nothing reaches a clamp. Pixel p takes draws 3p, 3p + 1 and 3p + 2.
TEST(NoiseTest, ColorNoiseDrawsBlueGreenRedPerPixelInRowOrder) {
  TIEBitmap b = Flat24(2, 2, 100);
  SetNoiseRandSeed(12345);
  std::vector<int> draws(12);
  for (auto& d : draws) d = NoiseRandom(9);
  // Going back to the same seed makes the filter take the very draws just recorded.
  SetNoiseRandSeed(12345);
  ApplyColorNoise(b, 9);
  for (int p = 0; p < 4; ++p) {
    const uint8_t* px = b.ScanLine(p / 2) + 3 * (p % 2);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], 100 + draws[3 * p + c] - 4) << p << "/" << c;
  }
}

// All three channels share one draw, so a grey pixel stays grey. With range 21 the shift is 21 / 2
// = 10: brightening gives 60 .. 80 and centring gives 40 .. 60 from a start of 50.
TEST(NoiseTest, GrayNoiseOneDrawPerPixelBrightenOrCentre) {
  for (bool brighten : {true, false}) {
    TIEBitmap b = Flat24(3, 2, 50);
    SetNoiseRandSeed(777);
    std::vector<int> draws(6);
    for (auto& d : draws) d = NoiseRandom(21);
    SetNoiseRandSeed(777);
    ApplyGrayNoise(b, 21, brighten);
    for (int p = 0; p < 6; ++p) {
      const uint8_t* px = b.ScanLine(p / 3) + 3 * (p % 3);
      const int want = 50 + draws[p] + (brighten ? 10 : -10);
      EXPECT_EQ(px[0], want);
      EXPECT_EQ(px[1], want);
      EXPECT_EQ(px[2], want);
    }
  }
}

// No seed is set because these bounds hold for any draws. Range 1 centred changes nothing since
// its only draw is 0 and 1 / 2 is 0.
TEST(NoiseTest, RangesAndNoOps) {
  TIEBitmap b = Flat24(16, 16, 128);
  ApplyColorNoise(b, 7);
  for (int y = 0; y < 16; ++y)
    for (size_t i = 0; i < b.RowBytes(); ++i) {
      EXPECT_GE(b.ScanLine(y)[i], 128 - 3);
      EXPECT_LE(b.ScanLine(y)[i], 128 + 3);
    }
  // Range 0, range 1 centred and negative ranges change nothing.
  struct Case {
    int range;
    bool brighten;
  } cases[] = {{0, true}, {0, false}, {1, false}, {-40, true}, {-40, false}};
  for (const auto& c : cases) {
    TIEBitmap g = Flat24(5, 4, 200);
    ApplyGrayNoise(g, c.range, c.brighten);
    ApplyColorNoise(g, c.range);
    for (int y = 0; y < 4; ++y)
      for (size_t i = 0; i < g.RowBytes(); ++i) ASSERT_EQ(g.ScanLine(y)[i], 200) << c.range;
  }
  // Clamping at both ends.
  TIEBitmap w = Flat24(4, 4, 250);
  // The smallest sum is 250 + 0 + 50 = 300, so every pixel must end at 255 whatever is drawn.
  ApplyGrayNoise(w, 100, true);
  for (size_t i = 0; i < w.RowBytes(); ++i) EXPECT_EQ(w.ScanLine(0)[i], 255);
  TIEBitmap k = Flat24(4, 4, 5);
  ApplyGrayNoise(k, 41, false);  // r - 20 with r in 0..40: never above 5 + 20
  // The upper bound also catches a missing clamp below: 5 - 20 = -15 would wrap to 241 in a byte.
  for (size_t i = 0; i < k.RowBytes(); ++i) EXPECT_LE(k.ScanLine(0)[i], 25);
}

// The change to 24 bits happens even with range 0, where no value changes. Pixel (2, 1) holds 10 *
// 5 + 40 = 90 and must show it in all three channels, with its alpha of 7 carried over.
TEST(NoiseTest, GreyPictureBecomes24BitAndKeepsAlpha) {
  TIEBitmap g(3, 2, TIEPixelFormat::ie8g);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) g.ScanLine(y)[x] = uint8_t(10 * (x + 3 * y) + 40);
  g.EnsureAlpha();
  g.AlphaLine(1)[2] = 7;
  ApplyGrayNoise(g, 0, true);
  ASSERT_EQ(g.PixelFormat(), TIEPixelFormat::ie24RGB);
  ASSERT_TRUE(g.HasAlphaChannel());
  EXPECT_EQ(g.AlphaAt(2, 1), 7);
  EXPECT_EQ(g.AlphaAt(0, 0), 255);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(g.ScanLine(1)[3 * 2 + c], 90);
}

// Rows may run in parallel, yet each must use the draws a sequential pass would give it, and the
// seed must end where that pass leaves it.
TEST(NoiseTest, RowSplitGivesTheSequentialDrawsAndLeavesTheSameState) {
  // Runs two filters in a row from one seed, so the second picture is right only if the first left
  // the proper state behind. The bytes of both pictures are joined for one comparison.
  auto run = [](bool serial, uint32_t& endSeed, bool color) {
    SetThreadPoolSerial(serial);
    TIEBitmap b(37, 301);
    for (int y = 0; y < b.Height(); ++y)
      for (size_t i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t((i * 7 + y * 3) & 0xFF);
    TBitmap32 b32(29, 257);
    for (size_t i = 0; i < b32.PixelCount(); ++i) b32.Bits()[i] = TColor32(i * 2654435761u);
    SetNoiseRandSeed(99);
    if (color) {
      ApplyColorNoise(b, 33);
      ApplyColorNoise(b32, 33);
    } else {
      ApplyGrayNoise(b, 33, false);
      ApplyGrayNoise(b32, 33, true);
    }
    // Read before anything else can draw, as this is the state the two runs are compared by.
    endSeed = GetNoiseRandSeed();
    SetThreadPoolSerial(false);
    std::vector<uint8_t> out;
    for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + b.RowBytes());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b32.Bits());
    out.insert(out.end(), p, p + 4 * b32.PixelCount());
    return out;
  };
  for (bool color : {true, false}) {
    uint32_t s1 = 0, s2 = 0;
    auto a = run(true, s1, color);
    auto b = run(false, s2, color);
    EXPECT_EQ(a, b);
    EXPECT_EQ(s1, s2);
    // The state advanced by exactly one step per draw.
    SetNoiseRandSeed(99);
    // There are 11137 + 7453 = 18590 pixels, which makes 55770 draws in colour and 18590 in grey.
    // Stepping with range 1 is enough because a step does not depend on the range.
    const int draws = (color ? 3 : 1) * (37 * 301 + 29 * 257);
    for (int i = 0; i < draws; ++i) NoiseRandom(1);
    EXPECT_EQ(GetNoiseRandSeed(), s1);
  }
}

// Ranges up to INT32_MAX: the draw plus its shift no longer fits an int, yet
// every channel is still the clamped exact sum (checked against the draws
// taken one by one, in 64 bits).  Run under UBSan this also proves the sums
// never overflow.
TEST(NoiseTest, HugeRangesGiveTheExactClampedSum) {
  const int ranges[] = {INT32_MAX, INT32_MAX - 1, (1 << 30) + 1, 1 << 30, 1 << 29, 511};
  for (const int range : ranges) {
    for (int mode = 0; mode < 3; ++mode) {  // 0 colour, 1 grey brighten, 2 grey centred
      const int drawsPerPixel = mode == 0 ? 3 : 1;
      // For INT32_MAX the shift is 1073741823 and a draw can reach 2147483646, a sum of more than
      // 3.2 billion; hence the 64-bit types here and in the lambda below.
      const int64_t shift = mode == 1 ? range / 2 : -(range / 2);
      TIEBitmap b(7, 5);
      for (int y = 0; y < b.Height(); ++y)
        for (size_t i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t((i * 37 + y * 11) & 0xFF);
      const TIEBitmap before = b;
      TBitmap32 b32(5, 3);
      for (size_t i = 0; i < b32.PixelCount(); ++i) b32.Bits()[i] = TColor32(0x80000000u + i * 0x00030507u);
      const TBitmap32 before32 = b32;
      SetNoiseRandSeed(4242);
      // One list serves both pictures: the first 35 pixels belong to the 24-bit one and the last
      // 15 to the 32-bit one, because the second call goes on from the seed the first leaves.
      std::vector<int64_t> draws(size_t(drawsPerPixel) * (7 * 5 + 5 * 3));
      for (auto& d : draws) d = NoiseRandom(range);
      SetNoiseRandSeed(4242);
      if (mode == 0) {
        ApplyColorNoise(b, range);
        ApplyColorNoise(b32, range);
      } else {
        ApplyGrayNoise(b, range, mode == 1);
        ApplyGrayNoise(b32, range, mode == 1);
      }
      // In colour mode the draw index moves with the channel; in the grey modes all three channels
      // use the pixel's single draw. The clamp comes after the full sum, never between its parts.
      auto want = [&](uint8_t c, size_t pixel, int channel) {
        const int64_t v = int64_t(c) + draws[pixel * drawsPerPixel + (mode == 0 ? channel : 0)] + shift;
        return uint8_t(std::clamp<int64_t>(v, 0, 255));
      };
      size_t pixel = 0;
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x, ++pixel)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(b.ScanLine(y)[3 * x + c], want(before.ScanLine(y)[3 * x + c], pixel, c))
                << range << " mode " << mode << " at " << x << "," << y;
      // The pixel counter is deliberately not reset, since the draws for this picture follow those
      // of the first.
      for (size_t i = 0; i < b32.PixelCount(); ++i, ++pixel) {
        const TColor32 got = b32.Bits()[i], was = before32.Bits()[i];
        // The lowest byte takes the first draw of the pixel, the same order as in the 24-bit rows.
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(uint8_t(got >> (8 * c)), want(uint8_t(was >> (8 * c)), pixel, c)) << range << " mode " << mode;
        ASSERT_EQ(got >> 24, was >> 24);  // alpha kept
      }
    }
  }
}

TEST(NoiseTest, Bitmap32KeepsAlpha) {
  TBitmap32 b(4, 3);
  b.Clear(Color32(100, 100, 100, 33));
  ApplyColorNoise(b, 50);
  for (size_t i = 0; i < b.PixelCount(); ++i) EXPECT_EQ(AlphaComponent(b.Bits()[i]), 33);
}

// ---------------------------------------------------------------- convolution

TBitmap32 Ramp3x3() {
  // Red 1..9 in row order, green 10 times that (clamped), blue 0, alpha 77.
  TBitmap32 b(3, 3);
  for (int i = 0; i < 9; ++i) b.Bits()[i] = Color32(uint8_t(i + 1), uint8_t(std::min(255, 10 * (i + 1))), 0, 77);
  return b;
}

// A 3 x 3 picture has one pixel with a full neighbourhood: red 5, green 50, blue 0. The division
// comes before the bias, and the clamp last: red -5 div 2 + 10 = 8, while green -50 div 2 + 10 =
// -15 becomes 0. Blue shows the clamped bias alone.
TEST(Convolve3x3Test, CentreValuesTable) {
  struct Case {
    std::array<int, 9> k;
    int divisor, bias;
    int wantR, wantG, wantB;
  } cases[] = {
      {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0, 5, 50, 0},             // blur
      {{0, 0, 0, 0, -1, 0, 0, 0, 0}, 2, 10, 8, 0, 10},            // -5 div 2 = -2, toward zero
      {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 7, 12, 57, 7},             // divisor 1: s + bias
      {{0, 0, 0, 0, 100, 0, 0, 0, 0}, 1, 0, 255, 255, 0},          // clamp above
      {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, -300, 0, 0, 0},            // clamp below
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 1, 10, 0},              // above-left comes first
      {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 1, 0, 9, 90, 0},              // below-right comes last
      {{0, -1, 0, -1, 4, -1, 0, -1, 0}, 3, 0, 0, 0, 0},           // 20 - 20
      {{0, 0, 0, 0, 1 << 20, 0, 0, 0, 0}, 1 << 20, 3, 8, 53, 3},  // 64-bit sums
  };
  for (const auto& c : cases) {
    TBitmap32 b = Ramp3x3();
    const TBitmap32 before = b;
    Convolve3x3(c.k, c.divisor, c.bias, b);
    const TColor32 p = b.Pixel(1, 1);
    EXPECT_EQ(RedComponent(p), c.wantR) << c.divisor << " " << c.bias;
    EXPECT_EQ(GreenComponent(p), c.wantG) << c.divisor << " " << c.bias;
    EXPECT_EQ(BlueComponent(p), c.wantB) << c.divisor << " " << c.bias;
    EXPECT_EQ(AlphaComponent(p), 77);
    // Border pixels lack some neighbours and must keep their source value, alpha included.
    for (int i = 0; i < 9; ++i)
      if (i != 4) {
        EXPECT_EQ(b.Bits()[i], before.Bits()[i]) << "border " << i;
      }
  }
}

// A divisor of 0 leaves the pixel as it was instead of dividing. A picture less than three pixels
// wide or high has no inner pixel, so it stays unchanged even with a valid divisor; the empty one
// must be accepted as well.
TEST(Convolve3x3Test, NoOps) {
  const std::array<int, 9> k{1, 2, 1, 2, 4, 2, 1, 2, 1};
  TBitmap32 b = Ramp3x3();
  Convolve3x3(k, 0, 0, b);
  EXPECT_EQ(b.Pixel(1, 1), Ramp3x3().Pixel(1, 1));
  for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}, std::pair{0, 0}}) {
    TBitmap32 s(w, h);
    for (size_t i = 0; i < s.PixelCount(); ++i) s.Bits()[i] = TColor32(0xFF000000u | (i * 40503u));
    const TBitmap32 before = s;
    Convolve3x3(k, 16, 0, s);
    EXPECT_TRUE(std::equal(s.Bits(), s.Bits() + s.PixelCount(), before.Bits()));
  }
}

// Convolve3x3 must match Convolve3x3Reference bit for bit. The kernels include mixed signs, a
// negative divisor and weights beyond 16 bits, where a shortcut in the arithmetic would most
// easily differ.
TEST(Convolve3x3Test, FastPathEqualsPlainLoop) {
  struct Case {
    std::array<int, 9> k;
    int divisor, bias;
  } cases[] = {
      {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},     {{0, -1, 0, -1, 4, -1, 0, -1, 0}, 1, 0},
      {{-1, 2, -3, 4, 5, -6, 7, -8, 9}, 3, 11}, {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, -7, 128},
      {{65536, 0, -65536, 3, 0, -3, 1, 1, 1}, 65537, -20}, {{0, 0, 0, 0, 1 << 20, 0, 0, 0, 0}, 1 << 20, 3},
  };
  for (const auto& c : cases) {
    TBitmap32 a(67, 130);
    for (size_t i = 0; i < a.PixelCount(); ++i) a.Bits()[i] = TColor32(i * 2654435761u) ^ TColor32(i >> 3);
    TBitmap32 b = a;
    Convolve3x3Reference(c.k, c.divisor, c.bias, a);
    Convolve3x3(c.k, c.divisor, c.bias, b);
    EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits())) << c.divisor << " " << c.bias;
  }
}

// Each pixel needs the source rows above and below it, so a split run must not read neighbours
// that another part has already overwritten. The in-place call makes such a mistake visible.
TEST(Convolve3x3Test, RowSplitEqualsSerial) {
  TBitmap32 a(53, 420);
  for (size_t i = 0; i < a.PixelCount(); ++i) a.Bits()[i] = TColor32(i * 2246822519u);
  TBitmap32 b = a;
  const std::array<int, 9> k{-1, 2, -3, 4, 5, -6, 7, -8, 9};
  SetThreadPoolSerial(true);
  Convolve3x3(k, 3, 11, a);
  SetThreadPoolSerial(false);
  Convolve3x3(k, 3, 11, b);
  EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits()));
}

// ---------------------------------------------------------------- sharpen / edges

TBitmap32 Spot(uint8_t around, uint8_t centre) {
  // Red alone carries the signal. The alphas 200 and 9 differ so that a test can tell whether each
  // pixel kept its own.
  TBitmap32 b(3, 3);
  b.Clear(Color32(around, 0, 0, 200));
  b.Pixel(1, 1) = Color32(centre, 0, 0, 9);
  return b;
}

// Mode 0 adds round((source - blur) * amount): 197 + 36 = 233. Mode 1 adds round(Laplacian *
// amount): 116 + 10 = 126. The convolution leaves the border as it was, so there mode 0 sees a
// difference of 0, while mode 1 adds a share of the pixel itself: 106 + 26 = 132.
TEST(SharpenHighPassTest, ValuesTable) {
  struct Case {
    int mode;
    float amount;
    uint8_t around, centre;
    int wantCentre, wantBorder;
  } cases[] = {
      // blur of the centre: (12 * 100 + 4 * 197) div 16 = 124; round(73 * 0.5) = 36 (halves to even)
      {0, 0.5f, 100, 197, 233, 100},
      {0, 1.5f, 100, 200, 255, 100},
      {0, 0.0f, 100, 197, 197, 100},
      // Laplacian: 4 * 116 - 4 * 106 = 40 -> 10; borders: 106 * 0.25 = 26.5 -> 26
      {1, 0.25f, 106, 116, 126, 132},
      {1, 0.0f, 106, 116, 116, 106},
      {1, -1.0f, 106, 116, 76, 0},
  };
  for (const auto& c : cases) {
    TBitmap32 b = Spot(c.around, c.centre);
    // Source and target are the same bitmap here, so the source values must still be available
    // when the result is written.
    ASSERT_TRUE(SharpenHighPass32(&b, &b, c.mode, c.amount));
    EXPECT_EQ(RedComponent(b.Pixel(1, 1)), c.wantCentre) << c.mode << " " << c.amount;
    EXPECT_EQ(AlphaComponent(b.Pixel(1, 1)), 9);
    EXPECT_EQ(RedComponent(b.Pixel(0, 2)), c.wantBorder) << c.mode << " " << c.amount;
    EXPECT_EQ(AlphaComponent(b.Pixel(0, 2)), 200);
    EXPECT_EQ(GreenComponent(b.Pixel(2, 0)), 0);
  }
}

// A separate target takes the source's size and the source stays untouched. A null pointer gives
// false. An unknown mode also gives false, but only after the target has been resized, and its
// centre pixel then reads 0.
TEST(SharpenHighPassTest, SeparateTargetAndPreconditions) {
  const TBitmap32 src = Spot(100, 197);
  TBitmap32 dst(1, 1);
  ASSERT_TRUE(SharpenHighPass32(&dst, &src, 0, 0.5f));
  ASSERT_EQ(dst.Width(), 3);
  EXPECT_EQ(RedComponent(dst.Pixel(1, 1)), 233);
  EXPECT_EQ(RedComponent(src.Pixel(1, 1)), 197);

  EXPECT_FALSE(SharpenHighPass32(nullptr, &src, 0, 1.0f));
  EXPECT_FALSE(SharpenHighPass32(&dst, nullptr, 0, 1.0f));
  TBitmap32 other(1, 2);
  EXPECT_FALSE(SharpenHighPass32(&other, &src, 7, 1.0f));
  EXPECT_EQ(other.Width(), 3);  // another mode only takes the size
  EXPECT_EQ(other.Pixel(1, 1), 0u);
  // Absurd amounts do not overflow.
  TBitmap32 big = Spot(100, 197);
  ASSERT_TRUE(SharpenHighPass32(&big, &big, 1, 1e30f));
  EXPECT_EQ(RedComponent(big.Pixel(0, 0)), 255);
}

TEST(SharpenHighPassTest, EqualsTheDirectFormula) {
  TBitmap32 src(45, 38);
  for (size_t i = 0; i < src.PixelCount(); ++i) src.Bits()[i] = TColor32(i * 2246822519u) ^ TColor32(i * 7);
  for (int mode : {0, 1})
    for (float amount : {0.5f, 1.5f, 2.5f, 1.7f, -0.3f, 3.0f}) {
      TBitmap32 work = src;
      if (mode == 0)
        Convolve3x3Reference({1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0, work);
      else
        Convolve3x3Reference({0, -1, 0, -1, 4, -1, 0, -1, 0}, 1, 0, work);
      TBitmap32 got;
      ASSERT_TRUE(SharpenHighPass32(&got, &src, mode, amount));
      for (size_t i = 0; i < src.PixelCount(); ++i) {
        // The convolved channels are bytes already clamped to 0 .. 255, so a negative Laplacian
        // counts as 0 here.
        const TColor32 s = src.Bits()[i], b = work.Bits()[i];
        TColor32 want = s & 0xFF000000u;
        for (int sh = 0; sh <= 16; sh += 8) {
          const int sc = int((s >> sh) & 0xFF), bc = int((b >> sh) & 0xFF);
          const double v = mode == 0 ? double(sc - bc) * amount : double(bc) * amount;
          // The change is rounded before the source is added. For 36.5 on top of 197 this gives 36
          // + 197 = 233, whereas rounding the sum 233.5 to even would give 234.
          want |= TColor32(ClampToByte(RoundHalfEven(v) + sc)) << sh;
        }
        ASSERT_EQ(got.Bits()[i], want) << mode << " " << amount << " at " << i;
      }
    }
}

TEST(SharpenHighPassTest, RowSplitEqualsSerial) {
  TBitmap32 src(61, 300);
  for (size_t i = 0; i < src.PixelCount(); ++i) src.Bits()[i] = TColor32(i * 2654435761u);
  for (int mode : {0, 1}) {
    // Both targets start empty and get their size from the call.
    TBitmap32 a, b;
    SetThreadPoolSerial(true);
    SharpenHighPass32(&a, &src, mode, 1.7f);
    SetThreadPoolSerial(false);
    SharpenHighPass32(&b, &src, mode, 1.7f);
    EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits())) << mode;
  }
}

// ---------------------------------------------------------------- misc

TEST(CopyBitmap32Test, SizePixelsAndProperties) {
  // The last argument decides whether the drawing properties travel with the pixels. Without it
  // the target keeps its own MasterAlpha of 255; size and pixels are copied either way. A null on
  // either side leaves the target alone.
  TBitmap32 src(3, 2);
  src.Clear(0x11223344u);
  src.DrawMode = TDrawMode::dmBlend;
  src.MasterAlpha = 99;
  src.OuterColor = 0xABCDEF01u;
  TBitmap32 a(7, 7), b;
  CopyBitmap32(&a, &src, false);
  EXPECT_EQ(a.Width(), 3);
  EXPECT_EQ(a.Pixel(2, 1), 0x11223344u);
  EXPECT_EQ(a.MasterAlpha, 255u);
  CopyBitmap32(&b, &src, true);
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(b.MasterAlpha, 99u);
  EXPECT_EQ(b.OuterColor, 0xABCDEF01u);
  CopyBitmap32(nullptr, &src, true);
  CopyBitmap32(&b, nullptr, true);
  EXPECT_EQ(b.Width(), 3);
}

// The first factor scales the first and third fields, the second factor the other two: 0.25 * 400
// = 100 and 0.5 * 300 = 150. All values are exact in binary, so plain equality is enough.
TEST(ScaleFloatRectTest, ScalesEachAxis) {
  TFloatRect r{0.25, 0.5, 0.75, 1.0};
  TFloatRect out = ScaleFloatRect(r, 400.0f, 300.0f);
  EXPECT_EQ(out, (TFloatRect{100, 150, 300, 300}));
  // Source and target may be the same rectangle.
  ScaleFloatRect(r, r, 2.0f, 4.0f);  // in place
  EXPECT_EQ(r, (TFloatRect{0.5, 2.0, 1.5, 4.0}));
}

// Callers pick a kernel by its index, so the order of the table is pinned along with the names.
// Each kernel must be 0 just beyond its support.
TEST(ResampleKernelsTest, NamesSupportsAndValues) {
  const char* names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
  const float supports[] = {0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(ResampleKernels[i].Name, names[i]);
    EXPECT_EQ(ResampleKernels[i].Support, supports[i]);
    EXPECT_EQ(ResampleKernels[i].Func(ResampleKernels[i].Support + 0.01f), 0.0f) << names[i];
  }
  // The box is half open: 1 at 0.5 but 0 at -0.5, so a sample exactly between two pixels is not
  // counted twice. Lanczos3 must give 1 at 0, where sin(x) / x would divide 0 by 0. Negative
  // inputs check the mirror side: the triangle at -0.25 gives 1 - 0.25 = 0.75.
  struct Case {
    size_t k;
    float t, want;
  } cases[] = {
      {0, 0.5f, 1.0f},     {0, -0.5f, 0.0f},      {0, 0.0f, 1.0f},       {1, -0.25f, 0.75f},
      {2, 0.5f, 0.5f},     {2, 0.0f, 1.0f},       {3, 1.0f, 0.125f},     {3, 0.25f, 0.6875f},
      {4, 0.0f, 2.0f / 3}, {4, 1.0f, 1.0f / 6},   {5, 0.0f, 1.0f},       {5, 1.0f, 0.0f},
      {5, 1.5f, float(std::sin(std::numbers::pi * 1.5) / (std::numbers::pi * 1.5) * std::sin(std::numbers::pi * 0.5) / (std::numbers::pi * 0.5))},
      {6, 0.0f, 16.0f / 18}, {6, 1.0f, 1.0f / 18}, {6, -1.5f, float((-(7.0 / 3) * 3.375 + 27 - 30 + 32.0 / 3) / 6)},
  };
  // A tolerance is used because thirds, sixths and sines have no exact float value.
  for (const auto& c : cases) EXPECT_NEAR(ResampleKernels[c.k].Func(c.t), c.want, 1e-6) << c.k << " " << c.t;
}

}  // namespace
}  // namespace vx
