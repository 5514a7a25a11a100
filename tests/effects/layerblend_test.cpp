/*
 * Pins down how two picture layers are combined, first one channel, then one pixel, then whole
 * bitmaps, then a list of positioned layers. Hand-worked tables fix the results of the blend
 * operations and of the alpha rule. The bitmap tests then build on those: the fast merge is
 * compared with BlendChannel, BlendPixelBGR or the plain reference loop over seeded random or
 * exhaustive pictures, with vector and plain kernels and with the pool serial and parallel. The
 * last group drives TIELayerView and checks size, position, alpha plane, masks and layer
 * bookkeeping after a merge. The kernel and thread pool switches are global, so tests that change
 * them set them back.
 */
#include "effects/LayerBlend.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/CpuFeatures.h"
#include "platform/ThreadPool.h"

namespace vx {
namespace {

// The lower value l and the upper value u are held as int, so that a failing case prints them as
// numbers and not as characters; they are narrowed to bytes at the call. Several rows exist for
// their rounding: ielMul of 255 and 255 is 254 because 65025 / 256 is cut to 254, and ielAverage
// of 255 and 0 is 127, not 128. Others hold the edges, such as ielDiv by 0 giving the lower value
// back.
struct ChannelCase {
  TIERenderOperation op;
  int l, u, expected;
};

// Values worked out by hand from the operation formulas.
const ChannelCase kChannelCases[] = {
    {ielNormal, 10, 200, 200},
    {ielAdd, 200, 100, 255}, {ielAdd, 10, 20, 30},
    {ielSub, 10, 200, 190}, {ielSub, 200, 10, 190},
    {ielDiv, 200, 0, 200}, {ielDiv, 200, 3, 66}, {ielDiv, 0, 255, 0},
    {ielMul, 255, 255, 254}, {ielMul, 128, 128, 64}, {ielMul, 255, 0, 0},
    {ielOR, 0x0F, 0xF0, 0xFF}, {ielAND, 0x3C, 0x0F, 0x0C}, {ielXOR, 0xFF, 0x0F, 0xF0},
    {ielMAX, 3, 9, 9}, {ielMIN, 3, 9, 3},
    {ielAverage, 255, 0, 127}, {ielAverage, 255, 255, 255},
    {ielScreen, 100, 100, 160}, {ielScreen, 0, 0, 0}, {ielScreen, 255, 7, 255}, {ielScreen, 0, 200, 200},
    {ielNegation, 200, 100, 210}, {ielNegation, 0, 0, 0}, {ielNegation, 255, 0, 255},
    {ielExclusion, 255, 255, 2}, {ielExclusion, 100, 50, 111}, {ielExclusion, 0, 255, 255},
    {ielOverlay, 100, 200, 156}, {ielOverlay, 200, 100, 189}, {ielOverlay, 127, 255, 253}, {ielOverlay, 128, 0, 2},
    {ielHardLight, 200, 100, 156}, {ielHardLight, 100, 200, 189},
    {ielSoftLight, 0, 255, 0}, {ielSoftLight, 255, 0, 255}, {ielSoftLight, 128, 128, 128},
    {ielSoftLight, 200, 50, 173}, {ielSoftLight, 50, 200, 85},
    {ielXFader, 255, 255, 254}, {ielXFader, 100, 200, 134}, {ielXFader, 0, 0, 0},
    {ielColorEdge, 10, 255, 255}, {ielColorEdge, 0, 255, 255}, {ielColorEdge, 100, 155, 255}, {ielColorEdge, 50, 155, 128},
    {ielColorBurn, 255, 0, 0}, {ielColorBurn, 200, 100, 115}, {ielColorBurn, 0, 100, 0},
    {ielInverseColorDodge, 255, 0, 255}, {ielInverseColorDodge, 155, 50, 128},
    {ielInverseColorBurn, 0, 255, 0}, {ielInverseColorBurn, 100, 200, 115},
    {ielSoftDodge, 200, 100, 156}, {ielSoftDodge, 50, 100, 41}, {ielSoftDodge, 0, 255, 255},
    {ielSoftBurn, 100, 200, 156}, {ielSoftBurn, 100, 50, 41}, {ielSoftBurn, 255, 0, 255},
    {ielReflect, 100, 155, 100}, {ielReflect, 3, 255, 255}, {ielReflect, 200, 100, 255},
    {ielGlow, 155, 100, 100}, {ielGlow, 255, 3, 255},
    {ielFreeze, 200, 0, 0}, {ielFreeze, 155, 100, 155}, {ielFreeze, 0, 10, 0},
    {ielEat, 0, 200, 0}, {ielEat, 100, 155, 155},
    {ielSubtractive, 200, 100, 44}, {ielSubtractive, 100, 100, 0},
    {ielInterpolation, 0, 0, 0}, {ielInterpolation, 255, 255, 255}, {ielInterpolation, 255, 0, 128},
    {ielInterpolation, 128, 0, 64}, {ielInterpolation, 100, 50, 55},
    {ielStamp, 100, 100, 44}, {ielStamp, 0, 0, 0}, {ielStamp, 255, 255, 255},
};

TEST(LayerBlendChannel, TableOfCases) {
  for (const auto& c : kChannelCases) {
    EXPECT_EQ(BlendChannel(c.op, uint8_t(c.l), uint8_t(c.u)), c.expected)
        << "operation " << int(c.op) << " l=" << c.l << " u=" << c.u;
    // Per-channel operations give the same through the pixel entry, on
    // every channel.
    uint8_t lo[3] = {uint8_t(c.l), uint8_t(c.l), uint8_t(c.l)}, up[3] = {uint8_t(c.u), uint8_t(c.u), uint8_t(c.u)};
    // With the same pair in all three channels one expected value serves for the whole pixel. The
    // 0 passed below is the row number, which matters to the row-interleaved stereo operations and
    // not to those in this table.
    uint8_t out[3];
    BlendPixelBGR(c.op, lo, up, 0, out);
    EXPECT_EQ(out[0], c.expected);
    EXPECT_EQ(out[2], c.expected);
  }
}

// The operation is stored as a number, so an enumerator inserted or moved would change the meaning
// of stored values. The pinned positions are spread over the enumeration, so that a shift in the
// middle shows up as well as one at the end.
TEST(LayerBlendChannel, OrdinalsOfTheStoredFormat) {
  EXPECT_EQ(int(ielScreen), 11);
  EXPECT_EQ(int(ielOverlay), 14);
  EXPECT_EQ(int(ielHardLight), 15);
  EXPECT_EQ(int(ielStamp), 30);
  EXPECT_EQ(int(ielLuminosity), 37);
  EXPECT_EQ(int(ielStereoOdd), 42);
  EXPECT_EQ(kRenderOperationCount, 43);
  // The values just outside both ends, -1 and 43, must fall back to ielNormal, while 42 below is
  // the last one accepted.
  for (int v : {-1, 43, 255, 1000}) EXPECT_EQ(RenderOperationFromInt(v), ielNormal) << v;
  EXPECT_EQ(RenderOperationFromInt(42), ielStereoOdd);
}

// Colours are written R, G, B here for reading, while BlendPixelBGR takes and returns blue first.
// The row is part of the case because ielStereoEven and ielStereoOdd choose the layer by it.
struct PixelCase {
  TIERenderOperation op;
  uint8_t lower[3], upper[3];  // R, G, B
  int row;
  uint8_t expected[3];         // R, G, B
};

const PixelCase kPixelCases[] = {
    {ielRed, {1, 2, 3}, {10, 20, 30}, 0, {10, 2, 3}},
    {ielGreen, {1, 2, 3}, {10, 20, 30}, 0, {1, 20, 3}},
    {ielBlue, {1, 2, 3}, {10, 20, 30}, 0, {1, 2, 30}},
    // Lower hue kept but taken from upper: red lower, blue upper -> blue.
    {ielHue, {255, 0, 0}, {0, 0, 255}, 0, {0, 0, 255}},
    // A grey lower has saturation 0: changing its hue keeps it grey.
    {ielHue, {90, 90, 90}, {0, 0, 255}, 0, {90, 90, 90}},
    // Saturation of a grey upper: red turns to grey of lightness 0.5 (127.5 -> 128).
    {ielSaturation, {255, 0, 0}, {77, 77, 77}, 0, {128, 128, 128}},
    {ielColor, {128, 128, 128}, {255, 0, 0}, 0, {255, 1, 1}},
    // Hue and lightness of the upper, saturation of the lower.
    {ielLuminosity, {255, 0, 0}, {64, 64, 64}, 0, {128, 0, 0}},
    {ielStereoBW, {100, 150, 200}, {10, 20, 30}, 0, {143, 18, 18}},
    {ielStereoColor, {100, 150, 200}, {10, 20, 30}, 0, {100, 20, 30}},
    {ielStereoColorDubois, {200, 100, 50}, {30, 160, 220}, 0, {134, 112, 244}},
    {ielStereoColorDubois, {255, 255, 255}, {0, 0, 0}, 0, {255, 0, 0}},
    {ielStereoEven, {1, 2, 3}, {10, 20, 30}, 0, {10, 20, 30}},
    {ielStereoEven, {1, 2, 3}, {10, 20, 30}, 1, {1, 2, 3}},
    {ielStereoOdd, {1, 2, 3}, {10, 20, 30}, 0, {1, 2, 3}},
    {ielStereoOdd, {1, 2, 3}, {10, 20, 30}, 3, {10, 20, 30}},
};

TEST(LayerBlendPixel, TableOfCases) {
  for (const auto& c : kPixelCases) {
    // Turns the R, G, B order of the table into blue first: the lower colour {1, 2, 3} is passed
    // as {3, 2, 1}. The checks below undo this, out[2] being red.
    uint8_t lo[3] = {c.lower[2], c.lower[1], c.lower[0]}, up[3] = {c.upper[2], c.upper[1], c.upper[0]};
    uint8_t out[3];
    BlendPixelBGR(c.op, lo, up, c.row, out);
    EXPECT_EQ(out[2], c.expected[0]) << "operation " << int(c.op);
    EXPECT_EQ(out[1], c.expected[1]) << "operation " << int(c.op);
    EXPECT_EQ(out[0], c.expected[2]) << "operation " << int(c.op);
  }
}

TBitmap32 Solid(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// The seed fixes the whole picture, and std::mt19937 gives the same sequence with every standard
// library, so a failing pixel index can be reproduced. Without randomAlpha every pixel is opaque;
// with it, rows are either opaque, a mix of clear and opaque pixels, or of arbitrary alpha, so
// that a merge meets different sorts of row within one bitmap.
TBitmap32 RandomBitmap(int w, int h, uint32_t seed, bool randomAlpha) {
  std::mt19937 rng(seed);
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    // Drawn even when randomAlpha is false, so it is part of the sequence: moving or skipping this
    // draw changes the pictures of all the seeds.
    int rowKind = int(rng() % 4);  // some rows fully opaque, some fully clear
    for (int x = 0; x < w; ++x) {
      // The top byte is cleared so that the alpha chosen below can simply be or-ed in.
      TColor32 c = rng() & 0x00FFFFFFu;
      uint32_t a = 255;
      if (randomAlpha) {
        if (rowKind == 0) a = 255;
        else if (rowKind == 1) a = (rng() % 3) == 0 ? 0 : 255;
        else a = rng() & 0xFF;
      }
      b.Pixel(x, y) = c | (a << 24);
    }
  }
  return b;
}

// Checks the alpha rule against worked numbers. With a1 for the upper alpha and a2 for the lower,
// both as fractions, the result alpha is a = a1 + a2 - a1 * a2 and the channel is (C * a1 + L * a2
// * (1 - a1)) / a. For alphas 60 and 200, a is 0.235 + 0.784 - 0.185 = 0.835, or 213, and the
// channel is (10 * 0.235 + 250 * 0.784 * 0.765) / 0.835 = 182.
TEST(MergeLayerInto, MergeRuleValues) {
  struct Case {
    TColor32 lower, upper;
    uint8_t transparency;
    TColor32 expected;
  } cases[] = {
      // Opaque lower, upper alpha 128: round(200 * a1 + 100 * (1 - a1)) = 150.
      {Color32(100, 100, 100, 255), Color32(200, 200, 200, 128), 255, Color32(150, 150, 150, 255)},
      // Both alphas 128: x = 0.25, a = 0.752; 255 * a1 / a = 170.2; alpha 191.7.
      {Color32(0, 0, 0, 128), Color32(255, 255, 255, 128), 255, Color32(170, 170, 170, 192)},
      // Lower alpha 200, upper alpha 60.
      {Color32(250, 250, 250, 200), Color32(10, 10, 10, 60), 255, Color32(182, 182, 182, 213)},
      // Nothing visible: the channel is C, the alpha 0.
      {Color32(1, 2, 3, 0), Color32(40, 50, 60, 0), 255, Color32(40, 50, 60, 0)},
      // The transparency limits an opaque upper pixel.
      {Color32(100, 100, 100, 255), Color32(200, 200, 200, 255), 128, Color32(150, 150, 150, 255)},
      {Color32(100, 110, 120, 255), Color32(200, 200, 200, 255), 0, Color32(100, 110, 120, 255)},
  };
  for (const auto& c : cases) {
    TBitmap32 lower = Solid(3, 2, c.lower);
    MergeLayerInto(lower, Solid(3, 2, c.upper), ielNormal, c.transparency);
    EXPECT_EQ(lower.Pixel(2, 1), c.expected) << std::hex << c.lower << " " << c.upper;
    // The reference loop is held to the same worked values, because later tests take its output as
    // the truth.
    TBitmap32 ref = Solid(3, 2, c.lower);
    MergeLayerIntoReference(ref, Solid(3, 2, c.upper), ielNormal, c.transparency);
    EXPECT_EQ(ref.Pixel(2, 1), c.expected);
  }
}

TEST(MergeLayerInto, OpaqueUpperGivesTheOperationAndClearUpperKeepsLower) {
  TBitmap32 lower = RandomBitmap(17, 5, 1, false);
  TBitmap32 upper = RandomBitmap(17, 5, 2, false);
  // Keeps the random colours and clears the alpha alone, so that any trace of the upper colour in
  // the result would show.
  TBitmap32 clear = upper;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x) clear.Pixel(x, y) = SetAlpha(clear.Pixel(x, y), 0);
  for (int op = 0; op < kRenderOperationCount; ++op) {
    TBitmap32 out = lower;
    MergeLayerInto(out, upper, op);
    TBitmap32 unchanged = lower;
    MergeLayerInto(unchanged, clear, op);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 17; ++x) {
        TColor32 L = lower.Pixel(x, y), U = upper.Pixel(x, y);
        uint8_t l[3] = {BlueComponent(L), GreenComponent(L), RedComponent(L)};
        uint8_t u[3] = {BlueComponent(U), GreenComponent(U), RedComponent(U)}, c[3];
        // The row y has to be passed on, or the expected value for the two row-interleaved stereo
        // operations would be wrong on half of the rows.
        BlendPixelBGR(TIERenderOperation(op), l, u, y, c);
        ASSERT_EQ(out.Pixel(x, y), Color32(c[2], c[1], c[0], 255)) << "operation " << op;
        ASSERT_EQ(unchanged.Pixel(x, y), L) << "operation " << op;
      }
  }
}

// The plain kernels for the scope (or the vector ones with plain false).
struct KernelsHeldPlain {
  // Tied to a scope because a failing ASSERT returns from the test early; the destructor still
  // gives the vector kernels back to the tests that follow.
  explicit KernelsHeldPlain(bool plain) { SetPlainKernelsOnly(plain); }
  // Sets false rather than the earlier state, so these objects must not be nested: the inner one
  // would end the hold of the outer one.
  ~KernelsHeldPlain() { SetPlainKernelsOnly(false); }
};

// Every (l, u) pair of every per-channel operation through the merge of an
// opaque upper layer, whose row kernel is the operation alone: into the
// lower bitmap (the result written over the lower row it reads) and onto
// the upper one, at row widths that leave every remainder of a vector
// block, with the vector kernels and with the plain ones.  Pixel k holds
// the pair k in blue and two other orders of the pairs in green and red.
TEST(MergeLayerInto, PerChannelOperationsGiveTheChannelFormulaForEveryPair) {
  // Maps pixel k to a 16-bit pair with l in the high byte and u in the low one. Multiplying by an
  // odd number modulo 65536, adding a constant and xor-ing with one are all reversible, so each
  // channel still meets all 65536 pairs, but in its own order; a kernel that mixed up channels
  // would be caught. For k = 1 blue gets (0, 1), green 0x9E48, that is (158, 72), and red 0xA5C2,
  // that is (165, 194).
  auto pairOf = [](int k, int channel) {
    return channel == 0 ? k : channel == 1 ? int((unsigned(k) * 40503u + 17u) & 0xFFFFu) : k ^ 0xA5C3;
  };
  // Relies on the per-channel operations lying next to each other in the enumeration, from ielAdd
  // to ielStamp.
  for (int op = ielAdd; op <= ielStamp; ++op) {
    std::vector<uint8_t> expected(65536);
    for (int k = 0; k < 65536; ++k) expected[size_t(k)] = BlendChannel(TIERenderOperation(op), uint8_t(k >> 8), uint8_t(k));
    for (bool plain : {false, true}) {
      const KernelsHeldPlain held(plain);
      for (int w : {1, 7, 8, 9, 31, 33, 1001}) {
        // Rounded up so that all the pairs fit. At width 7 this gives 9363 rows and 65541 pixels;
        // the 5 left over start again at pair 0 through the mask below.
        const int h = (65536 + w - 1) / w;
        TBitmap32 lower(w, h), upper(w, h);
        for (int k = 0; k < w * h; ++k) {
          const int q = k & 0xFFFF;
          uint8_t l[3], u[3];
          for (int ch = 0; ch < 3; ++ch) l[ch] = uint8_t(pairOf(q, ch) >> 8), u[ch] = uint8_t(pairOf(q, ch));
          // The lower alpha varies although it must not matter: under an opaque upper pixel the
          // result is the operation's value with alpha 255.
          lower.Bits()[k] = Color32(l[2], l[1], l[0], uint8_t(k * 13));
          upper.Bits()[k] = Color32(u[2], u[1], u[0], 255);
        }
        // Both merges overwrite one of their bitmaps, so each works on a copy, and lower and upper
        // stay intact for the other merge.
        TBitmap32 into = lower, onto = upper;
        MergeLayerInto(into, upper, op);
        MergeLayerOnto(lower, onto, op);
        for (int k = 0; k < w * h; ++k) {
          const int q = k & 0xFFFF;
          const TColor32 want = Color32(expected[size_t(pairOf(q, 2))], expected[size_t(pairOf(q, 1))],
                                        expected[size_t(pairOf(q, 0))], 255);
          ASSERT_EQ(into.Bits()[k], want) << "operation " << op << " width " << w << " plain " << plain << " at " << k;
          ASSERT_EQ(onto.Bits()[k], want) << "operation " << op << " width " << w << " plain " << plain << " at " << k;
        }
      }
    }
  }
}

// A long upper row that is opaque but for one pixel far from its start
// (and one at its very end) takes the translucent merge, as the reference.
TEST(MergeLayerInto, OneTranslucentPixelLateInALongRowIsSeen) {
  const int w = 1500;
  const TBitmap32 lower = RandomBitmap(w, 2, 41, false);
  TBitmap32 upper = RandomBitmap(w, 2, 42, false);
  // Row 0 has its single translucent pixel at 1300 of 1500, row 1 a clear one in its last place. A
  // search for translucent pixels that gave up early or left out the tail of the row would take
  // the row for opaque and give these pixels the bare operation.
  upper.Pixel(1300, 0) = SetAlpha(upper.Pixel(1300, 0), 100);
  upper.Pixel(w - 1, 1) = SetAlpha(upper.Pixel(w - 1, 1), 0);
  for (int op : {int(ielNormal), int(ielScreen), int(ielSoftLight)}) {
    TBitmap32 fast = lower, ref = lower;
    MergeLayerInto(fast, upper, op);
    MergeLayerIntoReference(ref, upper, op);
    ASSERT_TRUE(std::equal(fast.Bits(), fast.Bits() + fast.PixelCount(), ref.Bits())) << op;
    EXPECT_EQ(fast.Pixel(w - 1, 1), lower.Pixel(w - 1, 1)) << op;  // a clear upper pixel leaves the lower one
  }
}

TEST(MergeLayerInto, OperationOutsideTheRangeIsNormal) {
  TBitmap32 lower = RandomBitmap(6, 4, 3, true), upper = RandomBitmap(6, 4, 4, true);
  TBitmap32 normal = lower;
  MergeLayerInto(normal, upper, ielNormal);
  // 43 is the first number past ielStereoOdd. Both pictures have random alpha, so the fallback has
  // to agree with ielNormal in the alpha as well as in the colours.
  for (int op : {-5, 43, 256}) {
    TBitmap32 b = lower;
    MergeLayerInto(b, upper, op);
    EXPECT_EQ(std::vector<TColor32>(b.Bits(), b.Bits() + b.PixelCount()),
              std::vector<TColor32>(normal.Bits(), normal.Bits() + normal.PixelCount()));
  }
}

// Three rows show that the choice alternates: row 0 and row 2 come from the upper layer, row 1
// keeps the lower one.
TEST(MergeLayerInto, StereoEvenTakesRowsZeroAndTwo) {
  TBitmap32 lower = Solid(2, 3, Color32(1, 1, 1)), upper = Solid(2, 3, Color32(9, 9, 9));
  MergeLayerInto(lower, upper, ielStereoEven);
  EXPECT_EQ(lower.Pixel(1, 0), Color32(9, 9, 9));
  EXPECT_EQ(lower.Pixel(1, 1), Color32(1, 1, 1));
  EXPECT_EQ(lower.Pixel(1, 2), Color32(9, 9, 9));
}

// The table-driven, row-split merge against the plain per-pixel loop, for
// every operation, with random alpha on both sides and several opacities.
TEST(MergeLayerInto, FastPathEqualsReference) {
  const int w = 73, h = 41;
  TBitmap32 lower = RandomBitmap(w, h, 11, true);
  TBitmap32 upper = RandomBitmap(w, h, 12, true);
  TBitmap32 opaqueUpper = RandomBitmap(w, h, 13, false);
  for (int op = 0; op < kRenderOperationCount; ++op) {
    // An opacity below 255 makes even the opaque upper picture translucent, so opaqueUpper goes
    // through the bare operation at 255 and through the alpha rule at 128 and 1.
    for (uint8_t t : {uint8_t(255), uint8_t(128), uint8_t(1)}) {
      for (const TBitmap32* up : {&upper, &opaqueUpper}) {
        TBitmap32 fast = lower, ref = lower;
        MergeLayerInto(fast, *up, op, t);
        MergeLayerIntoReference(ref, *up, op, t);
        for (size_t i = 0; i < fast.PixelCount(); ++i)
          ASSERT_EQ(fast.Bits()[i], ref.Bits()[i]) << "operation " << op << " transparency " << int(t) << " at " << i;
      }
    }
  }
}

// The merge written into the upper bitmap gives what the merge into a copy
// of the lower one gives, for every operation and both kinds of upper rows
// (all opaque, and with translucent pixels).
TEST(MergeLayerInto, MergeOntoTheUpperEqualsMergeIntoTheLower) {
  const int w = 67, h = 23;
  const TBitmap32 lower = RandomBitmap(w, h, 21, true);
  const TBitmap32 upper = RandomBitmap(w, h, 22, true);
  const TBitmap32 opaqueUpper = RandomBitmap(w, h, 23, false);
  for (int op = 0; op < kRenderOperationCount; ++op) {
    for (const TBitmap32* up : {&upper, &opaqueUpper}) {
      TBitmap32 into = lower, onto = *up;
      // MergeLayerOnto is called without an opacity, so the reference is run at 255 to match. Its
      // second argument is both the upper layer and the place of the result, which is why onto
      // starts as a copy of the upper picture.
      MergeLayerIntoReference(into, *up, op, 255);
      MergeLayerOnto(lower, onto, op);
      for (size_t i = 0; i < into.PixelCount(); ++i)
        ASSERT_EQ(onto.Bits()[i], into.Bits()[i]) << "operation " << op << " at " << i;
    }
  }
}

// Every upper alpha over an opaque lower image against the plain formula,
// with many channel pairs per alpha.
TEST(MergeLayerInto, OpaqueLowerEveryAlphaEqualsReference) {
  TBitmap32 lower(256, 256), upper(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // The row number is the upper alpha, from clear in row 0 to opaque in row 255, and x varies
      // the colours. The casts wrap on purpose to scatter the channel values: x * 7 + y at (255,
      // 255) is 2040, stored as 248.
      lower.Pixel(x, y) = Color32(uint8_t(x), uint8_t(255 - x), uint8_t(x * 3 + y), 255);
      upper.Pixel(x, y) = Color32(uint8_t(x * 7 + y), uint8_t(x * 13 + 3 * y), uint8_t(255 - x), uint8_t(y));
    }
  TBitmap32 fast = lower, ref = lower;
  MergeLayerInto(fast, upper, ielNormal);
  MergeLayerIntoReference(ref, upper, ielNormal);
  for (size_t i = 0; i < fast.PixelCount(); ++i) ASSERT_EQ(fast.Bits()[i], ref.Bits()[i]) << i;
}

TEST(MergeLayerInto, SolidColourEqualsASolidLayer) {
  TBitmap32 lower = RandomBitmap(31, 9, 31, true);
  // The second colour has an alpha of its own, 90, so that it has to be combined with the layer
  // opacity. The operations include per-channel ones, one that needs the whole pixel and one that
  // depends on the row.
  for (TColor32 c : {Color32(236, 138, 0), Color32(10, 200, 30, 90)})
    for (int op : {int(ielAverage), int(ielOverlay), int(ielColor), int(ielStereoOdd)})
      for (uint8_t t : {uint8_t(255), uint8_t(76)}) {
        TBitmap32 a = lower, b = lower;
        MergeSolidInto(a, c, op, t);
        MergeLayerInto(b, Solid(31, 9, c), op, t);
        ASSERT_TRUE(std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits())) << op << " " << int(t);
      }
}

// Splitting the rows among threads must not change the result. ielStereoOdd is included because it
// needs the row number within the image; one counted from the start of a thread's share could pick
// the wrong layer.
TEST(MergeLayerInto, SerialAndParallelAgree) {
  TBitmap32 lower = RandomBitmap(64, 300, 21, true), upper = RandomBitmap(64, 300, 22, true);
  for (int op : {int(ielMul), int(ielHue), int(ielStereoOdd)}) {
    TBitmap32 a = lower, b = lower;
    SetThreadPoolSerial(true);
    MergeLayerInto(a, upper, op, 200);
    // Has to come before the second merge, which is meant to run in parallel, and it also leaves
    // the global switch off for later tests.
    SetThreadPoolSerial(false);
    MergeLayerInto(b, upper, op, 200);
    EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits())) << op;
  }
}

// The lower bitmap grows to the larger width and the larger height, here 2x2 and 3x1 to 3x2, and
// keeps its DrawMode. Where just one picture reaches, its colour stands unblended, so (2, 0) is 50
// and not a sum; where neither does, the pixel is clear.
TEST(MergeLayerInto, DifferentSizesCoverBothFromTheOrigin) {
  TBitmap32 lower = Solid(2, 2, Color32(10, 10, 10));
  lower.DrawMode = TDrawMode::dmBlend;
  TBitmap32 upper = Solid(3, 1, Color32(50, 60, 70));
  MergeLayerInto(lower, upper, ielAdd);
  ASSERT_EQ(lower.Width(), 3);
  ASSERT_EQ(lower.Height(), 2);
  EXPECT_EQ(lower.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(lower.Pixel(0, 0), Color32(60, 70, 80));    // both
  EXPECT_EQ(lower.Pixel(2, 0), Color32(50, 60, 70));    // upper only
  EXPECT_EQ(lower.Pixel(1, 1), Color32(10, 10, 10));    // lower only
  EXPECT_EQ(lower.Pixel(2, 1), Color32(0, 0, 0, 0));    // neither
}

TEST(MergeLayerInto, EmptyImagesAreHarmless) {
  TBitmap32 lower, upper;
  MergeLayerInto(lower, upper, ielMul);
  EXPECT_TRUE(lower.Empty());
  TBitmap32 some = Solid(2, 2, clWhite32);
  MergeLayerInto(some, upper, ielMul);  // nothing above: the lower stays
  EXPECT_EQ(some.Pixel(1, 1), clWhite32);
}

// ---- layer view ----

TIEBitmap Picture(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  // Fills a picture with one colour, given in the order of its bytes: three per pixel, blue first.
  TIEBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* s = p.ScanLine(y) + x * 3;
      s[0] = b, s[1] = g, s[2] = r;
    }
  return p;
}

// Each test gets a fresh view, which already holds layer 0; the first LayersAdd therefore returns
// 1.
class LayerViewTest : public ::testing::Test {
 protected:
  static void Px(const TIEBitmap& b, int x, int y, int& bl, int& gr, int& rd, int& a) {
    const uint8_t* s = b.ScanLine(y) + x * 3;
    // The alpha is not among the three colour bytes and has to be asked for separately.
    bl = s[0], gr = s[1], rd = s[2], a = b.AlphaAt(x, y);
  }
  TIELayerView view;
};

TEST_F(LayerViewTest, NewLayerDefaultsAndBlendLayer) {
  view.Layer(0).Bitmap = Picture(4, 3, 0, 0, 0);
  view.Layer(0).PosX = 2;
  int i = view.LayersAdd();
  EXPECT_EQ(i, 1);
  EXPECT_EQ(view.LayersCurrent(), 1);
  const TIELayer& l = view.Layer(1);
  EXPECT_EQ(l.Transparency, 255);
  EXPECT_EQ(l.Operation, ielNormal);
  EXPECT_TRUE(l.Visible && l.VisibleBox && l.Selectable && !l.Locked && !l.IsMask);
  // The blend layer takes the shown size and position of layer 0, 4x3 at x = 2, although layer 1
  // was current. Unlike LayersAdd it does not make the new layer current: the selection goes to
  // layer 0.
  int b = view.AddBlendLayer();
  EXPECT_EQ(b, 2);
  EXPECT_EQ(view.LayersCurrent(), 0);
  EXPECT_EQ(view.Layer(2).DisplayedWidth(), 4);
  EXPECT_EQ(view.Layer(2).DisplayedHeight(), 3);
  EXPECT_EQ(view.Layer(2).PosX, 2);
  EXPECT_EQ(view.Layer(2).ResampleFilter, TResamplerKind::rkLinear);
}

// Layer 0 covers columns and rows 0 to 1, the added layer 1 to 2, so the merged picture is 3x3. At
// (1, 1) they overlap and ielAdd gives 10 + 100 = 110 in blue; at (2, 2) the upper layer stands
// alone with 100; the corners covered by neither make an alpha plane necessary.
TEST_F(LayerViewTest, MergeAtPositionsWithTransparencyAndAlphaPlane) {
  view.Layer(0).Bitmap = Picture(2, 2, 10, 20, 30);
  int u = view.LayersAdd(Picture(2, 2, 100, 100, 100));
  view.Layer(u).PosX = 1;
  view.Layer(u).PosY = 1;
  view.Layer(u).Operation = ielAdd;
  view.Layer(0).Locked = true;
  TIEBitmap out;
  ASSERT_TRUE(view.LayersMergeTo(0, u, out));
  ASSERT_EQ(out.Width(), 3);
  ASSERT_EQ(out.Height(), 3);
  ASSERT_TRUE(out.HasAlphaChannel());  // (2, 0) is covered by neither
  int b, g, r, a;
  Px(out, 1, 1, b, g, r, a);
  EXPECT_EQ(b, 110); EXPECT_EQ(g, 120); EXPECT_EQ(r, 130); EXPECT_EQ(a, 255);
  Px(out, 2, 2, b, g, r, a);
  EXPECT_EQ(b, 100); EXPECT_EQ(a, 255);
  Px(out, 2, 0, b, g, r, a);
  EXPECT_EQ(a, 0);
  Px(out, 0, 0, b, g, r, a);
  EXPECT_EQ(b, 10); EXPECT_EQ(a, 255);
  EXPECT_EQ(view.LayersCount(), 2);  // MergeTo keeps the list

  // The indices may come in either order. The result replaces layer 0, which keeps its Locked flag
  // and becomes current, and the other layer leaves the list.
  ASSERT_TRUE(view.LayersMerge(u, 0));
  EXPECT_EQ(view.LayersCount(), 1);
  EXPECT_EQ(view.LayersCurrent(), 0);
  EXPECT_TRUE(view.Layer(0).Locked);
  EXPECT_EQ(view.Layer(0).Bitmap.Width(), 3);
}

TEST_F(LayerViewTest, OpaqueResultDropsAlphaPlaneAndUpperLayersAboveZeroMergeAtTheirCorner) {
  view.Layer(0).Bitmap = Picture(4, 4, 0, 0, 0);
  int a = view.LayersAdd(Picture(2, 2, 1, 1, 1));
  view.Layer(a).PosX = 2, view.Layer(a).PosY = 2;
  int b = view.LayersAdd(Picture(2, 2, 5, 5, 5));
  view.Layer(b).PosX = 1, view.Layer(b).PosY = 2;
  view.Layer(b).Transparency = 0;
  // Layer a covers columns 2 to 3 and layer b columns 1 to 2, both in rows 2 to 3. The result
  // therefore lies at (1, 2), 3 wide and 2 high, and takes index 1. Column 1 is covered by b
  // alone, whose opacity is 0, so it stays clear.
  ASSERT_TRUE(view.LayersMerge(a, b));
  ASSERT_EQ(view.LayersCount(), 2);
  const TIELayer& m = view.Layer(1);
  EXPECT_EQ(m.PosX, 1);
  EXPECT_EQ(m.PosY, 2);
  EXPECT_EQ(m.Bitmap.Width(), 3);
  EXPECT_EQ(m.Bitmap.Height(), 2);
  EXPECT_TRUE(m.Bitmap.HasAlphaChannel());  // the upper-only column is invisible

  // Two opaque layers of the same size leave no clear pixel, so the result carries no alpha plane.
  // An index past the end and a layer merged with itself are refused with false.
  TIELayerView v2;
  v2.Layer(0).Bitmap = Picture(3, 3, 7, 7, 7);
  v2.LayersAdd(Picture(3, 3, 9, 9, 9));
  TIEBitmap out;
  ASSERT_TRUE(v2.LayersMergeTo(0, 1, out));
  EXPECT_FALSE(out.HasAlphaChannel());
  EXPECT_FALSE(v2.LayersMergeTo(0, 5, out));
  EXPECT_FALSE(v2.LayersMerge(1, 1));
}

TEST_F(LayerViewTest, MaskLimitsTheUpperLayerAndIsRemovedWithIt) {
  view.Layer(0).Bitmap = Picture(2, 1, 0, 0, 0);
  view.LayersAdd(Picture(2, 1, 200, 200, 200));
  // The mask is a layer of its own directly above the one it limits, with one byte per pixel, so
  // bytes 0 and 1 are the two pixels.
  int m = view.LayersAdd(TIEBitmap(2, 1, TIEPixelFormat::ie8g));
  view.Layer(m).IsMask = true;
  view.Layer(m).Bitmap.ScanLine(0)[0] = 255;  // left visible, right masked out
  view.Layer(m).Bitmap.ScanLine(0)[1] = 0;
  ASSERT_TRUE(view.LayersMerge(0, 1));
  // Merging layers 0 and 1 takes the mask away too, so three layers become one. In the result,
  // byte 3 is the blue of the second pixel, where the masked upper layer leaves the lower 0.
  EXPECT_EQ(view.LayersCount(), 1);
  const TIEBitmap& r = view.Layer(0).Bitmap;
  EXPECT_EQ(r.ScanLine(0)[0], 200);
  EXPECT_EQ(r.ScanLine(0)[3], 0);
  EXPECT_FALSE(r.HasAlphaChannel());
}

TEST_F(LayerViewTest, LayerShownAtAnotherSizeIsResampled) {
  view.Layer(0).Bitmap = Picture(4, 4, 0, 0, 0);
  int u = view.LayersAdd(Picture(1, 1, 80, 90, 100));
  // The bitmap stays 1x1 while the layer is shown at 4x4, and the merge has to use the shown size.
  // With a single source colour any interpolation must give that colour back, so red is 100 up to
  // the edges; a lower value there would mean the border was mixed with something outside the
  // picture.
  view.Layer(u).ResizedWidth = 4;
  view.Layer(u).ResizedHeight = 4;
  TIEBitmap out;
  ASSERT_TRUE(view.LayersMergeTo(0, u, out));
  ASSERT_EQ(out.Width(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(out.ScanLine(y)[x * 3 + 2], 100);
}

}  // namespace
}  // namespace vx
