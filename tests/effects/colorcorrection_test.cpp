/*
 * Checks the colour correction effect from two sides: the XML keys it writes and reads back, and
 * its render through a shared library looked up in the program folder. The key test works on
 * project files held in memory. The render tests first point the shared program folder at a folder
 * with the library, without it, or with an unsuitable one, and then compare the photo with an
 * untouched copy and read the render's status. A failing library must leave the photo alone and
 * the rest of the effect stack running.
 */
#include "effects/kinds/ColorCorrection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

// Returns the child names in document order, so comparing the list catches a moved key as well as
// a missing or an extra one.
std::vector<std::string> KeyNames(const TElementDocXML* el) {
  std::vector<std::string> names;
  for (const auto& c : el->Elements()) names.push_back(c->Name);
  return names;
}

TEST(ColorCorrectionKeys, OrderDefaultsAndRoundTrip) {
  TDLLCorrectionR_Effect fresh;
  EXPECT_EQ(fresh.Name, "Коррекция цветов");
  EXPECT_TRUE(fresh.Enabled);
  EXPECT_EQ(fresh.MasterAlpha, 255);
  EXPECT_FALSE(fresh.BW);
  EXPECT_TRUE(fresh.ShowBlendMode);

  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  fresh.SaveToXML(x, root);
  TElementDocXML* el = root->FindElement("TDLLCorrectionR_Effect");
  ASSERT_NE(el, nullptr);
  std::vector<std::string> expected{"E", "MasterAlpha", "BlendingMode"};
  // Each array is written as a whole before the next: hue0 to hue7, then saturation0 and so on.
  // With the three keys before and BW after, that makes 3 + 4 * 8 + 1 = 36.
  for (const char* a : {"hue", "saturation", "lightness", "bwColors"})
    for (int i = 0; i < 8; ++i) expected.push_back(a + std::to_string(i));
  expected.push_back("BW");
  EXPECT_EQ(KeyNames(el), expected);

  TDLLCorrectionR_Effect a;
  // The four formulas keep the arrays apart, so a mix-up of two would show: index 3 gives 0, -3, 9
  // and 97. Negative values are covered too.
  for (int i = 0; i < 8; ++i) {
    a.hue[size_t(i)] = i * 10 - 30;
    a.saturation[size_t(i)] = -i;
    a.lightness[size_t(i)] = i * i;
    a.bwColors[size_t(i)] = 100 - i;
  }
  a.BW = true;
  a.BlendingMode = 4;
  TProjectFile y;
  TElementDocXML* r2 = y.AddElementXML("El0", nullptr);
  a.SaveToXML(y, r2);
  TDLLCorrectionR_Effect b;
  b.LoadFromXML(y, r2);
  EXPECT_EQ(b.hue, a.hue);
  EXPECT_EQ(b.saturation, a.saturation);
  EXPECT_EQ(b.lightness, a.lightness);
  EXPECT_EQ(b.bwColors, a.bwColors);
  EXPECT_TRUE(b.BW);
  EXPECT_EQ(b.BlendingMode, 4);

  // Keys missing: "BW" reads false, "hue3" reads 0 while its neighbours stay.
  TProjectFile z;
  TElementDocXML* r3 = z.AddElementXML("El0", nullptr);
  TElementDocXML* c = z.AddElementXML("TDLLCorrectionR_Effect", r3);
  z.WriteInteger(c, "hue2", 40);
  z.WriteInteger(c, "hue4", -40);
  TDLLCorrectionR_Effect d;
  // Values other than the read defaults are set first; otherwise a load that skipped missing keys
  // would pass as well.
  d.hue.fill(9);
  d.BW = true;
  d.LoadFromXML(z, r3);
  EXPECT_EQ(d.hue[2], 40);
  EXPECT_EQ(d.hue[3], 0);
  EXPECT_EQ(d.hue[4], -40);
  EXPECT_FALSE(d.BW);
  EXPECT_TRUE(d.Enabled);

  TDLLCorrectionR_Effect copy;
  copy.CopyFrom(&a);
  EXPECT_EQ(copy.lightness, a.lightness);
  EXPECT_TRUE(copy.BW);
}

class ColorCorrectionRender : public ::testing::Test {
 protected:
  // The program folder is not part of the fixture object and would carry over into later tests.
  void TearDown() override { SetProgramDirForTesting(""); }
  // Blue is 30 everywhere while red is a multiple of 50, so no pixel starts out grey and a grey
  // result proves that the render changed it.
  static TBitmap32 Photo() {
    TBitmap32 b(5, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) b.Pixel(x, y) = Color32(uint8_t(x * 50), uint8_t(y * 90), 30);
    return b;
  }
};

TEST_F(ColorCorrectionRender, LibraryBesideTheProgramIsCalled) {
  SetProgramDirForTesting(VELVIX_BIN_DIR "/");
  TDLLCorrectionR_Effect e;
  vxtest::TestRender r;
  TBitmap32 photo = Photo(), before = Photo();
  e.OnPaint32(photo, r.Context());  // all zeros: called, nothing changes
  EXPECT_TRUE(r.Status.Ok());
  EXPECT_TRUE(std::equal(photo.Bits(), photo.Bits() + photo.PixelCount(), before.Bits()));

  e.BW = true;
  e.OnPaint32(photo, r.Context());
  EXPECT_TRUE(r.Status.Ok());
  for (size_t i = 0; i < photo.PixelCount(); ++i) {
    TColor32 p = photo.Bits()[i];
    ASSERT_EQ(RedComponent(p), GreenComponent(p));
    ASSERT_EQ(GreenComponent(p), BlueComponent(p));
  }
}

TEST_F(ColorCorrectionRender, MissingLibraryLeavesThePhotoAndReportsOnce) {
  vxtest::TempDir empty;
  SetProgramDirForTesting(empty.Path());
  TDLLCorrectionR_Effect e;
  // With all settings at zero even a working library changes nothing; BW makes the unchanged photo
  // below meaningful.
  e.BW = true;
  TBitmap32 photo = Photo(), before = Photo();
  // Rendered on another thread, as the thumbnail renderer does: nothing is
  // shown from there, the failure waits in the render's status.
  vxtest::TestRender r;
  std::thread([&] { e.OnPaint32(photo, r.Context()); }).join();
  EXPECT_TRUE(std::equal(photo.Bits(), photo.Bits() + photo.PixelCount(), before.Bits()));
  ASSERT_EQ(r.Status.Failures().size(), 1u);
  EXPECT_EQ(r.Status.Failures()[0].Effect, e.Name);
  const std::string m = r.Status.Failures()[0].Reason;
  EXPECT_NE(m.find("libSaturation.so"), std::string::npos);
  EXPECT_NE(m.find("\r\nEOSError\r\n2\r\n"), std::string::npos) << m;
  e.OnPaint32(photo, r.Context());  // a second failed render: still one message
  ASSERT_EQ(r.Status.Failures().size(), 1u);
  EXPECT_EQ(r.Status.Message(), m);
}

TEST_F(ColorCorrectionRender, LibraryWithoutTheExport) {
  vxtest::TempDir dir;
  // Another shared library under the expected name: loads, lacks the export.
  std::filesystem::copy_file(VELVIX_BIN_DIR "/libplixel.so", dir.Path() + "libSaturation.so");
  SetProgramDirForTesting(dir.Path());
  TDLLCorrectionR_Effect e;
  TBitmap32 photo = Photo(), before = Photo();
  vxtest::TestRender r;
  e.OnPaint32(photo, r.Context());
  ASSERT_FALSE(r.Status.Ok());
  EXPECT_NE(r.Status.Message().find("colorCorrection"), std::string::npos);
  EXPECT_TRUE(std::equal(photo.Bits(), photo.Bits() + photo.PixelCount(), before.Bits()));
}

TEST_F(ColorCorrectionRender, ThroughTheEffectStackTheOtherEffectsStillRender) {
  vxtest::TempDir empty;
  SetProgramDirForTesting(empty.Path());
  TEffectsManager stack;
  ASSERT_NE(stack.CreateEffByType(eftDLLCorrectionR_Effect), nullptr);
  auto invert = std::make_unique<vxtest::TestEffect>(eftNegativeEffect, vxtest::InvertColours);
  invert->Enabled = true;
  stack.AppendEffect(std::move(invert));
  TBitmap32 photo = Photo();
  vxtest::TestRender r;
  stack.OnPaint(photo, r.Context());
  // The photo holds (50, 90, 30) here. An exact inversion shows that the failed correction before
  // it altered nothing and did not stop the stack.
  EXPECT_EQ(photo.Pixel(1, 1), Color32(255 - 50, 255 - 90, 255 - 30));
  EXPECT_EQ(r.Status.Failures().size(), 1u);
}

}  // namespace
}  // namespace vx
