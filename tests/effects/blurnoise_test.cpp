#include "effects/kinds/BlurNoise.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "platform/ImageProc.h"
#include "platform/Numeric.h"
#include "support/EngineFakes.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

using vx::test::SamePixels;

TBitmap32 Opaque(TBitmap32 b) {
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] |= 0xFF000000u;
  return b;
}

// The keys, constructor values and read defaults of these kinds are checked
// over every kind's descriptor (descriptor_test.cpp, tests/data/effects).

// ---- blur ----

TEST(BlurEffect, CopyOpacity) {
  const std::pair<int, uint32_t> cases[] = {{100, 255}, {50, 128}, {0, 0}, {1, 3}, {255, 255}, {-20, 0}, {INT32_MAX, 255}};
  for (auto [percent, alpha] : cases) {
    TBlurEffect e;
    e.SetBlurAlpha(percent);
    EXPECT_EQ(e.CopyMasterAlpha(), alpha) << percent;
  }
}

TEST(BlurEffect, DrawsThePackBlurOverThePhoto) {
  const TBitmap32 photo = vxtest::TestPicture(31, 17);
  TIEBitmap pic = Bitmap32ToIEBitmap(photo);
  TImageEnProc(&pic).Blur(3);
  TBitmap32 blurred = photo;
  IEBitmapToBitmap32(&pic, &blurred);

  TBlurEffect e;
  e.SetAmount(3);
  TBitmap32 b = photo;
  e.OnPaint32(b, {});  // 100 %: the blurred picture itself
  EXPECT_TRUE(std::equal(b.Bits(), b.Bits() + b.PixelCount(), blurred.Bits()));
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);

  e.SetBlurAlpha(50);
  b = photo;
  e.OnPaint32(b, {});
  for (size_t i = 0; i < b.PixelCount(); ++i)
    ASSERT_EQ(b.Bits()[i], BlendRegEx(blurred.Bits()[i], photo.Bits()[i], 128)) << i;

  // A preset without BlurAlpha (255 %) draws like 100 %.
  e.SetBlurAlpha(255);
  b = photo;
  e.OnPaint32(b, {});
  EXPECT_TRUE(std::equal(b.Bits(), b.Bits() + b.PixelCount(), blurred.Bits()));

  e.SetAmount(0);
  b = photo;
  e.OnPaint32(b, {});
  EXPECT_TRUE(std::equal(b.Bits(), b.Bits() + b.PixelCount(), photo.Bits()));
  TBitmap32 empty;
  e.OnPaint32(empty, {});
}

// The blur as it was made through the 24-bit picture and an alpha plane:
// the reference of the 32-bit path.
TBitmap32 BlurThroughPicture(const TBitmap32& photo, int amount, uint32_t master) {
  TBitmap32 b = photo;
  TBitmap32 copy;
  copy.AssignDrawProperties(b);
  copy.DrawMode = TDrawMode::dmBlend;
  b.DrawMode = TDrawMode::dmBlend;
  TIEBitmap view = Bitmap32ToIEBitmap(b);
  TImageEnProc(&view).Blur(double(amount));
  IEBitmapToBitmap32(&view, &copy);
  copy.MasterAlpha = master;
  b.Draw(b.BoundsRect(), copy.BoundsRect(), copy);
  return b;
}

// Sizes that split into several row bands and column strips (and some
// that do not), radii past the image's size, translucent pixels, partial
// strengths and a clip rectangle: the same bytes as the 24-bit way.
TEST(BlurEffect, SameBytesAsThroughThe24BitPicture) {
  const struct {
    int w, h, amount, percent;
    bool translucent, clipped;
  } cases[] = {{301, 263, 3, 100, false, false}, {301, 263, 10, 100, false, false}, {97, 410, 30, 100, true, false},
               {301, 263, 10, 40, false, false},  {64, 64, 10, 100, false, true},   {5, 3, 100, 100, false, false},
               {1, 1, 2, 100, true, false},       {257, 129, 1, 0, false, false},   {200, 150, 7, 255, true, true}};
  for (const auto& c : cases) {
    TBitmap32 photo = vxtest::TestPicture(c.w, c.h);
    for (size_t i = 0; i < photo.PixelCount(); ++i)
      photo.Bits()[i] = c.translucent ? SetAlpha(photo.Bits()[i], uint8_t(i * 37)) : photo.Bits()[i] | 0xFF000000u;
    if (c.clipped) photo.SetClipRect(TRect{3, 5, c.w - 7, c.h - 2});
    TBlurEffect e;
    e.SetAmount(c.amount);
    e.SetBlurAlpha(c.percent);
    TBitmap32 b = photo;
    e.OnPaint32(b, {});
    const TBitmap32 expected = BlurThroughPicture(photo, c.amount, e.CopyMasterAlpha());
    EXPECT_TRUE(SamePixels(b, expected)) << c.w << "x" << c.h << " amount " << c.amount << " " << c.percent << "%";
    EXPECT_EQ(b.ClipRect(), expected.ClipRect());
    EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
  }
}

// The colour bytes of the 32-bit blur are those of the 24-bit picture's
// blur, and its alpha bytes stay as they were, whatever they hold.
TEST(BlurColours32, ColoursOfThePictureBlurAlphaUntouched) {
  for (double radius : {0.6, 4.0, 25.0}) {
    TBitmap32 b = vxtest::TestPicture(333, 201);
    for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = SetAlpha(b.Bits()[i], uint8_t(i * 11));
    TIEBitmap pic = Bitmap32ToIEBitmap(b);
    TImageEnProc(&pic).Blur(radius);
    TBitmap32 expected;
    IEBitmapToBitmap32(&pic, &expected);
    BlurColours32(b, radius);
    EXPECT_TRUE(SamePixels(b, expected)) << radius;
  }
}

// ---- noise ----

TEST(NoiseEffect, KindsOfNoiseAndOutOfRange) {
  const TBitmap32 photo = vxtest::TestPicture(12, 9, 70);
  // Amounts up to INT32_MAX go to the noise routines as they stand.
  for (int amount : {40, INT32_MAX})
    for (int colour : {0, 1, 2}) {
      TNoiseEffect e;
      e.SetNoiseColor(colour);
      e.SetNoiseAmount(amount);
      SetNoiseRandSeed(1234);
      TBitmap32 b = photo;
      e.OnPaint32(b, {});
      SetNoiseRandSeed(1234);
      TBitmap32 expected = photo;
      if (colour == 2)
        ApplyColorNoise(expected, amount);
      else
        ApplyGrayNoise(expected, amount, colour == 0);
      EXPECT_TRUE(SamePixels(b, Opaque(expected))) << colour << " " << amount;
      EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
    }
  for (int colour : {-1, 3}) {
    TNoiseEffect e;
    e.SetNoiseColor(colour);
    TBitmap32 b = photo;
    e.OnPaint32(b, {});
    EXPECT_TRUE(SamePixels(b, photo)) << colour;
  }
}

// ---- film grain ----

TEST(PhotoNoise, SoftLightForTheFirstTypeOverlayOtherwise) {
  // NoiseVal 0: the grain layer stays flat grey 78, so each type's result
  // is fixed by its combination and master alpha.
  const TBitmap32 photo = vxtest::TestPicture(10, 6, 40);
  const TColor32 grain = 0xFF4E4E4Eu;
  const struct {
    int type;
    uint32_t alpha;
    bool overlay;
  } cases[] = {{phnFast1, 77, false}, {phnFast2, 50, true}};
  for (const auto& c : cases) {
    TPhotoNoise_Effect e;
    e.PHNType = c.type;
    e.NoiseVal = 0;
    TBitmap32 b = photo;
    e.OnPaint32(b, {});
    for (size_t i = 0; i < b.PixelCount(); ++i) {
      const TColor32 B = photo.Bits()[i];
      const TColor32 mixed = c.overlay ? OverlayPixel(grain, B) : SoftLightPixel(grain, B);
      ASSERT_EQ(b.Bits()[i], BlendRegEx(SetAlpha(mixed, 255), B, c.alpha) | 0xFF000000u) << c.type << " " << i;
    }
  }
  // Types outside 0..2 render nothing, not even the alpha.
  for (int t : {-1, 3}) {
    TPhotoNoise_Effect e;
    e.PHNType = t;
    TBitmap32 b = photo;
    e.OnPaint32(b, {});
    EXPECT_TRUE(SamePixels(b, photo));
  }
}

TEST(PhotoNoise, GrainDrawsFollowTheNoiseGenerator) {
  const TBitmap32 photo = vxtest::TestPicture(9, 7);
  TPhotoNoise_Effect e;
  e.PHNType = phnFast2;
  e.NoiseVal = 60;
  SetNoiseRandSeed(99);
  TBitmap32 b = photo;
  e.OnPaint32(b, {});
  SetNoiseRandSeed(99);
  TBitmap32 layer(9, 7);
  layer.Clear(0xFF4E4E4Eu);
  ApplyGrayNoise(layer, 60, true);
  ApplyGrayNoise(layer, 60, false);
  TBitmap32 expected = photo;
  for (size_t i = 0; i < expected.PixelCount(); ++i) e.NoisePixelCombine(layer.Bits()[i], expected.Bits()[i], 50);
  EXPECT_TRUE(SamePixels(b, Opaque(expected)));
}

class GrainMask : public ::testing::Test {
 protected:
  vxtest::TempDir dir;
  std::string Save(const std::string& name, const TBitmap32& b) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(SaveBitmap32ToFile(&b, path));
    return path;
  }
};

TEST_F(GrainMask, PictureTurnsToThePhotosOrientation) {
  TBitmap32 tall(1, 2);  // portrait: white on top, black below
  tall.Pixel(0, 0) = clWhite32;
  tall.Pixel(0, 1) = clBlack32;
  TPhotoNoise_Effect e;
  e.PHNType = phnMask;
  e.MaskImage = Save("tall.png", tall);
  // A square photo counts as not landscape, like the portrait picture: no
  // turn, white stays on top.
  TBitmap32 square(8, 8);
  square.Clear(Color32(128, 128, 128, 0));
  e.OnPaint32(square, {});
  EXPECT_GT(RedComponent(square.Pixel(0, 0)), RedComponent(square.Pixel(0, 7)));
  EXPECT_EQ(RedComponent(square.Pixel(0, 0)), RedComponent(square.Pixel(7, 0)));
  EXPECT_EQ(AlphaComponent(square.Pixel(3, 3)), 255);
  // On a landscape photo the portrait picture is turned clockwise: black
  // left, white right.
  TBitmap32 landscape(8, 4);
  landscape.Clear(Color32(128, 128, 128));
  e.OnPaint32(landscape, {});
  EXPECT_LT(RedComponent(landscape.Pixel(0, 0)), RedComponent(landscape.Pixel(7, 0)));
  EXPECT_EQ(RedComponent(landscape.Pixel(0, 0)), RedComponent(landscape.Pixel(0, 3)));
  // A square picture is never turned.
  TBitmap32 sq(2, 2);
  sq.Pixel(0, 0) = sq.Pixel(1, 0) = clWhite32;
  sq.Pixel(0, 1) = sq.Pixel(1, 1) = clBlack32;
  e.MaskImage = Save("sq.png", sq);
  TBitmap32 wide(8, 4);
  wide.Clear(Color32(128, 128, 128));
  e.OnPaint32(wide, {});
  EXPECT_GT(RedComponent(wide.Pixel(0, 0)), RedComponent(wide.Pixel(0, 3)));
  // A missing picture draws nothing; only the alpha becomes 255.
  e.MaskImage = dir.File("missing.png");
  TBitmap32 b = vxtest::TestPicture(5, 5, 10);
  const TBitmap32 before = b;
  e.OnPaint32(b, {});
  EXPECT_TRUE(SamePixels(b, Opaque(before)));
}

// A grain picture outside the program folder is embedded into the preset;
// reading it back extracts it into the process's private folder.
TEST_F(GrainMask, EmbeddedPictureIsExtractedPrivately) {
  TBitmap32 pic = vxtest::TestPicture(6, 4);
  TEffectsManager stack;
  auto* e = dynamic_cast<TPhotoNoise_Effect*>(stack.CreateEffByType(eftPhotoNoise_Effect));
  ASSERT_NE(e, nullptr);
  e->PHNType = phnMask;
  e->MaskImage = Save("grain.png", pic);
  stack.SavePresetToFile(dir.File("g.eff"));
  TEffectsManager loaded;
  loaded.LoadPresetFromFile(dir.File("g.eff"));
  auto* l = dynamic_cast<TPhotoNoise_Effect*>(loaded.GetEffect(0));
  ASSERT_NE(l, nullptr);
  ASSERT_FALSE(l->MaskImage.empty());
  EXPECT_EQ(l->MaskImage.rfind(TProjectFile::ExtractFolder(), 0), 0u) << l->MaskImage;
  EXPECT_EQ(vxtest::ReadAll(l->MaskImage), vxtest::ReadAll(e->MaskImage));
  EXPECT_EQ(l->PHNType, phnMask);
  TBitmap32 a = vxtest::TestPicture(12, 8), b = a;
  e->OnPaint32(a, {});
  l->OnPaint32(b, {});
  EXPECT_TRUE(SamePixels(a, b));
}

// ---- sharpen and high pass ----

TEST(SharpenEffect, StrengthAndSizeErrorsAreReported) {
  const struct {
    int param, w, h;
    const char* message;
  } cases[] = {{1, 5, 5, "Alpha must be >1 and <6"},
               {6, 5, 5, "Alpha must be >1 and <6"},
               {-3, 5, 5, "Alpha must be >1 and <6"},
               {3, 2, 5, "Bitmap must be at least 3x3"},
               {3, 5, 2, "Bitmap must be at least 3x3"}};
  for (const auto& c : cases) {
    TSharpen_Effect e;
    e.Param = c.param;
    TBitmap32 b = vxtest::TestPicture(c.w, c.h, 9);
    const TBitmap32 before = b;
    vxtest::TestRender r;
    e.OnPaint32(b, r.Context());
    ASSERT_EQ(r.Status.Failures().size(), 1u) << c.param;
    EXPECT_EQ(r.Status.Failures()[0], (TRenderFailure{e.Name, c.message}));
    EXPECT_TRUE(SamePixels(b, before));
  }
}

TEST(SharpenEffect, FlatAreasKeepTheirValueAndDetailSharpens) {
  for (int p = 2; p <= 5; ++p) {
    TSharpen_Effect e;
    e.Param = p;
    TBitmap32 b(6, 5);
    b.Clear(Color32(77, 140, 201, 30));
    e.OnPaint32(b, {});
    for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], Color32(77, 140, 201)) << p;
  }
  const TBitmap32 photo = vxtest::TestPicture(7, 6);
  TIEBitmap pic = Bitmap32ToIEBitmap(photo);
  ASSERT_TRUE(SharpenBitmap24(pic, 4).Ok());
  TBitmap32 expected = photo;
  IEBitmapToBitmap32(&pic, &expected);
  TSharpen_Effect e;
  e.Param = 4;
  TBitmap32 b = photo;
  e.OnPaint32(b, {});
  EXPECT_TRUE(SamePixels(b, Opaque(expected)));
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
}

// Sharpened in place band by band, the rows at the bands' edges read as
// they were: the same bytes as sharpening the 24-bit picture, for sizes of
// one band and of several, and a clip rectangle reset as the picture's way
// back reset it.
TEST(SharpenEffect, SameBytesAsThroughThe24BitPicture) {
  const struct {
    int w, h, param;
  } cases[] = {{301, 263, 2}, {64, 700, 5}, {3, 3, 3}, {1500, 40, 4}, {4, 129, 2}};
  for (const auto& c : cases) {
    TBitmap32 photo = vxtest::TestPicture(c.w, c.h);
    for (size_t i = 0; i < photo.PixelCount(); ++i) photo.Bits()[i] = SetAlpha(photo.Bits()[i], uint8_t(i * 7));
    photo.SetClipRect(TRect{1, 1, 2, 2});
    TIEBitmap pic = Bitmap32ToIEBitmap(photo);
    pic.RemoveAlphaChannel();
    ASSERT_TRUE(SharpenBitmap24(pic, c.param).Ok());
    TBitmap32 expected;
    IEBitmapToBitmap32(&pic, &expected);
    TSharpen_Effect e;
    e.Param = c.param;
    TBitmap32 b = photo;
    e.OnPaint32(b, {});
    EXPECT_TRUE(SamePixels(b, expected)) << c.w << "x" << c.h;
    EXPECT_EQ(b.ClipRect(), b.BoundsRect());
  }
}

TEST(HighPassEffect, AmountIsScaledFromThePreview) {
  vxtest::TestRender mw;
  mw.Preview = 800;
  const struct {
    int width, param;
    float amount;
  } cases[] = {{1600, 2, 4}, {800, 2, 2}, {400, 3, 2}, {1600, 0, 0}};
  for (const auto& c : cases) {
    TBitmap32 photo = vxtest::TestPicture(c.width, 3);
    THighPass_Effect e;
    e.Param = c.param;
    TBitmap32 b = photo;
    e.OnPaint32(b, mw.Context());
    TBitmap32 expected = photo;
    SharpenHighPass32(&expected, &expected, 0, c.amount);
    EXPECT_TRUE(SamePixels(b, expected)) << c.width << " " << c.param;
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Values from a preset file may be anything: every render stays defined
// (the sanitizer build checks the arithmetic) and keeps the image's size.
TEST(BlurNoiseHostile, ExtremeParametersRender) {
  vxtest::TestRender mw;
  mw.Preview = 7;
  const TBitmap32 photo = vxtest::TestPicture(20, 12);
  std::vector<std::unique_ptr<TImageEffect>> effects;
  for (int32_t v : {INT32_MIN, -1, INT32_MAX}) {
    auto b = std::make_unique<TBlurEffect>();
    b->SetAmount(v);
    b->SetBlurAlpha(v);
    effects.push_back(std::move(b));
    for (int colour : {0, 1, 2}) {
      auto n = std::make_unique<TNoiseEffect>();
      n->SetNoiseColor(colour);
      n->SetNoiseAmount(v);
      effects.push_back(std::move(n));
    }
    for (int type : {0, 1}) {
      auto p = std::make_unique<TPhotoNoise_Effect>();
      p->PHNType = type;
      p->NoiseVal = v;
      effects.push_back(std::move(p));
    }
    auto h = std::make_unique<THighPass_Effect>();
    h->Param = v;
    effects.push_back(std::move(h));
  }
  for (auto& e : effects) {
    TBitmap32 b = photo;
    e->OnPaint32(b, mw.Context());
    EXPECT_TRUE(b.SameSize(photo)) << e->Name;
  }
}

}  // namespace
}  // namespace vx
