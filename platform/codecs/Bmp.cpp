// Windows bitmaps (BMP files, the DIBs inside icons and cursors) and icons.
#include <algorithm>
#include <array>

#include "platform/Rounding.h"
#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// One colour channel of a 16- or 32-bit pixel. Set works out where the mask's bits lie, and Get
// pulls them out of a pixel and scales them to 0..255. An empty mask reads as 0.
struct MaskField {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  void Set(uint32_t m) {
    mask = m;
    shift = 0;
    bits = 0;
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    // Counts the run of ones from the lowest set bit: 0x03E0 gives shift 5 and bits 5. The limit
    // of 32 keeps a full mask from shifting by the whole word width, which is undefined.
    uint32_t v = m >> shift;
    while (bits < 32 && ((v >> bits) & 1)) ++bits;
  }
  uint8_t Get(uint32_t px) const {
    if (!mask) return 0;
    uint32_t v = (px & mask) >> shift;
    // Wide channels keep their top 8 bits.
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    // Narrow channels are stretched with rounding so that the largest value reaches 255: with 5
    // bits, 16 becomes (4080 + 15) / 31 = 132 and 31 becomes 255.
    uint32_t max = (1u << bits) - 1;
    return uint8_t((v * 255 + max / 2) / max);
  }
};

// Pixels per metre to dots per inch: 2835 gives 72. Zero or negative input gives 0.
int PpmToDpi(int32_t ppm) { return ppm > 0 ? RoundHalfEven(ppm * 0.0254) : 0; }

}  // namespace

// bitsOffset counts from the DIB's own start, not the file's; 0 means the pixels follow directly
// after the header, masks and palette. Run-length pictures return early, while the other depths
// share one pixel loop and then settle their alpha.
TIEBitmap DecodeDib(const uint8_t* d, size_t n, size_t bitsOffset, bool icoMask) {
  ByteReader r(d, n);
  uint32_t hs = r.U32LE();
  if (hs < 12 || hs > n) Fail("Invalid bitmap header");
  int64_t w, h;
  int bpp;
  uint32_t comp = 0, clrUsed = 0;
  int32_t xppm = 0, yppm = 0;
  // The short header has 16-bit sizes, no compression field and 3-byte palette entries.
  bool core = hs < 16;
  if (core) {
    w = r.U16LE();
    h = r.U16LE();
    r.U16LE();
    bpp = r.U16LE();
  } else {
    w = r.I32LE();
    h = r.I32LE();
    r.U16LE();
    bpp = r.U16LE();
    // Headers come in several lengths, so each later field is read only when the declared size
    // includes it; otherwise its zero default stands.
    if (hs >= 20) comp = r.U32LE();
    if (hs >= 24) r.U32LE();
    if (hs >= 28) xppm = r.I32LE();
    if (hs >= 32) yppm = r.I32LE();
    if (hs >= 36) clrUsed = r.U32LE();
  }
  r.Seek(hs);
  // A negative height marks rows stored from the top down. The height is held in 64 bits, so
  // negating the lowest 32-bit value cannot overflow.
  bool topDown = h < 0;
  if (topDown) h = -h;
  if (icoMask) h /= 2;
  CheckPictureSize(w, h);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Fail("Unsupported bitmap depth");
  if (comp != 0 && comp != 1 && comp != 2 && comp != 3 && comp != 6) Fail("Unsupported bitmap compression");
  if ((comp == 1 && bpp != 8) || (comp == 2 && bpp != 4)) Fail("Invalid bitmap compression");
  if ((comp == 3 || comp == 6) && bpp != 16 && bpp != 32) Fail("Invalid bitmap compression");

  MaskField mr, mg, mb, ma;
  bool useMasks = false;
  if (comp == 3 || comp == 6) {
    size_t mpos = core ? hs : 40;
    // Headers of 52 bytes or more hold the masks inside themselves at offset 40; after a 40-byte
    // header they follow at the same offset.
    if (hs >= 52) mpos = 40;
    ByteReader m(d, n);
    m.Seek(mpos);
    mr.Set(m.U32LE());
    mg.Set(m.U32LE());
    mb.Set(m.U32LE());
    if (comp == 6 || hs >= 56) ma.Set(m.U32LE());
    // Here the masks lie outside the header, so the reader must step over them, or bitsAt would
    // point at the masks when no offset is given.
    if (hs == 40) r.Seek(mpos + (comp == 6 ? 16 : 12));
    useMasks = true;
  } else if (bpp == 16) {
    mr.Set(0x7C00);
    mg.Set(0x03E0);
    mb.Set(0x001F);
    useMasks = true;
  }

  std::array<uint8_t, 256 * 3> pal{};  // B, G, R
  if (bpp <= 8) {
    // A count of 0 means the full palette, and a larger count is capped at what the depth can
    // index, which also keeps the writes inside pal.
    size_t count = clrUsed ? std::min<size_t>(clrUsed, size_t(1) << bpp) : (size_t(1) << bpp);
    size_t es = core ? 3 : 4;
    for (size_t i = 0; i < count; ++i) {
      if (!r.Has(es)) break;  // short palettes stay black
      const uint8_t* e = r.Take(es);
      pal[i * 3] = e[0];
      pal[i * 3 + 1] = e[1];
      pal[i * 3 + 2] = e[2];
    }
  }
  size_t bitsAt = bitsOffset ? bitsOffset : r.Pos();
  if (bitsAt >= n) Fail("Truncated bitmap");
  const uint8_t* bits = d + bitsAt;
  size_t bitsLen = n - bitsAt;
  const int W = int(w), H = int(h);
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 9 bytes and take 12.
  const size_t stride = (size_t(W) * bpp + 31) / 32 * 4;

  // Uncompressed bits must be there before the picture is allocated.  A few
  // writers drop the padding of the last row; anything shorter is cut.
  if (comp != 1 && comp != 2 && stride * size_t(H) > bitsLen &&
      stride * size_t(H - 1) + (size_t(W) * bpp + 7) / 8 > bitsLen)
    Fail("Truncated bitmap");
  // Run-length bits of 2 bytes give at most 255 pixels (127.5 a byte): the
  // picture is refused before it is allocated when they cannot fill it.
  if ((comp == 1 || comp == 2) && uint64_t(W) * H > uint64_t(bitsLen) * 128 + 4096) Fail("Truncated bitmap");
  TIEBitmap out(W, H);
  out.DpiX = PpmToDpi(xppm);
  out.DpiY = PpmToDpi(yppm);
  auto rowOf = [&](int fileRow) { return topDown ? fileRow : H - 1 - fileRow; };

  if (comp == 1 || comp == 2) {
    // Pixels that the runs skip or never reach keep index 0 and so take the first palette colour.
    std::vector<uint8_t> idx(size_t(W) * H, 0);
    int x = 0, y = 0;  // y counts file rows (bottom-up)
    size_t p = 0;
    // Pixels outside the picture are dropped, but x still advances. It does not wrap: only an
    // end-of-line code or a jump changes the row.
    auto put = [&](uint8_t v) {
      if (x < W && y < H) idx[size_t(rowOf(y)) * W + x] = v;
      ++x;
    };
    while (p + 1 < bitsLen && y < H) {
      uint8_t c0 = bits[p], c1 = bits[p + 1];
      p += 2;
      if (c0) {
        // At 4 bits a run alternates two colours, high nibble first: count 5 with 0x12 gives 1, 2,
        // 1, 2, 1.
        for (int i = 0; i < c0 && x < W; ++i) put(comp == 1 ? c1 : ((i & 1) ? (c1 & 15) : (c1 >> 4)));
      } else if (c1 == 0) {
        x = 0;
        ++y;
      } else if (c1 == 1) {
        break;
      } else if (c1 == 2) {
        if (p + 1 >= bitsLen) break;
        // A jump moves right and up from the current position; passing the last row ends the loop.
        x += bits[p];
        y += bits[p + 1];
        p += 2;
      } else {
        // Literal pixels, padded to an even byte count: 5 pixels at 4 bits use 3 bytes and p moves
        // on by 4. Cut data is clamped to what is left.
        size_t bytes = comp == 1 ? c1 : (size_t(c1) + 1) / 2;
        if (bytes > bitsLen - p) bytes = bitsLen - p;
        for (int i = 0; i < c1; ++i) {
          size_t bi = comp == 1 ? size_t(i) : size_t(i) / 2;
          if (bi >= bytes) break;
          uint8_t b = bits[p + bi];
          put(comp == 1 ? b : ((i & 1) ? (b & 15) : (b >> 4)));
        }
        p += (bytes + 1) & ~size_t(1);
      }
    }
    for (int yy = 0; yy < H; ++yy) {
      uint8_t* o = out.ScanLine(yy);
      for (int xx = 0; xx < W; ++xx) std::memcpy(o + 3 * xx, &pal[idx[size_t(yy) * W + xx] * 3], 3);
    }
    return out;
  }

  if (stride * size_t(H) > bitsLen) {
    // A few writers drop the padding of the last row; anything shorter is cut.
    if (stride * size_t(H - 1) + (size_t(W) * bpp + 7) / 8 > bitsLen) Fail("Truncated bitmap");
  }
  bool alphaSeen = false;
  if (bpp == 32 || ma.mask) out.EnsureAlpha();
  for (int fy = 0; fy < H; ++fy) {
    const uint8_t* s = bits + stride * size_t(fy);
    int y = rowOf(fy);
    uint8_t* o = out.ScanLine(y);
    uint8_t* a = out.HasAlphaChannel() ? out.AlphaLine(y) : nullptr;
    for (int x = 0; x < W; ++x) {
      uint8_t* px = o + 3 * x;
      switch (bpp) {
        case 1: std::memcpy(px, &pal[((s[x >> 3] >> (7 - (x & 7))) & 1) * 3], 3); break;
        case 4: std::memcpy(px, &pal[((x & 1) ? (s[x >> 1] & 15) : (s[x >> 1] >> 4)) * 3], 3); break;
        case 8: std::memcpy(px, &pal[s[x] * 3], 3); break;
        case 16:
        case 32: {
          uint32_t v = bpp == 16 ? LE16(s + 2 * x) : LE32(s + 4 * x);
          // Only 32-bit pixels get here without masks, since 16-bit ones always set them, so the
          // alpha plane exists and a is not null.
          if (!useMasks) {
            px[0] = uint8_t(v);
            px[1] = uint8_t(v >> 8);
            px[2] = uint8_t(v >> 16);
            a[x] = uint8_t(v >> 24);
          } else {
            px[0] = mb.Get(v);
            px[1] = mg.Get(v);
            px[2] = mr.Get(v);
            if (a) a[x] = ma.mask ? ma.Get(v) : 255;
          }
          if (a && a[x]) alphaSeen = true;
          break;
        }
        default:  // 24
          px[0] = s[3 * x];
          px[1] = s[3 * x + 1];
          px[2] = s[3 * x + 2];
      }
    }
  }
  // A 32-bit bitmap whose fourth byte is 0 everywhere has no alpha.
  if (out.HasAlphaChannel() && !alphaSeen) {
    out.RemoveAlphaChannel();
  }
  // Icons without usable alpha take it from the 1-bit mask after the colour rows, where a set bit
  // means transparent. If the mask is cut short, the picture stays opaque.
  if (icoMask && !out.HasAlphaChannel()) {
    const size_t mstride = (size_t(W) + 31) / 32 * 4;
    size_t maskAt = stride * size_t(H);
    if (maskAt <= bitsLen && mstride * size_t(H) <= bitsLen - maskAt) {
      out.EnsureAlpha();
      for (int fy = 0; fy < H; ++fy) {
        const uint8_t* m = bits + maskAt + mstride * size_t(fy);
        uint8_t* a = out.AlphaLine(rowOf(fy));
        for (int x = 0; x < W; ++x) a[x] = ((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
      }
    }
  }
  DropOpaqueAlpha(out);
  return out;
}

TIEBitmap DecodeBmp(const uint8_t* d, size_t n) {
  if (n < 14 + 12) Fail("Truncated bitmap");
  // The offset counts from the file's start, so the 14-byte file header is taken off. The lower
  // bound also keeps the result from being 0, which DecodeDib reads as "not given".
  uint32_t off = LE32(d + 10);
  if (off < 14 + 12 || off >= n) Fail("Invalid bitmap header");
  return DecodeDib(d + 14, n - 14, off - 14, false);
}

// Picks the entry with the largest area, then the greater depth; on a full tie the earlier one
// stays. Entries that are empty or start past the end are passed over.
TIEBitmap DecodeIco(const uint8_t* d, size_t n) {
  ByteReader r(d, n);
  r.Skip(4);
  unsigned count = r.U16LE();
  int best = -1;
  uint64_t bestArea = 0;
  unsigned bestBpp = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (!r.Has(16)) break;
    const uint8_t* e = r.Take(16);
    uint32_t size = LE32(e + 8), off = LE32(e + 12);
    if (off >= n || size == 0) continue;
    // A stored side of 0 stands for 256.
    uint64_t area = uint64_t(e[0] ? e[0] : 256) * (e[1] ? e[1] : 256);
    unsigned bpp = LE16(e + 6);
    if (best < 0 || area > bestArea || (area == bestArea && bpp > bestBpp)) {
      best = int(i);
      bestArea = area;
      bestBpp = bpp;
    }
  }
  if (best < 0) Fail("Icon without pictures");
  const uint8_t* e = d + 6 + 16 * size_t(best);
  size_t size = LE32(e + 8), off = LE32(e + 12);
  // A size running past the end is cut to the bytes present; off is below n because the loop
  // skipped other entries.
  size = std::min(size, n - off);
  const uint8_t* p = d + off;
  if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(p, size);
  return DecodeDib(p, size, 0, true);
}

// Writes grey pictures with 8 bits and a palette, others with 24 bits. The buffer starts zeroed,
// so row padding, the compression field and unused header fields need no writing.
std::vector<uint8_t> EncodeBmp(const TIEBitmap& b, int dpi) {
  const bool grey = b.PixelFormat() == TIEPixelFormat::ie8g;
  const int bpp = grey ? 8 : 24;
  const size_t stride = (size_t(b.Width()) * bpp + 31) / 32 * 4;
  const size_t palBytes = grey ? 1024 : 0;
  const size_t off = 14 + 40 + palBytes;
  // Summed in 64 bits because the file's size field holds only 32; a larger picture fails before
  // anything is allocated.
  const uint64_t total = off + stride * uint64_t(b.Height());
  if (total > 0xFFFFFFFFu) Fail("Picture too large for BMP");
  std::vector<uint8_t> o(size_t(total), 0);
  auto p16 = [&](size_t at, uint32_t v) { o[at] = uint8_t(v); o[at + 1] = uint8_t(v >> 8); };
  auto p32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) o[at + k] = uint8_t(v >> (8 * k));
  };
  o[0] = 'B';
  o[1] = 'M';
  p32(2, uint32_t(total));
  p32(10, uint32_t(off));
  p32(14, 40);
  p32(18, uint32_t(b.Width()));
  p32(22, uint32_t(b.Height()));
  p16(26, 1);
  p16(28, uint32_t(bpp));
  p32(34, uint32_t(stride * size_t(b.Height())));
  // 96 dpi becomes 3780 pixels per metre, which PpmToDpi turns back into 96.
  uint32_t ppm = dpi > 0 ? uint32_t(RoundHalfEven(dpi / 0.0254)) : 0;
  p32(38, ppm);
  p32(42, ppm);
  if (grey) {
    p32(46, 256);
    // Entry i is the grey level i, so the pixel bytes can be stored unchanged as indices.
    for (int i = 0; i < 256; ++i) {
      o[54 + 4 * i] = o[55 + 4 * i] = o[56 + 4 * i] = uint8_t(i);
    }
  }
  // The positive height written above means bottom-up rows, so the top row goes last in the file.
  for (int y = 0; y < b.Height(); ++y)
    std::memcpy(&o[off + stride * size_t(b.Height() - 1 - y)], b.ScanLine(y), b.RowBytes());
  return o;
}

}  // namespace vx::codecs
