/*
 * Checks the set of level settings and the automatic level stretch on small pictures whose results
 * can be worked out by hand. The settings are tested alone, then copied to the levels tool and
 * back, then applied to pixels through that tool. The automatic stretch is tested on chosen
 * histograms and finally against its plain reference loop. Index 0 of a settings array is the
 * value channel, which acts on red, green and blue together, and index 1 is red.
 */
#include "effects/GimpLevelsSet.h"

#include <gtest/gtest.h>

#include <random>

#include "support/EngineFakes.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

using vx::test::SamePixels;

// Each change touches one array in one channel and must alone make the set active; Clear must undo
// it. The selected channel is not a change to the picture, so it leaves the set inactive. Applying
// an inactive set or passing a null bitmap does nothing.
TEST(LevelsSet, ActivityAndDefaults) {
  TGimpLevels l;
  EXPECT_FALSE(l.IsActive());
  TBitmap32 b = vxtest::TestPicture(8, 6, 100);
  b.DrawMode = TDrawMode::dmOpaque;
  const TBitmap32 before = b;
  l.ApplyToBitmap(&b);
  EXPECT_TRUE(SamePixels(b, before));
  l.ApplyToBitmap(nullptr);

  struct Change {
    const char* what;
    void (*apply)(TGimpLevels&);
  };
  const Change changes[] = {
      {"blue gamma 1.2", [](TGimpLevels& x) { x.InputGammaValues[3] = 1.2; }},
      {"low input", [](TGimpLevels& x) { x.InputMinValues[0] = 1; }},
      {"high input", [](TGimpLevels& x) { x.InputMaxValues[1] = 254; }},
      {"low output", [](TGimpLevels& x) { x.OutputMinValues[2] = 3; }},
      {"high output", [](TGimpLevels& x) { x.OutputMaxValues[3] = 0; }},
  };
  for (const auto& c : changes) {
    TGimpLevels x;
    c.apply(x);
    EXPECT_TRUE(x.IsActive()) << c.what;
    x.Clear();
    EXPECT_FALSE(x.IsActive()) << c.what;
  }
  TGimpLevels channelOnly;
  channelOnly.ActiveChannel = 2;
  EXPECT_FALSE(channelOnly.IsActive());
}

TEST(LevelsSet, PasteAndAssignRoundTrip) {
  TGimpLevels l;
  l.ActiveChannel = 3;
  l.InputMinValues = {1, 2, 3, 4};
  l.InputMaxValues = {250, 240, 230, 220};
  l.OutputMinValues = {5, 6, 7, 8};
  l.OutputMaxValues = {200, 201, 202, 203};
  l.InputGammaValues = {0.5, 1.5, 2.5, 3.5};
  TGimpLevelsTool32 tool(TBitmap32(2, 2));
  tool.Levels().f_gamma[4] = 9;  // the alpha channel is not part of the set
  l.PasteTo(tool);
  EXPECT_EQ(tool.prty_Channel(), 3);
  EXPECT_EQ(tool.Levels().f_high_input[2], 230);
  EXPECT_EQ(tool.Levels().f_gamma[4], 9);
  TGimpLevels back;
  back.Assign(tool);
  EXPECT_EQ(back, l);
  TGimpLevels copy;
  copy.Assign(l);
  EXPECT_EQ(copy, l);
}

// The value channel maps 0..127 to 0..255: green 50 gives 50 * 255 / 127 = 100, green 100 gives
// 201, and blue 200 is clamped to 255. Red also runs backwards, so 0 and 255 change places. The
// alphas 7 and 250 must come through untouched.
TEST(LevelsSet, AppliesThroughTheToolWithAlphaKept) {
  TGimpLevels l;
  l.OutputMinValues[1] = 255;  // red reversed
  l.OutputMaxValues[1] = 0;
  l.InputMaxValues[0] = 127;   // value doubled
  TBitmap32 b(2, 1);
  b.Pixel(0, 0) = Color32(0, 50, 200, 7);
  b.Pixel(1, 0) = Color32(255, 100, 0, 250);
  l.ApplyToBitmap(&b);
  EXPECT_EQ(b.Pixel(0, 0), Color32(255, 100, 255, 7));
  EXPECT_EQ(b.Pixel(1, 0), Color32(0, 201, 0, 250));
}

// One fixture: the grey levels with their pixel counts per row, and what chosen input levels must
// turn into.
struct AutoCase {
  const char* what;
  std::vector<std::pair<uint8_t, int>> greys;  // level, pixel count
  std::vector<std::pair<int, int>> io;         // level -> result
};

TEST(AutoLevelsClip, SmallFixtures) {
  // In the second case the few pixels at 0 and 255 are clipped, so the stretch runs from 60 to 180
  // and level 120 gives 60 * 255 / 120 = 127.5, rounded to 128. A single colour leaves no range to
  // stretch and stays as it is.
  const AutoCase cases[] = {
      {"two greys", {{50, 50}, {200, 50}}, {{50, 0}, {200, 255}}},
      {"clip of one pixel at each end", {{0, 1}, {60, 99}, {180, 99}, {255, 1}}, {{0, 0}, {60, 0}, {120, 128}, {180, 255}, {255, 255}}},
      {"single colour", {{90, 30}}, {{90, 90}}},
      {"already full", {{0, 40}, {255, 40}}, {{0, 0}, {128, 128}, {255, 255}}},
  };
  for (const auto& c : cases) {
    int n = 0;
    for (const auto& g : c.greys) n += g.second;
    TBitmap32 b(n, 2);
    int x = 0;
    for (const auto& g : c.greys)
      for (int i = 0; i < g.second; ++i, ++x) {
        b.Pixel(x, 0) = Color32(g.first, g.first, g.first, 33);
        b.Pixel(x, 1) = b.Pixel(x, 0);
      }
    // A probe pixel per checked level in a second image with the same histogram.
    TBitmap32 ref = b;
    AutoLevelsClip32(b);
    for (const auto& [in, out] : c.io) {
      TBitmap32 probe = ref;
      probe.Pixel(0, 1) = Color32(uint8_t(in), uint8_t(in), uint8_t(in), 33);
      probe.Pixel(1, 1) = ref.Pixel(0, 1);  // keeps the counts almost unchanged
      AutoLevelsClip32(probe);
      EXPECT_EQ(RedComponent(probe.Pixel(0, 1)), out) << c.what << " level " << in;
      EXPECT_EQ(AlphaComponent(probe.Pixel(0, 1)), 33);
    }
  }
}

TEST(AutoLevelsClip, IntensityWeightsAndChannels) {
  // Intensity (61 R + 174 G + 21 B) >> 8: pure green 255 counts as 173,
  // pure red 255 as 60; the table is applied to each channel by its value.
  TBitmap32 b(100, 1);
  for (int x = 0; x < 100; ++x) b.Pixel(x, 0) = x < 50 ? Color32(255, 0, 0) : Color32(0, 255, 0);
  AutoLevelsClip32(b);
  // low 60, high 173: 255 maps to 255 (clamped), 0 to 0.
  EXPECT_EQ(b.Pixel(0, 0), Color32(255, 0, 0));
  TBitmap32 m(100, 1);
  for (int x = 0; x < 100; ++x) m.Pixel(x, 0) = x < 50 ? Color32(255, 0, 0) : Color32(0, 255, 100);
  // The three weights add up to 256, so grey 100 has intensity 100 and lies between the two ends.
  // It becomes 40 * 255 / 121 = 84.
  m.Pixel(0, 0) = Color32(100, 100, 100);
  AutoLevelsClip32(m);
  // clip = round(100 / 200 + 0.5) = 1; low = 60, high = (174*255 + 2100) >> 8 = 181.
  EXPECT_EQ(RedComponent(m.Pixel(0, 0)), std::clamp(int(std::nearbyint((100 - 60) * 255.0 / (181 - 60))), 0, 255));
}

TEST(AutoLevelsClip, FastEqualsThePlainLoop) {
  std::mt19937 rng(11);
  for (auto [w, h] : {std::pair{1, 1}, {3, 200}, {257, 131}}) {
    TBitmap32 b(w, h);
    // Each colour byte gets 0..127 plus 32, so it stays within 32..159 without a carry into its
    // neighbour, and both ends leave room for a stretch.
    for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = (rng() & 0xFF7F7F7Fu) + 0x00202020u;
    TBitmap32 ref = b;
    AutoLevelsClip32(b);
    AutoLevelsClip32Reference(ref);
    ASSERT_TRUE(SamePixels(b, ref)) << w << "x" << h;
  }
  TBitmap32 empty;
  AutoLevelsClip32(empty);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace vx
