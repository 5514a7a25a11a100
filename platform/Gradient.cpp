/*
 * Resolves gradient colours, turns them into a 256-entry ramp, and maps each pixel of a small
 * pattern bitmap to an entry of that ramp. TGradient wraps these steps: a setter stores its value
 * and calls UpdatePattern, which rebuilds ramp_ and pattern_ and then reports through
 * OnInvalidate. While the object is loading or updateCount_ is above 0, a rebuild is only noted in
 * updatePended_, and EndUpdate or Loaded carries it out later. PaintTo and CopyPatternTo read the
 * finished pattern and do nothing while dirty_ is set.
 */
#include "platform/Gradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Rounding.h"

namespace vx {

uint32_t SysColorValue(int index) {
  switch (index) {
    case 0: return 0x00C8C8C8;   // scroll bar
    case 1: return 0x00000000;   // background (desktop)
    case COLOR_ACTIVECAPTION: return 0x00D1B499;
    case 3: return 0x00DBCDBF;   // inactive caption
    case 4: return 0x00F0F0F0;   // menu
    case 5: return 0x00FFFFFF;   // window
    case 6: return 0x00646464;   // window frame
    case 7: return 0x00000000;   // menu text
    case 8: return 0x00000000;   // window text
    case 9: return 0x00000000;   // caption text
    case 10: return 0x00B4B4B4;  // active border
    case 11: return 0x00FCF7F4;  // inactive border
    case 12: return 0x00ABABAB;  // application workspace
    case 13: return 0x00FF9933;  // highlight
    case 14: return 0x00FFFFFF;  // highlight text
    case 15: return 0x00F0F0F0;  // button face
    case 16: return 0x00A0A0A0;  // button shadow
    case 17: return 0x006D6D6D;  // grey text
    case 18: return 0x00000000;  // button text
    case 19: return 0x00000000;  // inactive caption text
    case 20: return 0x00FFFFFF;  // button highlight
    case COLOR_GRADIENTACTIVECAPTION: return 0x00EAD1B9;
    case 28: return 0x00F2E4D7;  // gradient end of the inactive caption
    default: return 0x00000000;
  }
}

uint32_t ColorToRGB(uint32_t color) {
  // The high byte must be exactly $80 to name a system colour; any other high byte is simply
  // dropped. For example $8000000F gives index 15 and so $F0F0F0.
  if ((color & 0xFF000000u) == 0x80000000u) return SysColorValue(int(color & 0xFFu));
  return color & 0x00FFFFFFu;
}

TGradientColors BuildGradientRamp(uint32_t colorBegin, uint32_t colorEnd, int shift, int rotation, bool reverse) {
  uint32_t a = ColorToRGB(colorBegin), b = ColorToRGB(colorEnd);
  // The swap comes first, so shift and rotation act on the reversed pair.
  if (reverse) std::swap(a, b);
  shift = std::clamp(shift, -100, 100);
  rotation = std::clamp(rotation, -100, 100);
  // Channels in the order red, green, blue.
  int from[3] = {int(a & 0xFF), int((a >> 8) & 0xFF), int((a >> 16) & 0xFF)};
  int to[3] = {int(b & 0xFF), int((b >> 8) & 0xFF), int((b >> 16) & 0xFF)};
  int d[3];
  // A positive shift moves the start towards the end colour, a negative one moves the end towards
  // the start. For a channel running from 0 to 200, shift 50 gives 100 to 200 and shift -50 gives
  // 0 to 100. At 100 or -100 both ends meet, d is 0 and the ramp is one flat colour.
  for (int k = 0; k < 3; ++k) {
    if (shift > 0)
      from[k] = from[k] + MulDiv(to[k] - from[k], shift, 100);
    else if (shift < 0)
      to[k] = to[k] + MulDiv(to[k] - from[k], shift, 100);
    d[k] = to[k] - from[k];
  }
  const int r = MulDiv(255, rotation, 100);
  TGradientColors ramp{};
  for (int i = 0; i < 256; ++i) {
    int c[3];
    for (int k = 0; k < 3; ++k) {
      // Without rotation the ramp runs straight from one end to the other. This case must stay
      // separate: with r = 0 the next branch would divide by 255 - m = 0 at i = 255.
      if (r == 0) {
        c[k] = from[k] + (i * d[k]) / 255;
      } else if (r > 0) {
        // The ramp climbs to the end colour at index m and returns to the start colour at 255.
        // Rotation 20 gives r = 51 and m = 204: entry 0 is from, 204 is to, 255 is from again.
        // With rotation 100, m is 0, but then i < m is never true and nothing is divided by it.
        const int m = 255 - r;
        c[k] = i < m ? from[k] + (i * d[k]) / m : from[k] + ((255 - i) * d[k]) / (255 - m);
      } else {
        // The mirror case: the ramp starts at the end colour, falls to the start colour at index n
        // and climbs back. Rotation -20 gives n = 51. With n = 255 the first formula covers every
        // i, so 255 - n = 0 is never a divisor.
        const int n = -r;
        c[k] = i <= n ? to[k] - (i * d[k]) / n : to[k] - ((255 - i) * d[k]) / (255 - n);
      }
    }
    TRGBQuad& q = ramp[size_t(i)];
    q.rgbRed = ClampByte(c[0]);
    q.rgbGreen = ClampByte(c[1]);
    q.rgbBlue = ClampByte(c[2]);
    q.rgbReserved = 0;
  }
  return ramp;
}

// A width of 0 tells RenderGradientPattern and UpdatePattern that a style has no fixed geometry.
// The sizes fit the formulas of GradientPatternIndex, so change both together.
TPatternSize GradientPatternSize(TGradientStyle style) {
  switch (style) {
    case gsRadialC: return {362, 362};
    case gsRadialT:
    case gsRadialB: return {362, 181};
    case gsRadialL:
    case gsRadialR: return {181, 362};
    case gsRadialTL:
    case gsRadialTR:
    case gsRadialBL:
    case gsRadialBR: return {181, 181};
    case gsLinearH: return {256, 1};
    case gsLinearV: return {1, 256};
    case gsReflectedH: return {1, 512};
    case gsReflectedV: return {512, 1};
    case gsDiagonalLF:
    case gsDiagonalLB: return {128, 129};
    case gsDiagonalRF:
    case gsDiagonalRB: return {256, 256};
    case gsArrowL:
    case gsArrowR: return {129, 256};
    case gsArrowU:
    case gsArrowD: return {256, 129};
    case gsDiamond:
    case gsButterfly: return {256, 256};
    default: return {0, 0};
  }
}

namespace {

// Distance from the centre line pair of a 362-pixel axis: the two middle
// pixels 180 and 181 are both at distance 0, the quadrants mirror.
inline int Mirrored(int v) { return v <= 180 ? 180 - v : v - 181; }

// The farthest corner of a radial pattern has dx = dy = 180, a distance of 254.56. Rounded makes
// that 255, the last ramp entry; Truncated stops at 254.
inline int Radial(int dx, int dy, TRadialDistance rule) {
  const double d = std::sqrt(double(dx * dx + dy * dy));
  return rule == TRadialDistance::Rounded ? RoundHalfEven(d) : std::min(Trunc(d), 254);
}

}  // namespace

int GradientPatternIndex(TGradientStyle style, int x, int y, TRadialDistance radial) {
  int v;
  switch (style) {
    case gsRadialC: v = Radial(Mirrored(x), Mirrored(y), radial); break;
    case gsRadialT: v = Radial(Mirrored(x), y, radial); break;
    case gsRadialB: v = Radial(Mirrored(x), 180 - y, radial); break;
    case gsRadialL: v = Radial(x, Mirrored(y), radial); break;
    case gsRadialR: v = Radial(180 - x, Mirrored(y), radial); break;
    case gsRadialTL: v = Radial(x, y, radial); break;
    case gsRadialTR: v = Radial(180 - x, y, radial); break;
    case gsRadialBL: v = Radial(x, 180 - y, radial); break;
    case gsRadialBR: v = Radial(180 - x, 180 - y, radial); break;
    case gsLinearH: v = x; break;
    case gsLinearV: v = y; break;
    // The two middle lines, 255 and 256, both give 0 and the outer edges give 255. gsReflectedH
    // varies down y, whereas gsLinearH varies along x.
    case gsReflectedH: v = y < 256 ? 255 - y : y - 256; break;
    case gsReflectedV: v = x < 256 ? 255 - x : x - 256; break;
    case gsDiagonalLF: v = x + y; break;
    case gsDiagonalLB: v = y - x + 127; break;
    case gsDiagonalRF: v = x + y > 254 ? x + y - 255 : 255 - x - y; break;
    case gsDiagonalRB: v = y < x ? x - y : y - x; break;
    case gsArrowL: v = y < 128 ? 255 - y - x : y - x; break;
    case gsArrowR: v = y < 128 ? x - y + 127 : x + y - 128; break;
    case gsArrowU: v = x < 128 ? 255 - y - x : x - y; break;
    case gsArrowD: v = x < 128 ? y - x + 127 : y + x - 128; break;
    case gsDiamond:
      // Each quadrant has its own formula: the corners give 255 and the four middle pixels 1, so
      // (0, 0) is 255 and (127, 127) is 1.
      if (y < 128)
        v = x < 128 ? 255 - y - x : x - y;
      else
        v = x < 128 ? y - x : y + x - 255;
      break;
    case gsButterfly:
      // High at the middle of the top and bottom edges, low at the middle of the left and right
      // ones: (127, 0) gives 255, (0, 128) gives 0 and the corner (0, 0) gives 128.
      if (y < 128)
        v = x < 128 ? x - y + 128 : 383 - y - x;
      else
        v = x < 128 ? x + y - 128 : y - x + 128;
      break;
    default: v = 0; break;
  }
  // Pixels inside the pattern already land in 0..255; the clamp keeps the result usable as a ramp
  // index for coordinates outside it.
  return std::clamp(v, 0, 255);
}

bool RenderGradientPattern(TGradientStyle style, const TGradientColors& ramp, TBitmap32& pattern) {
  TPatternSize sz = GradientPatternSize(style);
  if (sz.Width == 0) return false;
  // Converting the ramp once leaves only a table lookup for each pixel.
  TColor32 lut[256];
  for (int i = 0; i < 256; ++i) {
    const TRGBQuad& q = ramp[size_t(i)];
    lut[i] = Color32(q.rgbRed, q.rgbGreen, q.rgbBlue, 255);
  }
  pattern.SetSize(sz.Width, sz.Height);
  for (int y = 0; y < sz.Height; ++y) {
    TColor32* row = pattern.ScanLine(y);
    for (int x = 0; x < sz.Width; ++x) row[x] = lut[GradientPatternIndex(style, x, y)];
  }
  return true;
}

// ---------------------------------------------------------------------------

TGradient::TGradient() { UpdatePattern(); }

void TGradient::SetColorBegin(uint32_t c) {
  if (c == colorBegin_) return;
  colorBegin_ = c;
  // A colour set by hand ends the use of system colours; setting the value already held returns
  // above and leaves the flag as it is.
  useSysColors_ = false;
  UpdatePattern();
}

void TGradient::SetColorEnd(uint32_t c) {
  if (c == colorEnd_) return;
  colorEnd_ = c;
  useSysColors_ = false;
  UpdatePattern();
}

void TGradient::SetUseSysColors(bool v) {
  if (v == useSysColors_) return;
  useSysColors_ = v;
  // Switching off only clears the flag; the colours stay as they are.
  if (v) TakeSysColors();
}

void TGradient::TakeSysColors() {
  // The update counter joins both colour changes into at most one rebuild. The setters clear
  // useSysColors_, so it is set again after them, yet before EndUpdate, whose OnInvalidate handler
  // may read it. What is stored are the colour names, resolved anew at each rebuild.
  BeginUpdate();
  SetColorBegin(0x80000000u | COLOR_ACTIVECAPTION);
  SetColorEnd(0x80000000u | COLOR_GRADIENTACTIVECAPTION);
  useSysColors_ = true;
  EndUpdate();
}

void TGradient::SysColorsChanged() {
  if (useSysColors_) {
    // The values behind the system colour names may have changed.
    InvalidatePattern();
  }
}

void TGradient::SetStyle(TGradientStyle s) {
  if (s == style_) return;
  style_ = s;
  UpdatePattern();
}

void TGradient::SetShift(int v) {
  // Clamping before the comparison means that 150 on top of a stored 100 is no change and causes
  // no rebuild.
  v = std::clamp(v, -100, 100);
  if (v == shift_) return;
  shift_ = v;
  UpdatePattern();
}

void TGradient::SetRotation(int v) {
  v = std::clamp(v, -100, 100);
  if (v == rotation_) return;
  rotation_ = v;
  UpdatePattern();
}

void TGradient::SetReverse(bool v) {
  if (v == reverse_) return;
  reverse_ = v;
  UpdatePattern();
}

void TGradient::SetBorderColor(uint32_t c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  // The border is not part of the pattern, so a repaint is enough. This notice is sent even while
  // updates are held back.
  if (OnInvalidate) OnInvalidate(*this);
}

void TGradient::SetBorderWidth(int w) {
  w = std::max(0, w);
  if (w == borderWidth_) return;
  borderWidth_ = w;
  if (OnInvalidate) OnInvalidate(*this);
}

void TGradient::EndUpdate() {
  // Surplus calls are ignored, so the counter never drops below 0. With nested updates only the
  // outermost call rebuilds, and only if something asked for it.
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && updatePended_) UpdatePattern();
}

// Clearing the flag here does not rebuild; Loaded does that.
void TGradient::SetLoading(bool loading) { loading_ = loading; }

void TGradient::Loaded() {
  loading_ = false;
  UpdatePattern();
}

void TGradient::InvalidatePattern() { UpdatePattern(); }

void TGradient::UpdatePattern() {
  if (loading_ || updateCount_ > 0) {
    updatePended_ = true;
    return;
  }
  updatePended_ = false;
  ramp_ = BuildGradientRamp(colorBegin_, colorEnd_, shift_, rotation_, reverse_);
  // Clears dirty_ when OnCustom or an allocation throws; otherwise PaintTo and CopyPatternTo would
  // refuse from then on.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{dirty_};
  dirty_ = true;
  if (style_ == gsCustom || GradientPatternSize(style_).Width == 0) {
    if (OnCustom) {
      OnCustom(*this, ramp_, pattern_);
    } else {
      // Without a handler the custom style becomes a 2 x 2 checkerboard of the two end colours. It
      // takes them directly, so reverse counts but shift and rotation do not.
      uint32_t a = ColorToRGB(colorBegin_), b = ColorToRGB(colorEnd_);
      if (reverse_) std::swap(a, b);
      TColor32 from = WinColorToColor32(a), to = WinColorToColor32(b);
      pattern_.SetSize(2, 2);
      pattern_.Pixel(0, 0) = from;
      pattern_.Pixel(1, 1) = from;
      pattern_.Pixel(0, 1) = to;
      pattern_.Pixel(1, 0) = to;
    }
  } else {
    RenderGradientPattern(style_, ramp_, pattern_);
  }
  // Cleared before the notification rather than left to the guard, because a handler that paints
  // at once would otherwise draw nothing.
  dirty_ = false;
  if (OnInvalidate) OnInvalidate(*this);
}

bool TGradient::CopyPatternTo(TBitmap32* bitmap) const {
  if (dirty_ || updateCount_ > 0 || bitmap == nullptr) return false;
  bitmap->Assign(pattern_);
  return true;
}

void TGradient::PaintTo(TBitmap32& canvas, const TRect& rect) const {
  if (dirty_) return;
  TRect inner = rect;
  if (borderWidth_ > 0) {
    const TColor32 bc = WinColorToColor32(ColorToRGB(borderColor_));
    const int w = borderWidth_;
    // Each strip is cut off at the opposite edge, so a border wider than the rectangle does not
    // spill out. With height 10 and w = 20 the top strip ends at 10, and inner becomes empty.
    canvas.FillRect(TRect{rect.Left, rect.Top, rect.Right, std::min(rect.Bottom, rect.Top + w)}, bc);
    canvas.FillRect(TRect{rect.Left, std::max(rect.Top, rect.Bottom - w), rect.Right, rect.Bottom}, bc);
    canvas.FillRect(TRect{rect.Left, rect.Top, std::min(rect.Right, rect.Left + w), rect.Bottom}, bc);
    canvas.FillRect(TRect{std::max(rect.Left, rect.Right - w), rect.Top, rect.Right, rect.Bottom}, bc);
    inner = TRect{rect.Left + w, rect.Top + w, rect.Right - w, rect.Bottom - w};
  }
  if (inner.IsEmpty() || pattern_.Empty()) return;
  // The draw mode belongs to the source bitmap and pattern_ is const here, so a copy is switched
  // to opaque, whatever mode a custom handler left.
  TBitmap32 src;
  src.Assign(pattern_);
  src.DrawMode = TDrawMode::dmOpaque;
  canvas.Draw(inner, src.BoundsRect(), src);
}

}  // namespace vx
