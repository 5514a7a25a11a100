// Image helpers: names, rectangle fitting, loading and saving through the
// picture files, conversions, resizing and the colour correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ImageHelpers.h"
#include "platform/ImageProc.h"
#include "platform/PictureFile.h"
#include "platform/ThreadPool.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

// The folder is created on demand and is shared by the tests below, which leave their files in it.
// Names must therefore stay distinct where a test depends on a file being absent: missing.png,
// no-folder and x.png must not be written by any test here, or the failure checks lose their
// meaning.
fs::path Tmp() {
  fs::path p = fs::path(VELVIX_TEST_TMP) / "imagehelpers";
  fs::create_directories(p);
  return p;
}

// Deterministic test picture whose channels wrap at 256. Pixels with x + 2y divisible by 4 get
// alpha 0, the others 40 to 255. Transparent pixels keep a colour: (4, 0) is red 52, green 12,
// blue 28 with alpha 0. An exact comparison thus also catches a conversion that clears or
// premultiplies hidden colours.
TBitmap32 Pattern(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Pixel(x, y) = Color32(uint8_t(x * 13 + y), uint8_t(y * 29 + x * 3), uint8_t((x ^ y) * 7),
                              uint8_t((x + 2 * y) % 4 == 0 ? 0 : 40 + (x * 11 + y * 5) % 216));
  return b;
}

// Replaces any earlier file of that name. The stream closes when the function returns, so the
// bytes are on file before the caller opens it to read.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream o(p, std::ios::binary);
  o.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

// Both slash styles count as separators whatever the platform, and the search for the extension
// must stay behind the last separator: the dots of dir.with.dots belong to a folder. A path ending
// in a separator has an empty name.
TEST(FileNameWithoutExt, DropsFolderAndLastExtensionOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Photos\\photo.final.jpg", "photo.final"},
      {"/home/u/photo.final.jpg", "photo.final"},
      {"Resources\\Vignette\\0.jpg", "0"},
      {"sea.jpg", "sea"},
      {"noext", "noext"},
      {"dir.with.dots/noext", "noext"},
      {"folder/", ""},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(FileNameWithoutExt(in), want) << in;
}

TEST(FitRectToAspect, FitsCentresAndAligns) {
  struct Case {
    TRect r;
    // Picture size, then the vertical code (0 top, 1 bottom, 2 centre) and the horizontal code (0
    // left, 1 right, 2 centre).
    int w, h, v, hz;
    TRect want;
  };
  // Two rows together pin the rounding of a centred edge to half-to-even: the gallery cell's 1.5
  // goes up to 2, while the 160 x 160 row has (160 - 107) / 2 = 26.5, which goes down to 26 and
  // puts the bottom at 26 + 107 = 133. Rounding halves up would break the second, truncating would
  // break the first.
  const Case cases[] = {
      // The gallery cell: 3000 x 2000 in 141 x 92 is 138 x 92 at the top,
      // left = round(1.5) = 2 (half to even).
      {{0, 0, 141, 92}, 3000, 2000, 2, 2, {2, 0, 140, 92}},
      // Wider picture: full width, height round(100 / 2.5) = 40, centred.
      {{0, 0, 100, 100}, 250, 100, 2, 2, {0, 30, 100, 70}},
      {{10, 20, 110, 120}, 250, 100, 0, 2, {10, 20, 110, 60}},   // top
      {{10, 20, 110, 120}, 250, 100, 1, 2, {10, 80, 110, 120}},  // bottom
      {{0, 0, 100, 50}, 1, 1, 2, 0, {0, 0, 50, 50}},             // left
      {{0, 0, 100, 50}, 1, 1, 2, 1, {50, 0, 100, 50}},           // right
      {{0, 0, 100, 50}, 1, 1, 2, 7, {25, 0, 75, 50}},            // any other code centres
      {{0, 0, 160, 160}, 3000, 2000, 2, 2, {0, 26, 160, 133}},   // round(106.67) = 107 high
      {{5, 5, 50, 60}, 0, 10, 2, 2, {5, 5, 50, 60}},             // W < 1: unchanged
      {{5, 5, 50, 60}, 10, -1, 2, 2, {5, 5, 50, 60}},
      {{0, 0, 10, 0}, 4, 3, 2, 2, {5, 0, 5, 0}},                 // zero height: no division fault
  };
  for (const Case& c : cases) {
    // Fresh for each case, so the rows with an invalid picture size show that the input rectangle
    // is copied to the result, not that the result is merely left alone.
    TRect out;
    FitRectToAspect(c.r, c.w, c.h, out, c.v, c.hz);
    EXPECT_EQ(out, c.want) << c.w << "x" << c.h << " in " << c.r.Width() << "x" << c.r.Height() << " v" << c.v
                           << " h" << c.hz;
  }
}

TEST(FitRectToAspect, FloatFormDoesNotRound) {
  TFloatRect out;
  // Same numbers as the gallery cell above: 92 * 1.5 = 138 wide, leaving (141 - 138) / 2 = 1.5 on
  // either side, which the integer form would round.
  FitFloatRectToAspect(TFloatRect{0, 0, 141, 92}, 3000, 2000, out, 2, 2);
  EXPECT_DOUBLE_EQ(out.Left, 1.5);
  EXPECT_DOUBLE_EQ(out.Right, 139.5);
  EXPECT_DOUBLE_EQ(out.Top, 0);
  EXPECT_DOUBLE_EQ(out.Bottom, 92);
  // Code 1 puts the 33.33 high result against the bottom edge, so its top is 100 - 100 / 3 and the
  // bottom stays exactly 100.
  FitFloatRectToAspect(TFloatRect{0, 0, 100, 100}, 3, 1, out, 1, 0);
  EXPECT_DOUBLE_EQ(out.Top, 100 - 100 / 3.0);
  EXPECT_DOUBLE_EQ(out.Bottom, 100);
}

// The opposite of fitting: the result covers the rectangle and may stick out of it. A 2:1 picture
// over 100 x 100 keeps the height of 100 and becomes 200 wide, 50 too much on each side, hence -50
// to 150. A picture size below 1 gives the rectangle back.
TEST(CenterRectToAspect, CoversAndCentres) {
  struct Case {
    TRect r;
    int w, h;
    TRect want;
  };
  const Case cases[] = {
      {{0, 0, 300, 200}, 3, 2, {0, 0, 300, 200}},        // same aspect: the rectangle itself
      {{0, 0, 100, 100}, 2, 1, {-50, 0, 150, 100}},      // wider: overhangs left and right
      {{0, 0, 100, 100}, 1, 2, {0, -50, 100, 150}},      // taller: overhangs top and bottom
      {{10, 10, 20, 20}, 0, 5, {10, 10, 20, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(CenterRectToAspect(c.r, c.w, c.h), c.want);
}

// ------------------------------------------------------------ conversions

TEST(Conversions, RoundTripKeepsColoursAndAlphaOnAnySplit) {
  // Odd sizes, so the rows don't divide evenly among workers and a row is not a multiple of four
  // pixels.
  const TBitmap32 src = Pattern(37, 23);
  for (bool serial : {true, false}) {
    // The setting outlasts this call, so the test ends by switching the pool back to parallel for
    // the tests that run after it.
    SetThreadPoolSerial(serial);
    TIEBitmap ie = Bitmap32ToIEBitmap(src);
    ASSERT_EQ(ie.PixelFormat(), TIEPixelFormat::ie24RGB);
    ASSERT_TRUE(ie.HasAlphaChannel());
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        const TColor32 c = src.Pixel(x, y);
        // The 24-bit picture stores blue, green, red in that order, three bytes a pixel, and keeps
        // alpha in a plane of its own with one byte a pixel.
        const uint8_t* p = ie.ScanLine(y) + 3 * x;
        ASSERT_EQ(p[0], BlueComponent(c));
        ASSERT_EQ(p[1], GreenComponent(c));
        ASSERT_EQ(p[2], RedComponent(c));
        ASSERT_EQ(ie.AlphaLine(y)[x], AlphaComponent(c));
      }
    TBitmap32 back;
    // Set to something other than the default result of a load, to show that the conversion leaves
    // the target's draw mode alone. LoadPictureToBitmap32, by contrast, sets dmBlend.
    back.DrawMode = TDrawMode::dmCustom;
    IEBitmapToBitmap32(&ie, &back);
    // The sizes must agree first, because the loop below indexes both pixel arrays by the source's
    // count.
    ASSERT_TRUE(back.SameSize(src));
    for (size_t i = 0; i < src.PixelCount(); ++i) ASSERT_EQ(back.Bits()[i], src.Bits()[i]);
    EXPECT_EQ(back.DrawMode, TDrawMode::dmCustom);
  }
  SetThreadPoolSerial(false);
}

TEST(Conversions, PictureWithoutAlphaOrGreyBecomesOpaque) {
  TIEBitmap rgb(2, 1);
  // Bytes 1, 2, 3 are blue, green, red, so the expected colour reads 3, 2, 1. With no alpha
  // channel the conversion fills in 255.
  rgb.ScanLine(0)[0] = 1, rgb.ScanLine(0)[1] = 2, rgb.ScanLine(0)[2] = 3;
  TBitmap32 b;
  IEBitmapToBitmap32(&rgb, &b);
  EXPECT_EQ(b.Pixel(0, 0), Color32(3, 2, 1, 255));
  TIEBitmap grey(1, 1, TIEPixelFormat::ie8g);
  grey.ScanLine(0)[0] = 77;
  IEBitmapToBitmap32(&grey, &b);
  EXPECT_EQ(b.Pixel(0, 0), Color32(77, 77, 77, 255));
  // Nil arguments do nothing.
  IEBitmapToBitmap32(nullptr, &b);
  IEBitmapToBitmap32(&grey, nullptr);
  Bitmap32ToIEBitmap(nullptr, &rgb);
  // The target still has its old width, so a nil source doesn't clear it.
  EXPECT_EQ(rgb.Width(), 2);
}

// ---------------------------------------------------------------- resizing

TEST(ResizeBitmap32, KeepAspectSameSizeAndNil) {
  TBitmap32 b = Pattern(300, 200);
  // Keeping the aspect treats the two sizes as a box: 300 x 200 into 160 x 160 gives 160 wide and
  // 160 * 200 / 300 = 106.67, rounded to 107 high.
  ASSERT_TRUE(ResizeBitmap32(&b, 160, 160, true));
  EXPECT_EQ(b.Width(), 160);
  EXPECT_EQ(b.Height(), 107);
  TBitmap32 c = Pattern(30, 20);
  // Without the aspect flag the requested size is taken as it is, even when it stretches one side
  // and shrinks the other.
  ASSERT_TRUE(ResizeBitmap32(&c, 45, 10, false));
  EXPECT_EQ(c.Width(), 45);
  EXPECT_EQ(c.Height(), 10);
  // Already the size: left alone, pixel for pixel.
  TBitmap32 same = Pattern(30, 20), orig = same;
  ASSERT_TRUE(ResizeBitmap32(&same, 30, 20, true));
  for (size_t i = 0; i < orig.PixelCount(); ++i) ASSERT_EQ(same.Bits()[i], orig.Bits()[i]);
  EXPECT_FALSE(ResizeBitmap32(nullptr, 10, 10, true));
  // A uniform picture stays uniform under the linear resampler.
  TBitmap32 flat(40, 30);
  flat.Clear(Color32(10, 200, 30, 255));
  // Shrinking by uneven ratios gives fractional weights; their rounding must not shift a constant
  // colour by even one step.
  ResizeBitmap32(&flat, 17, 11, false);
  for (size_t i = 0; i < flat.PixelCount(); ++i) ASSERT_EQ(flat.Bits()[i], Color32(10, 200, 30, 255));
}

TEST(ResizeBitmap32, IntoAnotherTakesResamplerAndDrawMode) {
  TBitmap32 src(40, 20), dst;
  src.Clear(Color32(100, 50, 25, 255));
  src.Resampler = TResamplerKind::rkDraft;
  // In this form the height comes after the aspect flag: width 20, keep aspect, height 20. The 40
  // x 20 source therefore becomes 20 x 10.
  ASSERT_TRUE(ResizeBitmap32(&src, &dst, 20, true, 20));
  EXPECT_EQ(dst.Width(), 20);
  EXPECT_EQ(dst.Height(), 10);
  EXPECT_EQ(dst.Resampler, TResamplerKind::rkDraft);
  EXPECT_EQ(dst.Pixel(5, 5), Color32(100, 50, 25, 255));
  // Same size: a copy.
  TBitmap32 copy;
  ASSERT_TRUE(ResizeBitmap32(&src, &copy, 40, false, 20));
  EXPECT_EQ(copy.Pixel(39, 19), src.Pixel(39, 19));
  EXPECT_FALSE(ResizeBitmap32(nullptr, &dst, 10, false, 10));
  EXPECT_FALSE(ResizeBitmap32(&src, nullptr, 10, false, 10));
}

// --------------------------------------------------------- load and save

TEST(LoadPictureToBitmap32, ErrorTexts) {
  std::string err;
  // No x.png exists either, so this text also shows that the bitmap is checked before the path.
  err = LoadPictureToBitmap32(nullptr, Tmp() / "x.png", 0, 0).Reason();
  EXPECT_EQ(err, "Bitmap32 for LoadPictureToBitmap32 is nil");
  // The size acts as a marker: still 5 after the missing file, but gone after the unreadable one,
  // because the bitmap is emptied once a file has been found and fails to load.
  TBitmap32 b(5, 5);
  err = LoadPictureToBitmap32(&b, Tmp() / "missing.png", 0, 0).Reason();
  EXPECT_EQ(err, "File not found");
  EXPECT_EQ(b.Width(), 5);  // nothing else happens

  WriteBytes(Tmp() / "junk.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  // Any mode but dmBlend, so that the reset to dmBlend is visible even though the load fails.
  b.DrawMode = TDrawMode::dmOpaque;
  err = LoadPictureToBitmap32(&b, Tmp() / "junk.png", 0, 0).Reason();
  EXPECT_EQ(err, "Invalid image format");
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);

  // A PNG cut short: the reader's reason behind the prefix.
  TIEBitmap pic = Bitmap32ToIEBitmap(Pattern(30, 30));
  std::vector<uint8_t> png = EncodePicture(pic, PictureFormat::Png);
  // Half the file still begins with the PNG signature, so it is recognised as a picture and fails
  // later, in the decoder. That is why the text differs from the junk file's.
  png.resize(png.size() / 2);
  WriteBytes(Tmp() / "cut.png", png);
  err = LoadPictureToBitmap32(&b, Tmp() / "cut.png", 0, 0).Reason();
  // rfind with position 0 is a starts-with test. The length check after it makes sure that a
  // reason follows the prefix.
  EXPECT_EQ(err.rfind("LoadPictureToBitmap32: ", 0), 0u) << err;
  EXPECT_GT(err.size(), std::string("LoadPictureToBitmap32: ").size());

  // The stream form.
  err = LoadPictureToBitmap32(&b, nullptr, 0, 0, 0).Reason();
  EXPECT_EQ(err, "File not found");
  err = LoadPictureToBitmap32(nullptr, png.data(), png.size(), 0, 0).Reason();
  EXPECT_EQ(err, "Bitmap32 for LoadPictureToBitmap32 is nil");
}

TEST(LoadPictureToBitmap32, PngKeepsTransparencyJpegIsOpaque) {
  const TBitmap32 src = Pattern(21, 13);
  ASSERT_TRUE(SaveBitmap32ToFile(&src, Tmp() / "alpha.png"));
  // The last argument is the resolution in dots per inch, not a JPEG quality.
  ASSERT_TRUE(SaveBitmap32ToFile(&src, Tmp() / "photo.jpg", 72));
  TBitmap32 b;
  std::string err;
  err = LoadPictureToBitmap32(&b, Tmp() / "alpha.png", -1, -1).Reason();
  ASSERT_EQ(err, "");
  ASSERT_TRUE(b.SameSize(src));
  for (size_t i = 0; i < src.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], src.Bits()[i]);
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
  err = LoadPictureToBitmap32(&b, Tmp() / "photo.jpg", -1, -1).Reason();
  ASSERT_EQ(err, "");
  // JPEG is lossy and has no alpha, so the colours are not compared, only that each pixel came out
  // opaque.
  for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(AlphaComponent(b.Bits()[i]), 255);
}

TEST(LoadPictureToBitmap32, ContentDecidesExceptForMetafilesAndMasks) {
  const TBitmap32 src = Pattern(16, 16);
  ASSERT_TRUE(SaveBitmap32ToFile(&src, Tmp() / "real.jpg"));
  ASSERT_TRUE(SaveBitmap32ToFile(&src, Tmp() / "real.png"));
  std::ifstream jf(Tmp() / "real.jpg", std::ios::binary), pf(Tmp() / "real.png", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(jf)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(pf)), std::istreambuf_iterator<char>());
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    bool loads;
  };
  // The extension matters in two cases, whatever its letter case. A metafile extension forces the
  // metafile reader, which rejects JPEG bytes; .mask accepts the JPEG but not the PNG. Elsewhere
  // the content wins, so a JPEG named .PNG loads.
  const Case cases[] = {
      {"jpeg.dat", &jpeg, true},  {"jpeg.PNG", &jpeg, true},  {"jpeg.mask", &jpeg, true},
      {"jpeg.wmf", &jpeg, false}, {"jpeg.EMF", &jpeg, false}, {"png.mask", &png, false},
      {"png.gif", &png, true},
  };
  for (const Case& c : cases) {
    WriteBytes(Tmp() / c.name, *c.bytes);
    TBitmap32 b;
    std::string err;
    err = LoadPictureToBitmap32(&b, Tmp() / c.name, 0, 0).Reason();
    EXPECT_EQ(err.empty(), c.loads) << c.name << ": " << err;
    // A failed load leaves the bitmap empty, hence width 0.
    EXPECT_EQ(b.Width(), c.loads ? 16 : 0) << c.name;
  }
}

TEST(LoadPictureToBitmap32, JpegHintsReduceTheDecodedSize) {
  TBitmap32 big(640, 480);
  big.Clear(Color32(90, 120, 150, 255));
  ASSERT_TRUE(SaveBitmap32ToFile(&big, Tmp() / "big.jpg"));
  TBitmap32 b;
  std::string err;
  // Both hints are given and are exactly a quarter of 640 x 480, so the decoded size can match
  // them exactly.
  err = LoadPictureToBitmap32(&b, Tmp() / "big.jpg", 160, 120).Reason();
  ASSERT_EQ(err, "");
  EXPECT_EQ(b.Width(), 160);
  EXPECT_EQ(b.Height(), 120);
  err = LoadPictureToBitmap32(&b, Tmp() / "big.jpg", 160, -1).Reason();  // one hint: full size
  EXPECT_EQ(b.Width(), 640);
}

TEST(SaveBitmap32ToFile, FormatsResolutionAndFailures) {
  const TBitmap32 src = Pattern(9, 7);
  // The extension picks the output format. GIF is left out of the resolution check because the
  // format has no field for it.
  for (const char* ext : {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff", ".gif"}) {
    fs::path p = Tmp() / (std::string("out") + ext);
    ASSERT_TRUE(SaveBitmap32ToFile(&src, p, 150)) << ext;
    PictureReadResult r = ReadPictureFile(p);
    ASSERT_TRUE(r.Ok()) << ext << ": " << r.Error;
    EXPECT_EQ(r.Bitmap.Width(), 9);
    if (std::string(ext) != ".gif") {
      EXPECT_EQ(r.Bitmap.DpiX, 150) << ext;
    }
  }
  // A resolution of -1 writes none, and the reader reports a missing resolution as 0.
  ASSERT_TRUE(SaveBitmap32ToFile(&src, Tmp() / "nodpi.png", -1));
  EXPECT_EQ(ReadPictureFile(Tmp() / "nodpi.png").Bitmap.DpiX, 0);
  // Each failure with its reason; only the file system's own names its class.
  const TStatus noFolder = SaveBitmap32ToFile(&src, Tmp() / "no-folder" / "x.png");
  EXPECT_FALSE(noFolder);
  EXPECT_EQ(noFolder.Write().Kind, TWriteError::NoFolder);
  const TStatus unknown = SaveBitmap32ToFile(&src, Tmp() / "x.webp");
  EXPECT_FALSE(unknown);
  EXPECT_EQ(unknown.Reason(), "Unsupported output format");
  EXPECT_EQ(unknown.Write().Kind, TWriteError::None);
  const TBitmap32 empty;
  // The cast gives both list elements one type; a bare nullptr beside &empty would not compile.
  for (const TBitmap32* nothing : {static_cast<const TBitmap32*>(nullptr), &empty}) {
    const TStatus saved = SaveBitmap32ToFile(nothing, Tmp() / "x.png");
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Reason(), "Empty picture");
  }
  // Refused saves must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(Tmp() / "x.png"));
}

// --------------------------------------------------------------- AdjustBCS32

// In place on the 32-bit bitmap: the colours of adjusting its 24-bit
// picture and the alpha it had, over settings at and past the ends of the
// range, on a bitmap that splits into several row bands.
TEST(AdjustBCS32, SameBytesAsThe24BitPicture) {
  const int settings[][3] = {{30, -20, 45}, {-100, 100, -100}, {100, -100, 100}, {0, 99, 0}, {-250, 250, 7}, {5, 0, -60}};
  TBitmap32 photo(311, 257);
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x)
      photo.Pixel(x, y) = Color32(uint8_t(x * 3 + y), uint8_t(x ^ y), uint8_t(y * 5 - x), uint8_t(x * y));
  for (const auto& c : settings) {
    // The expected result takes the long way: to 24 bits with separate alpha, through the picture
    // operation, and back. The in-place version must match it byte for byte, alpha included.
    TIEBitmap pic = Bitmap32ToIEBitmap(photo);
    TImageEnProc(&pic).AdjustBrightnessContrastSaturation(c[0], c[1], c[2]);
    TBitmap32 expected;
    IEBitmapToBitmap32(&pic, &expected);
    TBitmap32 b = photo;
    AdjustBCS32(&b, c[0], c[1], c[2]);
    ASSERT_TRUE(b.SameSize(expected));
    EXPECT_TRUE(std::equal(b.Bits(), b.Bits() + b.PixelCount(), expected.Bits())) << c[0] << " " << c[1] << " " << c[2];
  }
}

TEST(AdjustBCS32, NeutralKeepsPixelsSaturationMinus100GreysAlphaKept) {
  TBitmap32 b = Pattern(11, 7);
  const TBitmap32 orig = b;
  // Neutral settings keep the pixels, yet the call still sets dmBlend. An empty bitmap, checked at
  // the end, returns before that step and keeps its mode.
  b.DrawMode = TDrawMode::dmOpaque;
  AdjustBCS32(&b, 0, 0, 0);
  for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], orig.Bits()[i]);
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);

  TBitmap32 one(1, 1);
  one.Pixel(0, 0) = Color32(200, 100, 0, 77);
  // a = 0: s(v) = 0, grey table G[300] = 100: every channel 100.
  AdjustBCS32(&one, 0, 0, -100);
  EXPECT_EQ(one.Pixel(0, 0), Color32(100, 100, 100, 77));

  AdjustBCS32(nullptr, 10, 10, 10);
  TBitmap32 empty;
  empty.DrawMode = TDrawMode::dmOpaque;
  AdjustBCS32(&empty, 10, 10, 10);
  EXPECT_EQ(empty.DrawMode, TDrawMode::dmOpaque);
}
