/*
 * Turns pixel coordinates into colours and finished bitmaps into files. Hash feeds Rand01, which
 * supplies the lattice values of ValueNoise, and Fbm stacks those layers. A caller passes a
 * distance from the shape functions through Cover to get a weight for Over, then Pack makes the
 * pixel. Fill runs such a per-pixel function over a bitmap, Reduce can shrink the result and Save
 * writes it.
 */
#include "tools/velvix-datagen/Raster.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/ImageHelpers.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vxgen {

// Unsigned arithmetic wraps, so any input is valid. The constant added to b keeps Hash(0, 0, 0)
// from starting at zero, which the later steps would leave at zero.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ (a * 0x85EBCA6Bu) ^ (b * 0xC2B2AE35u + 0x27D4EB2Fu);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// The shift keeps 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and never rounds up to 1.
float Rand01(uint32_t a, uint32_t b, uint32_t seed) { return float(Hash(a, b, seed) >> 8) * (1.f / 16777216.f); }

float ValueNoise(float x, float y, uint32_t seed) {
  // Floor, unlike truncation, keeps tx and ty in 0..1 for negative coordinates: x = -0.25 gives
  // cell -1 and tx 0.75.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3.f - 2.f * tx);
  ty = ty * ty * (3.f - 2.f * ty);
  auto at = [&](int i, int j) { return Rand01(uint32_t(ix + i), uint32_t(iy + j), seed); };
  const float a = Mix(at(0, 0), at(1, 0), tx);
  const float b = Mix(at(0, 1), at(1, 1), tx);
  return Mix(a, b, ty);
}

float Fbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0.f, amp = 1.f, norm = 0.f;
  for (int o = 0; o < octaves; ++o) {
    // A separate seed per octave keeps the layers from repeating the same lattice values. Three
    // octaves weigh 1, 0.5 and 0.25, so norm is 1.75; octaves must be at least 1, or norm stays 0.
    sum += amp * ValueNoise(x, y, seed + uint32_t(o) * 1013u);
    norm += amp;
    amp *= 0.5f;
    x *= 2.f;
    y *= 2.f;
  }
  return sum / norm;
}

RGB Hex(uint32_t rgb) {
  return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f};
}

TColor32 Pack(const RGB& c, float alpha) {
  // Clamping comes first because noise may push a channel outside 0..1, which a byte cannot hold.
  // 0.5 becomes 127.5 and rounds to 128.
  auto byte = [](float v) { return uint8_t(vx::RoundHalfEven(double(Clamp01(v)) * 255.0)); };
  return vx::Color32(byte(c.r), byte(c.g), byte(c.b), byte(alpha));
}

RGB Over(const RGB& dst, const RGB& src, float a) { return Mix(dst, src, Clamp01(a)); }

float SdCircle(Vec p, Vec c, float r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

float SdBox(Vec p, Vec c, Vec half, float corner) {
  // Measures to a box shrunk by corner; subtracting corner at the end grows it back with rounded
  // corners.
  const float qx = std::fabs(p.x - c.x) - half.x + corner;
  const float qy = std::fabs(p.y - c.y) - half.y + corner;
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - corner;
}

float SdSegment(Vec p, Vec a, Vec b, float width) {
  const float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
  const float len2 = bx * bx + by * by;
  // Clamping h gives the segment round ends; when a equals b the shape is a dot of diameter width.
  const float h = len2 > 0.f ? Clamp01((px * bx + py * by) / len2) : 0.f;
  return std::hypot(px - bx * h, py - by * h) - width * 0.5f;
}

float SdEllipse(Vec p, Vec c, float rx, float ry) {
  // A close approximation, good enough for soft-edged drawing.
  const float dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
  const float k = std::sqrt(dx * dx + dy * dy);
  // With radii 20 and 10, a point 40 right of the centre gives k = 2 and a distance of 10, not the
  // true 20, so edges soften more along the longer axis.
  return (k - 1.f) * std::min(rx, ry);
}

float SdPolygon(Vec p, const Vec* v, size_t n) {
  if (n < 3) return 1e9f;
  float d = 1e30f;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    const float wx = p.x - v[i].x, wy = p.y - v[i].y;
    const float len2 = ex * ex + ey * ey;
    const float h = len2 > 0.f ? Clamp01((wx * ex + wy * ey) / len2) : 0.f;
    d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
    // Even-odd crossing test. Comparing both ends with the same > counts a shared vertex once and
    // skips level edges, so the division never meets a zero height.
    if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  return inside ? -d : d;
}

float SdStar(Vec p, Vec c, float outer, float inner, int n, float turnDeg) {
  Vec pts[64];
  // At most 32 points, two vertices each, fit the 64 entries of pts.
  n = std::clamp(n, 2, 32);
  const float turn = turnDeg * 3.14159265f / 180.f;
  for (int i = 0; i < 2 * n; ++i) {
    const float a = turn + float(i) * 3.14159265f / float(n);
    const float r = (i % 2 == 0) ? outer : inner;
    pts[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  return SdPolygon(p, pts, size_t(2 * n));
}

float SdHeart(Vec p, Vec c, float s) {
  // Two circles over a turned square.
  const float l = SdCircle(p, {c.x - s * 0.5f, c.y - s * 0.25f}, s * 0.58f);
  const float r = SdCircle(p, {c.x + s * 0.5f, c.y - s * 0.25f}, s * 0.58f);
  const float t =
      SdPolygon(p, {{c.x - s * 1.02f, c.y - s * 0.05f}, {c.x + s * 1.02f, c.y - s * 0.05f}, {c.x, c.y + s * 1.05f}});
  const float core = SdBox(p, {c.x, c.y + s * 0.1f}, {s * 0.45f, s * 0.4f});
  return std::min(std::min(l, r), std::min(t, core));
}

void Fill(TBitmap32& bmp, int w, int h, const std::function<TColor32(int x, int y)>& fn) {
  bmp.SetSize(w, h);
  // Bands may run at the same time, so fn must not change shared state without its own locking.
  vx::ForEachRowBand(0, h, int64_t(w) * 16, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      TColor32* row = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x) row[x] = fn(x, y);
    }
  });
}

void Save(const TBitmap32& bmp, const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (const vx::TStatus saved = vx::SaveBitmap32ToFile(&bmp, path, -1); !saved)
    throw std::runtime_error("cannot write " + path + ": " + saved.Reason());
}

void SaveBytes(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (const vx::TStatus written = vx::WriteFileAtomically(path, bytes); !written)
    throw std::runtime_error("cannot write " + path + ": " + written.Reason());
}

TBitmap32 Reduce(const TBitmap32& src, int f) {
  const int w = src.Width() / f, h = src.Height() / f;
  TBitmap32 out(w, h);
  vx::ForEachRowBand(0, h, int64_t(w) * f * f, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      for (int x = 0; x < w; ++x) {
        // Premultiplied average, so transparent pixels add no colour.
        uint32_t a = 0, r = 0, g = 0, b = 0;
        for (int j = 0; j < f; ++j) {
          const TColor32* s = src.ScanLine(y * f + j) + x * f;
          for (int i = 0; i < f; ++i) {
            const uint32_t pa = vx::AlphaComponent(s[i]);
            a += pa;
            r += vx::RedComponent(s[i]) * pa;
            g += vx::GreenComponent(s[i]) * pa;
            b += vx::BlueComponent(s[i]) * pa;
          }
        }
        // One opaque red pixel among three clear ones (f = 2) gives r = 65025 / 255 = 255 and
        // alpha (255 + 2) / 4 = 64: full red, a quarter opaque. The 32-bit sums hold for f up to
        // 256.
        const uint32_t n = uint32_t(f * f);
        if (a == 0) {
          out.Pixel(x, y) = 0;
          continue;
        }
        out.Pixel(x, y) = vx::Color32(uint8_t((r + a / 2) / a), uint8_t((g + a / 2) / a), uint8_t((b + a / 2) / a),
                                      uint8_t((a + n / 2) / n));
      }
    }
  });
  return out;
}

}  // namespace vxgen
