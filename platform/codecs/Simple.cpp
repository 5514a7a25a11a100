// Small formats read by our own code: portable any-maps (pbm, pgm, ppm),
// wireless bitmaps and Targa pictures.
#include <algorithm>
#include <cctype>

#include "platform/codecs/Codecs.h"

namespace vx::codecs {

// ---------------------------------------------------------------- PNM

namespace {

// Decodes three unrelated formats, each from a header check through a size test against the input
// to a pixel loop that fills the bitmap. Any-map headers and text samples go through a small
// cursor over the bytes, while the other two formats have fixed or packed binary headers. Wireless
// bitmaps and Targa pictures also have a recognition test, which shares its header check with the
// decoder. Pixels are stored as grey or as B, G, R.
struct PnmText {
  const uint8_t* d;
  size_t n;
  size_t p;
  void SkipSpace() {
    while (p < n) {
      if (d[p] == '#') {
        while (p < n && d[p] != '\n' && d[p] != '\r') ++p;
      } else if (std::isspace(d[p])) {
        ++p;
      } else {
        break;
      }
    }
  }
  // Leaves p on the first character after the digits. The range is tested at each digit, so the
  // 64-bit value cannot overflow however long the number is.
  uint32_t Number() {
    SkipSpace();
    if (p >= n || !std::isdigit(d[p])) Fail(p >= n ? "Truncated file" : "Invalid PNM header");
    uint64_t v = 0;
    while (p < n && std::isdigit(d[p])) {
      v = v * 10 + uint64_t(d[p] - '0');
      if (v > 0xFFFFFFFFu) Fail("Invalid PNM header");
      ++p;
    }
    return uint32_t(v);
  }
};

}  // namespace

TIEBitmap DecodePnm(const uint8_t* d, size_t n) {
  if (n < 3 || d[0] != 'P' || d[1] < '1' || d[1] > '6') Fail("Invalid PNM header");
  const int kind = d[1] - '0';
  PnmText t{d, n, 2};
  uint32_t w = t.Number(), h = t.Number();
  CheckPictureSize(w, h);
  const bool bits = kind == 1 || kind == 4;
  // Bitmap kinds carry no maximum in the header; reading one would swallow pixel data.
  uint32_t maxval = bits ? 1 : t.Number();
  if (maxval == 0 || maxval > 65535) Fail("Invalid PNM header");
  const bool colour = kind == 3 || kind == 6;
  const bool ascii = kind <= 3;
  const int ch = colour ? 3 : 1;
  // The data must be able to hold the picture before it is allocated: the
  // binary kinds exactly, the text kinds one character per bit (P1) or a
  // digit and a separator per sample.
  {
    const uint64_t samples = uint64_t(w) * h * uint64_t(ch);
    const uint64_t left = t.p < n ? uint64_t(n - t.p) : 0;
    uint64_t least;
    if (!ascii) least = bits ? uint64_t((size_t(w) + 7) / 8) * h : samples * (maxval > 255 ? 2 : 1);
    else least = bits ? samples : samples * 2 - 1;
    if (least > left) Fail("Truncated file");
  }
  TIEBitmap out(int(w), int(h), colour ? TIEPixelFormat::ie24RGB : TIEPixelFormat::ie8g);
  auto scale = [maxval](uint32_t v) -> uint8_t {
    if (v > maxval) v = maxval;
    // Scales to 0..255 with rounding: with maxval 15, a sample of 7 gives (1785 + 7) / 15 = 119.
    return maxval == 255 ? uint8_t(v) : uint8_t((uint64_t(v) * 255 + maxval / 2) / maxval);
  };
  if (!ascii) {
    // Exactly one white-space byte separates header and binary data. Skipping more could eat
    // pixels that happen to look like spaces.
    if (t.p >= n || !std::isspace(d[t.p])) Fail("Truncated file");
    ++t.p;
  }
  if (bits && !ascii) {
    const size_t stride = (size_t(w) + 7) / 8;
    // Tested again because the separator has been consumed since the first size test.
    if (stride * h > n - t.p) Fail("Truncated file");
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* s = d + t.p + stride * y;
      uint8_t* o = out.ScanLine(int(y));
      for (uint32_t x = 0; x < w; ++x) o[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
    }
    return out;
  }
  if (!ascii) {
    const size_t bps = maxval > 255 ? 2 : 1;
    const size_t need = size_t(w) * h * ch * bps;
    if (need > n - t.p) Fail("Truncated file");
    const uint8_t* s = d + t.p;
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* o = out.ScanLine(int(y));
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t v[3];
        for (int k = 0; k < ch; ++k) {
          // Samples of two bytes have the high byte first; rows follow each other without padding,
          // so s simply runs on.
          uint32_t raw = bps == 2 ? BE16(s) : s[0];
          s += bps;
          v[k] = scale(raw);
        }
        if (colour) {
          o[3 * x] = v[2];
          o[3 * x + 1] = v[1];
          o[3 * x + 2] = v[0];
        } else {
          o[x] = v[0];
        }
      }
    }
    return out;
  }
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* o = out.ScanLine(int(y));
    for (uint32_t x = 0; x < w; ++x) {
      if (bits) {
        // Digits of a text bitmap may stand without separators, so they are read one by one;
        // Number would take 101 as a single value.
        t.SkipSpace();
        if (t.p >= n) Fail("Truncated file");
        char c = char(d[t.p++]);
        if (c != '0' && c != '1') Fail("Invalid PNM data");
        o[x] = c == '1' ? 0 : 255;
        continue;
      }
      uint8_t v[3];
      for (int k = 0; k < ch; ++k) v[k] = scale(t.Number());
      if (colour) {
        o[3 * x] = v[2];
        o[3 * x + 1] = v[1];
        o[3 * x + 2] = v[0];
      } else {
        o[x] = v[0];
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- WBMP

namespace {

// Reads a number stored seven bits per byte, high group first, where a set top bit means that more
// follows: 0x81 0x00 is 128. Fails if the data ends early or the fourth byte still announces
// another.
bool WbmpInt(const uint8_t* d, size_t n, size_t& p, uint32_t& v) {
  v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= n) return false;
    uint8_t b = d[p++];
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

// On success p is the offset of the first pixel byte. Width has to be read before height, as both
// move p.
bool WbmpHeader(const uint8_t* d, size_t n, uint32_t& w, uint32_t& h, size_t& p) {
  if (n < 4 || d[0] != 0 || d[1] != 0) return false;
  p = 2;
  return WbmpInt(d, n, p, w) && WbmpInt(d, n, p, h) && w > 0 && h > 0 && w <= uint32_t(kMaxPictureSide) &&
         h <= uint32_t(kMaxPictureSide);
}

}  // namespace

bool LooksLikeWbmp(const uint8_t* d, size_t n, bool exactLength) {
  uint32_t w, h;
  size_t p;
  if (!WbmpHeader(d, n, w, h, p)) return false;
  uint64_t need = uint64_t((w + 7) / 8) * h;
  // Two zero bytes are a weak signature, so the caller can ask for an exact length as stronger
  // evidence.
  return exactLength ? (n - p == need) : (n - p >= need);
}

TIEBitmap DecodeWbmp(const uint8_t* d, size_t n) {
  uint32_t w, h;
  size_t p;
  if (!WbmpHeader(d, n, w, h, p)) Fail("Invalid WBMP header");
  CheckPictureSize(w, h);
  const size_t stride = (size_t(w) + 7) / 8;
  if (stride * h > n - p) Fail("Truncated file");
  TIEBitmap out(int(w), int(h), TIEPixelFormat::ie8g);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = d + p + stride * y;
    uint8_t* o = out.ScanLine(int(y));
    // A set bit is white here, the opposite of the any-map bitmaps.
    for (uint32_t x = 0; x < w; ++x) o[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
  }
  return out;
}

// ---------------------------------------------------------------- TGA

namespace {

struct TgaHeader {
  unsigned idLen, cmapType, type, cmapFirst, cmapLen, cmapDepth, w, h, bpp, desc;
};

// Fields are picked out byte by byte, as the 16-bit ones at offsets 3 and 5 are not aligned.
TgaHeader ReadTgaHeader(const uint8_t* d) {
  return TgaHeader{d[0], d[1], d[2], LE16(d + 3), LE16(d + 5), d[7], LE16(d + 12), LE16(d + 14), d[16], d[17]};
}

bool ValidTga(const TgaHeader& t) {
  if (t.cmapType > 1) return false;
  // Bit 3 of the type marks run-length coding, the lower bits the kind: 9 is a run-length coded
  // type 1.
  const unsigned base = t.type & 7;
  if (t.type != 1 && t.type != 2 && t.type != 3 && t.type != 9 && t.type != 10 && t.type != 11) return false;
  if (t.w == 0 || t.h == 0 || (t.desc & 0xC0)) return false;
  // A colour map, even one a true-colour picture does not use, has to have
  // a depth we can step over.
  if (t.cmapType == 1 && t.cmapDepth != 15 && t.cmapDepth != 16 && t.cmapDepth != 24 && t.cmapDepth != 32)
    return false;
  if (base == 1) {
    if (t.cmapType != 1 || (t.bpp != 8 && t.bpp != 16) || t.cmapLen == 0) return false;
    if (t.cmapDepth != 15 && t.cmapDepth != 16 && t.cmapDepth != 24 && t.cmapDepth != 32) return false;
  } else if (base == 2) {
    if (t.bpp != 15 && t.bpp != 16 && t.bpp != 24 && t.bpp != 32) return false;
  } else {
    if (t.bpp != 8 && t.bpp != 16) return false;
  }
  return true;
}

// Five-bit values are widened by repeating their top bits, so that 31 becomes 255 and 16 becomes
// 132. The top bit of a 16-bit colour is not used and alpha is set to 255.
void TgaColor(const uint8_t* s, unsigned bits, uint8_t* bgr, uint8_t& a) {
  switch (bits) {
    case 15:
    case 16: {
      unsigned v = LE16(s);
      unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
      bgr[0] = uint8_t((b << 3) | (b >> 2));
      bgr[1] = uint8_t((g << 3) | (g >> 2));
      bgr[2] = uint8_t((r << 3) | (r >> 2));
      a = 255;
      break;
    }
    case 24:
      bgr[0] = s[0], bgr[1] = s[1], bgr[2] = s[2], a = 255;
      break;
    default:
      bgr[0] = s[0], bgr[1] = s[1], bgr[2] = s[2], a = s[3];
  }
}

}  // namespace

// Targa has no signature at the start, so the fields have to be plausible and the length has to
// fit. This is stricter than DecodeTga, which accepts pictures that fail here.
bool LooksLikeTga(const uint8_t* d, size_t n) {
  if (n < 18) return false;
  TgaHeader t = ReadTgaHeader(d);
  if (!ValidTga(t)) return false;
  if (t.cmapType == 0 && (t.cmapLen != 0 || t.cmapFirst != 0)) return false;
  static const char kFooter[] = "TRUEVISION-XFILE.";
  // The 18 bytes compared are the 17 characters and the terminating zero, which belongs to the
  // footer.
  bool footer = n >= 26 + 18 && std::memcmp(d + n - 18, kFooter, 18) == 0;
  size_t cmapBytes = t.cmapType ? size_t(t.cmapLen) * ((t.cmapDepth + 7) / 8) : 0;
  size_t minData = 18 + t.idLen + cmapBytes;
  if (n < minData + 1) return false;
  // Without the footer, an uncompressed picture has to have its exact size.
  if (!footer && !(t.type & 8)) {
    size_t need = minData + size_t(t.w) * t.h * ((t.bpp + 7) / 8);
    return n == need;
  }
  return true;
}

TIEBitmap DecodeTga(const uint8_t* d, size_t n) {
  if (n < 18) Fail("Truncated file");
  TgaHeader t = ReadTgaHeader(d);
  if (!ValidTga(t)) Fail("Invalid TGA header");
  CheckPictureSize(t.w, t.h);
  // A packet covers at most 128 pixels and takes more than one byte, so more pixels than this
  // cannot be present.
  if (uint64_t(t.w) * t.h > uint64_t(n) * 128) Fail("Truncated file");
  ByteReader r(d, n);
  r.Seek(18);
  r.Skip(t.idLen);
  std::vector<uint8_t> cmap;  // B, G, R, A per entry
  // Read even when the picture does not use it, because these reads also move the reader on to the
  // pixel data.
  if (t.cmapType) {
    const unsigned es = (t.cmapDepth + 7) / 8;
    cmap.resize(size_t(t.cmapLen) * 4);
    for (unsigned i = 0; i < t.cmapLen; ++i) {
      uint8_t a;
      TgaColor(r.Take(es), t.cmapDepth, &cmap[size_t(i) * 4], a);
      cmap[size_t(i) * 4 + 3] = a;
    }
  }
  const unsigned base = t.type & 7;
  const bool grey = base == 3;
  const unsigned bytes = (t.bpp + 7) / 8;
  const int W = int(t.w), H = int(t.h);
  TIEBitmap out(W, H, grey ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB);
  const bool hasAlpha = (base == 2 && t.bpp == 32) || (grey && t.bpp == 16) ||
                        (base == 1 && t.cmapDepth == 32);
  if (hasAlpha) out.EnsureAlpha();
  const bool rightToLeft = t.desc & 0x10, topDown = t.desc & 0x20;
  const size_t total = size_t(W) * H;
  size_t i = 0;
  // Places the next pixel in file order. The position is derived from i alone: in a bottom-up
  // picture with H = 100, the first line stored goes to y = 99.
  auto store = [&](const uint8_t* s) {
    int x = int(i % size_t(W)), fy = int(i / size_t(W));
    int y = topDown ? fy : H - 1 - fy;
    if (rightToLeft) x = W - 1 - x;
    uint8_t a = 255;
    if (grey) {
      out.ScanLine(y)[x] = s[0];
      if (t.bpp == 16) a = s[1];
    } else if (base == 1) {
      unsigned idx = t.bpp == 16 ? LE16(s) : s[0];
      uint8_t* o = out.ScanLine(y) + 3 * x;
      // Indices count from cmapFirst: if that is 16, index 20 is entry 4. Testing the lower bound
      // first keeps the unsigned subtraction from wrapping.
      if (idx >= t.cmapFirst && idx - t.cmapFirst < t.cmapLen) {
        const uint8_t* c = &cmap[size_t(idx - t.cmapFirst) * 4];
        o[0] = c[0], o[1] = c[1], o[2] = c[2], a = c[3];
      }
    } else {
      TgaColor(s, t.bpp, out.ScanLine(y) + 3 * x, a);
    }
    if (hasAlpha) out.AlphaLine(y)[x] = a;
    ++i;
  };
  if (t.type & 8) {
    // Packets may run across line ends, as i counts through the whole picture. A header of 0x85
    // repeats one pixel six times; pixels beyond the total are dropped.
    while (i < total) {
      uint8_t hdr = r.U8();
      unsigned count = (hdr & 0x7F) + 1u;
      if (hdr & 0x80) {
        const uint8_t* s = r.Take(bytes);
        for (unsigned k = 0; k < count && i < total; ++k) store(s);
      } else {
        for (unsigned k = 0; k < count && i < total; ++k) store(r.Take(bytes));
      }
    }
  } else {
    if (!r.Has(total * bytes)) Fail("Truncated file");
    while (i < total) store(r.Take(bytes));
  }
  DropOpaqueAlpha(out);
  // Old writers leave the attribute byte 0 in 32-bit pictures: no alpha.
  if (out.HasAlphaChannel()) {
    bool allZero = true;
    for (int y = 0; y < H && allZero; ++y)
      for (int x = 0; x < W; ++x)
        if (out.AlphaLine(y)[x]) {
          allZero = false;
          break;
        }
    // The low four bits of the descriptor give the number of alpha bits. If they announce some, a
    // fully transparent picture is kept as it is.
    if (allZero && (t.desc & 15) == 0) out.RemoveAlphaChannel();
  }
  return out;
}

}  // namespace vx::codecs
