// Uncompressed DICOM pictures (implicit or explicit VR, little endian): the
// first frame, grey through the window (or the value range) or RGB.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/Rounding.h"
#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// Walks the tagged elements of a DICOM file once and turns the first frame of raw samples into an
// 8-bit grey or a 24-bit colour bitmap. The loop in DecodeDicom gathers size, sample layout,
// window and rescale values into locals and stops at the pixel element, so attributes count only
// if they come before it. The helpers turn raw element bytes into header sizes, trimmed text and
// numbers. Checks on size and layout wait until the walk is over, since absent elements leave
// their defaults in force.
bool LongVr(const uint8_t* vr) {
  static const char* kLong[] = {"OB", "OW", "OF", "SQ", "UT", "UN", "OD", "OL", "OV", "UC", "UR", "SV", "UV"};
  for (const char* k : kLong)
    if (vr[0] == k[0] && vr[1] == k[1]) return true;
  return false;
}

// Element values are padded to an even length with a space or a NUL, so comparing them untrimmed
// would fail: a 17-character UID is stored as 18 bytes.
std::string Trimmed(const uint8_t* p, size_t len) {
  std::string s(reinterpret_cast<const char*>(p), len);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

// strtod stops at the first character that is no part of a number, so a multi-valued window such
// as 40\400 yields 40. Empty, non-numeric or infinite text gives the fallback.
double FirstNumber(const std::string& s, double fallback) {
  if (s.empty()) return fallback;
  const char* b = s.c_str();
  char* e = nullptr;
  double v = std::strtod(b, &e);
  if (e == b || !std::isfinite(v)) return fallback;
  return v;
}

}  // namespace

TIEBitmap DecodeDicom(const uint8_t* d, size_t n) {
  if (n < 132 || std::memcmp(d + 128, "DICM", 4) != 0) Fail("Invalid DICOM header");
  size_t p = 132;
  bool explicitVr = true;
  std::string syntax;
  unsigned rows = 0, cols = 0, bitsAlloc = 0, bitsStored = 0, pixelRep = 0, samples = 1, planar = 0;
  std::string photometric = "MONOCHROME2";
  double wc = 0, ww = 0, slope = 1, intercept = 0;
  const uint8_t* pixels = nullptr;
  size_t pixelLen = 0;
  int depth = 0;  // nesting of undefined-length sequences and items
  bool metaDone = false;
  while (p + 8 <= n) {
    uint16_t group = LE16(d + p), elem = LE16(d + p + 2);
    // Group 2 is read with explicit VRs whatever the syntax; the first element of another group is
    // where the syntax found there takes effect, once.
    if (!metaDone && group != 2) {
      metaDone = true;
      if (syntax == "1.2.840.10008.1.2") explicitVr = false;
      else if (syntax == "1.2.840.10008.1.2.1" || syntax.empty()) explicitVr = true;
      else if (syntax == "1.2.840.10008.1.2.2") Fail("Unsupported DICOM byte order");
      else Fail("Unsupported DICOM compression");
    }
    size_t q = p + 4;
    uint32_t len;
    bool sq = false;
    if (group == 0xFFFE) {  // item and delimiters: no VR
      len = LE32(d + q);
      q += 4;
      // A delimiter closes one undefined-length level; the guard keeps a stray one from driving
      // depth below zero.
      if (elem == 0xE00D || elem == 0xE0DD) {
        if (depth > 0) --depth;
        p = q;
        continue;
      }
      if (elem == 0xE000 && len == 0xFFFFFFFFu) {
        ++depth;
        p = q;
        continue;
      }
    } else if (explicitVr || group == 2) {
      const uint8_t* vr = d + q;
      sq = vr[0] == 'S' && vr[1] == 'Q';
      // These VRs carry two reserved bytes and a 32-bit length, 12 header bytes in all, hence the
      // extra bounds check; the others need only the 8 bytes the loop condition covers.
      if (LongVr(vr)) {
        if (q + 8 > n) break;
        len = LE32(d + q + 4);
        q += 8;
      } else {
        len = LE16(d + q + 2);
        q += 4;
      }
    } else {
      len = LE32(d + q);
      q += 4;
      sq = false;
    }
    if (len == 0xFFFFFFFFu) {
      if (group == 0x7FE0 && elem == 0x0010) Fail("Unsupported DICOM compression");
      ++depth;  // undefined-length sequence: its items are walked
      (void)sq;
      p = q;
      continue;
    }
    if (len > n - q) {
      if (group == 0x7FE0 && elem == 0x0010 && depth == 0) Fail("Truncated file");
      break;
    }
    const uint8_t* v = d + q;
    if (group == 2 && elem == 0x0010) syntax = Trimmed(v, len);
    // Nested items may carry their own rows and columns, which must not replace those of the main
    // picture. Sequences of known length are stepped over whole.
    if (depth == 0 && group == 0x0028) {
      auto us = [&]() -> unsigned { return len >= 2 ? LE16(v) : 0; };
      switch (elem) {
        case 0x0002: samples = us(); break;
        case 0x0004: photometric = Trimmed(v, len); break;
        case 0x0006: planar = us(); break;
        case 0x0010: rows = us(); break;
        case 0x0011: cols = us(); break;
        case 0x0100: bitsAlloc = us(); break;
        case 0x0101: bitsStored = us(); break;
        case 0x0103: pixelRep = us(); break;
        case 0x1050: wc = FirstNumber(Trimmed(v, len), 0); break;
        case 0x1051: ww = FirstNumber(Trimmed(v, len), 0); break;
        case 0x1052: intercept = FirstNumber(Trimmed(v, len), 0); break;
        case 0x1053: slope = FirstNumber(Trimmed(v, len), 1); break;
        default: break;
      }
    }
    if (depth == 0 && group == 0x7FE0 && elem == 0x0010) {
      pixels = v;
      pixelLen = len;
      break;
    }
    p = q + len;
  }
  if (!pixels) Fail("DICOM file without pixel data");
  CheckPictureSize(cols, rows);
  if (bitsAlloc != 8 && bitsAlloc != 16) Fail("Unsupported DICOM depth");
  if (bitsStored == 0 || bitsStored > bitsAlloc) bitsStored = bitsAlloc;
  const size_t bps = bitsAlloc / 8;
  const size_t count = size_t(rows) * cols;
  const int W = int(cols), H = int(rows);
  if (samples == 3) {
    if (bitsAlloc != 8 || photometric != "RGB") Fail("Unsupported DICOM colour layout");
    if (count * 3 > pixelLen) Fail("Truncated file");
    TIEBitmap out(W, H);
    for (size_t i = 0; i < count; ++i) {
      uint8_t* o = out.ScanLine(0) + 3 * i;
      uint8_t r, g, b;
      // Planar data holds three whole planes, the other layout triplets: with 4 pixels, the green
      // of pixel 1 is byte 5 or byte 4.
      if (planar) r = pixels[i], g = pixels[count + i], b = pixels[2 * count + i];
      else r = pixels[3 * i], g = pixels[3 * i + 1], b = pixels[3 * i + 2];
      o[0] = b, o[1] = g, o[2] = r;
    }
    return out;
  }
  if (samples != 1 || (photometric != "MONOCHROME1" && photometric != "MONOCHROME2"))
    Fail("Unsupported DICOM colour layout");
  // This bound covers every read that value() makes below.
  if (count * bps > pixelLen) Fail("Truncated file");
  const uint32_t mask = bitsStored >= 32 ? 0xFFFFFFFFu : ((1u << bitsStored) - 1);
  auto value = [&](size_t i) {
    uint32_t raw = (bps == 2 ? LE16(pixels + 2 * i) : pixels[i]) & mask;
    int64_t sv = raw;
    // Sign extension from the stored width: with 12 bits, raw 4095 becomes 4095 - 4096 = -1.
    if (pixelRep == 1 && (raw >> (bitsStored - 1)) & 1) sv = int64_t(raw) - (int64_t(1) << bitsStored);
    return double(sv) * slope + intercept;
  };
  double mn = 1e300, mx = -1e300;
  // Without a usable window the range of rescaled values is needed first, which costs an extra
  // pass.
  if (!(ww >= 1))
    for (size_t i = 0; i < count; ++i) {
      double m = value(i);
      mn = std::min(mn, m);
      mx = std::max(mx, m);
    }
  TIEBitmap out(W, H, TIEPixelFormat::ie8g);
  uint8_t* o = out.ScanLine(0);
  const bool invert = photometric == "MONOCHROME1";
  for (size_t i = 0; i < count; ++i) {
    double y;
    if (ww >= 1) {
      // With centre 40 and width 400, the value -160 maps to 0 and 239 to 255; values outside are
      // clamped below.
      y = ((value(i) - (wc - 0.5)) / (ww - 1) + 0.5) * 255.0;
    } else {
      // A flat picture has no range to divide by, so its pixels become 0 before any inversion.
      y = mx > mn ? (value(i) - mn) * 255.0 / (mx - mn) : 0.0;
    }
    int g = std::clamp(RoundHalfEven(y), 0, 255);
    o[i] = uint8_t(invert ? 255 - g : g);
  }
  return out;
}

}  // namespace vx::codecs
