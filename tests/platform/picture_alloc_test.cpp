// Tiny hostile files that claim huge pictures: every reader refuses them
// without first allocating anything near the claimed size.  This program
// counts the largest single request made through operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/PictureFile.h"

namespace {
std::atomic<size_t> g_largest{0};
}  // namespace

// Our operator new takes its memory from malloc, so free releases it.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  size_t prev = g_largest.load(std::memory_order_relaxed);
  while (n > prev && !g_largest.compare_exchange_weak(prev, n, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace vx;

namespace {

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void Put16LE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32LE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}
void Put16BE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}
void Put32BE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (24 - 8 * k));
}

// A JPEG of 8 x 8 whose frame header claims 20000 x 10000.
std::vector<uint8_t> HugeJpeg() {
  std::vector<uint8_t> j = EncodePicture(TIEBitmap(8, 8), PictureFormat::Jpeg);
  for (size_t i = 2; i + 8 < j.size(); ++i)
    if (j[i] == 0xFF && (j[i + 1] == 0xC0 || j[i + 1] == 0xC2)) {
      Put16BE(j, i + 5, 10000);
      Put16BE(j, i + 7, 20000);
      break;
    }
  return j;
}

// A GIF whose screen and only frame claim 20000 x 10000, with a few bytes
// of picture data.
std::vector<uint8_t> HugeGif() {
  std::vector<uint8_t> g = Text("GIF89a");
  g.insert(g.end(), {0x20, 0x4E, 0x10, 0x27, 0x80, 0, 0});  // screen, 2-colour table
  g.insert(g.end(), {0, 0, 0, 255, 255, 255});
  g.insert(g.end(), {0x2C, 0, 0, 0, 0, 0x20, 0x4E, 0x10, 0x27, 0});
  g.insert(g.end(), {2, 2, 0x4C, 0x01, 0});  // LZW minimum size 2, one sub-block
  return g;
}

// A GIF of one 2 x 2 frame on a screen of 20000 x 10000: read as the
// frame alone.
std::vector<uint8_t> HugeScreenGif() {
  std::vector<uint8_t> g = EncodePicture(TIEBitmap(2, 2), PictureFormat::Gif);
  Put16LE(g, 6, 20000);
  Put16LE(g, 8, 10000);
  return g;
}

// A TIFF of 1 x 1 whose width and length tags claim 20000 x 10000.
std::vector<uint8_t> HugeTiff() {
  std::vector<uint8_t> t = EncodePicture(TIEBitmap(1, 1), PictureFormat::Tiff);
  const bool le = t[0] == 'I';
  auto u16 = [&](size_t o) { return le ? uint32_t(t[o] | (t[o + 1] << 8)) : uint32_t((t[o] << 8) | t[o + 1]); };
  auto u32 = [&](size_t o) {
    return le ? uint32_t(t[o] | (t[o + 1] << 8) | (t[o + 2] << 16) | (uint32_t(t[o + 3]) << 24))
              : uint32_t((uint32_t(t[o]) << 24) | (t[o + 1] << 16) | (t[o + 2] << 8) | t[o + 3]);
  };
  const size_t ifd = u32(4);
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * size_t(i);
    const unsigned tag = u16(e), type = u16(e + 2);
    if (tag != 256 && tag != 257) continue;
    const uint32_t v = tag == 256 ? 20000 : 10000;
    if (type == 3) {
      if (le) Put16LE(t, e + 8, v);
      else Put16BE(t, e + 8, v);
    } else {
      if (le) Put32LE(t, e + 8, v);
      else Put32BE(t, e + 8, v);
    }
  }
  return t;
}

std::vector<uint8_t> HugeBmp() {
  std::vector<uint8_t> b(54 + 16, 0);
  b[0] = 'B', b[1] = 'M';
  Put32LE(b, 2, uint32_t(b.size()));
  Put32LE(b, 10, 54);
  Put32LE(b, 14, 40);
  Put32LE(b, 18, 20000);
  Put32LE(b, 22, 10000);
  Put16LE(b, 26, 1);
  Put16LE(b, 28, 24);
  return b;
}

// 64 bytes of run-length BMP (8-bit, a two-colour palette) claiming
// 16384 x 16384.
std::vector<uint8_t> HugeRleBmp() {
  std::vector<uint8_t> b(64, 0);
  b[0] = 'B', b[1] = 'M';
  Put32LE(b, 2, uint32_t(b.size()));
  Put32LE(b, 10, 54 + 8);
  Put32LE(b, 14, 40);
  Put32LE(b, 18, 16384);
  Put32LE(b, 22, 16384);
  Put16LE(b, 26, 1);
  Put16LE(b, 28, 8);
  Put32LE(b, 30, 1);  // run-length, 8 bits
  Put32LE(b, 46, 2);  // colours used
  b[58] = b[59] = b[60] = 255;
  b[62] = 255, b[63] = 1;  // one run of 255 pixels
  return b;
}

std::vector<uint8_t> HugePsd() {
  std::vector<uint8_t> p(26 + 4 * 3 + 2 + 16, 0);
  std::memcpy(p.data(), "8BPS", 4);
  Put16BE(p, 4, 1);
  Put16BE(p, 12, 3);
  Put32BE(p, 14, 10000);
  Put32BE(p, 18, 20000);
  Put16BE(p, 22, 8);
  Put16BE(p, 24, 3);
  return p;  // empty colour map, resources and layers; raw data
}

std::vector<uint8_t> HugeTga(int type) {
  std::vector<uint8_t> t(18 + 16, 0);
  t[2] = uint8_t(type);
  Put16LE(t, 12, 20000);
  Put16LE(t, 14, 10000);
  t[16] = 24;
  if (type == 10) t[18] = 0xFF;  // one run of 128 pixels
  return t;
}

}  // namespace

TEST(PictureAllocation, TinyFilesClaimingHugePicturesAllocateLittle) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string extension;
  } cases[] = {
      {"P6", Text("P6 20000 10000 255\n\x01\x02\x03"), ""},
      {"P6 16-bit", Text("P6 20000 10000 65535\n\x01\x02\x03"), ""},
      {"P5", Text("P5 20000 10000 255\n\x01\x02\x03"), ""},
      {"P4", Text("P4 20000 10000\n\x01\x02\x03"), ""},
      {"P3", Text("P3 20000 10000 255\n1 2 3"), ""},
      {"P2", Text("P2 20000 10000 255\n1 2 3"), ""},
      {"P1", Text("P1 20000 10000\n1 0 1"), ""},
      {"wbmp", {0, 0, 0x81, 0x9C, 0x20, 0xCE, 0x10, 1, 2, 3}, ".wbmp"},
      {"jpeg", HugeJpeg(), ""},
      {"gif", HugeGif(), ""},
      {"gif screen", HugeScreenGif(), ""},
      {"tiff", HugeTiff(), ""},
      {"bmp", HugeBmp(), ""},
      {"bmp rle", HugeRleBmp(), ""},
      {"psd", HugePsd(), ""},
      {"tga raw", HugeTga(2), ".tga"},
      {"tga rle", HugeTga(10), ".tga"},
  };
  // The claimed pictures are 200 million pixels; a reader may allocate a
  // few rows of them, never the picture.
  constexpr size_t kLimit = size_t(16) << 20;
  for (const Case& c : cases) {
    PictureReadHints hints;
    hints.Extension = c.extension;
    g_largest = 0;
    PictureReadResult r = ReadPictureMemory(c.bytes.data(), c.bytes.size(), hints);
    const size_t largest = g_largest.load();
    if (std::string(c.name) == "gif screen") {
      ASSERT_TRUE(r.Ok()) << r.Error;
      EXPECT_EQ(r.Bitmap.Width(), 2);
      EXPECT_EQ(r.Bitmap.Height(), 2);
    } else {
      EXPECT_FALSE(r.Ok()) << c.name;
    }
    // A wireless bitmap has no signature: too short for its size it is no
    // wireless bitmap at all.
    if (c.extension != ".wbmp") {
      EXPECT_FALSE(r.FormatUnknown) << c.name << ": " << r.Error;
    }
    EXPECT_LE(largest, kLimit) << c.name << " (" << r.Error << ")";
  }
}
