// Pixel routines behind the library's graphic effects and page frame:
// conversions between TBitmap32 and the picture layer's TIEBitmap with their
// alpha, edge extension (bleed), reflection, a coloured frame around a
// rectangle, shrinking an image into a coloured border, and soft and inner
// shadows on the picture layer's shadow cores.  Free routines without
// state; none of them raises.
#pragma once

#include "nox/NoxTypes.h"
#include "platform/Bitmap32.h"
#include "platform/IEBitmap.h"

namespace nox {

using vx::TBitmap32;
using vx::TColor32;
using vx::TIEBitmap;

// Target resized to the source and given its colours; every alpha becomes
// the source's alpha plus 1 (255 stays 255), so nothing the picture layer
// hands back is wholly transparent.
void FlatIEToBitmap32(TBitmap32& Target, const TIEBitmap& Source);
// The source's colours drawn onto the target at (0, 0) (the target is not
// resized) and its alpha into the target's alpha plane.
void FlatBitmap32ToIE(TIEBitmap& Target, const TBitmap32& Source);
// Fills the part of Outer outside Inner by repeating Inner's edge pixels.
// Both rectangles are first cut to the bitmap (Inner also to Outer), so no
// pixel outside the bitmap is read or written.
void FlatExtendEdges(TBitmap32& Bitmap, TRect Outer, TRect Inner);
// A mirrored copy of Rect's rows below it, Gap pixels down, at most Depth
// rows, fading from Start by Fade over the depth (see the .cpp).
void FlatReflectRows(TBitmap32& Bitmap, const TRect& Rect, float Start, float Fade, float Depth, float Gap);
// The image with its reflection (gap and depth in fractions of the height)
// squeezed back into the bitmap's own height.
void FlatReflection(TBitmap32& Bitmap, float Gap, float Depth, float Fade, float Start);
// Blends Color with alpha 255 - Transparency over four bands around Inner,
// of the widths Widths.Left, .Top, .Right and .Bottom.
void FlatFrameBorder(TBitmap32& Bitmap, const TRect& Inner, const TRect& Widths, int Transparency, TColor32 Color);
// The image drawn stretched inside margins (fractions of the smaller side)
// over Color with alpha 255 - Transparency.
void FlatShrinkIntoFrame(TBitmap32& Bitmap, const TFloatRect& Margins, TColor32 Color, int Transparency);
// Soft drop shadow of the bitmap's alpha shape; with Relative the offset and
// radius are fractions of the smaller side and the bitmap grows to hold the
// shadow.
void FlatSoftShadow(TBitmap32& Bitmap, TColor32 Color, TFloatPoint Offset, bool Relative, float Transparency,
                    float Radius);
void FlatInnerShadow(TBitmap32& Bitmap, TColor32 Color, TFloatPoint Offset, bool Relative, float Radius);

}  // namespace nox

namespace nox {
// The page's border shading band: FlatFrameBorder with these arguments.
constexpr int kPageBorderTransparency = 127;
constexpr TColor32 kPageBorderColor = 0xFF7F7F7Fu;
}  // namespace nox
