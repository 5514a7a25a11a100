/*
 * Helpers around TBitmap32: fitting rectangles to an aspect ratio, converting to and from
 * TIEBitmap, loading, saving, resizing and colour correction. Both loaders pass the reader's
 * result through TakeResult, which sets the draw mode and turns the outcome into a TStatus. Both
 * ResizeBitmap32 forms take their target size from FitRectToAspect when the aspect is kept. Null
 * bitmaps are turned away at the start of the functions that take pointers, and standard
 * exceptions from reading or writing become failure statuses.
 */
#include "platform/ImageHelpers.h"

#include <exception>
#include <system_error>

#include "platform/ImageProc.h"
#include "platform/PictureFile.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

std::string FileNameWithoutExt(std::string_view path) {
  // The folder is cut off first, so a dot in a folder name does not count. Only the last extension
  // goes: "a.tar.gz" gives "a.tar", and ".eff" gives an empty name.
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

void FitRectToAspect(const TRect& r, int w, int h, TRect& out, int vAlign, int hAlign) {
  // A size without a usable aspect ratio takes the whole rectangle.
  if (w < 1 || h < 1) {
    out = r;
    return;
  }
  const int rw = r.Width(), rh = r.Height();
  const double a = double(w) / double(h);
  // rw / rh with a zero height is +inf (or NaN for 0 / 0): never below a.
  const bool wider = rh > 0 && a > double(rw) / double(rh);
  int ow, oh, left, top;
  // The result lies inside r. A 200 x 100 picture in a 100 x 100 rectangle at the origin has a = 2
  // > 1, so it keeps width 100, gets height 50 and is centred at top 25.
  if (wider) {
    ow = rw;
    oh = RoundHalfEven(rw / a);
    left = r.Left;
    top = RoundHalfEven((rh - oh) / 2.0 + r.Top);
  } else {
    ow = RoundHalfEven(double(rh) * w / h);
    oh = rh;
    left = RoundHalfEven(r.Left + (rw - ow) / 2.0);
    top = r.Top;
  }
  // Alignment values other than start and end keep the centred position. Only the axis with spare
  // room moves: when ow equals rw, both horizontal settings give r.Left.
  if (hAlign == kAlignStart) left = r.Left;
  else if (hAlign == kAlignEnd) left = r.Right - ow;
  if (vAlign == kAlignStart) top = r.Top;
  else if (vAlign == kAlignEnd) top = r.Bottom - oh;
  // Written last, so out may be the same object as r.
  out = TRect{left, top, left + ow, top + oh};
}

TRect FitRectToAspect(const TRect& r, int w, int h, int vAlign, int hAlign) {
  TRect out;
  FitRectToAspect(r, w, h, out, vAlign, hAlign);
  return out;
}

void FitFloatRectToAspect(const TFloatRect& r, double w, double h, TFloatRect& out, int vAlign, int hAlign) {
  // The same fit without rounding. Sizes between 0 and 1 also count as unusable here.
  if (w < 1 || h < 1) {
    out = r;
    return;
  }
  const double rw = r.Width(), rh = r.Height();
  const double a = w / h;
  const bool wider = rh > 0 && a > rw / rh;
  double ow, oh, left, top;
  if (wider) {
    ow = rw;
    oh = rw / a;
    left = r.Left;
    top = (rh - oh) / 2.0 + r.Top;
  } else {
    ow = rh * w / h;
    oh = rh;
    left = r.Left + (rw - ow) / 2.0;
    top = r.Top;
  }
  if (hAlign == kAlignStart) left = r.Left;
  else if (hAlign == kAlignEnd) left = r.Right - ow;
  if (vAlign == kAlignStart) top = r.Top;
  else if (vAlign == kAlignEnd) top = r.Bottom - oh;
  out = TFloatRect{left, top, left + ow, top + oh};
}

void CenterRectToAspect(const TRect& r, int w, int h, TRect& out) {
  if (w < 1 || h < 1) {
    out = r;
    return;
  }
  const int rw = r.Width(), rh = r.Height();
  const double a = double(w) / double(h);
  // A zero height makes rw / rh infinite (or NaN): the second branch.
  const bool wider = rh > 0 && a >= double(rw) / double(rh);
  // The reverse of FitRectToAspect: the result covers r and may stick out evenly on both sides.
  // For a 200 x 100 picture and a 100 x 100 rectangle at the origin, the width becomes 200 and
  // left -50, giving -50..150.
  if (wider) {
    int ow = RoundHalfEven(rh * a);
    int left = RoundHalfEven(r.Left + (rw - ow) / 2.0);
    out = TRect{left, r.Top, left + ow, r.Bottom};
  } else {
    int oh = RoundHalfEven(rw / a);
    int top = RoundHalfEven(r.Top + (rh - oh) / 2.0);
    out = TRect{r.Left, top, r.Right, top + oh};
  }
}

TRect CenterRectToAspect(const TRect& r, int w, int h) {
  TRect out;
  CenterRectToAspect(r, w, h, out);
  return out;
}

// ------------------------------------------------------------ conversions

void Bitmap32ToIEBitmap(const TBitmap32* src, TIEBitmap* dst) {
  if (!src || !dst) return;
  const int w = src->Width(), h = src->Height();
  const int dx = dst->DpiX, dy = dst->DpiY;
  dst->Allocate(w, h, TIEPixelFormat::ie24RGB);
  dst->DpiX = dx;
  dst->DpiY = dy;
  if (w <= 0 || h <= 0) return;
  // Allocate dropped the alpha plane, and AlphaLine needs it in place. It must be created before
  // the bands start, since they all write into it.
  dst->EnsureAlpha();
  // Each band writes only its own rows lo to hi - 1, so bands do not touch each other's pixels.
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      const TColor32* s = src->ScanLine(y);
      uint8_t* o = dst->ScanLine(y);
      uint8_t* a = dst->AlphaLine(y);
      for (int x = 0; x < w; ++x) {
        const TColor32 c = s[x];
        // The low byte is blue: $80112233 is stored as $33, $22, $11, with $80 in the alpha plane.
        o[3 * x] = uint8_t(c);
        o[3 * x + 1] = uint8_t(c >> 8);
        o[3 * x + 2] = uint8_t(c >> 16);
        a[x] = uint8_t(c >> 24);
      }
    }
  });
}

TIEBitmap Bitmap32ToIEBitmap(const TBitmap32& src) {
  TIEBitmap out;
  Bitmap32ToIEBitmap(&src, &out);
  return out;
}

void IEBitmapToBitmap32(const TIEBitmap* src, TBitmap32* dst) {
  if (!src || !dst) return;
  CopyIEBitmapToBitmap32(*src, *dst);
}

// ---------------------------------------------------------------- loading

namespace {

// The outcome of a read into bmp: its status, and the draw mode.
TStatus TakeResult(TBitmap32* bmp, const PictureReadResult& r) {
  if (!r.Ok()) {
    // A known format that failed reports the reader's own message and leaves the draw mode alone;
    // an unknown one gets the fixed text.
    if (!r.FormatUnknown) return TStatus::Failure(std::string(kLoadErrPrefix) + r.Error);
    bmp->DrawMode = TDrawMode::dmBlend;
    return TStatus::Failure(kLoadErrInvalidFormat);
  }
  bmp->DrawMode = TDrawMode::dmBlend;
  // A read that reports success but yields no pixels still counts as an invalid format.
  if (bmp->Empty()) return TStatus::Failure(kLoadErrInvalidFormat);
  return {};
}

}  // namespace

TStatus LoadPictureToBitmap32(TBitmap32* bmp, const std::filesystem::path& fileName, int widthHint, int heightHint) {
  if (!bmp) return TStatus::Failure(kLoadErrNilBitmap);
  std::error_code ec;
  // With the error code overload exists does not throw, so a path that cannot be examined is
  // reported as not found.
  if (fileName.empty() || !std::filesystem::exists(fileName, ec)) return TStatus::Failure(kLoadErrFileNotFound);
  // Emptied only after the checks above: a missing file leaves the old picture in place, while a
  // failed read does not.
  bmp->SetSize(0, 0);
  try {
    return TakeResult(bmp, ReadPictureFileToBitmap32(fileName, widthHint, heightHint, *bmp));
  } catch (const std::exception& e) {
    return TStatus::Failure(std::string(kLoadErrPrefix) + e.what());
  }
}

TStatus LoadPictureToBitmap32(TBitmap32* bmp, const uint8_t* data, size_t size, int widthHint, int heightHint) {
  if (!bmp) return TStatus::Failure(kLoadErrNilBitmap);
  // An empty buffer is reported with the same text as a missing file.
  if (!data || size == 0) return TStatus::Failure(kLoadErrFileNotFound);
  bmp->SetSize(0, 0);
  try {
    PictureReadHints hints;
    hints.Width = widthHint;
    hints.Height = heightHint;
    return TakeResult(bmp, ReadPictureMemoryToBitmap32(data, size, hints, *bmp));
  } catch (const std::exception& e) {
    return TStatus::Failure(std::string(kLoadErrPrefix) + e.what());
  }
}

TStatus SaveBitmap32ToFile(const TBitmap32* bmp, const std::filesystem::path& fileName, int dpi) {
  if (!bmp || bmp->Empty()) return TStatus::Failure("Empty picture");
  try {
    return WritePictureFile(*bmp, fileName, dpi == -1 ? -1 : dpi);
  } catch (const std::exception& e) {
    // Memory that could not be had on the way is the write's failure.
    return TStatus::Failure(e.what());
  }
}

// --------------------------------------------------------------- resizing

bool ResizeBitmap32(TBitmap32* bmp, int w, int h, bool keepAspect) {
  if (!bmp) return false;
  if (bmp->Width() == w && bmp->Height() == h) return true;
  // SetSize below gives up the old pixels, so the copy becomes the source of the drawing.
  TBitmap32 copy(*bmp);
  copy.Resampler = TResamplerKind::rkLinear;
  if (keepAspect) {
    // w and h are now a box to fit into: 400 x 200 in a 100 x 100 box becomes 100 x 50. Only the
    // size of the fit is used.
    TRect fit = FitRectToAspect(TRect{0, 0, w, h}, copy.Width(), copy.Height(), kAlignCenter, kAlignCenter);
    w = fit.Width();
    h = fit.Height();
  }
  bmp->SetSize(w, h);
  if (!copy.Empty() && !bmp->Empty()) bmp->Draw(bmp->BoundsRect(), copy.BoundsRect(), copy);
  // True means that there was a bitmap to work on; with an empty source or target nothing is
  // drawn.
  return true;
}

bool ResizeBitmap32(const TBitmap32* src, TBitmap32* dst, int w, bool keepAspect, int h) {
  if (!src || !dst) return false;
  // Sizing dst would destroy the source when both are one bitmap, so the in-place form with its
  // own copy takes over. That form always resamples linearly, while this one keeps the resampler
  // of src.
  if (src == dst) return ResizeBitmap32(dst, w, h, keepAspect);
  if (src->Width() == w && src->Height() == h) {
    dst->Assign(*src);
    return true;
  }
  if (keepAspect) {
    TRect fit = FitRectToAspect(TRect{0, 0, w, h}, src->Width(), src->Height(), kAlignCenter, kAlignCenter);
    w = fit.Width();
    h = fit.Height();
  }
  dst->Resampler = src->Resampler;
  dst->SetSize(w, h);
  // Starts from fully transparent pixels, so old content cannot show through a source that blends.
  dst->Clear(0);
  if (!src->Empty() && !dst->Empty()) dst->Draw(dst->BoundsRect(), src->BoundsRect(), *src);
  return true;
}

// -------------------------------------------------------------- correction

void AdjustBCS32(TBitmap32* bmp, int brightness, int contrast, int saturation) {
  if (!bmp || bmp->Empty()) return;
  AdjustBrightnessContrastSaturation32(*bmp, brightness, contrast, saturation);
  // The adjusted picture is set to blend; a null or empty one returned above with its mode
  // unchanged.
  bmp->DrawMode = TDrawMode::dmBlend;
}

}  // namespace vx
