/*
 * Turns image files or memory buffers into bitmaps and bitmaps back into image files. On reading,
 * the file is loaded whole, its extension becomes hints, ChooseFormat settles the format and the
 * matching decoder runs; exceptions from decoding end as text in the result. Reading into a
 * TBitmap32 tries a direct JPEG decode first and otherwise converts the TIEBitmap. On writing, the
 * extension alone picks the encoder, and the encoded bytes are complete in memory before the file
 * is written. The EncodePicture functions let exceptions out, while WritePictureFile turns them
 * into a status. The codecs helpers at the top check sizes, tidy alpha and apply orientation.
 */
#include "platform/PictureFile.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <new>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Bitmap32.h"
#include "platform/ImageHelpers.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"
#include "platform/codecs/Codecs.h"

namespace vx {
namespace codecs {

// Takes 64-bit sides so that callers can pass wide values before narrowing them. The byte count is
// formed only once both sides are within kMaxPictureSide, and it assumes 4 bytes per pixel
// whatever the real pixel format is.
void CheckPictureSize(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) Fail("Invalid image size");
  if (w > kMaxPictureSide || h > kMaxPictureSide || uint64_t(w) * uint64_t(h) * 4 > kMaxPictureBytes)
    Fail("Picture too large");
}

bool HasTransparency(const TIEBitmap& bmp) {
  if (!bmp.HasAlphaChannel()) return false;
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* a = bmp.AlphaLine(y);
    for (int x = 0; x < bmp.Width(); ++x)
      if (a[x] != 255) return true;
  }
  return false;
}

// An alpha channel of nothing but 255 carries no information; a single other value keeps it.
void DropOpaqueAlpha(TIEBitmap& bmp) {
  if (bmp.HasAlphaChannel() && !HasTransparency(bmp)) bmp.RemoveAlphaChannel();
}

// Walks the first TIFF directory of an Exif block for the orientation tag. Gives 1 to 8, or 0 when
// the block is cut short, malformed or has no usable tag, which ApplyExifOrientation treats as
// nothing to do.
int ParseExifOrientation(const uint8_t* d, size_t n) {
  if (n < 6 + 8 || std::memcmp(d, "Exif\0\0", 6) != 0) return 0;
  // Offsets inside the block count from the byte order mark, not from the "Exif" prefix, so t and
  // tn replace d and n from here on.
  const uint8_t* t = d + 6;
  size_t tn = n - 6;
  bool le;
  if (t[0] == 'I' && t[1] == 'I') le = true;
  else if (t[0] == 'M' && t[1] == 'M') le = false;
  else return 0;
  auto u16 = [&](size_t o) { return le ? LE16(t + o) : BE16(t + o); };
  auto u32 = [&](size_t o) { return le ? LE32(t + o) : BE32(t + o); };
  if (u16(2) != 42) return 0;
  uint32_t ifd = u32(4);
  // The directory cannot lie inside the 8-byte header. The room left is tested by subtracting
  // after ifd > tn is ruled out, so a huge offset cannot overflow the check.
  if (ifd < 8 || ifd > tn || tn - ifd < 2) return 0;
  unsigned count = u16(ifd);
  size_t pos = size_t(ifd) + 2;
  for (unsigned i = 0; i < count; ++i, pos += 12) {
    // Entries are 12 bytes each: with the directory at 8 the count takes 8 and 9, the first entry
    // starts at 10, the second at 22. The count comes from the file, so the room is checked for
    // each entry.
    if (pos > tn || tn - pos < 12) return 0;
    if (u16(pos) == 0x0112) {
      unsigned type = u16(pos + 2);
      uint32_t cnt = u32(pos + 4);
      // Type 3 is a 16-bit number, which is stored in the entry itself at pos + 8 rather than
      // behind an offset.
      if (type != 3 || cnt < 1) return 0;
      unsigned v = u16(pos + 8);
      return (v >= 1 && v <= 8) ? int(v) : 0;
    }
  }
  return 0;
}

void ApplyExifOrientation(TIEBitmap& bmp, int o) {
  // 1 means already upright, and 0 is what ParseExifOrientation gives when it finds nothing; both
  // leave the bitmap as it is.
  if (o < 2 || o > 8 || bmp.Empty()) return;
  const int W = bmp.Width(), H = bmp.Height();
  // Orientations 5 to 8 exchange the axes, so width and height, and below them the two
  // resolutions, trade places.
  const bool swap = o >= 5;
  const int dw = swap ? H : W, dh = swap ? W : H;
  const int bpp = bmp.BytesPerPixel();
  TIEBitmap out(dw, dh, bmp.PixelFormat());
  const bool alpha = bmp.HasAlphaChannel();
  // The channel has to exist before the bands start, since they write straight into its lines.
  if (alpha) out.EnsureAlpha();
  out.DpiX = swap ? bmp.DpiY : bmp.DpiX;
  out.DpiY = swap ? bmp.DpiX : bmp.DpiY;
  // Each output pixel fetches its source pixel, so a band writes its own rows only and the bands
  // need no locking among themselves.
  ForEachRowBand(0, dh, int64_t(dw) * 4, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      uint8_t* drow = out.ScanLine(y);
      uint8_t* arow = alpha ? out.AlphaLine(y) : nullptr;
      for (int x = 0; x < dw; ++x) {
        int sx, sy;
        // For 6 with a 4 x 3 source the output is 3 x 4: its (0, 0) comes from source (0, 2) and
        // its (2, 0) from source (0, 0), a quarter turn clockwise.
        switch (o) {
          case 2: sx = W - 1 - x; sy = y; break;
          case 3: sx = W - 1 - x; sy = H - 1 - y; break;
          case 4: sx = x; sy = H - 1 - y; break;
          case 5: sx = y; sy = x; break;
          case 6: sx = y; sy = H - 1 - x; break;
          case 7: sx = W - 1 - y; sy = H - 1 - x; break;
          default: sx = W - 1 - y; sy = x; break;  // 8
        }
        const uint8_t* s = bmp.ScanLine(sy) + size_t(sx) * bpp;
        for (int c = 0; c < bpp; ++c) drow[size_t(x) * bpp + c] = s[c];
        if (arow) arow[x] = bmp.AlphaLine(sy)[sx];
      }
    }
  });
  // Replaced only once the turned copy is complete, so an exception on the way leaves the caller's
  // bitmap untouched.
  bmp = std::move(out);
}

void MetafileTargetSize(double nw, double nh, int wh, int hh, int& w, int& h) {
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
  if (!(nw > 0) || !(nh > 0)) Fail("Invalid metafile size");
  double aspect = nw / nh;
  double tw, th;
  // The larger hint sets its side and the other side follows from the aspect, not limited by the
  // smaller hint; equal hints go by height. A 200 x 100 drawing gives 400 x 200 for hints 400 and
  // 300, but 800 x 400 for hints 300 and 400. Without a positive hint the native size is used,
  // shrunk to kMetafileDefaultMaxSide if its longer side exceeds that.
  if (hh < wh && wh > 0) {
    tw = wh;
    th = wh / aspect;
  } else if (hh > 0) {
    th = hh;
    tw = hh * aspect;
  } else {
    tw = nw;
    th = nh;
    double m = std::max(tw, th);
    if (m > kMetafileDefaultMaxSide) {
      tw = tw * kMetafileDefaultMaxSide / m;
      th = th * kMetafileDefaultMaxSide / m;
    }
  }
  // Tested while still floating point, because an infinite or enormous side must not reach the
  // rounding to int; the negated form catches NaN too.
  if (!(tw < kMaxPictureSide + 1.0) || !(th < kMaxPictureSide + 1.0)) Fail("Picture too large");
  // A very flat drawing can round to nothing: aspect 1000 at width 100 gives a height of 0.1,
  // which is raised to 1.
  w = std::max(1, RoundHalfEven(tw));
  h = std::max(1, RoundHalfEven(th));
  CheckPictureSize(w, h);
}

}  // namespace codecs

using namespace codecs;

namespace {

// The result keeps its dot. Under std::filesystem rules a name such as ".png" has no extension, so
// it gives an empty string.
std::string LowerExt(const std::filesystem::path& p) {
  std::string e = p.extension().string();
  for (auto& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// The signature is a single byte, so the version, encoding and bits-per-pixel fields must hold
// known values as well.
bool IsPcx(const uint8_t* d, size_t n) {
  if (n < 128 || d[0] != 0x0A) return false;
  if (d[1] != 0 && d[1] != 2 && d[1] != 3 && d[1] != 4 && d[1] != 5) return false;
  if (d[2] > 1) return false;
  return d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8;
}

bool IsIco(const uint8_t* d, size_t n, int type) {
  if (n < 6 + 16 || d[0] != 0 || d[1] != 0 || d[2] != type || d[3] != 0) return false;
  unsigned count = LE16(d + 4);
  if (count == 0) return false;
  // The first directory entry starts at 6, with its data size at 14 and its data offset at 18;
  // that data must begin behind the header and inside the buffer.
  uint32_t size = LE32(d + 6 + 8), off = LE32(d + 6 + 12);
  return size > 0 && off >= 6 && off < n;
}

}  // namespace

// Goes by content alone. Distinctive signatures are tried first and the looser tests for PCX,
// icons, PNM, WBMP and TGA last, so that they only see data nothing else claimed. Metafiles are
// not recognised here; ChooseFormat handles them through the Metafile hint.
PictureFormat DetectPictureFormat(const uint8_t* d, size_t n) {
  if (!d || n < 2) return PictureFormat::Unknown;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return PictureFormat::Jpeg;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return PictureFormat::Png;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return PictureFormat::Gif;
  if (n >= 14 && d[0] == 'I' && d[1] == 'I' && LE32(d + 2) == 0x1A && std::memcmp(d + 6, "HEAPCCDR", 8) == 0)
    return PictureFormat::Crw;
  if (n >= 8 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                 (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
    return PictureFormat::Tiff;
  if (n >= 18 && d[0] == 'B' && d[1] == 'M') {
    // "BM" is only two bytes, so the size of the header that follows must also be one of the known
    // ones.
    uint32_t hs = LE32(d + 14);
    if (hs == 12 || hs == 16 || hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124)
      return PictureFormat::Bmp;
  }
  if (n >= 12 && std::memcmp(d, "\0\0\0\x0CjP  \r\n\x87\n", 12) == 0) return PictureFormat::Jp2;
  if (n >= 4 && d[0] == 0xFF && d[1] == 0x4F && d[2] == 0xFF && d[3] == 0x51) return PictureFormat::J2k;
  if (n >= 6 && std::memcmp(d, "8BPS", 4) == 0 && BE16(d + 4) == 1) return PictureFormat::Psd;
  if (n >= 132 && std::memcmp(d + 128, "DICM", 4) == 0) return PictureFormat::Dcm;
  if (n >= 4 && LE32(d) == 0x3ADE68B1u) return PictureFormat::Dcx;
  if (IsPcx(d, n)) return PictureFormat::Pcx;
  if (IsIco(d, n, 1)) return PictureFormat::Ico;
  if (IsIco(d, n, 2)) return PictureFormat::Cur;
  if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && std::isspace(d[2])) return PictureFormat::Pnm;
  if (LooksLikeWbmp(d, n, true)) return PictureFormat::Wbmp;
  if (LooksLikeTga(d, n)) return PictureFormat::Tga;
  return PictureFormat::Unknown;
}

PictureReadHints HintsForFileName(const std::filesystem::path& path, int widthHint, int heightHint) {
  PictureReadHints h;
  h.Width = widthHint;
  h.Height = heightHint;
  // The extension is kept for ChooseFormat, which falls back on it when the content is not
  // recognised.
  h.Extension = LowerExt(path);
  if (h.Extension == ".wmf" || h.Extension == ".emf") h.ReadAs = PictureReadAs::Metafile;
  else if (h.Extension == ".mask") h.ReadAs = PictureReadAs::Jpeg;
  return h;
}

namespace {

// Settles the format from content and hints; null or empty data stays Unknown. A Jpeg hint is
// taken without looking at the bytes, so other data fails later, in the decoder.
PictureFormat ChooseFormat(const uint8_t* d, size_t n, const PictureReadHints& hints) {
  PictureFormat f = PictureFormat::Unknown;
  if (d && n) {
    switch (hints.ReadAs) {
      case PictureReadAs::Jpeg: f = PictureFormat::Jpeg; break;
      case PictureReadAs::Metafile:
        // The bytes decide between the two kinds, so an EMF stored under a .wmf name is still read
        // as EMF.
        if (LooksLikeEmf(d, n)) f = PictureFormat::Emf;
        else if (LooksLikeWmf(d, n)) f = PictureFormat::Wmf;
        break;
      case PictureReadAs::Detect:
        f = DetectPictureFormat(d, n);
        if (f == PictureFormat::Unknown) {
          // The extension counts only after detection has failed, and even then the data must hold
          // the 18 bytes of a TGA header or pass the WBMP test called with false.
          if (hints.Extension == ".tga" && n >= 18) f = PictureFormat::Tga;
          else if (hints.Extension == ".wbmp" && LooksLikeWbmp(d, n, false)) f = PictureFormat::Wbmp;
        }
        break;
    }
  }
  return f;
}

}  // namespace

PictureReadResult ReadPictureMemory(const uint8_t* d, size_t n, const PictureReadHints& hints) {
  PictureReadResult r;
  const PictureFormat f = ChooseFormat(d, n, hints);
  r.Format = f;
  if (f == PictureFormat::Unknown) {
    r.Error = "Invalid image format";
    // Lets a caller tell unrecognised data from a known format whose decoding failed; in the
    // second case Format stays set beside Error.
    r.FormatUnknown = true;
    return r;
  }
  try {
    switch (f) {
      case PictureFormat::Jpeg: r.Bitmap = DecodeJpeg(d, n, hints); break;
      case PictureFormat::Png: r.Bitmap = DecodePng(d, n); break;
      case PictureFormat::Bmp: r.Bitmap = DecodeBmp(d, n); break;
      case PictureFormat::Tiff: r.Bitmap = DecodeTiff(d, n); break;
      case PictureFormat::Gif: r.Bitmap = DecodeGif(d, n); break;
      case PictureFormat::Ico:
      case PictureFormat::Cur: r.Bitmap = DecodeIco(d, n); break;
      case PictureFormat::Pcx: r.Bitmap = DecodePcx(d, n); break;
      case PictureFormat::Dcx: r.Bitmap = DecodeDcx(d, n); break;
      case PictureFormat::Tga: r.Bitmap = DecodeTga(d, n); break;
      case PictureFormat::Pnm: r.Bitmap = DecodePnm(d, n); break;
      case PictureFormat::Wbmp: r.Bitmap = DecodeWbmp(d, n); break;
      case PictureFormat::Jp2:
      case PictureFormat::J2k: r.Bitmap = DecodeJpeg2000(d, n); break;
      case PictureFormat::Psd: r.Bitmap = DecodePsd(d, n); break;
      case PictureFormat::Dcm: r.Bitmap = DecodeDicom(d, n); break;
      case PictureFormat::Crw: r.Bitmap = DecodeRaw(d, n); break;
      case PictureFormat::Wmf: r.Bitmap = DecodeWmf(d, n, hints.Width, hints.Height); break;
      case PictureFormat::Emf: r.Bitmap = DecodeEmf(d, n, hints.Width, hints.Height); break;
      case PictureFormat::Unknown: break;
    }
    // A decoder that returns an empty bitmap without throwing counts as a failure too.
    if (r.Bitmap.Empty()) r.Error = "Invalid image size";
  } catch (const PictureError& e) {
    r.Error = e.what();
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, to give a fixed text instead of the
    // library's own.
    r.Error = "Out of memory";
  } catch (const std::exception& e) {
    r.Error = e.what();
  }
  if (!r.Error.empty()) r.Bitmap = TIEBitmap();
  return r;
}

namespace {
// 1.5 GiB, checked before the buffer is allocated.
constexpr uintmax_t kMaxFileBytes = uintmax_t(1536) << 20;

TResult<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return TStatus::Failure("Cannot open file");
  if (size > kMaxFileBytes) return TStatus::Failure("File too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) return TStatus::Failure("Cannot open file");
  std::vector<uint8_t> out(static_cast<size_t>(size));
  // An empty file skips the read and gives an empty vector. A file that has become shorter since
  // its size was taken ends as a read error.
  if (size && !in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size))) return TStatus::Failure("Read error");
  return out;
}
// The whole file, or the reason ("File not found", ...).
TResult<std::vector<uint8_t>> LoadFile(const std::filesystem::path& path) {
  std::error_code ec;
  // An error during the test, such as a folder that may not be searched, also gives false and is
  // reported as not found.
  if (!std::filesystem::exists(path, ec)) return TStatus::Failure("File not found");
  try {
    return ReadWholeFile(path);
  } catch (const std::bad_alloc&) {
    return TStatus::Failure("Out of memory");
  }
}
}  // namespace

PictureReadResult ReadPictureFile(const std::filesystem::path& path, int widthHint, int heightHint) {
  const TResult<std::vector<uint8_t>> bytes = LoadFile(path);
  if (!bytes) {
    PictureReadResult r;
    r.Error = bytes.Reason();
    return r;
  }
  return ReadPictureMemory(bytes->data(), bytes->size(), HintsForFileName(path, widthHint, heightHint));
}

void CopyIEBitmapToBitmap32(const TIEBitmap& src, TBitmap32& dst) {
  const int w = src.Width(), h = src.Height();
  dst.SetSize(w, h);
  if (w <= 0 || h <= 0) return;
  const bool alpha = src.HasAlphaChannel();
  // ie8g has one byte per pixel; any other format is read as three bytes in blue, green, red
  // order.
  const bool grey = src.PixelFormat() == TIEPixelFormat::ie8g;
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      const uint8_t* s = src.ScanLine(y);
      const uint8_t* a = alpha ? src.AlphaLine(y) : nullptr;
      TColor32* o = dst.ScanLine(y);
      if (grey) {
        for (int x = 0; x < w; ++x) {
          // A grey of 0x80 without alpha becomes 0xFF808080.
          const TColor32 g = s[x];
          o[x] = (TColor32(a ? a[x] : 255) << 24) | (g << 16) | (g << 8) | g;
        }
      } else if (a) {
        for (int x = 0; x < w; ++x)
          o[x] = (TColor32(a[x]) << 24) | (TColor32(s[3 * x + 2]) << 16) | (TColor32(s[3 * x + 1]) << 8) |
                 TColor32(s[3 * x]);
      } else {
        for (int x = 0; x < w; ++x)
          o[x] = 0xFF000000u | (TColor32(s[3 * x + 2]) << 16) | (TColor32(s[3 * x + 1]) << 8) | TColor32(s[3 * x]);
      }
    }
  });
}

PictureReadResult ReadPictureMemoryToBitmap32(const uint8_t* d, size_t n, const PictureReadHints& hints,
                                              TBitmap32& out) {
  // Emptied first, so that a failed read does not leave an earlier picture in out.
  out.SetSize(0, 0);
  if (ChooseFormat(d, n, hints) == PictureFormat::Jpeg) {
    PictureReadResult r;
    r.Format = PictureFormat::Jpeg;
    try {
      // A false return is not an error: the data then takes the general route through
      // ReadPictureMemory below.
      if (DecodeJpegDirect32(d, n, hints, out)) return r;
    } catch (const PictureError& e) {
      r.Error = e.what();
      // The decoder may have sized or partly filled out before it threw.
      out.SetSize(0, 0);
      return r;
    } catch (const std::exception& e) {
      r.Error = e.what();
      out.SetSize(0, 0);
      return r;
    }
  }
  PictureReadResult r = ReadPictureMemory(d, n, hints);
  if (r.Ok()) {
    try {
      CopyIEBitmapToBitmap32(r.Bitmap, out);
    } catch (const std::bad_alloc&) {
      r.Error = "Out of memory";
      out.SetSize(0, 0);
    }
  }
  // The pixels are handed over in out alone; the intermediate bitmap is released here.
  r.Bitmap = TIEBitmap();
  return r;
}

PictureReadResult ReadPictureFileToBitmap32(const std::filesystem::path& path, int widthHint, int heightHint,
                                            TBitmap32& out) {
  // A file that cannot be loaded returns before ReadPictureMemoryToBitmap32 gets to clear out, so
  // it is cleared here as well.
  out.SetSize(0, 0);
  const TResult<std::vector<uint8_t>> bytes = LoadFile(path);
  if (!bytes) {
    PictureReadResult r;
    r.Error = bytes.Reason();
    return r;
  }
  return ReadPictureMemoryToBitmap32(bytes->data(), bytes->size(), HintsForFileName(path, widthHint, heightHint), out);
}

PictureFormat WriteFormatForFileName(const std::filesystem::path& path) {
  std::string e = LowerExt(path);
  if (e == ".jpg" || e == ".jpeg" || e == ".jpe" || e == ".jfif") return PictureFormat::Jpeg;
  if (e == ".png") return PictureFormat::Png;
  if (e == ".bmp") return PictureFormat::Bmp;
  if (e == ".tif" || e == ".tiff") return PictureFormat::Tiff;
  if (e == ".gif") return PictureFormat::Gif;
  return PictureFormat::Unknown;
}

// Throws on an empty or oversized picture and on formats that can be read but not written, such as
// Psd. The dpi is not passed on for GIF.
std::vector<uint8_t> EncodePicture(const TIEBitmap& bmp, PictureFormat format, int dpi) {
  if (bmp.Empty()) Fail("Empty picture");
  CheckPictureSize(bmp.Width(), bmp.Height());
  switch (format) {
    case PictureFormat::Jpeg: return EncodeJpeg(bmp, dpi, kJpegWriteQuality);
    case PictureFormat::Png: return EncodePng(bmp, dpi);
    case PictureFormat::Bmp: return EncodeBmp(bmp, dpi);
    case PictureFormat::Tiff: return EncodeTiff(bmp, dpi);
    case PictureFormat::Gif: return EncodeGif(bmp);
    default: Fail("Unsupported output format");
  }
}

namespace {

// The whole file of `encode`'s bytes in the format of the path's extension.
template <class Encode>
TStatus WriteEncodedFile(const std::filesystem::path& path, Encode encode) {
  // The extension is checked before any encoding work is done.
  PictureFormat f = WriteFormatForFileName(path);
  if (f == PictureFormat::Unknown) return TStatus::Failure("Unsupported output format");
  std::vector<uint8_t> bytes;
  try {
    bytes = encode(f);
  } catch (const std::exception& e) {
    // Returns before WriteFileAtomically is called, so a failed encoding does not touch a file
    // already at the path.
    return TStatus::Failure(e.what());
  }
  return WriteFileAtomically(path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::vector<uint8_t> EncodePicture32(const TBitmap32& bmp, PictureFormat format, int dpi) {
  // Formats other than JPEG go through a TIEBitmap and get their checks in EncodePicture; JPEG is
  // encoded straight from the 32-bit pixels, so the same two checks are repeated below.
  if (format != PictureFormat::Jpeg) return EncodePicture(Bitmap32ToIEBitmap(bmp), format, dpi);
  if (bmp.Empty()) Fail("Empty picture");
  CheckPictureSize(bmp.Width(), bmp.Height());
  return EncodeJpeg32(bmp, dpi, kJpegWriteQuality);
}

TStatus WritePictureFile(const TIEBitmap& bmp, const std::filesystem::path& path, int dpi) {
  return WriteEncodedFile(path, [&](PictureFormat f) { return EncodePicture(bmp, f, dpi); });
}

TStatus WritePictureFile(const TBitmap32& bmp, const std::filesystem::path& path, int dpi) {
  return WriteEncodedFile(path, [&](PictureFormat f) { return EncodePicture32(bmp, f, dpi); });
}

}  // namespace vx
