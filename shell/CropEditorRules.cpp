/*
 * Holds no state of its own: pixel and rectangle arithmetic works on what the caller passes in.
 * Both forms of Bridge and BridgeReference take their channel values from BridgeChannel, so a
 * change to the formula there reaches them all. A crop goes through CropBandLimits during a drag
 * and RotateCrop at a turn; CropRectOf then makes it a whole-pixel rectangle and CropBitmap cuts
 * that out.
 */
#include "shell/CropEditorRules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

// With amount -130 a value of 200 gives 200 - 101 = 99; amount 260 then gives 99 + 100 = 199.
// Brightening after dimming therefore comes close to the old value but need not reach it: 255 goes
// to 125 and back to 252.
int BridgeChannel(int c, int amount) {
  // C++ division truncates toward zero, as the rule's "div" does.
  return std::clamp(c + (c * amount) / 255, 0, 255);
}

namespace {

// One table per call: the three colour channels share it.
std::array<uint8_t, 256> BridgeTable(int amount) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(BridgeChannel(c, amount));
  return t;
}

}  // namespace

void Bridge(TBitmap32& bmp, const TRect& area, int amount) {
  if (amount == 0 || bmp.Empty()) return;
  const TRect r = IntersectRect(area, bmp.BoundsRect());
  if (r.IsEmpty()) return;
  const std::array<uint8_t, 256> t = BridgeTable(amount);
  // The bands share the finished table and only read it, and each row belongs to one band, so no
  // locking is needed.
  ForEachRowBand(r.Top, r.Bottom, r.Width(), [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      TColor32* p = bmp.ScanLine(y) + r.Left;
      for (int x = 0, n = r.Width(); x < n; ++x) {
        const uint32_t c = p[x];
        p[x] = (c & 0xFF000000u) | (uint32_t(t[(c >> 16) & 0xFF]) << 16) | (uint32_t(t[(c >> 8) & 0xFF]) << 8) |
               uint32_t(t[c & 0xFF]);
      }
    }
  });
}

void Bridge(TBitmap32& bmp, int amount) { Bridge(bmp, bmp.BoundsRect(), amount); }

// Works pixel by pixel without table or pool, which keeps it independent of the fast path it is
// compared with.
void BridgeReference(TBitmap32& bmp, int amount) {
  if (amount == 0) return;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      TColor32& c = bmp.ScanLine(y)[x];
      const int r = BridgeChannel(int((c >> 16) & 0xFF), amount);
      const int g = BridgeChannel(int((c >> 8) & 0xFF), amount);
      const int b = BridgeChannel(int(c & 0xFF), amount);
      c = (c & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
}

// The wrap is a fixed value, not a modulo, so it is right for quarter turns only: 0 - 90 gives 270
// and 270 + 90 gives 0. A `rotate` of 0 takes the first branch and leaves the angle alone.
int NextRotateAngle(int angle, int rotate) {
  if (rotate < 1) {
    const int a = angle - std::abs(rotate);
    return a < 0 ? 270 : a;
  }
  const int a = angle + rotate;
  return a > 359 ? 0 : a;
}

TBitmap32 TurnedBitmap(const TBitmap32& src, int angle) {
  TBitmap32 out;
  switch (angle) {
    case 90: src.Rotate90(out); break;
    case 180: src.Rotate180(out); break;
    case 270: src.Rotate270(out); break;
    default: out = src; break;
  }
  return out;
}

// For example, a 400 x 300 picture turned clockwise is 300 x 400, so W is 300 and the crop (10,
// 20, 110, 220) becomes (80, 10, 280, 110). Passing the size from before the turn would shift the
// result.
TFloatRect RotateCrop(const TFloatRect& o, bool counterClockwise, double W, double H) {
  if (counterClockwise) return TFloatRect{o.Top, H - o.Right, o.Bottom, H - o.Left};
  return TFloatRect{W - o.Bottom, o.Left, W - o.Top, o.Right};
}

namespace {

bool DragsLeft(TRBDragState s) { return s == dsSizeL || s == dsSizeTL || s == dsSizeBL; }
bool DragsRight(TRBDragState s) { return s == dsSizeR || s == dsSizeTR || s == dsSizeBR; }
bool DragsTop(TRBDragState s) { return s == dsSizeT || s == dsSizeTL || s == dsSizeTR; }
bool DragsBottom(TRBDragState s) { return s == dsSizeB || s == dsSizeBL || s == dsSizeBR; }

// The point a proportional resize scales about: the edges the handle does
// not drag stay where they were (or, when they moved too, as with a resize
// about the centre, the centre stays).
double AnchorOf(bool dragLo, bool dragHi, double startLo, double startHi, double nextLo, double nextHi) {
  // The comparison is exact on purpose: an edge counts as fixed only if the drag left its value
  // untouched. An axis the handle doesn't drag scales about its centre.
  if (dragHi && nextLo == startLo) return nextLo;
  if (dragLo && nextHi == startHi) return nextHi;
  return (nextLo + nextHi) / 2;
}

// The largest factor f <= 1 for which anchor + f * (edge - anchor) stays
// within [0, limit].
double FitFactor(double anchor, double edge, double limit) {
  // With anchor 100, edge 500 and limit 400 the factor is 300 / 400 = 0.75. An anchor already
  // outside the picture would give a negative factor and flip the rectangle, hence the floor at 0.
  const double d = edge - anchor;
  if (d > 0 && edge > limit) return std::max(0.0, (limit - anchor) / d);
  if (d < 0 && edge < 0) return std::max(0.0, anchor / -d);
  return 1.0;
}

}  // namespace

TFloatRect CropBandLimits(const TFloatRect& start, const TFloatRect& next, TRBDragState state, bool proportional,
                          double W, double H) {
  TFloatRect r = next;
  // The size is taken before any edge changes, so the band slides along the border instead of
  // shrinking. A band larger than the picture is still cut by the clamps at the end.
  if (state == dsMove) {
    const double w = r.Width(), h = r.Height();
    if (r.Left < 0) {
      r.Left = 0;
      r.Right = w;
    } else if (r.Right > W) {
      r.Right = W;
      r.Left = W - w;
    }
    if (r.Top < 0) {
      r.Top = 0;
      r.Bottom = h;
    } else if (r.Bottom > H) {
      r.Bottom = H;
      r.Top = H - h;
    }
  } else if (proportional && state != dsNone && start.Width() > 0 && start.Height() > 0) {
    const double ax = AnchorOf(DragsLeft(state), DragsRight(state), start.Left, start.Right, r.Left, r.Right);
    const double ay = AnchorOf(DragsTop(state), DragsBottom(state), start.Top, start.Bottom, r.Top, r.Bottom);
    // One factor serves both axes, so the proportions of `next` survive; `start` only helps to
    // find the anchors. Dragging the bottom right corner from (100, 100, 300, 200) to (100, 100,
    // 500, 300) in a 400 x 400 picture gives 0.75 and ends at (100, 100, 400, 250), still 2:1.
    const double f = std::min({FitFactor(ax, r.Left, W), FitFactor(ax, r.Right, W), FitFactor(ay, r.Top, H),
                               FitFactor(ay, r.Bottom, H)});
    if (f < 1.0) {
      r = TFloatRect{ax + f * (r.Left - ax), ay + f * (r.Top - ay), ax + f * (r.Right - ax),
                     ay + f * (r.Bottom - ay)};
    }
  }
  // One rule for every edge, whatever the drag: nothing leaves the picture.
  r.Left = std::max(r.Left, 0.0);
  r.Top = std::max(r.Top, 0.0);
  r.Right = std::min(r.Right, W);
  r.Bottom = std::min(r.Bottom, H);
  return TFloatRect{double(RoundHalfEven(r.Left)), double(RoundHalfEven(r.Top)), double(RoundHalfEven(r.Right)),
                    double(RoundHalfEven(r.Bottom))};
}

TRect CropRectOf(const TFloatRect& location, int W, int H) {
  TFloatRect c = location;
  // Edges are put in order before clamping, as each clamp assumes which side it has. Left 50 and
  // right -10 become 0 to 50; unswapped they would give an empty crop.
  if (c.Left > c.Right) std::swap(c.Left, c.Right);
  if (c.Top > c.Bottom) std::swap(c.Top, c.Bottom);
  c.Left = std::max(c.Left, 0.0);
  c.Top = std::max(c.Top, 0.0);
  c.Right = std::min(c.Right, double(W));
  c.Bottom = std::min(c.Bottom, double(H));
  const TRect r{RoundHalfEven(c.Left), RoundHalfEven(c.Top), RoundHalfEven(c.Right), RoundHalfEven(c.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

TBitmap32 CropBitmap(const TBitmap32& src, const TRect& r) {
  const TRect c = IntersectRect(r, src.BoundsRect());
  if (c.IsEmpty()) return src;
  TBitmap32 out;
  out.SetSize(c.Width(), c.Height());
  for (int y = 0; y < c.Height(); ++y)
    std::copy_n(src.ScanLine(c.Top + y) + c.Left, size_t(c.Width()), out.ScanLine(y));
  // Only pixels were copied into the new bitmap, so the resampler has to be carried over
  // separately.
  out.Resampler = src.Resampler;
  return out;
}

// The reset relies on the struct's default values, so a field added to TCropEditorValues needs a
// default that means no change.
TCropEditorValues CropEditorStartValues(const TCropEditorValues& current) {
  if (!current.FirstShow) return current;
  TCropEditorValues v;
  v.FirstShow = true;
  return v;
}

}  // namespace vx
