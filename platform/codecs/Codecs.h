// Internal interface of the picture codecs behind platform/PictureFile.h.
// Every decoder reads a byte range, checks each length and offset, and
// throws PictureError with a short English reason on bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/IEBitmap.h"
#include "platform/PictureFile.h"

namespace vx::codecs {

[[noreturn]] inline void Fail(const std::string& why) { throw PictureError(why); }

// Refuses sizes of 0, above kMaxPictureSide a side or above kMaxPictureBytes
// as a 32-bit image.
void CheckPictureSize(int64_t w, int64_t h);

// A bounds-checked little/big-endian reader over a byte range.
class ByteReader {
 public:
  ByteReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  size_t Size() const { return n_; }
  size_t Pos() const { return p_; }
  size_t Left() const { return n_ - p_; }
  const uint8_t* Data() const { return d_; }
  const uint8_t* Here() const { return d_ + p_; }
  void Seek(size_t p) {
    if (p > n_) Fail("Truncated file");
    p_ = p;
  }
  void Skip(size_t k) {
    if (k > Left()) Fail("Truncated file");
    p_ += k;
  }
  bool Has(size_t k) const { return k <= Left(); }
  const uint8_t* Take(size_t k) {
    if (k > Left()) Fail("Truncated file");
    const uint8_t* r = d_ + p_;
    p_ += k;
    return r;
  }
  uint8_t U8() { return *Take(1); }
  uint16_t U16LE() { const uint8_t* b = Take(2); return uint16_t(b[0] | (b[1] << 8)); }
  uint16_t U16BE() { const uint8_t* b = Take(2); return uint16_t((b[0] << 8) | b[1]); }
  uint32_t U32LE() {
    const uint8_t* b = Take(4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  }
  uint32_t U32BE() {
    const uint8_t* b = Take(4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
  }
  int32_t I32LE() { return int32_t(U32LE()); }
  int16_t I16LE() { return int16_t(U16LE()); }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t p_ = 0;
};

inline uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t BE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Drops an alpha plane that is 255 everywhere.
void DropOpaqueAlpha(TIEBitmap& bmp);
// True when the alpha plane exists and has a value below 255.
bool HasTransparency(const TIEBitmap& bmp);
// Applies an EXIF orientation (1..8) to the picture and its alpha plane.
void ApplyExifOrientation(TIEBitmap& bmp, int orientation);
// The EXIF orientation tag of an APP1 "Exif\0\0" payload; 0 when absent or
// malformed.
int ParseExifOrientation(const uint8_t* data, size_t size);

// Decoders (throw PictureError).
TIEBitmap DecodeJpeg(const uint8_t* d, size_t n, const PictureReadHints& hints);
// Decodes a plain (3-component, not turned) JPEG straight into out and
// returns true; returns false, with out untouched, when the picture needs
// the 24-bit path (grey, CMYK, an EXIF orientation).
bool DecodeJpegDirect32(const uint8_t* d, size_t n, const PictureReadHints& hints, TBitmap32& out);
TIEBitmap DecodePng(const uint8_t* d, size_t n);
TIEBitmap DecodeBmp(const uint8_t* d, size_t n);
// A DIB without file header (BITMAPINFOHEADER onwards); icoMask: the height
// is doubled and an AND mask follows the colour bits.
TIEBitmap DecodeDib(const uint8_t* d, size_t n, size_t bitsOffset, bool icoMask);
TIEBitmap DecodeTiff(const uint8_t* d, size_t n);
TIEBitmap DecodeGif(const uint8_t* d, size_t n);
TIEBitmap DecodeIco(const uint8_t* d, size_t n);
TIEBitmap DecodePcx(const uint8_t* d, size_t n);
TIEBitmap DecodeDcx(const uint8_t* d, size_t n);
TIEBitmap DecodeTga(const uint8_t* d, size_t n);
TIEBitmap DecodePnm(const uint8_t* d, size_t n);
TIEBitmap DecodeWbmp(const uint8_t* d, size_t n);
TIEBitmap DecodeJpeg2000(const uint8_t* d, size_t n);
TIEBitmap DecodePsd(const uint8_t* d, size_t n);
TIEBitmap DecodeDicom(const uint8_t* d, size_t n);
TIEBitmap DecodeRaw(const uint8_t* d, size_t n);
// WMF through libwmf; when libwmf refuses the file (or has no fonts to
// start with) our own renderer below reads it instead.
TIEBitmap DecodeWmf(const uint8_t* d, size_t n, int widthHint, int heightHint);
// libwmf alone, run in the helper program beside the executable under a
// deadline (WmfHelper.cpp); throws PictureError when it refuses the file,
// when a bitmap record does not hold ("Invalid metafile bitmap"), when the
// helper is missing ("Metafile library unavailable") and at the deadline
// ("Metafile too complex").
TIEBitmap DecodeWmfLibrary(const uint8_t* d, size_t n, int widthHint, int heightHint);
// The same in this process, with no deadline: only the helper calls it.
TIEBitmap DecodeWmfLibraryHere(const uint8_t* d, size_t n, int widthHint, int heightHint);
// Every bitmap record of the metafile has a bitmap header its record can
// hold (the checks libwmf's own reader lacks).
bool WmfBitmapRecordsHold(const uint8_t* d, size_t n);
// The helper program's work: one request read from the socket `in`, its
// answer sent on the socket `out`; the exit status of the helper.
int RunWmfHelper(int in, int out);
// The helper's file name, in the folder of the running executable.
inline constexpr const char* kWmfHelperName = "velvix-wmf";
// How long one metafile may take inside libwmf.
constexpr int kWmfDeadlineMs = 5000;
// Our own renderer alone (also used for EMF, see DecodeEmf).
TIEBitmap DecodeWmfOwn(const uint8_t* d, size_t n, int widthHint, int heightHint);
TIEBitmap DecodeEmf(const uint8_t* d, size_t n, int widthHint, int heightHint);

// Signature checks used by detection.
bool LooksLikeTga(const uint8_t* d, size_t n);
bool LooksLikeWbmp(const uint8_t* d, size_t n, bool exactLength);
bool LooksLikeWmf(const uint8_t* d, size_t n);
bool LooksLikeEmf(const uint8_t* d, size_t n);

// Encoders (throw PictureError).
std::vector<uint8_t> EncodeJpeg(const TIEBitmap& bmp, int dpi, int quality);
// The same file from a 32-bit bitmap's rows as they stand (alpha dropped),
// without a 24-bit copy.
std::vector<uint8_t> EncodeJpeg32(const TBitmap32& bmp, int dpi, int quality);
std::vector<uint8_t> EncodePng(const TIEBitmap& bmp, int dpi);
std::vector<uint8_t> EncodeBmp(const TIEBitmap& bmp, int dpi);
std::vector<uint8_t> EncodeTiff(const TIEBitmap& bmp, int dpi);
std::vector<uint8_t> EncodeGif(const TIEBitmap& bmp);

// Metafile size in pixels when neither hint applies: the picture's own
// size, with the longer side limited to this.
constexpr int kMetafileDefaultMaxSide = 4096;
// The rendered size of a metafile of natural size nw x nh under the hints.
void MetafileTargetSize(double nw, double nh, int widthHint, int heightHint, int& w, int& h);

}  // namespace vx::codecs
