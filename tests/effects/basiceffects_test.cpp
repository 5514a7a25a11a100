/*
 * Checks that the basic effects do what their pixel filters do, with the parameters that the
 * effects work out from their own settings, the bitmap size and the preview size. Effects with
 * masks come first and need a program folder, which the ProgramFolder fixture provides with
 * one-colour masks written on demand. A table then compares freshly made effects with direct
 * filter calls, followed by tests for kinds that compute their parameters. The last test saves
 * kinds to preset files, loads them back and compares painting through the effects manager with
 * painting alone. Filters that use random numbers repeat only when the random state is reset
 * before each run.
 */
#include "effects/kinds/BasicEffects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "platform/Numeric.h"
#include "platform/PixelFilters.h"
#include "support/EngineFakes.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

// The keys, constructor values and read defaults of these kinds are checked
// over every kind's descriptor (descriptor_test.cpp, tests/data/effects).

// ---------------------------------------------------------------- mask files

class ProgramFolder : public ::testing::Test {
 protected:
  // The mask folders are made here because WriteMask only saves a file and does not create its
  // folder.
  void SetUp() override {
    SetProgramDirForTesting(dir_.Path());
    std::filesystem::create_directories(dir_.Path() + "Resources/Vignette");
    std::filesystem::create_directories(dir_.Path() + "Resources/OldPhoto");
  }
  void TearDown() override { SetProgramDirForTesting(""); }
  // A mask of one colour keeps that colour when it is resized to the picture, so the expected
  // pixels can be computed exactly. A failed ASSERT leaves only this helper, not the calling test.
  void WriteMask(const std::string& rel, TColor32 colour, int w = 40, int h = 30) {
    TBitmap32 m(w, h);
    m.Clear(colour);
    ASSERT_TRUE(SaveBitmap32ToFile(&m, dir_.Path() + rel));
  }
  vxtest::TempDir dir_;
};

// A base name of one character means a shipped mask: folder and extension of the stored path are
// dropped, and "C:\Old\Place\3.png" becomes 3.jpg in the effect's own folder. A longer name comes
// back bare, without folder or extension, which is why both cases with an empty "want" expect
// "abc".
TEST_F(ProgramFolder, MaskKeyOneCharacterNamesAShippedMask) {
  struct Case {
    std::string stored, folder, want;
  } cases[] = {
      {"C:\\Old\\Place\\3.png", "Vignette", "Resources/Vignette/3.jpg"},
      {"/some/where/7.jpg", "OldPhoto", "Resources/OldPhoto/7.jpg"},
      {"abc", "Vignette", ""},
      {"/x/abc.jpg", "Vignette", ""},
  };
  for (const auto& c : cases) {
    TProjectFile x;
    TElementDocXML* el = x.AddElementXML("T", nullptr);
    x.WriteString(el, "F", c.stored);
    const std::string got = ReadMaskFileKey(x, el, c.folder);
    EXPECT_EQ(got, c.want.empty() ? std::string("abc") : ProgramPath(c.want)) << c.stored;
  }
  // Missing key: the shipped mask 0.
  TProjectFile x;
  EXPECT_EQ(ReadMaskFileKey(x, x.AddElementXML("T", nullptr), "Vignette"), ProgramPath("Resources/Vignette/0.jpg"));
}

TEST_F(ProgramFolder, VignetteBlendsTowardsBlackThroughItsMask) {
  WriteMask("Resources/Vignette/0.jpg", 0xFF000000u);  // intensity 0: full weight
  TVignetteEffect v;
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  v.LoadFromXML(x, root);  // opacity 255, scale 100, mask 0.jpg
  v.Opacity = 200;
  TBitmap32 b(8, 6);
  b.Clear(Color32(200, 100, 50, 255));
  v.OnPaint32(b, {});
  // The black mask has full weight, so opacity 200 leaves 255 - 200 = 55 parts of the picture: 200
  // * 55 >> 8 = 42, then 21 and 10.
  EXPECT_EQ(b.Pixel(3, 3), Color32((200 * 55) >> 8, (100 * 55) >> 8, (50 * 55) >> 8, 255));
  // The file is 40 pixels wide, so a width of 8 shows that painting resized the mask to the
  // bitmap.
  EXPECT_EQ(v.Mask.Width(), 8);
  // Opacity beyond 255 is clamped: the colour itself.
  v.Opacity = 999;
  // The first paint changed the bitmap in place, so it is filled again before the second.
  b.Clear(Color32(200, 100, 50, 255));
  v.OnPaint32(b, {});
  EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);
}

// The mask counts the other way round than for the vignette: white means full weight here. The red
// of 49 also proves the order of the steps, because blending with black after the sepia tone would
// end in pure black.
TEST_F(ProgramFolder, OldPhotoMaskAndSepia) {
  WriteMask("Resources/OldPhoto/0.jpg", 0xFFFFFFFFu);  // white: 255 - 255 = full weight of black
  TOldPhotoEffect o;
  TProjectFile x;
  o.LoadFromXML(x, x.AddElementXML("El0", nullptr));
  TBitmap32 b(5, 4);
  b.Clear(Color32(200, 100, 50, 255));
  o.OnPaint32(b, {});
  EXPECT_EQ(b.Pixel(2, 2), Color32(49, 0, 0, 255));  // black, then sepia
  EXPECT_EQ(o.Mask.Width(), 5);
  EXPECT_EQ(o.Mask.Height(), 4);
}

// Without its mask the vignette changes nothing, while the old photo effect still applies its
// sepia tone. The expected pixel is therefore SepiaTone32 of the unchanged picture.
TEST_F(ProgramFolder, MissingMasksRenderWithoutCrashing) {
  TVignetteEffect v;
  TOldPhotoEffect o;
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  v.LoadFromXML(x, root);
  o.LoadFromXML(x, root);
  TBitmap32 b(6, 5);
  b.Clear(Color32(200, 100, 50, 255));
  v.OnPaint32(b, {});
  EXPECT_EQ(b.Pixel(1, 1), Color32(200, 100, 50, 255));  // empty mask: nothing blended
  o.OnPaint32(b, {});
  TBitmap32 s(6, 5);
  s.Clear(Color32(200, 100, 50, 255));
  SepiaTone32(s, 0);
  EXPECT_EQ(b.Pixel(1, 1), s.Pixel(1, 1));
  // The constructor's "0" and a long name name no file either.
  TVignetteEffect fresh;
  fresh.OnPaint32(b, {});
  fresh.MaskFile = "abc";
  fresh.OnPaint32(b, {});
  EXPECT_EQ(b.Pixel(1, 1), s.Pixel(1, 1));
  // A mask that loaded once is kept when the file disappears.
  WriteMask("Resources/Vignette/0.jpg", 0xFF000000u);
  v.OnPaint32(b, {});
  std::filesystem::remove(dir_.Path() + "Resources/Vignette/0.jpg");
  TBitmap32 c(6, 5);
  // The file is gone by now and the bitmap has the same size, so the width of 6 can only come from
  // the mask already held by the effect.
  v.OnPaint32(c, {});
  EXPECT_EQ(v.Mask.Width(), 6);
}

TEST_F(ProgramFolder, HostileVignetteScaleRendersSafely) {
  WriteMask("Resources/Vignette/0.jpg", 0xFF000000u);
  TVignetteEffect v;
  TProjectFile x;
  v.LoadFromXML(x, x.AddElementXML("El0", nullptr));
  // The smallest int is written as a subtraction because the literal 2147483648 does not fit an
  // int. The extreme scales must still leave a mask as wide as the bitmap.
  for (int scale : {-2147483647 - 1, 2147483647, -5000}) {
    v.Scale = scale;
    TBitmap32 b(9, 7);
    b.Clear(0xFF808080u);
    v.OnPaint32(b, {});
    EXPECT_EQ(v.Mask.Width(), 9) << scale;
  }
}

// The result is the distance of Scale from 100, in percent of the mean of width and height: 80 on
// 400 x 300 gives 20 * 350 / 100 = 70, and 120 gives the same. The last two cases would run far
// beyond an int and stop at the limit of 1 << 24.
TEST(VignetteTest, EnlargementIsSymmetricAroundScale100) {
  TVignetteEffect v;
  struct Case {
    int scale, w, h, want;
  } cases[] = {{80, 400, 300, 70},     {120, 400, 300, 70},   {100, 400, 300, 0},
               {0, 10, 10, 10},        {95, 10, 11, 1},       {-2147483647 - 1, 6000, 4000, 1 << 24},
               {2147483647, 6000, 4000, 1 << 24}};
  for (const auto& c : cases) {
    v.Scale = c.scale;
    EXPECT_EQ(v.Enlargement(c.w, c.h), c.want) << c.scale;  // 95: 0.525 -> 1
  }
}

// ---------------------------------------------------------------- rendering

TBitmap32 Photo(int w, int h) { return vxtest::TestPicture(w, h, 255); }

using vx::test::SamePixels;

// An effect kind and the filter call that a freshly created effect of that kind must equal.
struct PaintCase {
  TEffTypes kind;
  std::function<void(TBitmap32&)> direct;
};

class PaintTable : public ::testing::TestWithParam<PaintCase> {};

// Both runs start from the same random state, so a filter that draws random numbers gets the same
// ones twice. The final reset keeps this case from influencing the tests after it.
TEST_P(PaintTable, OnPaintIsItsFilter) {
  auto e = CreateEffect(GetParam().kind);
  TBitmap32 a = Photo(37, 29), b = a;
  ResetRandomState();
  e->OnPaint32(a, {});
  ResetRandomState();
  GetParam().direct(b);
  EXPECT_TRUE(SamePixels(a, b)) << EffTypeToStr(GetParam().kind);
  ResetRandomState();
}

// The arguments are what each effect passes on straight after creation. BCS has an empty function
// because its values start at zero and it then paints nothing. Mosaic lines and the jitter radius
// depend on the size and come out as 0 for a picture of 37 x 29.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PaintTable,
    ::testing::Values(PaintCase{eftAutoLevelsEffect, [](TBitmap32& b) { AutoLevels32(b, 0.4f); }},
                      PaintCase{eftBCSEffect, [](TBitmap32&) {}},
                      PaintCase{eftHSLEffect, [](TBitmap32& b) { AdjustHSL32(b, 0, 0, 0); }},
                      PaintCase{eftMosaicEffect, [](TBitmap32& b) { Mosaic32(b, 1000, 0, true, 1, 0); }},
                      PaintCase{eftGrayScaleEffect, [](TBitmap32& b) { Grayscale32(b); }},
                      PaintCase{eftNegativeEffect, [](TBitmap32& b) { Negative32(b); }},
                      PaintCase{eftEmbossEffect, [](TBitmap32& b) { Emboss32(b, 20, 30, 45); }},
                      PaintCase{eftMonochromeEffect,
                                [](TBitmap32& b) { Threshold32(b, 127, 0xFFFFFFFFu, false, 0xFF000000u); }},
                      PaintCase{eftFlipHEffect, [](TBitmap32& b) { Flip32(b, true, false); }},
                      PaintCase{eftFlipVEfftct, [](TBitmap32& b) { Flip32(b, false, true); }},
                      PaintCase{eftPixelizedEffect, [](TBitmap32& b) { Pixelize32(b, 20, 20); }},
                      PaintCase{eftLightnessEffect, [](TBitmap32& b) { Lighten32(b, 81); }},
                      PaintCase{eftDarknessEffect, [](TBitmap32& b) { Darken32(b, 81); }},
                      PaintCase{eftJitterEffect, [](TBitmap32& b) { Jitter32(b, b, 0); }},
                      PaintCase{eftRotateChannelEffect, [](TBitmap32& b) { RotateChannels32(b, false); }}),
    [](const auto& info) { return EffTypeToStr(info.param.kind); });

// The line width is the mean of both sides times LineWidth / 4000, with halves rounded to the even
// number. So 80 * 25 / 4000 = 0.5 gives 0 and 80 * 75 / 4000 = 1.5 gives 2.
TEST(MosaicEffectTest, CellCountThresholdLineWidthAndTypes) {
  TMosaicEffect m;
  EXPECT_EQ(m.LinePixels(1000, 600), 2);  // 800 * 10 / 4000
  m.LineWidth = 25;
  EXPECT_EQ(m.LinePixels(100, 60), 0);  // 0.5 -> 0
  m.LineWidth = 75;
  EXPECT_EQ(m.LinePixels(100, 60), 2);  // 1.5 -> 2
  m.LineWidth = 10;
  const TBitmap32 src = Photo(40, 30);
  // Up to 20 elements the effect leaves the picture alone; 21 is the first count that paints. Type
  // 0 turns the cells by 45 degrees, type 1 does not, type 2 sets the hex argument, and 3 and -1
  // paint nothing.
  struct Case {
    int count, type;
    bool changes;
    int angle, hex;
  } cases[] = {{20, 0, false, 0, 0}, {21, 0, true, 45, 0}, {60, 1, true, 0, 0}, {60, 2, true, 0, 1}, {60, 3, false, 0, 0},
               {60, -1, false, 0, 0}};
  for (const auto& c : cases) {
    m.CountElements = c.count;
    m.TypeCell = c.type;
    TBitmap32 b = src;
    m.OnPaint32(b, {});
    EXPECT_EQ(!SamePixels(b, src), c.changes) << c.count << " " << c.type;
    if (c.changes) {
      TBitmap32 d = src;
      Mosaic32(d, c.count, c.angle, true, uint8_t(c.hex), m.LinePixels(40, 30));
      EXPECT_TRUE(SamePixels(b, d)) << c.count << " " << c.type;
    }
  }
}

// A mask that names a file which is missing or no picture renders as with no
// mask and is reported once per render, with its reason; a name that names
// no picture ("0") is no failure.
TEST(MaskEffects, UnreadableMasksAreReportedOnceAndRenderAsWithoutAMask) {
  vxtest::TempDir dir;
  vxtest::WriteAll(dir.File("garbage.jpg"), "not a picture");
  const TBitmap32 src = Photo(12, 9);
  for (const std::string& mask : {std::string("/nonexistent/1.jpg"), dir.File("garbage.jpg")}) {
    // These two numbers are the vignette and the old photo effect. Each cast below succeeds for
    // one of them and gives null for the other, so just the effect at hand gets the mask.
    for (int kind : {4, 5}) {
      std::unique_ptr<TImageEffect> e = CreateEffect(TEffTypes(kind));
      std::unique_ptr<TImageEffect> plain = CreateEffect(TEffTypes(kind));
      if (auto* v = dynamic_cast<TVignetteEffect*>(e.get())) v->MaskFile = mask;
      if (auto* o = dynamic_cast<TOldPhotoEffect*>(e.get())) o->MaskFile = mask;
      vxtest::TestRender r;
      TBitmap32 b = src, expected = src;
      e->OnPaint32(b, r.Context());
      // Painted a second time in the same context from a fresh copy of the picture. The failure
      // list must still hold one entry, so the same problem is not reported for each paint.
      e->OnPaint32(b = src, r.Context());
      // This effect keeps the constructor's mask name, which names no picture, and so shows the
      // rendering without a mask.
      plain->OnPaint32(expected, {});
      EXPECT_TRUE(SamePixels(b, expected)) << mask << " " << kind;
      ASSERT_EQ(r.Status.Failures().size(), 1u) << mask << " " << kind;
      // The reason depends on the file: one that exists but cannot be decoded is reported as
      // unreadable, the other as not found.
      const std::string why = mask == dir.File("garbage.jpg") ? "Не удалось прочитать используемый файл: "
                                                              : "Не найден используемый файл: ";
      EXPECT_EQ(r.Status.Failures()[0], (TRenderFailure{e->Name, why + mask}));
      EXPECT_EQ(r.Status.Message(), why + mask);
    }
  }
  vxtest::TestRender none;
  TVignetteEffect v;
  TBitmap32 b = src;
  v.OnPaint32(b, none.Context());
  EXPECT_TRUE(none.Status.Ok());
}

TEST(PixelizedEffectTest, AutoCellsAndPreviewScale) {
  vxtest::TestRender main;
  main.Preview = 100;
  // An element without "Auto" reads automatic cells: max(130 div 64, 200 div 64) = 3.
  TPixelizedEffect p;
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  x.AddElementXML("TPixelizedEffect", root);
  p.LoadFromXML(x, root);
  ASSERT_TRUE(p.Auto);
  TBitmap32 a = Photo(200, 130), b = a;
  p.OnPaint32(a, main.Context());
  EXPECT_EQ(p.PixelW, 3);
  EXPECT_EQ(p.PixelH, 3);
  Pixelize32(b, 3, 3);  // no preview scale for automatic cells
  EXPECT_TRUE(SamePixels(a, b));
  // Fixed cells are preview lengths: 10 on a bitmap twice as wide is 20; 7 is 14.
  p.Auto = false;
  p.PixelW = 10;
  p.PixelH = 7;
  TBitmap32 c = Photo(200, 130), d = c;
  p.OnPaint32(c, main.Context());
  Pixelize32(d, 20, 14);
  EXPECT_TRUE(SamePixels(c, d));
  // The preview is now as wide as the bitmap, so the scale is 1 and the cells keep their 10 x 7
  // pixels.
  main.Preview = 200;
  TBitmap32 e = Photo(200, 130), f = e;
  p.OnPaint32(e, main.Context());
  Pixelize32(f, 10, 7);
  EXPECT_TRUE(SamePixels(e, f));
}

// The radius is a hundredth of the shorter side, 700 / 100 = 7. Painting then scales it from the
// preview to the bitmap, 1000 / 500 = 2, so the filter runs with 14 while the Radius field keeps
// 7.
TEST(JitterEffectTest, RadiusFromSizeThenScaledAgain) {
  vxtest::TestRender main;
  main.Preview = 500;
  TJitterEffect j;
  TBitmap32 a = Photo(1000, 700), b = a;
  ResetRandomState();
  j.OnPaint32(a, main.Context());
  EXPECT_EQ(j.Radius, 7);
  ResetRandomState();
  Jitter32(b, b, 14);
  EXPECT_TRUE(SamePixels(a, b));
  ResetRandomState();
}

// With all three values at zero the bitmap stays as it was, so the second paint also starts from
// src, and the expected picture can be built from src directly.
TEST(BcsEffectTest, RendersOnlyWithAValue) {
  TBCSEffect e;
  TBitmap32 a = Photo(12, 9);
  const TBitmap32 src = a;
  e.OnPaint32(a, {});
  EXPECT_TRUE(SamePixels(a, src));
  e.SetValues({10, 0, 0});
  e.OnPaint32(a, {});
  TBitmap32 b = src;
  AdjustBCS32(&b, 10, 0, 0);
  EXPECT_TRUE(SamePixels(a, b));
}

// ---------------------------------------------------------------- through the stack

TEST_F(ProgramFolder, EveryKindRendersFromAPresetFile) {
  // Both masks must exist, because a vignette without one would leave the picture unchanged and
  // fail the last check of the loop.
  WriteMask("Resources/Vignette/0.jpg", 0xFF000000u);
  WriteMask("Resources/OldPhoto/0.jpg", 0xFF808080u);
  TBitmap32 photo = Photo(48, 36);
  Darken32(photo, 81);  // leaves room for the levels to stretch
  for (int k = 0; k <= 16; ++k) {
    const TEffTypes kind = TEffTypes(k);
    std::string file = dir_.Path() + "preset" + std::to_string(k) + ".eff";
    {
      // The writing manager lives only in this block, so what the second manager paints can come
      // from nothing but the file.
      TEffectsManager out;
      TImageEffect* e = out.AppendEffect(CreateEffect(kind));
      // Each cast matches one kind and is null for the others. The values matter for kinds that do
      // nothing when new: BCS at zero, for example, would pass through the file and still leave
      // the picture unchanged.
      if (auto* h = dynamic_cast<THSLEffect*>(e)) h->Hue = 40;
      if (auto* b = dynamic_cast<TBCSEffect*>(e)) b->SetValues({15, -10, 20});
      if (auto* m = dynamic_cast<TMosaicEffect*>(e)) m->CountElements = 40;
      if (auto* p = dynamic_cast<TPixelizedEffect*>(e)) p->PixelW = 5;
      if (auto* v = dynamic_cast<TVignetteEffect*>(e)) v->MaskFile = ProgramPath("Resources/Vignette/0.jpg");
      if (auto* o = dynamic_cast<TOldPhotoEffect*>(e)) o->MaskFile = ProgramPath("Resources/OldPhoto/0.jpg");
      out.SavePresetToFile(file);
    }
    TEffectsManager in;
    in.LoadPresetFromFile(file);
    ASSERT_EQ(in.EffectsCount(), 1) << k;
    TImageEffect* loaded = in.GetEffect(0);
    ASSERT_EQ(loaded->EFType, kind);
    TBitmap32 viaStack = photo;
    ResetRandomState();
    ASSERT_TRUE(in.OnPaint(viaStack, {})) << k;
    // The same effect, read back, rendered on its own.
    auto direct = CreateEffect(kind);
    // The copy takes over the settings read from the file. Painting it without a manager shows
    // that the stack adds nothing of its own.
    direct->CopyFrom(loaded);
    TBitmap32 alone = photo;
    ResetRandomState();
    direct->OnPaint32(alone, {});
    EXPECT_TRUE(SamePixels(viaStack, alone)) << EffTypeToStr(kind);
    // Jitter is left out because its radius follows the picture size and can come out as 0 on a
    // small one, which may leave the pixels where they are.
    if (kind != eftJitterEffect) {
      EXPECT_FALSE(SamePixels(viaStack, photo)) << EffTypeToStr(kind);
    }
  }
  ResetRandomState();
}

}  // namespace
}  // namespace vx
