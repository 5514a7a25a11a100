// The rules of the crop and correction editor, apart from its widgets: the
// dimming and brightening of the view (Bridge), the turn of the photo's
// angle and of the crop rectangle with it, the crop band's limits while it
// is dragged, and the crop taken when the editor is applied.
//
// Coordinates are bitmap pixels of the turned, uncropped preview-size
// photo; rectangles are (left, top, right, bottom) with right and bottom
// exclusive, so the whole W x H picture is (0, 0, W, H).
#pragma once

#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "shell/PreviewLayersRules.h"

namespace vx {

// How far the view dims the picture outside the crop, and how far the crop
// area is brought back.
inline constexpr int kCropDimAmount = -130;
inline constexpr int kCropLightAmount = 260;

// One channel value under Bridge: c + (c * amount) div 255 (division
// truncating toward zero), clamped to 0..255.
int BridgeChannel(int c, int amount);
// Every pixel's red, green and blue through BridgeChannel; alpha kept.
// Nothing for amount 0.  The rectangle form works on that part of the
// bitmap only (clipped to the bitmap).  Rows are split over the pool; the
// result equals BridgeReference byte for byte.
void Bridge(TBitmap32& bmp, int amount);
void Bridge(TBitmap32& bmp, const TRect& area, int amount);
// The plain per-pixel form of the same rule (the fast path is tested
// against it).
void BridgeReference(TBitmap32& bmp, int amount);

// The main window's angle after a turn by `rotate` degrees: below 1 it goes
// back by |rotate| (below 0 becomes 270), else forward (above 359 becomes 0).
int NextRotateAngle(int angle, int rotate);
// The picture turned clockwise by 0, 90, 180 or 270 degrees (any other angle
// gives a copy).
TBitmap32 TurnedBitmap(const TBitmap32& src, int angle);

// The crop rectangle turned with its picture by a quarter turn; W x H is
// the size of the turned picture.  The turn is exact: clockwise a point
// (x, y) goes to (W - y, x), counter-clockwise to (y, H - x), so four turns
// give back the rectangle they started from and a crop of the whole picture
// stays the whole picture.
TFloatRect RotateCrop(const TFloatRect& old, bool counterClockwise, double W, double H);

// The crop band's location while it is dragged over a W x H picture.
// `start` is the location before the drag, `next` the one the drag asks
// for.  An edge past the picture is set to its border (left and top below
// 0, right beyond W, bottom beyond H: one rule for all four); while moving
// the opposite edge follows so the size is kept.  With `proportional` set
// while a handle resizes, the neighbouring edge is recomputed so the
// rectangle keeps the aspect of `start`.  All four coordinates are rounded
// to whole pixels (halves to even) at the end.
TFloatRect CropBandLimits(const TFloatRect& start, const TFloatRect& next, TRBDragState state, bool proportional,
                          double W, double H);

// EndCrop's rectangle: the location clamped to the W x H picture (left and
// top at least 0, right at most W, bottom at most H), its corners rounded
// (halves to even).  Empty when nothing of the picture is left.
TRect CropRectOf(const TFloatRect& location, int W, int H);

// The part of `src` inside `r` (clipped to the bitmap); a copy of the whole
// bitmap when the rectangle is empty.
TBitmap32 CropBitmap(const TBitmap32& src, const TRect& r);

// The rotation, crop and correction the editor hands to the main window
// (the final picture applies them: PrepareFinalPhoto).
struct TCropEditorValues {
  int RotateAngle = 0;  // 0, 90, 180 or 270
  int B = 0, C = 0, S = 0;
  TFloatRect Location{};  // in pixels of the turned preview-size photo
  bool FirstShow = true;  // never applied for this photo: nothing applies
};

// Where the editor starts for a photo: the values as they are, or, while
// the editor was never applied to this photo, none at all (no turn, no
// correction), so a new photo never opens turned or corrected by the
// previous photo's choice.
TCropEditorValues CropEditorStartValues(const TCropEditorValues& current);

}  // namespace vx
