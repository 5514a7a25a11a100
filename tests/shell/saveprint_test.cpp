// Saving and printing the result from the main window: the proposed name,
// every format written and read back at full size, the overwrite question,
// failed writes and the close question, printing into a PDF file.
#include <gtest/gtest.h>

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSlider>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "effects/kinds/BasicEffects.h"
#include "platform/ImageHelpers.h"
#include "shell/Application.h"
#include "shell/Gallery.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/SavePrint.h"
#include "shell/Settings.h"
#include "shell/StartScreen.h"

#include "support/MainWindowFixture.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Covers the way from an edited photo to a file or a printed page. The first test checks the
// naming and page-fitting rules as plain functions, with no window. The others start a main window
// on a photo wider than its preview, put a negative effect on it, and steer the save dialog,
// message boxes and printer through hooks. Files are then read back and compared with a negative
// computed directly from the photo, so the program's renderer does not supply its own reference.
// The document's modified flag links saving to closing: a successful save clears it, while a
// failed or cancelled one leaves it set.
TEST(SaveRules, ProposedNameCompletedExtensionAndPageFit) {
  EXPECT_EQ(SuggestedSaveName("/photos/sea.jpg"), QStringLiteral("sea_с_эффектами"));
  // Both slash kinds end the folder part, and only the last extension goes, so "sea.final.png"
  // keeps ".final".
  EXPECT_EQ(SuggestedSaveName("C:\\photos\\sea.final.png"), QStringLiteral("sea.final_с_эффектами"));
  EXPECT_EQ(SuggestedSaveName(""), QString());

  // Later cases pick a filter by its index in this list, so its order matters: 0 adds .jpg, 1
  // .png, 2 .bmp and 3 .tif.
  const QStringList filters = SaveDialogFilters();
  ASSERT_EQ(filters.size(), 5);
  EXPECT_EQ(filters[3], QStringLiteral("TIFF (RGB) (*.tif)"));
  struct Case {
    const char* chosen;
    int filter;
    const char* want;
  };
  // A known picture extension is kept in any letter case, even against the filter: "sea.gif" with
  // the PNG filter stays. ".v2" is no picture extension, so the BMP filter gives "sea.v2.bmp". An
  // empty choice stays empty instead of becoming a bare ".png".
  const Case cases[] = {
      {"/a/sea", 0, "/a/sea.jpg"},      {"/a/sea", 1, "/a/sea.png"},         {"/a/sea", 3, "/a/sea.tif"},
      {"/a/sea.gif", 1, "/a/sea.gif"},  {"/a/sea.TIFF", 0, "/a/sea.TIFF"},   {"/a/sea.v2", 2, "/a/sea.v2.bmp"},
      {"/a/sea.jpeg", 4, "/a/sea.jpeg"}, {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompleteSaveFileName(QString::fromUtf8(c.chosen), filters[c.filter]), QString::fromUtf8(c.want))
        << c.chosen;
  // A filter text that names no known format falls back to .jpg.
  EXPECT_EQ(CompleteSaveFileName(QStringLiteral("x"), QStringLiteral("Anything")), QStringLiteral("x.jpg"));

  // The smaller ratio decides: 1000/400 = 2.5 against 1000/200 = 5 gives 1000 x 500, centred at
  // (1000 - 500) / 2 = 250 from the top.
  EXPECT_EQ(FitImageToPage({400, 200}, {0, 0, 1000, 1000}), QRect(0, 250, 1000, 500));
  // The page's own offset is added: left is 10 + (1000 - 500) / 2 = 260.
  EXPECT_EQ(FitImageToPage({200, 400}, {10, 10, 1000, 1000}), QRect(260, 10, 500, 1000));
  // An image or page without area gives an empty rectangle, not a division by zero.
  EXPECT_EQ(FitImageToPage({0, 400}, {0, 0, 100, 100}), QRect());
  EXPECT_EQ(FitImageToPage({10, 10}, QRect()), QRect());
}

class SavePrint : public testsupport::TMainWindowTest {
 protected:
  SavePrint() : TMainWindowTest("saveprint") { answer = IDNO; }
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Larger than the preview box, so the saved result is not the preview.
    photo.SetSize(640, 400);
    // Red falls from 200 to 121 across the width and green rises from 40 to 89 down the height, so
    // a mirrored or shifted result shows in the colours. One step every 8 pixels is gentle enough
    // for lossy formats to stay near the original.
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) photo.Pixel(x, y) = Color32(uint8_t(200 - x / 8), uint8_t(40 + y / 8), 60);
    SavePhoto(photo, "sea.png");
  }

  std::unique_ptr<TMainWindow> Started() {
    auto w = NewQuietWindow(QSize(800, 600));
    // The effect goes straight into the stack, so the document has to be told of the change before
    // the preview is drawn.
    w->Document().Effects.CreateEffByType(eftNegativeEffect);
    w->Document().EffectsChanged();
    w->DoPreview();
    // Set last, so the result counts as unsaved whatever the steps before did to the flag.
    w->Document().SetModified(true);
    return w;
  }
  // Answers the save dialog with these paths in turn (then cancels) and
  // records what it proposed.
  void ChooseFiles(std::vector<std::string> paths, int filter = 0) {
    // The lambda owns its copy of the paths and is mutable, so each call uses up the first one. It
    // also holds this fixture's pointer, so it may run only while the fixture lives.
    SetSaveFileDialogHook([this, paths, filter](const QString& proposed) mutable {
      // Recorded before the choice is made, so cancelled dialogs count too.
      proposed_.push_back(proposed.toStdString());
      // Left unfilled once the paths run out; the empty choice is what stands for Cancel.
      TSaveChoice c;
      if (!paths.empty()) {
        c.Path = QString::fromStdString(paths.front());
        c.Filter = SaveDialogFilters()[filter];
        paths.erase(paths.begin());
      }
      return c;
    });
  }
  TBitmap32 Expected() const {
    TBitmap32 want = photo;
    // The XOR flips the three colour bytes and leaves alpha alone: a channel of 200 becomes 55.
    for (size_t i = 0; i < want.PixelCount(); ++i) want.Bits()[i] ^= 0x00FFFFFFu;
    return want;
  }

  TBitmap32 photo;
  std::vector<std::string> proposed_;
};

// Counts the pixels where at least one colour channel is off by more than the tolerance; alpha is
// ignored. The loops follow the size of a, so b must be at least as large, which callers check
// first.
int DifferingPixels(const TBitmap32& a, const TBitmap32& b, int tolerance) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
      if (std::abs(RedComponent(p) - RedComponent(q)) > tolerance ||
          std::abs(GreenComponent(p) - GreenComponent(q)) > tolerance ||
          std::abs(BlueComponent(p) - BlueComponent(q)) > tolerance)
        ++n;
    }
  return n;
}

TEST_F(SavePrint, EachFormatIsWrittenAtFullSizeAndReadsBack) {
  auto w = Started();
  // Without this gap in size, a file of 640 x 400 would not prove that the effects were rendered
  // again for saving.
  ASSERT_LT(w->ImagePreview()->Bitmap().Width(), 640);
  const TBitmap32 want = Expected();
  struct Case {
    const char* typed;
    int filter;
    const char* written;
    int tolerance;
  };
  // JPEG loses detail and GIF has at most 256 colours, so those two get a tolerance; the others
  // must match exactly. The last row also shows a typed extension winning over the JPEG filter.
  const Case cases[] = {
      {"out", 0, "out.jpg", 12}, {"out", 1, "out.png", 0}, {"out", 2, "out.bmp", 0},
      {"out", 3, "out.tif", 0},  {"out.gif", 0, "out.gif", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    proposed_.clear();
    ChooseFiles({(root / c.typed).string()}, c.filter);
    // The previous round's save cleared the flag; setting it again ties the check below to this
    // save.
    w->Document().SetModified(true);
    EXPECT_TRUE(w->SaveImage());
    EXPECT_FALSE(w->Document().ImageModifyed);
    // A flag left on, or a file browser left disabled, would keep the window blocked after the
    // save.
    EXPECT_FALSE(w->Document().Effects.SaveInProgress);
    EXPECT_TRUE(w->BrowserImages()->isEnabled());
    ASSERT_EQ(proposed_.size(), 1u);
    // The dialog opens in the photo's folder, with a name that has no extension yet.
    EXPECT_EQ(proposed_[0], (root / "sea_с_эффектами").string());
    TBitmap32 back;
    std::string error;
    error = LoadPictureToBitmap32(&back, root / c.written, 0, 0).Reason();
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(back.Width(), 640);
    ASSERT_EQ(back.Height(), 400);
    // Less than one pixel in a hundred, here 2560, may exceed the tolerance.
    EXPECT_LT(DifferingPixels(back, want, c.tolerance), 640 * 400 / 100);
  }
  EXPECT_TRUE(messages.empty());
  // Cancelling the dialog saves nothing and leaves the result unsaved.
  ChooseFiles({});
  w->Document().SetModified(true);
  EXPECT_FALSE(w->SaveImage());
  EXPECT_TRUE(w->Document().ImageModifyed);
}

TEST_F(SavePrint, AnExistingFileIsReplacedOnlyAfterYes) {
  auto w = Started();
  const std::string target = (root / "kept.png").string();
  { std::ofstream(target) << "old"; }
  // No: the dialog comes again (and is cancelled); the old file stays.
  ChooseFiles({target});
  // One answer is enough: the second dialog finds no path left and cancels.
  answers = {IDNO};
  EXPECT_FALSE(w->SaveImage());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Файл kept.png уже существует. Заменить его?");
  EXPECT_EQ(proposed_.size(), 2u);
  // After No, the refused path is proposed again instead of the original suggestion.
  EXPECT_EQ(proposed_[1], target);
  // The three bytes of "old" show that the file was not even truncated before the question.
  EXPECT_EQ(fs::file_size(target), 3u);
  EXPECT_TRUE(w->Document().ImageModifyed);
  // Yes: written.
  messages.clear();
  ChooseFiles({(root / "kept").string()}, 1);  // the extension added makes it the same file
  // The question has to come after the extension is added, as plain "kept" does not exist.
  answers = {IDYES};
  EXPECT_TRUE(w->SaveImage());
  EXPECT_EQ(messages.size(), 1u);
  TBitmap32 back;
  std::string error;
  error = LoadPictureToBitmap32(&back, target, 0, 0).Reason();
  EXPECT_TRUE(error.empty()) << error;
  // A width of 640 can only come from the new picture, as the old content was plain text.
  EXPECT_EQ(back.Width(), 640);
}

TEST_F(SavePrint, AFailedSaveIsReportedAndTheCloseQuestionComesAgain) {
  auto w = Started();
  w->show();
  // Yes to the close question, into a folder that is not there.
  ChooseFiles({(root / "gone/out.png").string()});
  answers = {IDYES};
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->Closed());
  EXPECT_TRUE(w->isVisible());
  // The close question comes first and the error second; requests uses the same indexes.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Изображение было изменено. Сохранить изменения?");
  EXPECT_NE(messages[1].find("Не удалось сохранить изображение в файл " + (root / "gone/out.png").string()),
            std::string::npos);
  EXPECT_NE(messages[1].find("Папка не найдена"), std::string::npos);
  EXPECT_EQ(requests[1].Type, TMsgDlgType::mtError);
  // The flag has to survive the failure, or the next close would drop the result without asking.
  EXPECT_TRUE(w->Document().ImageModifyed);
  EXPECT_TRUE(w->BrowserImages()->isEnabled());
  EXPECT_FALSE(w->Document().Effects.SaveInProgress);
  // Cancelling the save dialog after Yes keeps the window open too.
  messages.clear();
  ChooseFiles({});
  answers = {IDYES};
  EXPECT_FALSE(w->close());
  // Only the close question: cancelling is not reported as an error.
  EXPECT_EQ(messages.size(), 1u);
  // Asked again; this time the save works and the window closes.
  messages.clear();
  ChooseFiles({(root / "out.png").string()});
  answers = {IDYES};
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(w->Closed());
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(fs::exists(root / "out.png"));
}

using vx::test::SamePixels;

// The final image renders the window's stack at full size; the preview's
// kept render stays what strength changes redraw.
TEST_F(SavePrint, AStrengthChangeAfterASaveOrPrintRedrawsThePreviewsOwnRender) {
  auto w = Started();
  // The render copied next must be the finished one, not one still being replaced.
  w->WaitPreviewIdle();
  const TBitmap32 kept = w->Document().Effects.RenderImage();
  // Makes sure the copy is the preview's small render; a full-size one here would make the later
  // comparisons meaningless.
  ASSERT_LT(kept.Width(), photo.Width());
  ChooseFiles({(root / "kept.png").string()});
  ASSERT_TRUE(w->SaveImage());
  EXPECT_TRUE(SamePixels(w->Document().Effects.RenderImage(), kept));
  // Lets printing go ahead on a machine without printers; the empty preview hook below keeps the
  // dialog from waiting for a user.
  SetPrinterProbeHook([] { return true; });
  SetPrintPreviewHook([](QPrintPreviewDialog&, QPrinter&) {});
  w->ItemPrintClick();
  EXPECT_TRUE(SamePixels(w->Document().Effects.RenderImage(), kept));
  w->TrackBarPresetVal()->setValue(50);
  // Runs the delayed redraw now instead of waiting for the timer.
  w->StrengthTimer().Flush();
  // Rebuilds the expected preview by hand: the source picture with the kept render blended over it
  // at half strength. A channel of 200 under its negative of 55 ends near 127.
  TBitmap32 want = w->Document().PreviewImg;
  TBitmap32 render = kept;
  render.DrawMode = TDrawMode::dmBlend;
  render.MasterAlpha = 128;  // RoundHalfEven(50 * 255 / 100)
  want.Draw(want.BoundsRect(), render.BoundsRect(), render);
  EXPECT_TRUE(SamePixels(w->ImagePreview()->Bitmap(), want));
}

TEST_F(SavePrint, AfterASaveClosingAsksNothing) {
  auto w = Started();
  ChooseFiles({(root / "done.jpg").string()});
  // Goes through the button's handler, so the button too has to clear the modified flag.
  w->BtnSaveImageClick();
  EXPECT_TRUE(fs::exists(root / "done.jpg"));
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(messages.empty());
}

TEST_F(SavePrint, WhileTheFinalImageIsMadeNoSavePrintPhotoChangeOrCloseStarts) {
  auto w = Started();
  w->show();
  // An effect that, in the middle of the full-size render, tries what a
  // stray event could: another save, a print, another photo, closing.
  struct TMeddling : TNegativeEffect {
    TMainWindow* Window = nullptr;
    int Tries = 0;
    void OnPaint32(TBitmap32& b, const TRenderContext& c) override {
      // The base effect paints first, so the attempts below meet a render that is still under way.
      TNegativeEffect::OnPaint32(b, c);
      if (!Window || b.Width() != 640) return;  // the preview renders untouched
      ++Tries;
      EXPECT_TRUE(Window->Saving());
      EXPECT_FALSE(Window->SaveImage());
      // Returns nothing, so the previewed flag of the test tells whether a print got through.
      Window->ItemPrintClick();
      EXPECT_FALSE(Window->OpenImage(QString::fromStdString(photoPathB)));
      EXPECT_FALSE(Window->close());
    }
    // Once, on the whole image, on the thread that renders.
    int StripReach(const TPoint&, const TRenderContext&) const override { return -1; }
    std::string photoPathB;
  };
  auto meddling = std::make_unique<TMeddling>();
  // The stack takes ownership below; this raw pointer is good only while the effect stays in it.
  TMeddling* m = meddling.get();
  // A real, readable picture, so that refusing it can only come from the save in progress.
  m->photoPathB = (root / "other.png").string();
  TBitmap32 other(50, 30);
  other.Clear(0xFF336699u);
  ASSERT_TRUE(SaveBitmap32ToFile(&other, m->photoPathB));
  w->Document().Effects.AppendEffect(std::move(meddling));
  // Set after the effect is in the stack; until then a null Window makes it an ordinary negative.
  m->Window = w.get();
  int dialogs = 0;
  // Gives a valid path on every call, so a nested save that got this far would raise the count to
  // 2.
  SetSaveFileDialogHook([&](const QString&) {
    ++dialogs;
    return TSaveChoice{QString::fromStdString((root / "busy.png").string()), SaveDialogFilters()[1]};
  });
  SetPrinterProbeHook([] { return true; });
  bool previewed = false;
  SetPrintPreviewHook([&](QPrintPreviewDialog&, QPrinter&) { previewed = true; });
  EXPECT_TRUE(w->SaveImage());
  // Proves the attempts really ran; without it the refusals inside the effect could pass unnoticed
  // by never being tried.
  EXPECT_EQ(m->Tries, 1);
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(previewed);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(w->Saving());
  EXPECT_FALSE(w->Closed());
  EXPECT_EQ(w->Document().LoadImageFileName, photoPath);
  EXPECT_TRUE(fs::exists(root / "busy.png"));
  // Cuts the link back to the window, so a later paint cannot use it while the window is being
  // destroyed.
  m->Window = nullptr;
}

TEST_F(SavePrint, WithoutPrintersOnlyTheWarningIsShown) {
  auto w = Started();
  SetPrinterProbeHook([] { return false; });
  bool previewed = false;
  // Only records that a preview was about to open, which must not happen once the probe finds no
  // printer.
  SetPrintPreviewHook([&](QPrintPreviewDialog&, QPrinter&) { previewed = true; });
  w->ItemPrintClick();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Нет принтеров для печати");
  EXPECT_EQ(requests[0].Type, TMsgDlgType::mtWarning);
  EXPECT_FALSE(previewed);
}

TEST_F(SavePrint, ThePrintedPageHoldsTheFullSizeResult) {
  // The page is checked as pixels, which needs an external PDF renderer; without it the test is
  // skipped, not failed.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
  auto w = Started();
  SetPrinterProbeHook([] { return true; });
  const std::string pdf = (root / "page.pdf").string();
  QString caption, job;
  // Stands in for showing the dialog: it turns the printer to a PDF file and then asks for the
  // page as the dialog would. The output must be set before the signal, since painting starts with
  // it.
  SetPrintPreviewHook([&](QPrintPreviewDialog& dlg, QPrinter& printer) {
    caption = dlg.windowTitle();
    job = printer.docName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    emit dlg.paintRequested(&printer);
  });
  w->ItemPrintClick();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(caption, QStringLiteral("Печать"));
  EXPECT_EQ(job, QStringLiteral("Glimmora"));
  EXPECT_FALSE(w->Document().Effects.SaveInProgress);
  ASSERT_TRUE(fs::exists(pdf));
  const std::string png = (root / "page").string();
  // With -singlefile the tool appends ".png" to the name itself, so the name is passed without it.
  // The quotes keep a path with spaces in one piece.
  ASSERT_EQ(std::system(("pdftoppm -r 40 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
  TBitmap32 page;
  std::string error;
  error = LoadPictureToBitmap32(&page, png + ".png", 0, 0).Reason();
  ASSERT_TRUE(error.empty()) << error;
  // A landscape page with the result fitted: the image's own colours in the
  // middle, its left and right ends where they belong, white page corners.
  ASSERT_GT(page.Width(), page.Height());
  const TBitmap32 want = Expected();
  // The margin of 20 absorbs scaling and colour rounding, yet keeps picture and paper apart: red
  // in the negative is at most 134, far from white's 255.
  const auto near = [](TColor32 a, TColor32 b) {
    return std::abs(RedComponent(a) - RedComponent(b)) < 20 && std::abs(GreenComponent(a) - GreenComponent(b)) < 20 &&
           std::abs(BlueComponent(a) - BlueComponent(b)) < 20;
  };
  EXPECT_TRUE(near(page.Pixel(page.Width() / 2, page.Height() / 2), want.Pixel(320, 200)));
  // Find the image's extent along the middle row.
  int left = -1, right = -1;
  // The first non-white pixel fixes left and the last one right; both stay -1 on a blank row,
  // which the check after the loop catches.
  for (int x = 0; x < page.Width(); ++x)
    if (!near(page.Pixel(x, page.Height() / 2), 0xFFFFFFFFu)) {
      if (left < 0) left = x;
      right = x;
    }
  ASSERT_GE(left, 0);
  const int span = right - left + 1;
  // Stepping a fortieth inwards avoids edge pixels mixed with the paper. Red is about 56 here and
  // 133 at the other end, so a mirrored page would fail.
  EXPECT_TRUE(near(page.Pixel(left + span / 40, page.Height() / 2), want.Pixel(8, 200)));
  EXPECT_TRUE(near(page.Pixel(right - span / 40, page.Height() / 2), want.Pixel(631, 200)));
  // Paper must show at the corners, so the picture was fitted inside the page, not stretched over
  // it.
  EXPECT_TRUE(near(page.Pixel(1, 1), 0xFFFFFFFFu));
  EXPECT_TRUE(near(page.Pixel(page.Width() - 2, page.Height() - 2), 0xFFFFFFFFu));
}

}  // namespace
}  // namespace vx
