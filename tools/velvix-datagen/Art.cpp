// Frames (pictures with a transparent middle, both orientations) and the
// clipart pictures, drawn from signed-distance shapes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ThreadPool.h"
#include "tools/velvix-datagen/Generator.h"
#include "tools/velvix-datagen/Raster.h"

namespace vxgen {

namespace {

// Draws the frame and clipart PNGs below a root folder by computing the pixels one at a time from
// distances to shapes, negative inside a shape and positive outside, which Cover turns into
// opacity. For clipart, a Painter from ClipartList is run on a fresh Canvas at each sample point,
// and the doubled picture is then reduced. For frames, FrameAt returns the colour and opacity of
// one pixel straight at the final size. WriteArt runs both stages, and each spreads its pictures
// over the thread pool. The tasks share read-only tables and the noise depends on fixed seeds, so
// the order in which they run does not show in the pictures.
constexpr float kPi = 3.14159265f;

// ---- clipart -------------------------------------------------------------------

// Layers painted in order on a transparent canvas.  Shapes are given on a
// 0..100 square; distances are turned into canvas pixels for the soft edge.
class Canvas {
 public:
  // A Canvas stands for one sample point, not for a picture: p is that point on the 0..100 square
  // and scale is the number of pixels per unit. A painter is therefore run again from the start
  // for the next sample.
  Canvas(Vec p, float scale) : p_(p), scale_(scale) {}
  // Painters may turn or shift the returned copy for a shape. The canvas keeps its own position,
  // so the light in Shape still comes from the top of the picture for a rotated part.
  Vec P() const { return p_; }
  // Fill with an outline of `line` units in a darker shade.
  void Shape(float d, RGB c, float line = 1.2f, float opacity = 1.f) {
    // Subtracting line grows the shape, so the outline lies outside the given edge and the body
    // painted next hides the rest of the dark layer. With opacity below 1 that layer shows through
    // the body. A line of 0 leaves the outline out.
    if (line > 0.f) Paint(d - line, Scale(c, 0.55f), opacity);
    // A soft top light.
    const RGB lit = Mix(c, Hex(0xFFFFFF), 0.22f * Clamp01(1.f - p_.y / 100.f));
    // The body goes on last, mixed with white by height: 22 % at y = 0, 11 % at y = 50 and none at
    // y = 100. The clamp matters because samples in the margin have y a little below 0 or above
    // 100.
    Paint(d, lit, opacity);
  }
  // For details such as eyes, windows and strings: the exact colour, with neither outline nor top
  // light.
  void Flat(float d, RGB c, float opacity = 1.f) { Paint(d, c, opacity); }
  // The colour is handed on unmultiplied, next to its opacity. Where nothing was painted the
  // opacity is still 0, which keeps the background of the picture transparent.
  TColor32 Result() const { return Pack(c_, a_); }

 private:
  // Lays one layer over what is already there, the usual "over" rule for colours that are not
  // multiplied by their opacity. With a_ = 0.5 and k = 0.5 the new opacity is 0.75, and the new
  // colour weighs 0.5 / 0.75 = 2/3 against 1/3 for the old.
  void Paint(float d, RGB c, float opacity) {
    // The distance is in units of the square, so it is scaled to pixels first. Otherwise the width
    // of the soft edge would change with the picture size.
    const float k = Cover(d * scale_) * opacity;
    // A shape that misses the sample leaves it untouched. This also keeps the division below away
    // from a zero opacity on a still empty canvas.
    if (k <= 0.f) return;
    const float a = k + a_ * (1.f - k);
    if (a > 0.f)
      c_ = {(c.r * k + c_.r * a_ * (1.f - k)) / a, (c.g * k + c_.g * a_ * (1.f - k)) / a,
            (c.b * k + c_.b * a_ * (1.f - k)) / a};
    // Set after the colour, because the formula above still needs the old opacity.
    a_ = a;
  }
  Vec p_;
  // Pixels per unit of the 0..100 square.
  float scale_;
  RGB c_;
  float a_ = 0.f;
};

using Painter = std::function<void(Canvas&)>;

// Turns the sample point, not the shape, so the shape appears turned the other way: clockwise by
// deg, as y grows downwards. Example: {60, 50} about {50, 50} by 90 degrees gives {50, 40}, so the
// top of the shape shows up on the right. To turn a shape in place, c must be the shape's own
// centre.
Vec Rot(Vec p, Vec c, float deg) {
  const float a = deg * kPi / 180.f, s = std::sin(a), co = std::cos(a);
  const float x = p.x - c.x, y = p.y - c.y;
  return {c.x + x * co + y * s, c.y - x * s + y * co};
}

// Compares the distance from the centre with a radius that swings between r * (1 - petal) and r.
// For r = 44 and petal = 0.55 that is 19.8 in the notches and 44 at the tips. The result is
// measured along the ray from the centre, so on the flanks of a petal it is not the true shortest
// distance.
float Flower(Vec p, Vec c, float r, int petals, float petal) {
  const float ang = std::atan2(p.y - c.y, p.x - c.x);
  // The absolute value folds the cosine, so half the angle gives exactly `petals` bumps per turn.
  // It also makes both sides of the atan2 jump at 180 degrees agree for odd counts.
  const float rr = r * (1.f - petal + petal * std::fabs(std::cos(ang * float(petals) * 0.5f)));
  return std::hypot(p.x - c.x, p.y - c.y) - rr;
}

// The smallest of several distances is the distance to their union, so arms, twigs and hub become
// one shape with a single outline.
float Snowflake(Vec p, Vec c, float r) {
  // A start value larger than any distance on the canvas, so that the first arm replaces it.
  float d = 1e9f;
  for (int i = 0; i < 6; ++i) {
    const float a = float(i) * kPi / 3.f;
    const Vec tip{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    d = std::min(d, SdSegment(p, c, tip, 4.f));
    // Two pairs of twigs, at 45 % and 70 % of the arm. They lean 0.7 rad (about 40 degrees) to
    // either side of its direction and are 0.22 r long, 9.24 units for r = 42.
    for (float t : {0.45f, 0.7f}) {
      const Vec m{c.x + r * t * std::cos(a), c.y + r * t * std::sin(a)};
      for (int s = -1; s <= 1; s += 2) {
        const float b = a + float(s) * 0.7f;
        d = std::min(d, SdSegment(p, m, {m.x + r * 0.22f * std::cos(b), m.y + r * 0.22f * std::sin(b)}, 3.f));
      }
    }
  }
  return std::min(d, SdCircle(p, c, 6.f));
}

// The radius jumps by 6 units wherever the cosine is positive, which is half of each tooth period.
// With 10 teeth, a tooth takes 18 of every 36 degrees. The count must be whole, or the teeth would
// not meet at the atan2 jump.
float Gear(Vec p, Vec c, float r, int teeth) {
  const float ang = std::atan2(p.y - c.y, p.x - c.x);
  const float t = std::cos(ang * float(teeth));
  const float rr = r + (t > 0.f ? 6.f : 0.f);
  // Taking the maximum with a negated distance cuts that shape out. Here it is a hole of 0.35 r,
  // or 11.9 units for r = 34.
  return std::max(std::hypot(p.x - c.x, p.y - c.y) - rr, -SdCircle(p, c, r * 0.35f));
}

// Folder and name become the path of the PNG, so the pair has to be unique. Two entries with the
// same pair would have two tasks writing one file.
struct Clip {
  const char* folder;
  const char* name;
  // Called once per sample, 512 x 512 times for a picture, so work done inside it counts that
  // often.
  Painter paint;
};

// In a painter the order of the calls is the stacking order, and a later shape covers an earlier
// one. The painters capture nothing, so the pictures can be drawn in any order and on any thread.
// A new picture needs just another entry here.
std::vector<Clip> ClipartList() {
  std::vector<Clip> v;
  // 01 Winter
  v.push_back({"01 Winter", "snowflake", [](Canvas& k) {
                 k.Shape(Snowflake(k.P(), {50, 50}, 42), Hex(0x8FC8F0), 1.f);
               }});
  v.push_back({"01 Winter", "snowman", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdCircle(p, {50, 72}, 24), Hex(0xF4F8FC));
                 // Painted after the body, so the head's outline crosses it. The scarf below, at y
                 // 51..57, then hides the lower edge of the head at y = 55.
                 k.Shape(SdCircle(p, {50, 38}, 17), Hex(0xF4F8FC));
                 k.Shape(SdBox(p, {50, 18}, {13, 8}, 1), Hex(0x303040));
                 k.Shape(SdBox(p, {50, 25}, {20, 2}), Hex(0x303040));
                 k.Flat(SdCircle(p, {44, 35}, 2), Hex(0x202020));
                 k.Flat(SdCircle(p, {56, 35}, 2), Hex(0x202020));
                 k.Flat(SdPolygon(p, {{50, 39}, {50, 43}, {64, 42}}), Hex(0xF08020));
                 k.Shape(SdBox(p, {50, 54}, {19, 3}, 2), Hex(0xD02828));
               }});
  v.push_back({"01 Winter", "tree", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdBox(p, {50, 88}, {6, 8}), Hex(0x6A4020));
                 for (int i = 0; i < 3; ++i) {
                   // The tiers start at y = 12, 32 and 52 with half widths of 18, 27 and 36. Each
                   // is 32 high, so it reaches 12 units under the next one, which is painted over
                   // it. The lowest ends at y = 84 and hides the top of the trunk.
                   const float y0 = 12.f + float(i) * 20.f, half = 18.f + float(i) * 9.f;
                   k.Shape(SdPolygon(p, {{50, y0}, {50 + half, y0 + 32}, {50 - half, y0 + 32}}), Hex(0x2E8B3A));
                 }
                 k.Shape(SdStar(p, {50, 12}, 9, 4, 5), Hex(0xFFD030), 0.8f);
                 const Vec balls[] = {{40, 45}, {60, 55}, {35, 72}, {66, 76}, {50, 66}};
                 for (int i = 0; i < 5; ++i)
                   k.Shape(SdCircle(p, balls[i], 3.5f), i % 2 ? Hex(0xE03030) : Hex(0x3060E0), 0.5f);
               }});
  v.push_back({"01 Winter", "star", [](Canvas& k) { k.Shape(SdStar(k.P(), {50, 53}, 44, 19, 5), Hex(0xFFC61A)); }});
  // 02 Romantic
  v.push_back({"02 Romantic", "heart", [](Canvas& k) { k.Shape(SdHeart(k.P(), {50, 50}, 38), Hex(0xE0203C)); }});
  v.push_back({"02 Romantic", "two_hearts", [](Canvas& k) {
                 // Rot gets the same centre as the heart, so the heart tilts without moving. The
                 // second heart is painted later and lies in front.
                 k.Shape(SdHeart(Rot(k.P(), {36, 44}, 12), {36, 44}, 24), Hex(0xF06A8A));
                 k.Shape(SdHeart(Rot(k.P(), {62, 58}, -10), {62, 58}, 26), Hex(0xD81B3C));
               }});
  v.push_back({"02 Romantic", "ring", [](Canvas& k) {
                 const Vec p = k.P();
                 // The outer circle minus the inner one leaves a band between radius 23 and 30.
                 // The middle is never painted, so it stays transparent.
                 k.Shape(std::max(SdCircle(p, {50, 62}, 30), -SdCircle(p, {50, 62}, 23)), Hex(0xE8B830));
                 k.Shape(SdPolygon(p, {{38, 30}, {62, 30}, {68, 22}, {50, 8}, {32, 22}}), Hex(0xBFE6FF), 0.8f);
               }});
  v.push_back({"02 Romantic", "heart_outline", [](Canvas& k) {
                 const float d = SdHeart(k.P(), {50, 50}, 38);
                 // Turns a filled shape into a line: the value is negative just where d lies
                 // between -6 and 0, a band 6 units wide along the inside of the heart's edge.
                 k.Shape(std::fabs(d + 3.f) - 3.f, Hex(0xFF5C8A), 0.6f);
               }});
  // 03 Animals
  v.push_back({"03 Animals", "cat", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdPolygon(p, {{22, 40}, {28, 10}, {46, 30}}), Hex(0xF0A040));
                 k.Shape(SdPolygon(p, {{78, 40}, {72, 10}, {54, 30}}), Hex(0xF0A040));
                 // The face comes after the ears and covers their lower corners.
                 k.Shape(SdEllipse(p, {50, 56}, 36, 31), Hex(0xF0A040));
                 k.Flat(SdEllipse(p, {37, 50}, 5, 7), Hex(0x2A3A10));
                 k.Flat(SdEllipse(p, {63, 50}, 5, 7), Hex(0x2A3A10));
                 k.Flat(SdPolygon(p, {{45, 62}, {55, 62}, {50, 68}}), Hex(0xE06080));
                 // s mirrors the whiskers about x = 50. On the right they run from x = 60 to 84,
                 // the upper one rising from y = 66 to 62 and the lower one nearly level from 70
                 // to 71.
                 for (int s = -1; s <= 1; s += 2)
                   for (int i = 0; i < 2; ++i)
                     k.Flat(SdSegment(p, {50.f + float(s) * 10.f, 66.f + float(i) * 4.f},
                                      {50.f + float(s) * 34.f, 62.f + float(i) * 9.f}, 0.8f),
                            Hex(0x503010));
               }});
  v.push_back({"03 Animals", "paw", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdEllipse(p, {50, 64}, 22, 18), Hex(0x6A4A3A));
                 const Vec toes[] = {{24, 40}, {40, 26}, {60, 26}, {76, 40}};
                 for (const Vec& t : toes) k.Shape(SdEllipse(p, t, 8, 10), Hex(0x6A4A3A));
               }});
  v.push_back({"03 Animals", "fish", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdPolygon(p, {{70, 50}, {94, 30}, {94, 70}}), Hex(0x2090E0));
                 // Reaches to x = 77 and so covers the tip of the tail at x = 70, which leaves no
                 // gap between them.
                 k.Shape(SdEllipse(p, {45, 50}, 32, 20), Hex(0x30B0F0));
                 k.Flat(SdCircle(p, {28, 45}, 4), Hex(0xFFFFFF));
                 k.Flat(SdCircle(p, {28, 45}, 2), Hex(0x101010));
               }});
  v.push_back({"03 Animals", "bird", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdEllipse(p, {48, 58}, 30, 22), Hex(0xE04A3A));
                 k.Shape(SdCircle(p, {70, 38}, 14), Hex(0xE04A3A));
                 k.Shape(SdPolygon(p, {{82, 36}, {95, 40}, {82, 44}}), Hex(0xF0B020), 0.6f);
                 k.Shape(SdEllipse(Rot(p, {40, 55}, 25), {40, 55}, 18, 9), Hex(0xB02A20));
                 k.Flat(SdCircle(p, {73, 35}, 2.5f), Hex(0x101010));
               }});
  // 04 Auto
  v.push_back({"04 Auto", "car", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdBox(p, {50, 58}, {42, 12}, 5), Hex(0xD8262E));
                 k.Shape(SdPolygon(p, {{26, 47}, {36, 30}, {66, 30}, {78, 47}}), Hex(0xD8262E));
                 k.Flat(SdPolygon(p, {{32, 46}, {39, 34}, {50, 34}, {50, 46}}), Hex(0xBFE0F5));
                 k.Flat(SdPolygon(p, {{53, 46}, {53, 34}, {64, 34}, {72, 46}}), Hex(0xBFE0F5));
                 for (float x : {28.f, 72.f}) {
                   k.Shape(SdCircle(p, {x, 70}, 10), Hex(0x222222));
                   k.Flat(SdCircle(p, {x, 70}, 4.5f), Hex(0xC0C0C0));
                 }
                 k.Flat(SdBox(p, {91, 55}, {2, 3}), Hex(0xFFE070));
               }});
  v.push_back({"04 Auto", "wheel", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(std::max(SdCircle(p, {50, 50}, 42), -SdCircle(p, {50, 50}, 33)), Hex(0x303034));
                 k.Shape(SdCircle(p, {50, 50}, 9), Hex(0x505058));
                 for (int i = 0; i < 3; ++i) {
                   // Spokes at 90, 210 and 330 degrees. As y grows downwards, the first points
                   // straight down. They are 35 long and the rim begins at 33, so their ends
                   // always lie on the rim.
                   const float a = float(i) * 2.f * kPi / 3.f + kPi / 2.f;
                   k.Shape(SdSegment(p, {50, 50}, {50 + 35 * std::cos(a), 50 + 35 * std::sin(a)}, 7), Hex(0x505058));
                 }
               }});
  v.push_back({"04 Auto", "traffic_light", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdBox(p, {50, 50}, {17, 44}, 6), Hex(0x2A2A2A));
                 k.Shape(SdCircle(p, {50, 22}, 10), Hex(0xF03030));
                 k.Shape(SdCircle(p, {50, 50}, 10), Hex(0xF0C020));
                 k.Shape(SdCircle(p, {50, 78}, 10), Hex(0x30C050));
               }});
  // 05 Beauty
  v.push_back({"05 Beauty", "lips", [](Canvas& k) {
                 const Vec p = k.P();
                 // The maximum with p.y - 52 keeps the part of the ellipse above y = 52.
                 const float upper = std::max(SdEllipse(p, {50, 50}, 40, 16), p.y - 52.f);
                 // The circle reaches down to y = 38 and the ellipse starts at y = 34, so cutting
                 // it out leaves a notch 4 units deep in the middle of the upper lip.
                 const float dip = SdCircle(p, {50, 30}, 8);
                 k.Shape(std::max(upper, -dip), Hex(0xD8283E));
                 // The lower lip keeps the part from y = 50 down. It overlaps the upper one by 2
                 // units, so no transparent slit can open between them.
                 k.Shape(std::max(SdEllipse(p, {50, 52}, 38, 18), 50.f - p.y), Hex(0xC01830));
               }});
  v.push_back(
      {"05 Beauty", "crown", [](Canvas& k) {
         const Vec p = k.P();
         k.Shape(SdPolygon(p, {{14, 75}, {10, 28}, {32, 50}, {50, 18}, {68, 50}, {90, 28}, {86, 75}}), Hex(0xF2C230));
         k.Shape(SdBox(p, {50, 80}, {37, 6}, 2), Hex(0xE0A820));
         for (float x : {30.f, 50.f, 70.f}) k.Shape(SdCircle(p, {x, 66}, 4.5f), Hex(0xE03050), 0.5f);
       }});
  v.push_back({"05 Beauty", "diamond", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdPolygon(p, {{20, 38}, {34, 20}, {66, 20}, {80, 38}, {50, 84}}), Hex(0x8FE0FF));
                 k.Flat(SdSegment(p, {20, 38}, {80, 38}, 1.2f), Hex(0x4AA0D0));
                 k.Flat(SdSegment(p, {42, 38}, {50, 84}, 1.f), Hex(0x4AA0D0));
                 k.Flat(SdSegment(p, {58, 38}, {50, 84}, 1.f), Hex(0x4AA0D0));
               }});
  v.push_back({"05 Beauty", "butterfly", [](Canvas& k) {
                 const Vec p = k.P();
                 // s = -1 and 1 give the left and right wings, with both the offset and the tilt
                 // changing sign so that they mirror each other. The body is painted last, over
                 // their inner sides.
                 for (int s = -1; s <= 1; s += 2) {
                   k.Shape(SdEllipse(Rot(p, {50.f + float(s) * 20.f, 36}, float(s) * 25.f),
                                     {50.f + float(s) * 20.f, 36}, 18, 24),
                           Hex(0xB050E0));
                   k.Shape(SdEllipse(p, {50.f + float(s) * 17.f, 68}, 13, 16), Hex(0xE070C0));
                 }
                 k.Shape(SdBox(p, {50, 52}, {3, 28}, 3), Hex(0x402030));
               }});
  // 06 Education
  v.push_back({"06 Education", "book", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdBox(p, {50, 52}, {38, 30}, 3), Hex(0x2A5CB0));
                 k.Flat(SdBox(p, {52, 54}, {32, 25}), Hex(0xF8F4E8));
                 k.Flat(SdBox(p, {50, 54}, {1, 25}), Hex(0xB0A890));
                 for (int i = 0; i < 4; ++i) {
                   k.Flat(SdBox(p, {36, 40.f + float(i) * 8.f}, {10, 0.8f}), Hex(0xA0A0A0));
                   k.Flat(SdBox(p, {66, 40.f + float(i) * 8.f}, {10, 0.8f}), Hex(0xA0A0A0));
                 }
               }});
  v.push_back({"06 Education", "pencil", [](Canvas& k) {
                 // The pencil is laid out upright and the sample is turned once for all its parts,
                 // so shaft, tip and rubber stay aligned whatever the angle.
                 const Vec p = Rot(k.P(), {50, 50}, 45);
                 k.Shape(SdBox(p, {50, 44}, {8, 34}), Hex(0xF5C020));
                 k.Shape(SdPolygon(p, {{42, 78}, {58, 78}, {50, 94}}), Hex(0xF0D0A0));
                 k.Flat(SdPolygon(p, {{47, 88}, {53, 88}, {50, 94}}), Hex(0x303030));
                 k.Shape(SdBox(p, {50, 8}, {8, 5}, 2), Hex(0xF08090));
               }});
  v.push_back({"06 Education", "cap", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdBox(p, {50, 58}, {22, 12}, 2), Hex(0x202830));
                 k.Shape(SdPolygon(p, {{6, 40}, {50, 22}, {94, 40}, {50, 58}}), Hex(0x303A48));
                 k.Flat(SdSegment(p, {50, 40}, {80, 50}, 1.5f), Hex(0xF0C030));
                 k.Shape(SdBox(p, {80, 60}, {2.5f, 10}, 1), Hex(0xF0C030), 0.5f);
               }});
  v.push_back({"06 Education", "apple", [](Canvas& k) {
                 const Vec p = k.P();
                 // A union inside one call gives a common outline. Two separate calls would draw
                 // the second circle's outline across the first.
                 k.Shape(std::min(SdCircle(p, {38, 56}, 28), SdCircle(p, {62, 56}, 28)), Hex(0xD82A2A));
                 k.Shape(SdBox(p, {50, 22}, {2.5f, 9}, 1), Hex(0x6A4020));
                 k.Shape(SdEllipse(Rot(p, {62, 18}, -30), {62, 18}, 10, 5), Hex(0x40A040));
               }});
  // 07 Flowers
  v.push_back({"07 Flowers", "flower", [](Canvas& k) {
                 k.Shape(Flower(k.P(), {50, 50}, 44, 5, 0.55f), Hex(0xF06AA0));
                 k.Shape(SdCircle(k.P(), {50, 50}, 11), Hex(0xFFD040));
               }});
  v.push_back({"07 Flowers", "daisy", [](Canvas& k) {
                 k.Shape(Flower(k.P(), {50, 50}, 44, 12, 0.7f), Hex(0xFFFFFF), 0.8f);
                 k.Shape(SdCircle(k.P(), {50, 50}, 13), Hex(0xF5B820));
               }});
  v.push_back({"07 Flowers", "tulip", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdSegment(p, {50, 50}, {50, 94}, 4), Hex(0x3A9040));
                 k.Shape(SdEllipse(Rot(p, {36, 76}, 35), {36, 76}, 14, 5), Hex(0x3A9040));
                 // The ellipse closes the cup at the bottom, and the zigzag adds three points at y
                 // = 12, 10 and 12. Being painted after the stalk, the cup hides the stalk's upper
                 // end.
                 const float cup =
                     std::min(SdEllipse(p, {50, 40}, 20, 22),
                              SdPolygon(p, {{30, 36}, {30, 12}, {40, 24}, {50, 10}, {60, 24}, {70, 12}, {70, 36}}));
                 k.Shape(cup, Hex(0xE8303A));
               }});
  v.push_back({"07 Flowers", "leaf", [](Canvas& k) {
                 const Vec p = Rot(k.P(), {50, 50}, 30);
                 // The maximum of two distances is the intersection. Circles of radius 40 whose
                 // centres are 60 apart share a lens 20 wide, from x = 40 to 60, and about 53
                 // high. The vein from y = 14 to 92 runs past both of its tips.
                 k.Shape(std::max(SdCircle(p, {20, 50}, 40), SdCircle(p, {80, 50}, 40)), Hex(0x4CAF50));
                 k.Flat(SdSegment(p, {50, 14}, {50, 92}, 1.5f), Hex(0x2E7D32));
               }});
  // 08 Foods
  v.push_back({"08 Foods", "cherry", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Flat(SdSegment(p, {34, 64}, {56, 14}, 2.5f), Hex(0x4A7A20));
                 k.Flat(SdSegment(p, {68, 66}, {56, 14}, 2.5f), Hex(0x4A7A20));
                 k.Shape(SdCircle(p, {32, 70}, 17), Hex(0xC8102E));
                 k.Shape(SdCircle(p, {68, 72}, 17), Hex(0xC8102E));
               }});
  v.push_back({"08 Foods", "ice_cream", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdPolygon(p, {{30, 46}, {70, 46}, {50, 96}}), Hex(0xD8A050));
                 k.Shape(SdCircle(p, {50, 34}, 20), Hex(0xF8B8C8));
                 k.Shape(SdCircle(p, {50, 14}, 5), Hex(0xD01030));
               }});
  v.push_back({"08 Foods", "pizza", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdPolygon(p, {{50, 94}, {14, 14}, {86, 14}}), Hex(0xF5C040));
                 k.Shape(SdBox(p, {50, 13}, {37, 6}, 5), Hex(0xC08030));
                 const Vec s[] = {{40, 32}, {60, 36}, {50, 58}, {45, 78}};
                 for (const Vec& q : s) k.Shape(SdCircle(p, q, 6), Hex(0xC83020), 0.5f);
               }});
  v.push_back(
      {"08 Foods", "coffee", [](Canvas& k) {
         const Vec p = k.P();
         // The handle is a full ring from x = 63 to 89. The cup reaches x = 74 and is painted over
         // it, so just the outer part of the ring stays visible.
         k.Shape(std::max(SdCircle(p, {76, 54}, 13), -SdCircle(p, {76, 54}, 7)), Hex(0xF4F0EA));
         k.Shape(SdBox(p, {46, 56}, {28, 26}, 6), Hex(0xF4F0EA));
         k.Flat(SdBox(p, {46, 34}, {24, 3}), Hex(0x6A3A1A));
         for (int i = 0; i < 3; ++i)
           k.Flat(SdSegment(p, {34.f + float(i) * 12.f, 24}, {38.f + float(i) * 12.f, 8}, 2.f), Hex(0xB0B0B0), 0.7f);
       }});
  // 09 Medical
  v.push_back({"09 Medical", "cross", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(std::min(SdBox(p, {50, 50}, {14, 40}, 3), SdBox(p, {50, 50}, {40, 14}, 3)), Hex(0xE02828));
               }});
  v.push_back({"09 Medical", "capsule", [](Canvas& k) {
                 const Vec p = Rot(k.P(), {50, 50}, 40);
                 k.Shape(SdBox(p, {50, 50}, {40, 15}, 15), Hex(0xF0F0F0));
                 // The same box again, cut to x < 50 in the turned coordinates, so both halves
                 // share one contour. The outline also follows the cut and gives a dark seam of
                 // 1.2 units at the middle.
                 k.Shape(std::max(SdBox(p, {50, 50}, {40, 15}, 15), p.x - 50.f), Hex(0x2A80E0));
               }});
  v.push_back({"09 Medical", "plaster", [](Canvas& k) {
                 const Vec p = Rot(k.P(), {50, 50}, -30);
                 k.Shape(SdBox(p, {50, 50}, {42, 13}, 12), Hex(0xE8B888));
                 k.Flat(SdBox(p, {50, 50}, {12, 9}, 2), Hex(0xF6E2CC));
               }});
  v.push_back({"09 Medical", "pulse", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdHeart(p, {50, 50}, 38), Hex(0xF05060));
                 const Vec l[] = {{12, 50}, {34, 50}, {40, 36}, {48, 66}, {56, 30}, {62, 50}, {88, 50}};
                 float d = 1e9f;
                 // Seven points give six segments, hence i + 1 < 7. A point added to the list
                 // needs this bound raised as well.
                 for (int i = 0; i + 1 < 7; ++i) d = std::min(d, SdSegment(p, l[i], l[i + 1], 4.f));
                 k.Flat(d, Hex(0xFFFFFF));
               }});
  // 10 Tourism
  v.push_back({"10 Tourism", "sun", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdStar(p, {50, 50}, 46, 30, 12), Hex(0xFFB020), 0.8f);
                 k.Shape(SdCircle(p, {50, 50}, 26), Hex(0xFFD840));
               }});
  v.push_back({"10 Tourism", "palm", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdEllipse(p, {50, 94}, 40, 6), Hex(0xF0D090));
                 k.Shape(SdSegment(p, {56, 92}, {46, 30}, 7), Hex(0x8A5A30));
                 for (int i = 0; i < 5; ++i) {
                   // The leaves point to -171, -131.4, -91.8, -52.2 and -12.6 degrees. Negative
                   // angles go upwards here, so the fan opens above the top of the trunk.
                   const float a = -kPi * 0.95f + float(i) * kPi * 0.22f;
                   const Vec tip{46 + 36 * std::cos(a), 32 + 26 * std::sin(a) + 10};
                   k.Shape(SdEllipse(Rot(p, {(46 + tip.x) / 2, (30 + tip.y) / 2}, -a * 180.f / kPi),
                                     {(46 + tip.x) / 2, (30 + tip.y) / 2}, 20, 6),
                           Hex(0x2E9A40), 0.8f);
                 }
               }});
  v.push_back({"10 Tourism", "suitcase", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(std::max(SdBox(p, {50, 24}, {14, 10}, 4), -SdBox(p, {50, 26}, {9, 6}, 2)), Hex(0x503020));
                 // Painted after the handle, whose lower end at y = 34 disappears behind the case,
                 // which begins at y = 30.
                 k.Shape(SdBox(p, {50, 58}, {40, 28}, 6), Hex(0xC06A30));
                 k.Flat(SdBox(p, {30, 58}, {3, 28}), Hex(0x8A4A20));
                 k.Flat(SdBox(p, {70, 58}, {3, 28}), Hex(0x8A4A20));
               }});
  v.push_back(
      {"10 Tourism", "balloon", [](Canvas& k) {
         const Vec p = k.P();
         k.Flat(SdSegment(p, {40, 68}, {45, 82}, 1.2f), Hex(0x6A4A2A));
         k.Flat(SdSegment(p, {60, 68}, {55, 82}, 1.2f), Hex(0x6A4A2A));
         const float env = std::min(SdCircle(p, {50, 38}, 30), SdPolygon(p, {{24, 50}, {76, 50}, {58, 70}, {42, 70}}));
         k.Shape(env, Hex(0xF04040));
         // The intersection of the envelope with the strip x = 42..58, so the stripe ends exactly
         // at the envelope's edge. Changing env moves both together.
         k.Flat(std::max(env, std::fabs(p.x - 50.f) - 8.f), Hex(0xFFD040));
         k.Shape(SdBox(p, {50, 88}, {8, 6}, 1), Hex(0x9A6A3A));
       }});
  // 11 Sport
  v.push_back(
      {"11 Sport", "ball", [](Canvas& k) {
         const Vec p = k.P();
         k.Shape(SdCircle(p, {50, 50}, 42), Hex(0xF8F8F8));
         k.Flat(SdStar(p, {50, 50}, 15, 12, 5), Hex(0x202020));
         for (int i = 0; i < 5; ++i) {
           const float a = -kPi / 2 + float(i) * 2.f * kPi / 5.f;
           // The patches are centred on the rim of the ball, the first at the top and the others
           // 72 degrees apart. Without the intersection with the ball they would stick out by 13
           // units.
           k.Flat(std::max(SdCircle(p, {50 + 42 * std::cos(a), 50 + 42 * std::sin(a)}, 13), SdCircle(p, {50, 50}, 42)),
                  Hex(0x202020));
         }
       }});
  v.push_back({"11 Sport", "trophy", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(std::max(SdCircle(p, {22, 34}, 12), -SdCircle(p, {22, 34}, 7)), Hex(0xE8B020));
                 k.Shape(std::max(SdCircle(p, {78, 34}, 12), -SdCircle(p, {78, 34}, 7)), Hex(0xE8B020));
                 k.Shape(std::max(SdCircle(p, {50, 24}, 30), p.y - 50.f + 0.f * p.x), Hex(0xF5C630));
                 // No outline here, so the ellipse joins the bowl without a line between them and
                 // covers the bowl's lower outline at y = 50.
                 k.Shape(SdEllipse(p, {50, 50}, 22, 16), Hex(0xF5C630), 0.f);
                 k.Shape(SdBox(p, {50, 72}, {5, 10}), Hex(0xE0A820));
                 k.Shape(SdBox(p, {50, 86}, {20, 6}, 2), Hex(0x6A4020));
               }});
  v.push_back({"11 Sport", "medal", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdPolygon(p, {{30, 6}, {44, 6}, {56, 46}, {44, 50}}), Hex(0x2A60C0));
                 k.Shape(SdPolygon(p, {{70, 6}, {56, 6}, {44, 46}, {56, 50}}), Hex(0xD03030));
                 // Comes after both ribbons and hides their lower ends, which reach y = 50 while
                 // the disc starts at y = 42.
                 k.Shape(SdCircle(p, {50, 66}, 24), Hex(0xF2C230));
                 k.Shape(SdStar(p, {50, 67}, 13, 6, 5), Hex(0xFFE080), 0.6f);
               }});
  v.push_back({"11 Sport", "dumbbell", [](Canvas& k) {
                 const Vec p = Rot(k.P(), {50, 50}, -20);
                 k.Shape(SdBox(p, {50, 50}, {30, 4}), Hex(0x9A9AA0));
                 for (float x : {18.f, 82.f}) k.Shape(SdBox(p, {x, 50}, {7, 22}, 3), Hex(0x303038));
                 for (float x : {28.f, 72.f}) k.Shape(SdBox(p, {x, 50}, {4, 15}, 2), Hex(0x404048));
               }});
  // 12 Technical
  v.push_back({"12 Technical", "gear", [](Canvas& k) { k.Shape(Gear(k.P(), {50, 50}, 34, 10), Hex(0x8A9AAA)); }});
  v.push_back({"12 Technical", "bulb", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(std::min(SdCircle(p, {50, 38}, 28), SdPolygon(p, {{34, 56}, {66, 56}, {60, 72}, {40, 72}})),
                         Hex(0xFFE060));
                 k.Shape(SdBox(p, {50, 80}, {11, 8}, 2), Hex(0x9090A0));
                 k.Flat(SdSegment(p, {44, 60}, {50, 44}, 1.5f), Hex(0xE09020));
                 k.Flat(SdSegment(p, {56, 60}, {50, 44}, 1.5f), Hex(0xE09020));
               }});
  v.push_back({"12 Technical", "camera", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdBox(p, {38, 28}, {12, 6}, 2), Hex(0x303038));
                 k.Shape(SdBox(p, {50, 56}, {42, 28}, 6), Hex(0x404048));
                 k.Shape(SdCircle(p, {50, 56}, 20), Hex(0x202028));
                 k.Flat(SdCircle(p, {50, 56}, 12), Hex(0x3A6AA0));
                 k.Flat(SdCircle(p, {45, 51}, 4), Hex(0xC0E0FF));
                 k.Flat(SdBox(p, {80, 38}, {5, 3}), Hex(0xF0F0F0));
               }});
  v.push_back({"12 Technical", "phone", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdBox(p, {50, 50}, {24, 44}, 7), Hex(0x202024));
                 k.Flat(SdBox(p, {50, 48}, {20, 34}, 1), Hex(0x4A90D0));
                 k.Flat(SdCircle(p, {50, 88}, 3), Hex(0x606068));
               }});
  // 13 Misc
  v.push_back({"13 Misc", "balloons", [](Canvas& k) {
                 const Vec p = k.P();
                 const Vec b[] = {{30, 34}, {55, 26}, {72, 44}};
                 const uint32_t c[] = {0xF04050, 0x40A0F0, 0xF0C030};
                 for (int i = 0; i < 3; ++i) {
                   // Each string is drawn before its own balloon and starts 20 below the centre,
                   // where the balloon's outline ends (19 + 1.2). All of them meet at {50, 96}.
                   k.Flat(SdSegment(p, {b[i].x, b[i].y + 20}, {50, 96}, 1.f), Hex(0x707070));
                   k.Shape(SdEllipse(p, b[i], 15, 19), Hex(c[i]));
                 }
               }});
  v.push_back({"13 Misc", "bubble", [](Canvas& k) {
                 const Vec p = k.P();
                 // The tail overlaps the box, and the union lets one outline run round both.
                 k.Shape(std::min(SdBox(p, {50, 42}, {42, 28}, 14), SdPolygon(p, {{26, 62}, {40, 62}, {18, 90}})),
                         Hex(0xFFFFFF), 1.6f);
               }});
  v.push_back(
      {"13 Misc", "arrow", [](Canvas& k) {
         const Vec p = k.P();
         k.Shape(std::min(SdBox(p, {38, 50}, {30, 12}), SdPolygon(p, {{60, 24}, {94, 50}, {60, 76}})), Hex(0x30B060));
       }});
  v.push_back({"13 Misc", "badge", [](Canvas& k) {
                 const Vec p = k.P();
                 k.Shape(SdStar(p, {50, 50}, 46, 38, 16), Hex(0xE03040), 0.8f);
                 k.Shape(SdCircle(p, {50, 50}, 30), Hex(0xF8E6C0));
                 k.Shape(SdStar(p, {50, 51}, 20, 8, 5), Hex(0xE03040), 0.5f);
               }});
  return v;
}

void WriteClipart(const std::string& root) {
  // Drawn at twice the final size, 512 x 512, and then reduced by f to 256 x 256, which smooths
  // the edges further.
  const int f = 2, side = 256;
  const std::vector<Clip> list = ClipartList();
  // One picture per task; each is a pure function of its recipe.
  vx::ParallelFor(0, int(list.size()), 1, [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i) {
      const Clip& c = list[size_t(i)];
      // Local to the loop pass, so no two tasks draw into the same bitmap.
      TBitmap32 big;
      const float scale = float(side * f) / 100.f;
      // Samples are taken at pixel centres. Pixels 0 and 511 land at about -3.9 and 103.9 units.
      Fill(big, side * f, side * f, [&](int x, int y) {
        // 4 % margin so that outlines stay inside the picture.
        const Vec p{(float(x) + 0.5f) / scale * 1.08f - 4.f, (float(y) + 0.5f) / scale * 1.08f - 4.f};
        // The margin shrinks the drawing by 1.08, so a unit is 5.12 / 1.08 = 4.74 pixels here.
        // Distances need the same factor as positions, or the soft edges would not match the drawn
        // size.
        Canvas k(p, scale / 1.08f);
        c.paint(k);
        return k.Result();
      });
      Save(Reduce(big, f), root + "Data/Clipart/" + c.folder + "/" + c.name + ".png");
    }
  });
}

// ---- frames ----------------------------------------------------------------------

enum class FrameStyle {
  // The order of the names has no effect by itself; file numbers and seeds come from the array in
  // WriteFrames.
  Polaroid,
  Black,
  Wood,
  Gold,
  SoftWhite,
  Torn,
  Film,
  Hearts,
  Snow,
  Elegant,
  Stamp,
  Confetti,
  Vintage
};

// Colour and opacity of one frame pixel. Opacity 0 lets the photo show, and the colour is not
// multiplied by the opacity.
struct FramePx {
  RGB c;
  float a;
};

// Depends on nothing but its arguments, so the pixels can be computed in any order. All lengths
// are pixels of the final picture.
FramePx FrameAt(FrameStyle s, int x, int y, int w, int h, uint32_t seed) {
  const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
  const float m = float(std::min(w, h));
  const float dl = fx, dr = float(w) - fx, dt = fy, db = float(h) - fy;
  // Distance to the nearest side of the picture. Most styles are a function of this value, which
  // makes their four bars equally wide.
  const float edge = std::min(std::min(dl, dr), std::min(dt, db));
  // The basic bar width is 6 % of the shorter side, 38.4 pixels for 960 x 640, and is the same in
  // both orientations.
  const float T = m * 0.06f;
  switch (s) {
    case FrameStyle::Polaroid: {
      // Positive inside the window alone. The left, right and top bars are 0.8 T (30.7 pixels)
      // wide, the bottom one 2.6 T (99.8 pixels).
      const float d = std::min(std::min(dl, dr) - T * 0.8f, std::min(dt - T * 0.8f, db - T * 2.6f));
      const float n = 0.02f * (Rand01(uint32_t(x), uint32_t(y), seed) - 0.5f);
      return {{0.97f + n, 0.96f + n, 0.93f + n}, Cover(d)};
    }
    case FrameStyle::Black: {
      // Here the shape is the window itself, with rounded corners. The frame is what lies outside
      // it, which is why the sign is turned for Cover.
      const float inner = SdBox({fx, fy}, {float(w) / 2, float(h) / 2}, {float(w) / 2 - T, float(h) / 2 - T}, T * 0.8f);
      return {{0.04f, 0.04f, 0.04f}, Cover(-inner)};
    }
    case FrameStyle::Wood: {
      const float d = edge - T * 1.2f;
      // Tells the side bars from the top and bottom ones, so the grain runs along each bar. The
      // choice flips on the diagonal of a corner, which looks like a mitred joint.
      const bool vertical = std::min(dl, dr) < std::min(dt, db);
      const float along = vertical ? fy : fx, across = vertical ? fx : fy;
      // Stripes across the bar, one about every 14 pixels. The noise that bends them is stretched
      // ten times as far along the bar as across it, giving long fibres.
      const float grain =
          std::sin((across * 0.35f + 6.f * Fbm(along / 120.f, across / 12.f, 3, seed)) * 1.3f) * 0.5f + 0.5f;
      RGB c = Mix(Hex(0x6B3F1E), Hex(0x9A6434), grain);
      const float bevel = Clamp01(edge / (T * 1.2f));
      // Brightness rises from 0.75 at both rims of the bar to 1.1 in its middle, so the bar looks
      // rounded.
      c = Scale(c, 0.75f + 0.35f * std::sin(bevel * kPi));
      return {c, Cover(d)};
    }
    case FrameStyle::Gold: {
      const float d = edge - T;
      const float t = Clamp01(edge / T);
      // One and a half waves over the width: bright at t = 1/6 and 5/6, dark at 1/2, which reads
      // as two ridges with a groove between them.
      RGB c = Mix(Hex(0x8A6A1E), Hex(0xF6DE86), 0.5f + 0.5f * std::sin(t * kPi * 3.f));
      if (std::fabs(edge - T * 0.8f) < 1.5f) c = Hex(0x5A420E);
      const float orn = std::sin(fx * 0.12f) * std::sin(fy * 0.12f);
      c = Scale(c, 0.92f + 0.08f * orn);
      return {c, Cover(d)};
    }
    case FrameStyle::SoftWhite: {
      const float n = Fbm(fx / 40.f, fy / 40.f, 3, seed);
      // Fully white up to 0.5 T and gone at 2.2 T. The noise is added to the distance, not to the
      // opacity, so the border wanders but the fade stays smooth.
      const float a = 1.f - SmoothStep(T * 0.5f, T * 2.2f, edge + (n - 0.5f) * T);
      return {{1.f, 1.f, 1.f}, a};
    }
    case FrameStyle::Torn: {
      const float n = Fbm(fx / 14.f, fy / 14.f, 5, seed);
      // The bar's width itself varies with the noise: 0.5 T where n is 0 and 1.05 T (40 pixels)
      // where n is 0.5.
      return {{0.05f, 0.05f, 0.06f}, Cover(edge - (T * 0.5f + n * T * 1.1f))};
    }
    case FrameStyle::Film: {
      // The two bands follow the longer sides, so swapping width and height swaps the roles of x
      // and y.
      const bool longX = w >= h;
      const float across = longX ? std::min(dt, db) : std::min(dl, dr);
      const float along = longX ? fx : fy;
      const float band = T * 1.4f;
      // Beyond the bands (1.4 T) and the thin strips at the short ends (0.25 T) the pixel is
      // clear, and the rest of the work is skipped.
      if (across > band && edge > T * 0.25f) return {{0, 0, 0}, 0.f};
      float a = 1.f;
      const float holeC = band * 0.5f;
      const float period = band * 0.9f;
      const float ph = std::fmod(along, period) - period / 2;
      const float hole = SdBox({ph, across}, {0.f, holeC}, {period * 0.22f, band * 0.18f}, 2.f);
      if (across <= band) a = 1.f - Cover(-hole);
      return {{0.06f, 0.05f, 0.04f}, a};
    }
    case FrameStyle::Hearts:
    case FrameStyle::Snow:
    case FrameStyle::Confetti: {
      // A band of small motifs along the edges over a light tint.
      const float band = T * 1.6f;
      float a = 0.f;
      RGB c = s == FrameStyle::Hearts ? Hex(0xFFE6EE) : (s == FrameStyle::Snow ? Hex(0xE6F2FF) : Hex(0xFFFFFF));
      // The tint has opacity 0.55 at the side and fades to 0 at the inner border of the band.
      if (edge < band) a = 0.55f * (1.f - edge / band);
      const float cell = T * 0.9f;
      // Motifs sit one to a cell of 0.9 T. A centre lies 0.2 to 0.8 into its cell and r is at most
      // 0.42 cells, so a motif can reach into a neighbour. Hence the search over 3 x 3 cells.
      const int cx = int(fx / cell), cy = int(fy / cell);
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          // A cell left of or above the picture has index -1, which wraps to a large unsigned
          // value. That is harmless, as the same cell gives the same random numbers for all
          // pixels, and so its motif is drawn whole.
          const uint32_t hx = uint32_t(cx + i), hy = uint32_t(cy + j);
          const float ox = (float(cx + i) + 0.2f + 0.6f * Rand01(hx, hy, seed)) * cell;
          const float oy = (float(cy + j) + 0.2f + 0.6f * Rand01(hx, hy, seed + 1)) * cell;
          const float e2 = std::min(std::min(ox, float(w) - ox), std::min(oy, float(h) - oy));
          // Decided by the motif's centre, not by the pixel, so a motif is either complete or
          // absent. Testing the pixel would slice motifs at the band's border.
          if (e2 > band * 0.9f) continue;
          const float r = cell * (0.22f + 0.2f * Rand01(hx, hy, seed + 2));
          float d;
          RGB col;
          if (s == FrameStyle::Hearts) {
            d = SdHeart({fx, fy}, {ox, oy}, r);
            col = Rand01(hx, hy, seed + 3) > 0.5f ? Hex(0xE0284A) : Hex(0xF77A9A);
          } else if (s == FrameStyle::Snow) {
            d = SdStar({fx, fy}, {ox, oy}, r, r * 0.35f, 6);
            col = Rand01(hx, hy, seed + 3) > 0.5f ? Hex(0xFFFFFF) : Hex(0xA8D4FF);
          } else {
            d = SdCircle({fx, fy}, {ox, oy}, r * 0.7f);
            const uint32_t pal[] = {0xF04050, 0x40A0F0, 0xF0C030, 0x50C070, 0xB060E0};
            // The divisor must equal the number of colours in pal.
            col = Hex(pal[Hash(hx, hy, seed + 3) % 5]);
          }
          const float k = Cover(d);
          if (k > 0.f) {
            c = Mix(c, col, k);
            // The larger opacity wins, so a motif is solid over the faint tint and overlapping
            // motifs cannot push the value above 1.
            a = std::max(a, k);
          }
        }
      return {c, a};
    }
    case FrameStyle::Elegant: {
      float a = 0.f;
      RGB c = Hex(0xF5EEDC);
      if (edge < T) a = 1.f;
      for (float off : {T * 0.35f, T * 0.7f})
        if (std::fabs(edge - off) < 1.2f) c = Hex(0x9A8050);
      // A separate hairline at 1.25 T, with a clear gap between it and the bar, which ends at T.
      if (std::fabs(edge - T * 1.25f) < 1.0f) {
        a = 0.9f;
        c = Hex(0xF5EEDC);
      }
      return {c, a};
    }
    case FrameStyle::Stamp: {
      const float r = T * 0.28f;
      const float alongX = std::fmod(fx, r * 2.6f) - r * 1.3f, alongY = std::fmod(fy, r * 2.6f) - r * 1.3f;
      // Positive on the bar and negative in the middle, the reverse of the other styles, so the
      // sign is turned back when Cover is called.
      float d = -(edge - T * 1.0f);
      const float holeT = SdCircle({alongX, std::min(dt, db)}, {0, 0}, r);
      const float holeL = SdCircle({std::min(dl, dr), alongY}, {0, 0}, r);
      d = std::max(d, -std::min(holeT, holeL));
      const float n = 0.02f * (Rand01(uint32_t(x), uint32_t(y), seed) - 0.5f);
      RGB c{0.98f + n, 0.97f + n, 0.94f + n};
      if (std::fabs(edge - T * 0.95f) < 1.2f) c = Hex(0xC8C0B0);
      return {c, Cover(-d)};
    }
    case FrameStyle::Vintage: {
      const float n = Fbm(fx / 60.f, fy / 60.f, 5, seed);
      // The bounds are passed high first, so this relies on SmoothStep taking them in falling
      // order: burn goes from 1 near the side down to 0 further in.
      const float burn = SmoothStep(T * 1.8f, T * 0.3f, edge + (n - 0.5f) * T * 1.5f);
      // The dark brown sets in once burn passes 0.4, so the fading inner border keeps the light
      // paper tone.
      RGB c = Mix(Hex(0xE9D8B0), Hex(0x4A2E12), SmoothStep(0.4f, 1.f, burn));
      return {c, burn};
    }
  }
  // All enumerators return inside the switch. Any other value gives a clear pixel.
  return {{0, 0, 0}, 0.f};
}

void WriteFrames(const std::string& root) {
  // The position in this array sets both the file number and the noise seed. Inserting or moving a
  // style renames the later files and changes their grain, so new styles belong at the end.
  const FrameStyle styles[] = {FrameStyle::Polaroid,  FrameStyle::Black,   FrameStyle::Wood,  FrameStyle::Gold,
                               FrameStyle::SoftWhite, FrameStyle::Torn,    FrameStyle::Film,  FrameStyle::Hearts,
                               FrameStyle::Snow,      FrameStyle::Elegant, FrameStyle::Stamp, FrameStyle::Confetti,
                               FrameStyle::Vintage};
  const int count = int(sizeof styles / sizeof styles[0]);
  // Two jobs per style, one for each orientation, 26 in all.
  vx::ParallelFor(0, count * 2, 1, [&](int lo, int hi) {
    for (int job = lo; job < hi; ++job) {
      const FrameStyle s = styles[job / 2];
      // Job 5, for instance, is style 5 / 2 = 2 (Wood), n = 3 and turn = 1, and is saved as
      // frame_03_v.png at 640 x 960.
      const int n = job / 2 + 1, turn = job % 2;
      const int w = turn == 0 ? 960 : 640, h = turn == 0 ? 640 : 960;
      TBitmap32 b;
      // The upright version is computed afresh with swapped sides, not rotated, so a Polaroid
      // keeps its wide bar at the bottom. Both orientations use the same seed.
      Fill(b, w, h, [&](int x, int y) {
        const FramePx p = FrameAt(s, x, y, w, h, uint32_t(700 + n));
        return Pack(p.c, p.a);
      });
      char name[32];
      std::snprintf(name, sizeof name, "frame_%02d%s.png", n, turn == 0 ? "" : "_v");
      Save(b, root + "Data/Borders/" + name);
    }
  });
}

}  // namespace

// root is joined directly to "Data/...", so it has to end with a slash. The two stages write to
// different folders and do not depend on each other's order.
void WriteArt(const std::string& root) {
  WriteFrames(root);
  WriteClipart(root);
}

}  // namespace vxgen
