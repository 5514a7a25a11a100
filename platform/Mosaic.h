// The mosaic filter: the outlines of a rotated grid of squares or hexagons are
// drawn as lines on a cell grid of the image's size, every enclosed region is
// labelled and painted with its mean colour, the lines stay black; optional
// 2x supersampling softens (and shifts by half a pixel) the region edges.
//
// The grid classes are public so that tests can check each step on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/IEBitmap.h"

namespace vx {

// A 24-bit pixel buffer (B, G, R) with a supersampling factor AA: absW x absH
// sub-pixels for w x h pixels.
class TPixels {
 public:
  int w = 0, h = 0;        // pixels
  int absW = 0, absH = 0;  // sub-pixels: AA * w, AA * h
  int absW3 = 0, w3 = 0;   // bytes per sub-pixel row / per pixel row
  uint8_t AA = 1;
  std::vector<uint8_t> pix;  // absH rows of absW3 bytes

  void RecalcSize();
  // Sub-rows 0 .. absH - AA are filled with fillByte, the last AA - 1 stay 0.
  void CreateEmpty(int width, int height, uint8_t aa, uint8_t fillByte);
  // Takes a 24-bit picture (a grey one is read as grey B = G = R); with
  // aa > 1 each pixel is then copied into its aa x aa block.
  void LoadBMP(const TIEBitmap& bmp, uint8_t aa);
  void UpSample();
  void ReadPixel(int absX, int absY, uint8_t& b, uint8_t& g, uint8_t& r) const;
  // Outside the pixel grid nothing is written.  With AA > 1: the truncated mean
  // of the block one sub-pixel right of and below the pixel's own block.
  void ReadPixelAA(int x, int y, uint8_t& b, uint8_t& g, uint8_t& r) const;
  // Writes the pixel's block row by row and stops altogether at the first
  // sub-pixel beyond column absW - 2 or row absH - 2 (or negative).
  void WritePixelAA(int x, int y, uint8_t b, uint8_t g, uint8_t r);
  // Averages back to one sample per pixel (the last row repeats row h - 2, the
  // last two columns take column w - 3).  Needs w >= 3 and h >= 2.
  void DownSample();
  // Writes the pixels into a 24-bit picture of size w x h (downsampled first).
  void SaveBMP(TIEBitmap& bmp);

  // Direct sub-pixel writes (the filter itself does not use them).  WritePixel
  // writes inside the buffer only; WritePixelSafe also leaves the last AA - 1
  // sub-columns and sub-rows alone; WriteIntPixel clamps each channel to 0..255.
  void WritePixel(int absX, int absY, uint8_t b, uint8_t g, uint8_t r);
  void WritePixelSafe(int absX, int absY, uint8_t b, uint8_t g, uint8_t r);
  void WriteIntPixel(int absX, int absY, int b, int g, int r);
  // The thick line of TBinaryMask::DrawLine in sub-pixels, in one colour.
  void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width, uint8_t b, uint8_t g, uint8_t r);
};

// A grid of Boolean cells.
class TBinaryMask {
 public:
  int w = 0, h = 0;
  std::vector<uint8_t> cells;  // h rows of w; 0 is false

  void ChangeResolution(int width, int height, bool state);
  void Clear(bool state);
  bool ReadCell(int x, int y) const { return cells[size_t(y) * size_t(w) + size_t(x)] != 0; }
  void WriteCell(int x, int y, bool state) { cells[size_t(y) * size_t(w) + size_t(x)] = state ? 1 : 0; }
  void WriteCellSafe(int64_t x, int64_t y, bool state) {
    if (x >= 0 && y >= 0 && x < w && y < h) WriteCell(int(x), int(y), state);
  }
  void InverseCell(int x, int y) { WriteCell(x, y, !ReadCell(x, y)); }
  // A line of `width` cells: a square brush spanning -(width-1) div 2 ..
  // width div 2 is stamped at both ends and swept between them.  Any
  // coordinates and widths are safe; only cells inside the grid are visited.
  void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width, bool state);
  // This mask becomes rect's size with the source's cells under rect (false
  // where rect leaves the source).
  void CopyRectFrom(const TBinaryMask& source, const TRect& rect);
  // The source's cells written at (x, y) onwards, inside this grid only.
  void DrawOnPos(const TBinaryMask& source, int x, int y);
  // Size of the picture; a cell is true where R + G + B > 381 (grey: 3 * value).
  void LoadBMP(const TIEBitmap& bmp);
  // A 24-bit picture of the mask's size: true cells white, false black.
  void SaveBMP(TIEBitmap& bmp) const;
  // Sets every cell of [x0, x1] x [y0, y1] (inclusive) that lies in the grid.
  void FillCells(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool state);

  // Guard against absurd line widths: when not negative, the work (cells
  // written and line steps taken) still allowed; FillCells and DrawLine
  // throw std::runtime_error beyond it.
  int64_t writeBudget = -1;
  // Takes `work` from writeBudget (nothing when it is negative).
  void Charge(int64_t work);
  // Set when one fill covered the whole grid.
  bool wholeGridWritten = false;
};

// A grid of 32-bit region labels.
class TIndexMask {
 public:
  int w = 0, h = 0;
  std::vector<int32_t> cells;

  void ChangeResolution(int width, int height, int32_t index);
  void Clear(int32_t index);
  int32_t Read(int x, int y) const { return cells[size_t(y) * size_t(w) + size_t(x)]; }
};

// Labels the true cells of `freeCells` (which ends all false) with 1, 2, ...
// by seed search and downward / sideways waves; returns one more than the
// number of regions.
int LabelRegions(TBinaryMask& freeCells, TIndexMask& labels);

// Per label: the truncated mean colour of the source pixels carrying it;
// label 0 and empty labels are black.  `n` is LabelRegions' result.
struct TMeanColor {
  uint8_t b = 0, g = 0, r = 0;
};
std::vector<TMeanColor> RegionMeanColors(int n, const TIndexMask& labels, const TPixels& source);
// Paints each pixel of `output` (through WritePixelAA) with its label's mean.
void FillRegionsMeanColor(int n, const TIndexMask& labels, const TPixels& source, TPixels& output);

// Draws the grid lines of the mosaic into `freeCells` (false on the lines).
// Returns false when the tile side rounds to 0 or the cell count is not usable.
bool DrawMosaicLattice(TBinaryMask& freeCells, int cellCount, int angle, uint8_t hexagonal, int lineWidth);

// Rewrites a 24-bit picture (a grey one becomes 24-bit).  Throws
// std::runtime_error when the cell count gives no usable tile.
void MakeMosaic(TIEBitmap& bitmap, int cellCount, int angle, bool supersample, uint8_t hexagonal, int lineWidth);

// The 32-bit entry: the clip rectangle is taken through MakeMosaic and written
// back with alpha 255.  When the mosaic fails the pixels are kept and only
// alpha becomes 255.
void Mosaic32(TBitmap32& bitmap, int cellCount, int angle, bool supersampling, uint8_t hexagonal, int lineWidth);

}  // namespace vx
