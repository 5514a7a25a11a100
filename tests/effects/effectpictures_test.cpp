// The pictures that effects load (masks, textures, grain, toning pictures)
// are decoded at their own size whatever the size of the photo: a thumbnail
// must show what the preset gives at full size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "effects/AppUtils.h"
#include "effects/LayerBlend.h"
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/MaskLight.h"
#include "platform/ImageHelpers.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

// A picture with detail at every scale, so that a decode at a reduced DCT
// scale gives other pixels than the full decode.
TBitmap32 Detailed(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t n = rng();
      b.ScanLine(y)[x] = Color32(uint8_t(x * 255 / w + (n & 63)), uint8_t(y * 255 / h + (n >> 8 & 63)),
                                 uint8_t((x ^ y) + (n >> 16 & 31)), 255);
    }
  return b;
}

TBitmap32 Decoded(const std::string& path) {
  TBitmap32 b;
  std::string error;
  error = LoadPictureToBitmap32(&b, path, 0, 0).Reason();
  EXPECT_EQ(error, "") << path;
  return b;
}

// How many pixels of `got` differ from `want(x, y)`; sizes must match.
int Differing(const TBitmap32& got, int w, int h, const std::function<TColor32(int, int)>& want) {
  EXPECT_EQ(got.Width(), w);
  EXPECT_EQ(got.Height(), h);
  if (got.Width() != w || got.Height() != h) return -1;
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += got.ScanLine(y)[x] != want(x, y);
  return n;
}

class EffectPictures : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramDirForTesting(dir.Path()); }
  void TearDown() override { SetProgramDirForTesting(""); }

  // Writes a JPEG picture and returns its path.
  std::string Jpeg(const std::string& name, int w, int h, uint32_t seed) {
    const TBitmap32 b = Detailed(w, h, seed);
    const std::string p = dir.File(name + ".jpg");
    EXPECT_TRUE(SaveBitmap32ToFile(&b, p));
    return p;
  }
  // The same picture as the JPEG decodes at full size, as a PNG (which no
  // loader can decode at another scale).
  std::string PngOfFullDecode(const std::string& jpeg) {
    const TBitmap32 b = Decoded(jpeg);
    const std::string p = jpeg.substr(0, jpeg.size() - 4) + ".png";
    EXPECT_TRUE(SaveBitmap32ToFile(&b, p));
    return p;
  }

  vxtest::TempDir dir;
};

TBitmap32 Photo(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// Effects whose parameters let the picture through unchanged: the output
// (or the effect's mask) is a window of the picture's own pixels, on a photo
// smaller than half the picture and on a larger one.
TEST_F(EffectPictures, PassThroughGivesThePicturesOwnPixelsOnSmallAndLargePhotos) {
  const std::string tile = Jpeg("tile", 256, 256, 1);
  const std::string light = Jpeg("light", 1024, 640, 2);
  const std::string vignette = Jpeg("vignette", 600, 450, 3);
  struct Case {
    const char* what;
    int w, h;
    // Renders and returns the bitmap to compare; the picture's window in it
    // starts at (ox, oy) of the picture, or repeats it from its corner.
    std::function<TBitmap32()> render;
    std::string picture;
    int ox, oy;
    bool tiled;
  };
  auto texturize = [&](int w, int h) {
    return [&, w, h] {
      TTexturize_Effect e;
      e.EffType = 0;
      e.EffImage = tile;
      e.Size = 1;
      e.RenderOperaton = ielNormal;
      e.MasterAlpha = 255;
      e.MaskSaturation = 0;
      TBitmap32 b = Photo(w, h, 0xFF102030u);
      e.OnPaint32(b, {});
      return b;
    };
  };
  // A frame zoomed to the texture's own size: zoom = 1024 / w percent.
  auto lightAt = [&](int w, int h, int zoom) {
    return [&, w, h, zoom] {
      TNewCoolLight_Effect e;
      e.EffImage = light;
      e.MaskZoom = zoom;
      e.MaskSaturation = 0;
      e.FillImage = true;
      TBitmap32 b = Photo(w, h, 0xFF000000u);  // screen over black: the layer itself
      e.OnPaint32(b, {});
      return b;
    };
  };
  // The mask rectangle grown by e on each side to the picture's own size:
  // w + 2e = 600, h + 2e = 450, Scale = 100 + 100 e / ((w + h) / 2).
  auto vignetteAt = [&](int w, int h, int scale) {
    return [&, w, h, scale] {
      TVignetteEffect e;
      e.MaskFile = vignette;
      e.Scale = scale;
      e.Opacity = 255;
      TBitmap32 b = Photo(w, h, 0xFFFFFFFFu);
      e.OnPaint32(b, {});
      return e.Mask;
    };
  };
  const Case cases[] = {
      {"texturize tile, photo below half", 100, 100, texturize(100, 100), tile, 0, 0, true},
      {"texturize tile, photo just below half", 127, 127, texturize(127, 127), tile, 0, 0, true},
      {"texturize tile, larger photo", 300, 200, texturize(300, 200), tile, 0, 0, true},
      {"light, photo below half", 160, 100, lightAt(160, 100, 640), light, 432, 270, false},
      {"light, larger photo", 800, 500, lightAt(800, 500, 128), light, 112, 70, false},
      {"vignette mask, photo below half", 250, 100, vignetteAt(250, 100, 200), vignette, 175, 175, false},
      {"vignette mask, larger photo", 450, 300, vignetteAt(450, 300, 120), vignette, 75, 75, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap32 pic = Decoded(c.picture);
    const TBitmap32 got = c.render();
    const int n = Differing(got, c.w, c.h, [&](int x, int y) {
      const int px = c.tiled ? x % pic.Width() : x + c.ox, py = c.tiled ? y % pic.Height() : y + c.oy;
      return pic.ScanLine(py)[px];
    });
    EXPECT_EQ(n, 0);
  }
}

// A tile scaled beyond the photo's size is the scaled picture's own corner,
// however small the photo.
TEST_F(EffectPictures, ScaledTileLargerThanThePhotoIsTheScaledPicturesCorner) {
  const std::string tile = Jpeg("tile", 256, 192, 4);
  TBitmap32 want = Decoded(tile);
  AdjustBCS32(&want, 0, 0, 0);
  ResizeBitmap32(&want, 640, 480, true);
  for (int side : {40, 333}) {
    SCOPED_TRACE(side);
    TTexturize_Effect e;
    e.EffType = 0;
    e.EffImage = tile;
    e.Size = 2.5;
    e.RenderOperaton = ielNormal;
    e.MasterAlpha = 255;
    e.MaskSaturation = 0;
    TBitmap32 b = Photo(side, side, 0xFF000000u);
    e.OnPaint32(b, {});
    EXPECT_EQ(Differing(b, side, side, [&](int x, int y) { return want.ScanLine(y)[x]; }), 0);
  }
}

// Effects that fit their picture to the photo: a JPEG picture gives the
// same output as a PNG of its full-size decode, on a photo smaller than an
// eighth of the picture and on a larger one.
TEST_F(EffectPictures, JpegPictureRendersAsItsFullDecodeOnSmallAndLargePhotos) {
  const std::string jpeg = Jpeg("picture", 640, 480, 5);
  const std::string png = PngOfFullDecode(jpeg);
  using Render = std::function<void(const std::string& picture, TBitmap32& photo)>;
  const std::pair<const char*, Render> kinds[] = {
      {"old photo",
       [](const std::string& p, TBitmap32& b) {
         TOldPhotoEffect e;
         e.MaskFile = p;
         e.OnPaint32(b, {});
       }},
      {"vignette",
       [](const std::string& p, TBitmap32& b) {
         TVignetteEffect e;
         e.MaskFile = p;
         e.OnPaint32(b, {});
       }},
      {"mask",
       [](const std::string& p, TBitmap32& b) {
         TNewCoolMaskEffect e;
         e.EffImage = p;
         e.InsideMaskEffectIndex = 1;
         e.OnPaint32(b, {});
       }},
      {"film grain",
       [](const std::string& p, TBitmap32& b) {
         TPhotoNoise_Effect e;
         e.PHNType = phnMask;
         e.MaskImage = p;
         e.OnPaint32(b, {});
       }},
      {"light",
       [](const std::string& p, TBitmap32& b) {
         TNewCoolLight_Effect e;
         e.EffImage = p;
         e.OnPaint32(b, {});
       }},
      {"toning picture",
       [](const std::string& p, TBitmap32& b) {
         TToning_Effect e;
         e.EffType = 2;
         e.EffImage = p;
         e.RenderOperaton = ielNormal;
         e.MasterAlpha = 255;
         e.OnPaint32(b, {});
       }},
      {"texturize picture",
       [](const std::string& p, TBitmap32& b) {
         TTexturize_Effect e;
         e.EffType = 1;
         e.EffImage = p;
         e.RenderOperaton = ielNormal;
         e.MasterAlpha = 255;
         e.OnPaint32(b, {});
       }},
  };
  const TBitmap32 small = Detailed(70, 50, 6), large = Detailed(900, 700, 7);
  for (const auto& [what, render] : kinds)
    for (const TBitmap32* photo : {&small, &large}) {
      SCOPED_TRACE(std::string(what) + " on " + std::to_string(photo->Width()));
      TBitmap32 fromJpeg(*photo), fromPng(*photo);
      render(jpeg, fromJpeg);
      render(png, fromPng);
      EXPECT_NE(std::memcmp(fromPng.Bits(), photo->Bits(), photo->PixelCount() * 4), 0) << "the picture shows";
      EXPECT_EQ(Differing(fromJpeg, photo->Width(), photo->Height(),
                          [&](int x, int y) { return fromPng.ScanLine(y)[x]; }),
                0);
    }
}

}  // namespace
}  // namespace vx
