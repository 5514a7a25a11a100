// Layer filters: the stage choice, the mask filter's alpha cut under plain
// and inverted masks, the area it keeps to, failed masks and documents.
#include <gtest/gtest.h>

#include <filesystem>

#include "nox/NoxFilter.h"
#include "nox/NoxHistory.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxTestUtil.h"
#include "platform/PictureFile.h"

using namespace nox;
namespace fs = std::filesystem;

namespace {

// A grey picture of brightness `grey` everywhere.
std::string WriteGrey(const fs::path& p, int w, int h, uint8_t grey) {
  vx::TIEBitmap ie(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = ie.ScanLine(y) + 3 * x;
      px[0] = px[1] = px[2] = grey;
    }
  fs::create_directories(p.parent_path());
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns a string.
  EXPECT_TRUE(vx::WritePictureFile(ie, p));
  return noxtest::Lib(p);
}

vx::TBitmap32 Layer() {
  vx::TBitmap32 b(20, 20);
  b.Clear(0xC8336699u);  // alpha 200
  return b;
}

int Alpha(const vx::TBitmap32& b, int x, int y) { return int(b.Pixel(x, y) >> 24); }

}  // namespace

TEST(NoxFilter, BaseFilterIsOffAndChangesNothing) {
  TNoxPtr<TNoxFilter> f(Create<TNoxFilter>());
  EXPECT_FALSE(f->Enable());
  EXPECT_EQ(f->Types(), ft_Pre);
  vx::TBitmap32 b = Layer();
  // Switched on first, so that the unchanged pixels are the work of the base Apply and not of a
  // filter that is off.
  f->SetEnable(true);
  f->Apply(b, TFloatRect{0, 0, 20, 20});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(b.Pixel(x, y), 0xC8336699u);
}

TEST(NoxFilterMask, WhiteMaskKeepsAlphaAndItsInverseClearsTheCoveredArea) {
  fs::path dir = noxtest::ScratchDir();
  TNoxPtr<TNoxFilterMask> f(Create<TNoxFilterMask>());
  // The mask is 7 by 5 and the area 8 by 6; being white throughout, it gives the same result
  // however it is fitted.
  f->Image()->SetFileName(WriteGrey(dir / "white.png", 7, 5, 255));
  vx::TBitmap32 b = Layer();
  // Rect rounded to (4, 4, 12, 10); pixels outside keep their alpha.
  const TFloatRect r{3.6f, 4.4f, 11.6f, 10.4f};
  f->Apply(b, r);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(b.Pixel(x, y), 0xC8336699u) << x << "," << y;
  EXPECT_TRUE(f->Image()->Bitmap().Empty());  // loaded for the call only

  // White left the alpha at min(200, 255) = 200. Its inverse is 255 - 255 = 0, so min(200, 0)
  // clears the alpha inside the area while the colour bits stay.
  f->SetInverse(true);
  f->Apply(b, r);
  EXPECT_EQ(b.ClipRect(), b.BoundsRect());  // the clip comes back
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 10;
      ASSERT_EQ(Alpha(b, x, y), inside ? 0 : 200) << x << "," << y;
      ASSERT_EQ(b.Pixel(x, y) & 0xFFFFFFu, 0x336699u);
    }
}

TEST(NoxFilterMask, GreyMaskKeepsTheLowerAlphaAndAMissingMaskChangesNothing) {
  fs::path dir = noxtest::ScratchDir();
  TNoxPtr<TNoxFilterMask> f(Create<TNoxFilterMask>());
  f->Image()->SetFileName(WriteGrey(dir / "grey.png", 4, 4, 100));
  vx::TBitmap32 b = Layer();
  b.Pixel(1, 1) = 0x40336699u;  // alpha 64 below the mask's 100
  f->Apply(b, TFloatRect{0, 0, 20, 20});
  // The lower alpha wins: min(200, 100) = 100, while the pixel with 64 is already below the mask
  // and keeps its own.
  EXPECT_EQ(Alpha(b, 5, 5), 100);
  EXPECT_EQ(Alpha(b, 1, 1), 64);
  f->SetInverse(true);
  f->Apply(b, TFloatRect{0, 0, 20, 20});
  EXPECT_EQ(Alpha(b, 5, 5), 100);  // min(100, 255 - 100)
  EXPECT_EQ(Alpha(b, 1, 1), 64);

  // The list outlives single filters and is compared whole below, so leftovers must go first.
  ClearNoxFailedImages();
  const std::string missing = noxtest::Lib(dir / "none.png");
  f->Image()->SetFileName(missing);
  vx::TBitmap32 c = Layer();
  // Inverse is still on here, and a mask that fails to load must leave the layer alone in this
  // state too.
  f->Apply(c, TFloatRect{0, 0, 20, 20});
  EXPECT_EQ(c.Pixel(5, 5), 0xC8336699u);
  EXPECT_EQ(NoxFailedImages(), std::vector<std::string>{missing});
}

TEST(NoxFilterMask, DocumentsHistoryAndCopies) {
  TNoxPtr<TNoxFilterMask> f(Create<TNoxFilterMask>());
  TNoxXml fresh;
  ASSERT_TRUE(f->Save(fresh));
  EXPECT_FALSE(fresh.Root().HasAttribute("Types"));
  EXPECT_FALSE(fresh.Root().HasAttribute("Inverse"));
  EXPECT_TRUE(fresh.Root().FindNote("TNoxImage"));

  // Both values differ from the ones a new filter has, so they have to be written; the enum goes
  // out as its number.
  f->SetTypes(ft_Post);
  f->SetInverse(true);
  f->Image()->SetFileName("mask.png");
  TNoxXml xml;
  ASSERT_TRUE(f->Save(xml));
  EXPECT_EQ(xml.Root().Attribute("Types"), "1");
  TNoxPtr<TNoxFilterMask> g(Create<TNoxFilterMask>());
  ASSERT_TRUE(g->Load(xml));
  EXPECT_EQ(g->Types(), ft_Post);
  EXPECT_TRUE(g->Inverse());
  EXPECT_EQ(g->Image()->FileName(), "mask.png");

  TNoxXml bare;
  ASSERT_TRUE(bare.LoadFromString("<TNoxFilterMask/>"));
  // g holds ft_Post and an inverted mask from the load before, so this proves that missing
  // attributes reset the values.
  ASSERT_TRUE(g->Load(bare));
  EXPECT_EQ(g->Types(), ft_Pre);
  EXPECT_FALSE(g->Inverse());

  TNoxPtr<TNoxFilterMask> k(Create<TNoxFilterMask>());
  k->Assign(f.get());
  EXPECT_EQ(k->Types(), ft_Post);
  EXPECT_TRUE(k->Inverse());
  EXPECT_EQ(k->Image()->FileName(), "mask.png");

  TNoxHistory history;
  history.SetEnable(true);
  k->History = &history;
  // Leaves only the two changes below to undo, the later one, Types, first.
  history.Clear();
  k->SetInverse(false);
  k->SetTypes(ft_Pre);
  history.Undo();
  EXPECT_EQ(k->Types(), ft_Post);
  history.Undo();
  EXPECT_TRUE(k->Inverse());
}
