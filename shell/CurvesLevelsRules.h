// Rules of the curves and levels panels that need no window: pointer
// positions on the curve graph and the level bars turned into values, the
// control point a click grabs, the two ways of dragging a curve, the mark a
// click on a level bar takes and the values a dragged mark gives.
#pragma once

#include <array>

#include "effects/GimpCurves.h"
#include "effects/GimpLevels.h"
#include "effects/GimpLevelsSet.h"

namespace vx {

// The curves of the effect being edited (SharedCurves) and the levels set
// of the main window: one of each per process (GUI thread), exchanged
// between the panels and the preset editor.
TCurves& SharedCurves();
TGimpLevels& SharedLevels();

// Curve values under a pointer at (X, Y) of a graph picture of w x h (a
// 3-pixel margin on every side): x and y in 0..255, y counted downwards
// (the stored value is 255 - y).
struct TCurvePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TCurvePoint&, const TCurvePoint&) = default;
};
TCurvePoint CurvesGraphPoint(int X, int Y, int graphWidth, int graphHeight);

// The control point a pointer at x takes: the used slot of the channel with
// the smallest |x - point x| (the first one on ties); when that distance is
// above 8, or no slot is used, the slot (x + 8) div 16.
int CurvesClosestPoint(const TCurves& c, int channel, int x);
inline bool CurvesSlotFree(const TCurves& c, int channel, int slot) { return c.points[channel][slot][0] == -1; }

// A smooth point grabbed in `slot`: the x of the nearest used slot before it
// (-1 without one) and after it (256 without one).
struct TCurveLimits {
  int leftmost = -1;
  int rightmost = 256;
  friend bool operator==(const TCurveLimits&, const TCurveLimits&) = default;
};
TCurveLimits CurvesSmoothLimits(const TCurves& c, int channel, int slot);

// Pressing a smooth channel at p: the grabbed slot (returned) takes (x, 255 - y).
int CurvesSmoothPress(TCurves& c, int channel, TCurvePoint p, TCurveLimits& limits);
// Dragging the grabbed point to p: the grabbed slot is cleared; strictly
// between the limits the slot (x + 8) div 16 becomes the grabbed one when
// free, and the grabbed slot takes (x, 255 - y).  Outside the limits the
// point stays off the curve.  Returns the grabbed slot.
int CurvesSmoothDrag(TCurves& c, int channel, int grab, const TCurveLimits& limits, TCurvePoint p);
// A free channel pressed at p: curve[x] = 255 - y.
void CurvesFreePress(TCurves& c, int channel, TCurvePoint p);
// A free channel dragged from `last` to p: every entry between the two x,
// both included, on the straight line, rounded halves to even.
void CurvesFreeDrag(TCurves& c, int channel, TCurvePoint last, TCurvePoint p);

// --- levels -------------------------------------------------------------------------

// The range of the gamma edit: it holds every value the gamma mark gives.
inline constexpr double kLevelsGammaMin = 0.01;
inline constexpr double kLevelsGammaMax = 10.0;

// Of the marks first..first + count - 1, the one whose drawn position is
// nearest to X (the first one on ties).
int LevelsNearestMark(const std::array<int, 5>& positions, int first, int count, int X);

// The levels of one channel as the marks and edits show them.
struct TLevelsChannel {
  int lowInput = 0;
  double gamma = 1.0;
  int highInput = 255;
  int lowOutput = 0;
  int highOutput = 255;
  friend bool operator==(const TLevelsChannel&, const TLevelsChannel&) = default;
};

// Mark `mark` (0 low input, 1 gamma, 2 high input, 3 low output, 4 high
// output) dragged to X on a bar control of barWidth pixels, with the marks
// last drawn at `positions`.  False (nothing changed) when the bar is
// narrower than 7 pixels or the mark is unknown.  With v = (X - 3) / (barWidth
// - 6) * 255: the low input becomes round(v) within 0..high input, the high
// input round(v) within low input..255, the outputs round(v) within 0..255;
// the gamma, for X held between the low and high marks, 1 / 10^((X - mid) /
// delta) with delta half their distance and mid their middle, to two
// decimals: 10 at the low mark, 0.1 at the high mark.  Marks drawn at one
// place give no gamma at all: it is kept.
bool LevelsDragMark(TLevelsChannel& ch, int mark, int X, int barWidth, const std::array<int, 5>& positions);

// Reads and writes the current channel of a levels tool.
TLevelsChannel LevelsChannelOf(const TGimpLevelsTool32& tool);
void SetLevelsChannel(TGimpLevelsTool32& tool, const TLevelsChannel& ch);

}  // namespace vx
