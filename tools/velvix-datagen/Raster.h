// Small procedural drawing kit of the data generator: hash noise, smooth
// value noise, signed-distance shapes with soft edges, and a row-parallel
// pixel fill.  Everything is a pure function of its arguments (no global
// random state), so every picture comes out byte for byte the same on every
// run and however the rows are split over the thread pool.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"

namespace vxgen {

using vx::TBitmap32;
using vx::TColor32;

// ---- numbers -------------------------------------------------------------

uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed);
// Uniform in [0, 1).
float Rand01(uint32_t a, uint32_t b, uint32_t seed);
// Smooth noise in [0, 1] on an integer lattice (cell size 1).
float ValueNoise(float x, float y, uint32_t seed);
// Sum of `octaves` value-noise layers, each twice as fine and half as
// strong, normalised to [0, 1].
float Fbm(float x, float y, int octaves, uint32_t seed);

inline float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.f - 2.f * t);
}

// ---- colours ---------------------------------------------------------------

struct RGB {
  float r = 0, g = 0, b = 0;
};
inline RGB Mix(const RGB& a, const RGB& c, float t) { return {Mix(a.r, c.r, t), Mix(a.g, c.g, t), Mix(a.b, c.b, t)}; }
inline RGB Scale(const RGB& a, float k) { return {a.r * k, a.g * k, a.b * k}; }
// 0xRRGGBB.
RGB Hex(uint32_t rgb);
// Channels 0..1 into bytes (nearest, halves to even), alpha 0..1.
TColor32 Pack(const RGB& c, float alpha = 1.f);
// Straight-alpha "over": src with coverage a over dst.
RGB Over(const RGB& dst, const RGB& src, float a);

// ---- shapes (signed distance in pixels; negative inside) ---------------------

struct Vec {
  float x = 0, y = 0;
};
float SdCircle(Vec p, Vec c, float r);
float SdBox(Vec p, Vec c, Vec half, float corner = 0.f);
float SdSegment(Vec p, Vec a, Vec b, float width);
float SdEllipse(Vec p, Vec c, float rx, float ry);
float SdPolygon(Vec p, const Vec* pts, size_t n);
inline float SdPolygon(Vec p, std::initializer_list<Vec> pts) { return SdPolygon(p, pts.begin(), pts.size()); }
inline float SdPolygon(Vec p, const std::vector<Vec>& pts) { return SdPolygon(p, pts.data(), pts.size()); }
// A regular star with n points around c.
float SdStar(Vec p, Vec c, float outer, float inner, int n, float turnDeg = -90.f);
// A heart whose width is about 2 * size, centred on c.
float SdHeart(Vec p, Vec c, float size);
// Coverage of a distance for a one-pixel soft edge.
inline float Cover(float d) { return Clamp01(0.5f - d); }

// ---- pictures ----------------------------------------------------------------

// Sets every pixel to fn(x, y), rows split over the shared thread pool.
void Fill(TBitmap32& bmp, int w, int h, const std::function<TColor32(int x, int y)>& fn);

// Writes the picture (format by extension), creating missing folders.
// Throws std::runtime_error naming the file when writing fails.
void Save(const TBitmap32& bmp, const std::string& path);
// Writes bytes to a file, creating missing folders; throws on failure.
void SaveBytes(const std::string& path, const std::string& bytes);

// A box-filtered reduction of `src` by an integer factor (for supersampled
// drawings).
TBitmap32 Reduce(const TBitmap32& src, int factor);

}  // namespace vxgen
