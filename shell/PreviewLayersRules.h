// Geometry of the preview's layers, apart from any bitmap or widget: the
// text layer's bitmap and drawing box, the turned bitmap layer's new
// location, the selection band's handles, drag states, cursors and resizing.
#pragma once

#include <vector>

#include "platform/Bitmap32.h"
#include "platform/Geometry.h"

namespace vx {

// The bounds of (0, 0, w, h) turned by `degrees` about (0, 0), in the sense
// of TAffineTransformation::Rotate.
TFloatRect TurnedBounds(double w, double h, double degrees);

// A text layer's bitmap size (before rounding) and the box the renderer
// draws into, from the text block's size without (W, H) and with (W2, H2)
// the outline.  Unturned the bitmap is W2 x H2 and the box (0, 0, W, H);
// turned, the bitmap takes the turned bounds of W2 x H2 and the box is
// W x H centred in it, shifted by half the outline margin at exactly 90
// (-dW/2, +dH/2) or -90 degrees (+dW/2, -dH/2).
struct TTextLayerGeometry {
  double BitmapW = 0, BitmapH = 0;
  TFloatRect DrawRect{};
};
TTextLayerGeometry TextLayerGeometry(double W, double H, double W2, double H2, double angle);

// The location a turned bitmap layer takes: newW x sx by newH x sy,
// centred on the centre of the previous location.
TFloatRect TurnedLayerLocation(const TFloatRect& previous, int newW, int newH, double sx, double sy);

// The four corners of r in painting order: top-left, bottom-left, top-right,
// bottom-right (the selected layer's markers).
std::vector<TPoint> LayerMarkerCorners(const TRect& r);

// ---- The selection band ------------------------------------------------------

enum TRBDragState {
  dsNone, dsMove,
  dsSizeL, dsSizeT, dsSizeR, dsSizeB,
  dsSizeTL, dsSizeTR, dsSizeBL, dsSizeBR
};

// Handle options of a band.
using TRBHandles = unsigned;
constexpr TRBHandles rhCenter = 1;        // the interior moves the band
constexpr TRBHandles rhSides = 2;         // the side handles
constexpr TRBHandles rhCorners = 4;       // the corner handles
constexpr TRBHandles rhFrame = 8;         // the frame line
constexpr TRBHandles rhNotLeftSide = 16;  // exclusions
constexpr TRBHandles rhNotRightSide = 32;
constexpr TRBHandles rhNotTopSide = 64;
constexpr TRBHandles rhNotBottomSide = 128;
constexpr TRBHandles rhNotTLCorner = 256;
constexpr TRBHandles rhNotTRCorner = 512;
constexpr TRBHandles rhNotBLCorner = 1024;
constexpr TRBHandles rhNotBRCorner = 2048;
constexpr TRBHandles kDefaultRBHandles = rhCenter | rhSides | rhCorners | rhFrame;

// What a press at (x, y) on the band rectangle r (buffer pixels) would do:
// a corner or side handle within `handleSize` of it (corners first, each
// only when its option is on and it is not excluded), else the move zone
// inside r when rhCenter is on, else nothing.
TRBDragState RubberbandDragState(const TFloatRect& r, double x, double y, double handleSize, TRBHandles handles);

// The cursor shape (a Qt::CursorShape value) over a drag state.
int RubberbandCursor(TRBDragState state);

// The band rectangle after a drag by (dx, dy) from `start` in drag state
// `state`.  Ctrl (`centred`) keeps the centre: the opposite side moves the
// other way, so a 100 px wide band dragged +10 by its right handle becomes
// 120 wide.  Shift or `keepAspect` keeps the start's aspect (the width
// leads on corners and left/right handles, the height on top/bottom).
// Sides never cross: each side is at least `minSize` wide or high.
TFloatRect RubberbandResize(const TFloatRect& start, TRBDragState state, double dx, double dy, bool centred,
                            bool keepAspect, double minSize = 1.0);

// The marker points of a band: corners not excluded (top-left, top-right,
// bottom-left, bottom-right; drawn whether or not rhCorners is on), then,
// when rhSides is on, the middles of the sides not excluded (top, left,
// right, bottom).
std::vector<TFloatPoint> RubberbandMarkerPoints(const TRect& r, TRBHandles handles);

}  // namespace vx
