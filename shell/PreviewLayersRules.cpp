/*
 * Pure geometry for the preview layers: functions of their arguments that keep no state. One group
 * sizes and places turned text and bitmaps. The other serves the selection band: a point is turned
 * into a drag state, the state into a cursor or, with the pointer's travel, into a new rectangle,
 * and the handle flags into the points where markers are drawn. Hit testing and marker points read
 * the same flags, so a change to the handles has to be made in both.
 */
#include "shell/PreviewLayersRules.h"

#include <Qt>

#include "platform/Rounding.h"
#include <algorithm>
#include <cmath>

namespace vx {

TFloatRect TurnedBounds(double w, double h, double degrees) {
  TAffineTransformation t;
  // Turning about the origin is enough, since TextLayerGeometry uses the width and height of the
  // bounds and not their position.
  t.Rotate(0, 0, degrees);
  return t.GetTransformedBounds(TFloatRect{0, 0, w, h});
}

TTextLayerGeometry TextLayerGeometry(double W, double H, double W2, double H2, double angle) {
  TTextLayerGeometry g;
  if (angle == 0) {
    g.BitmapW = W2;
    g.BitmapH = H2;
    g.DrawRect = TFloatRect{0, 0, W, H};
    return g;
  }
  const TFloatRect b = TurnedBounds(W2, H2, angle);
  g.BitmapW = b.Width();
  g.BitmapH = b.Height();
  // The box is centred in the bitmap as it will be rounded.
  const double bw = RoundHalfEven(g.BitmapW), bh = RoundHalfEven(g.BitmapH);
  double l = (bw - W) / 2, t = (bh - H) / 2;
  const double dW = W2 - W, dH = H2 - H;
  // At a right angle the difference between the two sizes shifts the box off centre. For a 100 x
  // 40 box, a 110 x 44 extent and 90 degrees, the bitmap is 44 x 110 and the centred corner (-28,
  // 35); the shift of half of 10 and of 4 moves it to (-33, 37).
  if (angle == 90) {
    l -= dW / 2;
    t += dH / 2;
  } else if (angle == -90) {
    l += dW / 2;
    t -= dH / 2;
  }
  g.DrawRect = TFloatRect{l, t, l + W, t + H};
  return g;
}

TFloatRect TurnedLayerLocation(const TFloatRect& previous, int newW, int newH, double sx, double sy) {
  const double cx = (previous.Left + previous.Right) / 2, cy = (previous.Top + previous.Bottom) / 2;
  const double w = newW * sx, h = newH * sy;
  return TFloatRect{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

std::vector<TPoint> LayerMarkerCorners(const TRect& r) {
  return {TPoint{r.Left, r.Top}, TPoint{r.Left, r.Bottom}, TPoint{r.Right, r.Top}, TPoint{r.Right, r.Bottom}};
}

// The order decides where zones overlap: corners win over sides and sides over moving, so a very
// small band can still be resized by its corners. Handles also reach handleSize beyond the
// rectangle. Swapped edges are sorted first.
TRBDragState RubberbandDragState(const TFloatRect& r0, double x, double y, double handleSize, TRBHandles handles) {
  const double l = std::min(r0.Left, r0.Right), rr = std::max(r0.Left, r0.Right);
  const double t = std::min(r0.Top, r0.Bottom), b = std::max(r0.Top, r0.Bottom);
  const double cx = (l + rr) / 2, cy = (t + b) / 2;
  auto near = [&](double px, double py) { return std::abs(x - px) <= handleSize && std::abs(y - py) <= handleSize; };
  if (handles & rhCorners) {
    if (!(handles & rhNotTLCorner) && near(l, t)) return dsSizeTL;
    if (!(handles & rhNotTRCorner) && near(rr, t)) return dsSizeTR;
    if (!(handles & rhNotBLCorner) && near(l, b)) return dsSizeBL;
    if (!(handles & rhNotBRCorner) && near(rr, b)) return dsSizeBR;
  }
  if (handles & rhSides) {
    if (!(handles & rhNotLeftSide) && near(l, cy)) return dsSizeL;
    if (!(handles & rhNotRightSide) && near(rr, cy)) return dsSizeR;
    if (!(handles & rhNotTopSide) && near(cx, t)) return dsSizeT;
    if (!(handles & rhNotBottomSide) && near(cx, b)) return dsSizeB;
  }
  // The left and top edges belong to the move zone, the right and bottom ones do not: for 0..100,
  // x = 0 moves and x = 100 does not.
  if ((handles & rhCenter) && x >= l && x < rr && y >= t && y < b) return dsMove;
  return dsNone;
}

int RubberbandCursor(TRBDragState state) {
  switch (state) {
    case dsMove: return Qt::SizeAllCursor;
    case dsSizeL:
    case dsSizeR: return Qt::SizeHorCursor;
    case dsSizeT:
    case dsSizeB: return Qt::SizeVerCursor;
    case dsSizeTL:
    case dsSizeBR: return Qt::SizeFDiagCursor;
    case dsSizeTR:
    case dsSizeBL: return Qt::SizeBDiagCursor;
    case dsNone: break;
  }
  return 0;
}

// Computes the new size first, then places it on each axis. Dragging the right side of a 100 x 50
// band at the origin by 20 with the aspect kept gives 120 x 60: horizontally 0..120, and
// vertically -5..55, as the height that follows grows about its centre.
TFloatRect RubberbandResize(const TFloatRect& s, TRBDragState state, double dx, double dy, bool centred,
                            bool keepAspect, double minSize) {
  if (state == dsNone) return s;
  if (state == dsMove) return TFloatRect{s.Left + dx, s.Top + dy, s.Right + dx, s.Bottom + dy};
  const bool left = state == dsSizeL || state == dsSizeTL || state == dsSizeBL;
  const bool right = state == dsSizeR || state == dsSizeTR || state == dsSizeBR;
  const bool top = state == dsSizeT || state == dsSizeTL || state == dsSizeTR;
  const bool bottom = state == dsSizeB || state == dsSizeBL || state == dsSizeBR;
  minSize = std::max(minSize, 0.0);
  const double w0 = s.Width(), h0 = s.Height();
  // The size change along each axis (both sides when centred).
  double gw = 0, gh = 0;
  if (left) gw = -dx;
  if (right) gw = dx;
  if (top) gh = -dy;
  if (bottom) gh = dy;
  // About the centre both sides move, so the size changes by twice the pointer's travel: 20 to the
  // right makes 100 wide into 140, from -20 to 120.
  const double k = centred ? 2.0 : 1.0;
  double w = (left || right) ? w0 + k * gw : w0;
  double h = (top || bottom) ? h0 + k * gh : h0;
  if (keepAspect && w0 > 0 && h0 > 0) {
    // On a corner the width leads, and the vertical travel has no effect while the aspect is kept.
    if (left || right)
      h = w * h0 / w0;
    else
      w = h * w0 / h0;
  }
  // Keeps a side from being dragged past its opposite: 100 wide dragged by -150 would be -50 and
  // becomes minSize. The limit comes after the aspect, so a limited axis no longer follows the
  // other.
  w = std::max(w, minSize);
  h = std::max(h, minSize);
  // One axis: the dragged side moves, the other stays; about the centre
  // (Ctrl, or the axis that follows the other under aspect) both move.
  auto axis = [centred](double lo, double hi, bool dragLo, bool dragHi, double size, double& outLo, double& outHi) {
    outLo = lo;
    outHi = hi;
    if (!centred && dragLo)
      outLo = hi - size;
    else if (!centred && dragHi)
      outHi = lo + size;
    else if (centred || size != hi - lo) {
      const double c = (lo + hi) / 2;
      outLo = c - size / 2;
      outHi = c + size / 2;
    }
  };
  TFloatRect r;
  axis(s.Left, s.Right, left, right, w, r.Left, r.Right);
  axis(s.Top, s.Bottom, top, bottom, h, r.Top, r.Bottom);
  return r;
}

std::vector<TFloatPoint> RubberbandMarkerPoints(const TRect& r, TRBHandles handles) {
  std::vector<TFloatPoint> p;
  const double l = r.Left, t = r.Top, rr = r.Right, b = r.Bottom;
  const double cx = (l + rr) / 2, cy = (t + b) / 2;
  // Corners depend on their exclusion flags alone, while the sides below also need rhSides.
  if (!(handles & rhNotTLCorner)) p.push_back({l, t});
  if (!(handles & rhNotTRCorner)) p.push_back({rr, t});
  if (!(handles & rhNotBLCorner)) p.push_back({l, b});
  if (!(handles & rhNotBRCorner)) p.push_back({rr, b});
  if (handles & rhSides) {
    if (!(handles & rhNotTopSide)) p.push_back({cx, t});
    if (!(handles & rhNotLeftSide)) p.push_back({l, cy});
    if (!(handles & rhNotRightSide)) p.push_back({rr, cy});
    if (!(handles & rhNotBottomSide)) p.push_back({cx, b});
  }
  return p;
}

}  // namespace vx
