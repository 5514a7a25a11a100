// GIF through giflib: the first frame on its logical screen, transparency
// from the graphic control extension; writing with a palette of the
// picture's own colours or a median-cut palette with Floyd-Steinberg
// error diffusion.
#include <algorithm>
#include <array>
#include <exception>
#include <unordered_map>

#include <gif_lib.h>

#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// Reads the first frame of a GIF from memory into a bitmap and writes a bitmap as a single-frame
// GIF into a growing byte vector. giflib does the parsing and compression and reaches the data
// through two callbacks, which find their state in UserData. Decoding walks the records up to the
// first image, gathers its palette indices and then paints them onto the screen. Encoding first
// settles a palette, exact or by median cut, then maps each pixel to an index, and only then opens
// the giflib writer. Both directions keep one index for transparency when it is needed.
struct GifIn {
  const uint8_t* d;
  size_t n;
  size_t pos;
};

// At the end of the data this returns fewer bytes than asked for, or none, which giflib reports as
// a read error.
int ReadFn(GifFileType* g, GifByteType* buf, int len) {
  auto* s = static_cast<GifIn*>(g->UserData);
  if (len < 0) return 0;
  size_t k = std::min(size_t(len), s->n - s->pos);
  std::memcpy(buf, s->d + s->pos, k);
  s->pos += k;
  return int(k);
}

// Closes the decoder on every way out of DecodeGif, exceptions included. It must be declared after
// the GifIn it reads from, so that it is destroyed first.
struct GifCloser {
  GifFileType* g;
  ~GifCloser() {
    int e;
    if (g) DGifCloseFile(g, &e);
  }
};

// giflib returns null for codes it has no text for, so the fallback keeps the message from being
// built from a null pointer.
std::string GifWhy(int code, const char* fallback) {
  const char* s = GifErrorString(code);
  return s ? std::string(s) : std::string(fallback);
}

}  // namespace

TIEBitmap DecodeGif(const uint8_t* d, size_t n) {
  GifIn in{d, n, 0};
  int err = 0;
  GifCloser gc{DGifOpen(&in, ReadFn, &err)};
  if (!gc.g) Fail(GifWhy(err, "Invalid GIF file"));
  GifFileType* g = gc.g;
  // -1 means no transparent index; pixel indices are never negative, so nothing matches it.
  int transparent = -1;
  for (;;) {
    GifRecordType rt;
    if (DGifGetRecordType(g, &rt) == GIF_ERROR) Fail(GifWhy(g->Error, "Truncated GIF file"));
    if (rt == TERMINATE_RECORD_TYPE) Fail("GIF file without pictures");
    if (rt == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g, &code, &ext) == GIF_ERROR) Fail(GifWhy(g->Error, "Truncated GIF file"));
      bool first = true;
      // The sub-blocks must be read to the end, where ext becomes null, or the next record would
      // start in the middle of the extension.
      while (ext) {
        // ext[0] is the byte count and the payload starts at ext[1]: bit 0 of the flags says
        // whether the index in ext[4] is valid. A later control block replaces an earlier one.
        if (first && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
        first = false;
        if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) Fail(GifWhy(g->Error, "Truncated GIF file"));
      }
      continue;
    }
    if (rt != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(g) == GIF_ERROR) Fail(GifWhy(g->Error, "Truncated GIF file"));
    const GifImageDesc& id = g->Image;
    int64_t fw = id.Width, fh = id.Height;
    CheckPictureSize(fw, fh);
    int64_t sw = g->SWidth, sh = g->SHeight;
    // A screen smaller than the frame (or none) takes the frame's extent.
    sw = std::max<int64_t>(sw, int64_t(id.Left) + fw);
    sh = std::max<int64_t>(sh, int64_t(id.Top) + fh);
    CheckPictureSize(sw, sh);
    // A screen far larger than its frame would cost its whole size for a
    // few bytes of data: the picture is then the frame alone.
    int64_t left = id.Left, top = id.Top;
    // The limit is 16 times the frame's area plus 1048576 pixels. A 1 x 1 frame keeps a 1024 x
    // 1024 screen (1048576 against 1048592) but loses a 2000 x 2000 one.
    if (uint64_t(sw) * uint64_t(sh) > uint64_t(fw) * uint64_t(fh) * 16 + (uint64_t(1) << 20)) {
      sw = fw, sh = fh;
      left = top = 0;
    }
    // A frame's own palette takes precedence over the shared one.
    const ColorMapObject* cm = id.ColorMap ? id.ColorMap : g->SColorMap;
    if (!cm || !cm->Colors || cm->ColorCount <= 0) Fail("GIF file without a palette");
    // Rows are kept in the order they arrive and the buffer grows with
    // them, so a short file never costs the memory of the size it claims.
    std::vector<GifPixelType> idx;
    std::vector<int64_t> slot(size_t(fh), -1);  // frame row -> arrival index
    int64_t arrived = 0;
    // Rows are remembered by arrival number and not by pointer, because the resize may move the
    // buffer. A row that fails to decode rejects the whole picture.
    auto readRow = [&](int64_t y) {
      idx.resize(size_t(arrived + 1) * size_t(fw));
      if (DGifGetLine(g, &idx[size_t(arrived) * size_t(fw)], int(fw)) == GIF_ERROR)
        Fail(GifWhy(g->Error, "Truncated GIF file"));
      slot[size_t(y)] = arrived++;
    };
    if (id.Interlace) {
      // With 10 rows the passes deliver 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so row 4
      // arrives third and slot[4] is 2.
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int64_t y = start[pass]; y < fh; y += step[pass]) readRow(y);
    } else {
      for (int64_t y = 0; y < fh; ++y) readRow(y);
    }
    TIEBitmap out{int(sw), int(sh)};
    // Outside the first frame the screen is transparent.
    bool covers = left == 0 && top == 0 && fw == sw && fh == sh;
    if (transparent >= 0 || !covers) {
      out.EnsureAlpha();
      for (int y = 0; y < out.Height(); ++y) std::memset(out.AlphaLine(y), 0, size_t(out.Width()));
    }
    for (int64_t y = 0; y < fh; ++y) {
      uint8_t* o = out.ScanLine(int(top + y)) + size_t(left) * 3;
      uint8_t* a = out.HasAlphaChannel() ? out.AlphaLine(int(top + y)) + left : nullptr;
      const GifPixelType* s = &idx[size_t(slot[size_t(y)]) * size_t(fw)];
      for (int64_t x = 0; x < fw; ++x) {
        int i = s[x];
        // The pixel keeps the alpha 0 set above; transparent >= 0 guarantees that the alpha
        // channel exists.
        if (i == transparent) continue;
        if (i < cm->ColorCount) {
          o[3 * x] = cm->Colors[i].Blue;
          o[3 * x + 1] = cm->Colors[i].Green;
          o[3 * x + 2] = cm->Colors[i].Red;
        }
        if (a) a[x] = 255;
      }
    }
    return out;
  }
}

// ---------------------------------------------------------------- writing

namespace {

// A half-open slice of the colour list with its per-channel bounds and its pixel total. Boxes
// never overlap, so sorting inside one leaves the others valid.
struct Box {
  int lo, hi;  // range in the colour list
  uint8_t mn[3], mx[3];
  uint64_t count;
};

struct HistColor {
  uint8_t c[3];  // B, G, R
  uint32_t n;
};

// Rebuilds bounds and total from the slice; needed after every cut, since the next choice of box
// depends on them.
void Shrink(Box& b, const std::vector<HistColor>& cols) {
  for (int k = 0; k < 3; ++k) {
    b.mn[k] = 255;
    b.mx[k] = 0;
  }
  b.count = 0;
  for (int i = b.lo; i < b.hi; ++i) {
    for (int k = 0; k < 3; ++k) {
      b.mn[k] = std::min(b.mn[k], cols[size_t(i)].c[k]);
      b.mx[k] = std::max(b.mx[k], cols[size_t(i)].c[k]);
    }
    b.count += cols[size_t(i)].n;
  }
}

// Median cut over a histogram of 5-bit-per-channel cells weighted by count.
std::vector<std::array<uint8_t, 3>> MedianCut(std::vector<HistColor>& cols, int maxColors) {
  std::vector<Box> boxes;
  Box first{0, int(cols.size()), {}, {}, 0};
  Shrink(first, cols);
  boxes.push_back(first);
  // Each round splits the box with the largest product of widest channel range and pixel count.
  // Boxes of a single colour cannot be split, and when only those remain the palette stays shorter
  // than maxColors.
  while (int(boxes.size()) < maxColors) {
    int best = -1;
    uint64_t bestScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      if (b.hi - b.lo < 2) continue;
      int range = 0;
      for (int k = 0; k < 3; ++k) range = std::max(range, b.mx[k] - b.mn[k]);
      uint64_t score = uint64_t(range) * b.count;
      if (best < 0 || score > bestScore) {
        best = int(i);
        bestScore = score;
      }
    }
    if (best < 0) break;
    Box b = boxes[size_t(best)];
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (b.mx[k] - b.mn[k] > b.mx[axis] - b.mn[axis]) axis = k;
    std::sort(cols.begin() + b.lo, cols.begin() + b.hi,
              [axis](const HistColor& x, const HistColor& y) { return x.c[axis] < y.c[axis]; });
    uint64_t half = b.count / 2, acc = 0;
    int cut = b.lo + 1;
    // The cut falls where half the pixels are reached, and stopping before the last colour leaves
    // both sides non-empty. Counts 1, 1, 6 have half 4: the sum only gets to 2, so the cut
    // isolates the third colour.
    for (int i = b.lo; i < b.hi - 1; ++i) {
      acc += cols[size_t(i)].n;
      cut = i + 1;
      if (acc >= half) break;
    }
    Box l{b.lo, cut, {}, {}, 0}, r{cut, b.hi, {}, {}, 0};
    Shrink(l, cols);
    Shrink(r, cols);
    boxes[size_t(best)] = l;
    boxes.push_back(r);
  }
  std::vector<std::array<uint8_t, 3>> pal;
  for (const Box& b : boxes) {
    uint64_t s[3] = {0, 0, 0}, n = 0;
    for (int i = b.lo; i < b.hi; ++i) {
      for (int k = 0; k < 3; ++k) s[k] += uint64_t(cols[size_t(i)].c[k]) * cols[size_t(i)].n;
      n += cols[size_t(i)].n;
    }
    if (!n) continue;
    // Adding n / 2 rounds the weighted mean to nearest instead of down.
    pal.push_back({uint8_t((s[0] + n / 2) / n), uint8_t((s[1] + n / 2) / n), uint8_t((s[2] + n / 2) / n)});
  }
  return pal;
}

struct OutBuf {
  std::vector<uint8_t> bytes;
};

// An exception must not travel through giflib's C frames, so a failed allocation becomes a short
// write, which giflib reports as an error.
int WriteFn(GifFileType* g, const GifByteType* buf, int len) {
  auto* o = static_cast<OutBuf*>(g->UserData);
  try {
    o->bytes.insert(o->bytes.end(), buf, buf + len);
  } catch (const std::exception&) {
    return 0;
  }
  return len;
}

}  // namespace

std::vector<uint8_t> EncodeGif(const TIEBitmap& b) {
  const int W = b.Width(), H = b.Height();
  // GIF stores width and height in 16 bits.
  if (W > 65535 || H > 65535) Fail("Picture too large for GIF");
  const bool grey = b.PixelFormat() == TIEPixelFormat::ie8g;
  const int bpp = b.BytesPerPixel();
  // GIF has no partial opacity, so alpha is cut at the middle: 127 is transparent, 128 opaque.
  auto transparentAt = [&](int x, int y) { return b.HasAlphaChannel() && b.AlphaLine(y)[x] < 128; };
  auto colorAt = [&](int x, int y, uint8_t* c) {
    const uint8_t* s = b.ScanLine(y) + size_t(x) * bpp;
    if (grey) c[0] = c[1] = c[2] = s[0];
    else c[0] = s[0], c[1] = s[1], c[2] = s[2];
  };
  bool anyTransparent = false;
  // Exact palette when the picture has few colours.
  std::unordered_map<uint32_t, int> exact;
  bool fits = true;
  std::vector<std::array<uint8_t, 3>> pal;
  for (int y = 0; y < H && fits; ++y)
    for (int x = 0; x < W; ++x) {
      if (transparentAt(x, y)) {
        anyTransparent = true;
        continue;
      }
      uint8_t c[3];
      colorAt(x, y, c);
      uint32_t key = uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16);
      if (exact.count(key)) continue;
      // Stopping at 255 colours leaves room for a transparent entry within the 256 that a byte can
      // index.
      if (exact.size() >= 255) {
        fits = false;
        break;
      }
      exact.emplace(key, int(pal.size()));
      pal.push_back({c[0], c[1], c[2]});
    }
  if (!fits) {
    // The exact scan may have stopped before reaching a transparent pixel, so the search is
    // repeated over the whole picture.
    for (int y = 0; y < H && !anyTransparent; ++y)
      for (int x = 0; x < W; ++x)
        if (transparentAt(x, y)) {
          anyTransparent = true;
          break;
        }
    std::vector<uint32_t> hist(32768, 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (transparentAt(x, y)) continue;
        uint8_t c[3];
        colorAt(x, y, c);
        hist[(c[0] >> 3) | ((c[1] >> 3) << 5) | ((c[2] >> 3) << 10)]++;
      }
    std::vector<HistColor> cols;
    // Each cell is represented by its middle: channel value 255 falls in cell 31, which becomes 31
    // * 8 + 4 = 252. MedianCut replaces the partial exact palette.
    for (uint32_t i = 0; i < 32768; ++i)
      if (hist[i])
        cols.push_back({{uint8_t(((i & 31) << 3) | 4), uint8_t((((i >> 5) & 31) << 3) | 4),
                         uint8_t((((i >> 10) & 31) << 3) | 4)},
                        hist[i]});
    pal = MedianCut(cols, 255);
  }
  // The transparent entry comes right after the colours, so it never shares an index with one.
  const int transIndex = anyTransparent ? int(pal.size()) : -1;
  int ncolors = int(pal.size()) + (anyTransparent ? 1 : 0);
  // The map size must be a power of two: 5 colours and transparency make 6 entries, so bits is 3
  // and the two spare entries stay black.
  int bits = 1;
  while ((1 << bits) < std::max(ncolors, 2)) ++bits;
  ColorMapObject* cmap = GifMakeMapObject(1 << bits, nullptr);
  if (!cmap) Fail("Out of memory");
  for (int i = 0; i < (1 << bits); ++i) cmap->Colors[i] = GifColorType{0, 0, 0};
  // Palette entries are kept as B, G, R, while giflib takes red first.
  for (size_t i = 0; i < pal.size(); ++i) cmap->Colors[i] = GifColorType{pal[i][2], pal[i][1], pal[i][0]};

  // Index picture.
  std::vector<GifPixelType> idx(size_t(W) * H);
  if (fits) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (transparentAt(x, y)) {
          idx[size_t(y) * W + x] = GifPixelType(transIndex);
          continue;
        }
        uint8_t c[3];
        colorAt(x, y, c);
        idx[size_t(y) * W + x] =
            GifPixelType(exact[uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16)]);
      }
  } else {
    // Nearest palette entry per 6-bit cell, found on first use.
    std::vector<int16_t> cache(size_t(1) << 18, -1);
    // The first colour met in a cell decides the entry for all later colours of that cell, so a
    // result can depend on scan order. This spares a search of the palette for each pixel.
    auto nearest = [&](int c0, int c1, int c2) {
      size_t key = size_t(c0 >> 2) | (size_t(c1 >> 2) << 6) | (size_t(c2 >> 2) << 12);
      if (cache[key] >= 0) return int(cache[key]);
      int best = 0;
      long bestD = -1;
      for (size_t i = 0; i < pal.size(); ++i) {
        long d0 = c0 - pal[i][0], d1 = c1 - pal[i][1], d2 = c2 - pal[i][2];
        long dd = d0 * d0 + d1 * d1 + d2 * d2;
        if (bestD < 0 || dd < bestD) {
          bestD = dd;
          best = int(i);
        }
      }
      cache[key] = int16_t(best);
      return best;
    };
    // Errors in 1/16 units, two rows.
    std::vector<int> err0(size_t(W + 2) * 3, 0), err1(size_t(W + 2) * 3, 0);
    for (int y = 0; y < H; ++y) {
      // After the swap err1 still holds the errors of the row just finished.
      std::fill(err1.begin(), err1.end(), 0);
      for (int x = 0; x < W; ++x) {
        // A transparent pixel drops the error it received and passes none on.
        if (transparentAt(x, y)) {
          idx[size_t(y) * W + x] = GifPixelType(transIndex);
          continue;
        }
        uint8_t c[3];
        colorAt(x, y, c);
        int v[3];
        // Entry x + 1 belongs to pixel x; the spare column at each end lets the edge pixels spread
        // their error without a bounds test.
        for (int k = 0; k < 3; ++k) v[k] = std::clamp(c[k] + err0[size_t(x + 1) * 3 + k] / 16, 0, 255);
        int i = nearest(v[0], v[1], v[2]);
        idx[size_t(y) * W + x] = GifPixelType(i);
        for (int k = 0; k < 3; ++k) {
          // The shares 7, 3, 5 and 1 add up to 16, so an error of 32 gives 14 to the right and 6,
          // 10 and 2 to the row below. It is taken from the clamped value, which keeps errors from
          // piling up beyond the displayable range.
          int e = v[k] - pal[size_t(i)][k];
          err0[size_t(x + 2) * 3 + k] += e * 7;
          err1[size_t(x) * 3 + k] += e * 3;
          err1[size_t(x + 1) * 3 + k] += e * 5;
          err1[size_t(x + 2) * 3 + k] += e;
        }
      }
      std::swap(err0, err1);
    }
  }

  OutBuf out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, WriteFn, &err);
  if (!g) {
    GifFreeMapObject(cmap);
    Fail(GifWhy(err, "GIF encoding error"));
  }
  // The graphic control extension belongs to GIF89a, and the version must be set before the screen
  // descriptor, which writes the header.
  if (anyTransparent) EGifSetGifVersion(g, true);
  bool ok = EGifPutScreenDesc(g, W, H, bits, 0, cmap) != GIF_ERROR;
  if (ok && anyTransparent) {
    // Flag 1 marks the index in the last byte as transparent; the block has to precede the image
    // it applies to.
    GifByteType gce[4] = {1, 0, 0, GifByteType(transIndex)};
    ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
  }
  ok = ok && EGifPutImageDesc(g, 0, 0, W, H, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < H; ++y) ok = EGifPutLine(g, &idx[size_t(y) * W], W) != GIF_ERROR;
  int cerr = 0;
  // The error code is saved first because closing frees g.
  int gerr = g->Error;
  // Closing writes the trailer through WriteFn, so out.bytes is complete only after it, and a
  // failure here fails the whole encoding.
  if (EGifCloseFile(g, &cerr) == GIF_ERROR) ok = false;
  GifFreeMapObject(cmap);
  if (!ok) Fail(GifWhy(gerr ? gerr : cerr, "GIF encoding error"));
  return out.bytes;
}

}  // namespace vx::codecs
