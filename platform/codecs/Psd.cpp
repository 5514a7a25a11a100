// The composite picture of layered image documents ("8BPS", version 1):
// bitmap, grey, indexed, RGB, CMYK, duotone and multichannel modes at 1, 8
// or 16 bits, raw or PackBits-compressed.
#include <algorithm>

#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// Unpacks one PackBits row into dst (len bytes); short rows leave zeros.
void UnpackBits(const uint8_t* s, size_t n, uint8_t* dst, size_t len) {
  size_t p = 0, o = 0;
  while (p < n && o < len) {
    // The control byte is signed: 0 to 127 copies that many bytes plus one, -1 to -127 repeats the
    // next byte 1 - c times, and -128 does nothing. So -3 writes four copies.
    int8_t c = int8_t(s[p++]);
    if (c >= 0) {
      size_t k = std::min<size_t>(size_t(c) + 1, std::min(n - p, len - o));
      std::memcpy(dst + o, s + p, k);
      // Advances by the full count even when the copy was cut short; p may then pass n, which ends
      // the loop.
      p += size_t(c) + 1;
      o += k;
    } else if (c != -128) {
      if (p >= n) break;
      size_t k = std::min<size_t>(size_t(1 - c), len - o);
      std::memset(dst + o, s[p++], k);
      o += k;
    }
  }
}

}  // namespace

// The sections are read strictly in file order, since each one's position follows from the lengths
// before it. Pixels are then built line by line, by gathering that line from each channel used.
TIEBitmap DecodePsd(const uint8_t* d, size_t n) {
  ByteReader r(d, n);
  if (n < 26 || std::memcmp(d, "8BPS", 4) != 0) Fail("Invalid PSD header");
  r.Skip(4);
  if (r.U16BE() != 1) Fail("Unsupported PSD version");
  r.Skip(6);
  const unsigned channels = r.U16BE();
  const uint32_t h = r.U32BE(), w = r.U32BE();
  const unsigned depth = r.U16BE(), mode = r.U16BE();
  if (channels < 1 || channels > 56) Fail("Invalid PSD header");
  CheckPictureSize(w, h);
  if (!(depth == 8 || depth == 16 || (depth == 1 && mode == 0))) Fail("Unsupported PSD depth");
  // Number of colour channels the mode cannot do without. Further channels are ignored, except one
  // taken as alpha for grey and RGB.
  unsigned need;
  switch (mode) {
    case 0: case 1: case 2: case 7: case 8: need = 1; break;
    case 3: need = 3; break;
    case 4: need = 4; break;
    default: Fail("Unsupported PSD colour mode");
  }
  if (channels < need) Fail("Invalid PSD header");
  uint32_t cmLen = r.U32BE();
  const uint8_t* cm = r.Take(cmLen);
  if (mode == 2 && cmLen < 768) Fail("Invalid PSD palette");
  r.Skip(r.U32BE());  // image resources
  r.Skip(r.U32BE());  // layers and masks
  const unsigned comp = r.U16BE();
  if (comp > 1) Fail("Unsupported PSD compression");
  const bool alpha = (mode == 3 && channels >= 4) || (mode == 1 && channels >= 2);
  const unsigned use = need + (alpha ? 1 : 0);
  const size_t rowBytes = depth == 1 ? (size_t(w) + 7) / 8 : size_t(w) * (depth / 8);

  std::vector<size_t> rowStart, rowLen;  // per channel row, for PackBits
  size_t dataAt = r.Pos();
  // The table holds a 16-bit length for each row of every stored channel, one channel after
  // another. Only the rows of used channels are kept, but the lengths of all are added up to check
  // the end of the data.
  if (comp == 1) {
    const size_t rows = size_t(channels) * h;
    if (!r.Has(rows * 2)) Fail("Truncated file");
    rowStart.resize(size_t(use) * h);
    rowLen.resize(size_t(use) * h);
    size_t at = r.Pos() + rows * 2;
    for (size_t i = 0; i < rows; ++i) {
      size_t len = r.U16BE();
      if (i < rowStart.size()) {
        rowStart[i] = at;
        rowLen[i] = len;
      }
      at += len;
    }
    // Once this holds, the kept row spans lie inside the file, which UnpackBits relies on because
    // it sees only a pointer and a length.
    if (at > n) Fail("Truncated file");
    // Two PackBits bytes give at most 128, so 64 per input byte is the upper limit.
    if (uint64_t(rowBytes) * h * use > uint64_t(n) * 64 + 4096) Fail("Truncated file");
  } else {
    if (uint64_t(rowBytes) * h * use > n - dataAt) Fail("Truncated file");
  }

  const bool grey = mode == 0 || mode == 1 || mode == 7 || mode == 8;
  TIEBitmap out(int(w), int(h), grey ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB);
  if (alpha) out.EnsureAlpha();
  std::vector<uint8_t> rows(rowBytes * use);
  // One line with the channels interleaved, so that the mode switch below finds a pixel's samples
  // side by side.
  std::vector<uint8_t> v(size_t(w) * use);
  for (uint32_t y = 0; y < h; ++y) {
    for (unsigned c = 0; c < use; ++c) {
      uint8_t* dst = &rows[rowBytes * c];
      if (comp == 1) {
        size_t i = size_t(c) * h + y;
        UnpackBits(d + rowStart[i], rowLen[i], dst, rowBytes);
      } else {
        std::memcpy(dst, d + dataAt + (size_t(c) * h + y) * rowBytes, rowBytes);
      }
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t val;
        // A set bit is black. Samples of 16 bits are big-endian, so the first byte is the high one
        // and the low one is dropped.
        if (depth == 1) val = ((dst[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
        else if (depth == 16) val = dst[2 * x];
        else val = dst[x];
        v[size_t(x) * use + c] = val;
      }
    }
    uint8_t* o = out.ScanLine(int(y));
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* s = &v[size_t(x) * use];
      switch (mode) {
        case 2:
          // The palette is planar, 256 reds, then greens, then blues: index 10 uses bytes 10, 266
          // and 522.
          o[3 * x] = cm[512 + s[0]];
          o[3 * x + 1] = cm[256 + s[0]];
          o[3 * x + 2] = cm[s[0]];
          break;
        case 3:
          o[3 * x] = s[2];
          o[3 * x + 1] = s[1];
          o[3 * x + 2] = s[0];
          break;
        case 4: {
          // Stored inverted: 255 is no ink.
          unsigned C = s[0], M = s[1], Y = s[2], K = s[3];
          // Ink and black multiply as light, with rounding: Y = 200 and K = 128 give (25600 + 127)
          // / 255 = 100.
          o[3 * x] = uint8_t((Y * K + 127) / 255);
          o[3 * x + 1] = uint8_t((M * K + 127) / 255);
          o[3 * x + 2] = uint8_t((C * K + 127) / 255);
          break;
        }
        // Grey modes; duotone and multichannel pictures show just their first channel.
        default:
          o[x] = s[0];
      }
      if (alpha) out.AlphaLine(int(y))[x] = s[use - 1];
    }
  }
  if (mode == 2) {
    // An indexed picture has no grey layout; already RGB.
  }
  DropOpaqueAlpha(out);
  return out;
}

}  // namespace vx::codecs
