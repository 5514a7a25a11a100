// TIFF through libtiff, on memory streams, with per-handle error handlers
// and a memory ceiling.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>

#include <tiffio.h>

#include "platform/Rounding.h"
#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// Rows of the RGBA interface are read in bands of about this many bytes.
constexpr uint64_t kTiffBandBytes = uint64_t(4) << 20;

struct MemStream {
  const uint8_t* rdata = nullptr;
  std::vector<uint8_t>* wdata = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char msg[256] = {0};
  // A decoder met the end of its data before the picture's last row; most
  // codecs only warn about it and hand back the rest as blank rows.
  bool truncated = false;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t len) {
  auto* s = static_cast<MemStream*>(h);
  if (len < 0) return -1;
  size_t avail = s->pos < s->size ? s->size - s->pos : 0;
  size_t k = std::min(avail, size_t(len));
  const uint8_t* src = s->rdata ? s->rdata : s->wdata->data();
  if (k) std::memcpy(buf, src + s->pos, k);
  s->pos += k;
  return tmsize_t(k);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t len) {
  auto* s = static_cast<MemStream*>(h);
  if (!s->wdata || len < 0) return -1;
  size_t end = s->pos + size_t(len);
  try {
    if (end > s->wdata->size()) s->wdata->resize(end);
  } catch (const std::exception&) {
    return -1;
  }
  if (len) std::memcpy(s->wdata->data() + s->pos, buf, size_t(len));
  s->pos = end;
  s->size = std::max(s->size, end);
  return len;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<MemStream*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->size;
  uint64_t np = base + off;  // negative offsets wrap: checked below
  if (whence != SEEK_SET && int64_t(off) < 0) {
    if (uint64_t(-int64_t(off)) > base) return toff_t(-1);
    np = base - uint64_t(-int64_t(off));
  }
  if (np > (uint64_t(1) << 40)) return toff_t(-1);
  s->pos = size_t(np);
  return np;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemStream*>(h)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* s = static_cast<MemStream*>(user);
  if (!s->msg[0]) std::vsnprintf(s->msg, sizeof s->msg, fmt, ap);
  return 1;
}
int OnWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* s = static_cast<MemStream*>(user);
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  // "Premature EOF at line ..." (fax), "Premature end of JPEG data",
  // "... not enough data ...".
  std::string lower(text);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("premature") != std::string::npos || lower.find("not enough data") != std::string::npos)
    s->truncated = true;
  return 1;
}

TIFF* Open(MemStream& s, const char* mode) {
  TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(o, tmsize_t(kMaxPictureBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(o, OnError, &s);
  TIFFOpenOptionsSetWarningHandlerExtR(o, OnWarning, &s);
  TIFF* t = TIFFClientOpenExt("memory", mode, &s, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc, o);
  TIFFOpenOptionsFree(o);
  return t;
}

struct TiffCloser {
  TIFF* t;
  ~TiffCloser() {
    if (t) TIFFClose(t);
  }
};

std::string Why(const MemStream& s, const char* fallback) { return s.msg[0] ? std::string(s.msg) : fallback; }

int ResolutionDpi(TIFF* t, ttag_t tag) {
  float res = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(t, tag, &res) || !(res > 0) || !(res < 1e6f)) return 0;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) return RoundHalfEven(res * 2.54);
  if (unit == RESUNIT_INCH) return RoundHalfEven(res);
  return 0;
}

}  // namespace

TIEBitmap DecodeTiff(const uint8_t* d, size_t n) {
  MemStream s;
  s.rdata = d;
  s.size = n;
  TiffCloser tc{Open(s, "rm")};
  if (!tc.t) Fail(Why(s, "Invalid TIFF file"));
  TIFF* t = tc.t;
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  CheckPictureSize(w, h);
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  bool alpha = false, assoc = false;
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0 && extraTypes) {
    alpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    assoc = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  uint16_t spp = 1, photometric = PHOTOMETRIC_RGB, bps = 1, planar = PLANARCONFIG_CONTIG,
           orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && spp <= 2;
  {
    // The strips (or tiles) must be able to hold the picture before it is
    // allocated: uncompressed byte for byte, compressed within a generous
    // ratio (fax coding of blank rows compresses the most).
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    const bool tiled = TIFFIsTiled(t) != 0;
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    uint64_t* counts = nullptr;
    uint64_t* offsets = nullptr;
    uint64_t avail = 0;
    if (TIFFGetField(t, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
      for (uint32_t i = 0; i < chunks && avail < n; ++i) avail += std::min<uint64_t>(counts[i], n);
      avail = std::min<uint64_t>(avail, n);
    } else {
      avail = n;
    }
    // Every strip or tile must lie in the file: one cut off is a truncated
    // file, not a picture with blank rows.
    if (counts && TIFFGetField(t, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) && offsets)
      for (uint32_t i = 0; i < chunks; ++i)
        if (counts[i] > 0 && (offsets[i] >= n || counts[i] > n - offsets[i])) Fail("Truncated file");
    const uint64_t need = (uint64_t(w) * std::max<uint16_t>(spp, 1) * std::max<uint16_t>(bps, 1) + 7) / 8 * h;
    const bool fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                     compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
    const uint64_t ratio = compression == COMPRESSION_NONE ? 1 : fax ? 65536 : 4096;
    if (need > avail * ratio + (uint64_t(1) << 20)) Fail("Truncated file");
    // Fax coding can claim a picture of hundreds of megapixels in a few
    // bytes; its pixels are bounded by the data as well (a blank A4 page at
    // 600 dpi needs about 35000 pixels a byte).
    if (fax && uint64_t(w) * h > avail * 65536 + (uint64_t(1) << 20)) Fail("Truncated file");
  }
  TIEBitmap out(int(w), int(h), grey ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB);
  if (alpha) out.EnsureAlpha();
  // What the directory's reading reported is no failure of the pixels.
  s.msg[0] = 0;
  s.truncated = false;
  const int cc = grey ? 1 : 3;

  // 8-bit RGB or grey in strips, top row first: read the samples as they
  // are (the RGBA interface would premultiply unassociated alpha).
  const bool direct = bps == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(t) &&
                      orientation == ORIENTATION_TOPLEFT &&
                      ((photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4)) ||
                       (photometric == PHOTOMETRIC_MINISBLACK && (spp == 1 || spp == 2))) &&
                      TIFFScanlineSize(t) == tmsize_t(w) * spp;
  if (direct) {
    std::vector<uint8_t> row(size_t(w) * spp);
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(t, row.data(), y, 0) < 0) Fail(s.truncated ? "Truncated file" : Why(s, "Invalid TIFF data"));
      if (s.truncated) Fail("Truncated file");
      uint8_t* o = out.ScanLine(int(y));
      uint8_t* a = alpha ? out.AlphaLine(int(y)) : nullptr;
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = &row[size_t(x) * spp];
        unsigned A = spp > unsigned(cc) ? p[cc] : 255;
        unsigned c[3] = {p[0], cc == 3 ? p[1] : 0u, cc == 3 ? p[2] : 0u};
        if (assoc && A > 0 && A < 255)
          for (unsigned& v : c) v = std::min(255u, (v * 255 + A / 2) / A);
        if (grey) {
          o[x] = uint8_t(c[0]);
        } else {
          o[3 * x] = uint8_t(c[2]);
          o[3 * x + 1] = uint8_t(c[1]);
          o[3 * x + 2] = uint8_t(c[0]);
        }
        if (a) a[x] = uint8_t(A);
      }
    }
  } else {
    // Any other layout through libtiff's RGBA interface, a band of rows at a
    // time (never a second buffer of the whole picture), stopping at the
    // first error or sign of truncation.
    char emsg[1024] = {0};
    if (!TIFFRGBAImageOK(t, emsg)) Fail(emsg[0] ? std::string(emsg) : std::string("Unsupported TIFF layout"));
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, t, 1, emsg)) Fail(emsg[0] ? std::string(emsg) : std::string("Unsupported TIFF layout"));
    struct ImageEnd {
      TIFFRGBAImage& img;
      ~ImageEnd() { TIFFRGBAImageEnd(&img); }
    } imageEnd{img};
    img.req_orientation = ORIENTATION_TOPLEFT;
    // Bottom-up files come out turned: each band of file rows is turned in
    // itself and belongs at the mirrored place of the picture.
    const bool flipped = img.orientation == ORIENTATION_BOTLEFT || img.orientation == ORIENTATION_BOTRIGHT ||
                         img.orientation == ORIENTATION_LEFTBOT || img.orientation == ORIENTATION_RIGHTBOT;
    const uint32_t band = uint32_t(std::clamp<uint64_t>(kTiffBandBytes / (uint64_t(w) * 4), 1, h));
    std::vector<uint32_t> rgba(size_t(w) * band);
    for (uint32_t y0 = 0; y0 < h; y0 += band) {
      const uint32_t rows = std::min(band, h - y0);
      img.row_offset = int(y0);
      img.col_offset = 0;
      const int ok = TIFFRGBAImageGet(&img, rgba.data(), w, rows);
      if (s.truncated) Fail("Truncated file");
      if (!ok || s.msg[0]) Fail(Why(s, "Invalid TIFF data"));
      const uint32_t top = flipped ? h - y0 - rows : y0;
      for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t y = top + r;
        const uint32_t* src = rgba.data() + size_t(r) * w;
        uint8_t* o = out.ScanLine(int(y));
        uint8_t* a = alpha ? out.AlphaLine(int(y)) : nullptr;
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t p = src[x];
          unsigned R = TIFFGetR(p), G = TIFFGetG(p), B = TIFFGetB(p), A = TIFFGetA(p);
          // This interface hands both kinds of alpha back premultiplied.
          if (alpha && A > 0 && A < 255) {
            R = std::min(255u, (R * 255 + A / 2) / A);
            G = std::min(255u, (G * 255 + A / 2) / A);
            B = std::min(255u, (B * 255 + A / 2) / A);
          }
          if (grey) {
            o[x] = uint8_t(R);
          } else {
            o[3 * x] = uint8_t(B);
            o[3 * x + 1] = uint8_t(G);
            o[3 * x + 2] = uint8_t(R);
          }
          if (a) a[x] = uint8_t(A);
        }
      }
    }
  }
  out.DpiX = ResolutionDpi(t, TIFFTAG_XRESOLUTION);
  out.DpiY = ResolutionDpi(t, TIFFTAG_YRESOLUTION);
  return out;
}

std::vector<uint8_t> EncodeTiff(const TIEBitmap& b, int dpi) {
  std::vector<uint8_t> data;
  MemStream s;
  s.wdata = &data;
  TIFF* t = Open(s, "w");
  if (!t) Fail(Why(s, "TIFF encoding error"));
  TiffCloser tc{t};
  const bool grey = b.PixelFormat() == TIEPixelFormat::ie8g;
  const bool alpha = HasTransparency(b);
  const int cc = grey ? 1 : 3;
  const int spp = cc + (alpha ? 1 : 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(b.Width()));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(b.Height()));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (alpha) {
    uint16_t es[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, es);
  }
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  if (dpi > 0) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  std::vector<uint8_t> row(size_t(b.Width()) * spp);
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* src = b.ScanLine(y);
    const uint8_t* a = alpha ? b.AlphaLine(y) : nullptr;
    for (int x = 0; x < b.Width(); ++x) {
      uint8_t* o = &row[size_t(x) * spp];
      if (grey) {
        o[0] = src[x];
      } else {
        o[0] = src[3 * x + 2];
        o[1] = src[3 * x + 1];
        o[2] = src[3 * x];
      }
      if (a) o[cc] = a[x];
    }
    if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) Fail(Why(s, "TIFF encoding error"));
  }
  if (!TIFFWriteDirectory(t)) Fail(Why(s, "TIFF encoding error"));
  tc.t = nullptr;
  TIFFClose(t);
  data.resize(s.size);
  return data;
}

}  // namespace vx::codecs
