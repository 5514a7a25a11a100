// Textures, masks, the light textures and the selection handles.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/ThreadPool.h"
#include "tools/velvix-datagen/Generator.h"
#include "tools/velvix-datagen/Raster.h"

namespace vxgen {

namespace {

// Paints pictures from formulas and saves each one under the output root. In the painters, a
// lambda turns a pixel's coordinates, a fixed seed and a few shape parameters into a colour, Fill
// runs it over a local bitmap, and Save writes the result. The painters share no changing state,
// so the order in which they run does not affect the output. WriteTextures queues their calls with
// the file names and parameters, paints one alpha mask directly, then runs the queue over the
// thread pool.
constexpr float kPi = 3.14159265f;

// Tileable fbm: the lattice wraps every `period` cells.
float TileNoise(float x, float y, int period, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  // This easing has zero slope at both ends, so neighbouring cells meet without a visible crease.
  tx = tx * tx * (3.f - 2.f * tx);
  ty = ty * ty * (3.f - 2.f * ty);
  auto at = [&](int i, int j) {
    // The remainder is taken twice because % keeps the sign of a negative number in C++: cell -1
    // with period 4 gives -1, then 3. A period of 0 would divide by zero.
    const int a = ((ix + i) % period + period) % period, b = ((iy + j) % period + period) % period;
    return Rand01(uint32_t(a), uint32_t(b), seed);
  };
  return Mix(Mix(at(0, 0), at(1, 0), tx), Mix(at(0, 1), at(1, 1), tx), ty);
}
// Each octave has half the strength and twice the cells of the one before. Dividing by norm
// (1.9375 for five octaves) brings the sum back to the range of a single TileNoise. At least one
// octave is needed, or this is 0 / 0.
float TileFbm(float u, float v, int period, int octaves, uint32_t seed) {
  float sum = 0.f, amp = 1.f, norm = 0.f;
  for (int o = 0; o < octaves; ++o) {
    // The coordinates are scaled by the same period that wraps the lattice, so every octave closes
    // at u = 1 and v = 1. The seed step keeps the octaves from repeating one lattice.
    sum += amp * TileNoise(u * float(period), v * float(period), period, seed + uint32_t(o) * 977u);
    norm += amp;
    amp *= 0.5f;
    period *= 2;
  }
  return sum / norm;
}

// ---- surfaces -----------------------------------------------------------------

enum class Surface { Paper, Canvas, Grunge, Concrete, OldPaper, Cardboard, Linen, Watercolor, Crackle, Wood };

// Expects u and v as fractions of the picture, and px and py as whole pixels for the finest grain.
// Factors on u and v inside the cases must keep a whole number of cells or waves per picture,
// otherwise opposite edges stop matching when the picture is tiled.
RGB SurfaceAt(Surface s, float u, float v, int px, int py, uint32_t seed, int period) {
  const float n = TileFbm(u, v, period, 5, seed);
  // The changed seed keeps the pixel grain apart from the lattice of n, which also hashes small
  // whole coordinates.
  const float fine = Rand01(uint32_t(px), uint32_t(py), seed ^ 0xABCDu);
  switch (s) {
    case Surface::Paper: {
      // Eight times as many cells down as across flattens the noise into horizontal fibres.
      const float fib = TileFbm(u * 1.f, v * 8.f, period, 3, seed + 7);
      const float k = 0.86f + 0.08f * (n - 0.5f) + 0.05f * (fib - 0.5f) + 0.03f * (fine - 0.5f);
      return {k, k * 0.985f, k * 0.95f};
    }
    case Surface::Canvas: {
      // An even multiple of pi gives whole waves: period 4 makes 96 pi, or 48 waves across. The
      // product of the two waves is the checkered weave.
      const float wx = std::sin(u * float(period) * 24.f * kPi), wy = std::sin(v * float(period) * 24.f * kPi);
      const float k = 0.66f + 0.09f * wx * wy + 0.08f * (n - 0.5f) + 0.04f * (fine - 0.5f);
      return {k * 1.02f, k, k * 0.92f};
    }
    case Surface::Grunge: {
      const float blot = SmoothStep(0.45f, 0.75f, TileFbm(u, v, period, 6, seed + 3));
      // The high power leaves thin lines where the sine is close to 1 or -1: 0.95 already drops to
      // about 0.05. Adding n bends the lines.
      const float scratch = std::pow(std::fabs(std::sin((u * 31.f + v * 3.f + n * 2.f) * kPi * 4.f)), 60.f);
      float k = 0.55f - 0.35f * blot + 0.25f * scratch + 0.10f * (fine - 0.5f);
      return {k * 0.98f, k * 0.94f, k * 0.86f};
    }
    case Surface::Concrete: {
      const float pit = fine > 0.985f ? -0.18f : 0.f;
      const float k = 0.58f + 0.2f * (n - 0.5f) + 0.06f * (fine - 0.5f) + pit;
      return {k, k, k * 1.01f};
    }
    case Surface::OldPaper: {
      // Half the period makes the stains larger than the paper's own mottling. The floor of 2
      // matters for period 3, whose half is 1: with one cell all four corners are the same value
      // and the first octave would be flat.
      const float stain = SmoothStep(0.55f, 0.8f, TileFbm(u, v, std::max(2, period / 2), 4, seed + 9));
      const float k = 0.8f + 0.1f * (n - 0.5f) - 0.18f * stain + 0.03f * (fine - 0.5f);
      return {k, k * 0.9f, k * 0.7f};
    }
    case Surface::Cardboard: {
      const float fib = TileFbm(u * 12.f, v, period, 3, seed + 11);
      const float k = 0.62f + 0.1f * (n - 0.5f) + 0.08f * (fib - 0.5f) + 0.05f * (fine - 0.5f);
      return {k, k * 0.8f, k * 0.58f};
    }
    case Surface::Linen: {
      // The two noises are squeezed along opposite axes, so a gives threads running down and b
      // threads running across.
      const float a = TileFbm(u * 16.f, v, period, 2, seed + 5), b = TileFbm(u, v * 16.f, period, 2, seed + 6);
      const float k = 0.74f + 0.1f * (a - 0.5f) + 0.1f * (b - 0.5f) + 0.04f * (fine - 0.5f);
      return {k * 0.98f, k * 0.97f, k * 0.93f};
    }
    case Surface::Watercolor: {
      const float a = TileFbm(u, v, period, 5, seed + 21), b = TileFbm(u, v, period, 5, seed + 22);
      const RGB c1 = Hex(0xE8B4A0), c2 = Hex(0x9FB8D8), c3 = Hex(0xF1E3B8);
      // Noise a chooses between the first two washes, then b lays the third over the result.
      RGB c = Mix(Mix(c1, c2, SmoothStep(0.35f, 0.65f, a)), c3, SmoothStep(0.4f, 0.7f, b));
      // The tone is brightest where a is 0.5, in the middle of the blend between the first two
      // washes, and drops quickly on both sides: a = 0.6 gives an edge of about 0.91 and a final
      // scale of about 0.98.
      const float edge = 1.f - 0.15f * std::pow(std::fabs(a - 0.5f) * 2.f, 0.3f);
      return Scale(c, 0.8f + 0.2f * edge);
    }
    case Surface::Crackle: {
      // Cells of a jittered grid; dark seams where two cells are equally near.
      const float gx = u * float(period) * 2.f, gy = v * float(period) * 2.f;
      const int cx = int(std::floor(gx)), cy = int(std::floor(gy));
      const int cells = period * 2;
      // Any start value above the largest possible distance works. Points in the 3 by 3 block lie
      // at most about 2.83 cells away.
      float d1 = 9.f, d2 = 9.f;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          // Only the hash input wraps; the point's position below keeps the unwrapped cell. With
          // 12 cells, neighbour 12 takes the jitter of cell 0 but stays at 12, so distances across
          // the picture's edge remain right.
          const int ax = ((cx + i) % cells + cells) % cells, ay = ((cy + j) % cells + cells) % cells;
          const float ox = float(cx + i) + Rand01(uint32_t(ax), uint32_t(ay), seed + 31);
          const float oy = float(cy + j) + Rand01(uint32_t(ax), uint32_t(ay), seed + 32);
          const float d = std::hypot(gx - ox, gy - oy);
          // Keeps the two smallest distances. The old nearest must move to d2 before d1 is
          // overwritten.
          if (d < d1) {
            d2 = d1;
            d1 = d;
          } else if (d < d2) {
            d2 = d;
          }
        }
      // The seam is 1 where both points are equally near and fades to 0 once the distances differ
      // by 0.06 of a cell.
      const float seam = 1.f - SmoothStep(0.f, 0.06f, d2 - d1);
      const float k = 0.78f + 0.08f * (n - 0.5f) - 0.45f * seam;
      return {k, k * 0.95f, k * 0.85f};
    }
    case Surface::Wood: {
      // Period 4 gives 40 rings from top to bottom, and n shifts them by up to about three rings,
      // which makes the grain wander.
      const float ring = std::sin((v * float(period) * 10.f + 3.f * n) * kPi * 2.f) * 0.5f + 0.5f;
      const float k = 0.5f + 0.15f * ring + 0.05f * (fine - 0.5f);
      return {k * 1.15f, k * 0.85f, k * 0.55f};
    }
  }
  return {0.5f, 0.5f, 0.5f};
}

void WriteSurface(const std::string& path, Surface s, int w, int h, uint32_t seed, int period) {
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    // Divides by w and h, not by w - 1 and h - 1: the last of 256 columns is at 255/256, and 1
    // belongs to the first column of the next tile.
    const float u = float(x) / float(w), v = float(y) / float(h);
    return Pack(SurfaceAt(s, u, v, x, y, seed, period));
  });
  Save(b, path);
}

// ---- light on black (screened over the photo) -------------------------------

struct Glow {
  float x, y, r;  // in fractions of the width
  RGB c;
  float k;
};

// Here y is a fraction of the height; the aspect factor turns the vertical distance into width
// units, so glows stay round. Each falls off as a bell curve, with about 11 percent of its
// strength left at distance r.
RGB GlowSum(const std::vector<Glow>& g, float u, float v, float aspect) {
  RGB s;
  for (const Glow& e : g) {
    const float d = std::hypot(u - e.x, (v - e.y) * aspect) / e.r;
    const float w = e.k * std::exp(-d * d * 2.2f);
    s.r += e.c.r * w;
    s.g += e.c.g * w;
    s.b += e.c.b * w;
  }
  return s;
}

// The sun's position is given as fractions of the width and of the height. Inside, vertical values
// are multiplied by aspect at once, so all distances are in widths and the halo is round in both
// orientations.
void WriteSunFlare(const std::string& path, int w, int h, float sx, float sy, RGB warm, uint32_t seed, float rays) {
  const float aspect = float(h) / float(w);
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const float u = float(x) / float(w), v = float(y) / float(h) * aspect;
    const float dx = u - sx, dy = v - sy * aspect;
    const float d = std::hypot(dx, dy);
    const float ang = std::atan2(dy, dx);
    const float core = std::exp(-d * d * 60.f);
    const float halo = std::exp(-d * 2.6f) * 0.75f;
    float ray = 0.f;
    if (rays > 0.f) {
      // The angle runs from -pi to pi, so the offset of 40 keeps the noise coordinate positive,
      // between about 12 and 68. Noise over the angle alone makes each ray straight.
      const float n = ValueNoise(ang * 9.f + 40.f, 3.f, seed);
      ray = rays * std::pow(n, 3.f) * std::exp(-d * 2.2f);
    }
    // A faint, soft ghost on the line through the centre, tinted like the
    // sun (a sharp cold ring reads as a stray circle on a real photo).
    const float gx = 1.f - sx, gy = (1.f - sy) * aspect;
    // The ghost sits 70 percent of the way from the sun to its mirror image through the centre:
    // with sx = 0.15 the mirror is at 0.85 and the ghost at 0.64.
    const float gd = std::hypot(u - (sx + (gx - sx) * 0.7f), v - (sy * aspect + (gy - sy * aspect) * 0.7f));
    const float ring = 0.06f * std::exp(-std::pow((gd - 0.05f) / 0.03f, 2.f)) + 0.05f * std::exp(-gd * gd * 200.f);
    RGB c = Scale(warm, halo + ray);
    // The core is added after tinting, nearly equal in all channels, so the middle of the sun
    // stays almost white whatever the tint.
    c = {c.r + core + ring, c.g + core + ring * 0.85f, c.b + core * 0.9f + ring * 0.65f};
    return Pack(c);
  });
  Save(b, path);
}

void WriteGlows(const std::string& path, int w, int h, const std::vector<Glow>& g, float grain) {
  const float aspect = float(h) / float(w);
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const float u = float(x) / float(w), v = float(y) / float(h);
    RGB c = GlowSum(g, u, v, aspect);
    // The grain is centred on zero and equal in all channels, so it changes neither the hue
    // balance nor the average level. Its seed is fixed, so pictures of one size share the same
    // pattern.
    const float f = grain * (Rand01(uint32_t(x), uint32_t(y), 77) - 0.5f);
    return Pack({c.r + f, c.g + f, c.b + f});
  });
  Save(b, path);
}

// Out-of-focus discs on black.
void WriteBokeh(const std::string& path, int w, int h, uint32_t seed, const std::vector<RGB>& palette, int count) {
  struct Disc {
    float x, y, r, k;
    RGB c;
  };
  std::vector<Disc> discs;
  // The discs are settled before any pixel is painted, so all pixels see the same list. The
  // numbers 1 to 5 give each property its own random draw.
  for (int i = 0; i < count; ++i) {
    const uint32_t k = uint32_t(i);
    // Radii are 2 to 8 percent of the width, about 20 to 82 pixels at 1024. The palette must not
    // be empty, since its size is the divisor that picks the colour.
    discs.push_back({Rand01(k, 1, seed) * float(w), Rand01(k, 2, seed) * float(h),
                     (0.02f + 0.06f * Rand01(k, 3, seed)) * float(w), 0.25f + 0.5f * Rand01(k, 4, seed),
                     palette[size_t(Hash(k, 5, seed) % palette.size())]});
  }
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    RGB c;
    for (const Disc& d : discs) {
      const float e = SdCircle({float(x), float(y)}, {d.x, d.y}, d.r);
      if (e > 2.f) continue;
      // e is the signed distance to the edge in pixels, negative inside. The body goes from 1 at
      // -1 through 0.5 on the edge to 0 at 1, and the rim below peaks on the edge itself.
      const float body = Clamp01(0.5f - e / 2.f);
      const float rim = std::exp(-std::pow(e / 3.f, 2.f)) * 0.5f;
      const float a = d.k * (body * 0.7f + rim);
      // Light is added, so overlapping discs grow brighter and their order has no meaning.
      c = {c.r + d.c.r * a, c.g + d.c.g * a, c.b + d.c.b * a};
    }
    return Pack(c);
  });
  Save(b, path);
}

void WriteDust(const std::string& path, int w, int h, uint32_t seed) {
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const float r = Rand01(uint32_t(x), uint32_t(y), seed);
    // Roughly 0.15 percent of the pixels become specks, about 1200 in a 1024 by 768 picture.
    float k = r > 0.9985f ? 0.9f : 0.f;
    // Thin hairs: bright where a slowly turning stripe pattern peaks.
    const float n = ValueNoise(float(x) / 90.f, float(y) / 90.f, seed + 1);
    // Power 400 keeps just the crest of each stripe: 0.99 falls to about 0.02. The noise in the
    // phase curves the stripes.
    const float hair = std::pow(std::fabs(std::sin((float(x) * 0.8f + float(y) * 0.3f) / 7.f + n * 20.f)), 400.f);
    // A second, independent noise confines the hairs to patches; below 0.7 there are none.
    k += 0.5f * hair * SmoothStep(0.7f, 0.9f, ValueNoise(float(x) / 60.f, float(y) / 60.f, seed + 2));
    const float haze = 0.06f * Fbm(float(x) / 200.f, float(y) / 200.f, 3, seed + 3);
    return Pack({k + haze, k + haze, k + haze * 0.9f});
  });
  Save(b, path);
}

// ---- gradients ---------------------------------------------------------------

void WriteGradient(const std::string& path, int w, int h, const std::vector<RGB>& stops, float angleDeg, bool radial) {
  const float a = angleDeg * kPi / 180.f, ca = std::cos(a), sa = std::sin(a);
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    // Dividing by w - 1 and h - 1 puts the outermost pixels exactly at -0.5 and 0.5, so both sizes
    // must be at least 2.
    const float u = float(x) / float(w - 1) - 0.5f, v = float(y) / float(h - 1) - 0.5f;
    // Radially, a corner is 0.707 from the centre and reaches t = 0.99. Linearly, angle 0 follows
    // x and 90 follows y; slanted angles overshoot in the corners, where the clamp holds the end
    // colours.
    float t = radial ? Clamp01(std::hypot(u, v) * 1.4f) : Clamp01(u * ca + v * sa + 0.5f);
    const float pos = t * float(stops.size() - 1);
    // With three stops and t = 1, pos is 2 and the cap gives i = 1 with f = 1, the last stop,
    // instead of reading past the end. At least two stops are needed, as the unsigned size() - 2
    // would wrap round.
    const size_t i = std::min(size_t(pos), stops.size() - 2);
    const float f = SmoothStep(0.f, 1.f, pos - float(i));
    return Pack(Mix(stops[i], stops[i + 1], f));
  });
  Save(b, path);
}

// ---- grain -------------------------------------------------------------------

void WriteGrain(const std::string& path, int w, int h, uint32_t seed, float amount, float clump, bool colour) {
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    auto g = [&](uint32_t s) {
      // The mean of three draws gathers around the middle, which looks softer than a single flat
      // draw. Subtracting 0.5 centres it on zero.
      const float n = (Rand01(uint32_t(x), uint32_t(y), s) + Rand01(uint32_t(x), uint32_t(y), s + 1) +
                       Rand01(uint32_t(x), uint32_t(y), s + 2)) /
                          3.f -
                      0.5f;
      const float c = ValueNoise(float(x) / 2.3f, float(y) / 2.3f, s + 3) - 0.5f;
      // clump moves from single-pixel noise (0) to blobs a few pixels wide (1). The result is
      // centred on mid grey, which leaves a photo unchanged when overlaid.
      return 0.5f + amount * (n * (1.f - clump) + c * clump * 1.6f);
    };
    const float k = g(seed);
    if (!colour) return Pack({k, k, k});
    // Red and blue take 35 percent of a grain of their own, so the colour specks stay muted. One
    // call of g uses seeds s to s + 3, hence the steps of 10 to keep the draws separate.
    return Pack({Mix(k, g(seed + 10), 0.35f), k, Mix(k, g(seed + 20), 0.35f)});
  });
  Save(b, path);
}

// ---- masks ---------------------------------------------------------------------

// White centre, black edges: the vignette effect darkens where the mask is dark.
void WriteVignetteMask(const std::string& path, float inner, float outer, float squareness, float rx, float ry) {
  const int w = 600, h = 450;
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    // A larger rx or ry weakens that axis. Mask 5 uses rx = 10, so u stays within 0.1 and the
    // darkening forms bands along the top and bottom only.
    const float u = (float(x) / float(w - 1) - 0.5f) * 2.f / rx, v = (float(y) / float(h - 1) - 0.5f) * 2.f / ry;
    // Power 2 gives an ellipse and power 10 nearly a rectangle: the corner's distance drops from
    // 1.41 to 1.07.
    const float p = 2.f + squareness * 8.f;
    const float d = std::pow(std::pow(std::fabs(u), p) + std::pow(std::fabs(v), p), 1.f / p);
    // For mask 0 (0.55 to 1.35), the middle of a side has d = 1 and k of about 0.41, while the
    // corners at 1.41 are black.
    const float k = 1.f - SmoothStep(inner, outer, d);
    return Pack({k, k, k});
  });
  Save(b, path);
}

// Black where the photo stays, white where the old-photo effect burns it to
// black: worn edges, scratches and specks.
void WriteOldPhotoMask(const std::string& path, uint32_t seed, float edge, float scratches, float specks) {
  const int w = 640, h = 480;
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const float u = float(x) / float(w - 1), v = float(y) / float(h - 1);
    // The factor 0.75 is 480/640, which measures the vertical distance in widths and makes the
    // worn border equally thick on all sides.
    const float border = std::min(std::min(u, 1.f - u), std::min(v, 1.f - v) * 0.75f);
    const float wobble = 0.05f * (Fbm(u * 8.f, v * 8.f, 4, seed) - 0.5f);
    float k = (1.f - SmoothStep(0.f, edge, border + wobble)) * 0.95f;
    // Hashing x / 2 with a constant row gives one value to a whole pair of columns, so a scratch
    // is two pixels wide and runs the full height.
    const float col = Rand01(uint32_t(x / 2), 0, seed + 1);
    // scratches is a percentage: 4 marks about 13 of the 320 column pairs. The noise along y makes
    // a scratch fade in and out, and max keeps overlapping marks from adding up.
    if (col > 1.f - scratches * 0.01f) k = std::max(k, 0.55f * ValueNoise(float(y) / 40.f, float(x), seed + 2));
    // specks counts in thousandths: 8 whitens about 2460 of the 307200 pixels. It also sets the
    // strength of the blots below, at most 0.4 for 8.
    if (Rand01(uint32_t(x), uint32_t(y), seed + 3) > 1.f - specks * 0.001f) k = std::max(k, 0.8f);
    const float blot = SmoothStep(0.72f, 0.85f, Fbm(u * 5.f, v * 5.f, 4, seed + 4)) * 0.5f;
    k = std::max(k, blot * specks * 0.1f);
    return Pack({k, k, k});
  });
  Save(b, path);
}

// Draws at four times the size and reduces, which smooths the edges. Size 11 becomes a 44 pixel
// canvas with a box reaching 20 from the centre, leaving half a final pixel free on each side.
void WriteMarker(const std::string& path, int size) {
  const int f = 4;
  TBitmap32 big;
  const float c = float(size * f) / 2.f, r = c - 0.5f * f;
  Fill(big, size * f, size * f, [&](int x, int y) {
    const Vec p{float(x) + 0.5f, float(y) + 0.5f};
    const float d = SdBox(p, {c, c}, {r, r}, float(f) * 1.5f);
    const float outer = Cover(d);
    // Shifting the distance by 6 large pixels moves the boundary inwards, which leaves a rim 1.5
    // final pixels wide between the two colours.
    const float inner = Cover(d + float(f) * 1.5f);
    const RGB col = Over(Hex(0xBF411B), Hex(0xFFFFFF), inner);
    return Pack(col, outer);
  });
  Save(Reduce(big, f), path);
}

}  // namespace

void WriteTextures(const std::string& root) {
  // Each picture is one job; the jobs run over the thread pool.
  std::vector<std::function<void()>> jobs;
  // Jobs may run in any order and at the same time, so each must write its own file and capture by
  // value; the loop counters used below are gone by the time the jobs run.
  auto add = [&](std::function<void()> f) { jobs.push_back(std::move(f)); };
  const std::string t = root + "Data/Textures/";
  // Large surfaces (texturize, text fill).
  add([=] { WriteSurface(t + "All/paper.jpg", Surface::Paper, 1024, 768, 11, 4); });
  add([=] { WriteSurface(t + "All/canvas.jpg", Surface::Canvas, 1024, 768, 12, 4); });
  add([=] { WriteSurface(t + "All/grunge.jpg", Surface::Grunge, 1024, 768, 13, 3); });
  add([=] { WriteSurface(t + "All/concrete.jpg", Surface::Concrete, 1024, 768, 14, 6); });
  add([=] { WriteSurface(t + "All/old_paper.jpg", Surface::OldPaper, 1024, 768, 15, 3); });
  add([=] { WriteSurface(t + "All/cardboard.jpg", Surface::Cardboard, 1024, 768, 16, 4); });
  add([=] { WriteSurface(t + "All/linen.jpg", Surface::Linen, 1024, 768, 17, 8); });
  add([=] { WriteSurface(t + "All/watercolor.jpg", Surface::Watercolor, 1024, 768, 18, 3); });
  add([=] { WriteSurface(t + "All/crackle.jpg", Surface::Crackle, 1024, 768, 19, 6); });
  // Small tiles (the text texture picker and the tiled texturize mode).
  const Surface smalls[] = {Surface::Paper,    Surface::Canvas,    Surface::Grunge,    Surface::Linen,
                            Surface::Wood,     Surface::Crackle,   Surface::Cardboard, Surface::Concrete,
                            Surface::OldPaper, Surface::Watercolor};
  for (int i = 0; i < 10; ++i)
    add([=] {
      // The position in smalls decides which surface a file number shows (350 is paper, 354 wood),
      // so reordering the list changes existing numbers. The loop bound must match its length.
      WriteSurface(t + "Small/" + std::to_string(350 + i) + ".jpg", smalls[i], 256, 256, uint32_t(100 + i), 4);
    });

  // Mask overlays on black, screened or added over the photo.
  add([=] {
    WriteBokeh(t + "NewMask/bokeh_warm.jpg", 1024, 768, 201, {Hex(0xFFC070), Hex(0xFF9050), Hex(0xFFE0A0)}, 40);
  });
  add([=] {
    WriteBokeh(t + "NewMask/bokeh_cool.jpg", 1024, 768, 202, {Hex(0x80B0FF), Hex(0xB0E0FF), Hex(0xD0A0FF)}, 40);
  });
  add([=] {
    WriteBokeh(t + "NewMask/bokeh_city.jpg", 1024, 768, 203,
               {Hex(0xFF6060), Hex(0xFFD060), Hex(0x60FF90), Hex(0x70A0FF)}, 70);
  });
  add([=] {
    WriteGlows(t + "NewMask/leak_red.jpg", 1024, 768,
               {{0.f, 0.2f, 0.45f, Hex(0xFF3010), 1.1f}, {0.1f, 0.9f, 0.3f, Hex(0xFF9020), 0.7f}}, 0.02f);
  });
  add([=] {
    WriteGlows(t + "NewMask/leak_gold.jpg", 1024, 768,
               {{1.f, 0.f, 0.5f, Hex(0xFFB040), 1.0f}, {0.85f, 0.6f, 0.25f, Hex(0xFF7030), 0.6f}}, 0.02f);
  });
  add([=] {
    WriteGlows(t + "NewMask/leak_rainbow.jpg", 1024, 768,
               {{0.05f, 0.5f, 0.3f, Hex(0xFF2060), 0.9f},
                {0.3f, 0.1f, 0.25f, Hex(0xFFA020), 0.7f},
                {0.95f, 0.8f, 0.3f, Hex(0x3080FF), 0.8f}},
               0.02f);
  });
  add([=] {
    WriteGlows(t + "NewMask/haze_soft.jpg", 1024, 768,
               {{0.5f, -0.1f, 0.7f, Hex(0xFFF0E0), 0.6f}, {0.5f, 1.1f, 0.6f, Hex(0xE0E8FF), 0.35f}}, 0.01f);
  });
  add([=] { WriteDust(t + "NewMask/dust.jpg", 1024, 768, 204); });

  // Light textures (screened): warm sun flares.
  const std::string hz = t + "Sunlight/Horizontal/", vt = t + "Sunlight/Vertical/";
  add([=] { WriteSunFlare(hz + "30.jpg", 1024, 640, 0.15f, 0.12f, Hex(0xFFA040), 301, 0.6f); });
  add([=] { WriteSunFlare(hz + "31.jpg", 1024, 640, 0.85f, 0.1f, Hex(0xFFC060), 302, 0.5f); });
  add([=] { WriteSunFlare(hz + "32.jpg", 1024, 640, 0.8f, 0.18f, Hex(0xFF9030), 303, 0.8f); });
  add([=] { WriteSunFlare(hz + "33.jpg", 1024, 640, 0.5f, 0.0f, Hex(0xFFD080), 304, 0.4f); });
  add([=] { WriteSunFlare(hz + "34.jpg", 1024, 640, 0.05f, 0.5f, Hex(0xFF7040), 305, 0.7f); });
  // The one flare with a blue tint; its core still comes out close to white.
  add([=] { WriteSunFlare(hz + "35.jpg", 1024, 640, 0.7f, 0.3f, Hex(0x90C0FF), 306, 0.3f); });
  add([=] { WriteSunFlare(vt + "40.jpg", 640, 1024, 0.2f, 0.08f, Hex(0xFFA040), 307, 0.6f); });
  add([=] { WriteSunFlare(vt + "41.jpg", 640, 1024, 0.85f, 0.1f, Hex(0xFFC060), 308, 0.7f); });
  add([=] { WriteSunFlare(vt + "42.jpg", 640, 1024, 0.5f, 0.02f, Hex(0xFFE0A0), 309, 0.4f); });

  // Toning pictures.
  const std::string tn = t + "Toning/";
  add([=] { WriteGradient(tn + "sunset.jpg", 800, 600, {Hex(0xFF8A3D), Hex(0xE8507A), Hex(0x4B2A7A)}, 90.f, false); });
  add([=] {
    WriteGradient(tn + "teal_orange.jpg", 800, 600, {Hex(0x1F6F7A), Hex(0x808080), Hex(0xF29A4A)}, 35.f, false);
  });
  add([=] { WriteGradient(tn + "warm_glow.jpg", 800, 600, {Hex(0xFFE2B0), Hex(0xD88A4A), Hex(0x5A2A1A)}, 0.f, true); });
  add([=] {
    WriteGradient(tn + "cold_night.jpg", 800, 600, {Hex(0x9FC4E8), Hex(0x3A5A8A), Hex(0x101830)}, 0.f, true);
  });
  add([=] { WriteGradient(tn + "pastel.jpg", 800, 600, {Hex(0xF7C6D9), Hex(0xF3E7C4), Hex(0xBFE3E0)}, 20.f, false); });
  add([=] { WriteGradient(tn + "forest.jpg", 800, 600, {Hex(0xD8E0A0), Hex(0x6A9050), Hex(0x1E3A28)}, 100.f, false); });
  add([=] {
    WriteGradient(tn + "purple_haze.jpg", 800, 600, {Hex(0xC09AF0), Hex(0x7A4AA0), Hex(0x2A1840)}, 135.f, false);
  });
  add([=] { WriteGradient(tn + "golden.jpg", 800, 600, {Hex(0xFFF0C0), Hex(0xE0A840), Hex(0x7A4A10)}, 60.f, false); });

  // Film grain pictures (overlaid).
  add([=] { WriteGrain(t + "PhotoNoise/fine.jpg", 512, 512, 401, 0.35f, 0.f, false); });
  add([=] { WriteGrain(t + "PhotoNoise/coarse.jpg", 512, 512, 402, 0.5f, 0.6f, false); });
  add([=] { WriteGrain(t + "PhotoNoise/colour.jpg", 512, 512, 403, 0.45f, 0.3f, true); });
  add([=] { WriteGrain(t + "PhotoNoise/soft.jpg", 512, 512, 404, 0.25f, 0.8f, false); });

  // Protected spot of the light effect: black, opaque in the middle.
  TBitmap32 spot;
  Fill(spot, 256, 256, [](int x, int y) {
    // 127.5 is the exact centre of 256 pixels. The spot is opaque up to about 38 pixels from it
    // and fully clear from 128 on, so its shape lives in the alpha channel alone, which JPEG could
    // not store.
    const float d = std::hypot(float(x) - 127.5f, float(y) - 127.5f) / 128.f;
    return Pack({0, 0, 0}, 1.f - SmoothStep(0.3f, 1.f, d));
  });
  Save(spot, root + "Data/Mask.png");

  // Vignette masks 0..5.
  const std::string vg = root + "Resources/Vignette/";
  add([=] { WriteVignetteMask(vg + "0.jpg", 0.55f, 1.35f, 0.f, 1.f, 1.f); });
  add([=] { WriteVignetteMask(vg + "1.jpg", 0.35f, 1.15f, 0.f, 0.9f, 0.9f); });
  add([=] { WriteVignetteMask(vg + "2.jpg", 0.7f, 1.05f, 1.f, 1.f, 1.f); });
  add([=] { WriteVignetteMask(vg + "3.jpg", 0.2f, 1.6f, 0.f, 1.f, 1.f); });
  add([=] { WriteVignetteMask(vg + "4.jpg", 0.3f, 1.15f, 0.f, 0.85f, 0.85f); });
  add([=] { WriteVignetteMask(vg + "5.jpg", 0.6f, 1.0f, 0.f, 10.f, 1.f); });

  // Old-photo masks 0..7.
  const std::string op = root + "Resources/OldPhoto/";
  // One border width per mask; the loop below reads eight.
  const float edges[] = {0.08f, 0.12f, 0.05f, 0.16f, 0.1f, 0.06f, 0.2f, 0.03f};
  for (int i = 0; i < 8; ++i)
    add([=] {
      // The remainders vary the wear between masks: i = 2 gives 3 for scratches and 8 for specks,
      // i = 3 gives 4 and 4.
      WriteOldPhotoMask(op + std::to_string(i) + ".jpg", uint32_t(500 + i), edges[i], float(1 + i % 4),
                        float(2 + (i * 3) % 7));
    });

  // Selection handles.
  add([=] { WriteMarker(root + "Data/marker2.png", 11); });
  add([=] { WriteMarker(root + "Resources/Images/Marker2.png", 13); });

  // jobs is a local captured by reference, so this relies on the call returning only after the
  // last job has finished. A step of 1 suits jobs of very uneven length.
  vx::ParallelFor(0, int(jobs.size()), 1, [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i) jobs[size_t(i)]();
  });
}

}  // namespace vxgen
