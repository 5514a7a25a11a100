/*
 * Covers three effects that mix a layer into the photo: a colour, a gradient or a texture picture.
 * The first tests check how their XML elements are read and written; the rest render small photos
 * whose results can be worked out by hand or compared with a plain reference. Tests with textures
 * use a fixture that builds a temporary program folder, saves pictures below it and passes their
 * full paths to the effects. Full strength and the normal operation are used where the layer
 * itself is to be seen in the photo. The last test feeds in extreme parameters and checks only
 * that the photo's size survives.
 */
#include "effects/kinds/Colorize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <limits>
#include <random>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/LayerBlend.h"
#include "platform/Gradient.h"
#include "platform/ImageHelpers.h"
#include "support/EngineFakes.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

// A one-colour picture stays the same under any stretching, so tests can expect exact pixel values
// without depending on the resampling.
TBitmap32 Solid(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

using vx::test::SamePixels;

// ---- keys of the three classes ----

// Key order and constructor values: descriptor_test.cpp.

TEST(ColorizeKeys, ReadDefaultsOfAnEmptyElement) {
  // The three elements share one parent, and each effect has to find its own by its class name.
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  x.AddElementXML("TColorize_Effect", root);
  x.AddElementXML("TToning_Effect", root);
  x.AddElementXML("TTexturize_Effect", root);

  TColorize_Effect c;
  c.UseCustomColor = true;  // the read default is the field's current value
  c.LoadFromXML(x, root);
  EXPECT_EQ(c.Colorize, 0);
  EXPECT_EQ(c.Color, 0xFFFFFF);  // 0 reads as white
  EXPECT_EQ(c.RenderOperaton, 0);
  EXPECT_TRUE(c.UseCustomColor);
  EXPECT_EQ(c.MasterAlpha, 255);
  EXPECT_TRUE(c.Enabled);

  TToning_Effect t;
  t.LoadFromXML(x, root);
  EXPECT_EQ(t.EffType, 0);
  EXPECT_EQ(t.Color, 0);
  EXPECT_EQ(t.ColorGR1, 0);
  EXPECT_EQ(t.ColorGR2, 0);
  EXPECT_EQ(t.GradientType, 1);
  EXPECT_EQ(t.EffImage, "");
  EXPECT_EQ(t.RenderOperaton, 0);

  TTexturize_Effect s;
  // Unlike UseCustomColor above, a missing Size does not keep the field's value: 7 has to turn
  // into 1.0.
  s.Size = 7;
  s.LoadFromXML(x, root);
  EXPECT_EQ(s.EffType, 0);
  EXPECT_EQ(s.FillMode, 0);
  EXPECT_EQ(s.Size, 1.0);
  EXPECT_EQ(s.RenderOperaton, 0);
  EXPECT_EQ(s.MaskSaturation, 50);
}

// All three effects are saved under the same root with different RenderOperaton values (36, 9 and
// 4), so an effect that read a neighbour's element would be noticed.
TEST(ColorizeKeys, RoundTrips) {
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  TColorize_Effect c;
  c.Colorize = 1234;
  c.UseCustomColor = true;
  c.Color = 0x80000005;  // a system colour keeps its value
  c.RenderOperaton = 36;
  c.SaveToXML(x, root);
  TToning_Effect t;
  t.EffType = 2;
  t.Color = 11;
  t.ColorGR1 = 22;
  t.ColorGR2 = 33;
  t.GradientType = 23;
  t.RenderOperaton = 9;
  t.SaveToXML(x, root);
  TTexturize_Effect s;
  s.EffType = 1;
  s.FillMode = 3;
  // 0.75 has an exact binary form, which allows the comparison below to do without a tolerance.
  s.Size = 0.75;
  s.RenderOperaton = 4;
  s.MaskSaturation = -20;
  s.SaveToXML(x, root);

  TColorize_Effect c2;
  c2.LoadFromXML(x, root);
  EXPECT_EQ(c2.Colorize, 1234);
  EXPECT_TRUE(c2.UseCustomColor);
  // The top bit is set, so the value is compared as unsigned bits, whatever sign the field gives
  // it.
  EXPECT_EQ(uint32_t(c2.Color), 0x80000005u);
  EXPECT_EQ(c2.RenderOperaton, 36);
  TToning_Effect t2;
  t2.LoadFromXML(x, root);
  EXPECT_EQ(t2.EffType, 2);
  EXPECT_EQ(t2.Color, 11);
  EXPECT_EQ(t2.ColorGR1, 22);
  EXPECT_EQ(t2.ColorGR2, 33);
  EXPECT_EQ(t2.GradientType, 23);
  EXPECT_EQ(t2.RenderOperaton, 9);
  TTexturize_Effect s2;
  s2.LoadFromXML(x, root);
  EXPECT_EQ(s2.EffType, 1);
  EXPECT_EQ(s2.FillMode, 3);
  EXPECT_EQ(s2.Size, 0.75);
  EXPECT_EQ(s2.RenderOperaton, 4);
  EXPECT_EQ(s2.MaskSaturation, -20);
}

// ---- colorize ----

TEST(ColorizeRender, OpacityAndOperation) {
  TColorize_Effect e;
  TBitmap32 photo = vxtest::TestPicture(6, 4);
  const TBitmap32 before = photo;
  e.MasterAlpha = 0;
  e.OnPaint32(photo, {});
  EXPECT_TRUE(SamePixels(photo, before));

  e.MasterAlpha = 255;
  e.RenderOperaton = ielNormal;
  e.OnPaint32(photo, {});
  // Normal at full strength replaces the photo, so this is the effect's default colour and does
  // not depend on the pixel below.
  EXPECT_EQ(photo.Pixel(3, 2), Color32(236, 138, 0));
  e.UseCustomColor = true;
  e.Color = 0x00FF00;  // green
  e.OnPaint32(photo, {});
  EXPECT_EQ(photo.Pixel(0, 0), Color32(0, 255, 0));

  // The default operation, ielAverage, at full opacity; only the low byte
  // of the operation counts (256 + 10).
  TColorize_Effect avg;
  avg.MasterAlpha = 255;
  avg.RenderOperaton = 256 + ielAverage;
  TBitmap32 p = Solid(2, 2, Color32(100, 40, 10));
  avg.OnPaint32(p, {});
  // Works out to (168, 89, 5). The three sums are even, so the check does not depend on how halves
  // are rounded.
  EXPECT_EQ(p.Pixel(1, 1), Color32((100 + 236) / 2, (40 + 138) / 2, 10 / 2));
}

// ---- texture folder ----

class ToningFolder : public ::testing::Test {
 protected:
  // The folders are made up front because the tests save pictures straight into them.
  void SetUp() override {
    for (const char* sub : {"Data/Textures/Toning", "Data/Textures/All"})
      std::filesystem::create_directories(dir.Path() + sub);
    SetProgramDirForTesting(dir.Path());
  }
  // Runs before dir is destroyed, so the program folder never points at a temporary folder whose
  // object is gone.
  void TearDown() override { SetProgramDirForTesting(""); }
  // Takes a path relative to the program folder and returns the full one, ready for EffImage. The
  // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  std::string Save(const std::string& rel, const TBitmap32& b) {
    std::string p = dir.Path() + rel;
    EXPECT_TRUE(SaveBitmap32ToFile(&b, p)) << p;
    return p;
  }
  vxtest::TempDir dir;
};

TEST_F(ToningFolder, ToningLayerKinds) {
  TToning_Effect e;
  e.MasterAlpha = 255;
  e.RenderOperaton = ielMul;
  e.EffType = 0;
  e.Color = 0xFF8000;  // red 0, green 128, blue 255
  TBitmap32 photo = Solid(3, 3, Color32(200, 200, 200));
  e.OnPaint32(photo, {});
  // The product is shifted by 8 bits, not divided by 255: green gives 25600 >> 8 = 100, and blue
  // gives 51000 >> 8 = 199, so even a full component darkens 200 by one.
  EXPECT_EQ(photo.Pixel(1, 1), Color32(0, (200 * 128) >> 8, (200 * 255) >> 8));

  // The gradient pattern stretched over the photo, whatever its size.
  e.EffType = 1;
  e.GradientType = gsLinearH;
  e.ColorGR1 = 0x000000;
  e.ColorGR2 = 0xFFFFFF;
  e.RenderOperaton = ielNormal;
  TBitmap32 wide = Solid(64, 3, clBlack32);
  e.OnPaint32(wide, {});
  // The bounds leave some room at both ends, since the exact end values depend on how the pattern
  // is stretched; the loop below only asks that red never falls from left to right.
  EXPECT_LT(RedComponent(wide.Pixel(0, 1)), 8);
  EXPECT_GT(RedComponent(wide.Pixel(63, 1)), 247);
  for (int x = 1; x < 64; ++x) ASSERT_GE(RedComponent(wide.Pixel(x, 1)), RedComponent(wide.Pixel(x - 1, 1)));
  EXPECT_EQ(AlphaComponent(wide.Pixel(5, 1)), 255);

  // A texture picture, stretched.
  e.EffType = 2;
  e.EffImage = Save("Data/Textures/Toning/t.png", Solid(2, 2, Color32(10, 20, 30)));
  TBitmap32 p = Solid(5, 7, clWhite32);
  e.OnPaint32(p, {});
  EXPECT_EQ(p.Pixel(4, 6), Color32(10, 20, 30));

  // Unfilled layers leave the photo as it was.
  for (int type : {2, 3, -1}) {
    // Type 2 is given no picture here, and 3 and -1 match none of the kinds rendered above.
    TToning_Effect u;
    u.EffType = type;
    u.MasterAlpha = 255;
    u.RenderOperaton = ielNormal;
    TBitmap32 q = vxtest::TestPicture(4, 4, 90);
    const TBitmap32 before = q;
    u.OnPaint32(q, {});
    EXPECT_TRUE(SamePixels(q, before)) << type;
  }
}

TEST_F(ToningFolder, MissingAndRefusedTextures) {
  TToning_Effect e;
  e.EffType = 2;
  e.EffImage = dir.Path() + "Data/Textures/Toning/none.jpg";
  TBitmap32 p = Solid(2, 2, clWhite32);
  {
    vxtest::TestRender r;
    e.OnPaint32(p, r.Context());
    ASSERT_EQ(r.Status.Failures().size(), 1u);
    EXPECT_EQ(r.Status.Failures()[0], (TRenderFailure{e.Name, "Не найден используемый файл: " + e.EffImage}));
    EXPECT_EQ(p.Pixel(1, 1), clWhite32);
  }
  // This file does exist, one step outside the texture folders, and is black so that it would
  // stand out from the white photo.
  Save("outside.png", Solid(2, 2, clBlack32));
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  TElementDocXML* el = x.AddElementXML("TTexturize_Effect", root);
  // If the part from Data/Textures on were looked up below the program folder, the two parent
  // steps would end at outside.png. The not-found message expected below shows that the path is
  // turned down although such a file is there.
  x.WriteString(el, "EffImage", "/x/Data/Textures/../../outside.png");
  x.WriteInteger(el, "EffType", 0);
  TTexturize_Effect t;
  t.LoadFromXML(x, root);
  vxtest::TestRender r;
  t.OnPaint32(p, r.Context());
  EXPECT_EQ(r.Status.Message(), "Не найден используемый файл: " + t.EffImage);
}

// The example of the tiled texture: 100 x 100, Size 0.5, a 1000 x 800 render
// of a 500-pixel preview: k = 1, tiles at every 100 pixels, the last ones cut.
TEST_F(ToningFolder, TiledTextureScaleAndPlacement) {
  vxtest::TestRender window;
  window.Preview = 500;
  TBitmap32 tex = vxtest::TestPicture(100, 100);
  std::string path = Save("Data/Textures/All/tile.png", tex);
  TTexturize_Effect e;
  e.EffImage = path;
  e.Size = 0.5;
  e.MaskSaturation = 0;
  e.MasterAlpha = 255;
  e.RenderOperaton = ielNormal;
  TBitmap32 photo(1000, 800);
  e.OnPaint32(photo, window.Context());
  TBitmap32 loaded;
  std::string err;
  // The expected pixels are read back from the file and put through a neutral colour adjustment,
  // so that any change made by saving, loading or adjusting is in them too.
  err = LoadPictureToBitmap32(&loaded, path, 0, 0).Reason();
  AdjustBCS32(&loaded, 0, 0, 0);
  // Samples nine tiles, columns 0, 4, 8 and rows 0, 3, 6, each at its corner and at an inner
  // point; a wrong step between tiles would shift the later ones.
  for (int j = 0; j < 8; j += 3)
    for (int i = 0; i < 10; i += 4) {
      EXPECT_EQ(photo.Pixel(100 * i, 100 * j), SetAlpha(loaded.Pixel(0, 0), 255)) << i << "," << j;
      EXPECT_EQ(photo.Pixel(100 * i + 37, 100 * j + 58), SetAlpha(loaded.Pixel(37, 58), 255));
    }
  // The photo's last pixel: 999 = 9 * 100 + 99 and 799 = 7 * 100 + 99, so it has to be the last
  // pixel of the tile.
  EXPECT_EQ(photo.Pixel(999, 799), SetAlpha(loaded.Pixel(99, 99), 255));
}

TEST_F(ToningFolder, TextureThatCannotBeTiledLeavesThePhoto) {
  TTexturize_Effect e;
  e.EffImage = Save("Data/Textures/All/small.png", Solid(10, 10, clBlack32));
  e.Size = 0.01;  // 0.1 pixels
  e.MasterAlpha = 255;
  TBitmap32 photo = vxtest::TestPicture(20, 20);
  const TBitmap32 before = photo;
  e.OnPaint32(photo, {});
  EXPECT_TRUE(SamePixels(photo, before));
  std::string broken = dir.Path() + "Data/Textures/All/broken.png";
  vxtest::WriteAll(broken, "garbage");
  e.EffImage = broken;
  e.Size = 1;
  e.OnPaint32(photo, {});
  EXPECT_TRUE(SamePixels(photo, before));
  e.Size = 1e12;  // held to the largest tile
  // Back to a readable picture, as the broken one would give the huge size nothing to scale.
  e.EffImage = dir.Path() + "Data/Textures/All/small.png";
  EXPECT_NO_THROW(e.OnPaint32(photo, {}));
}

// The row-split tiling against drawing the tile at every position.
TEST(TextureTiling, EqualsDrawingEveryTile) {
  // The fixed seed makes each run use the same tile. Alpha is random as well, so the two ends, 0
  // and 255, are set by hand below instead of being left to chance.
  std::mt19937 rng(4);
  TBitmap32 tile(7, 5);
  for (size_t i = 0; i < tile.PixelCount(); ++i) tile.Bits()[i] = rng();
  tile.Bits()[0] = SetAlpha(tile.Bits()[0], 0);
  tile.Bits()[1] = SetAlpha(tile.Bits()[1], 255);
  // One width narrower than the tile, one equal to it and one with a cut column (50 = 7 * 7 + 1).
  // The height also cuts the last row of tiles, as 23 = 4 * 5 + 3.
  for (int w : {1, 7, 50}) {
    const int h = 23;
    TBitmap32 fast(w, h), ref(w, h);
    fast.Clear(clWhite32);
    // Translucent tile pixels let the ground show through, so the reference has to start white to
    // match tiling over white.
    ref.Clear(clWhite32);
    TileOverWhite(fast, tile);
    TBitmap32 t = tile;
    t.DrawMode = TDrawMode::dmBlend;
    t.MasterAlpha = 255;
    // The bounds are inclusive to reach the cut tiles: at width 50 the last one starts at x = 49.
    // At width 7 the extra tile starts at x = 7, outside the bitmap, and adds nothing.
    for (int i = 0; i <= w / 7; ++i)
      for (int j = 0; j <= h / 5; ++j) ref.Draw(7 * i, 5 * j, t);
    ASSERT_TRUE(SamePixels(fast, ref)) << w;
  }
}

TEST_F(ToningFolder, SinglePictureTurnsForAPortraitPhoto) {
  TBitmap32 pic(2, 1);
  pic.Pixel(0, 0) = Color32(255, 0, 0);
  pic.Pixel(1, 0) = Color32(0, 0, 255);
  TTexturize_Effect e;
  e.EffType = 1;
  e.EffImage = Save("Data/Textures/All/two.png", pic);
  e.MasterAlpha = 255;
  e.RenderOperaton = ielNormal;
  TBitmap32 tall(4, 8);
  e.OnPaint32(tall, {});  // turned clockwise: red on top, blue below
  EXPECT_EQ(tall.Pixel(2, 0), Color32(255, 0, 0));
  EXPECT_EQ(tall.Pixel(2, 7), Color32(0, 0, 255));
  TBitmap32 square(8, 8);
  e.OnPaint32(square, {});  // not turned: red left, blue right
  EXPECT_EQ(square.Pixel(0, 4), Color32(255, 0, 0));
  EXPECT_EQ(square.Pixel(7, 4), Color32(0, 0, 255));
  // Fitted and centred: a wide picture on a square photo leaves black bands.
  e.FillMode = 1;
  // The 2 x 1 picture fits into 8 x 8 as 8 x 4, centred in rows 2 to 5. Row 0 is therefore in the
  // band and row 4 in the picture.
  TBitmap32 fitted(8, 8);
  e.OnPaint32(fitted, {});
  EXPECT_EQ(fitted.Pixel(0, 0), clBlack32);
  EXPECT_EQ(fitted.Pixel(0, 4), Color32(255, 0, 0));
}

// A preset with toning and texturize, saved as a file and rendered through
// the effect stack; the strength acts on the layer and again in the stack.
TEST_F(ToningFolder, PresetThroughTheEffectStack) {
  std::string tex = Save("Data/Textures/Toning/g.png", Solid(4, 4, Color32(0, 0, 0)));
  TEffectsManager stack;
  auto* t = dynamic_cast<TToning_Effect*>(stack.CreateEffByType(eftToning_Effect));
  ASSERT_NE(t, nullptr);
  t->EffType = 2;
  t->EffImage = tex;
  t->RenderOperaton = ielNormal;
  t->MasterAlpha = 128;
  const std::string preset = dir.Path() + "p.eff";
  stack.SavePresetToFile(preset);
  TEffectsManager loaded;
  loaded.LoadPresetFromFile(preset);
  ASSERT_EQ(loaded.EffectsCount(), 1);
  auto* l = dynamic_cast<TToning_Effect*>(loaded.GetEffect(0));
  ASSERT_NE(l, nullptr);
  // A texture below the program folder comes back from the preset under the same path.
  EXPECT_EQ(l->EffImage, tex);
  TBitmap32 photo = Solid(4, 4, Color32(200, 200, 200));
  loaded.OnPaint(photo, {});
  // Layer: round(0 * a1 + 200 * (1 - a1)) = 100 with a1 = 128 / 255; the
  // stack then draws that with strength 128: round((100 * 128 + 200 * 127) / 255) = 150.
  EXPECT_EQ(photo.Pixel(2, 2), Color32(150, 150, 150));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Parameters a hostile preset may carry: every render stays inside the
// photo, finishes and leaves a photo of the same size.
TEST_F(ToningFolder, HostileParametersAreHarmless) {
  const std::string tex = Save("Data/Textures/All/t.png", vxtest::TestPicture(9, 6, 120));
  const double inf = std::numeric_limits<double>::infinity();
  // NaN is in the list because each ordered comparison with it is false, so a simple range check
  // can let it through. The size 3.0 is an ordinary one, tried together with the other extreme
  // settings.
  for (double size : {-1.0, 0.0, std::nan(""), inf, -inf, 1e-300, 3.0}) {
    for (int type : {0, 1, 2, -9}) {
      TTexturize_Effect e;
      e.EffImage = tex;
      e.Size = size;
      e.EffType = type;
      e.FillMode = 12345;
      e.MaskSaturation = 1000000;
      // The low byte of -1 is 255 and that of 1 << 30, used further down, is 0, so both ends of
      // the byte are tried.
      e.RenderOperaton = -1;
      e.MasterAlpha = 1000;
      TBitmap32 photo = vxtest::TestPicture(13, 7);
      e.OnPaint32(photo, {});
      EXPECT_EQ(photo.Width(), 13);
    }
  }
  for (int g : {-7, 0, 23, 24, 99}) {
    TToning_Effect t;
    t.GradientType = g;
    t.MasterAlpha = -50;
    t.RenderOperaton = 1 << 30;
    TBitmap32 photo = vxtest::TestPicture(5, 9);
    t.OnPaint32(photo, {});
    EXPECT_EQ(photo.Height(), 9);
  }
}

}  // namespace
}  // namespace vx
