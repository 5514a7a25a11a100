// Picture files: every reader on fixtures, round trips through every writer,
// JPEG scaled decoding and EXIF orientation, and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/ImageHelpers.h"
#include "platform/PictureFile.h"
#include "platform/codecs/Codecs.h"
#include "support/MetafileWriter.h"

namespace fs = std::filesystem;
using namespace vx;
using vxtest::Bytes;
using vxtest::WmfWriter;

namespace {

fs::path DataDir() { return fs::path(VELVIX_SOURCE_DIR) / "tests" / "data" / "pictures"; }

fs::path TmpDir() {
  fs::path p = fs::path(VELVIX_TEST_TMP) / "picture";
  fs::create_directories(p);
  return p;
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Colour (B, G, R or grey) and alpha of one pixel.
struct Px {
  int b, g, r, a;
};
Px At(const TIEBitmap& bmp, int x, int y) {
  const uint8_t* s = bmp.ScanLine(y);
  if (bmp.PixelFormat() == TIEPixelFormat::ie8g) return {s[x], s[x], s[x], bmp.AlphaAt(x, y)};
  return {s[3 * x], s[3 * x + 1], s[3 * x + 2], bmp.AlphaAt(x, y)};
}
int MaxColourDiff(const Px& p, const Px& q) {
  return std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r)});
}

// A smooth 24-bit picture with an alpha ramp.
TIEBitmap Smooth(int w, int h, bool alpha) {
  TIEBitmap b(w, h);
  if (alpha) b.EnsureAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x * 255 / std::max(1, w - 1));
      p[1] = uint8_t(y * 255 / std::max(1, h - 1));
      p[2] = uint8_t(128 + (x - y) / 4);
      if (alpha) b.AlphaLine(y)[x] = uint8_t((x + y) % 3 == 0 ? 0 : 60 + (x * 7 + y * 3) % 196);
    }
  return b;
}

TIEBitmap Reference(bool alpha) {
  PictureReadResult r = ReadPictureFile(DataDir() / (alpha ? "ref_rgba.png" : "ref_rgb.png"));
  EXPECT_TRUE(r.Ok()) << r.Error;
  return r.Bitmap;
}

}  // namespace

// ---------------------------------------------------------------- readers

struct FixtureCase {
  const char* file;
  PictureFormat format;
  bool alpha;      // the fixture carries the reference's transparency
  int tolerance;   // colour difference allowed (lossy formats)
};

class PictureFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(PictureFixtureTest, ReadsLikeTheReference) {
  const FixtureCase& c = GetParam();
  PictureReadResult r = ReadPictureFile(DataDir() / c.file);
  ASSERT_TRUE(r.Ok()) << c.file << ": " << r.Error;
  EXPECT_EQ(r.Format, c.format);
  TIEBitmap ref = Reference(c.alpha);
  ASSERT_EQ(r.Bitmap.Width(), ref.Width());
  ASSERT_EQ(r.Bitmap.Height(), ref.Height());
  for (int y = 0; y < ref.Height(); ++y)
    for (int x = 0; x < ref.Width(); ++x) {
      Px want = At(ref, x, y), got = At(r.Bitmap, x, y);
      if (c.alpha) {
        EXPECT_NEAR(got.a, want.a, 1) << c.file << " alpha at " << x << "," << y;
        if (want.a != 255) continue;  // colour under transparency is the writer's choice
      } else {
        EXPECT_EQ(got.a, 255);
      }
      EXPECT_LE(MaxColourDiff(got, want), c.tolerance) << c.file << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PictureFixtureTest,
    ::testing::Values(FixtureCase{"ref_rgba.png", PictureFormat::Png, true, 0},
                      FixtureCase{"rgb.pcx", PictureFormat::Pcx, false, 0},
                      FixtureCase{"pal8.pcx", PictureFormat::Pcx, false, 0},
                      FixtureCase{"rgb.dcx", PictureFormat::Dcx, false, 0},
                      FixtureCase{"rgba.ico", PictureFormat::Ico, true, 0},
                      FixtureCase{"rgba.cur", PictureFormat::Cur, true, 0},
                      FixtureCase{"rgba.psd", PictureFormat::Psd, true, 0},
                      FixtureCase{"rgb_rle.psd", PictureFormat::Psd, false, 0},
                      FixtureCase{"rgb.jp2", PictureFormat::Jp2, false, 0},
                      FixtureCase{"rgb.j2k", PictureFormat::J2k, false, 0}),
    [](const auto& info) {
      std::string s = info.param.file;
      std::replace(s.begin(), s.end(), '.', '_');
      return s;
    });

// Small formats built byte by byte, so the expected pixels are known.
TEST(PictureSmallFormats, PortableAnyMapsAllSixKinds) {
  struct Case {
    std::string bytes;
    bool grey;
    std::vector<int> want;  // R, G, B (or grey) per pixel, 2 x 1 pixels
  };
  const std::vector<Case> cases = {
      {"P1\n# c\n2 1\n0 1\n", true, {255, 0}},
      {"P1 2 1 01", true, {255, 0}},
      {"P2 2 1 15 0 15", true, {0, 255}},
      {"P3\n2 1\n255\n1 2 3  250 251 252\n", false, {1, 2, 3, 250, 251, 252}},
      {std::string("P4\n2 1\n") + char(0x40), true, {255, 0}},
      {std::string("P5 2 1 255\n") + char(7) + char(200), true, {7, 200}},
      {std::string("P5 2 1 65535\n") + char(0xFF) + char(0xFF) + char(0x80) + char(0x00), true, {255, 128}},
      {std::string("P6 2 1 255\n") + "\x01\x02\x03\xFA\xFB\xFC", false, {1, 2, 3, 250, 251, 252}},
  };
  for (const Case& c : cases) {
    PictureReadResult r = ReadPictureMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    ASSERT_TRUE(r.Ok()) << c.bytes << ": " << r.Error;
    EXPECT_EQ(r.Format, PictureFormat::Pnm);
    ASSERT_EQ(r.Bitmap.Width(), 2);
    ASSERT_EQ(r.Bitmap.Height(), 1);
    for (int x = 0; x < 2; ++x) {
      Px p = At(r.Bitmap, x, 0);
      if (c.grey) {
        EXPECT_EQ(p.r, c.want[size_t(x)]) << c.bytes;
      } else {
        EXPECT_EQ(p.r, c.want[size_t(3 * x)]) << c.bytes;
        EXPECT_EQ(p.g, c.want[size_t(3 * x + 1)]) << c.bytes;
        EXPECT_EQ(p.b, c.want[size_t(3 * x + 2)]) << c.bytes;
      }
    }
  }
}

TEST(PictureSmallFormats, WirelessBitmapByContentAndByExtension) {
  // 10 x 2: type 0, header 0, width 10, height 2, rows of 2 bytes; 1 is white.
  const std::vector<uint8_t> w = {0, 0, 10, 2, 0xA0, 0x40, 0xFF, 0xC0};
  PictureReadResult r = ReadPictureMemory(w.data(), w.size());
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Format, PictureFormat::Wbmp);
  ASSERT_EQ(r.Bitmap.Width(), 10);
  EXPECT_EQ(At(r.Bitmap, 0, 0).r, 255);
  EXPECT_EQ(At(r.Bitmap, 1, 0).r, 0);
  EXPECT_EQ(At(r.Bitmap, 9, 0).r, 255);
  EXPECT_EQ(At(r.Bitmap, 9, 1).r, 255);
  // With trailing bytes only the extension tells it is a WBMP.
  std::vector<uint8_t> padded = w;
  padded.push_back(0);
  EXPECT_TRUE(ReadPictureMemory(padded.data(), padded.size()).FormatUnknown);
  PictureReadHints hints;
  hints.Extension = ".wbmp";
  EXPECT_TRUE(ReadPictureMemory(padded.data(), padded.size(), hints).Ok());
}

namespace {
std::vector<uint8_t> TgaHeader(int type, int bpp, int w, int h, int desc) {
  std::vector<uint8_t> t(18, 0);
  t[2] = uint8_t(type);
  t[12] = uint8_t(w);
  t[14] = uint8_t(h);
  t[16] = uint8_t(bpp);
  t[17] = uint8_t(desc);
  return t;
}
}  // namespace

TEST(PictureSmallFormats, TargaOrientationsDepthsAndRunLengths) {
  // 2 x 2, bottom-up by default.
  {
    std::vector<uint8_t> t = TgaHeader(2, 24, 2, 2, 0);
    const uint8_t px[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // B,G,R: bottom row first
    t.insert(t.end(), px, px + sizeof px);
    PictureReadHints hints;
    hints.Extension = ".tga";
    PictureReadResult r = ReadPictureMemory(t.data(), t.size(), hints);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(At(r.Bitmap, 0, 1).b, 1);   // first stored pixel is bottom-left
    EXPECT_EQ(At(r.Bitmap, 1, 0).r, 12);  // last one top-right
    EXPECT_FALSE(r.Bitmap.HasAlphaChannel());
  }
  // Top-down, right-to-left, 32-bit with alpha, RLE packets crossing rows.
  {
    std::vector<uint8_t> t = TgaHeader(10, 32, 2, 2, 0x20 | 0x10 | 8);
    const uint8_t px[] = {0x82, 10, 20, 30, 40,  // run of 3
                          0x00, 50, 60, 70, 255};  // one raw pixel
    t.insert(t.end(), px, px + sizeof px);
    PictureReadResult r = ReadPictureMemory(t.data(), t.size());
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Format, PictureFormat::Tga);
    EXPECT_EQ(At(r.Bitmap, 1, 0).b, 10);  // first pixel: top-right
    EXPECT_EQ(At(r.Bitmap, 1, 0).a, 40);
    EXPECT_EQ(At(r.Bitmap, 0, 1).b, 50);  // last pixel: bottom-left
    EXPECT_EQ(At(r.Bitmap, 0, 1).a, 255);
  }
  // 16-bit 5-5-5 and 8-bit grey.
  {
    std::vector<uint8_t> t = TgaHeader(2, 16, 1, 1, 0x20);
    t.push_back(0x1F);  // blue 31
    t.push_back(0x7C);  // red 31
    PictureReadHints hints;
    hints.Extension = ".tga";
    PictureReadResult r = ReadPictureMemory(t.data(), t.size(), hints);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(At(r.Bitmap, 0, 0).b, 255);
    EXPECT_EQ(At(r.Bitmap, 0, 0).g, 0);
    EXPECT_EQ(At(r.Bitmap, 0, 0).r, 255);
    std::vector<uint8_t> g = TgaHeader(3, 8, 1, 1, 0);
    g.push_back(77);
    r = ReadPictureMemory(g.data(), g.size(), hints);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Bitmap.PixelFormat(), TIEPixelFormat::ie8g);
    EXPECT_EQ(At(r.Bitmap, 0, 0).r, 77);
  }
}

namespace {
// A minimal BMP: header, BITMAPINFOHEADER, palette, bits.
std::vector<uint8_t> MakeBmp(int w, int h, int bpp, uint32_t comp, const std::vector<uint8_t>& palette,
                             const std::vector<uint8_t>& bits, uint32_t clrUsed = 0) {
  std::vector<uint8_t> b(54, 0);
  auto p32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
  };
  b[0] = 'B';
  b[1] = 'M';
  p32(10, uint32_t(54 + palette.size()));
  p32(14, 40);
  p32(18, uint32_t(w));
  p32(22, uint32_t(h));
  b[26] = 1;
  b[28] = uint8_t(bpp);
  p32(30, comp);
  p32(46, clrUsed);
  for (uint8_t v : palette) b.push_back(v);
  for (uint8_t v : bits) b.push_back(v);
  p32(2, uint32_t(b.size()));
  return b;
}
}  // namespace

TEST(PictureSmallFormats, BitmapDepthsAndRunLengthEncoding) {
  const std::vector<uint8_t> pal = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};  // black, blue, green, red
  // 1-bit, 3 x 1, row padded to 4 bytes: pixels 1 0 1.
  {
    auto b = MakeBmp(3, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA0, 0, 0, 0});
    PictureReadResult r = ReadPictureMemory(b.data(), b.size());
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(At(r.Bitmap, 0, 0).r, 255);
    EXPECT_EQ(At(r.Bitmap, 1, 0).r, 0);
    EXPECT_EQ(At(r.Bitmap, 2, 0).r, 255);
  }
  // 4-bit and 8-bit palettes, bottom-up rows.
  {
    auto b = MakeBmp(2, 2, 4, 0, pal, {0x12, 0, 0, 0, 0x30, 0, 0, 0}, 4);
    PictureReadResult r = ReadPictureMemory(b.data(), b.size());
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(At(r.Bitmap, 0, 1).b, 255);  // index 1 bottom-left
    EXPECT_EQ(At(r.Bitmap, 1, 1).g, 255);  // index 2
    EXPECT_EQ(At(r.Bitmap, 0, 0).r, 255);  // index 3 top-left
  }
  // RLE8: run of 3 red, end of line, absolute run of 3 (1, 2, 1), end of bitmap.
  {
    auto b = MakeBmp(3, 2, 8, 1, pal, {3, 3, 0, 0, 0, 3, 1, 2, 1, 0, 0, 1}, 4);
    PictureReadResult r = ReadPictureMemory(b.data(), b.size());
    ASSERT_TRUE(r.Ok()) << r.Error;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(r.Bitmap, x, 1).r, 255);
    EXPECT_EQ(At(r.Bitmap, 0, 0).b, 255);
    EXPECT_EQ(At(r.Bitmap, 1, 0).g, 255);
  }
  // 32-bit: an all-zero fourth byte means opaque, otherwise it is alpha.
  {
    auto opaque = MakeBmp(1, 1, 32, 0, {}, {10, 20, 30, 0});
    PictureReadResult r = ReadPictureMemory(opaque.data(), opaque.size());
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(At(r.Bitmap, 0, 0).a, 255);
    auto translucent = MakeBmp(1, 1, 32, 0, {}, {10, 20, 30, 99});
    r = ReadPictureMemory(translucent.data(), translucent.size());
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(At(r.Bitmap, 0, 0).a, 99);
    EXPECT_EQ(At(r.Bitmap, 0, 0).r, 30);
  }
}

namespace {
// A DICOM file: preamble, meta group with the transfer syntax, then the
// given data elements (explicit VR little endian).
struct DcmWriter {
  std::vector<uint8_t> b = std::vector<uint8_t>(128, 0);
  DcmWriter() { b.insert(b.end(), {'D', 'I', 'C', 'M'}); }
  void U16(uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
  void Elem(uint16_t g, uint16_t e, const char* vr, const std::vector<uint8_t>& v) {
    U16(g);
    U16(e);
    b.push_back(uint8_t(vr[0]));
    b.push_back(uint8_t(vr[1]));
    std::string svr(vr);
    if (svr == "OB" || svr == "OW" || svr == "SQ") {
      U16(0);
      U32(uint32_t(v.size()));
    } else {
      U16(uint16_t(v.size()));
    }
    b.insert(b.end(), v.begin(), v.end());
  }
  void Us(uint16_t g, uint16_t e, uint16_t v) { Elem(g, e, "US", {uint8_t(v), uint8_t(v >> 8)}); }
  void Str(uint16_t g, uint16_t e, const char* vr, std::string s) {
    if (s.size() % 2) s.push_back(' ');
    Elem(g, e, vr, std::vector<uint8_t>(s.begin(), s.end()));
  }
};
}  // namespace

TEST(PictureSmallFormats, DicomGreyThroughWindowAndMonochrome1) {
  for (bool mono1 : {false, true}) {
    DcmWriter w;
    std::string ts = "1.2.840.10008.1.2.1";
    ts.push_back('\0');
    w.Elem(0x0002, 0x0010, "UI", std::vector<uint8_t>(ts.begin(), ts.end()));
    w.Us(0x0028, 0x0002, 1);
    w.Str(0x0028, 0x0004, "CS", mono1 ? "MONOCHROME1" : "MONOCHROME2");
    w.Us(0x0028, 0x0010, 1);
    w.Us(0x0028, 0x0011, 3);
    w.Us(0x0028, 0x0100, 16);
    w.Us(0x0028, 0x0101, 12);
    w.Us(0x0028, 0x0103, 0);
    w.Str(0x0028, 0x1050, "DS", "1000");
    w.Str(0x0028, 0x1051, "DS", "2001");
    // Values 0 (clamped to black), 1000 (middle), 4095 (white).
    w.Elem(0x7FE0, 0x0010, "OW", {0, 0, 0xE8, 0x03, 0xFF, 0x0F});
    PictureReadResult r = ReadPictureMemory(w.b.data(), w.b.size());
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Format, PictureFormat::Dcm);
    ASSERT_EQ(r.Bitmap.Width(), 3);
    // ((1000 - 999.5) / 2000 + 0.5) * 255 = 127.56 -> 128.
    std::vector<int> want = {0, 128, 255};
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(r.Bitmap, x, 0).r, mono1 ? 255 - want[size_t(x)] : want[size_t(x)]);
  }
}

TEST(PictureSmallFormats, DicomCompressedSyntaxIsRefused) {
  DcmWriter w;
  std::string ts = "1.2.840.10008.1.2.4.50";
  w.Elem(0x0002, 0x0010, "UI", std::vector<uint8_t>(ts.begin(), ts.end()));
  w.Us(0x0028, 0x0010, 1);
  PictureReadResult r = ReadPictureMemory(w.b.data(), w.b.size());
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(r.FormatUnknown);
  EXPECT_EQ(r.Error, "Unsupported DICOM compression");
}

// ---------------------------------------------------------------- writers

struct WriterCase {
  const char* ext;
  bool lossless;
  bool keepsAlpha;
  bool keepsDpi;
};

class PictureWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(PictureWriterTest, RoundTripKeepsPixelsAlphaAndResolution) {
  const WriterCase& c = GetParam();
  for (bool grey : {false, true}) {
    TIEBitmap src = Smooth(33, 17, true);
    if (grey) {
      TIEBitmap g(33, 17, TIEPixelFormat::ie8g);
      g.EnsureAlpha();
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) {
          g.ScanLine(y)[x] = uint8_t(x * 7 + y);
          g.AlphaLine(y)[x] = src.AlphaLine(y)[x];
        }
      src = g;
    }
    fs::path p = TmpDir() / (std::string("round") + (grey ? "_grey" : "_rgb") + c.ext);
    const TStatus written = WritePictureFile(src, p, 300);
    ASSERT_TRUE(written) << c.ext << ": " << written.Reason();
    PictureReadResult r = ReadPictureFile(p);
    ASSERT_TRUE(r.Ok()) << c.ext << ": " << r.Error;
    ASSERT_EQ(r.Bitmap.Width(), 33);
    ASSERT_EQ(r.Bitmap.Height(), 17);
    if (c.keepsDpi) {
      EXPECT_EQ(r.Bitmap.DpiX, 300) << c.ext;
      EXPECT_EQ(r.Bitmap.DpiY, 300) << c.ext;
    }
    int worst = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 33; ++x) {
        Px want = At(src, x, y), got = At(r.Bitmap, x, y);
        if (c.keepsAlpha) {
          if (std::string(c.ext) == ".gif") {
            EXPECT_EQ(got.a, want.a < 128 ? 0 : 255) << x << "," << y;
            if (want.a < 128) continue;
          } else {
            EXPECT_EQ(got.a, want.a) << c.ext << " " << x << "," << y;
          }
        } else {
          EXPECT_EQ(got.a, 255);
        }
        worst = std::max(worst, MaxColourDiff(got, want));
      }
    if (c.lossless) EXPECT_EQ(worst, 0) << c.ext << (grey ? " grey" : " rgb");
    else EXPECT_LE(worst, 12) << c.ext << (grey ? " grey" : " rgb");
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, PictureWriterTest,
                         ::testing::Values(WriterCase{".jpg", false, false, true},
                                           WriterCase{".png", true, true, true},
                                           WriterCase{".bmp", true, false, true},
                                           WriterCase{".tif", true, true, true},
                                           WriterCase{".gif", false, true, false}),
                         [](const auto& info) { return std::string(info.param.ext + 1); });

TEST(PictureWriter, GifOfFewColoursIsExactAndOfManyColoursClose) {
  TIEBitmap few(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = few.ScanLine(y) + 3 * x;
      p[0] = uint8_t((x % 5) * 60), p[1] = uint8_t(y * 25), p[2] = 7;
    }
  auto bytes = EncodePicture(few, PictureFormat::Gif);
  PictureReadResult r = ReadPictureMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(r.Ok()) << r.Error;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(MaxColourDiff(At(r.Bitmap, x, y), At(few, x, y)), 0);

  // 4096 colours: a median-cut palette with error diffusion keeps the
  // average colour of every 8 x 8 block close.
  TIEBitmap many(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = many.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t((x + y) * 2);
    }
  bytes = EncodePicture(many, PictureFormat::Gif);
  r = ReadPictureMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(r.Ok()) << r.Error;
  for (int by = 0; by < 8; ++by)
    for (int bx = 0; bx < 8; ++bx)
      for (int k = 0; k < 3; ++k) {
        int s0 = 0, s1 = 0;
        for (int y = by * 8; y < by * 8 + 8; ++y)
          for (int x = bx * 8; x < bx * 8 + 8; ++x) {
            s0 += many.ScanLine(y)[3 * x + k];
            s1 += r.Bitmap.ScanLine(y)[3 * x + k];
          }
        EXPECT_NEAR(s0 / 64.0, s1 / 64.0, 3.0) << bx << "," << by << " channel " << k;
      }
}

TEST(PictureWriter, RefusesUnknownExtensionsAndUnwritableFolders) {
  TIEBitmap b = Smooth(4, 4, false);
  const TStatus unknown = WritePictureFile(b, TmpDir() / "x.xyz", -1);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(unknown.Reason(), "Unsupported output format");
  EXPECT_EQ(unknown.Write().Kind, TWriteError::None);  // refused before the file
  const TStatus noFolder = WritePictureFile(b, TmpDir() / "no-such-folder" / "x.png", -1);
  EXPECT_FALSE(noFolder);
  EXPECT_EQ(noFolder.Reason(), "The folder does not exist.");
  EXPECT_EQ(noFolder.Write().Kind, TWriteError::NoFolder);
  const TStatus empty = WritePictureFile(TIEBitmap(), TmpDir() / "empty.png", -1);
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.Reason(), "Empty picture");
  EXPECT_EQ(WriteFormatForFileName("A.JPEG"), PictureFormat::Jpeg);
  EXPECT_EQ(WriteFormatForFileName("a.TiF"), PictureFormat::Tiff);
}

// ------------------------------------------------------------------- JPEG

namespace {

std::vector<uint8_t> JpegOf(const TIEBitmap& b) { return EncodePicture(b, PictureFormat::Jpeg); }

// Inserts an APP1 EXIF segment with the given orientation after SOI.
std::vector<uint8_t> WithOrientation(std::vector<uint8_t> jpeg, int orientation, bool bigEndian) {
  std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](uint16_t v) {
    if (bigEndian) exif.insert(exif.end(), {uint8_t(v >> 8), uint8_t(v)});
    else exif.insert(exif.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian) exif.insert(exif.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    else exif.insert(exif.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  };
  exif.push_back(bigEndian ? 'M' : 'I');
  exif.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  u32(8);
  u16(2);  // two entries: a resolution unit first, then the orientation
  u16(0x0128), u16(3), u32(1), u16(2), u16(0);
  u16(0x0112), u16(3), u32(1), u16(uint16_t(orientation)), u16(0);
  u32(0);
  std::vector<uint8_t> seg = {0xFF, 0xE1, uint8_t((exif.size() + 2) >> 8), uint8_t(exif.size() + 2)};
  seg.insert(seg.end(), exif.begin(), exif.end());
  jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
  return jpeg;
}

}  // namespace

TEST(PictureJpeg, SizeHintsPickTheSmallestCoveringScale) {
  const std::vector<uint8_t> jpeg = JpegOf(Smooth(800, 600, false));
  struct Case {
    int hw, hh, w, h;
  };
  const Case cases[] = {
      {100, 75, 100, 75},   // exactly 1/8
      {101, 75, 200, 150},  // just over 1/8 -> 2/8
      {100, 76, 200, 150},
      {400, 300, 400, 300},
      {401, 10, 500, 375},
      {799, 600, 800, 600},
      {1600, 900, 800, 600},  // larger than the picture: full size
      {0, 300, 800, 600},     // one hint only: full size
      {300, -1, 800, 600},
  };
  for (const Case& c : cases) {
    PictureReadHints hints;
    hints.Width = c.hw;
    hints.Height = c.hh;
    PictureReadResult r = ReadPictureMemory(jpeg.data(), jpeg.size(), hints);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Bitmap.Width(), c.w) << c.hw << "x" << c.hh;
    EXPECT_EQ(r.Bitmap.Height(), c.h) << c.hw << "x" << c.hh;
  }
}

TEST(PictureJpeg, ExifOrientationTurnsAndMirrors) {
  // Stored 32 x 16: top-left red, top-right green, bottom-left blue,
  // bottom-right white, in 16 x 8 blocks.
  TIEBitmap src(32, 16);
  const Px kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kWhite{255, 255, 255, 255};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const Px& c = y < 8 ? (x < 16 ? kRed : kGreen) : (x < 16 ? kBlue : kWhite);
      uint8_t* p = src.ScanLine(y) + 3 * x;
      p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r);
    }
  const std::vector<uint8_t> plain = JpegOf(src);
  struct Case {
    int orientation;
    Px tl, tr, bl, br;
  };
  const Case cases[] = {
      {1, kRed, kGreen, kBlue, kWhite},  {2, kGreen, kRed, kWhite, kBlue}, {3, kWhite, kBlue, kGreen, kRed},
      {4, kBlue, kWhite, kRed, kGreen},  {5, kRed, kBlue, kGreen, kWhite}, {6, kBlue, kRed, kWhite, kGreen},
      {7, kWhite, kGreen, kBlue, kRed},  {8, kGreen, kWhite, kRed, kBlue},
  };
  for (bool be : {false, true})
    for (const Case& c : cases) {
      std::vector<uint8_t> j = WithOrientation(plain, c.orientation, be);
      PictureReadResult r = ReadPictureMemory(j.data(), j.size());
      ASSERT_TRUE(r.Ok()) << r.Error;
      const bool turned = c.orientation >= 5;
      const int W = turned ? 16 : 32, H = turned ? 32 : 16;
      ASSERT_EQ(r.Bitmap.Width(), W) << c.orientation;
      ASSERT_EQ(r.Bitmap.Height(), H) << c.orientation;
      auto probe = [&](int x, int y, const Px& want) {
        EXPECT_LE(MaxColourDiff(At(r.Bitmap, x, y), want), 16)
            << "orientation " << c.orientation << (be ? " MM" : " II") << " at " << x << "," << y;
      };
      probe(W / 4, H / 4, c.tl);
      probe(3 * W / 4, H / 4, c.tr);
      probe(W / 4, 3 * H / 4, c.bl);
      probe(3 * W / 4, 3 * H / 4, c.br);
    }
  // The hint applies to the picture as shown: 75 x 100 of a turned 800 x 600.
  std::vector<uint8_t> big = WithOrientation(JpegOf(Smooth(800, 600, false)), 6, false);
  PictureReadHints hints;
  hints.Width = 75;
  hints.Height = 100;
  PictureReadResult r = ReadPictureMemory(big.data(), big.size(), hints);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Bitmap.Width(), 75);
  EXPECT_EQ(r.Bitmap.Height(), 100);
}

TEST(PictureJpeg, MalformedExifIsIgnored) {
  const uint8_t bad[][20] = {
      {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F},  // IFD far outside
      {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF},  // 65535 entries, none present
      {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 42, 0, 8, 0, 0, 0, 1, 0},
  };
  for (const auto& b : bad) EXPECT_EQ(codecs::ParseExifOrientation(b, sizeof b[0]), 0);
}

// ------------------------------------------------------------- bad input

TEST(PictureHostile, UnknownContentIsInvalidImageFormat) {
  const std::string junk = "this is not a picture at all";
  PictureReadResult r = ReadPictureMemory(reinterpret_cast<const uint8_t*>(junk.data()), junk.size());
  EXPECT_TRUE(r.FormatUnknown);
  EXPECT_EQ(r.Error, "Invalid image format");
  EXPECT_TRUE(ReadPictureMemory(nullptr, 0).FormatUnknown);
  EXPECT_EQ(ReadPictureFile(TmpDir() / "missing.png").Error, "File not found");
}

TEST(PictureHostile, OversizedPicturesAreRefusedBeforeDecoding) {
  // BMP header claiming 40000 x 1.
  std::vector<uint8_t> bmp = MakeBmp(40000, 1, 24, 0, {}, std::vector<uint8_t>(16, 0));
  PictureReadResult r = ReadPictureMemory(bmp.data(), bmp.size());
  EXPECT_EQ(r.Error, "Picture too large");
  // 20000 x 20000 is inside the side limit but over 1 GiB as a 32-bit image.
  bmp = MakeBmp(20000, 20000, 24, 0, {}, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(ReadPictureMemory(bmp.data(), bmp.size()).Error, "Picture too large");
  // A JPEG whose frame header says 30000 x 30000.
  std::vector<uint8_t> jpeg = JpegOf(Smooth(8, 8, false));
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0x75, jpeg[i + 6] = 0x30, jpeg[i + 7] = 0x75, jpeg[i + 8] = 0x30;
      break;
    }
  r = ReadPictureMemory(jpeg.data(), jpeg.size());
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(r.FormatUnknown);
  EXPECT_EQ(r.Error, "Picture too large");
  // PNM and PCX headers with absurd sizes.
  const std::string pnm = "P6 30001 2 255\n";
  EXPECT_EQ(ReadPictureMemory(reinterpret_cast<const uint8_t*>(pnm.data()), pnm.size()).Error, "Picture too large");
}

// Every prefix of every fixture and of every written format: an error or
// the full picture, never a crash (the sanitizer build checks the rest).
TEST(PictureHostile, EveryTruncationIsHandled) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const auto& e : fs::directory_iterator(DataDir())) files.emplace_back(e.path().filename(), ReadBytes(e.path()));
  TIEBitmap src = Smooth(9, 7, true);
  for (PictureFormat f : {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Tiff,
                          PictureFormat::Gif})
    files.emplace_back("written " + std::to_string(int(f)), EncodePicture(src, f));
  for (const auto& [name, bytes] : files) {
    PictureReadResult full = ReadPictureMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(full.Ok()) << name << ": " << full.Error;
    int failures = 0;
    for (size_t n = 0; n < bytes.size(); ++n) {
      PictureReadResult r = ReadPictureMemory(bytes.data(), n);
      if (r.Ok()) {
        EXPECT_EQ(r.Bitmap.Width(), full.Bitmap.Width()) << name << " cut at " << n;
        EXPECT_EQ(r.Bitmap.Height(), full.Bitmap.Height()) << name << " cut at " << n;
      } else {
        EXPECT_FALSE(r.Error.empty());
        if (n < 16) ++failures;
      }
    }
    // A cut inside the header always fails.
    EXPECT_EQ(failures, 16) << name;
  }
}

TEST(PictureHostile, TruncatedFilesGiveReasons) {
  TIEBitmap src = Smooth(40, 30, false);
  for (PictureFormat f : {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Gif, PictureFormat::Bmp}) {
    std::vector<uint8_t> b = EncodePicture(src, f);
    b.resize(b.size() * 2 / 3);
    PictureReadResult r = ReadPictureMemory(b.data(), b.size());
    EXPECT_FALSE(r.Ok()) << int(f);
    EXPECT_FALSE(r.FormatUnknown) << int(f);
    EXPECT_FALSE(r.Error.empty());
  }
}

// Bit flips over the written formats: the readers must stay in bounds.
TEST(PictureHostile, CorruptedBytesNeverCrash) {
  TIEBitmap src = Smooth(12, 9, true);
  uint32_t seed = 12345;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (PictureFormat f : {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Tiff,
                          PictureFormat::Gif}) {
    const std::vector<uint8_t> good = EncodePicture(src, f);
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> b = good;
      for (int k = 0; k < 4; ++k) b[next() % b.size()] ^= uint8_t(1u << (next() % 8));
      PictureReadResult r = ReadPictureMemory(b.data(), b.size());
      if (r.Ok()) {
        EXPECT_FALSE(r.Bitmap.Empty());
      }
    }
  }
}

// -------------------------------------------------------------- metafiles

namespace {

PictureReadResult ReadMetafile(const std::vector<uint8_t>& b, int wh = 0, int hh = 0) {
  PictureReadHints hints;
  hints.ReadAs = PictureReadAs::Metafile;
  hints.Width = wh;
  hints.Height = hh;
  return ReadPictureMemory(b.data(), b.size(), hints);
}

// Our own WMF renderer alone (the fallback behind libwmf), with the
// result of a reader call.
PictureReadResult ReadOwnWmf(const std::vector<uint8_t>& b, int wh = 0, int hh = 0) {
  PictureReadResult r;
  try {
    r.Bitmap = codecs::DecodeWmfOwn(b.data(), b.size(), wh, hh);
    r.Format = PictureFormat::Wmf;
  } catch (const PictureError& e) {
    r.Error = e.what();
  }
  return r;
}

// The test picture of the WMF tests: a red rectangle 10..60 x 10..40 and a
// blue triangle on a 100 x 50 window, with a null pen.
WmfWriter ShapesWmf() {
  WmfWriter w;
  w.Rec(0x020B, {0, 0});                    // window origin
  w.Rec(0x020C, {50, 100});                 // window extent (y, x)
  w.Rec(0x02FC, {0, 0x00FF, 0x0000, 0});    // red solid brush -> slot 0
  w.Rec(0x012D, {0});
  w.Rec(0x02FA, {5, 0, 0, 0, 0});           // null pen -> slot 1
  w.Rec(0x012D, {1});
  w.Rec(0x041B, {40, 60, 10, 10});          // rectangle: bottom, right, top, left
  w.Rec(0x02FC, {0, 0x0000, 0x00FF, 0});    // blue brush -> slot 2
  w.Rec(0x012D, {2});
  w.Rec(0x0324, {3, 70, 10, 90, 10, 80, 30});  // triangle
  return w;
}

}  // namespace

// Our own renderer follows GDI exactly: right and bottom edges excluded,
// both fill rules.
TEST(PictureMetafile, WmfShapesOnATransparentGround) {
  WmfWriter w;
  w.Rec(0x020B, {0, 0});                    // window origin
  w.Rec(0x020C, {50, 100});                 // window extent (y, x)
  w.Rec(0x02FC, {0, 0x00FF, 0x0000, 0});    // red solid brush -> slot 0
  w.Rec(0x012D, {0});
  w.Rec(0x02FA, {5, 0, 0, 0, 0});           // null pen -> slot 1
  w.Rec(0x012D, {1});
  w.Rec(0x041B, {40, 60, 10, 10});          // rectangle: bottom, right, top, left
  w.Rec(0x02FC, {0, 0x0000, 0x00FF, 0});    // blue brush -> slot 2
  w.Rec(0x012D, {2});
  w.Rec(0x0324, {3, 70, 10, 90, 10, 80, 30});  // triangle
  const std::vector<uint8_t> wmf = w.Build(100, 50, 96);
  PictureReadResult r = ReadOwnWmf(wmf);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Format, PictureFormat::Wmf);
  ASSERT_EQ(r.Bitmap.Width(), 100);
  ASSERT_EQ(r.Bitmap.Height(), 50);
  Px in = At(r.Bitmap, 30, 20);
  EXPECT_EQ(in.r, 255);
  EXPECT_EQ(in.b, 0);
  EXPECT_EQ(in.a, 255);
  EXPECT_EQ(At(r.Bitmap, 10, 10).a, 255);  // the rectangle's top-left pixel is inside
  EXPECT_EQ(At(r.Bitmap, 59, 39).a, 255);
  EXPECT_EQ(At(r.Bitmap, 60, 20).a, 0);    // right and bottom edges are outside
  EXPECT_EQ(At(r.Bitmap, 30, 40).a, 0);
  EXPECT_EQ(At(r.Bitmap, 5, 5).a, 0);
  EXPECT_EQ(At(r.Bitmap, 80, 15).b, 255);  // triangle
  EXPECT_EQ(At(r.Bitmap, 95, 45).a, 0);
  // Hints: the width when the height hint is smaller, else the height.
  r = ReadOwnWmf(wmf, 200, 50);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Bitmap.Width(), 200);
  EXPECT_EQ(r.Bitmap.Height(), 100);
  EXPECT_EQ(At(r.Bitmap, 60, 40).r, 255);
  r = ReadOwnWmf(wmf, 50, 100);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Bitmap.Width(), 200);
  EXPECT_EQ(r.Bitmap.Height(), 100);
}

TEST(PictureMetafile, FillRulesOfNestedSquares) {
  for (int mode : {1, 2}) {  // alternate, winding
    WmfWriter w;
    w.Rec(0x02FC, {0, 0x00FF, 0, 0});
    w.Rec(0x012D, {0});
    w.Rec(0x02FA, {5, 0, 0, 0, 0});
    w.Rec(0x012D, {1});
    w.Rec(0x0106, {mode});
    // Two squares wound the same way: 0..40 and 10..30.
    w.Rec(0x0538, {2, 4, 4, 0, 0, 40, 0, 40, 40, 0, 40, 10, 10, 30, 10, 30, 30, 10, 30});
    PictureReadResult r = ReadOwnWmf(w.Build(40, 40, 96));
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(At(r.Bitmap, 5, 5).a, 255);
    EXPECT_EQ(At(r.Bitmap, 20, 20).a, mode == 2 ? 255 : 0) << "mode " << mode;
  }
}

// WMF files are read by libwmf: the shapes on a transparent ground at the
// size the placeable header and the hints give.  libwmf fills rectangles
// up to and including their right and bottom edges.
TEST(PictureMetafile, WmfThroughTheLibrary) {
  const std::vector<uint8_t> wmf = ShapesWmf().Build(100, 50, 96);
  // The library itself reads it (no fallback hides a refusal here).
  TIEBitmap lib = codecs::DecodeWmfLibrary(wmf.data(), wmf.size(), 0, 0);
  ASSERT_EQ(lib.Width(), 100);
  PictureReadResult r = ReadMetafile(wmf);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Format, PictureFormat::Wmf);
  ASSERT_EQ(r.Bitmap.Width(), 100);
  ASSERT_EQ(r.Bitmap.Height(), 50);
  ASSERT_TRUE(r.Bitmap.HasAlphaChannel());
  struct Case {
    int x, y;
    int r, g, b, a;  // -1: not checked
  } cases[] = {
      {30, 20, 255, 0, 0, 255}, {10, 10, 255, 0, 0, 255}, {59, 39, 255, 0, 0, 255},  // rectangle
      {61, 20, -1, -1, -1, 0},  {30, 41, -1, -1, -1, 0},  {9, 9, -1, -1, -1, 0},
      {5, 5, -1, -1, -1, 0},    {80, 15, 0, 0, 255, 255}, {95, 45, -1, -1, -1, 0},   // triangle, ground
  };
  for (const Case& c : cases) {
    Px p = At(r.Bitmap, c.x, c.y);
    EXPECT_EQ(p.a, c.a) << c.x << "," << c.y;
    if (c.r >= 0) {
      EXPECT_EQ(p.r, c.r) << c.x << "," << c.y;
    }
    if (c.g >= 0) {
      EXPECT_EQ(p.g, c.g) << c.x << "," << c.y;
    }
    if (c.b >= 0) {
      EXPECT_EQ(p.b, c.b) << c.x << "," << c.y;
    }
  }
  // Hints: the width when the height hint is smaller, else the height.
  struct Hint {
    int w, h, outW, outH;
  } hints[] = {{200, 50, 200, 100}, {50, 100, 200, 100}, {0, 0, 100, 50}, {30, 30, 60, 30}};
  for (const Hint& h : hints) {
    r = ReadMetafile(wmf, h.w, h.h);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Bitmap.Width(), h.outW) << h.w << "x" << h.h;
    EXPECT_EQ(r.Bitmap.Height(), h.outH) << h.w << "x" << h.h;
  }
  r = ReadMetafile(wmf, 200, 50);
  EXPECT_EQ(At(r.Bitmap, 60, 40).r, 255);
  EXPECT_EQ(At(r.Bitmap, 10, 10).a, 0);
  // Units per inch of the placeable header: 1440 units of 1 inch is 96 px.
  r = ReadMetafile(ShapesWmf().Build(1440, 720, 1440));
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Bitmap.Width(), 96);
  EXPECT_EQ(r.Bitmap.Height(), 48);
}

// A file libwmf refuses (here: cut inside its records) is read by our own
// renderer as far as it goes; a file neither reads gives the reason.
TEST(PictureMetafile, WmfRefusedByTheLibraryFallsBackToOurRenderer) {
  std::vector<uint8_t> wmf = ShapesWmf().Build(100, 50, 96);
  wmf.resize(wmf.size() - 24);  // the triangle and the end record go
  EXPECT_THROW(codecs::DecodeWmfLibrary(wmf.data(), wmf.size(), 0, 0), PictureError);
  PictureReadResult r = ReadMetafile(wmf);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Format, PictureFormat::Wmf);
  EXPECT_EQ(At(r.Bitmap, 30, 20).r, 255);
  EXPECT_EQ(At(r.Bitmap, 30, 20).a, 255);
  EXPECT_EQ(At(r.Bitmap, 80, 15).a, 0);
  // Header only, without any size: neither reader can place it.
  std::vector<uint8_t> bare = WmfWriter().Build(100, 50, 96);
  bare.erase(bare.begin(), bare.begin() + 22);
  r = ReadMetafile(bare);
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(r.FormatUnknown);
  EXPECT_EQ(r.Error, "Metafile without a size");
}

// libwmf keeps process-wide state: readers on several threads at once all
// get the same picture.
TEST(PictureMetafile, WmfReadersOnSeveralThreads) {
  const std::vector<uint8_t> wmf = ShapesWmf().Build(100, 50, 96);
  const PictureReadResult ref = ReadMetafile(wmf, 64, 32);
  ASSERT_TRUE(ref.Ok()) << ref.Error;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        PictureReadResult r = ReadMetafile(wmf, 64, 32);
        if (!r.Ok() || r.Bitmap.Width() != 64 || r.Bitmap.Height() != 32) {
          ++bad;
          continue;
        }
        for (int y = 0; y < 32; ++y)
          if (std::memcmp(r.Bitmap.ScanLine(y), ref.Bitmap.ScanLine(y), 64 * 3) != 0 ||
              std::memcmp(r.Bitmap.AlphaLine(y), ref.Bitmap.AlphaLine(y), 64) != 0)
            ++bad;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

namespace {

struct EmfWriter : Bytes {
  std::vector<std::vector<uint8_t>> recs;
  void Rec(uint32_t type, const Bytes& params) {
    Bytes r;
    r.U32(type);
    r.U32(uint32_t(8 + params.b.size()));
    r.b.insert(r.b.end(), params.b.begin(), params.b.end());
    recs.push_back(r.b);
  }
  // Reference device 960 x 960 pixels on 254 x 254 mm: 96 dots per inch.
  std::vector<uint8_t> Build(int wPx, int hPx) {
    Bytes h;
    h.U32(1);
    h.U32(88);
    h.I32(0), h.I32(0), h.I32(wPx - 1), h.I32(hPx - 1);                        // bounds
    h.I32(0), h.I32(0), h.I32(wPx * 2540 / 96), h.I32(hPx * 2540 / 96);        // frame, 0.01 mm
    h.U32(0x464D4520u), h.U32(0x10000);
    size_t total = 88 + 20;
    for (const auto& r : recs) total += r.size();
    h.U32(uint32_t(total)), h.U32(uint32_t(recs.size() + 2));
    h.U16(8), h.U16(0), h.U32(0), h.U32(0), h.U32(0);
    h.I32(960), h.I32(960), h.I32(254), h.I32(254);
    for (const auto& r : recs) h.b.insert(h.b.end(), r.begin(), r.end());
    h.U32(14), h.U32(20), h.U32(0), h.U32(0), h.U32(20);
    return h.b;
  }
};

}  // namespace

TEST(PictureMetafile, EmfShapesTransformsAndBitmaps) {
  EmfWriter e;
  Bytes p;
  p.U32(1), p.U32(0), p.U32(0x0000FF00), p.U32(0);  // brush 1: green
  e.Rec(39, p);
  p = {};
  p.U32(1);
  e.Rec(37, p);
  p = {};
  p.U32(0x80000008u);  // stock null pen
  e.Rec(37, p);
  p = {};
  p.I32(10), p.I32(10), p.I32(40), p.I32(40);
  e.Rec(43, p);  // rectangle
  // POLYGON16, blue brush from stock? use a created brush 2: blue.
  p = {};
  p.U32(2), p.U32(0), p.U32(0x00FF0000), p.U32(0);
  e.Rec(39, p);
  p = {};
  p.U32(2);
  e.Rec(37, p);
  p = {};
  p.I32(0), p.I32(0), p.I32(0), p.I32(0), p.U32(3);
  p.I16(50), p.I16(2), p.I16(58), p.I16(2), p.I16(54), p.I16(9);
  e.Rec(86, p);
  // A 2 x 1 bitmap (left red, right white) stretched over 60..80 x 10..30.
  p = {};
  p.I32(0), p.I32(0), p.I32(0), p.I32(0);            // bounds
  p.I32(60), p.I32(10), p.I32(0), p.I32(0), p.I32(2), p.I32(1);
  p.U32(80), p.U32(40), p.U32(120), p.U32(8);       // bmi at 80 (40 bytes), bits at 120 (8 bytes)
  p.U32(0), p.U32(0x00CC0020), p.I32(20), p.I32(20);
  p.U32(40), p.I32(2), p.I32(1), p.U16(1), p.U16(24), p.U32(0), p.U32(8), p.U32(0), p.U32(0), p.U32(0), p.U32(0);
  p.b.insert(p.b.end(), {0, 0, 255, 255, 255, 255, 0, 0});
  e.Rec(81, p);
  // World transform: scale 2, then a green rectangle 44..46 lands on 88..92.
  p = {};
  float m[6] = {2, 0, 0, 2, 0, 0};
  for (float f : m) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    p.U32(u);
  }
  e.Rec(35, p);
  p = {};
  p.U32(1);
  e.Rec(37, p);
  p = {};
  p.I32(44), p.I32(2), p.I32(46), p.I32(20);
  e.Rec(43, p);
  const std::vector<uint8_t> emf = e.Build(96, 48);
  PictureReadResult r = ReadMetafile(emf);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Format, PictureFormat::Emf);
  ASSERT_EQ(r.Bitmap.Width(), 96);
  ASSERT_EQ(r.Bitmap.Height(), 48);
  EXPECT_EQ(At(r.Bitmap, 20, 20).g, 255);
  EXPECT_EQ(At(r.Bitmap, 20, 20).r, 0);
  EXPECT_EQ(At(r.Bitmap, 45, 20).a, 0);
  EXPECT_EQ(At(r.Bitmap, 54, 5).b, 255);
  Px left = At(r.Bitmap, 65, 20), right = At(r.Bitmap, 75, 20);
  EXPECT_EQ(left.r, 255);
  EXPECT_EQ(left.g, 0);
  EXPECT_EQ(right.g, 255);
  EXPECT_EQ(right.b, 255);
  EXPECT_EQ(At(r.Bitmap, 90, 30).g, 255);  // scaled rectangle
  EXPECT_EQ(At(r.Bitmap, 90, 45).a, 0);
  // Not a metafile under a metafile extension.
  const std::string junk = "junk junk junk junk junk junk";
  PictureReadResult bad = ReadMetafile(std::vector<uint8_t>(junk.begin(), junk.end()));
  EXPECT_TRUE(bad.FormatUnknown);
}

TEST(PictureMetafile, HostileRecordsAreBounded) {
  // Records claiming sizes past the end, huge point counts and an enormous
  // pen are skipped or clipped without reading out of bounds.
  EmfWriter e;
  Bytes p;
  p.I32(0), p.I32(0), p.I32(0), p.I32(0), p.U32(0x7FFFFFFF);
  e.Rec(86, p);
  p = {};
  p.U32(3), p.U32(0), p.U32(0x7FFFFFFF), p.U32(0), p.U32(0);
  e.Rec(38, p);
  p = {};
  p.U32(3);
  e.Rec(37, p);
  p = {};
  p.I32(-2000000000), p.I32(-2000000000), p.I32(2000000000), p.I32(2000000000);
  e.Rec(42, p);
  std::vector<uint8_t> emf = e.Build(64, 64);
  PictureReadResult r = ReadMetafile(emf);
  EXPECT_TRUE(r.Ok() || !r.Error.empty());
  // A header claiming a giant frame is refused by size.
  std::vector<uint8_t> giant = EmfWriter().Build(64, 64);
  giant[32] = 0xFF, giant[33] = 0xFF, giant[34] = 0xFF, giant[35] = 0x3F;
  PictureReadHints hints;
  hints.ReadAs = PictureReadAs::Metafile;
  hints.Width = 40000;
  hints.Height = 10;
  EXPECT_EQ(ReadPictureMemory(giant.data(), giant.size(), hints).Error, "Picture too large");
}

TEST(PictureRaw, CameraRawSignatureWithBrokenBodyFails) {
  std::vector<uint8_t> crw = {'I', 'I', 0x1A, 0, 0, 0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'};
  crw.resize(200, 0x55);
  PictureReadResult r = ReadPictureMemory(crw.data(), crw.size());
  EXPECT_EQ(r.Format, PictureFormat::Crw);
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(r.FormatUnknown);
}

// The direct 32-bit JPEG decoding gives the same bytes as decoding to 24
// bits and converting, at every scale; pictures it declines go the long way.
TEST(PictureJpeg, DirectDecodingEqualsTheTwoStepPath) {
  const std::vector<uint8_t> plain = JpegOf(Smooth(123, 77, false));
  const std::vector<uint8_t> turned = WithOrientation(plain, 6, false);
  TIEBitmap grey(40, 30, TIEPixelFormat::ie8g);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) grey.ScanLine(y)[x] = uint8_t(x * 6 + y);
  const std::vector<uint8_t> greyJpeg = JpegOf(grey);
  for (const std::vector<uint8_t>* j : {&plain, &turned, &greyJpeg})
    for (int hint : {0, 16, 40, 70}) {
      PictureReadHints hints;
      hints.Width = hints.Height = hint;
      TBitmap32 direct;
      PictureReadResult r = ReadPictureMemoryToBitmap32(j->data(), j->size(), hints, direct);
      ASSERT_TRUE(r.Ok()) << r.Error;
      PictureReadResult two = ReadPictureMemory(j->data(), j->size(), hints);
      ASSERT_TRUE(two.Ok());
      TBitmap32 ref;
      CopyIEBitmapToBitmap32(two.Bitmap, ref);
      ASSERT_TRUE(direct.SameSize(ref)) << hint;
      for (size_t i = 0; i < ref.PixelCount(); ++i) ASSERT_EQ(direct.Bits()[i], ref.Bits()[i]) << hint << " " << i;
    }
  std::vector<uint8_t> cut = plain;
  cut.resize(cut.size() / 2);
  TBitmap32 out(3, 3);
  PictureReadResult r = ReadPictureMemoryToBitmap32(cut.data(), cut.size(), {}, out);
  EXPECT_FALSE(r.Ok());
  EXPECT_TRUE(out.Empty());
}

// A 32-bit bitmap is encoded from its own rows: the same file, to the
// byte, as from its 24-bit picture, whatever its alpha holds; the other
// formats keep going through the picture (and so keep the alpha).
TEST(PictureJpeg, EncodingFrom32BitRowsEqualsThe24BitPicture) {
  for (auto [w, h] : {std::pair{1, 1}, {17, 3}, {123, 77}, {640, 33}}) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        b.ScanLine(y)[x] = Color32(uint8_t(x * 5 + y), uint8_t(x ^ (y * 3)), uint8_t(y * 7 - x), uint8_t(x * y));
    for (int dpi : {-1, 300})
      EXPECT_EQ(EncodePicture32(b, PictureFormat::Jpeg, dpi), EncodePicture(Bitmap32ToIEBitmap(b), PictureFormat::Jpeg, dpi))
          << w << "x" << h;
    EXPECT_EQ(EncodePicture32(b, PictureFormat::Png), EncodePicture(Bitmap32ToIEBitmap(b), PictureFormat::Png));
  }
  EXPECT_THROW(EncodePicture32(TBitmap32(), PictureFormat::Jpeg), PictureError);
}

// Tiny files that claim big pictures are refused before the picture is
// allocated: what the data could hold bounds the size.
TEST(PictureHostile, TinyFilesClaimingHugePicturesAreRefused) {
  // PNG: a 1 x 1 picture whose header (with a valid CRC) says 16000 x 16000.
  std::vector<uint8_t> png = EncodePicture(Smooth(1, 1, false), PictureFormat::Png);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) png[at + k] = uint8_t(v >> (24 - 8 * k));
  };
  put32(16, 16000);
  put32(20, 16000);
  put32(29, uint32_t(crc32(0, png.data() + 12, 17)));
  PictureReadResult r = ReadPictureMemory(png.data(), png.size());
  EXPECT_EQ(r.Error, "Truncated PNG file");
  // Targa run-length picture of 20000 x 10000 in a few bytes.
  std::vector<uint8_t> tga = TgaHeader(10, 24, 0, 0, 0);
  tga[12] = 0x20, tga[13] = 0x4E, tga[14] = 0x10, tga[15] = 0x27;
  tga.insert(tga.end(), {0xFF, 1, 2, 3});
  PictureReadHints hints;
  hints.Extension = ".tga";
  EXPECT_EQ(ReadPictureMemory(tga.data(), tga.size(), hints).Error, "Truncated file");
  // PCX of 20000 x 10000 with one run byte.
  std::vector<uint8_t> pcx(129, 0);
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
  pcx[8] = 0x1F, pcx[9] = 0x4E, pcx[10] = 0x0F, pcx[11] = 0x27;  // xmax 19999, ymax 9999
  pcx[65] = 1, pcx[66] = 0x20, pcx[67] = 0x4E;
  pcx[128] = 0xFF;
  EXPECT_EQ(ReadPictureMemory(pcx.data(), pcx.size()).Error, "Truncated file");
}

TEST(PictureJpeg, CmykAndProgressivePictures) {
  for (const char* name : {"cmyk.jpg", "progressive.jpg"}) {
    PictureReadResult r = ReadPictureFile(DataDir() / name);
    ASSERT_TRUE(r.Ok()) << name << ": " << r.Error;
    ASSERT_EQ(r.Bitmap.Width(), 16);
    for (int y = 0; y < 16; y += 5)
      for (int x = 0; x < 16; x += 5) EXPECT_LE(MaxColourDiff(At(r.Bitmap, x, y), Px{50, 100, 200, 255}), 6) << name;
  }
}

// The thumbnail renderer loads pictures on its own thread while the GUI
// thread loads others: every reader keeps its state per call.
TEST(PictureThreads, ConcurrentReadsGiveTheSameResult) {
  std::vector<std::vector<uint8_t>> files;
  for (PictureFormat f : {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Tiff, PictureFormat::Gif,
                          PictureFormat::Bmp})
    files.push_back(EncodePicture(Smooth(64, 48, true), f));
  files.push_back(ReadBytes(DataDir() / "rgb.jp2"));
  files.push_back(ReadBytes(DataDir() / "rgba.psd"));
  std::vector<TIEBitmap> want;
  for (const auto& f : files) want.push_back(ReadPictureMemory(f.data(), f.size()).Bitmap);
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        size_t i = size_t(t + round) % files.size();
        PictureReadResult r = ReadPictureMemory(files[i].data(), files[i].size());
        if (!r.Ok() || r.Bitmap.Width() != want[i].Width() ||
            std::memcmp(r.Bitmap.ScanLine(0), want[i].ScanLine(0), want[i].RowBytes() * size_t(want[i].Height())))
          ++mismatches;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(PictureSmallFormats, IconWithPngPictureAndBitmapWithAlphaMask) {
  // A 256 x 256 icon entry stored as PNG, half transparent.
  PictureReadResult r = ReadPictureFile(DataDir() / "png256.ico");
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Format, PictureFormat::Ico);
  ASSERT_EQ(r.Bitmap.Width(), 256);
  Px p = At(r.Bitmap, 100, 100);
  EXPECT_NEAR(p.a, 128, 1);
  EXPECT_EQ(p.r, 10);
  EXPECT_EQ(p.b, 30);
  // A 32-bit bitmap with a version 5 header and explicit masks: alpha in
  // the low byte, red in the high one.
  std::vector<uint8_t> b(14 + 124, 0);
  auto p32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  p32(10, 14 + 124);
  p32(14, 124);
  p32(18, 1), p32(22, 1);
  b[26] = 1, b[28] = 32;
  p32(30, 3);  // bit fields
  p32(54, 0xFF000000u), p32(58, 0x00FF0000u), p32(62, 0x0000FF00u), p32(66, 0x000000FFu);
  for (uint8_t v : {uint8_t(77), uint8_t(3), uint8_t(2), uint8_t(1)}) b.push_back(v);  // A=77, B=3, G=2, R=1
  r = ReadPictureMemory(b.data(), b.size());
  ASSERT_TRUE(r.Ok()) << r.Error;
  p = At(r.Bitmap, 0, 0);
  EXPECT_EQ(p.r, 1);
  EXPECT_EQ(p.g, 2);
  EXPECT_EQ(p.b, 3);
  EXPECT_EQ(p.a, 77);
}
