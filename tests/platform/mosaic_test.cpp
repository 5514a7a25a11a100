#include "platform/Mosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "ChildRun.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {
namespace {

TBinaryMask MaskFrom(const std::vector<std::string>& rows) {
  TBinaryMask m;
  m.ChangeResolution(int(rows[0].size()), int(rows.size()), false);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) m.WriteCell(x, y, rows[size_t(y)][size_t(x)] == 'T');
  return m;
}

TEST(LabelRegionsTest, Table) {
  struct Case {
    std::vector<std::string> mask;
    int want;
    std::vector<int> labels;
  } cases[] = {
      // No line: the seed is (1, 0) and its first wave takes (0, 0) to the left.
      {{"TTT", "TTT"}, 2, {1, 1, 1, 1, 1, 1}},
      // Waves never look upward: (3, 0) becomes a region of its own.
      {{".T.T.", ".TTT.", "....."}, 3, {0, 1, 0, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
      // (0, 0) is never a seed; alone it stays unlabelled.
      {{"T..", "..T"}, 2, {0, 0, 0, 0, 0, 1}},
      // One column: the search starts past the end of row 0.
      {{"T", "T", "T"}, 2, {0, 1, 1}},
      // Only the first point of a wave looks left.
      {{"..TT", ".TTT", "TT.."}, 2, {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0}},
      {{"...", "..."}, 1, {0, 0, 0, 0, 0, 0}},
      // A part below the seed's row and left of it, reached only from below,
      // is split off with a mean colour of its own.
      {{"..T.", "T.T.", "TTT."}, 3, {0, 0, 1, 0, 2, 0, 1, 0, 1, 1, 1, 0}},
  };
  for (auto& c : cases) {
    TBinaryMask m = MaskFrom(c.mask);
    TIndexMask labels;
    EXPECT_EQ(LabelRegions(m, labels), c.want) << c.mask[0];
    EXPECT_EQ(labels.cells, std::vector<int32_t>(c.labels.begin(), c.labels.end())) << c.mask[0];
    for (size_t i = 0; i < m.cells.size(); ++i) {
      if (c.labels[i]) {
        EXPECT_EQ(m.cells[i], 0);
      }
    }
  }
}

TEST(DrawLineTest, ShapesTable) {
  struct Case {
    int x1, y1, x2, y2, width;
    std::vector<std::string> want;
  } cases[] = {
      {0, 0, 4, 0, 1, {"TTTTT", ".....", "....."}},
      {1, 0, 1, 2, 1, {".T...", ".T...", ".T..."}},
      {0, 0, 4, 2, 1, {"TT...", "..T..", "...TT"}},   // k = 0.5: 0.5 and 1.5 round to even
      {0, 0, 4, 1, 2, {"TTT..", "TTTTT", "...TT"}},   // brush 0 .. 1; 0.5 rounds to 0
      {0, 0, 2, 0, 0, {"T.T..", ".....", "....."}},   // width 0: only the end cells
      {0, 0, 4, 2, -3, {".....", ".....", "....."}},  // negative width writes nothing
      {0, 0, 4, 2, -1, {".....", ".....", "....."}},
      {-5, 1, 40, 1, INT_MIN, {".....", ".....", "....."}},
      {-5, 1, 40, 1, 1, {".....", "TTTTT", "....."}}, // ends far outside
      {2, -10, 2, 100000000, 3, {".TTT.", ".TTT.", ".TTT."}},
  };
  for (const auto& c : cases) {
    TBinaryMask m;
    m.ChangeResolution(5, 3, false);
    m.DrawLine(c.x1, c.y1, c.x2, c.y2, c.width, true);
    EXPECT_EQ(m.cells, MaskFrom(c.want).cells) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " w"
                                               << c.width;
  }
}

// The sub-pixel buffer draws the very line of the cell grid, in one colour.
TEST(DrawLineTest, PixelBufferLineCoversTheMaskLine) {
  struct Case {
    int x1, y1, x2, y2, width;
  } cases[] = {{0, 0, 9, 0, 1}, {1, 0, 1, 5, 2}, {0, 0, 9, 5, 1}, {0, 0, 9, 2, 3},
               {9, 5, 0, 1, 2}, {-5, 2, 40, 3, 1}, {3, -10, 4, 100000, 3}, {0, 0, 2, 0, 0}};
  for (const auto& c : cases) {
    TBinaryMask m;
    m.ChangeResolution(10, 6, false);
    m.DrawLine(c.x1, c.y1, c.x2, c.y2, c.width, true);
    TPixels p;
    p.CreateEmpty(5, 3, 2, 0);  // 10 x 6 sub-pixels
    p.DrawLine(c.x1, c.y1, c.x2, c.y2, c.width, 1, 2, 3);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        uint8_t b, g, r;
        p.ReadPixel(x, y, b, g, r);
        const bool on = m.ReadCell(x, y);
        ASSERT_EQ(b, on ? 1 : 0) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " at " << x << "," << y;
        ASSERT_EQ(g, on ? 2 : 0);
        ASSERT_EQ(r, on ? 3 : 0);
      }
  }
}

TEST(TPixelsTest, DirectWritesStayInsideTheirBounds) {
  TPixels p;
  p.CreateEmpty(3, 2, 2, 9);  // 6 x 4 sub-pixels
  struct Case {
    int x, y;
    bool plain, safe;  // written by WritePixel / by WritePixelSafe
  } cases[] = {{0, 0, true, true}, {4, 2, true, true},   {5, 2, true, false}, {4, 3, true, false},
               {6, 0, false, false}, {-1, 0, false, false}, {0, 4, false, false}};
  for (const auto& c : cases) {
    TPixels a = p, b = p;
    a.WritePixel(c.x, c.y, 10, 20, 30);
    b.WritePixelSafe(c.x, c.y, 10, 20, 30);
    EXPECT_EQ(a.pix != p.pix, c.plain) << c.x << "," << c.y;
    EXPECT_EQ(b.pix != p.pix, c.safe) << c.x << "," << c.y;
  }
  p.WriteIntPixel(1, 1, -7, 300, 128);
  uint8_t b, g, r;
  p.ReadPixel(1, 1, b, g, r);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(r, 128);
}

TEST(BinaryMaskTest, PictureCopiesAndPlacement) {
  // Cells are true above R + G + B = 381; a grey picture counts its value three times.
  TIEBitmap rgb(4, 1);
  const uint8_t px[12] = {127, 127, 127, 128, 127, 127, 255, 0, 127, 0, 0, 0};
  std::copy(px, px + 12, rgb.ScanLine(0));
  TBinaryMask m;
  m.LoadBMP(rgb);
  EXPECT_EQ(m.cells, (std::vector<uint8_t>{0, 1, 1, 0}));
  TIEBitmap grey(2, 1, TIEPixelFormat::ie8g);
  grey.ScanLine(0)[0] = 127;
  grey.ScanLine(0)[1] = 128;
  m.LoadBMP(grey);
  EXPECT_EQ(m.cells, (std::vector<uint8_t>{0, 1}));

  const TBinaryMask src = MaskFrom({"T.T", ".T.", "TT."});
  TIEBitmap out;
  src.SaveBMP(out);
  ASSERT_EQ(out.Width(), 3);
  ASSERT_EQ(out.Height(), 3);
  EXPECT_EQ(out.ScanLine(0)[0], 255);
  EXPECT_EQ(out.ScanLine(0)[5], 0);
  TBinaryMask back;
  back.LoadBMP(out);
  EXPECT_EQ(back.cells, src.cells);

  TBinaryMask part;
  part.CopyRectFrom(src, TRect{1, 1, 4, 3});  // reaches one column past the source
  EXPECT_EQ(part.cells, MaskFrom({"T..", "T.."}).cells);
  TBinaryMask dst;
  dst.ChangeResolution(4, 3, false);
  dst.DrawOnPos(src, 2, -1);
  EXPECT_EQ(dst.cells, MaskFrom({"...T", "..TT", "...."}).cells);
}

TEST(TPixelsTest, SupersampledWritesReadsAndDownSample) {
  TPixels p;
  p.CreateEmpty(3, 2, 2, 255);
  ASSERT_EQ(p.absW, 6);
  ASSERT_EQ(p.absH, 4);
  // The last sub-row stays 0.
  EXPECT_EQ(p.pix[size_t(3) * p.absW3], 0);
  EXPECT_EQ(p.pix[size_t(2) * p.absW3], 255);
  // The last column's block: only its first sub-pixel is written.
  p.WritePixelAA(2, 0, 10, 20, 30);
  uint8_t b = 1, g = 1, r = 1;
  p.ReadPixel(4, 0, b, g, r);
  EXPECT_EQ(b, 10);
  p.ReadPixel(5, 0, b, g, r);
  EXPECT_EQ(b, 255);
  p.ReadPixel(4, 1, b, g, r);
  EXPECT_EQ(b, 255);
  // Outside the pixel grid ReadPixelAA writes nothing.
  b = 77;
  p.ReadPixelAA(-1, 0, b, g, r);
  p.ReadPixelAA(3, 0, b, g, r);
  EXPECT_EQ(b, 77);
  // Mean of the block shifted one sub-pixel: sub-pixels (1..2, 1..2).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) p.WritePixelAA(x, y, uint8_t(40 * (x + 3 * y)), 0, 0);
  p.ReadPixelAA(0, 0, b, g, r);
  EXPECT_EQ(b, (0 + 40 + 120 + 160) / 4);
  TIEBitmap out(3, 2);
  p.SaveBMP(out);
  const uint8_t want[2][3] = {{80, 80, 80}, {80, 80, 80}};  // w - 3 = 0 for both last columns
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.ScanLine(y)[3 * x], want[y][x]) << x << "," << y;
}

// ---------------------------------------------------------------- reference filter

// The filter as plainly as it can be written: every lattice copy drawn, one
// cell at a time, through the supersampled buffer.
void RefDrawLine(TBinaryMask& m, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width) {
  const int64_t a = width / 2, b = (int64_t(width) - 1) / 2;
  for (int64_t dx = -b; dx <= a; ++dx)
    for (int64_t dy = -b; dy <= a; ++dy) {
      m.WriteCellSafe(x1 + dx, y1 + dy, false);
      m.WriteCellSafe(x2 + dx, y2 + dy, false);
    }
  if (x1 == x2) {
    if (y1 > y2) std::swap(y1, y2);
    for (int64_t x = x1 - b; x <= x1 + a; ++x)
      for (int64_t y = y1 - b; y <= y2 + a; ++y) m.WriteCellSafe(x, y, false);
    return;
  }
  int64_t xt = x1, yt = y1;
  if (y2 < y1) xt = x2, yt = y2;
  if (std::llabs(y2 - y1) < std::llabs(x2 - x1)) {
    double k = double(y2 - y1) / double(x2 - x1), c = double(yt) - double(xt) * k;
    int64_t xl = std::min(x1, x2), xr = std::max(x1, x2);
    double v = k * double(xl) + c;
    for (int64_t x = xl + b; x <= xr - b; ++x) {
      int64_t row = RoundHalfEven64(v);
      for (int64_t n = 0; n < width; ++n) m.WriteCellSafe(x, row - b + n, false);
      v += k;
    }
  } else {
    double k = double(x2 - x1) / double(y2 - y1), c = double(xt) - k * double(yt);
    int64_t yl = std::min(y1, y2), yr = std::max(y1, y2);
    double v = k * double(yl) + c;
    for (int64_t y = yl + b; y <= yr - b; ++y) {
      int64_t col = RoundHalfEven64(v);
      for (int64_t n = 0; n < width; ++n) m.WriteCellSafe(col - b + n, y, false);
      v += k;
    }
  }
}

struct Pt {
  int64_t x, y;
};
Pt Turn(Pt p, Pt c, double deg) {
  const double a = deg * std::numbers::pi / 180, dx = double(p.x - c.x), dy = double(p.y - c.y);
  return {c.x + RoundHalfEven64(std::cos(a) * dx - std::sin(a) * dy),
          c.y + RoundHalfEven64(std::sin(a) * dx + std::cos(a) * dy)};
}

bool RefMosaic(TIEBitmap& bmp, int cells, int angle, bool ss, int hex, int lw) {
  const int W = bmp.Width(), H = bmp.Height();
  TPixels src, out;
  src.LoadBMP(bmp, 1);
  const bool avg = ss && W >= 3 && H >= 2;
  out.CreateEmpty(W, H, avg ? 2 : 1, 255);
  TIndexMask labels;
  TBinaryMask m;
  m.ChangeResolution(W, H, true);
  const double A = double(W) * H / cells;
  if (hex == 0) {
    int64_t s = RoundHalfEven64(std::sqrt(A));
    if (s == 0) return false;
    Pt pv{s / 2, s / 2};
    Pt p0 = Turn({0, 0}, pv, angle), p1 = Turn({s, 0}, pv, angle), p2 = Turn({s, s}, pv, angle),
       p3 = Turn({0, s}, pv, angle);
    Pt e1{p1.x - p0.x, p1.y - p0.y}, e2{p3.x - p0.x, p3.y - p0.y};
    int64_t C = RoundHalfEven64(2.0 * std::max(W, H) / double(s));
    for (int64_t j = -C; j <= C; ++j)
      for (int64_t i = -C; i <= C; ++i) {
        int64_t ox = i * e1.x + j * e2.x, oy = i * e1.y + j * e2.y;
        RefDrawLine(m, p0.x + ox, p0.y + oy, p1.x + ox, p1.y + oy, lw);
        RefDrawLine(m, p1.x + ox, p1.y + oy, p2.x + ox, p2.y + oy, lw);
      }
  } else if (hex == 1) {
    int64_t r = RoundHalfEven64(std::sqrt(2 * A / (3 * std::sqrt(3.0))));
    if (r == 0) return false;
    int64_t half = r / 2, D = RoundHalfEven64(std::sqrt(3.0) * double(r) / 2);
    Pt pv{half / 2 + r, D};
    Pt v[6] = {Turn({half, 0}, pv, angle),     Turn({half + r, 0}, pv, angle), Turn({2 * r, D}, pv, angle),
               Turn({half + r, 2 * D}, pv, angle), Turn({half, 2 * D}, pv, angle), Turn({0, D}, pv, angle)};
    Pt e1{v[1].x - v[5].x, v[1].y - v[5].y}, e2{v[4].x - v[0].x, v[4].y - v[0].y};
    int64_t K = RoundHalfEven64(std::sqrt(2.0) * std::max(W, H) / double(r));
    for (int64_t j = -K - 1; j <= K - 1; ++j)
      for (int64_t i = -K - 1; i <= K - 1; ++i) {
        int64_t ox = i * e1.x + j * e2.x - half, oy = i * e1.y + j * e2.y - D;
        for (int k = 0; k < 3; ++k) RefDrawLine(m, v[k].x + ox, v[k].y + oy, v[k + 1].x + ox, v[k + 1].y + oy, lw);
      }
  }
  const int n = LabelRegions(m, labels);
  FillRegionsMeanColor(n, labels, src, out);
  out.SaveBMP(bmp);
  return true;
}

TIEBitmap Noise24(int w, int h, uint32_t seed) {
  TIEBitmap b(w, h);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < b.RowBytes(); ++i) {
      s = s * 1664525u + 1013904223u;
      b.ScanLine(y)[i] = uint8_t(s >> 24);
    }
  return b;
}

bool Same(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.RowBytes(), b.ScanLine(y))) return false;
  return true;
}

struct MosaicCase {
  int w, h, cells, angle;
  bool ss;
  int hex, lw;
};

class MosaicMatchesReference : public ::testing::TestWithParam<MosaicCase> {};

TEST_P(MosaicMatchesReference, SameBytes) {
  const MosaicCase c = GetParam();
  TIEBitmap want = Noise24(c.w, c.h, uint32_t(c.cells * 31 + c.angle));
  TIEBitmap got = want;
  ASSERT_TRUE(RefMosaic(want, c.cells, c.angle, c.ss, c.hex, c.lw));
  SetThreadPoolSerial(false);
  MakeMosaic(got, c.cells, c.angle, c.ss, uint8_t(c.hex), c.lw);
  EXPECT_TRUE(Same(want, got));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MosaicMatchesReference,
    ::testing::Values(MosaicCase{23, 17, 21, 45, true, 0, 1}, MosaicCase{23, 17, 21, 45, false, 0, 1},
                      MosaicCase{40, 31, 60, 0, true, 0, 2}, MosaicCase{40, 31, 60, 0, false, 0, 0},
                      MosaicCase{40, 31, 60, 0, true, 1, 1}, MosaicCase{40, 31, 25, 0, false, 1, 3},
                      MosaicCase{37, 29, 40, 30, true, 1, 2}, MosaicCase{37, 29, 90, -17, true, 0, 5},
                      MosaicCase{31, 45, 300, 45, false, 0, 1}, MosaicCase{64, 48, 3 * 64 * 48, 45, true, 0, 1},
                      MosaicCase{64, 48, 4000, 0, true, 1, 0}, MosaicCase{20, 20, 21, 45, true, 0, -2},
                      MosaicCase{2, 9, 21, 45, true, 0, 1}, MosaicCase{9, 1, 21, 0, true, 0, 1},
                      MosaicCase{30, 20, 21, 45, true, 2, 1}));

TEST(MosaicTest, AxisAlignedSquaresGiveBlockMeansAndBlackLines) {
  // 9 x 9 with 5 cells: side round(sqrt(16.2)) = 4; lines on rows and columns 0, 4, 8.
  TIEBitmap b(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x + y);        // blue varies within a block
      p[1] = uint8_t(100 + 50 * (x / 4));
      p[2] = uint8_t(20 + 50 * (y / 4));
    }
  MakeMosaic(b, 5, 0, false, 0, 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      if (x % 4 == 0 || y % 4 == 0) {
        EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
        continue;
      }
      const int bx = x / 4, by = y / 4;
      // Mean of x + y over the 3 x 3 block starting at (4bx + 1, 4by + 1): 4bx + 4by + 4.
      EXPECT_EQ(p[0], 4 * bx + 4 * by + 4) << x << "," << y;
      EXPECT_EQ(p[1], 100 + 50 * bx);
      EXPECT_EQ(p[2], 20 + 50 * by);
    }
  // Supersampled: each pixel is the truncated mean of four label colours.
  TIEBitmap s(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) s.ScanLine(y)[3 * x + 1] = 200;
  MakeMosaic(s, 5, 0, true, 0, 1);
  EXPECT_EQ(s.ScanLine(0)[1], 200 / 4);      // (0,0): three line cells and one block cell
  EXPECT_EQ(s.ScanLine(1)[3 * 1 + 1], 200);  // (1,1) .. (2,2) all inside
  EXPECT_EQ(s.ScanLine(3)[3 * 3 + 1], 50);   // (3,3) inside; (4,3),(3,4),(4,4) on lines
  EXPECT_EQ(s.ScanLine(8)[3 * 1 + 1], s.ScanLine(7)[3 * 1 + 1]);  // last row repeats
  EXPECT_EQ(s.ScanLine(2)[3 * 8 + 1], s.ScanLine(2)[3 * 6 + 1]);  // last columns take w - 3
}

TEST(MosaicTest, WithoutLinesTheWholeImageIsOneMeanColour) {
  for (bool ss : {false, true}) {
    TIEBitmap b(4, 3);
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
      b.ScanLine(i / 4)[3 * (i % 4) + 2] = uint8_t(10 * i);
      sum += 10 * i;
    }
    MakeMosaic(b, 21, 0, ss, 7, 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(b.ScanLine(i / 4)[3 * (i % 4) + 2], sum / 12) << ss;
  }
}

TEST(Mosaic32Test, FailuresKeepPixelsAndSetAlpha) {
  struct Case {
    int cells, lw;
  } cases[] = {{16 * 12 * 5, 1}, {0, 1}, {-50, 1}, {2147483647, 1}};
  for (const auto& c : cases) {
    TBitmap32 b(16, 12);
    for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = TColor32(0x10000000u * (i % 7)) | TColor32(i);
    const TBitmap32 before = b;
    Mosaic32(b, c.cells, 45, true, 0, c.lw);
    for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], before.Bits()[i] | 0xFF000000u) << c.cells;
  }
}

TEST(Mosaic32Test, AbsurdLineWidthsFinish) {
  // So wide that the first line covers everything: all black, alpha 255.
  TBitmap32 b(40, 30);
  b.Clear(Color32(200, 100, 50, 9));
  Mosaic32(b, 3 * 40 * 30, 45, false, 0, 1 << 30);
  for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], 0xFF000000u);
  // Wide lines on tiny tiles: either a mosaic or the failure result, never a stall.
  TBitmap32 c(40, 30);
  c.Clear(Color32(200, 100, 50, 9));
  Mosaic32(c, 3 * 40 * 30, 45, true, 1, 25);
  for (size_t i = 0; i < c.PixelCount(); ++i) ASSERT_EQ(AlphaComponent(c.Bits()[i]), 255);
}

// Line widths from hostile presets (the effect's L of -100000000 or
// -2147483648 on a small photo): the lattice ends at once and draws no
// lines, as any negative width does.  Run in a child under a deadline, so
// a sweep of millions of steps per line fails the test instead of hanging it.
TEST(Mosaic32Test, NegativeLineWidthsEndAtOnce) {
  const int widths[] = {-1, -100000000, INT_MIN};
  auto render = [](int lw, int cellType) {
    TBitmap32 b(97, 61);
    for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = 0xFF000000u | TColor32(i * 2654435761u >> 8);
    Mosaic32(b, 200, cellType == 0 ? 45 : 0, true, uint8_t(cellType == 2), lw);
    return b;
  };
  if (const char* c = vxtest::ChildCase()) {
    const int lw = std::atoi(c);
    for (int type = 0; type < 3; ++type) {
      const TBitmap32 got = render(lw, type), want = render(-1, type);
      if (!std::equal(got.Bits(), got.Bits() + got.PixelCount(), want.Bits())) std::_Exit(1);
    }
    std::_Exit(0);
  }
  for (int lw : widths) {
    const vxtest::ChildResult r = vxtest::RunChild(std::to_string(lw), 60);
    EXPECT_FALSE(r.KilledAtDeadline) << lw;
    EXPECT_TRUE(r.Exited && r.ExitCode == 0) << lw << ": " << r.ExitCode;
  }
}

TEST(MosaicTest, GreyPictureGivesTheSameAsItsColourForm) {
  TIEBitmap grey(41, 130, TIEPixelFormat::ie8g), colour(41, 130);
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 41; ++x) {
      const uint8_t v = uint8_t((x * 37 + y * 11) & 0xFF);
      grey.ScanLine(y)[x] = v;
      colour.ScanLine(y)[3 * x] = colour.ScanLine(y)[3 * x + 1] = colour.ScanLine(y)[3 * x + 2] = v;
    }
  MakeMosaic(grey, 60, 45, true, 0, 1);
  MakeMosaic(colour, 60, 45, true, 0, 1);
  ASSERT_EQ(grey.PixelFormat(), TIEPixelFormat::ie24RGB);
  EXPECT_TRUE(Same(grey, colour));
}

TEST(Mosaic32Test, RowSplitEqualsSerial) {
  TIEBitmap a = Noise24(90, 300, 5), b = a;
  SetThreadPoolSerial(true);
  MakeMosaic(a, 200, 45, true, 1, 2);
  SetThreadPoolSerial(false);
  MakeMosaic(b, 200, 45, true, 1, 2);
  EXPECT_TRUE(Same(a, b));
}

}  // namespace
}  // namespace vx
