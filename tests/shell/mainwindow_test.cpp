// The main window on its main road: start with a photo, the gallery and its
// thumbnails, applying a preset, the strength redraw, opening and replacing
// photos, drops, the close question and the stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <QCursor>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "shell/Application.h"
#include "shell/ErrorReport.h"
#include "shell/GalleryRules.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowReplacePhoto.h"
#include "shell/MainWindowRules.h"
#include "shell/MessageDialog.h"
#include "shell/PreviewLayers.h"
#include "shell/PreviewRenderer.h"
#include "support/RenderGate.h"
#include "shell/StartScreen.h"
#include "shell/TitleBar.h"
#include "support/MainWindowFixture.h"
#include "platform/support/RenderCompare.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(PreviewBox, ScreenGivesTheBoxAndPortraitPhotosTurnIt) {
  EXPECT_EQ(ComputePrewSize(1920, 1080, 340, 52, 0), (TPoint{1560, 1018}));
  EXPECT_EQ(ComputePrewSize(100, 50, 340, 52, 0), (TPoint{1, 1}));
  const TPoint box{1560, 830};
  EXPECT_EQ(PreviewFitBox(4000, 3000, box), (TPoint{1560, 830}));
  EXPECT_EQ(PreviewFitBox(3000, 4000, box), (TPoint{830, 1560}));
  EXPECT_EQ(PreviewFitBox(500, 500, box), (TPoint{830, 1560}));
}

TEST(ReplaceDecision, TableOfSettingsAndAnswers) {
  struct Case {
    bool empty, show;
    int remembered;
    std::optional<TDialogAnswer> answer;
    bool noShowAgain;
    TReplaceDecision want;  // AskQuestion, Proceed, Reset, ShowDialog, ReplaceResult
  };
  const Case cases[] = {
      // Nothing applied: no question, whatever the settings.
      {true, true, 7, std::nullopt, false, {false, true, false, true, 7}},
      {true, false, 7, std::nullopt, false, {false, true, false, false, 7}},
      // Remembered answers.
      {false, false, 7, std::nullopt, false, {false, true, true, false, 7}},
      {false, false, 6, std::nullopt, false, {false, true, false, false, 6}},
      {false, false, 2, std::nullopt, false, {false, true, false, false, 2}},
      // The question.
      {false, true, 6, std::nullopt, false, {true, true, false, true, 6}},
      {false, true, 6, IDNO, true, {true, true, true, false, 7}},
      {false, true, 6, IDYES, false, {true, true, false, true, 6}},
      {false, true, 7, IDYES, true, {true, true, false, false, 6}},
      {false, true, 6, IDCANCEL, true, {true, false, false, true, 2}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(DecideReplace(c.empty, c.show, c.remembered, c.answer, c.noShowAgain), c.want) << "case " << i;
  }
}

TEST(CentredLayout, PageButtonsStrengthPanelAndCaption) {
  struct Case {
    int outer, inner, reserve;  // reserve: the save button / the left items' right edge
    int pages, strength, caption;
  };
  const Case cases[] = {
      {1200, 420, 110, 335, 390, 523},
      {1201, 421, 111, 334, 390, 524},  // odd widths: each half truncated on its own
      {500, 420, 110, -15, 40, 173},
      {200, 420, 110, -165, -110, 110},  // too narrow: the caption never goes left of the items
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageButtonsLeft(c.outer, c.inner, c.reserve), c.pages) << c.outer;
    EXPECT_EQ(StrengthPanelLeft(c.outer, c.inner), c.strength) << c.outer;
    EXPECT_EQ(TitleCaptionLeft(c.reserve, c.outer, c.inner / 4), c.caption) << c.outer;
  }
}

TEST(FrameEdges, CornersSidesAndInside) {
  struct Case {
    QPoint p;
    Qt::Edges want;
  };
  const Case cases[] = {
      {{0, 0}, Qt::LeftEdge | Qt::TopEdge},
      {{99, 79}, Qt::RightEdge | Qt::BottomEdge},
      {{96, 40}, Qt::RightEdge},
      {{95, 40}, {}},
      {{50, 3}, Qt::TopEdge},
      {{50, 4}, {}},
      {{2, 77}, Qt::LeftEdge | Qt::BottomEdge},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameEdgesAt(c.p, 100, 80, 4), c.want) << c.p.x() << "," << c.p.y();
}

TEST(ErrorReport, LinesInTheirFixedOrder) {
  TErrorReportInput in;
  in.ClassName = "std::runtime_error";
  in.Message = "Invalid file header";
  in.ScreenWidth = 1920;
  in.ScreenHeight = 1080;
  in.ActiveForm = "vx::TMainWindow";
  in.System = {"Linux", "Debian GNU/Linux 12", "6.1.0", "64-bit"};
  in.Platform = "linux";
  in.Build = 3;
  in.Major = 12;
  in.Minor = 0;
  in.Layers = 0;
  in.ErrCode = 2;
  in.ErrInf = "No such file or directory";
  const QStringList want = {"Glimmora 4.15", "ClassName: std::runtime_error", "Message: Invalid file header",
                            "Resolution: 1920x1080", "Active form: vx::TMainWindow", "System information: ",
                            "Company: Linux", "OS: Debian GNU/Linux 12", "Ver: 6.1.0", "Bit: 64-bit",
                            "Platform: linux", "Build: 3", "Major: 12", "Minor: 0", "Layers: 0", "Other: ",
                            "ErrCode: 2", "ErrInf: No such file or directory"};
  EXPECT_EQ(ErrorReportLines(in), want);
}

// --- the window ---------------------------------------------------------------------------------

TBitmap32 Photo(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Pixel(x, y) = 0xFF000000u | (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | ((x * y + seed) & 0xFF);
  return b;
}

using vx::test::SamePixels;

class Window : public testsupport::TMainWindowTest {
 protected:
  Window() : TMainWindowTest("mainwindow", true) { answer = IDOK; }
  void SetUp() override {
    TMainWindowTest::SetUp();
    for (const char* cat : {"03 Film", "05 Vintage"}) fs::create_directories(prog / "Data/Presets" / cat);
    Preset("03 Film", "neg", {eftNegativeEffect});
    Preset("03 Film", "gray", {eftGrayScaleEffect});
    Preset("03 Film", "noise", {eftNoiseEffect});
    for (int i = 0; i < 12; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "v%02d", i);
      Preset("05 Vintage", name, {eftFlipHEffect, eftNegativeEffect});
    }
    photoA = (root / "a.png").string();
    photoB = (root / "b.png").string();
    ASSERT_TRUE(SaveBitmap32ToFile(&(bmpA = Photo(64, 40, 1)), photoA));
    ASSERT_TRUE(SaveBitmap32ToFile(&(bmpB = Photo(30, 50, 7)), photoB));
    // The window keeps its photo with a linear resampler, which the reduced
    // copies follow.
    bmpA.Resampler = bmpB.Resampler = TResamplerKind::rkLinear;
  }
  std::string Preset(const std::string& cat, const std::string& name, std::vector<TEffTypes> kinds) {
    TEffectsManager m;
    for (TEffTypes k : kinds) m.CreateEffByType(k)->Enabled = true;
    const std::string p = (prog / "Data/Presets" / cat / name).string() + ".eff";
    m.SavePresetToFile(p);
    return p;
  }
  std::unique_ptr<TMainWindow> Started(const std::string& photo) {
    photoPath = photo;
    auto w = NewWindow(QSize(800, 600));
    w->WaitPreviewIdle();
    return w;
  }
  static bool WaitThumbnails(TMainWindow& w) {
    TPresetGallery* g = w.BrowserImages();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!g->CurPrewUpdater() || g->CurPrewUpdater()->isFinished()) break;
    }
    QCoreApplication::processEvents();
    for (int i = 0; i < g->ItemCount(); ++i)
      if (g->ItemState(i) != 2) return false;
    return true;
  }
  // A thumbnail's pixel lengths refer to the window's preview.
  static TRenderContext PreviewContext(TMainWindow& w) {
    TRenderContext context;
    context.PreviewWidth = w.ImagePreview()->Bitmap().Width();
    return context;
  }
  // The preview the window must show for a preset on photo `bmp`.
  TBitmap32 ExpectedPreview(const TBitmap32& bmp, const std::string& preset, TPoint prewSize) {
    TBitmap32 src;
    const TPoint box = PreviewFitBox(bmp.Width(), bmp.Height(), prewSize);
    ResizeBitmap32(&bmp, &src, box.X, true, box.Y);
    TEffectsManager m;
    m.LoadPresetFromFile(preset);
    TRenderContext context;
    context.PreviewWidth = src.Width();
    m.OnPaint(src, context);
    return src;
  }
  // Clicks a gallery item and waits for its preview; ClickOnly leaves the
  // render under way.
  void ClickItem(TMainWindow& w, int index) {
    ClickOnly(w, index);
    w.WaitPreviewIdle();
  }
  void ClickOnly(TMainWindow& w, int index) {
    TThumbnailGrid* grid = w.BrowserImages()->Grid();
    grid->resize(320, 600);
    grid->ScrollToItem(index);
    const QPoint c = grid->CellRect(index).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, c);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, c);
  }
  int FilmIndex(TMainWindow& w, const std::string& name) {
    TPresetGallery* g = w.BrowserImages();
    for (int i = 0; i < g->ItemCount(); ++i)
      if (ExtractFileNameNoExt(g->ItemFileName(i)) == name) return i;
    return -1;
  }
  std::string photoA, photoB;
  TBitmap32 bmpA, bmpB;
};

TEST_F(Window, StartsWithThePhotoAndEveryThumbnailIsThePresetsRender) {
  auto w = Started(photoA);
  EXPECT_EQ(w->Document().LoadImageFileName, photoA);
  EXPECT_TRUE(w->ButtonSave()->isEnabled());
  // 800 - 340 side panel - 20; 600 - 52 top panel - 30 title bar - 10.
  EXPECT_EQ(w->Document().PrewSize, (TPoint{440, 508}));
  EXPECT_EQ(w->ImagePreview()->Bitmap().Width(), 440);
  EXPECT_EQ(w->ImagePreview()->Bitmap().Height(), 275);
  TPresetGallery* g = w->BrowserImages();
  EXPECT_EQ(g->CategoryCaption(), "Избранное");
  g->SwitchToCategory(1);
  EXPECT_EQ(g->CategoryCaption(), "Фотоплёнки");
  ASSERT_EQ(g->ItemCount(), 3);
  ASSERT_TRUE(WaitThumbnails(*w));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    if (ExtractFileNameNoExt(g->ItemFileName(i)) == "noise") continue;  // random output
    TEffectsManager m;
    m.LoadPresetFromFile(g->ItemFileName(i));
    TBitmap32 img;
    ResizeBitmap32(&bmpA, &img, 160, true, 160);
    m.OnPaint(img, PreviewContext(*w));
    const TBitmap32 thumb = MakeGalleryThumbnail(img);
    EXPECT_EQ(g->Grid()->Item(i).Image, Bitmap32ToQImage(thumb));
  }
}

TEST_F(Window, FirstRunUsesTheDefaultsAndFillsTheRecentMenuAsPhotosOpen) {
  auto w = Started(photoA);
  EXPECT_EQ(w->Settings, TProgramSettings{});
  for (QAction* a : w->RecentItems()) EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(w->LabelPresetVal()->text(), QStringLiteral("Общая сила эффектов - 100%"));
  ASSERT_TRUE(w->OpenImage(QString::fromStdString(photoB)));
  EXPECT_TRUE(w->RecentItems()[0]->isVisible());
  EXPECT_EQ(w->RecentItems()[0]->text(), QStringLiteral("&1. b.png"));
  EXPECT_EQ(w->RecentItems()[0]->data().toInt(), 0);
  // The entry of the photo already open only refreshes the menu.
  const auto photo = w->Document().OriginalBitmap;
  w->OpenRecentPhoto(0);
  EXPECT_EQ(w->Document().OriginalBitmap, photo);
  WaitThumbnails(*w);
}

TEST_F(Window, ClickAppliesThePresetToThePreviewAndStrengthOnlyRedraws) {
  auto w = Started(photoA);
  TPresetGallery* g = w->BrowserImages();
  g->SwitchToCategory(1);
  const int neg = FilmIndex(*w, "neg");
  ClickItem(*w, neg);
  EXPECT_TRUE(w->Document().ImageModifyed);
  EXPECT_EQ(g->OldCategory, 1);
  EXPECT_EQ(g->OldPreset, neg);
  // The empty entry of the photo, then the preset.
  EXPECT_EQ(w->Document().History.Count(), 2);
  EXPECT_EQ(w->Document().History.CurrentItem(), 1);
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), ExpectedPreview(bmpA, g->ItemFileName(neg), w->Document().PrewSize)));

  // A preset with random output: moving the strength keeps its pattern.
  const int noise = FilmIndex(*w, "noise");
  ClickItem(*w, noise);
  const TBitmap32 full = w->ImagePreview()->Bitmap();
  w->TrackBarPresetVal()->setValue(40);
  EXPECT_TRUE(w->StrengthTimer().IsPending());
  w->StrengthTimer().Flush();
  EXPECT_EQ(w->Document().Effects.Alpha(), 40);
  EXPECT_EQ(w->LabelPresetVal()->text(), QStringLiteral("Общая сила эффектов - 40%"));
  TBitmap32 expected = w->Document().PreviewImg;
  {
    // The kept render drawn with master alpha RoundHalfEven(40 * 255 / 100) = 102.
    TBitmap32 render = w->Document().Effects.RenderImage();
    render.DrawMode = TDrawMode::dmBlend;
    render.MasterAlpha = 102;
    expected.Draw(expected.BoundsRect(), render.BoundsRect(), render);
  }
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), expected));
  EXPECT_FALSE(SamePixels(w->ImagePreview()->Bitmap(), full));
  w->TrackBarPresetVal()->setValue(100);
  w->StrengthTimer().Flush();
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), full));
  WaitThumbnails(*w);
}

// Undo and redo through the buttons, the actions and the keys: a preset, a
// strength change (not a step of its own), a text layer; the preview, the
// layers, the gallery and the buttons follow each step, and restoring the
// gallery's selection never loads its preset again.
TEST_F(Window, UndoAndRedoRebuildThePreviewLayersAndGallery) {
  auto w = Started(photoA);
  TPhotoDocument& doc = w->Document();
  TPresetGallery* g = w->BrowserImages();
  EXPECT_FALSE(w->BtnUndo()->isEnabled());
  EXPECT_FALSE(w->MenuItemUndo()->isEnabled());
  g->SwitchToCategory(1);
  const int neg = FilmIndex(*w, "neg");
  ClickItem(*w, neg);
  const TBitmap32 negFull = w->ImagePreview()->Bitmap();
  EXPECT_TRUE(w->BtnUndo()->isEnabled());
  EXPECT_FALSE(w->BtnRedo()->isEnabled());

  w->TrackBarPresetVal()->setValue(40);
  w->StrengthTimer().Flush();
  const TBitmap32 neg40 = w->ImagePreview()->Bitmap();
  ASSERT_FALSE(SamePixels(neg40, negFull));

  // A text layer, made and recorded as the text page does.
  auto* t = w->ImagePreview()->Layers().Add<TTextLayer>();
  t->OriginalText = "Подпись &#60;b&#62;";
  t->Text.SetText(t->OriginalText);
  t->SetLocation({4, 5, 0, 0});
  t->Tag = 1;
  t->Text.SetContureLength(2);
  t->Text.SetContureEnable(true);
  t->RepaintText();
  const TBitmap32 textBitmap = t->Bitmap;
  const TFloatRect textPlace = t->Location();
  doc.AddHistory(doc.Effects.SaveToString());
  ASSERT_EQ(doc.History.Count(), 3);

  auto textLayers = [&] {
    std::vector<TTextLayer*> out;
    TLayerCollection& c = w->ImagePreview()->Layers();
    for (int i = 0; i < c.Count(); ++i)
      if (auto* l = dynamic_cast<TTextLayer*>(c.Items(i))) out.push_back(l);
    return out;
  };
  // Selecting the restored item must not load its preset file again.
  doc.Effects.CurrentPresetPath.clear();
  doc.SetModified(false);

  // Back to the preset: no layer, the strength as it is now.
  w->BtnUndo()->click();
  w->WaitPreviewIdle();
  EXPECT_TRUE(doc.ImageModifyed);
  EXPECT_TRUE(textLayers().empty());
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), neg40));
  EXPECT_EQ(g->CategoryIndex(), 1);
  EXPECT_EQ(g->Grid()->SelectedIndex(), neg);
  EXPECT_TRUE(w->BtnRedo()->isEnabled());
  EXPECT_TRUE(w->MenuItemRedo()->isEnabled());

  // Back to the photo as opened, by the keyboard: everything reset, the
  // strength at 100.
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
  w->WaitPreviewIdle();
  EXPECT_EQ(doc.History.CurrentItem(), 0);
  EXPECT_EQ(doc.Effects.EffectsCount(), 0);
  EXPECT_EQ(w->TrackBarPresetVal()->value(), 100);
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), doc.PreviewImg));
  EXPECT_FALSE(w->BtnUndo()->isEnabled());
  EXPECT_FALSE(w->MenuItemUndo()->isEnabled());

  // Forward again: the preset at full strength, then the layer as it was.
  w->BtnRedo()->click();
  w->WaitPreviewIdle();
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), negFull));
  EXPECT_EQ(g->Grid()->SelectedIndex(), neg);
  QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
  w->WaitPreviewIdle();
  const std::vector<TTextLayer*> back = textLayers();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->OriginalText, "Подпись &#60;b&#62;");
  EXPECT_EQ(back[0]->Location(), textPlace);
  EXPECT_TRUE(SamePixels(back[0]->Bitmap, textBitmap));
  EXPECT_FALSE(w->BtnRedo()->isEnabled());
  EXPECT_TRUE(doc.Effects.CurrentPresetPath.empty());

  // A change after an undo drops the redo tail.
  w->BtnUndoClick();
  w->WaitPreviewIdle();
  doc.AddHistory(doc.Effects.SaveToString());
  EXPECT_EQ(doc.History.Count(), 3);
  EXPECT_FALSE(w->BtnRedo()->isEnabled());
  doc.SetModified(false);
  WaitThumbnails(*w);
}

// A frame and a clipart picture, each a step: undo and redo give back the
// very preview (frame drawn or not) and the very clipart layer.
TEST_F(Window, UndoAndRedoAcrossFrameAndClipartRestoreThePreviewExactly) {
  auto w = Started(photoA);
  TPhotoDocument& doc = w->Document();
  TBitmap32 frame(32, 20);
  frame.Clear(0);
  frame.FillRect({0, 0, 32, 3}, 0xFF102030u);
  const std::string framePath = (root / "frame.png").string();
  ASSERT_TRUE(SaveBitmap32ToFile(&frame, framePath));
  TBitmap32 picture(16, 16);
  picture.Clear(0xC0F08020u);
  const std::string clipPath = (root / "clip.png").string();
  ASSERT_TRUE(SaveBitmap32ToFile(&picture, clipPath));

  const TBitmap32 plain = w->ImagePreview()->Bitmap();
  doc.Effects.BorderImagePath = framePath;
  w->DoPreview();
  w->WaitPreviewIdle();
  doc.AddHistory(doc.Effects.SaveToString());
  const TBitmap32 framed = w->ImagePreview()->Bitmap();
  ASSERT_FALSE(SamePixels(framed, plain));

  auto* clip = w->ImagePreview()->Layers().Add<TPicturesLayer>();
  clip->Image = clipPath;
  clip->SetLocation({3.5, 4, 27.5, 20});
  clip->Cropped = true;
  ASSERT_TRUE(clip->RebuildBitmap());
  clip->Bitmap.MasterAlpha = 180;
  const TBitmap32 clipBitmap = clip->Bitmap;
  doc.AddHistory(doc.Effects.SaveToString());

  auto clipart = [&]() -> TPicturesLayer* {
    TLayerCollection& c = w->ImagePreview()->Layers();
    for (int i = 0; i < c.Count(); ++i)
      if (auto* l = dynamic_cast<TPicturesLayer*>(c.Items(i))) return l;
    return nullptr;
  };
  w->BtnUndoClick();
  w->WaitPreviewIdle();
  EXPECT_EQ(clipart(), nullptr);
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), framed));
  w->BtnUndoClick();
  w->WaitPreviewIdle();
  EXPECT_TRUE(doc.Effects.BorderImagePath.empty());
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), plain));
  w->BtnRedoClick();
  w->WaitPreviewIdle();
  EXPECT_EQ(doc.Effects.BorderImagePath, framePath);
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), framed));
  w->BtnRedoClick();
  w->WaitPreviewIdle();
  TPicturesLayer* back = clipart();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Location(), (TFloatRect{3.5, 4, 27.5, 20}));
  EXPECT_EQ(back->Bitmap.MasterAlpha, 180u);
  EXPECT_TRUE(SamePixels(back->Bitmap, clipBitmap));
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), framed));
  EXPECT_TRUE(messages.empty());
  doc.SetModified(false);
  WaitThumbnails(*w);
}

TEST_F(Window, MissingColourCorrectionLibraryIsReportedOnceOnTheGuiThread) {
  // The test's program folder has no colour-correction library: the preview
  // render leaves the photo unchanged and the reason is shown once, here,
  // not from the thumbnail thread that renders the same preset.
  fs::create_directories(prog / "Data/Presets/07 Baby");
  Preset("07 Baby", "cc", {eftDLLCorrectionR_Effect});
  auto w = Started(photoA);
  TPresetGallery* g = w->BrowserImages();
  int baby = -1;
  for (int i = 0; i < g->CategoryCount(); ++i) {
    g->SwitchToCategory(i);
    if (g->CategoryCaption() == "Детские") baby = i;
    if (baby >= 0) break;
  }
  ASSERT_GE(baby, 0);
  ASSERT_EQ(g->ItemCount(), 1);
  ASSERT_TRUE(WaitThumbnails(*w));
  messages.clear();
  ClickItem(*w, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Системная ошибка"), std::string::npos) << messages[0];
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), w->Document().PreviewImg));
}

TEST_F(Window, PresetsClickedDuringARenderShowOnlyTheLastWholeRenderAtTheStrengthSetMeanwhile) {
  auto w = Started(photoA);
  w->BrowserImages()->SwitchToCategory(1);
  ASSERT_TRUE(WaitThumbnails(*w));
  const TBitmap32 plain = w->ImagePreview()->Bitmap();
  testsupport::TRenderGate gate;  // holds the preview thread at the start of its renders
  std::vector<std::pair<uint64_t, bool>> ended;
  std::mutex endedMutex;
  w->PreviewRenderer().BeforeRenderForTesting = [&](uint64_t) { gate.Enter(); };
  w->PreviewRenderer().AfterRenderForTesting = [&](uint64_t g, bool cancelled) {
    std::lock_guard<std::mutex> lock(endedMutex);
    ended.push_back({g, cancelled});
  };
  ClickOnly(*w, FilmIndex(*w, "neg"));
  gate.WaitEntered(1);
  // The window answers while it renders: the shown image is the whole
  // earlier one, the strength moves, another preset is clicked.
  EXPECT_TRUE(w->PreviewPending());
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), plain));
  EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
            Qt::WaitCursor);
  w->TrackBarPresetVal()->setValue(40);
  w->StrengthTimer().Flush();
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), plain));
  const std::string gray = w->BrowserImages()->ItemFileName(FilmIndex(*w, "gray"));
  ClickOnly(*w, FilmIndex(*w, "gray"));
  gate.Open();
  w->WaitPreviewIdle();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->PreviewPending());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    std::lock_guard<std::mutex> lock(endedMutex);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_TRUE(ended[0].second);   // the first was cancelled
    EXPECT_FALSE(ended[1].second);
  }
  // Gray at 40 %: the kept render drawn over the source with alpha 102.
  TBitmap32 expected = w->Document().PreviewImg;
  {
    TBitmap32 render = expected;
    TEffectsManager m;
    m.LoadPresetFromFile(gray);
    m.OnPaint(render, PreviewContext(*w));
    render = m.RenderImage();
    render.DrawMode = TDrawMode::dmBlend;
    render.MasterAlpha = 102;
    expected.Draw(expected.BoundsRect(), render.BoundsRect(), render);
  }
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), expected));
  EXPECT_EQ(w->Document().History.Count(), 3);
  w->PreviewRenderer().BeforeRenderForTesting = nullptr;
  w->PreviewRenderer().AfterRenderForTesting = nullptr;
}

TEST_F(Window, ClosingDuringARenderCancelsAndJoinsIt) {
  auto w = Started(photoA);
  w->BrowserImages()->SwitchToCategory(1);
  std::atomic<int> entered{0};
  w->PreviewRenderer().BeforeRenderForTesting = [&](uint64_t) {
    entered.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  ClickOnly(*w, FilmIndex(*w, "neg"));
  while (entered.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  answer = IDNO;
  messages.clear();
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(w->Closed());
  EXPECT_TRUE(w->PreviewRenderer().isFinished());
  EXPECT_FALSE(w->PreviewPending());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.size(), 1u);  // the close question only
  w.reset();
  QCoreApplication::processEvents();
}

TEST_F(Window, FailuresOfSupersededAndFinishedBackgroundRendersAreShownOnce) {
  auto w = Started(photoA);
  messages.clear();
  w->Document().Effects.BorderImagePath = (root / "no-such-frame.png").string();
  for (int i = 0; i < 3; ++i) w->DoPreview();
  EXPECT_TRUE(messages.empty());  // not before the render is shown
  w->WaitPreviewIdle();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("no-such-frame.png"), std::string::npos) << messages[0];
  // A whole image without the frame.
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), w->Document().PreviewImg));
  QCoreApplication::processEvents();
  EXPECT_EQ(messages.size(), 1u);
  WaitThumbnails(*w);
}

TEST_F(Window, CompareButtonShowsThePhotoWhileHeld) {
  auto w = Started(photoA);
  w->BrowserImages()->SwitchToCategory(1);
  ClickItem(*w, FilmIndex(*w, "neg"));
  const TBitmap32 rendered = w->ImagePreview()->Bitmap();
  auto* compare = w->findChild<QToolButton*>(QStringLiteral("BtnRestorePreview"));
  ASSERT_NE(compare, nullptr);
  compare->setDown(true);
  emit compare->pressed();
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), w->Document().PreviewImg));
  emit compare->released();
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), rendered));
  WaitThumbnails(*w);
}

TEST_F(Window, PathsThatAreNoPictureChangeNothing) {
  auto w = Started(photoA);
  RecentPhotos().Add(QString::fromStdString(photoA));
  THistory& history = w->Document().History;
  history.Add(w->Document().Effects.SaveToString());
  history.Add(w->Document().Effects.SaveToString());
  const auto entries = [&] {
    std::vector<std::string> e;
    for (int i = 0; i < history.Count(); ++i) e.push_back(history.Entry(i));
    return e;
  };
  const std::vector<std::string> recorded = entries();
  const auto photoBefore = w->Document().OriginalBitmap;
  const std::string bad = (root / "bad.png").string();
  std::ofstream(bad) << "this is text";
  const std::string folder = (root / "folder.jpg").string();
  fs::create_directories(folder);
  const std::string gone = (root / "gone.jpg").string();
  for (const std::string& path : {bad, folder, gone}) {
    SCOPED_TRACE(path);
    messages.clear();
    EXPECT_FALSE(w->OpenImage(QString::fromStdString(path)));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].empty());
    EXPECT_EQ(w->Document().OriginalBitmap, photoBefore);
    EXPECT_EQ(w->Document().LoadImageFileName, photoA);
    EXPECT_EQ(RecentPhotos().Count(), 1);
    EXPECT_EQ(entries(), recorded);
  }
  EXPECT_NE(messages[0].find(gone), std::string::npos);
  // A dropped folder: the same, and the path is taken whole.
  std::string longDir = (root / std::string(200, 'd') / std::string(100, 'e')).string();
  fs::create_directories(longDir);
  const std::string longPhoto = longDir + "/photo.png";
  ASSERT_TRUE(SaveBitmap32ToFile(&bmpB, longPhoto));
  ASSERT_GT(longPhoto.size(), 260u);
  messages.clear();
  w->DropFiles({QUrl::fromLocalFile(QString::fromStdString(folder))});
  EXPECT_EQ(w->Document().LoadImageFileName, photoA);
  EXPECT_EQ(messages.size(), 1u);
  messages.clear();
  // Only the first of several dropped files is opened.
  w->DropFiles({QUrl::fromLocalFile(QString::fromStdString(longPhoto)), QUrl::fromLocalFile(QString::fromStdString(photoA))});
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(w->Document().LoadImageFileName, longPhoto);
  EXPECT_EQ(w->Document().OriginalBitmap->Width(), 30);
  WaitThumbnails(*w);
}

TEST_F(Window, ReplacingAPhotoAsksAndRemembersTheAnswer) {
  auto w = Started(photoA);
  w->BrowserImages()->SwitchToCategory(1);
  ClickItem(*w, FilmIndex(*w, "neg"));
  ASSERT_EQ(w->Document().Effects.EffectsCount(), 1);
  int asked = 0;
  SetReplacePhotoHook([&](TFormReplacePhoto& f) {
    ++asked;
    f.CheckBoxNoShowAgain()->setChecked(true);
    return asked == 1 ? 2 : 7;  // first closed, then "Нет"
  });
  EXPECT_FALSE(w->OpenImage(QString::fromStdString(photoB)));
  EXPECT_EQ(w->Document().LoadImageFileName, photoA);
  EXPECT_EQ(w->Document().Effects.EffectsCount(), 1);
  EXPECT_EQ(w->Settings.ReplaceResult, 2);
  EXPECT_TRUE(w->Settings.ShowReplaceDialog);
  EXPECT_TRUE(w->OpenImage(QString::fromStdString(photoB)));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(w->Document().Effects.EffectsCount(), 0);
  EXPECT_FALSE(w->Settings.ShowReplaceDialog);
  EXPECT_EQ(w->Settings.ReplaceResult, 7);
  EXPECT_FALSE(w->Document().ImageModifyed);
  // Everything reset: the one empty entry.
  EXPECT_EQ(w->Document().History.Count(), 1);
  EXPECT_EQ(w->Document().History.Entry(0), "");
  EXPECT_EQ(RecentPhotos().Items().front().toStdString(), photoB);
  // Portrait photo: fitted into 538 x 440.
  EXPECT_EQ(w->ImagePreview()->Bitmap().Height(), 440);
  // The remembered answer: effects removed again without a question.
  ClickItem(*w, FilmIndex(*w, "gray"));
  EXPECT_TRUE(w->OpenImage(QString::fromStdString(photoA)));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(w->Document().Effects.EffectsCount(), 0);
  ASSERT_TRUE(WaitThumbnails(*w));
}

TEST_F(Window, CloseQuestionDecidesAndTheStopSavesEverything) {
  struct Case {
    bool modified;
    int answer;
    bool saveSucceeds;
    bool closes;
    int questions;
  };
  const Case cases[] = {
      {false, IDCANCEL, false, true, 0}, {true, IDNO, false, true, 1},   {true, IDCANCEL, false, false, 1},
      {true, IDYES, false, false, 1},    {true, IDYES, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    RecentPhotos().Clear();
    auto w = Started(photoA);
    RecentPhotos().Add(QString::fromStdString(photoA));
    w->Document().ImageModifyed = c.modified;
    w->Settings.FastSpeed = false;
    int saves = 0;
    w->SaveResult = [&] {
      ++saves;
      return c.saveSucceeds;
    };
    // Close while the renderer works through a category.
    w->BrowserImages()->SwitchToCategory(2);
    answer = c.answer;
    messages.clear();
    w->show();
    const bool closed = w->close();
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(w->Closed(), c.closes);
    EXPECT_EQ(int(messages.size()), c.questions);
    if (c.questions) {
      EXPECT_EQ(messages[0], "Изображение было изменено. Сохранить изменения?");
    }
    EXPECT_EQ(saves, c.answer == IDYES ? 1 : 0);
    if (c.closes) {
      EXPECT_FALSE(w->isVisible());
      EXPECT_EQ(w->BrowserImages()->CurPrewUpdater(), nullptr);
      EXPECT_FALSE(ReadProgramSettings().FastSpeed);
      TRecentPhotos stored;
      stored.Load();
      EXPECT_EQ(stored.Count(), 1);
    } else {
      EXPECT_TRUE(w->isVisible());
      WriteProgramSettings(TProgramSettings{});
    }
    w->hide();
  }
}

TEST_F(Window, StartScreenClosedEndsWithoutAPhotoAfterSavingSettings) {
  TMainWindowOptions o;
  o.ScreenSize = QSize(800, 600);
  auto w = std::make_unique<TMainWindow>(o);
  w->Settings.ZorNews = false;
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(kStartResultClose);
  });
  EXPECT_FALSE(w->Start());
  EXPECT_TRUE(w->Closed());
  EXPECT_TRUE(w->Document().LoadImageFileName.empty());
  EXPECT_FALSE(ReadProgramSettings().ZorNews);
  w.reset();
}

TEST_F(Window, StartScreenShowcasePresetIsPreloadedAndRecorded) {
  TMainWindowOptions o;
  o.ScreenSize = QSize(800, 600);
  o.StartPhoto = QString::fromStdString(photoA);
  o.StartPresetPath = (prog / "Data/Presets/03 Film/gray.eff").string();
  auto w = std::make_unique<TMainWindow>(o);
  ASSERT_TRUE(w->Start());
  w->WaitPreviewIdle();
  EXPECT_EQ(w->PreloadPreset, "gray");
  EXPECT_EQ(w->Document().Effects.EffectsCount(), 1);
  EXPECT_EQ(w->Document().History.Count(), 2);
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), ExpectedPreview(bmpA, o.StartPresetPath, w->Document().PrewSize)));
  WaitThumbnails(*w);
}

// The gallery shows the preloaded preset's category with that preset framed,
// as the preview shows it (not the fill's first item); the history holds it.
TEST_F(Window, StartScreenPresetShowsItsCategoryWithThePresetFramed) {
  TMainWindowOptions o;
  o.ScreenSize = QSize(800, 600);
  o.StartPhoto = QString::fromStdString(photoA);
  o.StartPresetPath = (prog / "Data/Presets/03 Film/noise.eff").string();
  auto w = std::make_unique<TMainWindow>(o);
  ASSERT_TRUE(w->Start());
  w->WaitPreviewIdle();
  TPresetGallery* g = w->BrowserImages();
  EXPECT_EQ(g->CategoryCaption(), GetEffectsCategoryName("03 Film"));
  ASSERT_EQ(g->ItemCount(), 3);
  const int noise = FilmIndex(*w, "noise");
  ASSERT_GT(noise, 0);
  EXPECT_EQ(g->Grid()->SelectedIndex(), noise);
  EXPECT_EQ(g->GetCurrentPresetFileName(), g->ItemFileName(noise));
  ASSERT_EQ(w->Document().History.Count(), 2);
  TEffectsManager m;
  m.LoadPresetFromFile(o.StartPresetPath);
  THistorySnapshot recorded;
  ASSERT_TRUE(ReadHistorySnapshot(w->Document().History.Entry(1), recorded));
  EXPECT_EQ(recorded.EffectStr, m.SaveToString());
  EXPECT_EQ(recorded.PresetIndex, noise);
  WaitThumbnails(*w);
}

// The window's own frame: the caption, the restore button's state and hint,
// the close button's close question, and the centred page and strength panels.
TEST_F(Window, OwnTitleBarTogglesMaximizedAndClosesThroughTheQuestion) {
  auto w = Started(photoA);
  ASSERT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  TTitleBar* t = w->TitleBar();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Caption()->text(), QStringLiteral("Glimmora 4.15"));
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->showNormal();
  w->resize(1200, 700);
  QCoreApplication::processEvents();
  ASSERT_EQ(w->width(), 1200) << int(w->windowState());
  EXPECT_FALSE(t->ButtonRestore()->isChecked());
  EXPECT_EQ(t->ButtonRestore()->toolTip(), QStringLiteral("Развернуть"));
  // FormResize: the page buttons centred left of the save button, the
  // strength panel centred in the bottom panel.
  QWidget* pages = w->PagesPanel();
  EXPECT_EQ(pages->x(), PageButtonsLeft(pages->parentWidget()->width(), pages->width(), w->ButtonSave()->width()));
  QWidget* str = w->StrengthPanel();
  EXPECT_EQ(str->x(), StrengthPanelLeft(str->parentWidget()->width(), str->width()));
  // The caption is centred right of the last menu label ("Справка").
  ASSERT_FALSE(t->MenuLabels().isEmpty());
  EXPECT_EQ(t->Caption()->x(), TitleCaptionLeft(t->MenuLabels().back()->geometry().right() + 1, t->width(),
                                                t->Caption()->width()));

  QTest::mouseClick(t->ButtonRestore(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(t->ButtonRestore()->isChecked());
  EXPECT_EQ(t->ButtonRestore()->toolTip(), QStringLiteral("Восстановить"));
  // A double click on the caption toggles back; its presses start no move
  // (a move begun on the press hands the mouse to the window manager, which
  // then swallows the second click).
  QTest::mouseDClick(t->Caption(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(t->ButtonRestore()->toolTip(), QStringLiteral("Развернуть"));
  EXPECT_EQ(t->WindowMovesStarted(), 0);
  // A drag past the drag distance moves the window.
  const QPoint at = t->Caption()->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, t->Caption()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(t->Caption(), &press);
  const QPoint far = at + QPoint(40, 0);
  QMouseEvent drag(QEvent::MouseMove, far, t->Caption()->mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(t->Caption(), &drag);
  QMouseEvent release(QEvent::MouseButtonRelease, far, t->Caption()->mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(t->Caption(), &release);
  EXPECT_EQ(t->WindowMovesStarted(), 1);

  // Close: with changes the question comes first; Cancel keeps the window.
  w->Document().ImageModifyed = true;
  answer = IDCANCEL;
  QTest::mouseClick(t->ButtonClose(), Qt::LeftButton);
  EXPECT_FALSE(w->Closed());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Изображение было изменено. Сохранить изменения?");
  answer = IDNO;
  QTest::mouseClick(t->ButtonClose(), Qt::LeftButton);
  EXPECT_TRUE(w->Closed());
}

// The gallery's frame marks the preset the preview shows: none after the
// first fill (not the fill's first item), the clicked one, the kept one
// when another photo keeps the effects, and none when it starts anew.
TEST_F(Window, SelectionFrameFollowsThePreviewAcrossPhotoChanges) {
  auto w = Started(photoA);
  TPresetGallery* g = w->BrowserImages();
  g->SwitchToCategory(1);
  EXPECT_EQ(g->Grid()->SelectedIndex(), -1);
  const int neg = FilmIndex(*w, "neg");
  ClickItem(*w, neg);
  ASSERT_EQ(w->Document().Effects.EffectsCount(), 1);
  EXPECT_EQ(g->Grid()->SelectedIndex(), neg);
  w->Settings.ShowReplaceDialog = false;
  w->Settings.ReplaceResult = kReplaceKeep;
  ASSERT_TRUE(w->OpenImage(QString::fromStdString(photoB)));
  EXPECT_EQ(w->Document().Effects.EffectsCount(), 1);
  EXPECT_EQ(g->Grid()->SelectedIndex(), neg);
  g->SwitchToCategory(2);
  EXPECT_EQ(g->Grid()->SelectedIndex(), -1);
  g->SwitchToCategory(1);
  EXPECT_EQ(g->Grid()->SelectedIndex(), neg);
  w->Settings.ReplaceResult = kReplaceAnew;
  ASSERT_TRUE(w->OpenImage(QString::fromStdString(photoA)));
  EXPECT_EQ(w->Document().Effects.EffectsCount(), 0);
  EXPECT_EQ(g->Grid()->SelectedIndex(), -1);
  g->SwitchToCategory(2);
  g->SwitchToCategory(1);
  EXPECT_EQ(g->Grid()->SelectedIndex(), -1);
  WaitThumbnails(*w);
}

// A dropped file opens by its content, whatever its name says: the further
// extensions of the open dialog's families and no extension at all.
TEST_F(Window, DroppedPicturesOpenWhateverTheirNames) {
  auto w = Started(photoA);
  for (const char* name : {"holiday.jpeg", "scan.PPM", "picture"}) {
    const std::string path = (root / name).string();
    fs::copy_file(photoB, path, fs::copy_options::overwrite_existing);
    w->DropFiles({QUrl::fromLocalFile(QString::fromStdString(path))});
    EXPECT_EQ(w->Document().LoadImageFileName, path);
    EXPECT_EQ(w->Document().OriginalBitmap->Width(), bmpB.Width()) << name;
  }
  EXPECT_TRUE(messages.empty());
  WaitThumbnails(*w);
}

// The first photo chosen on the start screen is in the recent list, and the
// main window's "Недавние файлы" is enabled with it.
TEST_F(Window, RecentPhotosEnabledAfterTheFirstPhotoFromTheStartScreen) {
  TMainWindowOptions o;
  o.ScreenSize = QSize(800, 600);
  auto w = std::make_unique<TMainWindow>(o);
  auto* recent = w->findChild<QToolButton*>(QStringLiteral("MenuItemOldPhotos"));
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(recent->isEnabled());
  SetOpenFileDialogHook([this] { return QString::fromStdString(photoA); });
  QTimer::singleShot(0, [] {
    if (auto* f = qobject_cast<TFormStart*>(QApplication::activeModalWidget())) f->OpenPhotoClicked();
  });
  ASSERT_TRUE(w->Start());
  w->WaitPreviewIdle();
  EXPECT_EQ(w->Document().LoadImageFileName, photoA);
  EXPECT_TRUE(recent->isEnabled());
  EXPECT_TRUE(w->RecentItems()[0]->isVisible());
  EXPECT_EQ(w->RecentItems()[0]->text(), QStringLiteral("&1. a.png"));
  WaitThumbnails(*w);
}

// At its minimum size every control of the window fits: the page buttons
// between the photo commands and the save button, the strength panel beside
// the compare button inside the bottom panel, a row of thumbnails, and the
// preview; the window cannot be made smaller.
TEST_F(Window, SmallestWindowHoldsEveryControl) {
  auto w = Started(photoA);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->showNormal();
  w->resize(400, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->size(), w->minimumSize());
  EXPECT_GE(w->minimumWidth(), 800);
  EXPECT_LT(w->minimumWidth(), 1100);
  const auto in = [&](QWidget* c) { return QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size()); };
  QWidget* pages = w->PagesPanel();
  auto* recent = w->findChild<QToolButton*>(QStringLiteral("MenuItemOldPhotos"));
  auto* compare = w->findChild<QToolButton*>(QStringLiteral("BtnRestorePreview"));
  ASSERT_TRUE(recent && compare);
  EXPECT_FALSE(in(pages).intersects(in(recent)));
  EXPECT_FALSE(in(pages).intersects(in(w->ButtonSave())));
  EXPECT_TRUE(in(pages->parentWidget()).contains(in(pages)));
  EXPECT_GE(w->ButtonSave()->width(), w->ButtonSave()->sizeHint().width());
  QWidget* strength = w->StrengthPanel();
  EXPECT_TRUE(in(strength->parentWidget()).contains(in(strength)));
  EXPECT_FALSE(in(strength).intersects(in(compare)));
  EXPECT_EQ(w->TrackBarPresetVal()->width(), 300);
  for (QWidget* c : {static_cast<QWidget*>(recent), static_cast<QWidget*>(w->ButtonSave()), strength})
    EXPECT_TRUE(w->rect().contains(in(c))) << c->objectName().toStdString();
  TThumbnailGrid* grid = w->BrowserImages()->Grid();
  EXPECT_GE(grid->viewport()->height(), grid->CellSize().height());
  EXPECT_GE(w->ImagePreview()->height(), kMinPreviewHeight);
}

TEST_F(Window, RapidCategorySwitchingEndsWithTheRightThumbnails) {
  auto w = Started(photoA);
  TPresetGallery* g = w->BrowserImages();
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 0)
      g->StepCategory(true);
    else
      g->SwitchToCategory(1 + i % 2);
    if (i % 4 == 0) QCoreApplication::processEvents();
  }
  g->SwitchToCategory(2);
  ASSERT_EQ(g->ItemCount(), 12);
  ASSERT_TRUE(WaitThumbnails(*w));
  TEffectsManager m;
  m.LoadPresetFromFile(g->ItemFileName(0));
  TBitmap32 img;
  ResizeBitmap32(&bmpA, &img, 160, true, 160);
  m.OnPaint(img, PreviewContext(*w));
  const QImage want = Bitmap32ToQImage(MakeGalleryThumbnail(img));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(g->Grid()->Item(i).Image, want) << i;
}

// Stopping the renderer in the middle of a category: the stop returns while
// the renderer is between two items, nothing is published after it, the
// items done keep their right thumbnails, and the next refill finishes all.
TEST_F(Window, StopInTheMiddleOfACategoryThenRefillFinishesEveryItem) {
  auto w = Started(photoA);
  TPresetGallery* g = w->BrowserImages();
  ASSERT_TRUE(WaitThumbnails(*w));
  std::atomic<bool> reached{false}, stopping{false};
  g->OnRendererCreatedForTesting = [&](TUpdaterCurrPresetPage& r) {
    r.AfterRenderForTesting = [&](int i) {
      if (i != 4) return;
      reached = true;
      while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  };
  int vintage = -1;
  for (int i = 0; i < g->CategoryCount(); ++i) {
    g->SelectCategory(i);
    if (g->CategoryCaption() == GetEffectsCategoryName("05 Vintage")) vintage = i;
  }
  ASSERT_GE(vintage, 0);
  g->SwitchToCategory(vintage);
  ASSERT_EQ(g->ItemCount(), 12);
  QElapsedTimer t;
  t.start();
  while (!reached && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_TRUE(reached);
  stopping = true;
  g->StopThumbnailRenderer();
  EXPECT_EQ(g->CurPrewUpdater(), nullptr);
  QCoreApplication::processEvents();

  TEffectsManager m;
  m.LoadPresetFromFile(g->ItemFileName(0));
  TBitmap32 img;
  ResizeBitmap32(&bmpA, &img, 160, true, 160);
  m.OnPaint(img, PreviewContext(*w));
  const QImage want = Bitmap32ToQImage(MakeGalleryThumbnail(img));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g->ItemState(i), 2) << i;
    EXPECT_EQ(g->Grid()->Item(i).Image, want) << i;
  }
  for (int i = 5; i < 12; ++i) EXPECT_EQ(g->ItemState(i), 0) << i;

  g->OnRendererCreatedForTesting = {};
  g->ShowSelectedCategory();
  ASSERT_TRUE(WaitThumbnails(*w));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(g->Grid()->Item(i).Image, want) << i;
}

// An exception out of an event handler reaches the main window's error
// report, and the window goes on.
TEST_F(Window, UnhandledExceptionEndsInTheErrorReport) {
  auto w = Started(photoA);
  std::vector<QStringList> reports;
  SetErrorReportHook([&](const QStringList& l) { reports.push_back(l); });
  QTimer::singleShot(0, w.get(), [] { throw std::runtime_error("Invalid file header"); });
  QCoreApplication::processEvents();
  SetErrorReportHook({});
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].size(), 18);
  EXPECT_EQ(reports[0][0], QStringLiteral("Glimmora 4.15"));
  EXPECT_EQ(reports[0][1], QStringLiteral("ClassName: std::runtime_error"));
  EXPECT_EQ(reports[0][2], QStringLiteral("Message: Invalid file header"));
  EXPECT_EQ(reports[0][14], QStringLiteral("Layers: %1").arg(w->ImagePreview()->Layers().Count() - 1));
  EXPECT_FALSE(w->Closed());
  WaitThumbnails(*w);
}

}  // namespace
}  // namespace vx
