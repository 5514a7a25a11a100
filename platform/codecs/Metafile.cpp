// Metafiles (WMF with or without the placeable header, EMF) rendered by our
// own small GDI model: window/viewport mapping and the world transform,
// pens, brushes and stock objects, polygons, poly-polygons, polylines,
// Bézier curves, rectangles, rounded rectangles and ellipses, paths, and
// embedded device-independent bitmaps.  Other records are skipped.  The
// picture starts transparent; whatever is drawn is opaque.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/Rounding.h"
#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

struct Pt {
  double x, y;
};
using Poly = std::vector<Pt>;

struct Pen {
  bool null = false;
  double width = 0;  // logical units; 0 means one pixel
  uint32_t color = 0;
};
struct Brush {
  bool null = false;
  uint32_t color = 0xFFFFFF;
};

// One slot of an object table. kind tells which of pen and brush counts; None marks a free slot,
// and Other holds a place for an object that selecting ignores.
struct Obj {
  enum Kind { None, PenObj, BrushObj, Other } kind = None;
  Pen pen;
  Brush brush;
};

// Rendering budget: edges crossed per row plus pixels written, over the
// whole picture (a fraction of a second); a file that needs more is refused.
constexpr uint64_t kWorkBudget = 250u * 1000u * 1000u;
constexpr size_t kMaxPathPoints = 4u << 20;

// A real turned into an int inside [lo, hi]; NaN gives lo.
int ClampInt(double v, int lo, int hi) {
  // The negated test is what catches NaN. Both limits are tested before the cast because
  // converting an out-of-range double to int is undefined.
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return int(v);
}

// The drawing surface, working in picture pixels. It owns the bitmap and the work count; shapes
// may reach outside the picture and are cut here. Painting a pixel sets its alpha to 255, so
// untouched pixels stay transparent.
class Canvas {
 public:
  Canvas(int w, int h) : bmp_(w, h) {
    bmp_.EnsureAlpha();
    for (int y = 0; y < h; ++y) std::memset(bmp_.AlphaLine(y), 0, size_t(w));
  }
  TIEBitmap& Bitmap() { return bmp_; }

  // Scan-line fill. Edges are turned to run downwards, sorted by their top and kept in an active
  // list while the rows advance; the crossings of a row, sorted by x, bound the spans to paint.
  // The polygons are filled together, so one can cut a hole in another. Open polygons are closed
  // by the modulo step.
  void Fill(const std::vector<Poly>& polys, uint32_t color, bool winding) {
    struct Edge {
      double x0, y0, x1, y1;
      int dir;
    };
    std::vector<Edge> edges;
    double ymin = 1e300, ymax = -1e300;
    for (const Poly& p : polys) {
      if (p.size() < 2) continue;
      for (size_t i = 0; i < p.size(); ++i) {
        Pt a = p[i], b = p[(i + 1) % p.size()];
        // Coordinates can overflow to infinity in Map. Such edges are dropped, as a NaN would also
        // break the ordering that std::sort relies on.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
        // A horizontal edge crosses no row centre and would divide by zero when t is computed.
        if (a.y == b.y) continue;
        int dir = 1;
        if (a.y > b.y) {
          std::swap(a, b);
          dir = -1;
        }
        edges.push_back({a.x, a.y, b.x, b.y, dir});
        ymin = std::min(ymin, a.y);
        ymax = std::max(ymax, b.y);
      }
    }
    if (edges.empty()) return;
    const int H = bmp_.Height(), W = bmp_.Width();
    // The row range is generous by up to a row at both ends; rows without crossings paint nothing.
    // The differing clamp limits make y0 exceed y1 for a shape wholly above or below the picture.
    int y0 = ClampInt(std::floor(ymin - 0.5), 0, H);
    int y1 = ClampInt(std::ceil(ymax + 0.5), -1, H - 1);
    if (y0 > y1) return;
    // Charged before the work starts: rows times edges is the upper bound for the active-list loop
    // below.
    Spend(uint64_t(y1 - y0 + 1) * edges.size());
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::vector<std::pair<double, int>> xs;
    size_t next = 0;
    std::vector<size_t> active;
    for (int y = y0; y <= y1; ++y) {
      // Rows are sampled at their centre. An edge counts from its top inclusive to its bottom
      // exclusive, so a vertex lying exactly on a centre, where one edge ends and the next begins,
      // is counted once.
      const double sy = y + 0.5;
      while (next < edges.size() && edges[next].y0 <= sy) active.push_back(next++);
      xs.clear();
      // The list is compacted in place. A finished edge can go for good because sy only grows.
      size_t keep = 0;
      for (size_t k = 0; k < active.size(); ++k) {
        const Edge& e = edges[active[k]];
        if (e.y1 <= sy) continue;
        active[keep++] = active[k];
        if (e.y0 > sy) continue;
        double t = (sy - e.y0) / (e.y1 - e.y0);
        xs.emplace_back(e.x0 + t * (e.x1 - e.x0), e.dir);
      }
      active.resize(keep);
      std::sort(xs.begin(), xs.end());
      int wind = 0;
      for (size_t k = 0; k + 1 < xs.size(); ++k) {
        // For nested squares of the same direction with crossings at 0, 10, 20 and 30, winding
        // gives 1, 2, 1 and fills 0 to 30, while the alternate rule gives 1, 2, 3 and leaves 10 to
        // 20 empty.
        wind += winding ? xs[k].second : 1;
        const bool in = winding ? wind != 0 : (wind & 1) != 0;
        if (!in) continue;
        // Pixels whose centres lie in [xs[k], xs[k + 1]).
        int ia = ClampInt(std::ceil(xs[k].first - 0.5), 0, W);
        // Crossings at 2.5 and 5.5 give ia 2 and ib 4. Pixel 5 is left to a neighbour starting at
        // 5.5, so shapes sharing an edge neither overlap nor leave a gap.
        int ib = ClampInt(std::ceil(xs[k + 1].first - 0.5) - 1, -1, W - 1);
        if (ib >= ia) Span(y, ia, ib, color);
      }
    }
  }

  // Wide lines become a filled quadrilateral; those up to 1.5 pixels are clipped and then stepped
  // one pixel at a time.
  void Line(Pt a, Pt b, double width, uint32_t color) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    if (width > 1.5) {
      double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      double hw = width / 2;
      // A zero-length line has no direction to divide by, so it becomes a square dot as wide as
      // the pen.
      if (len <= 0) {
        Fill({Poly{{a.x - hw, a.y - hw}, {a.x + hw, a.y - hw}, {a.x + hw, a.y + hw}, {a.x - hw, a.y + hw}}}, color, true);
        return;
      }
      // (nx, ny) is half the width across the line and (ex, ey) half the width along it. Width 4
      // from (0, 0) to (10, 0) gives the corners (-2, 2), (12, 2), (12, -2) and (-2, -2).
      double nx = -dy / len * hw, ny = dx / len * hw;
      double ex = dx / len * hw, ey = dy / len * hw;  // square caps keep joins closed
      Fill({Poly{{a.x + nx - ex, a.y + ny - ey},
                 {b.x + nx + ex, b.y + ny + ey},
                 {b.x - nx + ex, b.y - ny + ey},
                 {a.x - nx - ex, a.y - ny - ey}}},
           color, true);
      return;
    }
    // Clip to the picture first so the step count stays small.
    const double W = bmp_.Width(), H = bmp_.Height();
    // The clip box is one pixel larger than the picture, so cutting does not shorten the visible
    // part. What falls in the margin is dropped by Put.
    if (!ClipLine(a, b, -1, -1, W + 1, H + 1)) return;
    double dx = b.x - a.x, dy = b.y - a.y;
    // One step per pixel along the longer axis leaves no gaps. Zero steps still plot one point,
    // and the loop below includes both ends.
    int steps = ClampInt(std::ceil(std::max(std::fabs(dx), std::fabs(dy))), 0, 1 << 20);
    Spend(uint64_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
      double t = steps ? double(i) / steps : 0;
      Put(ClampInt(std::floor(a.x + t * dx), -1, bmp_.Width()), ClampInt(std::floor(a.y + t * dy), -1, bmp_.Height()),
          color);
    }
  }

  // Draws a decoded bitmap into the device rectangle (x0, y0)-(x1, y1).
  void Image(const TIEBitmap& src, double x0, double y0, double x1, double y1) {
    if (src.Empty() || !std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
    // Swapped corners mean a mirrored picture. The corners are put in order for the loops and the
    // mirroring is done on the source index instead.
    bool flipX = x1 < x0, flipY = y1 < y0;
    if (flipX) std::swap(x0, x1);
    if (flipY) std::swap(y0, y1);
    const int W = bmp_.Width(), H = bmp_.Height();
    // The same pixel-centre rule as in Fill. A rectangle of zero width or height ends with ia > ib
    // or ja > jb and returns before the divisions below.
    int ia = ClampInt(std::ceil(x0 - 0.5), 0, W), ib = ClampInt(std::ceil(x1 - 0.5) - 1, -1, W - 1);
    int ja = ClampInt(std::ceil(y0 - 0.5), 0, H), jb = ClampInt(std::ceil(y1 - 0.5) - 1, -1, H - 1);
    if (ia > ib || ja > jb) return;
    Spend(uint64_t(ib - ia + 1) * uint64_t(jb - ja + 1));
    const double sx = src.Width() / (x1 - x0), sy = src.Height() / (y1 - y0);
    for (int y = ja; y <= jb; ++y) {
      // Nearest-neighbour sampling at the pixel centre. Two source pixels over four give the
      // indices 0, 0, 1, 1, and 1, 1, 0, 0 when flipped.
      int v = ClampInt((y + 0.5 - y0) * sy, 0, src.Height() - 1);
      if (flipY) v = src.Height() - 1 - v;
      for (int x = ia; x <= ib; ++x) {
        int u = ClampInt((x + 0.5 - x0) * sx, 0, src.Width() - 1);
        if (flipX) u = src.Width() - 1 - u;
        // There is no blending: source pixels below half alpha are left out and the rest are drawn
        // opaque.
        if (src.AlphaAt(u, v) < 128) continue;
        const uint8_t* s = src.ScanLine(v) + size_t(u) * src.BytesPerPixel();
        // Put wants red in the low byte while the source stores blue first, hence the reversed
        // order. For grey, the multiplication repeats the value in the three channels.
        uint32_t c = src.PixelFormat() == TIEPixelFormat::ie8g ? (uint32_t(s[0]) * 0x010101u)
                                                               : (uint32_t(s[2]) | (uint32_t(s[1]) << 8) | (uint32_t(s[0]) << 16));
        Put(x, y, c);
      }
    }
  }

  // Work adds up over the life of the canvas, across records. Callers charge before looping, so an
  // oversized shape fails before time is spent on it.
  void Spend(uint64_t units) {
    work_ += units;
    if (work_ > kWorkBudget) Fail("Metafile too complex");
  }

 private:
  // Pixels x0 .. x1 (inside the picture) of row y.
  void Span(int y, int x0, int x1, uint32_t c) {
    Spend(uint64_t(x1 - x0 + 1));
    uint8_t* p = bmp_.ScanLine(y) + 3 * size_t(x0);
    const size_t bytes = 3 * size_t(x1 - x0 + 1);
    p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
    // Doubling copies of the first pixel.
    for (size_t done = 3; done < bytes;) {
      size_t k = std::min(done, bytes - done);
      std::memcpy(p + done, p, k);
      done += k;
    }
    std::memset(bmp_.AlphaLine(y) + x0, 255, size_t(x1 - x0 + 1));
  }
  // COLORREF $00BBGGRR.
  void Put(int x, int y, uint32_t c) {
    // Line may hand over positions just outside the picture; they are dropped here.
    if (x < 0 || y < 0 || x >= bmp_.Width() || y >= bmp_.Height()) return;
    uint8_t* p = bmp_.ScanLine(y) + 3 * size_t(x);
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
    bmp_.AlphaLine(y)[x] = 255;
  }

  // Liang-Barsky clipping: a and b are replaced by the part of the line inside the box, or false
  // is returned when nothing is left. From (-10, 5) to (10, 5) with xmin -1, r is -9 / -20 = 0.45,
  // and the line then starts at x = -1.
  static bool ClipLine(Pt& a, Pt& b, double xmin, double ymin, double xmax, double ymax) {
    double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - xmin, xmax - a.x, a.y - ymin, ymax - a.y};
    for (int i = 0; i < 4; ++i) {
      // The line runs parallel to this side, so it is either wholly outside it or not limited by
      // it.
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        continue;
      }
      double r = q[i] / p[i];
      // A negative p means the line enters across this side and raises the start; a positive p
      // means it leaves and lowers the end.
      if (p[i] < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
      if (t0 > t1) return false;
    }
    Pt na{a.x + t0 * dx, a.y + t0 * dy}, nb{a.x + t1 * dx, a.y + t1 * dy};
    a = na;
    b = nb;
    return true;
  }

  TIEBitmap bmp_;
  uint64_t work_ = 0;
};

// The device context shared by both players.
struct Dc {
  // Logical -> page: window/viewport mapping (when the map mode uses it).
  double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
  double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
  // While false, Map ignores the window and viewport values, though records may still set them.
  bool mapped = false;  // anisotropic/isotropic mode, or a WMF window
  // World transform (EMF): x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  Pen pen;
  Brush brush;
  bool winding = false;
  // Current position, already mapped to picture pixels; a later change of the mapping does not
  // move it.
  Pt cur{0, 0};
};

// Keeps the drawing state and turns logical coordinates into calls on the canvas. The record loops
// also read and set its fields directly. While inPath_ is set, the shape methods gather figures in
// path_ instead of drawing. Points are mapped when their record is read, so the polygons kept here
// are in pixels.
class Player {
 public:
  Player(Canvas& c, double devToPxX, double devToPxY, double devOffX, double devOffY)
      : canvas_(c), sx_(devToPxX), sy_(devToPxY), ox_(devOffX), oy_(devOffY) {
    dc_.pen.color = 0;
    dc_.brush.color = 0xFFFFFF;
  }

  Dc dc_;
  std::vector<Dc> saved_;
  bool inPath_ = false;
  std::vector<Poly> path_;

  // The order matters: world transform, then window to viewport, then the shift and scale from
  // device units to pixels. For a WMF whose box runs from 100 to 1100 on 500 pixels, x 300 stays
  // 300 through the window, and (300 - 100) * 0.5 gives pixel 100. A zero window extent would
  // divide by zero, so the window step is then left out for both axes.
  Pt Map(double x, double y) const {
    double wx = dc_.m11 * x + dc_.m21 * y + dc_.dx, wy = dc_.m12 * x + dc_.m22 * y + dc_.dy;
    if (dc_.mapped && dc_.winExtX != 0 && dc_.winExtY != 0) {
      wx = (wx - dc_.winOrgX) * dc_.vpExtX / dc_.winExtX + dc_.vpOrgX;
      wy = (wy - dc_.winOrgY) * dc_.vpExtY / dc_.winExtY + dc_.vpOrgY;
    }
    return Pt{(wx - ox_) * sx_, (wy - oy_) * sy_};
  }
  // Takes the pen width through the horizontal scale factors. A width of 0 stays 0, which Line
  // draws as a thin line.
  double PenPixels() const {
    double s = std::fabs(sx_ * dc_.m11);
    if (dc_.mapped && dc_.winExtX != 0) s *= std::fabs(dc_.vpExtX / dc_.winExtX);
    return dc_.pen.width * s;
  }

  void FillPolys(std::vector<Poly> polys, bool stroke = true, bool fill = true) {
    if (inPath_) {
      for (auto& p : polys) AddToPath(std::move(p));
      return;
    }
    // The fill comes first so that the outline lies on top of it.
    if (fill && !dc_.brush.null) canvas_.Fill(polys, dc_.brush.color, dc_.winding);
    if (stroke)
      for (const Poly& p : polys) StrokePoly(p, true);
  }
  void StrokePoly(const Poly& p, bool closed) {
    if (dc_.pen.null || p.empty()) return;
    const double w = PenPixels();
    for (size_t i = 0; i + 1 < p.size(); ++i) canvas_.Line(p[i], p[i + 1], w, dc_.pen.color);
    // Two points are already joined by the loop; closing them would draw the same line again.
    if (closed && p.size() > 2) canvas_.Line(p.back(), p.front(), w, dc_.pen.color);
    // A lone point has no segment, so it is drawn as a dot.
    if (p.size() == 1) canvas_.Line(p[0], p[0], w, dc_.pen.color);
  }
  void Polyline(Poly p) {
    if (inPath_) {
      AddToPath(std::move(p), true);
      return;
    }
    StrokePoly(p, false);
  }
  void AddToPath(Poly p, bool open = false) {
    // The limit covers the points of the whole path, not just of the new figure.
    size_t total = p.size();
    for (const Poly& q : path_) total += q.size();
    if (total > kMaxPathPoints) Fail("Metafile too complex");
    (void)open;
    path_.push_back(std::move(p));
  }
  void LineTo(double x, double y) {
    Pt a = dc_.cur, b = Map(x, y);
    if (inPath_) {
      // A path may begin with a line and no move; the figure then starts at the current position.
      if (path_.empty()) path_.push_back(Poly{a});
      if (path_.back().size() >= kMaxPathPoints) Fail("Metafile too complex");
      path_.back().push_back(b);
    } else if (!dc_.pen.null) {
      canvas_.Line(a, b, PenPixels(), dc_.pen.color);
    }
    // The position advances even when the pen is null and nothing was drawn.
    dc_.cur = b;
  }
  void MoveTo(double x, double y) {
    dc_.cur = Map(x, y);
    if (inPath_) AddToPath(Poly{dc_.cur});
  }

  // The four corners are mapped one by one, so a world transform that rotates or shears gives a
  // proper quadrilateral.
  Poly Rect(double l, double t, double r, double b) const {
    return Poly{Map(l, t), Map(r, t), Map(r, b), Map(l, b)};
  }
  Poly Ellipse(double l, double t, double r, double b) {
    Poly p;
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    Pt a = Map(l, t), c = Map(r, b);
    double size = std::fabs(a.x - c.x) + std::fabs(a.y - c.y);
    // The number of corners follows the size in pixels, between 16 and 512. They are computed in
    // logical units and mapped afterwards, so a transform tilts the ellipse too.
    int n = ClampInt(size, 16, 512);
    canvas_.Spend(uint64_t(n));
    for (int i = 0; i < n; ++i) {
      double t2 = 2 * M_PI * i / n;
      p.push_back(Map(cx + rx * std::cos(t2), cy + ry * std::sin(t2)));
    }
    return p;
  }
  // Cubic Bézier pieces from cur through the given control points.
  void Bezier(Poly& out, Pt p0, Pt c1, Pt c2, Pt p3) {
    const int n = 16;
    canvas_.Spend(n);
    for (int i = 1; i <= n; ++i) {
      double t = double(i) / n, u = 1 - t;
      out.push_back(Pt{u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
                       u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y});
    }
  }
  void RenderPath(bool fill, bool stroke) {
    std::vector<Poly> p;
    // Swapping empties path_, so a path is used up by one rendering.
    p.swap(path_);
    bool saved = inPath_;
    inPath_ = false;
    if (fill && !dc_.brush.null) canvas_.Fill(p, dc_.brush.color, dc_.winding);
    if (stroke)
      for (const Poly& q : p) StrokePoly(q, false);
    inPath_ = saved;
  }
  void Save() {
    // Beyond 1024 levels a save is silently ignored, which bounds the memory a file can claim.
    if (saved_.size() < 1024) saved_.push_back(dc_);
  }
  // With three saved levels, -1 goes back to the third and 1 to the first. The restored level and
  // those above it are removed. Zero or a level that does not exist changes nothing.
  void Restore(int rel) {
    // Negative: relative to the current level; positive: an absolute level.
    size_t target;
    if (rel < 0) {
      // Widened before negating because the negative of the smallest int does not fit an int.
      if (size_t(-int64_t(rel)) > saved_.size()) return;
      target = saved_.size() - size_t(-int64_t(rel));
    } else {
      if (rel < 1 || size_t(rel) > saved_.size()) return;
      target = size_t(rel) - 1;
    }
    dc_ = saved_[target];
    saved_.resize(target);
  }

  Canvas& canvas_;

 private:
  double sx_, sy_, ox_, oy_;
};

// The Windows stock brushes 0 to 5, the last being the hollow one. For other numbers ok is false,
// so the caller can try the stock pens.
Brush StockBrush(unsigned i, bool& ok) {
  ok = true;
  switch (i) {
    case 0: return Brush{false, 0xFFFFFF};
    case 1: return Brush{false, 0xC0C0C0};
    case 2: return Brush{false, 0x808080};
    case 3: return Brush{false, 0x404040};
    case 4: return Brush{false, 0x000000};
    case 5: return Brush{true, 0};
    default: ok = false; return Brush{};
  }
}

// Draws an embedded DIB (header onwards, bits at bitsOffset or right after
// the palette when 0) over the logical rectangle (x0, y0)-(x1, y1); a DIB
// that does not decode is skipped.
void DrawDib(Player& pl, const uint8_t* dib, size_t n, size_t bitsOffset, double x0, double y0, double x1,
             double y1) {
  try {
    TIEBitmap img = DecodeDib(dib, n, bitsOffset, false);
    // Two opposite corners are mapped; if they come out swapped, through a negative size or a
    // mirrored mapping, Image flips the bitmap.
    Pt a = pl.Map(x0, y0), b = pl.Map(x1, y1);
    pl.canvas_.Image(img, a.x, a.y, b.x, b.y);
  } catch (const PictureError&) {
  }
}

}  // namespace

// ------------------------------------------------------------------- EMF

bool LooksLikeEmf(const uint8_t* d, size_t n) {
  // 88 bytes cover the header fields that DecodeEmf reads, so those reads need no further check.
  return n >= 88 && LE32(d) == 1 && LE32(d + 40) == 0x464D4520u && LE32(d + 4) >= 88;
}

// Works out the picture's size from the header, sets up canvas and player, then replays the
// records in order. The loop starts at offset 0, so the header passes through it as a record
// without an action.
TIEBitmap DecodeEmf(const uint8_t* d, size_t n, int widthHint, int heightHint) {
  if (!LooksLikeEmf(d, n)) Fail("Invalid metafile header");
  auto I32 = [&](size_t o) { return double(int32_t(LE32(d + o))); };
  const double bl = I32(8), bt = I32(12), br = I32(16), bb = I32(20);           // bounds, device pixels
  const double fl = I32(24), ft = I32(28), fr = I32(32), fb = I32(36);           // frame, 0.01 mm
  const double devW = I32(72), devH = I32(76), mmW = I32(80), mmH = I32(84);  // reference device
  // Falls back to 96 dots per inch when the header gives no usable device size.
  double pxPerMmX = devW > 0 && mmW > 0 ? devW / mmW : 96 / 25.4;
  double pxPerMmY = devH > 0 && mmH > 0 ? devH / mmH : 96 / 25.4;
  // The picture's extent in reference-device pixels: the frame, else the bounds.
  double ex0, ey0, ex1, ey1;
  // A frame 2540 wide is 25.4 mm; at 4 pixels per mm that is 101.6 device pixels, and the natural
  // width below comes to 96.
  if (fr > fl && fb > ft) {
    ex0 = fl / 100 * pxPerMmX, ey0 = ft / 100 * pxPerMmY, ex1 = fr / 100 * pxPerMmX, ey1 = fb / 100 * pxPerMmY;
  } else {
    // The bounds include their last pixel, hence the + 1.
    ex0 = bl, ey0 = bt, ex1 = br + 1, ey1 = bb + 1;
  }
  if (!(ex1 > ex0) || !(ey1 > ey0)) Fail("Invalid metafile size");
  // Natural size at 96 dots per inch.
  double nw = (ex1 - ex0) / pxPerMmX / 25.4 * 96, nh = (ey1 - ey0) / pxPerMmY / 25.4 * 96;
  int W, H;
  MetafileTargetSize(nw, nh, widthHint, heightHint, W, H);
  Canvas canvas(W, H);
  // The scale stretches the extent over the whole picture, whatever size was chosen; ex0 and ey0
  // move its corner to pixel 0.
  Player pl(canvas, W / (ex1 - ex0), H / (ey1 - ey0), ex0, ey0);
  // EMF records name objects by an id stored in the file, so a map is used rather than a list of
  // slots.
  std::map<uint32_t, Obj> objects;

  size_t p = 0;
  while (p + 8 <= n) {
    const uint32_t type = LE32(d + p), size = LE32(d + p + 4);
    // A size of at least 8 keeps the loop moving, and the comparison with n - p keeps the record
    // inside the data. A broken record ends playback but keeps what has been drawn.
    if (size < 8 || size % 4 || size > n - p) break;
    const uint8_t* r = d + p;
    // The fixed part of a record must be checked with this before i32, u32 or i16 reads it; the
    // readers themselves check nothing.
    auto has = [&](size_t bytes) { return bytes <= size; };
    auto i32 = [&](size_t o) { return double(int32_t(LE32(r + o))); };
    auto u32 = [&](size_t o) { return LE32(r + o); };
    auto i16 = [&](size_t o) { return double(int16_t(LE16(r + o))); };
    canvas.Spend(1);
    switch (type) {
      // The continue belongs to the while loop, which ends because p is now n.
      case 14: p = n; continue;  // EOF
      case 3: case 4: case 86: case 87: case 2: case 85: case 5: case 88: case 6: case 89: {
        // polygon, polyline (32/16-bit points), polybezier(to), polylineto
        const bool small = type >= 85;
        if (!has(28)) break;
        uint32_t count = u32(24);
        const size_t ps = small ? 4 : 8;
        // Dividing the space left avoids the overflow that count * ps could have, and bounds the
        // reserve below.
        if (count > (size - 28) / ps) break;
        Poly pts;
        pts.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
          size_t o = 28 + i * ps;
          pts.push_back(pl.Map(small ? i16(o) : i32(o), small ? i16(o + 2) : i32(o + 4)));
        }
        if (type == 3 || type == 86) {
          pl.FillPolys({pts});
        } else if (type == 4 || type == 87) {
          pl.Polyline(pts);
        } else if (type == 2 || type == 85) {
          if (pts.empty()) break;
          Poly out{pts[0]};
          // After the first point, three more make one curve piece: seven points give two.
          // Leftover points are ignored.
          for (size_t i = 0; i + 3 < pts.size(); i += 3)
            pl.Bezier(out, pts[i], pts[i + 1], pts[i + 2], pts[i + 3]);
          pl.Polyline(out);
          pl.dc_.cur = out.back();
        } else {
          // ...to forms continue from the current position.
          Poly out{pl.dc_.cur};
          if (type == 6 || type == 89) {
            out.insert(out.end(), pts.begin(), pts.end());
          } else {
            for (size_t i = 0; i + 2 < pts.size(); i += 3) pl.Bezier(out, out.back(), pts[i], pts[i + 1], pts[i + 2]);
          }
          if (pl.inPath_) {
            if (pl.path_.empty()) pl.path_.push_back(Poly{pl.dc_.cur});
            if (pl.path_.back().size() + out.size() > kMaxPathPoints) Fail("Metafile too complex");
            // The first point of out is the current position, not a new point, so it is skipped.
            pl.path_.back().insert(pl.path_.back().end(), out.begin() + 1, out.end());
          } else {
            pl.StrokePoly(out, false);
          }
          pl.dc_.cur = out.back();
        }
        break;
      }
      case 7: case 8: case 90: case 91: {
        // polypolyline / polypolygon
        const bool small = type >= 90;
        if (!has(32)) break;
        uint32_t nPolys = u32(24), total = u32(28);
        const size_t ps = small ? 4 : 8;
        if (nPolys > (size - 32) / 4) break;
        // The point counts of the polygons come first, then their points in one run, which k walks
        // through across the polygons.
        size_t ptsAt = 32 + size_t(nPolys) * 4;
        if (total > (size - ptsAt) / ps) break;
        std::vector<Poly> polys;
        size_t k = 0;
        bool bad = false;
        for (uint32_t i = 0; i < nPolys && !bad; ++i) {
          uint32_t c = u32(32 + size_t(i) * 4);
          // k never passes total, so the subtraction cannot wrap. One count too large drops the
          // whole record before anything is drawn.
          if (c > total - k) {
            bad = true;
            break;
          }
          Poly q;
          for (uint32_t j = 0; j < c; ++j, ++k) {
            size_t o = ptsAt + k * ps;
            q.push_back(pl.Map(small ? i16(o) : i32(o), small ? i16(o + 2) : i32(o + 4)));
          }
          polys.push_back(std::move(q));
        }
        if (bad) break;
        // Passed on together so that the fill rule applies across the polygons and inner ones can
        // be holes.
        if (type == 8 || type == 91) pl.FillPolys(polys);
        else
          for (auto& q : polys) pl.Polyline(q);
        break;
      }
      case 9: if (has(16)) pl.dc_.winExtX = i32(8), pl.dc_.winExtY = i32(12); break;
      case 10: if (has(16)) pl.dc_.winOrgX = i32(8), pl.dc_.winOrgY = i32(12); break;
      case 11: if (has(16)) pl.dc_.vpExtX = i32(8), pl.dc_.vpExtY = i32(12); break;
      case 12: if (has(16)) pl.dc_.vpOrgX = i32(8), pl.dc_.vpOrgY = i32(12); break;
      // Modes 7 and 8 are isotropic and anisotropic. The window and viewport cases above store
      // their values in other modes too, and they take effect once such a mode is set.
      case 17: if (has(12)) pl.dc_.mapped = u32(8) == 7 || u32(8) == 8; break;  // SETMAPMODE
      case 19: if (has(12)) pl.dc_.winding = u32(8) == 2; break;
      case 27: if (has(16)) pl.MoveTo(i32(8), i32(12)); break;
      case 54: if (has(16)) pl.LineTo(i32(8), i32(12)); break;
      case 33: pl.Save(); break;
      case 34: if (has(12)) pl.Restore(int32_t(u32(8))); break;
      case 35:
      case 36: {
        if (!has(type == 35 ? 32 : 36)) break;
        float f[6];
        for (int i = 0; i < 6; ++i) {
          uint32_t b = u32(8 + 4 * size_t(i));
          std::memcpy(&f[i], &b, 4);
        }
        // A single NaN or infinity makes the whole record void. A break would leave just this
        // loop, hence the goto; the block below keeps its variables out of the jump's way.
        for (float v : f)
          if (!std::isfinite(v)) goto skip;
        {
          Dc& c = pl.dc_;
          uint32_t mode = type == 36 ? u32(32) : 4;
          if (mode == 1) {  // identity
            c.m11 = 1, c.m12 = 0, c.m21 = 0, c.m22 = 1, c.dx = 0, c.dy = 0;
          } else if (mode == 4) {  // set
            c.m11 = f[0], c.m12 = f[1], c.m21 = f[2], c.m22 = f[3], c.dx = f[4], c.dy = f[5];
          } else if (mode == 2 || mode == 3) {  // left / right multiply
            // The product applies a first and then b. With a current scale of 2 and a new shift of
            // 10, mode 2 gives a shift of 20 and mode 3 a shift of 10. Working on copies lets the
            // fields be overwritten one by one.
            double a[6] = {f[0], f[1], f[2], f[3], f[4], f[5]}, b[6] = {c.m11, c.m12, c.m21, c.m22, c.dx, c.dy};
            if (mode == 3) std::swap(a, b);
            c.m11 = a[0] * b[0] + a[1] * b[2];
            c.m12 = a[0] * b[1] + a[1] * b[3];
            c.m21 = a[2] * b[0] + a[3] * b[2];
            c.m22 = a[2] * b[1] + a[3] * b[3];
            c.dx = a[4] * b[0] + a[5] * b[2] + b[4];
            c.dy = a[4] * b[1] + a[5] * b[3] + b[5];
          }
        }
      skip:
        break;
      }
      case 37: {  // SELECTOBJECT
        if (!has(12)) break;
        uint32_t id = u32(8);
        // The top bit marks a stock object: 0 to 5 are brushes, 6 to 8 the white, black and null
        // pens. Other stock objects change nothing.
        if (id & 0x80000000u) {
          unsigned s = id & 0x7FFFFFFFu;
          bool ok;
          Brush b = StockBrush(s, ok);
          if (ok) pl.dc_.brush = b;
          else if (s == 6) pl.dc_.pen = Pen{false, 0, 0xFFFFFF};
          else if (s == 7) pl.dc_.pen = Pen{false, 0, 0};
          else if (s == 8) pl.dc_.pen = Pen{true, 0, 0};
          break;
        }
        auto it = objects.find(id);
        if (it == objects.end()) break;
        // The pen or brush is copied into the context, so deleting or replacing the object later
        // does not affect drawing.
        if (it->second.kind == Obj::PenObj) pl.dc_.pen = it->second.pen;
        else if (it->second.kind == Obj::BrushObj) pl.dc_.brush = it->second.brush;
        break;
      }
      case 38: {  // CREATEPEN: id, style, width (x, y), colour
        if (!has(28) || objects.size() > 65536) break;
        Obj o;
        o.kind = Obj::PenObj;
        // The low four bits hold the line style, and 5 is the invisible pen; other styles are
        // drawn solid.
        o.pen.null = (u32(12) & 15) == 5;
        o.pen.width = std::fabs(i32(16));
        o.pen.color = u32(24) & 0xFFFFFF;
        objects[u32(8)] = o;
        break;
      }
      case 95: {  // EXTCREATEPEN: id, bitmap offsets, style, width, brush style, colour
        if (!has(44) || objects.size() > 65536) break;
        Obj o;
        o.kind = Obj::PenObj;
        o.pen.null = (u32(28) & 15) == 5;
        o.pen.width = std::min(double(u32(32)), 1e6);
        o.pen.color = u32(40) & 0xFFFFFF;
        objects[u32(8)] = o;
        break;
      }
      case 39: {  // CREATEBRUSHINDIRECT: id, style, colour, hatch
        if (!has(24) || objects.size() > 65536) break;
        Obj o;
        o.kind = Obj::BrushObj;
        // Style 1 is the hollow brush. Other styles, hatches included, fill with the plain colour.
        o.brush.null = u32(12) == 1;
        o.brush.color = u32(16) & 0xFFFFFF;
        objects[u32(8)] = o;
        break;
      }
      case 40: if (has(12)) objects.erase(u32(8)); break;
      case 42: case 43: case 44: {  // ellipse, rectangle, round rectangle
        if (!has(24)) break;
        double l = i32(8), t = i32(12), rr = i32(16), b = i32(20);
        pl.FillPolys({type == 42 ? pl.Ellipse(l, t, rr, b) : pl.Rect(l, t, rr, b)});
        break;
      }
      // Opening a path discards figures that were never rendered. Closing it with the next case
      // keeps them for the fill and stroke records that follow.
      case 59: pl.inPath_ = true, pl.path_.clear(); break;
      case 60: pl.inPath_ = false; break;
      case 61: break;  // figures are closed when filled
      case 62: pl.RenderPath(true, false); break;
      case 63: pl.RenderPath(true, true); break;
      case 64: pl.RenderPath(false, true); break;
      case 81: {  // STRETCHDIBITS
        if (!has(80)) break;
        double xd = i32(24), yd = i32(28);
        uint32_t offBmi = u32(48), cbBmi = u32(52), offBits = u32(56), cbBits = u32(60);
        double cxd = i32(72), cyd = i32(76);
        // The offsets count from the start of the record. Bits must lie after the header, which
        // also keeps the difference passed to DrawDib from being 0, its sign for bits right after
        // the palette. Comparing offBits before subtracting it keeps size - offBits from wrapping.
        if (cbBmi < 12 || offBmi >= size || offBits <= offBmi || offBits > size || cbBits > size - offBits) break;
        DrawDib(pl, r + offBmi, size - offBmi, offBits - offBmi, xd, yd, xd + cxd, yd + cyd);
        break;
      }
      case 76: case 77: {  // BITBLT, STRETCHBLT
        if (!has(100)) break;
        double xd = i32(24), yd = i32(28), cxd = i32(32), cyd = i32(36);
        uint32_t offBmi = u32(84), cbBmi = u32(88), offBits = u32(92), cbBits = u32(96);
        if (cbBmi == 0) {  // a pattern fill with the brush
          // Without a source bitmap the rectangle is painted straight on the canvas, with no
          // outline and without joining an open path.
          if (!pl.dc_.brush.null) canvas.Fill({pl.Rect(xd, yd, xd + cxd, yd + cyd)}, pl.dc_.brush.color, true);
          break;
        }
        if (cbBmi < 12 || offBmi >= size || offBits <= offBmi || offBits > size || cbBits > size - offBits) break;
        DrawDib(pl, r + offBmi, size - offBmi, offBits - offBmi, xd, yd, xd + cxd, yd + cyd);
        break;
      }
      default: break;
    }
    p += size;
  }
  DropOpaqueAlpha(canvas.Bitmap());
  // Bitmap() returns a reference, so without the move the whole picture would be copied; canvas is
  // not used afterwards.
  return std::move(canvas.Bitmap());
}

// ------------------------------------------------------------------- WMF

bool LooksLikeWmf(const uint8_t* d, size_t n) {
  // The placeable header takes 22 bytes and the standard one 18.
  if (n >= 22 + 18 && LE32(d) == 0x9AC6CDD7u) return true;
  return n >= 18 && (LE16(d) == 1 || LE16(d) == 2) && LE16(d + 2) == 9 &&
         (LE16(d + 4) == 0x300 || LE16(d + 4) == 0x100);
}

// Finds the bounding box first, from the placeable header or by a scan of the records, then
// replays the records from the start.
TIEBitmap DecodeWmfOwn(const uint8_t* d, size_t n, int widthHint, int heightHint) {
  if (!LooksLikeWmf(d, n)) Fail("Invalid metafile header");
  size_t p = 0;
  double bl = 0, bt = 0, br = 0, bb = 0, inch = 0;
  bool placeable = LE32(d) == 0x9AC6CDD7u;
  if (placeable) {
    bl = int16_t(LE16(d + 6)), bt = int16_t(LE16(d + 8)), br = int16_t(LE16(d + 10)), bb = int16_t(LE16(d + 12));
    inch = LE16(d + 14);
    p = 22;
  }
  if (n - p < 18) Fail("Truncated file");
  // The length is taken from the header itself. It may point past the end; both record loops test
  // the position before reading.
  const unsigned headerWords = LE16(d + p + 2);
  p += size_t(headerWords) * 2;
  // Without the placeable header the first window extent gives the size.
  const size_t recordsAt = p;
  if (!placeable) {
    bool found = false;
    double ox = 0, oy = 0;
    for (size_t q = p; q + 6 <= n;) {
      uint32_t words = LE32(d + q);
      unsigned fn = LE16(d + q + 4);
      if (words < 3 || words > (n - q) / 2) break;
      // Parameters are stored with y before x. The latest origin before the extent is kept, since
      // the box starts there.
      if (fn == 0x020B && words >= 5) oy = int16_t(LE16(d + q + 6)), ox = int16_t(LE16(d + q + 8));
      if (fn == 0x020C && words >= 5) {
        bb = oy + int16_t(LE16(d + q + 6));
        br = ox + int16_t(LE16(d + q + 8));
        bl = ox, bt = oy;
        found = true;
        break;
      }
      if (fn == 0) break;
      q += size_t(words) * 2;
    }
    if (!found) Fail("Metafile without a size");
    // Nothing states a resolution here, so one logical unit counts as one pixel at natural size.
    inch = 96;
  }
  // A window may run upwards or leftwards. Origin 300 with extent -300 gives a box from 0 to 300;
  // in playback, Map divides by the negative extent, so y 300 lands at the top and y 0 at the
  // bottom.
  if (br < bl) std::swap(bl, br);
  if (bb < bt) std::swap(bt, bb);
  if (!(br > bl) || !(bb > bt) || inch <= 0) Fail("Invalid metafile size");
  double nw = (br - bl) / inch * 96, nh = (bb - bt) / inch * 96;
  int W, H;
  MetafileTargetSize(nw, nh, widthHint, heightHint, W, H);
  Canvas canvas(W, H);
  // Logical units are mapped through the window onto the bounding box.
  Player pl(canvas, W / (br - bl), H / (bb - bt), bl, bt);
  // The mapping starts as an identity. The viewport then stays on the box, so a window set later
  // by a record is spread over the whole picture.
  pl.dc_.mapped = true;
  pl.dc_.winOrgX = bl, pl.dc_.winOrgY = bt, pl.dc_.winExtX = br - bl, pl.dc_.winExtY = bb - bt;
  pl.dc_.vpOrgX = bl, pl.dc_.vpOrgY = bt, pl.dc_.vpExtX = br - bl, pl.dc_.vpExtY = bb - bt;
  std::vector<Obj> table;
  // WMF records do not name the objects they create: an object takes the lowest free slot, and
  // later records refer to it by that index. Filling slots in any other way would make them select
  // the wrong objects.
  auto addObj = [&](const Obj& o) {
    for (auto& t : table)
      if (t.kind == Obj::None) {
        t = o;
        return;
      }
    if (table.size() < 4096) table.push_back(o);
  };

  p = recordsAt;
  while (p + 6 <= n) {
    const uint32_t words = LE32(d + p);
    const unsigned fn = LE16(d + p + 4);
    // The size is in 16-bit words and includes the three words of the record header, so fewer than
    // 3 is invalid and could stall the loop.
    if (words < 3 || words > (n - p) / 2) break;
    const size_t size = size_t(words) * 2;
    const uint8_t* r = d + p + 6;  // parameters
    const size_t np = (size - 6) / 2;
    // The index counts parameter words, not bytes; np must be checked before a read.
    auto s16 = [&](size_t i) { return double(int16_t(LE16(r + 2 * i))); };
    auto u16 = [&](size_t i) { return unsigned(LE16(r + 2 * i)); };
    canvas.Spend(1);
    if (fn == 0) break;
    switch (fn) {
      case 0x020B: if (np >= 2) pl.dc_.winOrgY = s16(0), pl.dc_.winOrgX = s16(1); break;
      case 0x020C: if (np >= 2) pl.dc_.winExtY = s16(0), pl.dc_.winExtX = s16(1); break;
      case 0x0106: if (np >= 1) pl.dc_.winding = u16(0) == 2; break;
      case 0x0214: if (np >= 2) pl.MoveTo(s16(1), s16(0)); break;
      case 0x0213: if (np >= 2) pl.LineTo(s16(1), s16(0)); break;
      case 0x001E: pl.Save(); break;
      case 0x0127: if (np >= 1) pl.Restore(int(s16(0))); break;
      case 0x02FA: {  // CREATEPENINDIRECT: style, width (x, y), colour
        if (np < 5) break;
        Obj o;
        o.kind = Obj::PenObj;
        o.pen.null = (u16(0) & 15) == 5;
        o.pen.width = std::fabs(s16(1));
        // The colour spans two words, low word first: 0x00FF followed by 0x0000 is pure red.
        o.pen.color = (u16(3) | (uint32_t(u16(4)) << 16)) & 0xFFFFFF;
        addObj(o);
        break;
      }
      case 0x02FC: {  // CREATEBRUSHINDIRECT: style, colour, hatch
        if (np < 3) break;
        Obj o;
        o.kind = Obj::BrushObj;
        o.brush.null = u16(0) == 1;
        o.brush.color = (u16(1) | (uint32_t(u16(2)) << 16)) & 0xFFFFFF;
        addObj(o);
        break;
      }
      case 0x00F7: case 0x01F9: case 0x02FB: case 0x06FF: case 0x0142: case 0x01FC: case 0x0762:
        addObj(Obj{Obj::Other, {}, {}});  // palettes, fonts, regions, patterns: kept as slots
        break;
      case 0x012D: {  // SELECTOBJECT
        if (np < 1) break;
        unsigned i = u16(0);
        if (i >= table.size()) break;
        if (table[i].kind == Obj::PenObj) pl.dc_.pen = table[i].pen;
        else if (table[i].kind == Obj::BrushObj) pl.dc_.brush = table[i].brush;
        break;
      }
      // Only the slot is cleared, not removed, so the indices of later objects stay the same and
      // the next creation can reuse it.
      case 0x01F0: if (np >= 1 && u16(0) < table.size()) table[u16(0)] = Obj{}; break;
      case 0x041B: case 0x0418: case 0x061C: {  // rectangle, ellipse, round rectangle: ..., bottom, right, top, left
        // Round rectangles store two words for the corner size first, which moves the four sides
        // along by 2.
        size_t k = fn == 0x061C ? 2 : 0;
        if (np < k + 4) break;
        double b = s16(k), rr = s16(k + 1), t = s16(k + 2), l = s16(k + 3);
        pl.FillPolys({fn == 0x0418 ? pl.Ellipse(l, t, rr, b) : pl.Rect(l, t, rr, b)});
        break;
      }
      case 0x0324: case 0x0325: {  // polygon, polyline
        if (np < 1) break;
        size_t c = u16(0);
        if (c > (np - 1) / 2) break;
        Poly pts;
        for (size_t i = 0; i < c; ++i) pts.push_back(pl.Map(s16(1 + 2 * i), s16(2 + 2 * i)));
        if (fn == 0x0324) pl.FillPolys({pts});
        else pl.Polyline(pts);
        break;
      }
      case 0x0538: {  // POLYPOLYGON
        if (np < 1) break;
        size_t nPolys = u16(0);
        if (nPolys > np - 1) break;
        size_t at = 1 + nPolys;
        std::vector<Poly> polys;
        bool bad = false;
        for (size_t i = 0; i < nPolys; ++i) {
          size_t c = u16(1 + i);
          // at never exceeds np: the check on nPolys ensures it at the start, and this one for the
          // step of 2 * c below.
          if (c > (np - at) / 2) {
            bad = true;
            break;
          }
          Poly q;
          for (size_t j = 0; j < c; ++j) q.push_back(pl.Map(s16(at + 2 * j), s16(at + 2 * j + 1)));
          at += 2 * c;
          polys.push_back(std::move(q));
        }
        if (!bad) pl.FillPolys(polys);
        break;
      }
      case 0x0F43: case 0x0B41: case 0x0940: {
        // STRETCHDIB (rop, usage, srcH, srcW, ySrc, xSrc, dH, dW, yD, xD, DIB),
        // DIBSTRETCHBLT (rop, srcH, srcW, ySrc, xSrc, dH, dW, yD, xD, DIB),
        // DIBBITBLT (rop, ySrc, xSrc, h, w, yD, xD, DIB).
        const size_t k = fn == 0x0F43 ? 7 : fn == 0x0B41 ? 6 : 4;
        if (np < k + 4) break;
        double dh = s16(k), dw = s16(k + 1), yd = s16(k + 2), xd = s16(k + 3);
        size_t dibAt = 2 * (k + 4);
        // 12 bytes is the smallest bitmap header; a record without room for one draws nothing.
        if (dibAt + 12 > size - 6) break;
        DrawDib(pl, r + dibAt, size - 6 - dibAt, 0, xd, yd, xd + dw, yd + dh);
        break;
      }
      default: break;
    }
    p += size;
  }
  DropOpaqueAlpha(canvas.Bitmap());
  return std::move(canvas.Bitmap());
}

}  // namespace vx::codecs
