// Small hostile picture files made here, each read in a child process: it
// must end with its clear error well inside a generous deadline and without
// the process's peak memory passing 256 MB.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "platform/IEBitmap.h"
#include "platform/PictureFile.h"
#include "platform/codecs/Codecs.h"
#include "support/MetafileWriter.h"

using namespace vx;

namespace {

namespace fs = std::filesystem;

std::string TempFile(const std::string& name) {
  const fs::path dir = fs::path(VELVIX_TEST_TMP) / "hostile_picture";
  fs::create_directories(dir);
  return (dir / name).string();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void Put32LE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// A TIFF written by libtiff: `tags` sets the fields, `row(y, buffer)` fills
// each scanline of `rows` rows.
std::vector<uint8_t> MakeTiff(const std::string& name, uint32_t rows, const std::function<void(TIFF*)>& tags,
                              const std::function<void(uint32_t, uint8_t*)>& row) {
  const std::string path = TempFile(name);
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return {};
  tags(t);
  std::vector<uint8_t> buf(size_t(TIFFScanlineSize(t)), 0);
  for (uint32_t y = 0; y < rows; ++y) {
    row(y, buf.data());
    if (TIFFWriteScanline(t, buf.data(), y, 0) < 0) break;
  }
  TIFFClose(t);
  std::vector<uint8_t> bytes = ReadAll(path);
  fs::remove(path);
  return bytes;
}

// Sets a LONG or SHORT tag of the first directory in place (little-endian
// files, as libtiff writes them here).
void PatchTag(std::vector<uint8_t>& t, uint16_t tag, uint32_t value) {
  auto u16 = [&](size_t o) { return uint32_t(t[o] | (t[o + 1] << 8)); };
  const size_t ifd = size_t(t[4] | (t[5] << 8) | (t[6] << 16) | (uint32_t(t[7]) << 24));
  for (unsigned i = 0; i < u16(ifd); ++i) {
    const size_t e = ifd + 2 + 12 * size_t(i);
    if (u16(e) != tag) continue;
    if (u16(e + 2) == 3) {
      t[e + 8] = uint8_t(value), t[e + 9] = uint8_t(value >> 8);
    } else {
      Put32LE(t, e + 8, value);
    }
  }
}

// A white fax page (one strip) of width x rows whose length tag then claims
// `claimed` rows: data for only the first rows.
std::vector<uint8_t> ShortFax(uint32_t width, uint32_t rows, uint32_t claimed) {
  std::vector<uint8_t> t = MakeTiff(
      "fax.tif", rows,
      [&](TIFF* f) {
        TIFFSetField(f, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(f, TIFFTAG_IMAGELENGTH, rows);
        TIFFSetField(f, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(f, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(f, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(f, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(f, TIFFTAG_ROWSPERSTRIP, claimed);
      },
      [](uint32_t, uint8_t*) {});
  PatchTag(t, TIFFTAG_IMAGELENGTH, claimed);
  return t;
}

// A 16 x 16 grey TIFF, directory first, whose one strip of 256 bytes is
// cut after 100.
std::vector<uint8_t> CutTiff() {
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const uint16_t entries[][3] = {{256, 3, 16}, {257, 3, 16}, {258, 3, 8}, {259, 3, 1},
                                 {262, 3, 1},  {273, 4, 0},  {278, 3, 16}, {279, 4, 256}};
  const size_t count = sizeof entries / sizeof entries[0];
  const uint32_t dataAt = uint32_t(8 + 2 + 12 * count + 4);
  t.push_back(uint8_t(count)), t.push_back(0);
  for (const auto& e : entries) {
    std::vector<uint8_t> entry(12, 0);
    entry[0] = uint8_t(e[0]), entry[1] = uint8_t(e[0] >> 8), entry[2] = uint8_t(e[1]);
    entry[4] = 1;
    Put32LE(entry, 8, e[0] == 273 ? dataAt : e[2]);
    t.insert(t.end(), entry.begin(), entry.end());
  }
  t.insert(t.end(), 4, 0);
  t.insert(t.end(), 100, 0x80);
  return t;
}

// 64 bytes of run-length BMP claiming 16384 x 16384.
std::vector<uint8_t> HugeRleBmp() {
  std::vector<uint8_t> b(64, 0);
  b[0] = 'B', b[1] = 'M';
  Put32LE(b, 2, 64);
  Put32LE(b, 10, 62);
  Put32LE(b, 14, 40);
  Put32LE(b, 18, 16384);
  Put32LE(b, 22, 16384);
  b[26] = 1, b[28] = 8;
  Put32LE(b, 30, 1);
  Put32LE(b, 46, 2);
  b[62] = 255, b[63] = 1;
  return b;
}

// A WMF whose stretched-bitmap record carries its bitmap header one byte
// late, so that the header's size field reads as 10240.
std::vector<uint8_t> ShiftedBitmapWmf() {
  std::vector<uint8_t> dib(1, 0);  // the shift
  vxtest::Bytes h;
  h.U32(40), h.I32(4), h.I32(4), h.U16(1), h.U16(24), h.U32(0), h.U32(48), h.U32(0), h.U32(0), h.U32(0), h.U32(0);
  dib.insert(dib.end(), h.b.begin(), h.b.end());
  dib.insert(dib.end(), 48, 0x5A);
  dib.push_back(0);
  std::vector<int> params = {0x0020, 0x00CC, 0, 4, 4, 0, 0, 50, 100, 0, 0};
  for (size_t i = 0; i + 1 < dib.size(); i += 2) params.push_back(dib[i] | (dib[i + 1] << 8));
  vxtest::WmfWriter w;
  w.Rec(0x020B, {0, 0});
  w.Rec(0x020C, {50, 100});
  w.Rec(0x0F43, params);
  return w.Build(100, 50, 96);
}

// A placeable box of 1 x 1 at one unit per inch around shapes of the
// largest coordinates, drawn with the widest pen.
std::vector<uint8_t> TinyBoxWmf() {
  vxtest::WmfWriter w;
  w.Rec(0x02FA, {0, 32767, 0, 0x00FF, 0});  // solid pen 32767 wide
  w.Rec(0x012D, {0});
  w.Rec(0x02FC, {0, 0x00FF, 0x0000, 0});
  w.Rec(0x012D, {1});
  for (int i = 0; i < 8; ++i) {
    w.Rec(0x0418, {32767, 32767, -32768, -32768});  // ellipse
    w.Rec(0x0324, {3, -32768, -32768, 32767, -32768, 0, 32767});
    w.Rec(0x0214, {-32768, -32768});  // move to
    w.Rec(0x0213, {32767, 32767});    // line to
  }
  return w.Build(1, 1, 1);
}

struct HostileCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  const char* extension;  // for the metafile reader
  const char* error;      // what the reader must say ("" for a picture)
};

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      // 16384 x 16384 claimed, white rows for 6400: refused before the
      // picture is allocated.
      {"fax claiming 16384 squared", [] { return ShortFax(16384, 6400, 16384); }, "", "Truncated file"},
      // Small enough to be allocated; the decoder runs out of data.
      {"fax cut short", [] { return ShortFax(2000, 1000, 2000); }, "", "Truncated file"},
      {"strip past the end", CutTiff, "", "Truncated file"},
      {"run-length bmp", HugeRleBmp, "", "Truncated bitmap"},
      // Not handed to libwmf (whose bitmap reader would stall on it): our
      // own renderer reads the file, without the broken bitmap.
      {"wmf shifted bitmap", ShiftedBitmapWmf, ".wmf", ""},
      // libwmf runs for far longer than its deadline and is stopped.
      {"wmf tiny box", TinyBoxWmf, ".wmf", "Metafile too complex"},
  };
  return cases;
}

}  // namespace

TEST(HostilePictures, EndWithTheirErrorInTimeAndMemory) {
  if (const char* c = vxtest::ChildCase()) {
    for (const HostileCase& h : Cases()) {
      if (h.name != std::string(c)) continue;
      const std::vector<uint8_t> bytes = h.make();
      PictureReadHints hints;
      if (*h.extension) hints.ReadAs = PictureReadAs::Metafile;
      const PictureReadResult r = ReadPictureMemory(bytes.data(), bytes.size(), hints);
      if (r.Error != h.error) std::fprintf(stderr, "%s: %s\n", h.name, r.Error.c_str());
      std::_Exit(r.Error == h.error ? 0 : 1);
    }
    std::_Exit(3);
  }
  for (const HostileCase& h : Cases()) {
    const std::vector<uint8_t> bytes = h.make();
    ASSERT_FALSE(bytes.empty()) << h.name;
    EXPECT_LT(bytes.size(), 100000u) << h.name;
    const vxtest::ChildResult r = vxtest::RunChild(h.name, 60);
    EXPECT_FALSE(r.KilledAtDeadline) << h.name;
    EXPECT_TRUE(r.Exited && r.ExitCode == 0) << h.name << ": exit " << r.ExitCode << ", signal " << r.Signal;
    EXPECT_LT(r.PeakKb, 256 * 1024) << h.name;
    // The same error in this process, for the message.
    PictureReadHints hints;
    if (*h.extension) hints.ReadAs = PictureReadAs::Metafile;
    EXPECT_EQ(ReadPictureMemory(bytes.data(), bytes.size(), hints).Error, h.error) << h.name;
  }
}

// Bitmap records are checked before libwmf sees them: the header must be
// one of the known sizes and describe a picture its record can hold.
TEST(HostilePictures, WmfBitmapRecordsAreCheckedFirst) {
  auto withDib = [](int shift, int width, size_t bits) {
    std::vector<uint8_t> dib(size_t(shift), 0);
    vxtest::Bytes h;
    h.U32(40), h.I32(width), h.I32(4), h.U16(1), h.U16(24), h.U32(0), h.U32(0), h.U32(0), h.U32(0), h.U32(0),
        h.U32(0);
    dib.insert(dib.end(), h.b.begin(), h.b.end());
    dib.insert(dib.end(), bits, 0x5A);
    if (dib.size() % 2) dib.push_back(0);
    std::vector<int> params = {0x0020, 0x00CC, 0, 4, 4, 0, 0, 50, 100, 0, 0};
    for (size_t i = 0; i + 1 < dib.size(); i += 2) params.push_back(dib[i] | (dib[i + 1] << 8));
    vxtest::WmfWriter w;
    w.Rec(0x0F43, params);
    return w.Build(100, 50, 96);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> wmf;
    bool holds;
  } cases[] = {
      {"4 x 4, 24-bit", withDib(0, 4, 48), true},
      {"header one byte late", withDib(1, 4, 48), false},
      {"rows beyond the record", withDib(0, 4000, 48), false},
      {"negative width", withDib(0, -4, 48), false},
      {"no bitmap records", vxtest::WmfWriter().Build(10, 10, 96), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(codecs::WmfBitmapRecordsHold(c.wmf.data(), c.wmf.size()), c.holds) << c.name;
}

// Layouts that go through the RGBA interface are read in bands of rows: a
// bottom-up picture taller than a band comes out whole and upright.
TEST(HostilePictures, BandedTiffReadKeepsEveryRow) {
  const uint32_t w = 2048, h = 1300;  // three bands of 4 MB
  auto value = [](uint32_t x, uint32_t fileRow, int c) { return uint8_t(x * 3 + fileRow * 7 + uint32_t(c) * 85); };
  const std::vector<uint8_t> t = MakeTiff(
      "bottomup.tif", h,
      [&](TIFF* f) {
        TIFFSetField(f, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(f, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(f, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(f, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(f, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(f, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(f, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
        TIFFSetField(f, TIFFTAG_ROWSPERSTRIP, 100);
      },
      [&](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) row[x * 3 + uint32_t(c)] = value(x, y, c);
      });
  const PictureReadResult r = ReadPictureMemory(t.data(), t.size());
  ASSERT_TRUE(r.Ok()) << r.Error;
  ASSERT_EQ(r.Bitmap.Width(), int(w));
  ASSERT_EQ(r.Bitmap.Height(), int(h));
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* o = r.Bitmap.ScanLine(int(y));
    const uint32_t fileRow = h - 1 - y;
    for (uint32_t x = 0; x < w; ++x)
      ASSERT_TRUE(o[3 * x] == value(x, fileRow, 2) && o[3 * x + 1] == value(x, fileRow, 1) &&
                  o[3 * x + 2] == value(x, fileRow, 0))
          << x << "," << y;
  }
}
