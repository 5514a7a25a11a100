// The main window's frames and clipart pages: their rules as tables, then
// the window itself: adding a frame and clipart (button, double click,
// drag and drop from the gallery), selecting, moving and resizing with the
// mouse, the clipart options, the delete questions and the clear button,
// and the layer positions kept when the photo is replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QStyle>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "platform/PixelFilters.h"
#include "platform/support/MetafileWriter.h"
#include "shell/ClipartRules.h"
#include "shell/DragDropForm.h"
#include "shell/Gallery.h"
#include "shell/GalleryRules.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowLayers.h"
#include "shell/MainWindowReplacePhoto.h"
#include "shell/MainWindowRules.h"
#include "shell/MessageDialog.h"
#include "shell/PreviewLayers.h"
#include "shell/TextPage.h"
#include "shell/ThumbnailGrid.h"
#include "support/MainWindowFixture.h"
#include "support/TestApp.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// --- rules ---------------------------------------------------------------------------------------

TEST(LayerPagesRules, ClearButtonByPage) {
  // Each page appears in two rows: one with its own flag set and the rest clear, one the other way
  // round. A rule that looked at another page's flag would fail one of the two.
  struct Case {
    int page;
    bool fx, frame, text, clip;
    // Caption, image index and whether the button is enabled. The caption and image must hold even
    // while the button is disabled, so both rows of a page repeat them.
    TClearButtonState want;
  };
  const Case cases[] = {
      {pgEffects, true, false, false, false, {"Сбросить все эффекты", 7, true}},
      {pgEffects, false, true, true, true, {"Сбросить все эффекты", 7, false}},
      {pgBorders, true, false, true, true, {"Удалить рамку", 14, false}},
      {pgBorders, false, true, false, false, {"Удалить рамку", 14, true}},
      {pgText, true, true, false, true, {"Удалить весь текст", 14, false}},
      {pgText, false, false, true, false, {"Удалить весь текст", 14, true}},
      {pgClipart, true, true, true, false, {"Удалить весь клипарт", 14, false}},
      {pgClipart, false, false, false, true, {"Удалить весь клипарт", 14, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClearButtonState(c.page, c.fx, c.frame, c.text, c.clip), c.want) << c.page << c.fx << c.frame;
}

TEST(LayerPagesRules, ClipartCategoryNamesAreExact) {
  // The match is exact: "13 misc" differs from "13 Misc" only in case and " 01 Winter" by one
  // leading space, and both come back unchanged. So a folder the table doesn't know is shown under
  // its own name, and an empty name stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"ALL", "Все"},           {"01 Winter", "Зима, Новый год"}, {"07 Flowers", "Цветы"},
      {"13 Misc", "Разные"},    {"13 misc", "13 misc"},           {"14 Space", "14 Space"},
      {" 01 Winter", " 01 Winter"}, {"", ""},
  };
  for (const auto& [folder, name] : cases) EXPECT_EQ(GetClipartCategoryName(folder), name) << folder;
}

// The box takes 0.2 of each side of the preview, so 1000 x 500 gives 200 x 100. With no pointer
// position its centre is (500, 250), which makes (400, 200, 600, 300); with a pointer at (300,
// 100) the same box is put around that point.
TEST(LayerPagesRules, AddClipartBoxIsAFifthOfThePreviewCentredOrAtThePointer) {
  struct Case {
    int W, H, x, y;
    TRect want;
  };
  // The odd sizes pin down the rounding. Left is 50 - 33 = 17 and right is left plus the full 67,
  // so 84; adding the halved 33 to the centre instead would lose a pixel of width.
  const Case cases[] = {
      {1000, 500, 0, 0, {400, 200, 600, 300}},
      {1000, 500, 300, 100, {200, 50, 400, 150}},
      // A drop on column 0 or row 0 is centred, as the add button does.
      {1000, 500, 0, 100, {400, 200, 600, 300}},
      {1000, 500, 300, 0, {400, 200, 600, 300}},
      // round(0.2 x 333) = 67, 67 div 2 = 33.
      {333, 101, 50, 50, {17, 40, 84, 60}},
      {333, 101, 0, 0, {133, 40, 200, 60}},
  };
  for (const Case& c : cases) EXPECT_EQ(AddClipartTargetBox(c.W, c.H, c.x, c.y), c.want) << c.W << " " << c.x;
  // The picture's aspect fitted and centred into the box.
  EXPECT_EQ(FitPictureToBox({400, 200, 600, 300}, 100, 100), (TRect{450, 200, 550, 300}));
  // A 4:1 picture in a 200 x 100 box is limited by the width: it becomes 200 x 50, and the 50 rows
  // left over are split evenly, giving 225 to 275.
  EXPECT_EQ(FitPictureToBox({400, 200, 600, 300}, 400, 100), (TRect{400, 225, 600, 275}));
  // A picture without a size has no aspect to keep, so the box is returned as it is and nothing is
  // divided by zero.
  EXPECT_EQ(FitPictureToBox({400, 200, 600, 300}, 0, 0), (TRect{400, 200, 600, 300}));
}

// With Ctrl held, the distance from the dragged edge to the old centre becomes the new half size,
// and the opposite edge mirrors it. An axis the handle doesn't touch keeps its old extent.
TEST(LayerPagesRules, CtrlResizeKeepsTheCentre) {
  const TFloatRect o{100, 100, 200, 150};  // 100 x 50, centre (150, 125)
  struct Case {
    TRBDragState state;
    TFloatRect moved;
    TFloatRect want;
  };
  // Traced for dsSizeTL: the left edge at 110 is 40 from the centre 150, so the right edge goes to
  // 190; the top at 90 is 35 from 125, so the bottom goes to 160.
  const Case cases[] = {
      // The right handle dragged 10 pixels: 120 wide about the same centre.
      {dsSizeR, {100, 100, 210, 150}, {90, 100, 210, 150}},
      {dsSizeL, {80, 100, 200, 150}, {80, 100, 220, 150}},
      {dsSizeB, {100, 100, 200, 170}, {100, 80, 200, 170}},
      {dsSizeTL, {110, 90, 200, 150}, {110, 90, 190, 160}},
      // Each half size at least 2: dragged past the centre.
      {dsSizeR, {100, 100, 120, 150}, {148, 100, 152, 150}},
      {dsSizeBR, {100, 100, 100, 100}, {148, 123, 152, 127}},
      // A move is left as it is.
      {dsMove, {110, 110, 210, 160}, {110, 110, 210, 160}},
  };
  for (const Case& c : cases) {
    const TFloatRect r = CtrlResizeAboutCentre(o, c.moved, c.state);
    // The drag state is printed as a number so that a failing row can be found in the table.
    EXPECT_EQ(r, c.want) << int(c.state);
  }
  // Exact halves go to the even neighbour: 10.5 becomes 10 while 11.5 becomes 12. The other two
  // values lie on either side of a half and round normally.
  EXPECT_EQ(RoundLocation({10.5, 11.5, 20.49, 20.51}), (TFloatRect{10, 12, 20, 21}));
}

// A layer's place is stored as fractions of the preview's width and height, then turned back into
// pixels for the new preview. The resulting box is only a limit: the layer's own picture is fitted
// into it, so a changed photo shape doesn't distort the clipart.
TEST(LayerPagesRules, LayerPositionsFollowTheRebuiltPreview) {
  const TFloatRect f = LayerFraction({600, 400, 900, 600}, 1200, 800);
  EXPECT_EQ(f, (TFloatRect{0.5, 0.5, 0.75, 0.75}));
  // 1200 x 800 cropped to 600 x 800: fitted into (300, 400, 450, 600).
  EXPECT_EQ(RestoreLayerLocation(f, 600, 800, 150, 200), (TFloatRect{300, 400, 450, 600}));
  // The box is 150 x 200. A 300 x 200 picture is limited by its width and becomes 150 x 100,
  // centred from 450 to 550; the 100 x 400 picture below is limited by its height and becomes 50 x
  // 200.
  EXPECT_EQ(RestoreLayerLocation(f, 600, 800, 300, 200), (TFloatRect{300, 450, 450, 550}));
  EXPECT_EQ(RestoreLayerLocation(f, 600, 800, 100, 400), (TFloatRect{350, 400, 400, 600}));
  // A preview without a width can't give fractions, so the result is an empty rectangle instead of
  // a division by zero.
  EXPECT_EQ(LayerFraction({1, 2, 3, 4}, 0, 800), TFloatRect{});
}

TEST(LayerPagesRules, SelectByTypeFindsClipartOnly) {
  // The flag says whether the layer is a clipart, the number is its tag. Tag 2 occurs twice and
  // tag 1 only on text layers, so the calls below can tell first from last and a wrong kind from a
  // missing tag.
  const std::vector<TLayerKindTag> layers = {{false, 1}, {true, 2}, {true, 7}, {false, 1}, {true, 2}};
  // Tag -1 accepts any tag. The last argument picks the end to search from: true returns the last
  // match, index 4, and false the first, index 1.
  EXPECT_EQ(SelectByTypeIndex(layers, TLayersTypes::tlPicture, -1, true), 4);
  EXPECT_EQ(SelectByTypeIndex(layers, TLayersTypes::tlPicture, -1, false), 1);
  EXPECT_EQ(SelectByTypeIndex(layers, TLayersTypes::tlPicture, 7, false), 2);
  EXPECT_EQ(SelectByTypeIndex(layers, TLayersTypes::tlPicture, 1, false), -1);  // text layers never
  // Asking for text finds nothing even though the list holds two text layers.
  EXPECT_EQ(SelectByTypeIndex(layers, TLayersTypes::tlText, -1, true), -1);
  EXPECT_EQ(SelectByTypeIndex({{false, 1}}, TLayersTypes::tlPicture, -1, true), -1);
}

TEST(LayerPagesRules, MetafileSizeDragThresholdAndBottomMargins) {
  // The width is one and a half times the first argument, and the height follows from the
  // picture's own proportions: 150 x 100 / 200 = 75.
  EXPECT_EQ(ClipartMetafileSize(100, 200, 100), (TPoint{150, 75}));
  // The height comes from the width after rounding: 50 x 7 / 3 = 116.7, so 117. Taken from the
  // unrounded 49.5 it would be 115.5 and miss the expected value.
  EXPECT_EQ(ClipartMetafileSize(33, 3, 7), (TPoint{50, 117}));  // round(49.5) = 50 (halves to even)
  // Each side is at least 1, even when the picture reports no size, so a bitmap can still be made
  // from the result.
  EXPECT_EQ(ClipartMetafileSize(0.2, 0, 0), (TPoint{1, 1}));
  EXPECT_TRUE(IsClipartMetafile("/a/b/Star.wmf"));
  EXPECT_TRUE(IsClipartMetafile("C:\\x\\STAR.WMF"));
  EXPECT_FALSE(IsClipartMetafile("/a/star.emf"));
  // The name must end in the extension with its dot; a file merely called "wmf" doesn't count.
  EXPECT_FALSE(IsClipartMetafile("/a/wmf"));
  // Each axis is judged alone and must exceed 3 pixels. This move is 3 across and 3 up, about 4.2
  // along the diagonal, and still isn't a drag.
  EXPECT_FALSE(GalleryDragStarted({10, 10}, {13, 7}));
  EXPECT_TRUE(GalleryDragStarted({10, 10}, {14, 10}));
  EXPECT_TRUE(GalleryDragStarted({10, 10}, {10, 6}));
  const TRect r{100, 50, 300, 150};
  EXPECT_TRUE(ReleaseInside(r, {100, 50}));
  EXPECT_TRUE(ReleaseInside(r, {300, 150}));  // edges included
  EXPECT_FALSE(ReleaseInside(r, {301, 100}));
  EXPECT_FALSE(ReleaseInside(r, {200, 49}));
  // Space left beside the bottom centre panel is shared between its two sides. When the parent is
  // too narrow the margin stops at 0 rather than going negative.
  EXPECT_EQ(BottomCentreMargin(1185), 300);
  EXPECT_EQ(BottomCentreMargin(586), 0);
  EXPECT_EQ(BottomCentreMargin(400), 0);
}

TEST(LayerPagesRules, FolderWalkSkipsLinksAndStopsAtTheDepthBound) {
  const fs::path root = fs::path(VELVIX_TEST_TMP) / "layerpages-walk";
  // Folders and links from an earlier run are removed first; creating a link whose name is already
  // taken would throw.
  fs::remove_all(root);
  fs::path deep = root;
  // The chain is four levels deeper than the bound, each level with a picture of its own, so a
  // walk that went too far would show up in the count.
  for (int i = 0; i < kMaxClipartDepth + 4; ++i) {
    deep /= "d";
    fs::create_directories(deep);
    std::ofstream(deep / "p.png") << "x";
  }
  fs::create_directories(root / "b");
  std::ofstream(root / "b" / "q.png") << "x";
  std::ofstream(root / "top.png") << "x";
  // Following this link would list q.png a second time. The one below points back to the root, so
  // following it would send the walk round in a circle until the depth bound stopped it.
  fs::create_directory_symlink(root / "b", root / "link");
  fs::create_directory_symlink(root, root / "b" / "loop");
  const std::vector<std::string> all = CollectPictureFiles(root.string(), true);
  // top.png, q.png once (neither link is followed), and one p.png for each
  // of the kMaxClipartDepth levels walked.
  EXPECT_EQ(all.size(), size_t(2 + kMaxClipartDepth));
  // The files of a folder come before those of its subfolders; in plain path order "b/q.png" would
  // be first.
  EXPECT_EQ(fs::path(all.front()).filename(), "top.png");
  EXPECT_EQ(CollectPictureFiles(root.string(), false).size(), 1u);
  // Categories are the direct subfolders only, in sorted order. The nested "d" folders and the
  // link to "b" are left out.
  const std::vector<std::string> cats = ClipartCategoryFolders(root.string());
  EXPECT_EQ(cats, (std::vector<std::string>{"b", "d"}));
  // A missing folder gives an empty list and no exception, so a program folder without clipart can
  // still be scanned.
  EXPECT_TRUE(CollectPictureFiles((root / "missing").string(), true).empty());
}

TEST(DragOverlay, GreenIsSeeThroughAndAPressHidesIt) {
  testsupport::OwnedTestApp(false);
  // One pixel for each case: the key green, a green one step off, an ordinary colour, and the key
  // green at half alpha.
  QImage img(4, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, 0xFF00FF00);
  img.setPixel(1, 0, 0xFF00FE00);
  img.setPixel(2, 0, 0xFF112233);
  img.setPixel(3, 0, 0x8000FF00);
  const QImage out = KeyOutTransparentColor(img);
  EXPECT_EQ(out.pixel(0, 0), 0u);
  // One step away from the key is enough to stay opaque: the match has no tolerance, so a
  // thumbnail's own near greens survive.
  EXPECT_EQ(out.pixel(1, 0), 0xFF00FE00u);
  EXPECT_EQ(out.pixel(2, 0), 0xFF112233u);
  // The key is compared by colour without alpha, so half transparent green disappears as well.
  EXPECT_EQ(qAlpha(out.pixel(3, 0)), 0);
  TDragDropForm f;
  EXPECT_EQ(f.size(), QSize(121, 121));
  // The opacity is compared with a small tolerance because the platform may store it in coarser
  // steps than a double.
  EXPECT_NEAR(f.windowOpacity(), 125 / 255.0, 0.01);
  bool told = false;
  f.OnClosedByClick = [&] { told = true; };
  f.show();
  QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(told);
}

// --- the window ----------------------------------------------------------------------------------

TBitmap32 Solid(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// A frame picture: an opaque band of `border` pixels, transparent inside.
TBitmap32 FramePicture(int w, int h, int border, TColor32 c) {
  TBitmap32 b(w, h);
  // Everything starts fully transparent and only the band is written, so the photo shows through
  // the middle once the frame is stretched over it.
  b.Clear(0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < border || y < border || x >= w - border || y >= h - border) b.Pixel(x, y) = c;
  return b;
}

// Builds a small program folder with two frames and four clipart files, then drives the real
// window with simulated mouse and key input. Tests call Start() first, because the helpers below
// it reach the pages and the preview through the window. They compare History() before and after
// an action to see whether it was recorded, and read the questions and errors shown from
// `messages`, with `answer` as the reply.
class LayerPages : public testsupport::TMainWindowTest {
 protected:
  LayerPages() : TMainWindowTest("layerpages", true) {}
  void SetUp() override {
    TMainWindowTest::SetUp();
    fs::create_directories(prog / "Data/Borders");
    fs::create_directories(prog / "Data/Clipart/01 Winter");
    fs::create_directories(prog / "Data/Clipart/03 Animals");
    // The two frames differ in colour, so one pixel near the corner tells which is shown. The 10
    // pixel band of a 200 wide frame becomes 20 pixels on the 400 wide preview, so pixel (2, 2)
    // lies well inside it.
    Save(FramePicture(200, 120, 10, 0xFFFF0000), prog / "Data/Borders/frame_a.png");
    Save(FramePicture(200, 120, 20, 0xFF0000FF), prog / "Data/Borders/frame_b.png");
    // A 2:1 clipart picture, opaque green on the left, half transparent on the right.
    TBitmap32 clip(40, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) clip.Pixel(x, y) = x < 20 ? 0xFF20C040 : 0x80C02040;
    Save(clip, prog / "Data/Clipart/01 Winter/sled.png");
    Save(Solid(30, 30, 0xFF3060F0), prog / "Data/Clipart/03 Animals/paw.png");
    // The extension gets this file into the gallery, but its content can't be decoded, so the
    // failure comes only when it is added.
    std::ofstream(prog / "Data/Clipart/03 Animals/broken.png") << "not a picture";
    vxtest::WmfWriter wmf;
    wmf.Rec(0x020B, {0, 0});                    // window origin
    wmf.Rec(0x020C, {100, 200});                // window extent (y, x)
    wmf.Rec(0x02FC, {0, 0x00FF, 0x0000, 0});    // red solid brush
    // Selects object 0, the brush just created, so that the rectangle is filled with the red the
    // metafile test looks for.
    wmf.Rec(0x012D, {0});
    wmf.Rec(0x041B, {100, 200, 0, 0});          // rectangle
    // A size of 200 x 100 gives the metafile the 2:1 shape on which its expected location and
    // bitmap size rest.
    const std::vector<uint8_t> bytes = wmf.Build(200, 100, 96);
    std::ofstream(prog / "Data/Clipart/03 Animals/sign.wmf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    TBitmap32 p(400, 200);
    // Red follows x / 2 and green follows y, both at most 199 and so within a byte. A preview that
    // was shifted or flipped would therefore differ from the plain one at the sampled pixels.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) p.Pixel(x, y) = 0xFF000000u | uint32_t(x / 2) << 16 | uint32_t(y) << 8 | 0x40;
    SavePhoto(p, "photo.png");
  }
  // The bitmap is taken by value because saving needs a non-const pointer and some callers pass a
  // temporary. A failed assertion leaves only this function, not SetUp.
  static void Save(TBitmap32 b, const fs::path& p) { ASSERT_TRUE(SaveBitmap32ToFile(&b, p.string())); }
  // A preview box of 400 x 708: the 400 x 200 photo is shown at its size.
  TMainWindow& Start() { return ShowWindow(QSize(760, 800)); }
  TLayerPages& P() { return w->LayerPages(); }
  // The view menu's page item.
  QAction* ViewItem(int page) {
    // Page numbers start at 0 and the menu items' names at 1, so page 0 is looked up as
    // MenuItemView1.
    auto* a = w->findChild<QAction*>(QStringLiteral("MenuItemView%1").arg(page + 1));
    EXPECT_NE(a, nullptr);
    return a;
  }
  TImage32View& View() { return *w->ImagePreview(); }
  // The result is rounded to a whole control pixel, as real mouse positions are. Tests that
  // measure a move therefore work from the difference of two such points, not from the bitmap
  // distance they asked for.
  QPoint ToControl(double x, double y) { return View().BitmapToControl(QPointF(x, y)).toPoint(); }
  // Collects the clipart layers from bottom to top, so the newest is last. The cast skips text
  // layers and the selection band. The pointers belong to the window and are stale once a layer is
  // deleted or undone.
  std::vector<TPicturesLayer*> Cliparts() {
    std::vector<TPicturesLayer*> out;
    for (int i = 0; i < View().Layers().Count(); ++i)
      if (auto* p = dynamic_cast<TPicturesLayer*>(View().Layers().Items(i))) out.push_back(p);
    return out;
  }
  // Looks only through the category now shown, compares file names without their folder, and
  // selects the first match. Returns -1 and leaves the selection alone when the name isn't there,
  // which is why callers assert on the result.
  int SelectClipart(const std::string& name) {
    TThumbnailGrid* g = P().ImageEnMViewClipart;
    for (int i = 0; i < g->Count(); ++i)
      if (fs::path(g->Item(i).FileName.toStdString()).filename() == name) {
        g->SetSelectedIndex(i);
        return i;
      }
    return -1;
  }
  size_t History() const { return size_t(w->Document().History.Count()); }

};

TEST_F(LayerPages, PageButtonsSwitchPagesAndTheClearButton) {
  Start();
  EXPECT_EQ(P().PageButtons[0]->text(), "ЭФФЕКТЫ");
  EXPECT_EQ(P().PageButtons[3]->text(), "КЛИПАРТ");
  EXPECT_EQ(P().BtnClearAllEffects->text(), "Сбросить все эффекты");
  EXPECT_FALSE(P().BtnClearAllEffects->isEnabled());  // no effect yet
  QTest::mouseClick(P().PageButtons[pgBorders], Qt::LeftButton);
  EXPECT_EQ(w->ActivePage(), pgBorders);
  EXPECT_TRUE(P().PageButtons[pgBorders]->isChecked());
  EXPECT_FALSE(P().PageButtons[pgEffects]->isChecked());
  EXPECT_TRUE(ViewItem(pgBorders)->isChecked());
  EXPECT_EQ(P().BtnClearAllEffects->text(), "Удалить рамку");
  EXPECT_EQ(P().BtnClearAllEffects->property("imageIndex").toInt(), 14);
  EXPECT_FALSE(w->StrengthPanel()->isVisible());
  ViewItem(pgText)->trigger();
  EXPECT_EQ(w->ActivePage(), pgText);
  EXPECT_EQ(P().BtnClearAllEffects->text(), "Удалить весь текст");
  ViewItem(pgEffects)->trigger();
  EXPECT_TRUE(w->StrengthPanel()->isVisible());
  EXPECT_FALSE(P().BottomCentre->isVisible());
  // The bottom centre panel is centred by its margins.
  ViewItem(pgClipart)->trigger();
  QWidget* bottom = P().BottomCentre->parentWidget();
  // The expected position comes from the parent's actual width, so the check holds whatever width
  // the layout gives it.
  EXPECT_EQ(P().BottomCentre->x(), BottomCentreMargin(bottom->width()));
  // The galleries lay out by the gallery rule.
  TThumbnailGrid* g = P().ImageEnMViewClipart;
  // The scroll bar's width depends on the widget style, so it is asked for here rather than
  // assumed.
  const int bar = g->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (TThumbnailGrid* grid : {g, P().ImageEnMViewBorders, w->BrowserImages()->Grid()}) {
    const TThumbnailGridLayout want = ThumbnailGridLayout(grid->width(), bar, grid->CellSize().width());
    EXPECT_EQ(grid->HorizontalBorder(), want.HorizontalBorder) << grid->objectName().toStdString();
    EXPECT_EQ(grid->GridWidth(), want.Columns);
  }
}

TEST_F(LayerPages, FrameIsAddedShownAndDeletedWithItsQuestion) {
  Start();
  TThumbnailGrid* frames = P().ImageEnMViewBorders;
  ASSERT_EQ(frames->Count(), 2);
  // A copy of the preview before any frame, kept to show that the middle is untouched and that
  // deleting the frame brings the old picture back.
  const TBitmap32 plain = View().Bitmap();
  const size_t h0 = History();
  // No item chosen: nothing happens and nothing is recorded.
  frames->ClearSelection();
  w->BtnAddFrameClick();
  EXPECT_TRUE(w->Document().Effects.BorderImagePath.empty());
  EXPECT_EQ(History(), h0);
  frames->SetSelectedIndex(1);
  QTest::mouseClick(P().BtnAddFrame, Qt::LeftButton);
  // The preview must have finished rebuilding before its pixels are read, or the old picture could
  // be compared.
  w->WaitPreviewIdle();
  EXPECT_EQ(fs::path(w->Document().Effects.BorderImagePath).filename(), "frame_b.png");
  EXPECT_EQ(History(), h0 + 1);
  EXPECT_TRUE(w->Document().ImageModifyed);
  EXPECT_TRUE(P().BtnDeleteFrame->isEnabled());
  // The frame is stretched over the preview: its blue band at the edge.
  EXPECT_EQ(View().Bitmap().Pixel(2, 2), 0xFF0000FFu);
  // The point (200, 100) is the middle of the preview, inside the frame's transparent part.
  EXPECT_EQ(View().Bitmap().Pixel(200, 100), plain.Pixel(200, 100));
  // The same frame again changes nothing.
  w->BtnAddFrameClick();
  EXPECT_EQ(History(), h0 + 1);
  // Double click takes the other one.
  w->ButtonPageViewClick(pgBorders);
  // Lets pending layout events run after the page switch, so that the cell rectangle used for the
  // click is the current one.
  QCoreApplication::processEvents();
  QTest::mouseDClick(frames->viewport(), Qt::LeftButton, {}, frames->CellRect(0).center());
  w->WaitPreviewIdle();
  EXPECT_EQ(fs::path(w->Document().Effects.BorderImagePath).filename(), "frame_a.png");
  EXPECT_EQ(History(), h0 + 2);
  EXPECT_EQ(View().Bitmap().Pixel(2, 2), 0xFFFF0000u);
  EXPECT_TRUE(P().BtnClearAllEffects->isEnabled());
  // "No" keeps it and records nothing.
  answer = IDNO;
  QTest::mouseClick(P().BtnDeleteFrame, Qt::LeftButton);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.back(), "Вы хотите удалить рамку?");
  EXPECT_FALSE(w->Document().Effects.BorderImagePath.empty());
  EXPECT_EQ(History(), h0 + 2);
  answer = IDYES;
  QTest::mouseClick(P().BtnDeleteFrame, Qt::LeftButton);
  EXPECT_TRUE(w->Document().Effects.BorderImagePath.empty());
  EXPECT_EQ(History(), h0 + 3);
  EXPECT_FALSE(P().BtnDeleteFrame->isEnabled());
  EXPECT_FALSE(P().BtnClearAllEffects->isEnabled());
  // Samples one pixel in 49, enough to catch a leftover band, and stops at the first difference.
  for (int y = 0; y < plain.Height(); y += 7)
    for (int x = 0; x < plain.Width(); x += 7) ASSERT_EQ(View().Bitmap().Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
}

TEST_F(LayerPages, ClipartCategoriesAndAddingByButton) {
  Start();
  // The list holds the raw folder names, with "ALL" in front. Only the button and the menu show
  // translated names.
  EXPECT_EQ(P().CategoryList, (std::vector<std::string>{"ALL", "01 Winter", "03 Animals"}));
  EXPECT_EQ(P().BtnClipartCategoryList->text(), "Все");
  const QList<QAction*> items = P().PopupMenuClipartCategoryes->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[1]->text(), "Зима, Новый год");
  // The item's name ends in its index in the category list, here 2 for "03 Animals".
  EXPECT_EQ(items[2]->objectName(), "NewItemClipart2");
  // One picture from the first folder and three from the second. The unreadable file and the
  // metafile are counted too.
  EXPECT_EQ(P().ImageEnMViewClipart->Count(), 4);  // every picture of every category
  QTest::mouseClick(P().BtnBackClipartCat, Qt::LeftButton);  // wraps to the last
  EXPECT_EQ(P().BtnClipartCategoryList->text(), "Животные");
  EXPECT_EQ(P().ImageEnMViewClipart->Count(), 3);
  QTest::mouseClick(P().BtnNextClipartCat, Qt::LeftButton);  // and back to "ALL"
  EXPECT_EQ(P().BtnClipartCategoryList->text(), "Все");
  // Changing the category selects its first picture, so the add button has something to work with
  // straight away.
  EXPECT_EQ(P().ImageEnMViewClipart->SelectedIndex(), 0);

  const size_t h0 = History();
  ASSERT_GE(SelectClipart("sled.png"), 0);
  QTest::mouseClick(P().BtnAddClipart, Qt::LeftButton);
  ASSERT_EQ(Cliparts().size(), 1u);
  TPicturesLayer* c = Cliparts()[0];
  EXPECT_EQ(c->Tag, 2);
  EXPECT_TRUE(c->AspectProp);
  EXPECT_EQ(c->Bitmap.MasterAlpha, 255);
  EXPECT_EQ(c->Bitmap.Resampler, TResamplerKind::rkLinear);
  // Column 30 is in the half transparent right half of the picture. An import that flattened or
  // premultiplied the alpha would change this value.
  EXPECT_EQ(c->Bitmap.Pixel(30, 5), 0x80C02040u);  // the picture's alpha kept
  // 0.2 of the 400 x 200 preview, centred: (160, 80, 240, 120); the 2:1
  // picture fills it.
  EXPECT_EQ(View().Bitmap().Width(), 400);
  EXPECT_EQ(c->Location(), (TFloatRect{160, 80, 240, 120}));
  EXPECT_EQ(w->Selection(), c);
  ASSERT_NE(w->RBLayer(), nullptr);
  EXPECT_EQ(w->RBLayer()->ChildLayer(), c);
  EXPECT_EQ(w->ActivePage(), pgClipart);
  EXPECT_TRUE(P().BtnDelClipartLayer->isEnabled());
  EXPECT_TRUE(P().KeepAsp->isEnabled());
  EXPECT_TRUE(P().BtnClearAllEffects->isEnabled());
  EXPECT_EQ(P().BtnClearAllEffects->text(), "Удалить весь клипарт");
  EXPECT_EQ(History(), h0 + 1);
  // The clipart is drawn smoothly stretched over the preview.
  const TBitmap32& buf = View().ComposeBuffer();
  // The clipart covers 160 to 240 and its opaque half ends at 200, so x = 170 shows the clipart's
  // colour with no photo mixed in.
  const QPoint in = ToControl(170, 100);
  EXPECT_EQ(buf.Pixel(in.x(), in.y()) & 0xFFFFFF, 0x20C040u);

  // A picture that cannot be read is refused with the reason and adds nothing.
  QTest::mouseClick(P().BtnBackClipartCat, Qt::LeftButton);
  ASSERT_GE(SelectClipart("broken.png"), 0);
  // Cleared so that the count below covers this attempt alone.
  messages.clear();
  w->AddClipart(0, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Invalid image format");
  EXPECT_EQ(Cliparts().size(), 1u);
  EXPECT_EQ(History(), h0 + 1);
}

TEST_F(LayerPages, MetafileClipartIsDrawnAtOneAndAHalfTimesItsWidth) {
  Start();
  ASSERT_GE(SelectClipart("sign.wmf"), 0);
  w->AddClipart(100, 50);
  ASSERT_EQ(Cliparts().size(), 1u);
  TPicturesLayer* c = Cliparts()[0];
  // Box (60, 30, 140, 70) for the 2:1 picture: 80 wide, drawn 120 x 60.
  EXPECT_EQ(c->Location(), (TFloatRect{60, 30, 140, 70}));
  EXPECT_EQ(c->Bitmap.Width(), 120);
  EXPECT_EQ(c->Bitmap.Height(), 60);
  // The middle of the drawn metafile must be red, which shows that its records were played and not
  // just a blank bitmap sized.
  EXPECT_EQ(c->Bitmap.Pixel(60, 30) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(LayerPages, DraggingFromTheGalleryDropsWhereReleased) {
  Start();
  w->ButtonPageViewClick(pgClipart);
  QCoreApplication::processEvents();
  TThumbnailGrid* g = P().ImageEnMViewClipart;
  const int idx = SelectClipart("paw.png");
  ASSERT_GE(idx, 0);
  // SelectClipart served only to find the index. The selection is dropped again so that the check
  // after the press proves the press itself selects.
  g->ClearSelection();
  const QPoint press = g->CellRect(idx).center();
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, press);
  // The press only arms the drag. The floating picture appears later, once the pointer has moved
  // far enough, so a plain click shows nothing.
  EXPECT_TRUE(P().DragDrop);
  EXPECT_EQ(g->SelectedIndex(), idx);
  QTest::mouseMove(g->viewport(), press + QPoint(2, 2));
  EXPECT_FALSE(P().DragForm->isVisible());  // not yet 3 pixels
  QTest::mouseMove(g->viewport(), press + QPoint(10, 0));
  ASSERT_TRUE(P().DragForm->isVisible());
  EXPECT_EQ(P().DragForm->size(), g->CellSize());
  const QPoint cell = g->viewport()->mapToGlobal(g->CellRect(idx).topLeft());
  EXPECT_EQ(P().DragForm->pos(), cell + QPoint(10, 0));
  // Over the preview, then released on the picture point (300, 150).
  const QPoint target = ToControl(300, 150);
  // The grid received the press and so keeps getting the mouse events, even over the preview. The
  // target point is therefore converted into the grid's own coordinates by way of the screen.
  const QPoint onGrid = g->viewport()->mapFromGlobal(View().mapToGlobal(target));
  QTest::mouseMove(g->viewport(), onGrid);
  // The floating picture stays at the pointer by the offset taken within the pressed cell, so it
  // doesn't jump when the drag begins.
  EXPECT_EQ(P().DragForm->pos(), View().mapToGlobal(target) - QPoint(P().MouseDx, P().MouseDy));
  const size_t h0 = History();
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, onGrid);
  EXPECT_FALSE(P().DragForm->isVisible());
  EXPECT_FALSE(P().DragDrop);
  ASSERT_EQ(Cliparts().size(), 1u);
  // A square picture in the 80 x 40 box at the drop point.
  EXPECT_EQ(Cliparts()[0]->Location(), (TFloatRect{280, 130, 320, 170}));
  EXPECT_EQ(History(), h0 + 1);

  // A release outside the preview adds nothing.
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, press);
  // Twenty pixels are enough to start the drag, yet the pointer is still over the gallery, so the
  // drop has no target.
  QTest::mouseMove(g->viewport(), press + QPoint(0, 20));
  ASSERT_TRUE(P().DragForm->isVisible());
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, press + QPoint(0, 20));
  EXPECT_EQ(Cliparts().size(), 1u);
  EXPECT_EQ(History(), h0 + 1);

  // A frame dragged onto the preview is added.
  w->ButtonPageViewClick(pgBorders);
  QCoreApplication::processEvents();
  TThumbnailGrid* f = P().ImageEnMViewBorders;
  const QPoint fp = f->CellRect(0).center();
  QTest::mousePress(f->viewport(), Qt::LeftButton, {}, fp);
  QTest::mouseMove(f->viewport(), fp + QPoint(0, 8));
  const QPoint onFrames = f->viewport()->mapFromGlobal(View().mapToGlobal(ToControl(200, 100)));
  QTest::mouseMove(f->viewport(), onFrames);
  QTest::mouseRelease(f->viewport(), Qt::LeftButton, {}, onFrames);
  EXPECT_EQ(fs::path(w->Document().Effects.BorderImagePath).filename(), "frame_a.png");
}

TEST_F(LayerPages, SelectMoveAndResizeWithTheMouse) {
  Start();
  ASSERT_GE(SelectClipart("paw.png"), 0);
  w->AddClipart(100, 100);
  TPicturesLayer* c = Cliparts().at(0);
  // The box around (100, 100) is 80 x 40; the square picture takes its height, 40, and sits in the
  // middle of it.
  const TFloatRect start{80, 80, 120, 120};
  ASSERT_EQ(c->Location(), start);
  // A click beside it: no selection, no band.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl(300, 50));
  EXPECT_EQ(w->Selection(), nullptr);
  EXPECT_EQ(w->RBLayer(), nullptr);
  EXPECT_FALSE(P().BtnDelClipartLayer->isEnabled());
  EXPECT_FALSE(P().TrackBarClipartOpacity->isEnabled());
  // Pressing on the layer selects it and the same press drags it.
  const size_t h0 = History();
  const QPoint from = ToControl(100, 100);
  QTest::mousePress(&View(), Qt::LeftButton, {}, from);
  EXPECT_EQ(w->Selection(), c);
  ASSERT_NE(w->RBLayer(), nullptr);
  // The band is the last layer, so it lies above the clipart and its handles are hit first.
  EXPECT_EQ(View().Layers().IndexOf(w->RBLayer()), View().Layers().Count() - 1);
  // The distance in whole control pixels. The expected shift is computed from it and the scale,
  // because rounding may make it differ slightly from 50 and 30.
  const QPoint by = ToControl(150, 130) - ToControl(100, 100);
  QTest::mouseMove(&View(), from + by / 2);
  QTest::mouseMove(&View(), from + by);
  QTest::mouseRelease(&View(), Qt::LeftButton, {}, from + by);
  const double s = View().Viewport().Scale;
  const double dx = by.x() / s, dy = by.y() / s;
  EXPECT_NEAR(c->Location().Left, 80 + dx, 1e-9);
  EXPECT_NEAR(c->Location().Top, 80 + dy, 1e-9);
  EXPECT_DOUBLE_EQ(c->Location().Width(), 40);
  // Two mouse moves, one step: the change is recorded on release, not for each move, so one undo
  // takes back the whole drag.
  EXPECT_EQ(History(), h0 + 1);
  EXPECT_FALSE(w->Document().LayerModifyed);
  // A click that moves nothing records nothing.
  const QPoint mid = ToControl((c->Location().Left + c->Location().Right) / 2, (c->Location().Top + c->Location().Bottom) / 2);
  // Pressing and releasing on the layer starts a drag that goes nowhere. Recording it would fill
  // the history with steps that undo nothing.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, mid);
  EXPECT_EQ(History(), h0 + 1);
  // Ctrl on the right handle: wider about the same centre.
  P().KeepAsp->setChecked(false);
  // Setting the box in code doesn't release a mouse button on it, so the handler is called by hand
  // to apply the new state to the layer.
  w->KeepAspMouseUp();
  // Counted after the aspect switch, because that switch is recorded as a step of its own.
  const size_t h1 = History();
  const TFloatRect before = c->Location();
  const double cx = (before.Left + before.Right) / 2;
  const QPoint handle = ToControl(before.Right, (before.Top + before.Bottom) / 2);
  QTest::mousePress(w->ImagePreview(), Qt::LeftButton, Qt::ControlModifier, handle);
  ASSERT_EQ(w->RBLayer()->DragState(), dsSizeR);
  // QTest's moves carry no modifiers: this one holds Ctrl.
  const QPoint to = handle + QPoint(20, 0);
  // A move event names no button as its cause, but the left one must be listed as held or the drag
  // would look finished.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(View().mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::ControlModifier);
  QApplication::sendEvent(&View(), &move);
  QTest::mouseRelease(&View(), Qt::LeftButton, Qt::ControlModifier, handle + QPoint(20, 0));
  // The tolerance allows for the final rounding to whole pixels, which can move each edge by up to
  // half a pixel and the centre with them.
  EXPECT_NEAR((c->Location().Left + c->Location().Right) / 2, cx, 0.5);
  // The right edge moves 20 control pixels and the left edge mirrors it, so the width grows by 40
  // divided by the preview scale.
  EXPECT_NEAR(c->Location().Width(), before.Width() + 40 / s, 1.0);
  // Whole pixels on the clipart page.
  EXPECT_EQ(c->Location(), RoundLocation(c->Location()));
  EXPECT_EQ(History(), h1 + 1);
  EXPECT_EQ(w->RBLayer()->Location(), c->Location());
}

TEST_F(LayerPages, ClipartOptionsRecordOnlyChanges) {
  Start();
  ASSERT_GE(SelectClipart("sled.png"), 0);
  w->AddClipart(0, 0);
  TPicturesLayer* c = Cliparts().at(0);
  const size_t h0 = History();
  // Opacity: applied by the 400 ms timer.
  EXPECT_EQ(P().TimerSetImageParam.Interval(), 400);
  P().TrackBarClipartOpacity->setValue(100);
  // Moving the slider only starts the timer; the layer keeps its old opacity until it fires. A
  // quick run of slider values thus ends in a single change.
  EXPECT_TRUE(P().TimerSetImageParam.IsPending());
  EXPECT_EQ(c->Bitmap.MasterAlpha, 255);
  // Runs the waiting action at once instead of letting the test sleep through the interval.
  P().TimerSetImageParam.Flush();
  // The slider sets how transparent the layer is, not how opaque: 255 - 100 = 155.
  EXPECT_EQ(c->Bitmap.MasterAlpha, 155);
  EXPECT_EQ(History(), h0 + 1);
  P().TrackBarClipartOpacity->setValue(101);
  P().TrackBarClipartOpacity->setValue(100);
  P().TimerSetImageParam.Flush();
  // The slider went to 101 and back to 100 before the timer ran. The final value equals the one in
  // use, so nothing is recorded.
  EXPECT_EQ(History(), h0 + 1);
  // Grey: the picture greyed, alpha and opacity kept.
  P().GrayOpt->click();
  EXPECT_TRUE(c->IsGrayscale);
  // The same pixels as sled.png, rebuilt here so that the expected grey comes from the filter
  // itself and not from fixed numbers.
  TBitmap32 grey(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) grey.Pixel(x, y) = x < 20 ? 0xFF20C040 : 0x80C02040;
  Grayscale32(grey);
  EXPECT_EQ(c->Bitmap.Pixel(5, 5), grey.Pixel(5, 5));
  EXPECT_EQ(c->Bitmap.Pixel(30, 5), grey.Pixel(30, 5));
  EXPECT_EQ(c->Bitmap.MasterAlpha, 155);
  EXPECT_EQ(History(), h0 + 2);
  // Selecting the layer again shows its values.
  w->SetSelection(nullptr);
  // Puts a wrong value on the checkbox while nothing is selected, so that the check below shows
  // selecting really loads the layer's state.
  P().GrayOpt->setChecked(false);
  w->SetSelection(c);
  EXPECT_TRUE(P().GrayOpt->isChecked());
  EXPECT_EQ(P().TrackBarClipartOpacity->value(), 100);
  // Filling the slider from the layer must not count as a change by the user, or simply selecting
  // a clipart would start the opacity timer.
  EXPECT_FALSE(P().TimerSetImageParam.IsPending());
  // Keep aspect: on a stretched layer, checking it fits the picture again.
  P().KeepAsp->setChecked(false);
  w->KeepAspMouseUp();
  EXPECT_FALSE(c->AspectProp);
  // Stretches the layer directly, without a history step. The 2:1 picture fits this 100 x 100
  // square as 100 x 50, with 25 rows free above and below.
  c->SetLocation({100, 50, 200, 150});
  P().KeepAsp->setChecked(true);
  w->KeepAspMouseUp();
  EXPECT_TRUE(c->AspectProp);
  EXPECT_EQ(c->Location(), (TFloatRect{100, 75, 200, 125}));
  EXPECT_TRUE(w->RBLayer()->KeepAspect);
  // Opacity and grey made two steps; switching the aspect off and on again adds one each.
  EXPECT_EQ(History(), h0 + 4);
}

// Turning a clipart grey reads its file again: when the file has gone since
// the clipart was added, the picture stays as shown and the user hears why.
TEST_F(LayerPages, GreyingAClipartWhoseFileHasGoneSaysWhy) {
  Start();
  ASSERT_GE(SelectClipart("sled.png"), 0);
  w->AddClipart(0, 0);
  TPicturesLayer* c = Cliparts().at(0);
  // The colour as first shown. It must still be there after the failed reload, so the old bitmap
  // can't be thrown away before the new one has been read.
  const TColor32 shown = c->Bitmap.Pixel(5, 5);
  ASSERT_TRUE(fs::remove(c->Image));
  messages.clear();
  P().GrayOpt->click();
  // The whole list is compared, so the reason must be given exactly once.
  EXPECT_EQ(messages, std::vector<std::string>{kLoadErrFileNotFound});
  EXPECT_EQ(c->Bitmap.Pixel(5, 5), shown);
}

TEST_F(LayerPages, DeletingAsksAndFreeingTheSelectionIsSound) {
  Start();
  ASSERT_GE(SelectClipart("paw.png"), 0);
  w->AddClipart(50, 50);
  w->AddClipart(300, 150);
  ASSERT_EQ(Cliparts().size(), 2u);
  EXPECT_EQ(w->Selection(), Cliparts()[1]);  // the new one, on top
  const size_t h0 = History();
  answer = IDNO;
  QTest::mouseClick(P().BtnDelClipartLayer, Qt::LeftButton);
  EXPECT_EQ(messages.back(), "Вы хотите удалить выбранный слой?");
  EXPECT_EQ(Cliparts().size(), 2u);
  EXPECT_EQ(History(), h0);
  answer = IDYES;
  QTest::mouseClick(P().BtnDelClipartLayer, Qt::LeftButton);
  ASSERT_EQ(Cliparts().size(), 1u);
  EXPECT_EQ(w->Selection(), nullptr);
  EXPECT_EQ(History(), h0 + 1);
  // Del on the preview, through the layer menu's item.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl(50, 50));
  ASSERT_EQ(w->Selection(), Cliparts()[0]);
  // The key goes to the widget with the focus, so the preview has to have it before Del is sent.
  // The reply is still "yes" from above.
  View().setFocus();
  QTest::keyClick(&View(), Qt::Key_Delete);
  EXPECT_TRUE(Cliparts().empty());
  EXPECT_EQ(History(), h0 + 2);
  EXPECT_EQ(w->Selection(), nullptr);
  // Both outcomes are accepted: the band may be gone or merely hidden, as long as none is shown
  // around a deleted layer.
  EXPECT_TRUE(!w->RBLayer() || !w->RBLayer()->Visible());

  // A selected layer freed from elsewhere (a history step, a clear) leaves
  // no pointer behind: the next clicks work on what is there.
  w->AddClipart(100, 100);
  TPicturesLayer* c = Cliparts().at(0);
  ASSERT_EQ(w->Selection(), c);
  // Deleting the object directly stands in for owners that free layers without telling the
  // selection first. The layer's own destruction has to clear both the window's selection and the
  // band's child pointer.
  delete c;
  EXPECT_EQ(w->Selection(), nullptr);
  EXPECT_EQ(w->RBLayer()->ChildLayer(), nullptr);
  // The first click hits the place the freed layer held, where a stale pointer would be used; the
  // second one is on empty preview.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl(100, 100));
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl(10, 10));
  EXPECT_EQ(w->Selection(), nullptr);

  // The clear button of the clipart page asks and removes every clipart.
  w->AddClipart(100, 100);
  w->AddClipart(200, 100);
  w->ButtonPageViewClick(pgClipart);
  const size_t h1 = History();
  QTest::mouseClick(P().BtnClearAllEffects, Qt::LeftButton);
  EXPECT_EQ(messages.back(), "Вы хотите удалить все добавленные изображения?");
  EXPECT_TRUE(Cliparts().empty());
  // Two cliparts are removed in a single history step, so one undo can bring both back.
  EXPECT_EQ(History(), h1 + 1);
  EXPECT_FALSE(P().BtnClearAllEffects->isEnabled());
}

TEST_F(LayerPages, UndoAndRedoOfAClipartWhileSelected) {
  Start();
  ASSERT_GE(SelectClipart("sled.png"), 0);
  w->AddClipart(100, 60);
  ASSERT_EQ(Cliparts().size(), 1u);
  // Copied by value, because the undo takes the layer away and a reference into it would not
  // outlive that.
  const TFloatRect at = Cliparts()[0]->Location();
  ASSERT_NE(w->Selection(), nullptr);
  w->BtnUndoClick();
  EXPECT_TRUE(Cliparts().empty());
  EXPECT_EQ(w->Selection(), nullptr);
  // Clicks where the clipart was: after the undo there must be nothing left to hit.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl(100, 60));
  EXPECT_EQ(w->Selection(), nullptr);
  w->BtnRedoClick();
  ASSERT_EQ(Cliparts().size(), 1u);
  EXPECT_EQ(Cliparts()[0]->Location(), at);
  // The width of sled.png: the redo restores the picture itself and not only an empty layer at the
  // right place.
  EXPECT_EQ(Cliparts()[0]->Bitmap.Width(), 40);
  // The restored layer is selected by a click like any other.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl(100, 60));
  EXPECT_EQ(w->Selection(), Cliparts()[0]);
  EXPECT_EQ(w->ActivePage(), pgClipart);
}

TEST_F(LayerPages, TextLayersShareTheSelectionBandAndClearButton) {
  Start();
  TTextPage* page = P().TextPage;
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->BtnDelTextLayer()->isEnabled());
  const size_t h0 = History();
  w->ButtonPageViewClick(pgText);
  page->BtnAddText()->click();
  auto* text = dynamic_cast<TTextLayer*>(w->Selection());
  ASSERT_NE(text, nullptr);
  ASSERT_NE(w->RBLayer(), nullptr);
  EXPECT_EQ(w->RBLayer()->ChildLayer(), text);
  // Text layers are resized with their proportions kept, without the clipart page's checkbox
  // having a say.
  EXPECT_TRUE(w->RBLayer()->KeepAspect);
  EXPECT_EQ(w->ActivePage(), pgText);
  EXPECT_TRUE(page->BtnDelTextLayer()->isEnabled());
  EXPECT_TRUE(P().BtnClearAllEffects->isEnabled());
  EXPECT_EQ(History(), h0 + 1);
  // A clipart selected takes the page over and disables the text controls.
  ASSERT_GE(SelectClipart("paw.png"), 0);
  // Placed near the corner, away from the text, so that the later click in the middle of the text
  // reaches the text layer and not this clipart.
  w->AddClipart(30, 30);
  EXPECT_EQ(w->ActivePage(), pgClipart);
  EXPECT_FALSE(page->BtnDelTextLayer()->isEnabled());
  // A click on the text selects it again, on the text page.
  const TFloatRect l = text->Location();
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl((l.Left + l.Right) / 2, (l.Top + l.Bottom) / 2));
  EXPECT_EQ(w->Selection(), text);
  EXPECT_EQ(w->ActivePage(), pgText);
  EXPECT_TRUE(page->BtnDelTextLayer()->isEnabled());
  // The text page's clear button removes the text layers only.
  const size_t h1 = History();
  QTest::mouseClick(P().BtnClearAllEffects, Qt::LeftButton);
  EXPECT_EQ(messages.back(), "Вы хотите удалить все текстовые слои?");
  EXPECT_EQ(w->Selection(), nullptr);
  // The clipart stays: each page's clear button removes only its own kind of layer.
  EXPECT_EQ(Cliparts().size(), 1u);
  EXPECT_EQ(View().Layers().Count(), 2);  // the clipart and the hidden band
  EXPECT_EQ(History(), h1 + 1);
}

TEST_F(LayerPages, LayersKeepTheirPlaceWhenThePhotoIsReplaced) {
  Start();
  ASSERT_GE(SelectClipart("paw.png"), 0);
  w->AddClipart(200, 100);  // (160, 60, 200, 140)... a square in the 80 x 40 box
  TPicturesLayer* c = Cliparts().at(0);
  // Taken before the photo changes, while the preview is still 400 x 200. Afterwards these
  // fractions are the only measure of where the clipart should be.
  const TFloatRect f = LayerFraction(c->Location(), 400, 200);
  // An upright photo, keeping the decoration.
  const std::string upright = (root / "upright.png").string();
  Save(Solid(100, 200, 0xFF808080), upright);
  // Answers the replace question in place of its dialog, which would otherwise wait for a user.
  SetReplacePhotoHook([](TFormReplacePhoto&) { return kReplaceKeep; });
  ASSERT_TRUE(w->OpenImage(QString::fromStdString(upright)));
  ASSERT_EQ(Cliparts().size(), 1u);
  const int W = View().Bitmap().Width(), H = View().Bitmap().Height();
  // Makes sure the preview really changed its size. With the old size, a layer that was simply
  // left alone would pass as well.
  ASSERT_NE(W, 400);
  // The pointer from before the replacement is used again: the layer object is kept and moved, not
  // created anew.
  EXPECT_EQ(c->Location(), RestoreLayerLocation(f, W, H, c->Bitmap.Width(), c->Bitmap.Height()));
  // The positions saved for the replacement are dropped once applied, so a later rebuild can't
  // move the layers back to old places.
  EXPECT_TRUE(P().LayerArr.empty());
}

}  // namespace
}  // namespace vx
