/*
 * Checks the mask and light effects, which lay a texture picture over a photo, from single-pixel
 * arithmetic up to a render through the effect stack. Expected values are hand-computed pixels,
 * project XML read back, or a second route to the same result, such as the per-pixel callback
 * against the row form. The rendering tests share a fixture that points the program folder at a
 * temporary directory before an effect loads a path or paints, because stored texture paths are
 * resolved against that folder. The combination, key and factory tests need no picture files and
 * run without the fixture.
 */
#include "effects/kinds/MaskLight.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <limits>
#include <random>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

// Names come back in document order, so comparing the result with a list pins the order of the
// keys as well as their presence.
std::vector<std::string> KeyNames(const TElementDocXML* el) {
  std::vector<std::string> names;
  for (const auto& c : el->Elements()) names.push_back(c->Name);
  return names;
}

// A program folder of the test's own with the texture folders.
class TextureFolder : public ::testing::Test {
 protected:
  // Relative names are appended straight to dir.Path(), so that path has to end with a separator.
  // create_directories also makes the parents, which is why tests can save into Data and
  // Data/Textures/Sunlight without creating them.
  void SetUp() override {
    for (const char* sub : {"Data/Textures/NewMask", "Data/Textures/Sunlight/Horizontal"})
      std::filesystem::create_directories(dir.Path() + sub);
    SetProgramDirForTesting(dir.Path());
  }
  // The program folder setting lives outside the fixture object, so it is replaced here rather
  // than left naming this test's directory for the tests that follow.
  void TearDown() override { SetProgramDirForTesting(""); }

  // Returns the full path for use as EffImage. A failed save is reported with EXPECT, so the test
  // carries on and may fail again later at the render.
  std::string Save(const std::string& rel, const TBitmap32& b) {
    std::string p = dir.Path() + rel;
    EXPECT_TRUE(SaveBitmap32ToFile(&b, p)) << p;
    return p;
  }
  static TBitmap32 Solid(int w, int h, TColor32 c) {
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
  }

  // GoogleTest builds a new fixture object for each test and calls TearDown before destroying it,
  // so the program folder is reset while this directory object still exists.
  vxtest::TempDir dir;
};

// ---- the mask combination ----

struct CombineCase {
  // Selects the combination: 0 adds, 1 is soft light, 2 is screen, and the other values tried
  // here, negative ones included, paint white.
  int index;
  // F is the mask pixel, whose alpha acts as a weight, and B is the photo pixel underneath.
  TColor32 F, B;
  // Master alpha, multiplied into the weight from the mask pixel's alpha; 0 leaves the photo pixel
  // as it was.
  uint32_t M;
  TColor32 expected;
};

TEST(MaskCombine, TableOfCases) {
  const CombineCase cases[] = {
      // add: min(F + B, 255) per channel, opaque mask
      {0, Color32(100, 150, 200), Color32(100, 150, 100), 255, Color32(200, 255, 255)},
      // soft light with the mask as blend: (255, 0) -> 0, (0, 255) -> 255, (128, 128) -> 128
      {1, Color32(255, 0, 128), Color32(0, 255, 128), 255, Color32(0, 255, 128)},
      // screen with weight 128 over black: 255 * 128 / 255 = 128; alpha stays 255
      {2, Color32(255, 0, 0, 128), Color32(0, 0, 0), 255, Color32(128, 0, 0)},
      // the master alpha halves the weight: a = round(255 * 128 / 255) = 128
      {2, Color32(255, 255, 255), Color32(0, 0, 0), 128, Color32(128, 128, 128)},
      // any other index paints white
      {11, Color32(1, 2, 3), Color32(0, 0, 0), 255, Color32(255, 255, 255)},
      {-4, Color32(1, 2, 3, 255), Color32(0, 100, 0, 0), 255, Color32(255, 255, 255, 255)},
      // no weight: the photo pixel stays, alpha included
      {11, Color32(1, 2, 3, 0), Color32(9, 8, 7, 60), 255, Color32(9, 8, 7, 60)},
      {0, Color32(1, 2, 3), Color32(9, 8, 7, 60), 0, Color32(9, 8, 7, 60)},
  };
  for (const auto& c : cases) {
    TNewCoolMaskEffect e;
    e.InsideMaskEffectIndex = c.index;
    // The callback writes its result into its second argument, so it gets a copy; c.B is needed
    // unchanged for the row form below.
    TColor32 b = c.B;
    e.PixelCombileEx(c.F, b, c.M);
    EXPECT_EQ(b, c.expected) << "index " << c.index << std::hex << " F " << c.F;
    // The row form gives the same.
    TBitmap32 photo(1, 1), mask(1, 1);
    photo.Pixel(0, 0) = c.B;
    mask.Pixel(0, 0) = c.F;
    CombineMaskPixels(photo, mask, photo.BoundsRect(), c.index, c.M);
    EXPECT_EQ(photo.Pixel(0, 0), c.expected) << "index " << c.index;
  }
}

TEST(MaskCombine, RowFormEqualsPixelCallback) {
  // A fixed seed keeps a failure repeatable. Each draw fills a whole 32-bit pixel, so alpha is
  // random too and partial weights are covered.
  std::mt19937 rng(3);
  TBitmap32 photo(61, 37), mask(61, 37);
  for (size_t i = 0; i < photo.PixelCount(); ++i) {
    photo.Bits()[i] = rng();
    mask.Bits()[i] = rng();
  }
  // Right and Bottom are exclusive, giving 55 x 33 pixels set in from each edge. The final loop
  // compares the full bitmaps, so a write outside this area also fails.
  const TRect area{3, 2, 58, 35};
  // 7 stands for the indexes without a formula of their own, which paint white.
  for (int index : {0, 1, 2, 7}) {
    // A master alpha of 1 tests rounding next to zero weight: a mask alpha of 100 gives 100 / 255,
    // which rounds to 0, while 200 gives 200 / 255, which rounds to 1.
    for (uint32_t m : {255u, 200u, 1u}) {
      TNewCoolMaskEffect e;
      e.InsideMaskEffectIndex = index;
      TBitmap32 fast = photo, ref = photo;
      CombineMaskPixels(fast, mask, area, index, m);
      for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) e.PixelCombileEx(mask.Pixel(x, y), ref.Pixel(x, y), m);
      for (size_t i = 0; i < fast.PixelCount(); ++i)
        ASSERT_EQ(fast.Bits()[i], ref.Bits()[i]) << "index " << index << " m " << m << " at " << i;
    }
  }
}

// ---- keys ----

TEST(MaskLightKeys, MaskEffectOrderDefaultsAndRoundTrip) {
  // Constructor values are checked separately from the values read for missing keys, since a new
  // effect and a loaded one start differently: the index is 2 here but 11 after loading an empty
  // element.
  TNewCoolMaskEffect fresh;
  EXPECT_EQ(fresh.Name, "Маска с эффектами");
  EXPECT_FALSE(fresh.ShowBlendMode);
  EXPECT_EQ(fresh.InsideMaskEffectIndex, 2);
  EXPECT_TRUE(fresh.FillImage);
  EXPECT_EQ(fresh.FitImageTypeH, 1);
  EXPECT_EQ(fresh.FitImageTypeV, 1);

  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  fresh.SaveToXML(x, root);
  TElementDocXML* el = root->FindElement("TNewCoolMaskEffect");
  ASSERT_NE(el, nullptr);
  // EffImage is written even though no picture has been named. The light effect differs: it leaves
  // the key out when its file does not exist.
  EXPECT_EQ(KeyNames(el), (std::vector<std::string>{"E", "MasterAlpha", "BlendingMode", "EffImage",
                                                     "InsideMaskEffectIndex", "FillImage", "FitImageTypeH",
                                                     "FitImageTypeV"}));

  // Every key missing: the read defaults, which differ from the constructor.
  TProjectFile empty;
  TElementDocXML* r2 = empty.AddElementXML("El0", nullptr);
  empty.AddElementXML("TNewCoolMaskEffect", r2);
  TNewCoolMaskEffect d;
  // Set to an unusual value first, so that 255 after loading proves the read default is assigned
  // and the old value is not simply kept.
  d.MasterAlpha = 3;
  d.LoadFromXML(empty, r2);
  EXPECT_TRUE(d.Enabled);
  EXPECT_EQ(d.MasterAlpha, 255);
  EXPECT_EQ(d.InsideMaskEffectIndex, 11);  // white
  EXPECT_TRUE(d.FillImage);
  EXPECT_EQ(d.FitImageTypeH, 0);
  EXPECT_EQ(d.FitImageTypeV, 1);
  EXPECT_EQ(d.EffImage, "");

  // These five values differ from both the constructor's and the read defaults, so a key lost in
  // saving or in loading shows up as a mismatch.
  TNewCoolMaskEffect a;
  a.MasterAlpha = 77;
  a.InsideMaskEffectIndex = 1;
  a.FillImage = false;
  a.FitImageTypeH = 2;
  a.FitImageTypeV = 0;
  TProjectFile y;
  TElementDocXML* r3 = y.AddElementXML("El0", nullptr);
  a.SaveToXML(y, r3);
  TNewCoolMaskEffect b;
  b.LoadFromXML(y, r3);
  EXPECT_EQ(b.MasterAlpha, 77);
  EXPECT_EQ(b.InsideMaskEffectIndex, 1);
  EXPECT_FALSE(b.FillImage);
  EXPECT_EQ(b.FitImageTypeH, 2);
  EXPECT_EQ(b.FitImageTypeV, 0);
}

TEST(MaskLightKeys, LightEffectOrderDefaultsAndRoundTrip) {
  TNewCoolLight_Effect fresh;
  EXPECT_EQ(fresh.Name, "Световые эффекты");
  EXPECT_FALSE(fresh.ShowBlendMode);
  // The default texture path is built from the program folder, so the expectation is too; this
  // test does not set that folder itself.
  EXPECT_EQ(fresh.EffImage, ProgramDir() + "Data/Textures/Sunlight/Horizontal/32.jpg");
  EXPECT_EQ(fresh.MaskZoom, 100);
  EXPECT_EQ(fresh.MaskSaturation, 50);
  EXPECT_EQ(fresh.FitImageTypeH, 1);

  TProjectFile x;  // no file: the file key is not written
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  fresh.SaveToXML(x, root);
  TElementDocXML* el = root->FindElement("TNewCoolLight_Effect");
  ASSERT_NE(el, nullptr);
  EXPECT_EQ(KeyNames(el), (std::vector<std::string>{"E", "MasterAlpha", "BlendingMode", "FillImage",
                                                     "FitImageTypeH", "FitImageTypeV", "MaskZoom", "UseSecure",
                                                     "SecureX", "SecureY", "SecureSize", "MaskSaturation"}));

  TProjectFile empty;
  TElementDocXML* r2 = empty.AddElementXML("El0", nullptr);
  TNewCoolLight_Effect d;
  d.LoadFromXML(empty, r2);  // class-named element missing altogether
  // Loading replaces the path set by the constructor even when there is no element to read from.
  EXPECT_EQ(d.EffImage, "");
  EXPECT_TRUE(d.FillImage);
  EXPECT_EQ(d.FitImageTypeH, 0);
  EXPECT_EQ(d.FitImageTypeV, 1);
  EXPECT_EQ(d.MaskZoom, 100);
  EXPECT_FALSE(d.UseSecure);
  EXPECT_EQ(d.SecureX, 50);
  EXPECT_EQ(d.SecureY, 50);
  EXPECT_EQ(d.SecureSize, 50);
  EXPECT_EQ(d.MaskSaturation, 50);

  // The spot's position and size get three different numbers, so keys swapped between saving and
  // loading would be noticed.
  TNewCoolLight_Effect a;
  a.MaskZoom = 150;
  a.UseSecure = true;
  a.SecureX = 10;
  a.SecureY = 20;
  a.SecureSize = 30;
  a.MaskSaturation = -40;
  // The flips are set to show the difference between the two ways of duplicating an effect: they
  // are lost through XML but kept by CopyFrom.
  a.FlipH = a.FlipV = true;
  TProjectFile y;
  TElementDocXML* r3 = y.AddElementXML("El0", nullptr);
  a.SaveToXML(y, r3);
  TNewCoolLight_Effect b;
  b.LoadFromXML(y, r3);
  EXPECT_EQ(b.MaskZoom, 150);
  EXPECT_TRUE(b.UseSecure);
  EXPECT_EQ(b.SecureX, 10);
  EXPECT_EQ(b.SecureY, 20);
  EXPECT_EQ(b.SecureSize, 30);
  EXPECT_EQ(b.MaskSaturation, -40);
  EXPECT_FALSE(b.FlipH);  // not stored
  EXPECT_FALSE(b.FlipV);
  TNewCoolLight_Effect c;
  c.CopyFrom(&a);
  EXPECT_TRUE(c.FlipH && c.FlipV);  // but copied
}

TEST(MaskLightKeys, FactoryMakesTheClasses) {
  auto m = CreateEffect(eftNewCoolMaskEffect);
  EXPECT_NE(dynamic_cast<TNewCoolMaskEffect*>(m.get()), nullptr);
  EXPECT_EQ(m->EFType, eftNewCoolMaskEffect);
  auto l = CreateEffect(eftNewCoolLight_Effect);
  EXPECT_NE(dynamic_cast<TNewCoolLight_Effect*>(l.get()), nullptr);
}

// ---- mask rendering ----

TEST_F(TextureFolder, MaskFittedTopLeftOnATallPhoto) {
  // A 4 x 2 picture fitted into 4 x 8 keeps scale min(4 / 4, 8 / 2) = 1, and both alignments of 0
  // put it at the top left, so it covers rows 0 and 1.
  std::string p = Save("Data/Textures/NewMask/wide.png", Solid(4, 2, Color32(10, 10, 10, 255)));
  TNewCoolMaskEffect e;
  e.EffImage = p;
  e.InsideMaskEffectIndex = 11;
  e.FillImage = false;
  e.FitImageTypeH = 0;
  e.FitImageTypeV = 0;
  TBitmap32 photo(4, 8);
  photo.Clear(Color32(50, 60, 70, 100));
  e.OnPaint32(photo, {});
  // White marks the covered rows. The uncovered rows keep their colour, but their alpha goes from
  // 100 to 255, because painting leaves the whole photo opaque.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x)
      ASSERT_EQ(photo.Pixel(x, y), y < 2 ? clWhite32 : Color32(50, 60, 70, 255)) << x << "," << y;

  e.MasterAlpha = 0;  // nothing but the alpha changes
  photo.Clear(Color32(50, 60, 70, 100));
  e.OnPaint32(photo, {});
  EXPECT_EQ(photo.Pixel(0, 0), Color32(50, 60, 70, 255));
}

// The render against drawing the stretched picture with the combination as
// the custom draw callback, for a covering and a fitted placement.
TEST_F(TextureFolder, MaskRenderEqualsCustomDraw) {
  TBitmap32 pic = vxtest::TestPicture(7, 5, 255);
  std::mt19937 rng(8);
  // Random alpha makes the stretched picture's weight vary from pixel to pixel, which a uniformly
  // opaque picture would not test.
  for (size_t i = 0; i < pic.PixelCount(); ++i) pic.Bits()[i] = SetAlpha(pic.Bits()[i], uint8_t(rng()));
  std::string p = Save("Data/Textures/NewMask/m.png", pic);
  // The reference draws the picture as read back from the file, so any change made by saving and
  // loading affects both sides alike.
  TBitmap32 loaded;
  std::string err;
  err = LoadPictureToBitmap32(&loaded, p, 0, 0).Reason();
  ASSERT_EQ(err, "");
  for (bool fill : {true, false}) {
    for (int index : {0, 1, 2, 5}) {
      TNewCoolMaskEffect e;
      e.EffImage = p;
      e.InsideMaskEffectIndex = index;
      e.FillImage = fill;
      e.FitImageTypeH = 2;
      e.MasterAlpha = 190;
      // The photo is tall and the picture wide. Covering scales by 31 / 5 = 6.2, making it about
      // 43 wide and cut off at the sides; fitting scales by 23 / 7, making it about 16 high and
      // leaving rows uncovered.
      TBitmap32 photo = vxtest::TestPicture(23, 31, 200);
      TBitmap32 ref = photo;
      e.OnPaint32(photo, {});

      TBitmap32 src = loaded;
      src.DrawMode = TDrawMode::dmCustom;
      src.MasterAlpha = 190;
      src.OnPixelCombine = [&](TColor32 F, TColor32& B, uint32_t M) { e.PixelCombileEx(F, B, M); };
      // The target rectangle comes from the effect itself, so this compares the resampling and
      // combination, not whether the placement is right.
      ref.Draw(e.TargetRect(23, 31, 7, 5), src.BoundsRect(), src);
      // Painting the effect ends with an opaque photo while a plain Draw does not promise that, so
      // the reference is made opaque before the comparison.
      for (size_t i = 0; i < ref.PixelCount(); ++i) ref.Bits()[i] |= 0xFF000000u;
      for (size_t i = 0; i < ref.PixelCount(); ++i)
        ASSERT_EQ(photo.Bits()[i], ref.Bits()[i]) << "fill " << fill << " index " << index << " at " << i;
    }
  }
}

TEST_F(TextureFolder, MissingAndRefusedPicturesReadAsMissingFiles) {
  TNewCoolMaskEffect e;
  TBitmap32 photo(3, 3);
  photo.Clear(Color32(1, 2, 3, 4));
  e.OnPaint32(photo, {});  // no picture named: nothing happens
  EXPECT_EQ(photo.Pixel(1, 1), Color32(1, 2, 3, 4));

  e.EffImage = dir.Path() + "Data/Textures/NewMask/none.png";
  {
    vxtest::TestRender r;
    // Kept because a missing file must leave the photo entirely unchanged, including its alpha of
    // 4, which a completed paint would raise to 255.
    const TBitmap32 before = photo;
    e.OnPaint32(photo, r.Context());
    ASSERT_EQ(r.Status.Failures().size(), 1u);
    EXPECT_EQ(r.Status.Failures()[0], (TRenderFailure{e.Name, "Не найден используемый файл: " + e.EffImage}));
    EXPECT_TRUE(std::equal(photo.Bits(), photo.Bits() + photo.PixelCount(), before.Bits()));
  }

  // A stored path leaving the texture folder: missing, and written back as read.
  Save("secret.png", Solid(2, 2, clWhite32));
  // The three parent steps lead from NewMask through Textures and Data to the program folder,
  // where secret.png does exist. The failure expected below therefore comes from refusing the
  // path, not from an absent file.
  const std::string stored = "C:\\Glimmora\\Data\\Textures\\NewMask\\..\\..\\..\\secret.png";
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  TElementDocXML* el = x.AddElementXML("TNewCoolMaskEffect", root);
  x.WriteString(el, "EffImage", stored);
  TNewCoolMaskEffect r;
  r.LoadFromXML(x, root);
  EXPECT_EQ(r.EffImage, stored);
  {
    vxtest::TestRender render;
    r.OnPaint32(photo, render.Context());
    EXPECT_EQ(render.Status.Message(), "Не найден используемый файл: " + stored);
  }
  TProjectFile y;
  TElementDocXML* r2 = y.AddElementXML("El0", nullptr);
  r.SaveToXML(y, r2);
  // The unusable path is saved exactly as it was read, so opening and saving a project does not
  // destroy the reference.
  EXPECT_EQ(y.ReadString(r2->FindElement("TNewCoolMaskEffect"), "EffImage", ""), stored);

  // A stored path from another installation moves into this program folder.
  std::string good = Save("Data/Textures/NewMask/ok.png", Solid(2, 2, clWhite32));
  TProjectFile z;
  TElementDocXML* r3 = z.AddElementXML("El0", nullptr);
  z.WriteString(z.AddElementXML("TNewCoolMaskEffect", r3), "EffImage", "D:\\Old\\Data\\Textures\\NewMask\\ok.png");
  TNewCoolMaskEffect m;
  m.LoadFromXML(z, r3);
  // The part from Data onwards is kept, its backslashes become slashes, and the old installation's
  // prefix gives way to the current program folder.
  EXPECT_EQ(m.EffImage, good);
  vxtest::TestRender fine;
  m.OnPaint32(photo, fine.Context());
  EXPECT_TRUE(fine.Status.Ok());
}

TEST_F(TextureFolder, UnreadableMaskCoversNothing) {
  std::string p = dir.Path() + "Data/Textures/NewMask/broken.png";
  vxtest::WriteAll(p, "not a picture");
  TNewCoolMaskEffect e;
  e.EffImage = p;
  TBitmap32 photo(3, 2);
  photo.Clear(Color32(5, 6, 7, 8));
  e.OnPaint32(photo, {});
  // The file exists but cannot be decoded, so painting still runs with nothing to lay over: the
  // colour stays and alpha goes from 8 to 255, unlike the missing-file case.
  EXPECT_EQ(photo.Pixel(2, 1), Color32(5, 6, 7, 255));
}

// ---- light rendering ----

// Four solid quadrants: red, green / blue, white.
TBitmap32 Quadrants() {
  TBitmap32 q(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      q.Pixel(x, y) = y < 2 ? (x < 2 ? Color32(200, 0, 0) : Color32(0, 200, 0))
                            : (x < 2 ? Color32(0, 0, 200) : Color32(200, 200, 200));
  return q;
}

TEST_F(TextureFolder, LightZoomShowsTheMiddleOfTheFrame) {
  std::string p = Save("Data/Textures/Sunlight/q.png", Quadrants());
  // The constructor sets a saturation of 50, so tests that expect exact texture colours set it to
  // 0 first.
  TNewCoolLight_Effect e;
  e.EffImage = p;
  e.MaskZoom = 200;  // a 200 x 120 frame at (-50, -30) over a 100 x 60 photo
  e.MaskSaturation = 0;
  TBitmap32 photo(100, 60);
  photo.Clear(clBlack32);  // screen over black shows the layer itself
  e.OnPaint32(photo, {});
  // Photo point (10, 10) is frame point (60, 40), which maps to source (60 * 4 / 200, 40 * 4 /
  // 120) = (1.2, 1.3), in the red quadrant. The quadrants meet at (50, 30), and the four samples
  // stay well away from there so that resampling does not mix colours.
  EXPECT_EQ(photo.Pixel(10, 10), Color32(200, 0, 0));
  EXPECT_EQ(photo.Pixel(90, 10), Color32(0, 200, 0));
  EXPECT_EQ(photo.Pixel(10, 50), Color32(0, 0, 200));
  EXPECT_EQ(photo.Pixel(90, 50), Color32(200, 200, 200));

  e.FlipH = true;
  photo.Clear(clBlack32);
  e.OnPaint32(photo, {});
  EXPECT_EQ(photo.Pixel(10, 10), Color32(0, 200, 0));

  // Saturation raised: the grey quadrant stays grey, the red one changes.
  e.FlipH = false;
  e.MaskSaturation = 50;
  photo.Clear(clBlack32);
  e.OnPaint32(photo, {});
  // Grey has equal channels, so there is no colour difference for the saturation step to enlarge.
  EXPECT_EQ(photo.Pixel(90, 50), Color32(200, 200, 200));
  EXPECT_NE(photo.Pixel(10, 10), Color32(200, 0, 0));
}

TEST_F(TextureFolder, LightScreenOverThePhotoAndProtectedSpot) {
  std::string p = Save("Data/Textures/Sunlight/grey.png", Solid(8, 8, Color32(128, 128, 128)));
  TNewCoolLight_Effect e;
  e.EffImage = p;
  e.MaskSaturation = 0;
  TBitmap32 photo(8, 8);
  photo.Clear(Color32(100, 100, 100));
  // The exact screen result is about 177.8, so the value below also tells truncation from
  // rounding, which would give 178.
  e.OnPaint32(photo, {});
  // screen(100, 128) = trunc(255 - 155 * 127 / 255) = 177
  EXPECT_EQ(photo.Pixel(4, 4), Color32(177, 177, 177));

  // The protected spot: Data/Mask.png drawn over the texture's middle.
  Save("Data/Mask.png", Solid(2, 2, Color32(0, 0, 0, 255)));
  e.UseSecure = true;
  // 50 percent of 8 is 4, and the default centre of 50 percent puts the corner at 4 - 4 / 2 = 2,
  // so the spot covers 2 to 5 on both axes. (3, 3) lies inside it and (0, 0) outside.
  e.SecureSize = 50;  // 4 x 4 at (2, 2)
  photo.Clear(Color32(100, 100, 100));
  e.OnPaint32(photo, {});
  EXPECT_EQ(photo.Pixel(3, 3), Color32(100, 100, 100));  // black spot: the photo shows
  EXPECT_EQ(photo.Pixel(0, 0), Color32(177, 177, 177));

  e.MaskZoom = 1000000;  // held to the zoom limit, no absurd texture
  EXPECT_NO_THROW(e.OnPaint32(photo, {}));
}

// A preset with the light effect rendered through the effect stack.
TEST_F(TextureFolder, LightThroughTheEffectStack) {
  Save("Data/Textures/Sunlight/grey.png", Solid(8, 8, Color32(128, 128, 128)));
  TEffectsManager stack;
  // Creating the effect also adds it to the stack, which is why the string saved below loads back
  // as one effect.
  auto* e = dynamic_cast<TNewCoolLight_Effect*>(stack.CreateEffByType(eftNewCoolLight_Effect));
  ASSERT_NE(e, nullptr);
  e->EffImage = dir.Path() + "Data/Textures/Sunlight/grey.png";
  e->MaskSaturation = 0;
  std::string text = stack.SaveToString();
  TEffectsManager loaded;
  loaded.LoadFromString(text);
  ASSERT_EQ(loaded.EffectsCount(), 1);
  auto* l = dynamic_cast<TNewCoolLight_Effect*>(loaded.GetEffect(0));
  ASSERT_NE(l, nullptr);
  l->EffImage = e->EffImage;  // an effect string carries no file keys
  TBitmap32 photo(8, 8);
  photo.Clear(Color32(100, 100, 100));
  loaded.OnPaint(photo, {});
  EXPECT_EQ(photo.Pixel(4, 4), Color32(177, 177, 177));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(TextureFolder, HostileParametersAreHarmless) {
  const std::string tex = Save("Data/Textures/Sunlight/t.png", vxtest::TestPicture(9, 6, 200));
  // The spot is switched on for each value below, so its picture has to exist for the position and
  // size to be used.
  Save("Data/Mask.png", vxtest::TestPicture(3, 3, 100));
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  // Both integer limits, a negative, zero and values far beyond a percentage or alpha range go
  // into the numeric fields.
  const int values[] = {small, -100, 0, 1, 50, 100000, big};
  for (int v : values) {
    TNewCoolLight_Effect e;
    e.EffImage = tex;
    e.MaskZoom = v;
    e.UseSecure = true;
    e.SecureX = v;
    // Halving before negating avoids overflow: the smallest int has no positive counterpart, but
    // half of it does.
    e.SecureY = -(v / 2);
    e.SecureSize = v;
    e.MaskSaturation = v;
    e.FitImageTypeH = v;
    e.FillImage = (v & 1) != 0;
    TBitmap32 photo = vxtest::TestPicture(11, 7);
    e.OnPaint32(photo, {});
    // The pixels are not predicted. The test is that painting returns without a crash or exception
    // and the photo keeps its size.
    EXPECT_EQ(photo.Width(), 11);

    TNewCoolMaskEffect m;
    m.EffImage = tex;
    m.InsideMaskEffectIndex = v;
    // The parity is the reverse of the light effect's, so for each value one effect covers the
    // photo and the other fits inside it.
    m.FillImage = (v & 1) == 0;
    m.FitImageTypeH = v;
    m.FitImageTypeV = -(v / 2);
    m.MasterAlpha = v;
    TBitmap32 p2 = vxtest::TestPicture(7, 11);
    m.OnPaint32(p2, {});
    EXPECT_EQ(p2.Height(), 11);
  }
}

}  // namespace
}  // namespace vx
