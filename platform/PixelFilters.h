// Per-pixel filters on a TBitmap32, in place.
//
// Every routine works on the bitmap's clip rectangle (pixels outside it are
// never touched), row by row, and changes red, green and blue only unless it
// says otherwise.  Intensity is (61 R + 174 G + 21 B) >> 8.  Large images are
// split over rows through the shared thread pool with the same bytes as the
// plain loop; Jitter32 stays sequential because its draws follow pixel order.
#pragma once

#include <cstdint>

#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "platform/Mosaic.h"  // Mosaic32

namespace vx {

constexpr int Intensity(TColor32 c) {
  return (61 * int(RedComponent(c)) + 174 * int(GreenComponent(c)) + 21 * int(BlueComponent(c))) >> 8;
}

// w = ClampInt(0, alpha(colour) - bias, 255): 255 puts the colour (alpha
// included), 0 keeps the pixel, else each channel becomes
// (c * (255 - w) >> 8) + (w * colour channel >> 8) with alpha kept.
void BlendPixel32(TColor32& pixel, TColor32 colour, int bias);
void BlendColor32(TBitmap32& bitmap, TColor32 colour, int bias);

void SepiaTone32(TBitmap32& bitmap, int amount);
void Grayscale32(TBitmap32& bitmap);
void Negative32(TBitmap32& bitmap);

// The mask is paired with the bitmap from the mask's pixel (0, 0) onward over
// the mask's clip rectangle moved by the bitmap's clip origin, within the
// bitmap's clip rectangle.
void MaskToAlpha32(TBitmap32& bitmap, const TBitmap32& mask, bool keepLower, bool invert);
void BlendByMask32(TBitmap32& bitmap, const TBitmap32& mask, TColor32 colour, bool useIntensity);

// Intensity > level: colourAbove, else colourBelow (keepAlpha: R, G, B only).
void Threshold32(TBitmap32& bitmap, uint8_t level, TColor32 colourAbove, bool keepAlpha, TColor32 colourBelow);

// Horizontal mirrors within the clip columns; vertical takes the row mirrored
// over the whole bitmap height.  Whole pixels (alpha included) move.
void Flip32(TBitmap32& bitmap, bool horizontal, bool vertical);

void Lighten32(TBitmap32& bitmap, int amount);
void Darken32(TBitmap32& bitmap, int amount);

void AdjustHSL32(TBitmap32& bitmap, int hue, int saturation, int lightness);

// Cell averages of all four channels; the clip rectangle's last column and
// last row are neither read nor written.  Cell sizes below 1 do nothing.
void Pixelize32(TBitmap32& bitmap, int cellWidth, int cellHeight);

// Each pixel of the common clip area takes the source pixel at a random offset
// in -radius .. radius (x drawn before y, from RandomInt); offsets leaving the
// area keep the pixel.  Target may be the source.
void Jitter32(TBitmap32& target, const TBitmap32& source, int radius);

// forward: R, G, B become old B, R, G; else old G, B, R.
void RotateChannels32(TBitmap32& bitmap, bool forward);

// Grey relief of the height (R + G + B) >> 2 lit from azimuth / elevation
// (degrees); the clip rectangle must be wider and taller than 2 pixels.
void Emboss32(TBitmap32& bitmap, int depth, double azimuth, double elevation);

// The target becomes the part of the source given in fractions of its size
// (rounded, halves to even, within its bounds).
void CropToFraction32(TBitmap32& target, const TBitmap32& source, const TFloatRect& fractions);

// Stretches each channel between the levels that clip clipPercent / 2 percent
// of the pixels at either end; changed pixels get alpha 255.  Nothing happens
// when a channel has no spread.
void AutoLevels32(TBitmap32& bitmap, float clipPercent);

}  // namespace vx
