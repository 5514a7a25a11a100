// A whole document: a view with two pages, each holding an image, a text,
// a polygon and a curve layer with effects and filters, saved, loaded and
// saved again gives the same bytes and, painted, the same pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "nox/NoxLayerCurve.h"
#include "nox/NoxPage.h"
#include "nox/NoxStartup.h"
#include "nox/NoxView.h"
#include "nox/support/NoxDocumentFakes.h"
#include "nox/support/NoxTestUtil.h"
#include "platform/IEBitmap.h"
#include "platform/OutlineText.h"
#include "platform/PictureFile.h"

using namespace nox;
namespace fs = std::filesystem;

namespace {

const std::string kTestFont = std::string(VELVIX_SOURCE_DIR) + "/tests/data/fonts/OpenSans-Regular.ttf";

// Writes a small picture to disk and returns its path in the form that noxtest::Lib gives, which
// is what the layers receive as file name. Missing folders are created first.
std::string WritePicture(const fs::path& p, int w, int h) {
  vx::TIEBitmap ie(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The bitmap has three bytes per pixel. Each channel runs along one axis, so a flipped or
      // turned picture changes the painted result; at 64 x 48 the largest values are 189, 235 and
      // 200, all within a byte.
      uint8_t* px = ie.ScanLine(y) + 3 * x;
      px[0] = uint8_t(x * 3);
      px[1] = uint8_t(y * 5);
      px[2] = uint8_t(200 - x);
    }
  fs::create_directories(p.parent_path());
  EXPECT_TRUE(vx::WritePictureFile(ie, p));
  return noxtest::Lib(p);
}

// One page with the four layer kinds, each with an effect or a filter on.
void FillPage(TNoxPage* page, int n, const std::string& picture) {
  page->SetLocation({0, 0, 400, 300});

  // Creating a layer with the page as its argument is enough to add it. The order of creation is
  // the order in Layers(), where the test expects the picture at 0 and the curve at 3.
  auto* image = Create<TNoxLayerPicture>(page);
  image->Image()->SetFileName(picture);
  image->SetPosition({20.0 + n * 10, 30, 180, 130});
  // The first page turns the picture by 15 degrees, the second by 30 and flips it too, so the two
  // pages cannot be mistaken for each other.
  image->SetAngle(15.0f * float(n + 1));
  image->SetFlipX(n == 1);
  static_cast<TNoxEffect*>(image->Effects()->Item(3))->SetEnable(true);  // the shadow

  auto* text = Create<TNoxLayerText>(page);
  text->Text()->SetFont("Test Sans");
  // The second page has a line break in its text, so a value of several lines has to survive
  // saving and loading.
  text->Text()->SetText(n == 0 ? "Первая страница" : "Вторая\nстраница");
  text->SetPosition({200, 40, 380, 110});
  text->Fill()->SetSolid(0xFF204080u);
  text->Stroke()->SetEnable(true);
  text->SetTransparent(0.25f);

  auto* polygon = Create<TNoxLayerPolygon>(page);
  polygon->Polygon().Add(0, 0);
  polygon->Polygon().Add(1, 0.25);
  polygon->Polygon().Add(0.5, 1);
  polygon->SetPosition({40, 160, 160, 280});
  polygon->SetAngle(300);
  polygon->Fill()->SetSolid(0xFFC03020u);
  // Effects are reached by position and NoxCast gives null for another class, so the index must
  // stay in step with the order in which a layer creates its effects.
  auto* contour = NoxCast<TNoxEffectConture>(polygon->Effects()->Item(0));
  contour->SetEnable(true);
  contour->SetColor(0xFF00FF00u);

  auto* curve = Create<TNoxLayerCurve>(page);
  // Seven points make two cubic Bezier segments that share the fourth point. The heights repeat 0,
  // 12, 24 on the first page and start at 12 on the second.
  for (int i = 0; i < 7; ++i) curve->Polygon().Add(10.0 * i, 12.0 * ((i + n) % 3));
  curve->SetMode(n == 0 ? lcm_CubicBezier : lcm_CubicSpline);
  curve->Fill()->SetWidth(3);
  curve->SetClient({220, 170, 370, 260});
  auto* glow = NoxCast<TNoxEffectGlow>(curve->Effects()->Item(2));
  glow->SetEnable(true);
  auto* mask = NoxCast<TNoxFilterMask>(curve->Filters()->Item(0));
  mask->SetEnable(true);
  mask->SetTypes(ft_Post);
  mask->Image()->SetFileName(picture);
}

// A page as the program's start-up registers it: a picture, a text taken
// from the view's database, a polygon and a curve of two contours, with
// every filter of the curve on.
void FillDatabasePage(TNoxPage* page, const std::string& picture, float shift) {
  auto* image = Create<TNoxLayerPicture>(page);
  image->Image()->SetFileName(picture);
  image->SetLocation({10 + shift, 10, 90 + shift, 50});
  image->SetFlipX(true);
  // Here the effect is looked up by its class, so this does not depend on its position in the
  // list.
  for (TNoxObject* o : image->Effects()->Items())
    if (auto* s = NoxCast<TNoxEffectShadow>(o)) s->SetEnable(true);

  auto* text = Create<TNoxLayerText>(page);
  text->Text()->SetFont("Test Sans");
  text->Text()->SetText("Привет");
  text->SetLocation({20, 60, 180, 100});
  text->SetAngle(15);
  // The tag matches the "Name" key of the database text that the test gives to the view.
  text->SetDatabaseTag("Name");

  auto* poly = Create<TNoxLayerPolygon>(page);
  poly->Polygon().Add(0, 0);
  poly->Polygon().Add(40, 5);
  poly->Polygon().Add(20, 30.5);
  poly->SetLocation({100, 20, 160, 70});
  poly->Fill()->SetSolid(0xFF2080F0u);
  poly->Stroke()->SetEnable(true);
  poly->SetTransparent(0.25f);
  for (TNoxObject* o : poly->Effects()->Items())
    if (auto* g = NoxCast<TNoxEffectGlow>(o)) g->SetEnable(true);

  auto* curve = Create<TNoxLayerCurve>(page);
  curve->SetLocation({30, 110, 170, 150});
  curve->Polygon().Add(0, 0);
  curve->Polygon().Add(40.5, 30);
  curve->Polygon().Add(90, 5);
  // The points that follow belong to a second contour, so the curve is saved with three points in
  // one and two in the other. The fraction in 40.5 makes the file carry more than whole numbers.
  curve->Polygon().NewLine();
  curve->Polygon().Add(10, 35);
  curve->Polygon().Add(120, 35);
  curve->SetMode(lcm_CubicSpline);
  for (TNoxObject* o : curve->Filters()->Items()) static_cast<TNoxFilter*>(o)->SetEnable(true);
  page->Fill()->SetSolid(0xFFF0E0D0u);
}

// Equal texts; on a difference only the lines around its first place.
void ExpectSameText(const std::string& a, const std::string& b) {
  if (a == b) return;
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // The excerpt starts up to 300 characters before the difference: at 1000 it covers 700 to 1199.
  // If one text is the beginning of the other, the position is the shorter length, so the start is
  // still valid for both.
  const size_t from = i > 300 ? i - 300 : 0;
  ADD_FAILURE() << "documents differ at " << i << "\n--- got:\n"
                << a.substr(from, 500) << "\n--- expected:\n"
                << b.substr(from, 500);
}

// The page must be selected before painting. The result is returned by value because the view has
// one buffer, which the next page would overwrite.
vx::TBitmap32 Painted(TNoxView& view, int page) {
  view.SelectPage(NoxCast<TNoxPage>(view.Pages()->Item(page)), false);
  view.Paint(view.Buffer(), pf_Bitmap);
  return view.Buffer();
}

}  // namespace

TEST(NoxDocument, TwoPagesRoundTripToTheByteAndThePixel) {
  noxtest::RegisterDocumentClasses();
  ASSERT_TRUE(vx::RegisterFontFile("Test Sans", kTestFont));
  const fs::path dir = noxtest::ScratchDir();
  // Declared before both views, this scope ends only after they are destroyed, so the roots stay
  // in force for every save, load and paint of the test.
  noxtest::RootsScope roots(noxtest::Lib(dir) + "\\", "");
  const std::string picture = WritePicture(dir / "picture.png", 64, 48);

  TNoxPtr<TNoxView> view(Create<TNoxView>());
  view->Resize(320, 240);
  for (int n = 0; n < 2; ++n) FillPage(Create<TNoxPage>(view.get()), n, picture);
  ASSERT_EQ(view->Pages()->Count(), 2);
  const vx::TBitmap32 first = Painted(*view, 0), second = Painted(*view, 1);
  const std::string saved = view->SaveToString();

  TNoxPtr<TNoxView> back(Create<TNoxView>());
  // The size is not left to the document: both views get the same one so that their buffers can be
  // compared.
  back->Resize(320, 240);
  ASSERT_TRUE(back->LoadFromString(saved));
  ASSERT_EQ(back->Pages()->Count(), 2);
  auto* page = NoxCast<TNoxPage>(back->Pages()->Item(1));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->Layers()->Count(), 4);
  EXPECT_TRUE(NoxCast<TNoxLayerPicture>(page->Layers()->Item(0)));
  EXPECT_TRUE(NoxCast<TNoxLayerCurve>(page->Layers()->Item(3)));
  // The copy is saved here before it has been painted and once more at the end, so painting must
  // not change what is saved.
  ExpectSameText(back->SaveToString(), saved);

  const vx::TBitmap32 firstBack = Painted(*back, 0), secondBack = Painted(*back, 1);
  for (const auto& [a, b] : {std::pair{&first, &firstBack}, std::pair{&second, &secondBack}}) {
    ASSERT_TRUE(a->SameSize(*b));
    int differ = 0;
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) differ += a->Pixel(x, y) != b->Pixel(x, y);
    EXPECT_EQ(differ, 0);
  }
  // The pages were drawn with their layers, not blank.
  int coloured = 0;
  // Two blank pages would also be equal, so pixels that are not white are counted, with alpha
  // masked out.
  for (int y = 0; y < first.Height(); ++y)
    for (int x = 0; x < first.Width(); ++x) coloured += (first.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(coloured, 2000);
  ExpectSameText(back->SaveToString(), saved);
}

TEST(NoxDocument, StartedDocumentWithDatabaseRoundTripsToTheSameBytesAndPixels) {
  startup();
  ASSERT_TRUE(vx::RegisterFontFile("Test Sans", kTestFont));
  const fs::path dir = noxtest::ScratchDir();
  noxtest::RootsScope roots(noxtest::Lib(dir) + "\\", "");
  const std::string picture = WritePicture(dir / "pic.png", 32, 16);

  TNoxPtr<TNoxView> view(Create<TNoxView>());
  view->Resize(240, 180);
  view->SetDatabaseText("Name=Anna\r\n");
  view->Format()->SetSize({200, 160});
  for (int i = 0; i < 2; ++i) FillDatabasePage(Create<TNoxPage>(view.get()), picture, float(i) * 5);
  view->SelectPage(static_cast<TNoxPage*>(view->Pages()->Item(0)), false);
  const std::string first = view->SaveToString();
  ASSERT_FALSE(first.empty());
  // Two equal but incomplete documents would pass the comparison below, so the saved text is first
  // searched for the layers, an effect, a filter and the database.
  for (const char* part : {"TNoxLayerPicture", "TNoxLayerText", "TNoxLayerPolygon", "TNoxLayerCurve",
                           "TNoxEffectShadow", "TNoxFilterMask", "Database="})
    EXPECT_NE(first.find(part), std::string::npos) << part;

  TNoxPtr<TNoxView> back(Create<TNoxView>());
  back->Resize(240, 180);
  ASSERT_TRUE(back->LoadFromString(first));
  ExpectSameText(back->SaveToString(), first);
  ASSERT_EQ(back->Pages()->Count(), 2);
  EXPECT_EQ(NoxCast<TNoxPage>(back->Pages()->Item(1))->Layers()->Count(), 4);

  // Both pages painted, page by page, give the same pixels.
  for (int i = 0; i < 2; ++i) {
    view->SelectPage(static_cast<TNoxPage*>(view->Pages()->Item(i)), false);
    back->SelectPage(static_cast<TNoxPage*>(back->Pages()->Item(i)), false);
    // Paint is not called here: the buffer is read right after the selection, so SelectPage itself
    // has to draw the page.
    const vx::TBitmap32& a = view->Buffer();
    const vx::TBitmap32& b = back->Buffer();
    ASSERT_TRUE(a.SameSize(b));
    // The page is drawn with its layers: more than the fill and the ground.
    std::set<vx::TColor32> colours(a.Bits(), a.Bits() + a.PixelCount());
    EXPECT_GT(colours.size(), 20u) << "page " << i;
    // Four bytes per pixel are compared, alpha included. The size check above must come first,
    // since the length is taken from one bitmap only.
    EXPECT_EQ(0, std::memcmp(a.Bits(), b.Bits(), a.PixelCount() * 4)) << "page " << i;
  }
}
