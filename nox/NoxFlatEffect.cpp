/*
 * Converts pixels between the two bitmap types and extends, mirrors, frames, shrinks and shadows
 * TBitmap32 images in place. The shadows share one path: RunShadow copies the bitmap into a
 * TIEBitmap, lets the picture layer work on it and converts the result back. The reflection is
 * built by FlatReflectRows in a taller work bitmap and then squeezed into the original. Routines
 * that allocate or draw catch standard exceptions and keep whatever was done up to that point.
 */
#include "nox/NoxFlatEffect.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/ImageProc.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace nox {

namespace {

inline uint8_t ClampAlpha(int v) { return vx::ClampByte(v); }

}  // namespace

void FlatIEToBitmap32(TBitmap32& Target, const TIEBitmap& Source) {
  try {
    const int w = Source.Width(), h = Source.Height();
    Target.SetSize(w, h);
    if (Target.Empty()) return;
    const bool grey = Source.PixelFormat() == vx::TIEPixelFormat::ie8g;
    const bool alpha = Source.HasAlphaChannel();
    // Each target row depends only on the source row of the same number, so the bands can be
    // processed in any order.
    vx::ForEachRowBand(0, h, w, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) {
        const uint8_t* s = Source.ScanLine(y);
        const uint8_t* a = alpha ? Source.AlphaLine(y) : nullptr;
        TColor32* d = Target.ScanLine(y);
        for (int x = 0; x < w; ++x) {
          uint32_t av = a ? a[x] : 255u;
          av += av < 255 ? 1 : 0;  // alpha plus one: 0 becomes 1, 255 stays
          uint32_t r, g, b;
          if (grey) {
            r = g = b = s[x];
          } else {
            // The 24-bit rows hold blue, green, red: pixel 2 is read from bytes 6, 7 and 8.
            b = s[3 * x];
            g = s[3 * x + 1];
            r = s[3 * x + 2];
          }
          d[x] = (av << 24) | (r << 16) | (g << 8) | b;
        }
      }
    });
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void FlatBitmap32ToIE(TIEBitmap& Target, const TBitmap32& Source) {
  try {
    if (Target.Empty() || Source.Empty()) return;
    // The alpha plane has to exist before the loop below writes through AlphaLine.
    Target.EnsureAlpha();
    // Only the area common to both bitmaps is written; target pixels beyond a smaller source keep
    // their values.
    const int w = std::min(Target.Width(), Source.Width()), h = std::min(Target.Height(), Source.Height());
    const bool grey = Target.PixelFormat() == vx::TIEPixelFormat::ie8g;
    vx::ForEachRowBand(0, h, w, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) {
        const TColor32* s = Source.ScanLine(y);
        uint8_t* d = Target.ScanLine(y);
        uint8_t* a = Target.AlphaLine(y);
        for (int x = 0; x < w; ++x) {
          TColor32 c = s[x];
          // The weights 77, 150 and 29 add up to 256, so white stays 255, and 128 rounds the shift
          // to nearest. Pure red gives (255 * 77 + 128) >> 8 = 77.
          if (grey) {
            // A colour drawn onto a grey picture keeps its luminance.
            d[x] = uint8_t((vx::RedComponent(c) * 77u + vx::GreenComponent(c) * 150u + vx::BlueComponent(c) * 29u +
                            128u) >> 8);
          } else {
            d[3 * x] = vx::BlueComponent(c);
            d[3 * x + 1] = vx::GreenComponent(c);
            d[3 * x + 2] = vx::RedComponent(c);
          }
          a[x] = vx::AlphaComponent(c);
        }
      }
    });
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void FlatExtendEdges(TBitmap32& Bitmap, TRect Outer, TRect Inner) {
  Outer = vx::IntersectRect(Outer, Bitmap.BoundsRect());
  Inner = vx::IntersectRect(Inner, Outer);
  if (Outer.IsEmpty() || Inner.IsEmpty()) return;
  // ir and ib are inclusive, the last column and row inside Inner. With Outer columns 0 to 10 (end
  // excluded) and Inner 3 to 7, columns 0 to 2 repeat column 3 and columns 7 to 9 repeat column 6.
  const int il = Inner.Left, ir = Inner.Right - 1, it = Inner.Top, ib = Inner.Bottom - 1;
  auto fillRow = [&](int y, int srcY) {
    TColor32* row = Bitmap.ScanLine(y);
    const TColor32* src = Bitmap.ScanLine(srcY);
    const TColor32 left = src[il], right = src[ir];
    for (int x = Outer.Left; x < il; ++x) row[x] = left;
    // Skipped for Inner's own rows, where source and destination would be the same memory, which
    // memcpy does not allow.
    if (y != srcY) std::memcpy(row + il, src + il, size_t(Inner.Width()) * sizeof(TColor32));
    for (int x = ir + 1; x < Outer.Right; ++x) row[x] = right;
  };
  // Rows above and below copy from Inner's first and last row, and only columns inside Inner are
  // read. Those pixels are never changed, so the three loops do not depend on their order.
  for (int y = Outer.Top; y < it; ++y) fillRow(y, it);
  for (int y = it; y <= ib; ++y) fillRow(y, y);
  for (int y = ib + 1; y < Outer.Bottom; ++y) fillRow(y, ib);
}

void FlatReflectRows(TBitmap32& Bitmap, const TRect& Rect, float Start, float Fade, float Depth, float Gap) {
  try {
    const int f = std::min(Rect.Height(), vx::RoundHalfEven(Depth));
    if (f <= 0 || Rect.IsEmpty()) return;
    const int startG = vx::RoundHalfEven(double(Start) * 255);
    // i climbs from the last row of Rect while j descends from Gap rows below it. With Gap 0 the
    // first target row is that last row itself, which is then faded in place.
    int i = Rect.Bottom - 1;
    int j = Rect.Bottom - 1 + vx::RoundHalfEven(Gap);
    const int w = Bitmap.Width(), h = Bitmap.Height();
    for (int count = 0; count < f; ++count, --i, ++j) {
      // The source row must lie in the bitmap as well as in Rect.
      if (i < Rect.Top || i >= Rect.Bottom || i < 0 || i >= h) continue;
      if (Rect.Left < 0 || Rect.Left >= w || j < 0 || j >= h) continue;
      // g is the amount taken off the alpha, growing with the distance from the edge. With Start
      // 0.2, Fade 1 and f = 10, row 5 gives 128 + 51 = 179, so alpha 255 drops to 76 and alpha 100
      // is clamped to 0.
      const int g = std::clamp(vx::RoundHalfEven(double(Fade) * count / f * 255) + startG, 0, 255);
      const TColor32* src = Bitmap.ScanLine(i);
      TColor32* dst = Bitmap.ScanLine(j);
      const int right = std::min(Rect.Right, w);
      for (int x = Rect.Left; x < right; ++x) {
        TColor32 c = src[x];
        dst[x] = vx::SetAlpha(c, ClampAlpha(int(vx::AlphaComponent(c)) - g));
      }
    }
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void FlatReflection(TBitmap32& Bitmap, float Gap, float Depth, float Fade, float Start) {
  if (Bitmap.Empty()) return;
  TBitmap32 work;
  try {
    const int w = Bitmap.Width(), H = Bitmap.Height();
    // For H = 100, Gap 0.1 and Depth 0.5 the work bitmap gets 60 extra rows; its 160 rows are
    // later squeezed back into 100.
    const int extra = vx::RoundHalfEven(double(H) * Gap + double(H) * Depth);
    const int64_t wh = int64_t(H) + extra;
    // The sum is formed in 64 bits so it cannot wrap before this test; a height out of range
    // leaves the bitmap untouched.
    if (wh <= 0 || wh > vx::kMaxProcSide) return;
    work.SetSize(w, int(wh));
    for (int y = 0; y < std::min(H, int(wh)); ++y)
      std::memcpy(work.ScanLine(y), Bitmap.ScanLine(y), size_t(w) * sizeof(TColor32));
    FlatReflectRows(work, TRect{0, 0, w, H}, Start, Fade, float(H) * Depth, float(H) * Gap);
    // The final stretch draws from work, so work needs the drawing settings of the bitmap it
    // stands for.
    work.AssignDrawProperties(Bitmap);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
  try {
    // The original pixels are already in work; clearing keeps them from showing through where the
    // squeezed image is translucent.
    Bitmap.Clear(0);
    if (!work.Empty()) Bitmap.Draw(Bitmap.BoundsRect(), work.BoundsRect(), work);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void FlatFrameBorder(TBitmap32& Bitmap, const TRect& Inner, const TRect& Widths, int Transparency, TColor32 Color) {
  try {
    if (Bitmap.Empty()) return;
    // The alpha carried by Color is replaced: Transparency 127 gives alpha 128.
    const TColor32 c = vx::SetAlpha(Color, ClampAlpha(255 - Transparency));
    const int64_t l = Inner.Left, t = Inner.Top, r = Inner.Right, b = Inner.Bottom;
    // The top and bottom bands include the corners, while the side bands span only t to b, so no
    // pixel is blended twice. With Inner 10 to 20 both ways and all widths 2, the top band covers
    // x 8 to 22 and y 8 to 10, the left band x 8 to 10 and y 10 to 20.
    const int64_t bands[4][4] = {{l - Widths.Left, t - Widths.Top, r + Widths.Right, t},
                                 {l - Widths.Left, t, l, b},
                                 {r, t, r + Widths.Right, b},
                                 {l - Widths.Left, b, r + Widths.Right, b + Widths.Bottom}};
    const TRect clip = Bitmap.ClipRect();
    for (const auto& band : bands) {
      const int x1 = int(std::max<int64_t>(band[0], clip.Left)), y1 = int(std::max<int64_t>(band[1], clip.Top));
      const int x2 = int(std::min<int64_t>(band[2], clip.Right)), y2 = int(std::min<int64_t>(band[3], clip.Bottom));
      for (int y = y1; y < y2; ++y) {
        TColor32* row = Bitmap.ScanLine(y);
        for (int x = x1; x < x2; ++x) row[x] = vx::BlendRegEx(c, row[x], 255);
      }
    }
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void FlatShrinkIntoFrame(TBitmap32& Bitmap, const TFloatRect& Margins, TColor32 Color, int Transparency) {
  if (Bitmap.Empty()) return;
  // All four margins scale with the smaller side, so equal fractions give equal borders: 0.1 on a
  // 200 by 100 bitmap is 10 pixels on every side.
  const int w = Bitmap.Width(), h = Bitmap.Height(), s = std::min(w, h);
  const int ml = vx::RoundHalfEven(Margins.Left * s), mt = vx::RoundHalfEven(Margins.Top * s);
  const int mr = vx::RoundHalfEven(Margins.Right * s), mb = vx::RoundHalfEven(Margins.Bottom * s);
  try {
    // The copy is taken before Clear erases the image; if it throws, the bitmap is still
    // unchanged.
    TBitmap32 copy(Bitmap);
    Bitmap.Clear(vx::SetAlpha(Color, ClampAlpha(255 - Transparency)));
    Bitmap.Draw(TRect{ml, mt, w - mr, h - mb}, copy.BoundsRect(), copy);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

namespace {

// The shadows' common preparation: the bitmap as a 24-bit picture with its
// alpha, the offset and radius in pixels; the operation; the result back.
template <class Op>
void RunShadow(TBitmap32& Bitmap, TFloatPoint Offset, bool Relative, float Radius, Op op) {
  if (Bitmap.Empty()) return;
  try {
    TIEBitmap ie(Bitmap.Width(), Bitmap.Height(), vx::TIEPixelFormat::ie24RGB);
    FlatBitmap32ToIE(ie, Bitmap);
    double ox = Offset.X, oy = Offset.Y, radius = Radius;
    // Scaling is done in double and the offset is rounded only afterwards, since a fraction such
    // as 0.05 would round to 0 first; on a 200 by 100 bitmap it becomes 5 pixels.
    if (Relative) {
      const double s = std::min(Bitmap.Width(), Bitmap.Height());
      ox *= s;
      oy *= s;
      radius *= s;
    }
    vx::TImageEnProc proc(&ie);
    op(proc, vx::RoundHalfEven(ox), vx::RoundHalfEven(oy), radius);
    // The operation changed ie in place, possibly its size too; this conversion resizes Bitmap to
    // match.
    FlatIEToBitmap32(Bitmap, ie);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

}  // namespace

void FlatSoftShadow(TBitmap32& Bitmap, TColor32 Color, TFloatPoint Offset, bool Relative, float Transparency,
                    float Radius) {
  const uint32_t win = vx::Color32ToWinColor(Color);
  // The shadow core takes a percentage of strength, so Transparency 0.25 becomes 100 - 25 = 75.
  const int intensity = 100 - vx::Trunc(double(Transparency) * 100);
  RunShadow(Bitmap, Offset, Relative, Radius, [&](vx::TImageEnProc& proc, int ox, int oy, double radius) {
    // Relative serves twice: RunShadow scales by it, and here it tells the core whether to enlarge
    // the picture for the shadow.
    proc.AddSoftShadow(ox, oy, intensity, win, Relative, radius);
  });
}

void FlatInnerShadow(TBitmap32& Bitmap, TColor32 Color, TFloatPoint Offset, bool Relative, float Radius) {
  const uint32_t win = vx::Color32ToWinColor(Color);
  RunShadow(Bitmap, Offset, Relative, Radius, [&](vx::TImageEnProc& proc, int ox, int oy, double radius) {
    proc.AddInnerShadow(ox, oy, win, radius);
  });
}

}  // namespace nox
