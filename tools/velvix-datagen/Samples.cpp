// Sample photos.  The samples a user meets are real photographs copied
// from Debian's free wallpaper package (plasma-workspace-wallpapers), some
// cut to upright frames; the tests that need input that never changes use
// scenes painted here from gradients, noise and shapes (a portrait, a
// landscape, a building and a street at night).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "platform/ImageHelpers.h"
#include "platform/TextFile.h"
#include "tools/velvix-datagen/Generator.h"
#include "tools/velvix-datagen/Raster.h"

namespace vxgen {

namespace {

// Fine sensor noise so that the pictures behave like photos under filters.
RGB Noise(RGB c, int x, int y, uint32_t seed, float k) {
  // One random value shifts all three channels alike, so the grain changes brightness and not
  // tint. With k = 0.025 the shift stays within 0.0125, about 3 byte levels; Pack clamps what
  // leaves 0..1.
  const float n = (Rand01(uint32_t(x), uint32_t(y), seed) - 0.5f) * k;
  return {c.r + n, c.g + n, c.b + n};
}

// Layers are painted from back to front, each over the colour so far, so the order of the blocks
// matters: the hair goes before the face and the fringe after it. Positions are absolute pixels of
// the 600 by 800 canvas.
TBitmap32 Portrait() {
  const int w = 600, h = 800;
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const Vec p{float(x), float(y)};
    const float u = float(x) / float(w), v = float(y) / float(h);
    // Soft studio background with out-of-focus lights.
    RGB c = Mix(Hex(0x6F8FA8), Hex(0x2B3A4A), v);
    // The glow is 0.35 at its centre and falls to about 0.13 at a distance of 0.25. As u and v are
    // scaled separately, that is 150 pixels across but 200 down.
    c = Mix(c, Hex(0xE8C9A0), 0.35f * std::exp(-std::pow(std::hypot(u - 0.8f, v - 0.2f) / 0.25f, 2.f)));
    for (int i = 0; i < 7; ++i) {
      // The hash depends on the light's index and not on the pixel, so all pixels agree on where
      // each light is. The factor 0.6 keeps the centres above y = 480.
      const float bx = Rand01(uint32_t(i), 1, 9) * float(w), by = Rand01(uint32_t(i), 2, 9) * float(h) * 0.6f;
      // Dividing the distance by 6 widens the soft edge from one pixel to six.
      c = Over(c, Hex(0xFFE6C0), 0.25f * Cover(SdCircle(p, {bx, by}, 26.f) / 6.f));
    }
    // Shoulders and a blue sweater.
    const float body = SdEllipse(p, {300.f, 860.f}, 270.f, 230.f);
    // The ellipse is centred below the canvas, so only its top, from y = 630 down, shows as
    // shoulders.
    c = Over(c, Mix(Hex(0x2F5C8F), Hex(0x1D3A5C), v), Cover(body));
    // Neck.
    c = Over(c, Hex(0xD9A384), Cover(SdBox(p, {300.f, 560.f}, {48.f, 70.f}, 20.f)));
    c = Over(c, Hex(0xB98468), 0.5f * Cover(SdEllipse(p, {300.f, 600.f}, 52.f, 18.f)));
    // Hair behind the head.
    const float hairBack = SdEllipse(p, {300.f, 350.f}, 175.f, 215.f);
    c = Over(c, Hex(0x4A2E1F), Cover(hairBack));
    // Face with shading.
    const float face = SdEllipse(p, {300.f, 380.f}, 128.f, 165.f);
    // The face ends at x = 428, so the darker tone reaches a weight of about 0.72 at most.
    const float shade = Clamp01((p.x - 240.f) / 260.f);
    RGB skin = Mix(Hex(0xF0C2A2), Hex(0xC98F70), shade);
    skin = Mix(skin, Hex(0xF08F8A), 0.25f * std::exp(-std::pow(std::hypot(p.x - 225.f, p.y - 440.f) / 40.f, 2.f)));
    skin = Mix(skin, Hex(0xF08F8A), 0.2f * std::exp(-std::pow(std::hypot(p.x - 375.f, p.y - 440.f) / 40.f, 2.f)));
    c = Over(c, skin, Cover(face));
    // Fringe.
    const float fringe =
        std::max(SdEllipse(p, {300.f, 250.f}, 150.f, 90.f), -SdEllipse(p, {320.f, 330.f}, 150.f, 70.f));
    // The maximum of one distance and another negated cuts the second shape out of the first. The
    // cutting ellipse sits 20 pixels to the right, so the fringe hangs lower on the left.
    c = Over(c, Hex(0x5A3826), Cover(fringe));
    // Eyes, brows, nose, mouth.
    for (int s = -1; s <= 1; s += 2) {
      // The loop step of 2 skips s = 0, which places the eyes at x = 248 and 352. White, iris,
      // pupil and glint are painted in that order, each smaller than the last.
      const float ex = 300.f + float(s) * 52.f;
      c = Over(c, Hex(0xF6F1EC), Cover(SdEllipse(p, {ex, 370.f}, 24.f, 12.f)));
      c = Over(c, Hex(0x4E7A52), Cover(SdCircle(p, {ex, 370.f}, 10.f)));
      c = Over(c, Hex(0x14100E), Cover(SdCircle(p, {ex, 370.f}, 4.5f)));
      c = Over(c, Hex(0xFFFFFF), Cover(SdCircle(p, {ex + 3.f, 366.f}, 2.f)));
      c = Over(c, Hex(0x3A2418), Cover(SdSegment(p, {ex - 26.f, 340.f}, {ex + 24.f, 334.f + float(s) * 2.f}, 7.f)));
    }
    c = Over(c, Hex(0xB57E62), 0.6f * Cover(SdSegment(p, {305.f, 385.f}, {312.f, 440.f}, 5.f)));
    c = Over(c, Hex(0xB57E62), 0.7f * Cover(SdEllipse(p, {300.f, 448.f}, 18.f, 7.f)));
    // The same cut as for the fringe leaves only y = 490 to 508 in the middle column, with the
    // corners higher: a smile.
    const float mouth = std::max(SdEllipse(p, {300.f, 492.f}, 42.f, 16.f), -SdEllipse(p, {300.f, 478.f}, 46.f, 12.f));
    c = Over(c, Hex(0xC0505A), Cover(mouth));
    return Pack(Noise(c, x, y, 1, 0.025f));
  });
  return b;
}

float Ridge(float x, uint32_t seed, float scale, float amp) { return amp * (Fbm(x / scale, 0.5f, 4, seed) - 0.5f); }

// Works from far to near. y grows downwards, so "below the ridge" is fy greater than the ridge
// height, and a nearer layer replaces whatever the farther ones put there.
TBitmap32 Landscape() {
  const int w = 960, h = 640;
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const float fx = float(x), fy = float(y);
    RGB sky = Mix(Hex(0x3C7DD9), Hex(0xBFDDF5), Clamp01(fy / 330.f));
    const float sun = std::hypot(fx - 720.f, fy - 130.f);
    // The disc fades out at 55 pixels from the centre, while the halo still has a weight of about
    // 0.13 at 140.
    sky = Mix(sky, Hex(0xFFF4D6), Clamp01(1.f - sun / 55.f) + 0.35f * std::exp(-sun / 140.f));
    // The larger divisor for x stretches the noise sideways into flat clouds. Noise below 0.55
    // leaves the sky clear, and the clouds thin out to nothing at y = 300.
    const float cl = Fbm(fx / 160.f, fy / 60.f, 5, 3);
    sky = Mix(sky, Hex(0xFFFFFF), SmoothStep(0.55f, 0.75f, cl) * Clamp01(1.f - fy / 300.f));
    RGB c = sky;
    // Far mountains, hills, meadow.
    const float m1 = 300.f + Ridge(fx, 5, 220.f, 180.f);
    // The weight stops at 0.5, reached 120 pixels below the ridge, so the lighter haze colour
    // never takes over fully.
    if (fy > m1) c = Mix(Hex(0x7C93B5), Hex(0x9FB2C8), Clamp01((fy - m1) / 120.f) * 0.5f);
    const float m2 = 380.f + Ridge(fx, 6, 300.f, 120.f);
    if (fy > m2) c = Mix(Hex(0x3F6B3A), Hex(0x5D8A45), Fbm(fx / 40.f, fy / 40.f, 3, 8));
    const float m3 = 470.f + Ridge(fx, 7, 400.f, 90.f);
    if (fy > m3) {
      c = Mix(Hex(0x7DA845), Hex(0xA8C860), Fbm(fx / 25.f, fy / 10.f, 4, 9));
      // Roughly one meadow pixel in 200 passes, each decided independently.
      if (Rand01(uint32_t(x), uint32_t(y), 10) > 0.995f) c = Hex(0xF5E15A);  // flowers
    }
    // A lake reflecting the sky.
    const float lake = SdEllipse({fx, fy}, {260.f, 560.f}, 230.f, 45.f);
    // The lake's top is at y = 515, the lowest the meadow's edge can fall (470 + 45), so the water
    // always lies within the meadow. The noise inside the sine bends the ripples, whose mix weight
    // stays between 0.35 and 0.45.
    if (lake < 0.f) {
      const float ripple = 0.05f * std::sin(fy * 0.9f + Fbm(fx / 30.f, fy / 5.f, 2, 11) * 6.f);
      c = Mix(Hex(0x4C86C9), Hex(0x9CC6EA), 0.4f + ripple);
    }
    // A few trees.
    for (int i = 0; i < 5; ++i) {
      const float tx = 560.f + float(i) * 70.f + 20.f * Rand01(uint32_t(i), 0, 12);
      // Uses the same numbers as m3, so each tree stands on the meadow's edge; change both
      // together. The extra 8 pixels sink the foot into the grass.
      const float base = 470.f + Ridge(tx, 7, 400.f, 90.f) + 8.f;
      const float th = 90.f + 40.f * Rand01(uint32_t(i), 1, 12);
      c = Over(c, Hex(0x4A3020), Cover(SdBox({fx, fy}, {tx, base - th * 0.25f}, {5.f, th * 0.25f})));
      // The trunk reaches half the tree's height, and the crown starts at a fifth of it, so the
      // crown must be painted second to hide the trunk's upper part.
      const float crown = SdEllipse({fx, fy}, {tx, base - th * 0.65f}, th * 0.3f, th * 0.45f);
      c = Over(c, Mix(Hex(0x2E5A25), Hex(0x4C7F30), Fbm(fx / 8.f, fy / 8.f, 2, 13)), Cover(crown));
    }
    return Pack(Noise(c, x, y, 2, 0.02f));
  });
  return b;
}

TBitmap32 Architecture() {
  const int w = 960, h = 640;
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const float fx = float(x), fy = float(y);
    RGB c = Mix(Hex(0x7FB2E6), Hex(0xDCEBF7), fy / 640.f);
    // Main building in perspective-free elevation: stone facade.
    const bool facade = fx > 180.f && fx < 780.f && fy > 120.f;
    if (facade) {
      const float stone = Fbm(fx / 12.f, fy / 12.f, 3, 21);
      c = Mix(Hex(0xD9C7A8), Hex(0xBFA886), stone);
      // Darkens 2 rows in every 40. The windows and the door come later and replace the colour, so
      // no joint runs across them.
      if (int(fy) % 40 < 2) c = Scale(c, 0.85f);  // courses
      // Windows in a grid with frames and sky reflections.
      const float gx = std::fmod(fx - 200.f, 80.f), gy = std::fmod(fy - 150.f, 95.f);
      if (fx > 200.f && fx < 760.f && fy > 150.f && fy < 540.f && gx > 14.f && gx < 62.f && gy > 10.f && gy < 78.f) {
        const float t = (gy - 10.f) / 68.f;
        // The weight runs from 0.6 at the top left down to 0.1 at the bottom left, and gains up to
        // 0.3 towards the right, so it stays between 0.1 and 0.9.
        c = Mix(Hex(0x365C80), Hex(0x9CC3E0), 0.6f - 0.5f * t + 0.3f * (gx - 14.f) / 48.f);
        if (std::fabs(gx - 38.f) < 2.f || std::fabs(gy - 40.f) < 2.f) c = Hex(0xF0EEE8);
      }
      // Door.
      if (std::fabs(fx - 480.f) < 46.f && fy > 545.f) c = Hex(0x5A3A24);
    }
    // Cornice and roof.
    if (fx > 165.f && fx < 795.f && fy > 105.f && fy < 125.f) c = Hex(0xEDE3D0);
    const std::vector<Vec> roof = {{165.f, 106.f}, {795.f, 106.f}, {480.f, 30.f}};
    c = Over(c, Hex(0x8C4A32), Cover(SdPolygon({fx, fy}, roof)));
    // Neighbouring towers.
    if ((fx < 170.f && fy > 220.f) || (fx > 790.f && fy > 260.f)) {
      c = Mix(Hex(0x9A9AA5), Hex(0x7A7A88), Fbm(fx / 20.f, fy / 20.f, 2, 22));
      const float gx = std::fmod(fx, 40.f), gy = std::fmod(fy, 50.f);
      if (gx > 10.f && gx < 30.f && gy > 12.f && gy < 38.f) c = Hex(0x2E3E52);
    }
    // Pavement.
    if (fy > 600.f) c = Mix(Hex(0x8C8C8C), Hex(0x6E6E6E), Fbm(fx / 6.f, fy / 6.f, 2, 23));
    return Pack(Noise(c, x, y, 3, 0.02f));
  });
  return b;
}

TBitmap32 LowLight() {
  const int w = 960, h = 640;
  TBitmap32 b;
  Fill(b, w, h, [&](int x, int y) {
    const float fx = float(x), fy = float(y);
    RGB c = Mix(Hex(0x0A1024), Hex(0x1E2238), fy / 400.f);
    // House fronts on both sides with lit windows.
    const float left = 330.f - fy * 0.25f, right = 630.f + fy * 0.25f;
    if (fy > 120.f && (fx < left || fx > right)) {
      c = Mix(Hex(0x1A1A22), Hex(0x2A2630), Fbm(fx / 30.f, fy / 30.f, 2, 31));
      const float gx = std::fmod(fx, 70.f), gy = std::fmod(fy, 80.f);
      // The hash takes the cell's index, so a whole window shares one value. Its low two bits
      // leave about one window in four dark, and the remainder by 100 picks the shade of the
      // light. The divisors must match those of gx and gy.
      const uint32_t cell = Hash(uint32_t(fx / 70.f), uint32_t(fy / 80.f), 32);
      if (gx > 18.f && gx < 50.f && gy > 20.f && gy < 58.f && fy < 480.f && (cell & 3) != 0)
        c = Mix(Hex(0xFFB45A), Hex(0xFFE2A0), float(cell % 100) / 100.f);
    }
    // Road with wet reflections.
    if (fy > 480.f) {
      c = Mix(Hex(0x141418), Hex(0x24242C), Fbm(fx / 10.f, fy / 4.f, 3, 33));
      // The streaks are centred on 260 and 700, the x positions of the lamps below; move them
      // together.
      const float refl = std::exp(-std::pow((fx - 260.f) / 25.f, 2.f)) + std::exp(-std::pow((fx - 700.f) / 25.f, 2.f));
      c = Mix(c, Hex(0xFFB060), 0.35f * refl * (1.f - (fy - 480.f) / 200.f));
      // 480 is a multiple of 60, so a dash starts right at the top of the road, followed by 30
      // pixels of gap.
      if (std::fabs(fx - 480.f) < 4.f && std::fmod(fy, 60.f) < 30.f) c = Hex(0xB0B0A0);
    }
    // Street lamps with glow.
    for (int i = 0; i < 2; ++i) {
      const float lx = i == 0 ? 260.f : 700.f;
      // The post spans y = 310 to 490, ending just under the light at 305 and reaching 10 pixels
      // into the road, so the lamps are painted after it.
      c = Over(c, Hex(0x101010), Cover(SdBox({fx, fy}, {lx, 400.f}, {4.f, 90.f})));
      const float d = std::hypot(fx - lx, fy - 305.f);
      c = Mix(c, Hex(0xFFD28A), Clamp01(1.f - d / 14.f) + 0.5f * std::exp(-d / 60.f));
    }
    // The moon.
    const float md = std::hypot(fx - 480.f, fy - 70.f);
    c = Mix(c, Hex(0xE8ECF5), Cover(md - 22.f) + 0.15f * std::exp(-md / 50.f));
    // Low-light noise is stronger.
    const float n = (Rand01(uint32_t(x), uint32_t(y), 34) - 0.5f) * 0.06f;
    // Green gets less of the noise and blue more, which tints the grain. Red moves by up to 0.03,
    // against 0.01 in the daylight scenes.
    return Pack({c.r + n, c.g + n * 0.8f, c.b + n * 1.2f});
  });
  return b;
}

// The shipped photographs: our file name, the wallpaper folder, its title,
// and the frame taken from its largest picture: the whole picture, or an
// upright 2:3 cut whose centre lies at `centre` of the width.
struct TSamplePhoto {
  const char* Name;
  const char* Folder;
  const char* Title;
  bool Upright;
  // Read only when Upright is set.
  float Centre;
};
constexpr TSamplePhoto kSamplePhotos[] = {
    {"boats", "EveningGlow", "Evening Glow", false, 0.5f},
    {"pier", "BytheWater", "By the water", false, 0.5f},
    {"leaf", "FallenLeaf", "Fallen Leaf", false, 0.5f},
    {"facade", "Grey", "Grey", false, 0.5f},
    {"lake-night", "summer_1am", "summer 1am", false, 0.5f},
    {"forest-path", "Path", "Path", true, 0.40f},
    {"cups", "ColorfulCups", "Colorful Cups", true, 0.5f},
};
constexpr const char* kPhotoFile = "contents/images/2560x1600.jpg";

// The first string value after `key` in a wallpaper's metadata.json (the
// package's files are plain, so a search is enough); empty when absent.
std::string MetadataValue(const std::string& json, const std::string& key, size_t from = 0) {
  // The quotes around the key keep it from matching part of a longer name. A from of npos finds
  // nothing, so a failed search can be passed straight in; each later step hands npos on, and the
  // last line turns it into an empty string.
  const size_t k = json.find("\"" + key + "\"", from);
  if (k == std::string::npos) return {};
  const size_t colon = json.find(':', k);
  const size_t q0 = colon == std::string::npos ? colon : json.find('"', colon);
  const size_t q1 = q0 == std::string::npos ? q0 : json.find('"', q0 + 1);
  return q1 == std::string::npos ? std::string() : json.substr(q0 + 1, q1 - q0 - 1);
}

}  // namespace

// Paints the scene anew on each call. LoadSample and WriteSamples list the same four names, so a
// new scene must be added there too.
vx::TBitmap32 MakeSample(const std::string& name) {
  if (name == "portrait") return Portrait();
  if (name == "landscape") return Landscape();
  if (name == "architecture") return Architecture();
  if (name == "lowlight") return LowLight();
  throw std::runtime_error("no sample named " + name);
}

namespace {

// Full size as JPEG (as a user's photo comes), and a preview-size PNG of
// each (240 pixels wide) for the tests.
void WritePhotoAndPreview(const TBitmap32& photo, const std::string& folder, const std::string& name,
                          bool writeJpeg) {
  if (writeJpeg) Save(photo, folder + name + ".jpg");
  TBitmap32 small;
  // The height keeps the proportions, rounded down: 600 by 800 becomes 240 by 320, and 960 by 640
  // becomes 240 by 160.
  vx::ResizeBitmap32(&photo, &small, 240, true, 240 * photo.Height() / photo.Width());
  small.ResetAlpha(255);
  Save(small, folder + "preview/" + name + ".png");
}

}  // namespace

// Painted scenes are made in memory and not read back from the JPEGs of WriteSamples, so they
// carry no compression loss. Other names need the files WriteSamples puts in Samples/. root is
// joined without a separator and must end in one.
vx::TBitmap32 LoadSample(const std::string& root, const std::string& name) {
  for (const char* n : {"portrait", "landscape", "architecture", "lowlight"})
    if (name == n) return MakeSample(name);
  TBitmap32 photo;
  if (const vx::TStatus loaded = vx::LoadPictureToBitmap32(&photo, root + "Samples/" + name + ".jpg", 0, 0); !loaded)
    throw std::runtime_error("no sample photo named " + name + " (" + loaded.Reason() + ")");
  return photo;
}

// Any failure throws and stops the run, leaving the files written so far in place. The notice is
// gathered photo by photo and written last.
void WriteSamples(const std::string& root, const std::string& wallpapers) {
  // The painted scenes, exact on every machine.
  for (const char* n : {"portrait", "landscape", "architecture", "lowlight"})
    WritePhotoAndPreview(MakeSample(n), root + "TestScenes/", n, true);

  // The photographs, with the package's copyright file and a notice of
  // where each comes from beside them.
  const std::string doc = "/usr/share/doc/plasma-workspace-wallpapers/copyright";
  std::vector<std::string> notice = {
      "The sample photos of this folder are wallpapers of the Debian package",
      "plasma-workspace-wallpapers (https://invent.kde.org/plasma/plasma-workspace-wallpapers),",
      "copyright 2014 KDE Visual Design Group and the authors below, distributed under",
      "the GNU General Public License version 2 or later (the package's copyright file,",
      "copied here as COPYING.wallpapers); each wallpaper's own metadata names the",
      "licence given below.  Some are cut to an upright frame; the pictures are otherwise",
      "as the package ships them.",
      ""};
  for (const TSamplePhoto& s : kSamplePhotos) {
    const std::string dir = wallpapers + "/" + s.Folder + "/";
    const std::string file = dir + kPhotoFile;
    if (!std::filesystem::exists(file))
      throw std::runtime_error("photo " + file + " not found (install plasma-workspace-wallpapers)");
    const std::string meta = vx::ReadFileBytes(dir + "metadata.json");
    const std::string licence = MetadataValue(meta, "License");
    // Searching from "Authors" skips any "Name" that stands earlier in the file. Without that
    // section the result is empty and the next line throws, so no photo is written without its
    // credit.
    const std::string author = MetadataValue(meta, "Name", meta.find("\"Authors\""));
    if (licence.empty() || author.empty()) throw std::runtime_error("no author or licence in " + dir + "metadata.json");
    // Kept in memory because the bytes serve twice: for decoding, and for the unchanged copy of an
    // uncut photo.
    const std::string bytes = vx::ReadFileBytes(file, size_t(64) << 20);
    TBitmap32 photo;
    if (const vx::TStatus loaded =
            vx::LoadPictureToBitmap32(&photo, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, 0);
        !loaded)
      throw std::runtime_error("cannot read " + file + ": " + loaded.Reason());
    const std::string out = root + "Samples/";
    if (s.Upright) {
      const int h = photo.Height(), w = h * 2 / 3;
      // For a 2560 by 1600 picture w is 1066, and a centre of 0.40 gives 1024 - 533 = 491. The
      // clamp keeps the frame inside the picture, which must be at least as wide as the cut.
      const int left = std::clamp(int(std::lround(float(photo.Width()) * s.Centre)) - w / 2, 0, photo.Width() - w);
      TBitmap32 cut(w, h);
      cut.Draw(0, 0, vx::TRect{left, 0, left + w, h}, photo);
      cut.ResetAlpha(255);
      // Replacing photo makes the notice below state the size of the cut.
      photo = std::move(cut);
      WritePhotoAndPreview(photo, out, s.Name, true);
    } else {
      // The whole picture: the file itself, byte for byte.
      SaveBytes(out + s.Name + ".jpg", bytes);
      // The flag is false so that the JPEG just copied is not overwritten by a re-encoded one.
      WritePhotoAndPreview(photo, out, s.Name, false);
    }
    notice.push_back(std::string(s.Name) + ".jpg (" + std::to_string(photo.Width()) + "x" +
                     std::to_string(photo.Height()) + "): \"" + s.Title + "\" by " + author + ", licence " + licence +
                     ", from " + s.Folder + "/" + kPhotoFile);
  }
  if (!std::filesystem::exists(doc)) throw std::runtime_error(doc + " not found (install plasma-workspace-wallpapers)");
  // The notice mentions COPYING.wallpapers by name, so the two must stay in step.
  SaveBytes(root + "Samples/COPYING.wallpapers", vx::ReadFileBytes(doc));
  SaveBytes(root + "Samples/README.txt", vx::EncodeTextLines(notice, vx::TTextEncoding::Utf8, false));
}

}  // namespace vxgen
