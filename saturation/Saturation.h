// libSaturation: per-colour-range hue, saturation and lightness correction
// and a black-and-white conversion with per-range weights.
//
// The program loads the library from its own folder at every render of the
// colour-correction effect and looks up the one export by name:
//
//   void colorCorrection(int32_t width, int32_t height,
//                        const uint32_t* source, uint32_t* target,
//                        const int32_t* hue, const int32_t* saturation,
//                        const int32_t* lightness, const int32_t* bwColors,
//                        int32_t bw);
//
// source and target hold width x height pixels each, bytes B, G, R, A, rows
// top to bottom without gaps; the arrays hold eight values each and are only
// read; bw's low byte is 1 (black and white) or 0.  Nothing is allocated
// across the call; a width or height below 1 or a null pointer does
// nothing.  Alpha is copied from source to target.
//
// The eight colour ranges, by hue in degrees: 0 red (0), 1 orange (30),
// 2 yellow (60), 3 green (120), 4 aqua (180), 5 blue (240), 6 purple (280),
// 7 magenta (320).  A pixel's hue belongs to the two ranges whose centres
// enclose it, with weights falling linearly from 1 at a centre to 0 at the
// next (the weights always add up to 1).
//
// Per pixel, in HSL (h in degrees, s and l in 0..1), with the range weights
// w[i] of its hue:
//   dh = sum w[i] * hue[i]          degrees, each value clamped to -180..180
//   ds = sum w[i] * saturation[i]   percent, each clamped to -100..100
//   dl = s * sum w[i] * lightness[i] percent, each clamped to -100..100
//                                   (scaled by the pixel's saturation, so
//                                   greys keep their lightness)
//   h' = h + dh (wrapped), s' = s + (1 - s) ds / 100 for ds >= 0 and
//   s (1 + ds / 100) below, l' likewise with dl.
// A pixel for which dh, ds and dl are all 0 is copied unchanged (so all
// zeros change nothing, exactly).
// Black and white (bw = 1), after the shifts: the grey level is
//   Y (1 + s * sum w[i] * bwColors[i] / 100), clamped to 0..1,
// with Y = (0.299 R + 0.587 G + 0.114 B) / 255 of the shifted pixel and s its
// saturation; each bwColors value is clamped to -200..300.  All weights 0
// give the plain luminance.  Channels are rounded to nearest, halves to even.
#pragma once

#include <cstdint>

#define SATURATION_EXPORT __attribute__((visibility("default")))

extern "C" {
SATURATION_EXPORT void colorCorrection(int32_t width, int32_t height, const uint32_t* source, uint32_t* target, const int32_t* hue,
                     const int32_t* saturation, const int32_t* lightness, const int32_t* bwColors, int32_t bw);
}

// The export's type, for the program's run-time lookup.
using TColorCorrectionProc = void (*)(int32_t, int32_t, const uint32_t*, uint32_t*, const int32_t*, const int32_t*,
                                      const int32_t*, const int32_t*, int32_t);
