/*
 * Turns a picture into flat-coloured tiles, each holding the mean colour of the pixels it covers.
 * The path is Mosaic32, which copies the clip rectangle to a 24-bit picture, then MakeMosaic,
 * which rules a rotated lattice into a mask of free cells, numbers the areas left between the
 * lines, averages the picture per number and paints the means back. The order matters: labelling
 * uses up the mask, and the means are taken before the picture is overwritten. TPixels is a
 * separate sub-pixel drawing buffer; the filter itself needs it just to read grey pictures.
 * Failures travel as exceptions up to Mosaic32, which absorbs them.
 */
#include "platform/Mosaic.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

// ---------------------------------------------------------------- TPixels

void TPixels::RecalcSize() {
  // Has to run after each change of w, h or AA, because the other methods index pix with these
  // values. With w = 5 and AA = 2, absW is 10, absW3 (the row length of pix in bytes) is 30 and w3
  // is 15.
  absW = AA * w;
  absH = AA * h;
  absW3 = absW * 3;
  w3 = w * 3;
}

void TPixels::CreateEmpty(int width, int height, uint8_t aa, uint8_t fillByte) {
  w = std::max(0, width);
  h = std::max(0, height);
  AA = std::max<uint8_t>(1, aa);
  RecalcSize();
  pix.assign(size_t(absH) * size_t(absW3), 0);
  // The last AA - 1 rows keep 0: with h = 3 and AA = 2 there are 6 rows and rows 0 to 4 are
  // filled. For a height of 0 the count is 0 or negative, so the test keeps the fill range from
  // running backwards.
  const int filledRows = absH - AA + 1;
  if (filledRows > 0) std::fill(pix.begin(), pix.begin() + size_t(filledRows) * size_t(absW3), fillByte);
}

void TPixels::LoadBMP(const TIEBitmap& bmp, uint8_t aa) {
  w = bmp.Width();
  h = bmp.Height();
  AA = 1;
  RecalcSize();
  pix.assign(size_t(h) * size_t(w3), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    uint8_t* d = pix.data() + size_t(y) * size_t(w3);
    if (bmp.PixelFormat() == TIEPixelFormat::ie24RGB)
      std::copy(s, s + w3, d);
    else
      for (int x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
  }
  if (aa > 1) {
    AA = aa;
    UpSample();
  }
}

// Expects pix at one sub-pixel per pixel with AA already raised, the state LoadBMP sets up. Each
// pixel is repeated over an AA x AA block: with AA = 2, sub-pixels 4 and 5 of a row both come from
// pixel 2.
void TPixels::UpSample() {
  const int oldW3 = w3;
  std::vector<uint8_t> src = std::move(pix);
  RecalcSize();
  pix.assign(size_t(absH) * size_t(absW3), 0);
  for (int sy = 0; sy < absH; ++sy) {
    const uint8_t* s = src.data() + size_t(sy / AA) * size_t(oldW3);
    uint8_t* d = pix.data() + size_t(sy) * size_t(absW3);
    for (int sx = 0; sx < absW; ++sx) {
      const uint8_t* p = s + 3 * (sx / AA);
      d[3 * sx] = p[0];
      d[3 * sx + 1] = p[1];
      d[3 * sx + 2] = p[2];
    }
  }
}

// Does no range check; the caller must have tested the coordinates, as ReadPixelAA does.
void TPixels::ReadPixel(int absX, int absY, uint8_t& b, uint8_t& g, uint8_t& r) const {
  const uint8_t* p = pix.data() + size_t(absY) * size_t(absW3) + size_t(absX) * 3;
  b = p[0];
  g = p[1];
  r = p[2];
}

void TPixels::ReadPixelAA(int x, int y, uint8_t& b, uint8_t& g, uint8_t& r) const {
  // Outside the picture b, g and r are left as the caller had them, so they need a value
  // beforehand.
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  if (AA == 1) {
    ReadPixel(x, y, b, g, r);
    return;
  }
  unsigned sb = 0, sg = 0, sr = 0;
  for (int sy = y * AA + 1; sy <= y * AA + AA; ++sy)
    for (int sx = x * AA + 1; sx <= x * AA + AA; ++sx) {
      // The block reaches one sub-pixel past the pixel's own; at the far edge
      // that sub-pixel does not exist and counts as 0.
      if (sx >= absW || sy >= absH) continue;
      const uint8_t* p = pix.data() + size_t(sy) * size_t(absW3) + size_t(sx) * 3;
      sb += p[0];
      sg += p[1];
      sr += p[2];
    }
  // The divisor counts skipped sub-pixels too, so a far-edge pixel comes out darker: with AA = 2
  // and a flat value of 200, a last-column pixel above the last row finds two of its four
  // sub-pixels and gives 400 / 4 = 100. DownSample avoids this by taking its edges from further
  // inside.
  const unsigned n = unsigned(AA) * AA;
  b = uint8_t(sb / n);
  g = uint8_t(sg / n);
  r = uint8_t(sr / n);
}

void TPixels::WritePixelAA(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
  if (AA == 1) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = pix.data() + size_t(y) * size_t(absW3) + size_t(x) * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
    return;
  }
  for (int sy = y * AA; sy < y * AA + AA; ++sy)
    for (int sx = x * AA; sx < x * AA + AA; ++sx) {
      // Leaves the whole block, not just this sub-pixel, and keeps the last sub-pixel row and
      // column unwritten. With AA = 2 a pixel in the last column gets only its top-left sub-pixel.
      if (sx < 0 || sy < 0 || sx > absW - 2 || sy > absH - 2) return;
      uint8_t* p = pix.data() + size_t(sy) * size_t(absW3) + size_t(sx) * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
}

void TPixels::DownSample() {
  // Column w - 3 and row h - 2 are read below, so smaller pictures have no source for their edges.
  if (w < 3 || h < 2) throw std::runtime_error("Mosaic: image too small to downsample");
  std::vector<uint8_t> out(size_t(h) * size_t(w3), 0);
  // Reads from pix and writes to out, so a later put can replace an earlier result without feeding
  // on it.
  auto put = [&](int x, int y, int fromX, int fromY) {
    uint8_t* p = out.data() + size_t(y) * size_t(w3) + size_t(x) * 3;
    ReadPixelAA(fromX, fromY, p[0], p[1], p[2]);
  };
  for (int y = 0; y <= h - 2; ++y)
    for (int x = 0; x <= w - 2; ++x) put(x, y, x, y);
  for (int x = 0; x <= w - 2; ++x) put(x, h - 1, x, h - 2);
  // Runs after the main loop because it replaces what that loop stored in column w - 2. For w = 6,
  // columns 4 and 5 both take column 3.
  for (int y = 0; y <= h - 2; ++y) {
    put(w - 2, y, w - 3, y);
    put(w - 1, y, w - 3, y);
  }
  put(w - 2, h - 1, w - 3, h - 2);
  put(w - 1, h - 1, w - 3, h - 2);
  AA = 1;
  RecalcSize();
  pix = std::move(out);
}

// bmp must already have this picture's size: w and h are taken from it, but pix is not rescaled.
// With AA above 1 the buffer itself is reduced, so it stays at one sub-pixel per pixel afterwards.
void TPixels::SaveBMP(TIEBitmap& bmp) {
  w = bmp.Width();
  h = bmp.Height();
  if (AA != 1) DownSample();
  if (bmp.PixelFormat() != TIEPixelFormat::ie24RGB) bmp.Allocate(w, h, TIEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y) std::copy_n(pix.data() + size_t(y) * size_t(w3), w3, bmp.ScanLine(y));
}

void TPixels::WritePixel(int absX, int absY, uint8_t b, uint8_t g, uint8_t r) {
  if (absX < 0 || absY < 0 || absX >= absW || absY >= absH) return;
  uint8_t* p = pix.data() + size_t(absY) * size_t(absW3) + size_t(absX) * 3;
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

void TPixels::WritePixelSafe(int absX, int absY, uint8_t b, uint8_t g, uint8_t r) {
  // Shuts out the last AA - 1 columns and rows; with AA = 1 this is no stricter than the test in
  // WritePixel, which still handles negative coordinates.
  if (absX > absW - AA || absY > absH - AA) return;
  WritePixel(absX, absY, b, g, r);
}

void TPixels::WriteIntPixel(int absX, int absY, int b, int g, int r) {
  WritePixel(absX, absY, uint8_t(std::clamp(b, 0, 255)), uint8_t(std::clamp(g, 0, 255)), uint8_t(std::clamp(r, 0, 255)));
}

// ---------------------------------------------------------------- masks

void TBinaryMask::ChangeResolution(int width, int height, bool state) {
  // Old cells are discarded, not carried over. Negative sizes become 0, and a grid without cells
  // makes every later fill clip to nothing.
  w = std::max(0, width);
  h = std::max(0, height);
  cells.assign(size_t(w) * size_t(h), state ? 1 : 0);
}

void TBinaryMask::Clear(bool state) { std::fill(cells.begin(), cells.end(), state ? 1 : 0); }

void TBinaryMask::Charge(int64_t work) {
  // A negative budget means unlimited. Otherwise work is deducted first, so a budget may be used
  // down to exactly 0 before the next cell or step throws.
  if (writeBudget < 0) return;
  writeBudget -= work;
  if (writeBudget < 0) throw std::runtime_error("Mosaic: line work out of bounds");
}

void TBinaryMask::FillCells(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool state) {
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, int64_t(w) - 1);
  y1 = std::min<int64_t>(y1, int64_t(h) - 1);
  if (x0 > x1 || y0 > y1) return;
  // Charged after clipping, so a fill pays for the cells it really sets; one that lies wholly
  // outside has returned already.
  Charge((x1 - x0 + 1) * (y1 - y0 + 1));
  // Set whatever the state written; DrawLattice can read it as "all cells are false" because it
  // draws with false alone.
  if (x0 == 0 && y0 == 0 && x1 == int64_t(w) - 1 && y1 == int64_t(h) - 1) wholeGridWritten = true;
  for (int64_t y = y0; y <= y1; ++y) {
    uint8_t* row = cells.data() + size_t(y) * size_t(w);
    std::fill(row + x0, row + x1 + 1, state ? 1 : 0);
  }
}

namespace {

// The thick line shared by the cell grid and the sub-pixel buffer: a square
// brush spanning -(width-1) div 2 .. width div 2 stamped at both ends and
// swept between them along the longer axis; fill(x0, y0, x1, y1) sets an
// inclusive rectangle and clips it itself.  w and h bound the sweep, and
// charge(n) is told of the n sweep steps before they run, so that a caller
// with a work budget pays for steps that write nothing.
//
// A width below 0 gives an empty brush (its span runs backwards) and empty
// columns: such a line writes nothing at all, so it returns at once rather
// than stepping through a sweep of |width| columns outside the grid.
template <class Fill, class Charge>
void ThickLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width, int64_t w, int64_t h, const Fill& fill,
               const Charge& charge) {
  if (width < 0) return;
  // Even widths reach one cell further right and down: width 3 spans -1 .. 1, width 4 spans -1 ..
  // 2. Width 0 gives a = b = 0, so both ends are still stamped with one cell and a vertical line
  // is still drawn, while the sweeps below write empty spans.
  const int64_t a = width / 2, b = (int64_t(width) - 1) / 2;
  fill(x1 - b, y1 - b, x1 + a, y1 + a);
  fill(x2 - b, y2 - b, x2 + a, y2 + a);
  if (x1 == x2) {
    fill(x1 - b, std::min(y1, y2) - b, x1 + a, std::max(y1, y2) + a);
    return;
  }
  // The offset c is taken from the upper end whichever way the line is given, so swapping the two
  // ends yields the same cells.
  const bool firstOnTop = y1 <= y2;
  const int64_t xt = firstOnTop ? x1 : x2, yt = firstOnTop ? y1 : y2;
  // Stepping along the longer axis keeps the slope at 1 or below, so no gaps open between steps.
  // Equal lengths go to the other branch, where y2 - y1 cannot be 0 because x1 and x2 differ.
  if (std::llabs(y2 - y1) < std::llabs(x2 - x1)) {
    const double k = double(y2 - y1) / double(x2 - x1);
    const double c = double(yt) - double(xt) * k;
    const int64_t xl = std::min(x1, x2), xr = std::max(x1, x2);
    // Paid before the loop, including the columns it skips as outside the grid, so a line with
    // far-off ends throws instead of running long. For width 3 from x = 0 to 10 the sweep covers 1
    // .. 9 and costs 9.
    if (xr - b >= xl + b) charge(xr - xl - 2 * b + 1);
    double v = k * double(xl) + c;
    for (int64_t x = xl + b; x <= xr - b; ++x, v += k) {
      if (x < 0 || x >= w) continue;
      const int64_t row = RoundHalfEven64(v) - b;
      fill(x, row, x, row + width - 1);
    }
  } else {
    const double m = double(x2 - x1) / double(y2 - y1);
    const double c = double(xt) - m * double(yt);
    const int64_t yl = std::min(y1, y2), yr = std::max(y1, y2);
    if (yr - b >= yl + b) charge(yr - yl - 2 * b + 1);
    double v = m * double(yl) + c;
    for (int64_t y = yl + b; y <= yr - b; ++y, v += m) {
      if (y < 0 || y >= h) continue;
      const int64_t col = RoundHalfEven64(v) - b;
      fill(col, y, col + width - 1, y);
    }
  }
}

}  // namespace

void TBinaryMask::DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width, bool state) {
  ThickLine(
      x1, y1, x2, y2, width, w, h,
      [&](int64_t a0, int64_t b0, int64_t a1, int64_t b1) { FillCells(a0, b0, a1, b1, state); },
      [&](int64_t steps) { Charge(steps); });
}

void TPixels::DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width, uint8_t b, uint8_t g, uint8_t r) {
  // ThickLine hands over unclipped rectangles, so they are cut to the buffer here, which also
  // makes the casts to int fit. No work budget applies to this buffer.
  ThickLine(x1, y1, x2, y2, width, absW, absH, [&](int64_t a0, int64_t b0, int64_t a1, int64_t b1) {
    a0 = std::max<int64_t>(a0, 0);
    b0 = std::max<int64_t>(b0, 0);
    a1 = std::min<int64_t>(a1, int64_t(absW) - 1);
    b1 = std::min<int64_t>(b1, int64_t(absH) - 1);
    for (int64_t y = b0; y <= b1; ++y)
      for (int64_t x = a0; x <= a1; ++x) WritePixel(int(x), int(y), b, g, r);
  }, [](int64_t) {});
}

void TBinaryMask::CopyRectFrom(const TBinaryMask& source, const TRect& rect) {
  // source must be a different mask, since this call wipes the cells before any are read. Parts of
  // rect outside source stay false.
  ChangeResolution(rect.Width(), rect.Height(), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int64_t sx = int64_t(rect.Left) + x, sy = int64_t(rect.Top) + y;
      if (sx >= 0 && sy >= 0 && sx < source.w && sy < source.h) WriteCell(x, y, source.ReadCell(int(sx), int(sy)));
    }
}

void TBinaryMask::DrawOnPos(const TBinaryMask& source, int x, int y) {
  // False cells are passed on as well as true ones, so source is not merged with what is already
  // there.
  for (int sy = 0; sy < source.h; ++sy)
    for (int sx = 0; sx < source.w; ++sx) WriteCellSafe(int64_t(x) + sx, int64_t(y) + sy, source.ReadCell(sx, sy));
}

void TBinaryMask::LoadBMP(const TIEBitmap& bmp) {
  ChangeResolution(bmp.Width(), bmp.Height(), false);
  const bool rgb = bmp.PixelFormat() == TIEPixelFormat::ie24RGB;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Compares the sum of three bytes instead of their mean: grey 127 gives 381 and stays false,
      // grey 128 gives 384 and becomes true.
      const int sum = rgb ? s[3 * x] + s[3 * x + 1] + s[3 * x + 2] : 3 * s[x];
      WriteCell(x, y, sum > 381);
    }
  }
}

void TBinaryMask::SaveBMP(TIEBitmap& bmp) const {
  bmp.Allocate(w, h, TIEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) std::fill_n(d + 3 * x, 3, ReadCell(x, y) ? 255 : 0);
  }
}

void TIndexMask::ChangeResolution(int width, int height, int32_t index) {
  w = std::max(0, width);
  h = std::max(0, height);
  cells.assign(size_t(w) * size_t(h), index);
}

void TIndexMask::Clear(int32_t index) { std::fill(cells.begin(), cells.end(), index); }

// ---------------------------------------------------------------- labelling

int LabelRegions(TBinaryMask& freeCells, TIndexMask& labels) {
  // freeCells is consumed: each cell is cleared as it gets its label, which also stops it from
  // being queued twice. Cells that were not free keep label 0.
  const int w = freeCells.w, h = freeCells.h;
  labels.ChangeResolution(w, h, 0);
  struct Pt {
    int x, y;
  };
  std::vector<Pt> wave, next;
  int label = 0;
  size_t pos = 0;  // the last seed, as an index in row order
  const size_t total = size_t(w) * size_t(h);
  uint8_t* cell = freeCells.cells.data();
  int32_t* lab = labels.cells.data();
  for (;;) {
    // Raised before the search for a seed, so the returned value is one above the last label in
    // use: three regions return 4, and a mask without free cells returns 1.
    ++label;
    // The search resumes after the previous seed, as cells are never set free again. It begins at
    // index 1, so cell 0 is no seed itself; it gets a label only as the left neighbour of cell 1.
    size_t i = pos + 1;
    while (i < total && !cell[i]) ++i;
    if (i >= total) return label;
    pos = i;
    cell[i] = 0;
    lab[i] = label;
    wave.clear();
    wave.push_back(Pt{int(i % size_t(w)), int(i / size_t(w))});
    while (!wave.empty()) {
      next.clear();
      auto take = [&](int x, int y) {
        if (x < 0 || x >= w || y >= h) return;
        const size_t k = size_t(y) * size_t(w) + size_t(x);
        if (!cell[k]) return;
        cell[k] = 0;
        lab[k] = label;
        next.push_back(Pt{x, y});
      };
      // The wave spreads down and right, and to the left from its first entry alone, but not
      // upward. The order of the take calls is therefore part of the result: the left neighbour
      // must be queued first to lead the next wave. In a U-shaped area the right arm is not
      // climbed from below; its remaining cells get a label of their own from a later seed.
      for (size_t p = 0; p < wave.size(); ++p) {
        const Pt q = wave[p];
        if (p == 0) take(q.x - 1, q.y);
        take(q.x, q.y + 1);
        take(q.x + 1, q.y);
      }
      wave.swap(next);
    }
  }
}

namespace {

struct RegionSum {
  uint64_t r = 0, g = 0, b = 0, count = 0;
};

// Sums of B, G, R per label over rows [y0, y1); `pixel(x, y)` gives the
// pixel's first byte (B, G, R order).
template <class PixelAt>
void AddRegionSums(std::vector<RegionSum>& sums, const TIndexMask& labels, int w, int y0, int y1,
                   const PixelAt& pixel) {
  const size_t entries = sums.size();
  for (int y = y0; y < y1; ++y) {
    const int32_t* lab = labels.cells.data() + size_t(y) * size_t(labels.w);
    for (int x = 0; x < w; ++x) {
      const int32_t l = lab[x];
      // Skips line cells, which carry label 0, and labels beyond the table, so a caller's n that
      // is too small cannot cause a write past the end.
      if (l <= 0 || size_t(l) >= entries) continue;
      const uint8_t* p = pixel(x, y);
      RegionSum& s = sums[size_t(l)];
      s.b += p[0];
      s.g += p[1];
      s.r += p[2];
      ++s.count;
    }
  }
}

template <class PixelAt>
std::vector<TMeanColor> MeanColors(int n, const TIndexMask& labels, int w, int h, const PixelAt& pixel) {
  // Indexed directly by label, with entry 0 unused. Given the result of LabelRegions, the last
  // entry stays unused as well.
  const size_t entries = size_t(std::max(n, 0)) + 1;
  std::vector<RegionSum> sums(entries);
  // Integer sums do not depend on their order: with few regions the rows
  // are split into bands that each keep their own sums.
  constexpr size_t kMaxSplitEntries = 16384;
  const int bands = entries <= kMaxSplitEntries ? RowBandCount(h, w, 16) : 1;
  if (bands <= 1) {
    AddRegionSums(sums, labels, w, 0, h, pixel);
  } else {
    std::vector<std::vector<RegionSum>> part(static_cast<size_t>(bands));
    ForEachCountedRowBand(0, h, bands, [&](int band, int y0, int y1) {
      // Each band fills its own table, so no locking is needed; the tables are added up once the
      // bands are done.
      part[size_t(band)].assign(entries, RegionSum{});
      AddRegionSums(part[size_t(band)], labels, w, y0, y1, pixel);
    });
    for (const auto& p : part)
      for (size_t l = 0; l < entries; ++l) {
        sums[l].r += p[l].r;
        sums[l].g += p[l].g;
        sums[l].b += p[l].b;
        sums[l].count += p[l].count;
      }
  }
  std::vector<TMeanColor> mean(entries);
  // Division truncates: bytes 10 and 13 give 11. Labels without pixels keep the default colour and
  // avoid a division by zero.
  for (size_t l = 1; l < entries; ++l)
    if (sums[l].count > 0)
      mean[l] = TMeanColor{uint8_t(sums[l].b / sums[l].count), uint8_t(sums[l].g / sums[l].count),
                           uint8_t(sums[l].r / sums[l].count)};
  return mean;
}

}  // namespace

std::vector<TMeanColor> RegionMeanColors(int n, const TIndexMask& labels, const TPixels& source) {
  // The sizes may differ; pixels outside either one do not count.
  const int w = std::min(labels.w, source.w), h = std::min(labels.h, source.h);
  return MeanColors(n, labels, w, h, [&](int x, int y) {
    // Samples the top-left sub-pixel of each pixel instead of averaging its block.
    return source.pix.data() + size_t(y) * source.AA * size_t(source.absW3) + size_t(x) * source.AA * 3;
  });
}

void FillRegionsMeanColor(int n, const TIndexMask& labels, const TPixels& source, TPixels& output) {
  const std::vector<TMeanColor> mean = RegionMeanColors(n, labels, source);
  for (int y = 0; y < labels.h; ++y)
    for (int x = 0; x < labels.w; ++x) {
      const int32_t l = labels.Read(x, y);
      const TMeanColor c = (l > 0 && size_t(l) < mean.size()) ? mean[size_t(l)] : TMeanColor{};
      output.WritePixelAA(x, y, c.b, c.g, c.r);
    }
}

// ---------------------------------------------------------------- lattice

namespace {

struct P64 {
  int64_t x = 0, y = 0;
};

P64 Turn(P64 p, P64 centre, double cs, double sn) {
  const double dx = double(p.x - centre.x), dy = double(p.y - centre.y);
  // Only the offset is rounded and then added to the whole-number centre, so the centre maps
  // exactly to itself.
  return P64{centre.x + RoundHalfEven64(cs * dx - sn * dy), centre.y + RoundHalfEven64(sn * dx + cs * dy)};
}

P64 Sub(P64 a, P64 b) { return P64{b.x - a.x, b.y - a.y}; }  // second minus first

// Draws the given edges, moved by i*e1 + j*e2 + base for i, j in [lo, hi],
// skipping every copy that cannot write a cell of the grid.  Line drawing
// only ever sets cells to false, so the order of the copies does not matter.
void DrawLattice(TBinaryMask& mask, const std::vector<std::pair<P64, P64>>& edges, P64 e1, P64 e2, P64 base,
                 int64_t lo, int64_t hi, int lineWidth) {
  const int64_t a = lineWidth / 2, b = (int64_t(lineWidth) - 1) / 2;
  // Every cell a line writes lies within its end points' box grown by this
  // margin (the brush plus one cell for the rounding of the sweep).
  const int64_t margin = std::max<int64_t>({a, b, 0}) + 2;
  const int64_t W = mask.w, H = mask.h;
  int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  for (const auto& [p, q] : edges) {
    minX = std::min({minX, p.x, q.x});
    maxX = std::max({maxX, p.x, q.x});
    minY = std::min({minY, p.y, q.y});
    maxY = std::max({maxY, p.y, q.y});
  }
  auto touches = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return x1 + margin >= 0 && x0 - margin <= W - 1 && y1 + margin >= 0 && y0 - margin <= H - 1;
  };
  // Range of i for which lo0 + i*e stays within [-margin - spanMax, W - 1 + margin - spanMin].
  auto range = [&](double cMin, double cMax, double e, double limit, double& iLo, double& iHi) {
    // Solves for the copies that can touch the grid along one axis. With W = 100, margin 2, edges
    // spanning 0 .. 10 and e = 10, L is -12 and U is 101, so i runs from -3 to 12. The extra step
    // on each side absorbs floating-point error; touches makes the exact decision per edge.
    const double L = -double(margin) - cMax, U = limit - 1 + double(margin) - cMin;
    // Copies do not move along this axis, so either all or none of them qualify. The empty range 1
    // .. 0 survives the second call, which can only narrow it.
    if (e == 0) {
      if (L > 0 || U < 0) {
        iLo = 1;
        iHi = 0;
      }
      return;
    }
    const double t0 = L / e, t1 = U / e;
    iLo = std::max(iLo, std::floor(std::min(t0, t1)) - 1);
    iHi = std::min(iHi, std::ceil(std::max(t0, t1)) + 1);
  };
  // Cleared so that a fill made before this call cannot end the loop early.
  mask.wholeGridWritten = false;
  for (int64_t j = lo; j <= hi; ++j) {
    // Once every cell is false no further line can change anything.
    if (mask.wholeGridWritten) return;
    const P64 oj{j * e2.x + base.x, j * e2.y + base.y};
    double iLo = double(lo), iHi = double(hi);
    range(double(oj.x + minX), double(oj.x + maxX), double(e1.x), double(W), iLo, iHi);
    range(double(oj.y + minY), double(oj.y + maxY), double(e1.y), double(H), iLo, iHi);
    if (iLo > iHi) continue;
    for (int64_t i = int64_t(iLo); i <= int64_t(iHi); ++i) {
      const P64 o{oj.x + i * e1.x, oj.y + i * e1.y};
      for (const auto& [p, q] : edges) {
        const int64_t x1 = p.x + o.x, y1 = p.y + o.y, x2 = q.x + o.x, y2 = q.y + o.y;
        if (!touches(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) continue;
        mask.DrawLine(x1, y1, x2, y2, lineWidth, false);
      }
    }
  }
}

}  // namespace

bool DrawMosaicLattice(TBinaryMask& mask, int cellCount, int angle, uint8_t hexagonal, int lineWidth) {
  const int W = mask.w, H = mask.h;
  if (cellCount <= 0 || W <= 0 || H <= 0) return false;
  // The picture area per tile: 400 x 300 with 1200 cells gives 100.
  const double A = double(W) * double(H) / double(cellCount);
  const double rad = double(angle) * std::numbers::pi / 180.0;
  const double cs = std::cos(rad), sn = std::sin(rad);
  const double maxWH = double(std::max(W, H));
  // Lines only ever clear cells; a lattice that writes hundreds of times the
  // image's area comes from an absurd line width and is refused.
  mask.writeBudget = int64_t(W) * int64_t(H) * 256 + (int64_t(1) << 24);
  // Switches the budget off again on every way out, including the exception thrown by Charge, so
  // later drawing on the mask is unlimited.
  struct BudgetOff {
    TBinaryMask& m;
    ~BudgetOff() { m.writeBudget = -1; }
  } budgetOff{mask};
  if (hexagonal == 0) {
    // The side of a square tile: an area of 100 gives 10. An area of 0.25 or less rounds to 0 and
    // is refused, which also protects the division by s below.
    const int64_t s = RoundHalfEven64(std::sqrt(A));
    if (s <= 0) return false;
    const P64 pivot{s / 2, s / 2};
    const P64 p0 = Turn({0, 0}, pivot, cs, sn), p1 = Turn({s, 0}, pivot, cs, sn), p2 = Turn({s, s}, pivot, cs, sn),
              p3 = Turn({0, s}, pivot, cs, sn);
    const int64_t C = RoundHalfEven64(2.0 * maxWH / double(s));
    // Each copy draws two sides, and the neighbouring copies supply the other two. At angle 0 with
    // s = 10 the steps are (10, 0) and (0, 10). The steps are differences of the rounded corners,
    // so adjoining copies meet without drift.
    DrawLattice(mask, {{p0, p1}, {p1, p2}}, Sub(p0, p1), Sub(p0, p3), P64{0, 0}, -C, C, lineWidth);
    return true;
  }
  if (hexagonal == 1) {
    // A regular hexagon of side r has the area 1.5 * sqrt(3) * r * r, solved here for r: an area
    // of 100 gives 6.2, rounded to 6.
    const int64_t r = RoundHalfEven64(std::sqrt(2.0 * A / (3.0 * std::sqrt(3.0))));
    if (r <= 0) return false;
    const int64_t half = r / 2;
    const int64_t D = RoundHalfEven64(std::sqrt(3.0) * double(r) / 2.0);
    const P64 pivot{half / 2 + r, D};
    const P64 v0 = Turn({half, 0}, pivot, cs, sn), v1 = Turn({half + r, 0}, pivot, cs, sn),
              v2 = Turn({2 * r, D}, pivot, cs, sn), v3 = Turn({half + r, 2 * D}, pivot, cs, sn),
              v4 = Turn({half, 2 * D}, pivot, cs, sn), v5 = Turn({0, D}, pivot, cs, sn);
    const int64_t K = RoundHalfEven64(std::sqrt(2.0) * maxWH / double(r));
    // Three sides per copy are enough, as the neighbours add the rest. At angle 0 with r = 6 (half
    // 3, D 5) one step is (9, -5), to the tile up and to the right, and the other is (0, 10), to
    // the tile below.
    DrawLattice(mask, {{v0, v1}, {v1, v2}, {v2, v3}}, Sub(v5, v1), Sub(v0, v4), P64{-half, -D}, -K - 1, K - 1,
                lineWidth);
    return true;
  }
  return true;  // any other cell shape draws no lines
}

// ---------------------------------------------------------------- the filter

void MakeMosaic(TIEBitmap& bitmap, int cellCount, int angle, bool supersample, uint8_t hexagonal, int lineWidth) {
  const int W = bitmap.Width(), H = bitmap.Height();
  TBinaryMask freeCells;
  freeCells.ChangeResolution(W, H, true);
  // This can throw, either here or from the work budget, but the bitmap has not been written to
  // yet and keeps its contents.
  if (!DrawMosaicLattice(freeCells, cellCount, angle, hexagonal, lineWidth))
    throw std::runtime_error("Mosaic: no usable tile size");
  TIndexMask labels;
  const int n = LabelRegions(freeCells, labels);
  // The mean colours come straight from the picture (a grey one is read as
  // B = G = R).
  const bool grey = bitmap.PixelFormat() != TIEPixelFormat::ie24RGB;
  std::vector<TMeanColor> mean;
  if (!grey) {
    mean = MeanColors(n, labels, W, H, [&](int x, int y) { return bitmap.ScanLine(y) + size_t(x) * 3; });
  } else {
    TPixels source;
    source.LoadBMP(bitmap, 1);
    mean = RegionMeanColors(n, labels, source);
  }
  auto colorAt = [&](int x, int y) -> const TMeanColor& {
    // Static because colorAt returns a reference, which has to outlive the call. Line cells,
    // having label 0, get this colour.
    static const TMeanColor black{};
    const int32_t l = labels.Read(x, y);
    return (l > 0 && size_t(l) < mean.size()) ? mean[size_t(l)] : black;
  };
  if (bitmap.PixelFormat() != TIEPixelFormat::ie24RGB) {
    // The means are already computed, so the grey pixels may go. The alpha plane is saved around
    // Allocate and put back row by row.
    const bool hadAlpha = bitmap.HasAlphaChannel();
    std::vector<uint8_t> alpha;
    if (hadAlpha)
      for (int y = 0; y < H; ++y) alpha.insert(alpha.end(), bitmap.AlphaLine(y), bitmap.AlphaLine(y) + W);
    bitmap.Allocate(W, H, TIEPixelFormat::ie24RGB);
    if (hadAlpha) {
      bitmap.EnsureAlpha();
      for (int y = 0; y < H; ++y) std::copy_n(alpha.data() + size_t(y) * W, W, bitmap.AlphaLine(y));
    }
  }
  // Too small to average 2x2 (the last columns read column w - 3): the labels
  // are written as they are, as with supersampling off.
  const bool average = supersample && W >= 3 && H >= 2;
  // Rows can be painted in parallel since colours come from labels and mean, not from the bitmap:
  // reading row Y + 1 does not depend on whether another band has painted it.
  ForEachRowBand(0, H, int64_t(W) * 2, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      uint8_t* d = bitmap.ScanLine(y);
      if (!average) {
        for (int x = 0; x < W; ++x) {
          const TMeanColor& c = colorAt(x, y);
          d[3 * x] = c.b;
          d[3 * x + 1] = c.g;
          d[3 * x + 2] = c.r;
        }
        continue;
      }
      // The 2x supersampled output, read back one sub-pixel down and right,
      // is the mean of the four pixels (X, Y) .. (X + 1, Y + 1); the last row
      // repeats the one above and the last two columns take column w - 3.
      const int Y = std::min(y, H - 2);
      for (int x = 0; x < W; ++x) {
        // For W = 6, columns 4 and 5 both use X = 3, so X + 1 stays inside the grid.
        const int X = x <= W - 3 ? x : W - 3;
        const TMeanColor &c00 = colorAt(X, Y), &c10 = colorAt(X + 1, Y), &c01 = colorAt(X, Y + 1),
                         &c11 = colorAt(X + 1, Y + 1);
        // Softens tile borders: where column X has 200 and column X + 1 has 100, the result is 600
        // / 4 = 150. The sum is formed in int, so it cannot overflow a byte.
        d[3 * x] = uint8_t((c00.b + c10.b + c01.b + c11.b) / 4);
        d[3 * x + 1] = uint8_t((c00.g + c10.g + c01.g + c11.g) / 4);
        d[3 * x + 2] = uint8_t((c00.r + c10.r + c01.r + c11.r) / 4);
      }
    }
  });
}

void Mosaic32(TBitmap32& bitmap, int cellCount, int angle, bool supersampling, uint8_t hexagonal, int lineWidth) {
  const TRect r = bitmap.ClipRect();
  if (r.IsEmpty()) return;
  try {
    TIEBitmap pic(r.Width(), r.Height(), TIEPixelFormat::ie24RGB);
    for (int y = 0; y < r.Height(); ++y) {
      const TColor32* s = bitmap.ScanLine(r.Top + y) + r.Left;
      uint8_t* d = pic.ScanLine(y);
      for (int x = 0; x < r.Width(); ++x) {
        d[3 * x] = BlueComponent(s[x]);
        d[3 * x + 1] = GreenComponent(s[x]);
        d[3 * x + 2] = RedComponent(s[x]);
      }
    }
    // Works on a copy, and the loop below writes back only after this returns, so an exception
    // leaves the colours of bitmap unchanged. On success the pixels in the clip rectangle become
    // opaque, as the copy carries no alpha.
    MakeMosaic(pic, cellCount, angle, supersampling, hexagonal, lineWidth);
    for (int y = 0; y < r.Height(); ++y) {
      TColor32* d = bitmap.ScanLine(r.Top + y) + r.Left;
      const uint8_t* s = pic.ScanLine(y);
      for (int x = 0; x < r.Width(); ++x) d[x] = Color32(s[3 * x + 2], s[3 * x + 1], s[3 * x], 255);
    }
  } catch (const std::exception&) {
    // The failure is not reported to the caller; resetting the alpha is the sole effect in that
    // case.
    bitmap.ResetAlpha(255);
  }
}

}  // namespace vx
