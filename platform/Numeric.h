// Small numeric and pixel helpers shared by the effects, the per-pixel filters
// and the vector library:
//  - the clamps ClampInt / ClampFloat and ClampToByte;
//  - the library's pseudo-random generator (KISS), one process-wide state whose
//    every step runs under a lock, and RandomInt on top of it;
//  - the noise generator of the run-time library (a separate uniform
//    generator, also process-wide) and the two noise routines on 24-bit
//    pictures;
//  - a 3x3 integer convolution and the sharpen / edge filter built on it;
//  - CopyBitmap32, ScaleFloatRect and the table of resampling kernels.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "platform/IEBitmap.h"

namespace vx {

// ---------------------------------------------------------------- clamps

// min when value < min, else max when value > max, else value.
constexpr int ClampInt(int min, int value, int max) { return value < min ? min : (value > max ? max : value); }
// The same rule on single-precision values (NaN passes through unchanged).
constexpr float ClampFloat(float min, float value, float max) {
  return value < min ? min : (value > max ? max : value);
}
// 0 below 0, 255 above 255, else the value.
constexpr int ClampToByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// ---------------------------------------------------------------- KISS generator

struct TRandomState {
  uint32_t X = 123456789u, Y = 362436000u, Z = 521288629u, C = 7654321u;
  friend bool operator==(const TRandomState&, const TRandomState&) = default;
};

// One step of the process-wide generator (atomic with respect to other callers).
uint32_t RandomCardinal();
// Trunc(RandomCardinal / 4294967295 * n) in extended precision: 0 .. n (n itself
// only for the largest draw); a negative n gives n .. 0.
int RandomInt(int n);

// The pure step, for callers holding their own state.
uint32_t KissStep(TRandomState& s);
int RandomIntFrom(uint32_t cardinal, int n);

// For tests and for deterministic renders: read or replace the process-wide
// state; ResetRandomState restores the load-time seeds.
TRandomState GetRandomState();
void SetRandomState(const TRandomState& s);
void ResetRandomState();

// Holds the generator's lock for a run of steps, so a sequential pixel loop
// does not pay for one lock per draw.  Each step is still atomic with respect
// to every other caller.  Keep a session short (one row) and never call
// RandomCardinal or RandomInt while holding one on the same thread.
class TRandomSession {
 public:
  TRandomSession();
  ~TRandomSession();
  TRandomSession(const TRandomSession&) = delete;
  TRandomSession& operator=(const TRandomSession&) = delete;
  uint32_t Cardinal();
  int Int(int n) { return RandomIntFrom(Cardinal(), n); }
};

// ---------------------------------------------------------------- noise

// The uniform generator of the run-time library (used only by the noise
// routines, independent of the KISS generator): a 32-bit linear congruential
// state; NoiseRandom(range) draws 0 .. range - 1 (range <= 0 gives 0, and the
// state still advances).
uint32_t GetNoiseRandSeed();
void SetNoiseRandSeed(uint32_t seed);
int NoiseRandom(int range);

// Both routines convert a grey picture to 24 bits first, then walk every pixel
// row by row.  Color noise draws rB, rG, rR (in that order) in 0 .. range - 1
// and sets each channel to ClampToByte(c + r - range div 2).  Grey noise draws
// one r per pixel, adds range div 2 when brighten (else subtracts it) and adds
// the result to B, G and R.  A range below 0 counts as 0.  The alpha plane is
// kept.  Large pictures are split over rows with the same draws as the plain
// sequential loop.
void ApplyColorNoise(TIEBitmap& bitmap, int range);
void ApplyGrayNoise(TIEBitmap& bitmap, int range, bool brighten);
// The same on the B, G, R bytes of a 32-bit image (the whole image, alpha kept).
void ApplyColorNoise(TBitmap32& bitmap, int range);
void ApplyGrayNoise(TBitmap32& bitmap, int range, bool brighten);

// ---------------------------------------------------------------- bitmaps

// Nothing when either is null; resizes the target when the sizes differ; with
// copyProperties also takes draw mode, master alpha and outer colour; copies
// all pixels.
void CopyBitmap32(TBitmap32* target, const TBitmap32* source, bool copyProperties);

// In place over the whole bitmap: rows 1 .. h-2 and columns 1 .. w-2 get, per
// channel R, G, B, s = sum kernel[i] * neighbour i (row order, from a copy);
// divisor 1: ClampToByte(s + bias), else ClampToByte(bias + s div divisor).
// Alpha and the border are kept.  Divisor 0 and bitmaps of 2 pixels or less
// in either direction leave the bitmap unchanged.
void Convolve3x3(const std::array<int, 9>& kernel, int divisor, int bias, TBitmap32& bitmap);
// The same as one plain loop on one thread (the reference the fast path is
// tested and measured against).
void Convolve3x3Reference(const std::array<int, 9>& kernel, int divisor, int bias, TBitmap32& bitmap);

// Mode 0 sharpens (blur-subtract with a 1 2 1 kernel), mode 1 adds edges
// (Laplacian); the target may be the source.  Returns false and changes
// nothing when target or source is null; returns false for another mode
// after giving the target the source's size (as the filter always did).
bool SharpenHighPass32(TBitmap32* target, const TBitmap32* source, int mode, float amount);

// Left and right times scaleX, top and bottom times scaleY.
void ScaleFloatRect(const TFloatRect& rect, TFloatRect& result, float scaleX, float scaleY);
inline TFloatRect ScaleFloatRect(const TFloatRect& rect, float scaleX, float scaleY) {
  TFloatRect r;
  ScaleFloatRect(rect, r, scaleX, scaleY);
  return r;
}

// ---------------------------------------------------------------- resampling kernels

using TKernelFunc = float (*)(float);
struct TResampleKernel {
  std::string_view Name;
  TKernelFunc Func;
  float Support;
};
// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell".
extern const std::array<TResampleKernel, 7> ResampleKernels;

}  // namespace vx
