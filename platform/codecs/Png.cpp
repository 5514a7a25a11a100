// PNG through libpng, errors returned through its longjmp buffer.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

#include <png.h>

#include "platform/Rounding.h"
#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// Reads and writes PNG pictures in memory by giving libpng callbacks that work on byte buffers.
// The outer decode and encode functions own the buffers and a heap context, and the inner
// functions make the libpng calls between creating and destroying its structs. When libpng reports
// an error, the handler stores the text in the context and jumps back into the inner function,
// which frees the structs and returns false. The outer function then raises the stored text, or a
// general one if none was set.
struct PngMsg {
  char text[200] = {0};
};

// libpng requires that an error handler does not return, hence the jump. The message is copied
// first, cut to 199 characters, because the struct is destroyed after the jump.
void OnPngError(png_structp p, png_const_charp msg) {
  auto* m = static_cast<PngMsg*>(png_get_error_ptr(p));
  std::snprintf(m->text, sizeof m->text, "%s", msg ? msg : "PNG error");
  png_longjmp(p, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// State that has to survive the jump. Locals changed after setjmp would have indeterminate values,
// and a jump past a vector's destructor is undefined, so both are kept outside ReadInner and
// reached through pointers. The data, bitmap and vectors are borrowed from DecodePng.
struct ReadCtx {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  PngMsg msg;
  TIEBitmap* out;
  std::vector<uint8_t>* pixels;
  std::vector<png_bytep>* rows;
  int channels = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// pos stays at or below size, so the subtraction cannot wrap. A short read ends in png_error,
// which does not come back here.
void ReadFn(png_structp p, png_bytep dst, size_t len) {
  auto* c = static_cast<ReadCtx*>(png_get_io_ptr(p));
  if (len > c->size - c->pos) png_error(p, "Truncated PNG file");
  std::memcpy(dst, c->data + c->pos, len);
  c->pos += len;
}

// On success the samples are in pixels and the bitmap is allocated but not yet filled; DecodePng
// does the copying. On false the structs are already gone, and msg is empty if libpng reported
// nothing.
bool ReadInner(ReadCtx* c) {
  c->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c->msg, OnPngError, OnPngWarning);
  if (!c->png) return false;
  c->info = png_create_info_struct(c->png);
  if (!c->info) {
    png_destroy_read_struct(&c->png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(c->png))) {
    png_destroy_read_struct(&c->png, &c->info, nullptr);
    return false;
  }
  png_set_read_fn(c->png, c, ReadFn);
  png_set_user_limits(c->png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(c->png, 16u << 20);
  png_read_info(c->png, c->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, ctype = 0, interlace = 0;
  png_get_IHDR(c->png, c->info, &w, &h, &depth, &ctype, &interlace, nullptr, nullptr);
  if (uint64_t(w) * h * 4 > kMaxPictureBytes) png_error(c->png, "Picture too large");
  // Deflate expands at most 1032 times and unpacking 1-bit samples to four
  // bytes 32 times: more pixels than that cannot be in the file.
  if (uint64_t(w) * h > uint64_t(c->size) * 1032 * 32 + (1u << 20)) png_error(c->png, "Truncated PNG file");

  bool trns = png_get_valid(c->png, c->info, PNG_INFO_tRNS) != 0;
  // The transforms have to be set between png_read_info and png_read_update_info. Together they
  // reduce the PNG kinds to 8-bit grey, BGR or BGRA; grey with transparency becomes BGRA.
  if (depth == 16) png_set_scale_16(c->png);
  if (ctype == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(c->png);
  if (ctype == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(c->png);
  if (trns) png_set_tRNS_to_alpha(c->png);
  bool greyOut = (ctype == PNG_COLOR_TYPE_GRAY) && !trns;
  if (!greyOut && (ctype == PNG_COLOR_TYPE_GRAY || ctype == PNG_COLOR_TYPE_GRAY_ALPHA)) png_set_gray_to_rgb(c->png);
  png_set_bgr(c->png);
  png_set_interlace_handling(c->png);
  png_read_update_info(c->png, c->info);
  c->channels = png_get_channels(c->png, c->info);
  size_t rowBytes = png_get_rowbytes(c->png, c->info);
  // DecodePng steps through pixels by w times channels, so rows must be exactly that long, with
  // one byte per sample.
  if (rowBytes != size_t(w) * size_t(c->channels)) png_error(c->png, "Unsupported PNG layout");
  try {
    c->pixels->resize(rowBytes * h);
    c->rows->resize(h);
  } catch (const std::bad_alloc&) {
    png_error(c->png, "Out of memory");
  }
  // Row pointers are taken after the resize, since growing the vector could move its storage.
  for (png_uint_32 y = 0; y < h; ++y) (*c->rows)[y] = c->pixels->data() + size_t(y) * rowBytes;
  // Reads the passes of an interlaced picture as well, which is why the buffer holds the whole
  // picture instead of one row.
  png_read_image(c->png, c->rows->data());

  png_uint_32 rx = 0, ry = 0;
  int unit = 0;
  if (png_get_pHYs(c->png, c->info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
    // Pixels per metre to pixels per inch: 2835 * 0.0254 = 72.009, so 72.
    c->out->DpiX = RoundHalfEven(rx * 0.0254);
    c->out->DpiY = RoundHalfEven(ry * 0.0254);
  }
  c->out->Allocate(int(w), int(h), c->channels == 1 ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB);
  png_destroy_read_struct(&c->png, &c->info, nullptr);
  return true;
}

struct WriteCtx {
  const TIEBitmap* bmp;
  int dpi;
  PngMsg msg;
  std::vector<uint8_t>* out;
  std::vector<uint8_t>* row;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Appends libpng's output to the result. Running out of memory is reported through png_error, so
// that no C++ exception passes through libpng's C frames.
void WriteFn(png_structp p, png_bytep src, size_t len) {
  auto* c = static_cast<WriteCtx*>(png_get_io_ptr(p));
  try {
    c->out->insert(c->out->end(), src, src + len);
  } catch (const std::bad_alloc&) {
    png_error(p, "Out of memory");
  }
}
void FlushFn(png_structp) {}

bool WriteInner(WriteCtx* c) {
  c->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c->msg, OnPngError, OnPngWarning);
  if (!c->png) return false;
  c->info = png_create_info_struct(c->png);
  if (!c->info) {
    png_destroy_write_struct(&c->png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(c->png))) {
    png_destroy_write_struct(&c->png, &c->info);
    return false;
  }
  const TIEBitmap& b = *c->bmp;
  const bool grey = b.PixelFormat() == TIEPixelFormat::ie8g;
  const bool alpha = HasTransparency(b);
  int ctype = grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                   : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  int ch = (grey ? 1 : 3) + (alpha ? 1 : 0);
  png_set_write_fn(c->png, c, WriteFn, FlushFn);
  png_set_IHDR(c->png, c->info, png_uint_32(b.Width()), png_uint_32(b.Height()), 8, ctype, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (c->dpi > 0) {
    // 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811 pixels per metre.
    png_uint_32 ppm = png_uint_32(RoundHalfEven(c->dpi / 0.0254));
    png_set_pHYs(c->png, c->info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(c->png, c->info);
  if (!grey) png_set_bgr(c->png);
  const int bpp = b.BytesPerPixel();
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* s = b.ScanLine(y);
    // Without alpha the scan line already has the layout libpng expects, so it is passed on
    // without a copy.
    if (!alpha) {
      png_write_row(c->png, const_cast<png_bytep>(s));
      continue;
    }
    const uint8_t* a = b.AlphaLine(y);
    uint8_t* r = c->row->data();
    for (int x = 0; x < b.Width(); ++x) {
      // Colour and alpha are held apart in the bitmap but PNG wants them side by side: for BGR,
      // pixel 2 goes to bytes 8 to 10 of the row and its alpha to byte 11.
      for (int k = 0; k < bpp; ++k) r[size_t(x) * ch + k] = s[size_t(x) * bpp + k];
      r[size_t(x) * ch + bpp] = a[x];
    }
    png_write_row(c->png, r);
  }
  png_write_end(c->png, c->info);
  png_destroy_write_struct(&c->png, &c->info);
  return true;
}

}  // namespace

TIEBitmap DecodePng(const uint8_t* d, size_t n) {
  TIEBitmap out;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  auto c = std::make_unique<ReadCtx>();
  c->data = d;
  c->size = n;
  c->out = &out;
  c->pixels = &pixels;
  c->rows = &rows;
  if (!ReadInner(c.get())) Fail(c->msg.text[0] ? std::string(c->msg.text) : std::string("PNG decoding error"));
  const int w = out.Width(), h = out.Height(), ch = c->channels;
  if (ch == 4 || ch == 2) out.EnsureAlpha();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = pixels.data() + size_t(y) * size_t(w) * ch;
    uint8_t* o = out.ScanLine(y);
    if (ch == 1 || ch == 3) {
      std::memcpy(o, s, size_t(w) * ch);
    } else {
      uint8_t* a = out.AlphaLine(y);
      const int cc = ch - 1;
      for (int x = 0; x < w; ++x) {
        // The reverse of the interleaving in WriteInner: the last channel goes to the alpha line,
        // those before it to the scan line.
        for (int k = 0; k < cc; ++k) o[size_t(x) * cc + k] = s[size_t(x) * ch + k];
        a[x] = s[size_t(x) * ch + cc];
      }
    }
  }
  return out;
}

// The row buffer has four bytes per pixel, enough for the widest layout, BGRA. A dpi of zero or
// less leaves the resolution out of the file.
std::vector<uint8_t> EncodePng(const TIEBitmap& bmp, int dpi) {
  std::vector<uint8_t> out, row(size_t(bmp.Width()) * 4);
  auto c = std::make_unique<WriteCtx>();
  c->bmp = &bmp;
  c->dpi = dpi;
  c->out = &out;
  c->row = &row;
  if (!WriteInner(c.get())) Fail(c->msg.text[0] ? std::string(c->msg.text) : std::string("PNG encoding error"));
  return out;
}

}  // namespace vx::codecs
