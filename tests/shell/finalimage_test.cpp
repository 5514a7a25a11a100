// The final image: the full-size photo turned, cropped and corrected as the
// crop editor left it, the effects and the frame at full size, the preview's
// text and clipart layers re-created on it, and the file written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "effects/EffectsManager.h"
#include "effects/kinds/BasicEffects.h"
#include "platform/ImageHelpers.h"
#include "platform/PictureFile.h"
#include "shell/FinalImage.h"
#include "shell/PreviewLayers.h"

#include "support/TestApp.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Each pixel names its place: red x, green y, blue the high bits of both.
TBitmap32 CoordinatePhoto(int w, int h) {
  TBitmap32 b(w, h);
  // The bits above the low byte of x and y share the blue byte, so places stay distinct up to 4096
  // pixels a side: (300, 260) becomes red 44, green 4 and blue 1 | 16 = 17. A crop that is off by
  // one pixel therefore gives wrong colours.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = Color32(uint8_t(x), uint8_t(y), uint8_t((x >> 8) | ((y >> 8) << 4)));
  return b;
}

// A smooth picture, so that reducing it gives the same as making it small.
TBitmap32 SmoothPhoto(int w, int h) {
  TBitmap32 b(w, h);
  // The formulas keep red below 200, green below 180 and blue below 150, so the casts to a byte
  // lose nothing: at x = 799 of 800 red is 40 + 159 = 199.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Pixel(x, y) = Color32(uint8_t(40 + 160 * x / w), uint8_t(60 + 120 * y / h), uint8_t(90 + 60 * (x + y) / (w + h)));
  return b;
}

// Gives the running test a folder named after it and helpers that write the pictures it needs
// there. Because the folder carries the test's name, tests run side by side do not remove each
// other's files.
class FinalImage : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::OwnedTestApp();
    dir = fs::path(VELVIX_TEST_TMP) / ("finalimage-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was broken off leaves its folder behind. Removing it first matters to the checks
    // that a file does not exist, which an old file would fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Joins the path without creating anything, so it also serves for files that are meant to be
  // missing.
  std::string File(const std::string& name) const { return (dir / name).string(); }

  // A 40 x 40 red disc on transparency.
  std::string WriteClipart() {
    TBitmap32 c(40, 40);
    // The middle of 40 pixels lies between the 20th and the 21st, hence 19.5. The corner (0, 0)
    // gives 760.5, not below 18 x 18 = 324, so it keeps the transparency of the new bitmap.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if ((x - 19.5) * (x - 19.5) + (y - 19.5) * (y - 19.5) < 18 * 18) c.Pixel(x, y) = Color32(220, 20, 30);
    const std::string path = File("disc.png");
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(SaveBitmap32ToFile(&c, path));
    return path;
  }
  // A 400 x 300 frame: an opaque blue border 30 pixels wide round a clear centre.
  std::string WriteFrame() {
    TBitmap32 f(400, 300);
    f.Clear(Color32(20, 40, 200));
    // The hole ends at 370 = 400 - 30 and 270 = 300 - 30, so the four sides are equally wide.
    // Colour 0 has to replace the blue, not be blended over it, for the photo to show through.
    f.FillRect(TRect{30, 30, 370, 270}, 0);
    const std::string path = File("frame.png");
    EXPECT_TRUE(SaveBitmap32ToFile(&f, path));
    return path;
  }

  fs::path dir;
};

// Averages the difference of red, green and blue over the pixels and ignores alpha. The loops run
// over the size of the first bitmap, so the second must be at least as large, and an empty first
// one would end in a division of zero by zero.
double MeanDifference(const TBitmap32& a, const TBitmap32& b, double* farShare = nullptr) {
  double sum = 0;
  int64_t far = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
      const int d = std::abs(RedComponent(p) - RedComponent(q)) + std::abs(GreenComponent(p) - GreenComponent(q)) +
                    std::abs(BlueComponent(p) - BlueComponent(q));
      sum += d / 3.0;
      // The three channels are summed here, so the limit of 120 means more than 40 a channel on
      // average. The share of such pixels reveals a small but strong fault that the mean would
      // hide.
      if (d > 120) ++far;
    }
  const double n = double(a.Width()) * a.Height();
  if (farShare) *farShare = far / n;
  return sum / n;
}

// Builds the expected picture separately, by turning the whole photo, copying the wanted rectangle
// and correcting it, and then demands the same pixels from PrepareFinalPhoto. No tolerance is
// allowed, since a crop at a whole scale needs no resampling.
TEST_F(FinalImage, TurnCropAndCorrectionFollowTheCropEditor) {
  const TBitmap32 photo = CoordinatePhoto(400, 300);
  // Its size is what counts, not its blank content: 400 / 200 = 2 is the factor from the preview
  // to the photo, so a crop of {20, 15, 100, 90} becomes {40, 30, 200, 180}.
  TBitmap32 noCrop(200, 150);
  struct Case {
    int angle;
    TFloatRect location;  // on the turned 200 x 150 preview
    TRect want;           // on the turned full-size photo
    int b, c, s;
  };
  // For 90 and 270 degrees the turned preview is 150 x 200, and the crops are given in those
  // coordinates. The last case repeats the second with a correction added, so a failure there
  // alone points at the correction.
  const Case cases[] = {
      {0, {20, 15, 100, 90}, {40, 30, 200, 180}, 0, 0, 0},
      {90, {15, 20, 75, 120}, {30, 40, 150, 240}, 0, 0, 0},
      {180, {0, 0, 200, 150}, {0, 0, 400, 300}, 0, 0, 0},
      {270, {15, 20, 75, 120}, {30, 40, 150, 240}, 0, 0, 0},
      {90, {15, 20, 75, 120}, {30, 40, 150, 240}, 20, -10, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TFinalImageSource src;
    src.OriginalBitmap = &photo;
    src.OriginalNoCropBitmap = &noCrop;
    // Marks the crop editor's values as applied; without it the photo is passed on untouched, as
    // the check after the loop shows.
    src.EditorFirstShow = false;
    src.RotateAngle = c.angle;
    src.EditorLocation = c.location;
    src.EditorB = c.b;
    src.EditorC = c.c;
    src.EditorS = c.s;
    TBitmap32 out;
    PrepareFinalPhoto(src, out);
    TBitmap32 turned;
    if (c.angle == 90) photo.Rotate90(turned);
    else if (c.angle == 180) photo.Rotate180(turned);
    else if (c.angle == 270) photo.Rotate270(turned);
    else turned = photo;
    TBitmap32 want(c.want.Width(), c.want.Height());
    for (int y = 0; y < want.Height(); ++y)
      for (int x = 0; x < want.Width(); ++x) want.Pixel(x, y) = turned.Pixel(x + c.want.Left, y + c.want.Top);
    if (c.b || c.c || c.s) AdjustBCS32(&want, c.b, c.c, c.s);
    // The sizes must agree before the loops below read the output at the coordinates of the
    // expected picture.
    ASSERT_EQ(out.Width(), want.Width());
    ASSERT_EQ(out.Height(), want.Height());
    // Counting the wrong pixels gives one message per case instead of up to 120000 for a whole
    // photo.
    int differing = 0;
    for (int y = 0; y < want.Height(); ++y)
      for (int x = 0; x < want.Width(); ++x) differing += out.Pixel(x, y) != want.Pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
  // Never applied: the photo as it is, whatever the fields hold.
  TFinalImageSource first;
  // EditorFirstShow keeps its default here. Had the fields been used, the turn would give a photo
  // 300 wide, the crop one of 20 x 20, and the correction would change the pixel compared below.
  first.OriginalBitmap = &photo;
  first.OriginalNoCropBitmap = &noCrop;
  first.RotateAngle = 90;
  first.EditorLocation = {10, 10, 20, 20};
  first.EditorB = 50;
  TBitmap32 out;
  PrepareFinalPhoto(first, out);
  EXPECT_EQ(out.Width(), 400);
  EXPECT_EQ(out.Height(), 300);
  EXPECT_EQ(out.Pixel(123, 201), photo.Pixel(123, 201));
  // An applied crop without a preview to measure it against keeps the whole photo.
  first.EditorFirstShow = false;
  // The angle and the correction go back to zero so that the crop is the one setting left that
  // could change the result; a turn would swap the sides and spoil the size check.
  first.RotateAngle = 0;
  first.EditorB = 0;
  const TBitmap32 none;
  first.OriginalNoCropBitmap = &none;
  PrepareFinalPhoto(first, out);
  EXPECT_EQ(out.Width(), 400);
  EXPECT_EQ(out.Height(), 300);
}

// Copies a preview layer to the final image and checks that lengths measured in pixels grow by
// photo width / preview width, here 5, 6 and 3.33, while colours, angle, opacity and the relative
// outline stay as they were.
TEST_F(FinalImage, TextLayersKeepTheirProportionAtFullSize) {
  struct Case {
    int previewW, photoW;
    double font, wantFont;
  };
  // 600 x 6 = 3600 lies past the 2999 cap of the font height setter.
  const Case cases[] = {{800, 4000, 20, 100}, {1000, 6000, 600, 3600}, {300, 1000, 33, 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photoW);
    TLayerCollection preview;
    // The constructor enters the layer into the collection passed to it, so no separate call adds
    // it.
    auto* t = new TTextLayer(preview);
    t->OriginalText = "Море";
    t->Text.SetFontHeight(c.font);
    t->Text.SetContureEnable(true);
    t->Text.SetContureLength(7);
    t->Text.SetContureColor(0xFF102030);
    t->Text.SetFillSolid(0xFFFFEE00);
    t->Text.SetCoreAngle(15);
    t->Bitmap.MasterAlpha = 200;
    t->SetLocation({c.previewW / 10.0, 12, 0, 0});
    // The layer's bitmap has to be painted here because its width and height are the divisors in
    // the last two checks.
    t->RepaintText();
    new TBitmapLayer(preview);  // neither text nor clipart: not copied

    TFinalImage img;
    // CopyLayers is told the preview's size but not the photo's, so the bitmap must have its full
    // size before the call.
    img.Bitmap.SetSize(c.photoW, c.photoW / 2);
    EXPECT_EQ(img.CopyLayers(preview, c.previewW, c.previewW / 2), 1);
    ASSERT_EQ(img.Layers.Count(), 1);
    auto* f = dynamic_cast<TTextLayer*>(img.Layers.Items(0));
    ASSERT_NE(f, nullptr);
    const double r = double(c.photoW) / c.previewW;
    EXPECT_EQ(f->Text.FontHeight(), c.wantFont);
    EXPECT_EQ(f->Text.ContureLength(), 7);  // relative to the font height already
    EXPECT_EQ(f->Text.ContureColor(), 0xFF102030u);
    EXPECT_EQ(f->Text.FillSolid(), 0xFFFFEE00u);
    EXPECT_EQ(f->Text.CoreAngle(), 15);
    EXPECT_EQ(f->OriginalText, "Море");
    EXPECT_EQ(f->Tag, 1);
    EXPECT_EQ(f->Bitmap.MasterAlpha, 200u);
    EXPECT_DOUBLE_EQ(f->Location().Left, c.previewW / 10.0 * r);
    EXPECT_DOUBLE_EQ(f->Location().Top, 12 * r);
    // Glyphs are drawn on whole pixels and do not grow exactly in proportion, so 5 percent is
    // allowed: for a factor of 5 the ratio may lie between 4.75 and 5.25.
    EXPECT_NEAR(f->Bitmap.Height() / double(t->Bitmap.Height()), r, r * 0.05);
    EXPECT_NEAR(f->Bitmap.Width() / double(t->Bitmap.Width()), r, r * 0.05);
  }
}

// Renders the same effects, frame and layers twice, on the 200 x 150 preview and through
// SaveFinalBitmap at 800 x 600, then reduces the saved file and compares the two pictures.
TEST_F(FinalImage, SavedAtFullSizeItLooksLikeThePreview) {
  const TBitmap32 photo = SmoothPhoto(800, 600);
  TBitmap32 preview;
  ResizeBitmap32(&photo, &preview, 200, true, 150);
  // Copied now because the effects are later painted straight into the preview bitmap.
  TBitmap32 noCrop = preview;

  TEffectsManager effects;
  effects.CreateEffByType(eftGrayScaleEffect);
  effects.CreateEffByType(eftNegativeEffect);
  effects.GetEffect(1)->MasterAlpha = 160;
  effects.SetAlpha(80);
  effects.BorderImagePath = WriteFrame();

  TLayerCollection layers;
  auto* text = new TTextLayer(layers);
  text->OriginalText = "Lago\nBlu";
  text->Text.SetFontHeight(22);
  text->Text.SetContureEnable(true);
  text->Text.SetFillSolid(0xFFFFD000);
  text->SetLocation({36, 40, 0, 0});
  text->RepaintText();
  auto* disc = new TPicturesLayer(layers);
  disc->Image = WriteClipart();
  disc->SetLocation({120, 60, 160, 100});
  ASSERT_TRUE(disc->RebuildBitmap());
  auto* grey = new TPicturesLayer(layers);
  grey->Image = disc->Image;
  grey->IsGrayscale = true;
  // This box overlaps the first disc's box in one corner, {140, 90, 160, 100}. The points sampled
  // at the end, (140, 80) and (170, 120) in preview coordinates, lie outside the overlap.
  grey->SetLocation({140, 90, 180, 130});
  ASSERT_TRUE(grey->RebuildBitmap());

  // What the preview shows.
  TRenderContext pc;
  pc.PreviewWidth = 200;
  effects.OnPaint(preview, pc);
  TFinalImage shown;
  shown.Bitmap = preview;
  TBitmap32 previewShown;
  {
    TBitmap32 composed = preview;
    // Layer positions relate to this area, so it has to be set to the bitmap's bounds before
    // painting.
    layers.SetBitmapArea(composed.BoundsRect());
    layers.PaintTo(composed);
    previewShown = std::move(composed);
  }

  TFinalImageSource src;
  src.OriginalBitmap = &photo;
  src.OriginalNoCropBitmap = &noCrop;
  // These give the scale of the layers, 800 / 200 = 4.
  src.PreviewWidth = 200;
  src.PreviewHeight = 150;
  src.PreviewLayers = &layers;
  const std::string out = File("result.png");
  TFinalImage img;
  const TFinalImageResult r = SaveFinalBitmap(effects, src, out, img);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_TRUE(r.Error.empty());
  EXPECT_FALSE(effects.SaveInProgress);
  // After a successful write the full-size bitmap and its layers are released; the result is in
  // the file.
  EXPECT_TRUE(img.Bitmap.Empty());
  EXPECT_EQ(img.Layers.Count(), 0);

  TBitmap32 saved;
  std::string error;
  error = LoadPictureToBitmap32(&saved, out, 0, 0).Reason();
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(saved.Width(), 800);
  ASSERT_EQ(saved.Height(), 600);
  TBitmap32 reduced;
  saved.Resampler = TResamplerKind::rkLinear;
  ResizeBitmap32(&saved, &reduced, 200, true, 150);
  double farShare = 0;
  // A lost disc would cover about 1018 of the 30000 pixels, or 3.4 percent, so the limit of 1
  // percent catches it even where the mean stays low.
  EXPECT_LT(MeanDifference(reduced, previewShown, &farShare), 4.0);
  EXPECT_LT(farShare, 0.01);
  // The layers are there: the disc's centre is red, the grey one's grey.
  const TColor32 red = saved.Pixel(4 * 140, 4 * 80), g = saved.Pixel(4 * 170, 4 * 120);
  // The disc keeps its own red although a negative effect was applied, because the layers are
  // painted over the finished effects.
  EXPECT_GT(RedComponent(red), 200);
  EXPECT_LT(GreenComponent(red), 40);
  EXPECT_EQ(RedComponent(g), GreenComponent(g));
  EXPECT_EQ(GreenComponent(g), BlueComponent(g));
  // And the frame, at full size.
  EXPECT_GT(BlueComponent(saved.Pixel(20, 300)), 150);
  EXPECT_LT(RedComponent(saved.Pixel(20, 300)), 60);
}

TEST_F(FinalImage, WithoutAFileTheImageAndItsLayersStayForPrinting) {
  const TBitmap32 photo = SmoothPhoto(600, 400);
  TEffectsManager effects;
  TLayerCollection layers;
  auto* text = new TTextLayer(layers);
  text->OriginalText = "x";
  text->RepaintText();
  auto* disc = new TPicturesLayer(layers);
  disc->Image = WriteClipart();
  disc->SetLocation({10, 10, 50, 50});
  ASSERT_TRUE(disc->RebuildBitmap());
  // An editing aid rather than part of the picture: three layers go in and two are expected in the
  // final image.
  new TRubberbandLayerEx(layers);
  TFinalImageSource src;
  src.OriginalBitmap = &photo;
  src.PreviewWidth = 300;
  src.PreviewHeight = 200;
  src.PreviewLayers = &layers;
  TFinalImage img;
  const TFinalImageResult r = SaveFinalBitmap(effects, src, "", img);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(img.Bitmap.Width(), 600);
  EXPECT_EQ(img.Layers.Count(), 2);
  TBitmap32 painted;
  img.PaintTo(painted);
  EXPECT_EQ(painted.Width(), 600);
  // The disc's box {10, 10, 50, 50} doubles to {20, 20, 100, 100}, so (60, 60) is its centre. The
  // bare photo has a red of only 56 there.
  EXPECT_GT(RedComponent(painted.Pixel(60, 60)), 200);
  EXPECT_EQ(img.Layers.Count(), 2);  // painting keeps them
  img.Clear();
  EXPECT_TRUE(img.Bitmap.Empty());
  EXPECT_EQ(img.Layers.Count(), 0);
}

TEST_F(FinalImage, AClipartWhoseFileWentIsDrawnFromThePreview) {
  const TBitmap32 photo = SmoothPhoto(400, 300);
  TEffectsManager effects;
  TLayerCollection layers;
  auto* disc = new TPicturesLayer(layers);
  disc->Image = WriteClipart();
  disc->SetLocation({50, 50, 90, 90});
  ASSERT_TRUE(disc->RebuildBitmap());
  // Deleted after the preview layer has built its bitmap, so that bitmap is the one source left
  // for the picture.
  fs::remove(disc->Image);
  TFinalImageSource src;
  src.OriginalBitmap = &photo;
  src.PreviewWidth = 200;
  src.PreviewHeight = 150;
  src.PreviewLayers = &layers;
  TFinalImage img;
  ASSERT_TRUE(SaveFinalBitmap(effects, src, "", img).Ok);
  ASSERT_EQ(img.Layers.Count(), 1);
  auto* p = dynamic_cast<TPicturesLayer*>(img.Layers.Items(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Image, disc->Image);
  EXPECT_EQ(p->Location(), (TFloatRect{100, 100, 180, 180}));
  // The box has grown to 80 x 80 but the bitmap is still 40 wide, so painting stretches it by two.
  EXPECT_EQ(p->Bitmap.Width(), 40);  // the preview's picture
  TBitmap32 painted;
  img.PaintTo(painted);
  EXPECT_GT(RedComponent(painted.Pixel(140, 140)), 200);
}

TEST_F(FinalImage, EveryWriterFileReadsBack) {
  const TBitmap32 photo = SmoothPhoto(320, 200);
  TEffectsManager effects;
  effects.CreateEffByType(eftNegativeEffect);
  TFinalImageSource src;
  src.OriginalBitmap = &photo;
  src.PreviewWidth = 160;
  src.PreviewHeight = 100;
  // OnPaint changes the bitmap it is given, so it works on a copy and the source photo stays
  // usable for the saves below.
  TBitmap32 want = photo;
  effects.OnPaint(want, TRenderContext{});
  for (const char* ext : {".jpg", ".png", ".bmp", ".tif", ".gif", ".JPEG", ".tiff"}) {
    SCOPED_TRACE(ext);
    const std::string out = File(std::string("r") + ext);
    TFinalImage img;
    const TFinalImageResult r = SaveFinalBitmap(effects, src, out, img);
    ASSERT_TRUE(r.Ok) << r.Error;
    TBitmap32 back;
    std::string error;
    error = LoadPictureToBitmap32(&back, out, 0, 0).Reason();
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(back.Width(), 320);
    ASSERT_EQ(back.Height(), 200);
    const std::string e = ext;
    // JPEG loses detail and GIF is limited to a palette, so they get some slack. The rest must
    // come back exactly, which is why the check is LE: a mean of 0 would fail a strict comparison
    // with 0.
    const double tolerance = (e == ".jpg" || e == ".JPEG") ? 3.0 : (e == ".gif" ? 6.0 : 0.0);
    EXPECT_LE(MeanDifference(back, want), tolerance);
  }
}

TEST_F(FinalImage, FailuresAreReportedAndTheSaveStateIsAlwaysCleared) {
  const TBitmap32 photo = SmoothPhoto(64, 48);
  TFinalImageSource src;
  src.OriginalBitmap = &photo;
  src.PreviewWidth = 64;
  src.PreviewHeight = 48;
  struct Case {
    std::string what, path;
    std::string wantInError;
  };
  const Case cases[] = {
      {"no folder", File("missing/r.png"), "Папка не найдена"},
      {"a folder", dir.string() + "/sub.png", "Это папка"},
      {"unknown extension", File("r.xyz"), "Неизвестное расширение файла"},
  };
  // Makes the second case's target path a folder that looks like a picture file by its name; the
  // folder named in the first case is not created.
  fs::create_directories(dir / "sub.png");
  TEffectsManager effects;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFinalImage img;
    const TFinalImageResult r = SaveFinalBitmap(effects, src, c.path, img);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find("Не удалось сохранить изображение в файл " + c.path), std::string::npos) << r.Error;
    EXPECT_NE(r.Error.find(c.wantInError), std::string::npos) << r.Error;
    EXPECT_FALSE(effects.SaveInProgress);
  }
  // The failed save must not have replaced or removed the folder.
  EXPECT_TRUE(fs::is_directory(dir / "sub.png"));

  // A frame that cannot be read fails the render; nothing is written.
  effects.BorderImagePath = File("gone.png");
  TFinalImage img;
  TFinalImageResult r = SaveFinalBitmap(effects, src, File("framed.png"), img);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "Не найден используемый файл: " + File("gone.png"));
  EXPECT_FALSE(fs::exists(File("framed.png")));
  EXPECT_FALSE(effects.SaveInProgress);
  // Otherwise the missing frame would fail the later saves before they reach what they are meant
  // to test.
  effects.BorderImagePath.clear();

  // A second save while one runs starts nothing and leaves the first one's state.
  ASSERT_TRUE(effects.TryBeginSave());
  r = SaveFinalBitmap(effects, src, File("second.png"), img);
  EXPECT_FALSE(r.Ok);
  EXPECT_FALSE(r.Error.empty());
  // The refused call must not release a state it did not take, or a third save could start while
  // the first is still running.
  EXPECT_TRUE(effects.SaveInProgress);
  EXPECT_FALSE(fs::exists(File("second.png")));
  effects.EndSave();

  // An error passing through the render clears the state as well.
  struct TThrowing : TNegativeEffect {
    // Derives from a ready effect so that the painting step is the one thing to override.
    void OnPaint32(TBitmap32&, const TRenderContext&) override { throw std::runtime_error("render broke"); }
  };
  effects.AppendEffect(std::make_unique<TThrowing>());
  // The exception reaches the caller instead of being turned into an error text, so the state has
  // to be cleared while the stack unwinds.
  EXPECT_THROW(SaveFinalBitmap(effects, src, File("thrown.png"), img), std::runtime_error);
  EXPECT_FALSE(effects.SaveInProgress);
  EXPECT_FALSE(fs::exists(File("thrown.png")));
}

}  // namespace
}  // namespace vx
