#include "effects/GimpLevels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/GimpHistogram.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

TBitmap32 Grey(int w, int h, uint8_t v) {
  TBitmap32 b(w, h);
  b.Clear(Color32(v, v, v));
  return b;
}

// Channel transfer of a tool's tables for input level j.
int Mapped(TGimpLevelsTool32& tool, int channel, int j) {
  tool.Gimp_Levels_Tool_LUT_Setup(3);
  return tool.Lut().luts[size_t(channel)][size_t(j)];
}

TEST(LevelsTransfer, DefaultLevelsAreTheIdentity) {
  TGimpLevelsTool32 tool(vxtest::TestPicture(9, 5, 90));
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 256; ++j) ASSERT_EQ(Mapped(tool, c, j), j) << c << " " << j;
  TBitmap32 out;
  tool.gimp_levels_tool_map(out);
  EXPECT_TRUE(std::equal(out.Bits(), out.Bits() + out.PixelCount(), tool.SourceBmp().Bits()));
  tool.gimp_levels_calculate_transfers();
  for (int j = 0; j < 256; ++j) ASSERT_EQ(tool.Levels().f_input[0][size_t(j)], j);
}

struct LevelsCase {
  const char* what;
  int channel;  // 0 value, 1..3 colour (table of red when the value is set)
  int lowIn, highIn, lowOut, highOut;
  double gamma;
  std::vector<std::pair<int, int>> io;  // input level -> red entry
};

TEST(LevelsTransfer, TableOfSettings) {
  const LevelsCase cases[] = {
      {"input range stretched", 1, 50, 200, 0, 255, 1.0, {{0, 0}, {50, 0}, {125, 128}, {200, 255}, {255, 255}}},
      {"output range narrowed", 1, 0, 255, 100, 200, 1.0, {{0, 100}, {255, 200}, {128, 150}}},
      {"reversed output inverts", 1, 0, 255, 255, 0, 1.0, {{0, 255}, {255, 0}, {100, 155}}},
      {"gamma 2 brightens", 1, 0, 255, 0, 255, 2.0, {{0, 0}, {64, 128}, {255, 255}}},
      {"value levels act on red too", 0, 0, 127, 0, 255, 1.0, {{0, 0}, {63, 126}, {64, 129}, {127, 255}, {200, 255}}},
      // Equal input ends: the value is not divided, so the ramp is a step.
      {"equal input ends", 1, 100, 100, 0, 255, 1.0, {{99, 0}, {100, 0}, {101, 255}}},
      // A gamma of 0 (an incomplete preset) skips the gamma step.
      {"gamma 0", 1, 0, 255, 0, 255, 0.0, {{0, 0}, {77, 77}, {255, 255}}},
      {"all zero", 1, 0, 0, 0, 0, 0.0, {{0, 0}, {128, 0}, {255, 0}}},
  };
  for (const auto& c : cases) {
    TGimpLevelsTool32 tool(TBitmap32(1, 1));
    tool.prty_Channel(c.channel);
    tool.prty_Levels_Low_Input(c.lowIn);
    tool.prty_Levels_High_Input(c.highIn);
    tool.prty_Levels_Low_Output(c.lowOut);
    tool.prty_Levels_High_Output(c.highOut);
    tool.prty_Levels_Gamma(c.gamma);
    for (const auto& [in, out] : c.io) EXPECT_EQ(Mapped(tool, 0, in), out) << c.what << " at " << in;
    if (c.channel == 1) {
      for (int j = 0; j < 256; ++j) ASSERT_EQ(Mapped(tool, 1, j), j) << c.what << ": green untouched";
    }
  }
}

TEST(LevelsTransfer, HostileValuesGiveBytes) {
  TGimpLevelsTool32 tool(TBitmap32(1, 1));
  TLevels& l = tool.Levels();
  l.f_gamma[1] = -1e-9;
  l.f_low_input[1] = INT32_MIN;
  l.f_high_input[1] = INT32_MAX;
  l.f_low_output[1] = INT32_MAX;
  l.f_high_output[1] = INT32_MAX;
  l.f_gamma[2] = std::nan("");
  // Infinite gains times an empty output range are not numbers: they end as
  // entry 0 instead of trapping in a conversion.
  tool.Gimp_Levels_Tool_LUT_Setup(3);
  l.levels_calculate_transfers();
  for (int j = 0; j < 256; ++j) {
    ASSERT_EQ(tool.Lut().luts[0][size_t(j)], 0);
    ASSERT_EQ(tool.Lut().luts[1][size_t(j)], j == 255 ? 255 : 0) << "a gamma that is not a number";
    ASSERT_EQ(tool.Lut().luts[2][size_t(j)], j) << "blue keeps its own levels";
  }
  tool.Gimp_Levels_Tool_LUT_Setup(5);  // channel 4 of a five-channel table passes unchanged
  EXPECT_EQ(tool.Lut().luts[4][77], 77);
}

TEST(LevelsTransfer, TransfersFollowInputRangeAndGamma) {
  TLevels l;
  l.f_low_input[2] = 100;
  l.f_high_input[2] = 200;
  l.f_gamma[2] = 0.5;
  l.f_low_input[3] = 60;
  l.f_high_input[3] = 60;
  l.levels_calculate_transfers();
  EXPECT_EQ(l.f_input[2][100], 0);
  EXPECT_EQ(l.f_input[2][150], 64);  // 0.5 ^ 2 = 0.25
  EXPECT_EQ(l.f_input[2][250], 255);
  EXPECT_EQ(l.f_input[3][59], 0);
  EXPECT_EQ(l.f_input[3][61], 255);  // undivided, then clamped to 1
}

TEST(LevelsStretch, FlatGreyAndSpread) {
  TGimpHistogram32 h;
  h.gimp_histogram_calculate(Grey(10, 10, 100));
  TLevels l;
  l.f_gamma[2] = 3;
  l.levels_stretch(&h, true);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(l.f_low_input[size_t(c)], 100);
    EXPECT_EQ(l.f_high_input[size_t(c)], 100);
    EXPECT_EQ(l.f_gamma[size_t(c)], 1.0);
  }
  EXPECT_EQ(l.f_high_input[0], 255);  // value channel reset

  // 1000 pixels: 3 at 0, 994 from 10 to 209 (about 5 each) and 3 at 255.
  // The running sum comes closest to 0.6 % after levels 0..10 (3 + 5) and
  // 209..255, so the ends move one level inside those.
  TBitmap32 b(1000, 1);
  for (int x = 0; x < 1000; ++x) {
    const int v = x < 3 ? 0 : (x >= 997 ? 255 : 10 + (x - 3) % 200);
    b.Pixel(x, 0) = Color32(uint8_t(v), 0, 0);
  }
  h.gimp_histogram_calculate(b);
  TLevels s;
  s.levels_channel_stretch(h, 1);
  EXPECT_EQ(s.f_low_input[1], 11);
  EXPECT_EQ(s.f_high_input[1], 208);
  // An empty histogram sets both ends to 0; no histogram changes nothing.
  TGimpHistogram32 none;
  none.gimp_histogram_calculate(TBitmap32());
  s.levels_channel_stretch(none, 1);
  EXPECT_EQ(s.f_low_input[1], 0);
  EXPECT_EQ(s.f_high_input[1], 0);
  s.levels_stretch(nullptr, true);
  EXPECT_EQ(s.f_high_input[1], 0);
  TLevels grey;
  grey.levels_stretch(&h, false);  // not colour: only the value channel
  EXPECT_EQ(grey.f_low_input[1], 0);
  EXPECT_NE(grey.f_high_input[0], 255);
}

TEST(LevelsPickers, BlackGreyAndWhite) {
  EXPECT_EQ(GimpColorChannelValue(Color32(10, 200, 30, 40), 0), 200);
  EXPECT_EQ(GimpColorChannelValue(Color32(10, 200, 30, 40), 4), 40);
  EXPECT_EQ(GimpColorChannelValue(Color32(10, 200, 30, 40), 5), 10);
  EXPECT_EQ(GimpColorChannelValue(Color32(10, 200, 30, 40), 9), 0);

  TGimpLevelsTool32 tool(TBitmap32(1, 1));
  tool.Levels().f_low_input[0] = 33;
  tool.prty_Active_Picker(lapBlack);
  tool.gimp_levels_tool_color_picked(Color32(20, 40, 60));
  EXPECT_EQ(tool.Levels().f_low_input[0], 0);
  EXPECT_EQ(tool.Levels().f_low_input[1], 20);
  EXPECT_EQ(tool.Levels().f_low_input[3], 60);
  tool.prty_Active_Picker(lapWhite);
  tool.gimp_levels_tool_color_picked(Color32(220, 230, 240));
  EXPECT_EQ(tool.Levels().f_high_input[2], 230);
  // Grey 128 on red 20..220: in = 108 / 200, out = 128 / 200.
  tool.prty_Active_Picker(lapGray);
  tool.gimp_levels_tool_color_picked(Color32(128, 128, 128));
  EXPECT_NEAR(tool.Levels().f_gamma[1], std::log(108 / 200.0) / std::log(128 / 200.0), 1e-12);
  // Below the low input nothing changes.
  const double g3 = tool.Levels().f_gamma[3];
  tool.gimp_levels_tool_color_picked(Color32(10, 10, 10));
  EXPECT_EQ(tool.Levels().f_gamma[3], g3);
}

TEST(Histogram, BinsAndRanges) {
  TBitmap32 b(4, 1);
  b.Pixel(0, 0) = Color32(255, 0, 0);
  b.Pixel(1, 0) = Color32(0, 255, 0);
  b.Pixel(2, 0) = Color32(0, 0, 255);
  b.Pixel(3, 0) = Color32(10, 10, 10, 0);
  TGimpHistogram32 h;
  EXPECT_EQ(h.gimp_histogram_get_count(1, 0, 255), 0);  // nothing counted yet
  h.gimp_histogram_calculate(b);
  EXPECT_EQ(h.n_channels(), 4);
  EXPECT_EQ(h.px_sum(), 4);
  EXPECT_EQ(h.gimp_histogram_get_value(0, (306 * 255 + 512) >> 10), 1);  // 76
  EXPECT_EQ(h.gimp_histogram_get_value(0, (601 * 255 + 512) >> 10), 1);  // 150
  EXPECT_EQ(h.gimp_histogram_get_value(0, (117 * 255 + 512) >> 10), 1);  // 29
  EXPECT_EQ(h.gimp_histogram_get_value(0, 10), 1);
  EXPECT_EQ(h.gimp_histogram_get_value(1, 0), 2);
  EXPECT_EQ(h.gimp_histogram_get_value(1, 255), 1);
  EXPECT_EQ(h.gimp_histogram_get_value(3, 256), 0);
  EXPECT_EQ(h.gimp_histogram_get_value(4, 0), 0);
  EXPECT_EQ(h.gimp_histogram_get_count(2, -50, 500), 4);
  EXPECT_EQ(h.gimp_histogram_get_count(2, 11, 255), 1);
  EXPECT_EQ(h.gimp_histogram_get_count(5, 255, 255), 3);
  EXPECT_EQ(h.gimp_histogram_get_count(5, 0, 255), 12);
  EXPECT_EQ(h.gimp_histogram_get_count(1, 200, 100), 0);
  EXPECT_EQ(h.gimp_histogram_get_count(4, 0, 255), 0);  // alpha is not counted
  EXPECT_EQ(h.gimp_histogram_get_count(-1, 0, 255), 0);
}

TEST(Histogram, LargeImagesCountLikeSmallOnes) {
  TBitmap32 big = vxtest::TestPicture(333, 301);
  TGimpHistogram32 h;
  h.gimp_histogram_calculate(big);
  double counts[4][256] = {};
  for (size_t i = 0; i < big.PixelCount(); ++i) {
    const TColor32 c = big.Bits()[i];
    const int r = RedComponent(c), g = GreenComponent(c), b = BlueComponent(c);
    counts[0][(306 * r + 601 * g + 117 * b + 512) >> 10] += 1;
    counts[1][r] += 1;
    counts[2][g] += 1;
    counts[3][b] += 1;
  }
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(h.gimp_histogram_get_value(ch, i), counts[ch][i]);
}

TEST(Histogram, Drawing) {
  TGimpHistogram32 h;
  h.gimp_histogram_calculate(TBitmap32());
  h.gimp_histogram_view_expose(0);
  const TBitmap32& map = h.prty_HistogramMap();
  ASSERT_EQ(map.Width(), 256);
  for (size_t i = 0; i < map.PixelCount(); ++i) ASSERT_EQ(map.Bits()[i], 0xFFFFFFFFu);  // background only

  // 200 pixels: 100 at red 10, 8 at red 20, 4 at red 30, 8 at each of
  // 41..51.  The linear scale ignores the bin at 50 % (M = 8): 8 is full
  // height, 4 is round(4 * 255 / 8) = 128 (127.5, halves to even); the big
  // bin is clipped to the picture.
  TBitmap32 b(200, 1);
  for (int x = 0; x < 200; ++x)
    b.Pixel(x, 0) = Color32(uint8_t(x < 100 ? 10 : (x < 108 ? 20 : (x < 112 ? 30 : 41 + (x - 112) % 11))), 0, 0);
  h.gimp_histogram_calculate(b);
  h.gimp_histogram_view_expose(1);
  const TColor32 line = 0xFFBFBFBFu, bg = 0xFFFFFFFFu;
  EXPECT_EQ(map.Pixel(20, 0), line);
  EXPECT_EQ(map.Pixel(30, 255 - 128), line);
  EXPECT_EQ(map.Pixel(30, 255 - 129), bg);
  EXPECT_EQ(map.Pixel(10, 0), line);
  EXPECT_EQ(map.Pixel(35, 255), bg);
  // Only bins of 5 % and more: no scale; those columns are full height.
  h.gimp_histogram_calculate(Grey(3, 3, 77));
  h.gimp_histogram_view_expose(2);
  EXPECT_EQ(map.Pixel(77, 0), line);
  EXPECT_EQ(map.Pixel(78, 255), bg);
  h.prty_scale(GIMP_HISTOGRAM_SCALE_LOGARITHMIC);
  h.gimp_histogram_view_expose(2);
  EXPECT_EQ(map.Pixel(77, 0), line);
}

TEST(ColorBar, RampsAndHalves) {
  TGimpColorBar32 bar;
  bar.prty_Channel(2);
  EXPECT_EQ(bar.buffer()[200][0], 0);
  EXPECT_EQ(bar.buffer()[200][1], 200);
  bar.prty_Channel(17);
  EXPECT_EQ(bar.buffer()[9][2], 9);
  TBitmap32 strip(128, 4);
  strip.Clear(Color32(1, 2, 3, 99));
  bar.gimp_color_bar_expose(strip);
  EXPECT_EQ(strip.Pixel(64, 3), Color32(128, 128, 128, 99));  // entry 64 * 256 div 128, alpha kept
  bar.prty_Channel(1);
  bar.gimp_color_bar_expose(strip);  // later horizontal paintings keep the lower half
  EXPECT_EQ(strip.Pixel(64, 0), Color32(128, 0, 0, 99));
  EXPECT_EQ(strip.Pixel(64, 3), Color32(128, 128, 128, 99));
  TBitmap32 column(2, 128);
  bar.prty_orientation(GTK_ORIENTATION_VERTICAL);
  bar.prty_Channel(3);
  bar.gimp_color_bar_expose(column);
  EXPECT_EQ(column.Pixel(1, 0), Color32(0, 0, 255, 0));
  EXPECT_EQ(column.Pixel(1, 127), Color32(0, 0, 1, 0));
}

TEST(LevelsSliders, MarkPositions) {
  TGimpLevelsTool32 tool(TBitmap32(1, 1));
  tool.prty_Channel(1);
  tool.prty_Levels_Low_Input(64);
  tool.prty_Levels_High_Input(192);
  tool.prty_Levels_Gamma(0.1);
  TBitmap32 canvas(266, 24);
  tool.levels_input_area_expose(canvas, 5);
  // 5 + round(64 * 256 / 256) = 69, 5 + 192 = 197; gamma: t = 1, so the mark
  // is at the high end.
  EXPECT_EQ(tool.SliderPos()[0], 69);
  EXPECT_EQ(tool.SliderPos()[2], 197);
  EXPECT_EQ(tool.SliderPos()[1], 197);
  tool.prty_Levels_Gamma(0);
  tool.levels_input_area_expose(canvas, 5);
  EXPECT_EQ(tool.SliderPos()[1], 197);
  tool.prty_Levels_Gamma(1);
  tool.levels_input_area_expose(canvas, 5);
  EXPECT_EQ(tool.SliderPos()[1], 133);
  EXPECT_EQ(canvas.Pixel(133, 12), clBlack32);  // the outline tip
  tool.prty_Levels_Gamma(1e-300);  // far off the canvas: stored, not drawn
  tool.levels_input_area_expose(canvas, 5);
  tool.levels_output_area_expose(canvas, 5);
  EXPECT_EQ(tool.SliderPos()[3], 5);
  EXPECT_EQ(tool.SliderPos()[4], 260);
}

}  // namespace
}  // namespace vx
