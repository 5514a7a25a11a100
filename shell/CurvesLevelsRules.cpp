/*
 * Turns mouse positions into edits of the curves and levels settings. A position on the curves
 * graph is first scaled to 0..255 by CurvesGraphPoint. Smooth editing then moves control points:
 * the press yields a slot and limits which the drag needs, and each drag returns the slot for the
 * next one. Free drawing writes the curve table directly. For levels, LevelsNearestMark picks the
 * mark, and LevelsDragMark changes a TLevelsChannel that SetLevelsChannel writes to the tool.
 */
#include "shell/CurvesLevelsRules.h"

#include <cmath>
#include <cstdlib>

#include "platform/Rounding.h"

namespace vx {

// The static is built by the first call, so curves_init has run before a caller gets the
// reference. Later calls return the same object, edits included.
TCurves& SharedCurves() {
  static TCurves c = [] {
    TCurves r{};
    curves_init(r);
    return r;
  }();
  return c;
}

TGimpLevels& SharedLevels() {
  static TGimpLevels l;
  return l;
}

namespace {
int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// The graph has a 3 pixel margin at both ends; positions in it clamp to 0 or 255. With size 262
// the span is 256, so P = 131 gives 127.5, rounded to 128.
int ToUnit(int P, int size) {
  const int span = size - 6;
  if (span <= 0) return 0;
  return Clamp255(RoundHalfEven(double(P - 3) / span * 255.0));
}
bool ChannelOk(int channel) { return channel >= 0 && channel < kCurveChannels; }
}  // namespace

TCurvePoint CurvesGraphPoint(int X, int Y, int graphWidth, int graphHeight) {
  return {ToUnit(X, graphWidth), ToUnit(Y, graphHeight)};
}

// An x of -1 marks an unused slot. A point within 8 is reused, the lower slot winning a tie;
// otherwise the slot comes from x, so x = 100 gives 108 / 16 = 6. As x = 255 gives slot 16, the
// point array needs at least 17 entries.
int CurvesClosestPoint(const TCurves& c, int channel, int x) {
  int best = -1, bestDist = 0;
  if (ChannelOk(channel))
    for (int i = 0; i < kCurvePoints; ++i) {
      if (c.points[channel][i][0] == -1) continue;
      const int d = std::abs(x - c.points[channel][i][0]);
      if (best < 0 || d < bestDist) {
        best = i;
        bestDist = d;
      }
    }
  if (best < 0 || bestDist > 8) best = (x + 8) / 16;
  return best;
}

// Finds the nearest used slots on either side, skipping `slot` itself. A side without one keeps
// the default limit.
TCurveLimits CurvesSmoothLimits(const TCurves& c, int channel, int slot) {
  TCurveLimits l;
  if (!ChannelOk(channel)) return l;
  for (int i = slot - 1; i >= 0; --i)
    if (c.points[channel][i][0] != -1) {
      l.leftmost = c.points[channel][i][0];
      break;
    }
  for (int i = slot + 1; i < kCurvePoints; ++i)
    if (c.points[channel][i][0] != -1) {
      l.rightmost = c.points[channel][i][0];
      break;
    }
  return l;
}

int CurvesSmoothPress(TCurves& c, int channel, TCurvePoint p, TCurveLimits& limits) {
  if (!ChannelOk(channel)) return -1;
  const int slot = CurvesClosestPoint(c, channel, p.x);
  limits = CurvesSmoothLimits(c, channel, slot);
  c.points[channel][slot][0] = p.x;
  // Graph y grows downwards while curve values grow upwards, so the top, y = 0, is stored as 255.
  c.points[channel][slot][1] = 255 - p.y;
  return slot;
}

int CurvesSmoothDrag(TCurves& c, int channel, int grab, const TCurveLimits& limits, TCurvePoint p) {
  if (!ChannelOk(channel) || grab < 0 || grab >= kCurvePoints) return grab;
  // The point is cleared first, so dragging it to a neighbour's x or beyond removes it. `grab` is
  // still returned, and a later drag back inside the limits restores it.
  c.points[channel][grab][0] = -1;
  c.points[channel][grab][1] = -1;
  if (p.x > limits.leftmost && p.x < limits.rightmost) {
    const int slot = (p.x + 8) / 16;
    // The point moves only into a free slot, so it can't overwrite another; its own slot was just
    // cleared and counts as free.
    if (c.points[channel][slot][0] == -1) grab = slot;
    c.points[channel][grab][0] = p.x;
    c.points[channel][grab][1] = 255 - p.y;
  }
  return grab;
}

// p.x indexes the table directly and must be 0..255, the range CurvesGraphPoint delivers.
void CurvesFreePress(TCurves& c, int channel, TCurvePoint p) {
  if (!ChannelOk(channel)) return;
  c.curve[channel][p.x] = uint8_t(255 - p.y);
}

void CurvesFreeDrag(TCurves& c, int channel, TCurvePoint last, TCurvePoint p) {
  if (!ChannelOk(channel)) return;
  TCurvePoint a = last, b = p;
  if (a.x > b.x) std::swap(a, b);
  // A purely vertical move would divide by zero below, so it just takes the new position.
  if (a.x == b.x) {
    c.curve[channel][p.x] = uint8_t(255 - p.y);
    return;
  }
  // Every column between two mouse events is filled, leaving no gaps in a fast stroke. From (10,
  // 100) to (14, 110), column 12 has y = 105 and stores 150.
  for (int i = a.x; i <= b.x; ++i) {
    const double y = double(i - a.x) * (b.y - a.y) / (b.x - a.x) + a.y;
    c.curve[channel][i] = uint8_t(Clamp255(RoundHalfEven(255.0 - y)));
  }
}

// On a tie the lower index wins. `first` and `count` must stay within the five positions.
int LevelsNearestMark(const std::array<int, 5>& positions, int first, int count, int X) {
  int best = first, bestDist = std::abs(X - positions[size_t(first)]);
  for (int i = first + 1; i < first + count; ++i) {
    const int d = std::abs(X - positions[size_t(i)]);
    if (d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

bool LevelsDragMark(TLevelsChannel& ch, int mark, int X, int barWidth, const std::array<int, 5>& positions) {
  const int W = barWidth - 6;
  if (W < 1) return false;
  const double v = double(X - 3) / W * 255.0;
  const int r = RoundHalfEven(v);
  auto clamp = [](int x, int lo, int hi) { return x < lo ? lo : (x > hi ? hi : x); };
  switch (mark) {
    case 0:
      // Low and high input may meet but not cross, since each is clamped against the other; the
      // two output marks have no such tie.
      ch.lowInput = clamp(r, 0, ch.highInput);
      return true;
    case 1: {
      const int low = positions[0], high = positions[2];
      const double delta = (double(high) - low) / 2.0;
      if (delta <= 0) return true;  // both marks at one place: no gamma between them
      const int x = clamp(X, low, high);
      const double mid = low + delta;
      // Works in bar pixels, not levels: the middle gives 1.0, the low mark 10 and the high mark
      // 0.1. With marks at 3 and 259, X = 67 gives an exponent of -0.5 and a gamma of 3.16.
      const double g = 1.0 / std::pow(10.0, (x - mid) / delta);
      ch.gamma = RoundHalfEven(g * 100.0) / 100.0;
      return true;
    }
    case 2:
      ch.highInput = clamp(r, ch.lowInput, 255);
      return true;
    case 3:
      ch.lowOutput = clamp(r, 0, 255);
      return true;
    case 4:
      ch.highOutput = clamp(r, 0, 255);
      return true;
    default:
      return false;
  }
}

// The braces fill the fields by position, so this order must match TLevelsChannel.
TLevelsChannel LevelsChannelOf(const TGimpLevelsTool32& tool) {
  return {tool.prty_Levels_Low_Input(), tool.prty_Levels_Gamma(), tool.prty_Levels_High_Input(),
          tool.prty_Levels_Low_Output(), tool.prty_Levels_High_Output()};
}

void SetLevelsChannel(TGimpLevelsTool32& tool, const TLevelsChannel& ch) {
  tool.prty_Levels_Low_Input(ch.lowInput);
  tool.prty_Levels_Gamma(ch.gamma);
  tool.prty_Levels_High_Input(ch.highInput);
  tool.prty_Levels_Low_Output(ch.lowOutput);
  tool.prty_Levels_High_Output(ch.highOutput);
}

}  // namespace vx
