// PCX pictures and DCX multi-page files (the first page is read).
#include <algorithm>

#include "platform/codecs/Codecs.h"

namespace vx::codecs {

// Turns a PCX picture into a bitmap in two stages: the header fixes the line layout and the stored
// lines are expanded into one raw buffer, then pixels are built from that buffer. They come either
// from separate colour planes or through a palette, which sits in the header or at the end of the
// data. For DCX the first page is cut out and decoded as if it were a whole PCX file.
TIEBitmap DecodePcx(const uint8_t* d, size_t n) {
  if (n < 128 || d[0] != 0x0A) Fail("Invalid PCX header");
  const unsigned bpp = d[3];
  const int xmin = LE16(d + 4), ymin = LE16(d + 6), xmax = LE16(d + 8), ymax = LE16(d + 10);
  const unsigned hdpi = LE16(d + 12), vdpi = LE16(d + 14);
  const unsigned planes = d[65];
  const size_t bpl = LE16(d + 66);
  if (xmax < xmin || ymax < ymin) Fail("Invalid PCX header");
  const int W = xmax - xmin + 1, H = ymax - ymin + 1;
  CheckPictureSize(W, H);
  const bool ok = (bpp == 1 && (planes == 1 || planes == 3 || planes == 4)) || (bpp == 2 && planes == 1) ||
                  (bpp == 4 && planes == 1) || (bpp == 8 && (planes == 1 || planes == 3 || planes == 4));
  if (!ok) Fail("Unsupported PCX layout");
  if (bpl == 0 || bpl < (size_t(W) * bpp + 7) / 8) Fail("Invalid PCX header");
  const size_t lineBytes = bpl * planes;
  if (uint64_t(lineBytes) * H > kMaxPictureBytes) Fail("Picture too large");
  // A two-byte run yields at most 63 bytes, so a header claiming more than this cannot be met by n
  // bytes of input.
  if (uint64_t(lineBytes) * H > uint64_t(n) * 63 + 4096) Fail("Truncated file");
  std::vector<uint8_t> raw(lineBytes * size_t(H));
  size_t p = 128, o = 0;
  if (d[2] == 1) {
    while (o < raw.size()) {
      if (p >= n) Fail("Truncated file");
      uint8_t c = d[p++];
      if ((c & 0xC0) == 0xC0) {
        size_t count = c & 0x3F;
        if (p >= n) Fail("Truncated file");
        uint8_t v = d[p++];
        // The picture is expanded as one stream, so a run may cross a line end; it is cut short
        // only at the end of the buffer.
        count = std::min(count, raw.size() - o);
        std::memset(&raw[o], v, count);
        o += count;
      } else {
        raw[o++] = c;
      }
    }
  } else {
    if (raw.size() > n - p) Fail("Truncated file");
    std::memcpy(raw.data(), d + p, raw.size());
    p += raw.size();
  }
  TIEBitmap out(W, H);
  if (hdpi > 0 && hdpi < 10000 && vdpi > 0 && vdpi < 10000) {
    out.DpiX = int(hdpi);
    out.DpiY = int(vdpi);
  }
  uint8_t pal[256 * 3];  // R, G, B
  std::memset(pal, 0, sizeof pal);
  if (bpp == 8 && planes == 1) {
    // This palette is found by counting back from the end of the span, so n has to be the true
    // length of the page.
    if (n >= 769 + 128 && d[n - 769] == 0x0C) {
      std::memcpy(pal, d + n - 768, 768);
    } else {
      for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(i);
    }
  } else if (bpp == 1 && planes == 1) {
    pal[3] = pal[4] = pal[5] = 255;
  } else {
    std::memcpy(pal, d + 16, 48);
  }
  if (bpp == 8 && planes >= 3) {
    if (planes == 4) out.EnsureAlpha();
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = &raw[lineBytes * size_t(y)];
      uint8_t* q = out.ScanLine(y);
      for (int x = 0; x < W; ++x) {
        q[3 * x + 2] = s[x];
        q[3 * x + 1] = s[bpl + x];
        q[3 * x] = s[2 * bpl + x];
      }
      if (planes == 4) std::memcpy(out.AlphaLine(y), s + 3 * bpl, size_t(W));
    }
    DropOpaqueAlpha(out);
    return out;
  }
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = &raw[lineBytes * size_t(y)];
    uint8_t* q = out.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      unsigned idx = 0;
      if (bpp == 8) {
        idx = s[x];
      } else if (planes == 1) {
        unsigned per = 8 / bpp;
        // The leftmost pixel is in the high bits: with bpp 2, x = 5 gives per 4, byte 1 and shift
        // 4.
        unsigned shift = 8 - bpp * (1 + unsigned(x) % per);
        idx = (s[unsigned(x) / per] >> shift) & ((1u << bpp) - 1);
      } else {
        // Plane k supplies bit k of the index; x = 10 reads bit 5 of byte 1 in each plane.
        for (unsigned k = 0; k < planes; ++k) idx |= ((s[k * bpl + (x >> 3)] >> (7 - (x & 7))) & 1u) << k;
      }
      q[3 * x] = pal[3 * idx + 2];
      q[3 * x + 1] = pal[3 * idx + 1];
      q[3 * x + 2] = pal[3 * idx];
    }
  }
  return out;
}

TIEBitmap DecodeDcx(const uint8_t* d, size_t n) {
  if (n < 8 || LE32(d) != 0x3ADE68B1u) Fail("Invalid DCX header");
  uint32_t first = LE32(d + 4);
  if (first == 0) Fail("DCX file without pages");
  if (first < 8 || first >= n) Fail("Invalid DCX page offset");
  size_t end = n;
  // The second table entry bounds the first page if it is plausible, else the file end does.
  // DecodePcx needs this bound to find a trailing palette.
  if (n >= 12) {
    uint32_t next = LE32(d + 8);
    if (next > first && next <= n) end = next;
  }
  return DecodePcx(d + first, end - first);
}

}  // namespace vx::codecs
