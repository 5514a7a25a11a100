// JPEG through libjpeg-turbo: scaled DCT decoding for size hints, EXIF
// orientation, CMYK/YCCK pictures, resolution; errors and the premature end
// of data come back through longjmp so nothing aborts the process.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/Rounding.h"
#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// Progressive files may hold any number of scans; a real picture has a few
// dozen at most, hostile ones thousands (each a full pass over the data).
constexpr int kMaxScans = 300;

struct JpegErr {
  jpeg_error_mgr pub;
  std::jmp_buf jb;
  char msg[JMSG_LENGTH_MAX + 32];
};

void OnError(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErr*>(c->err);
  (*c->err->format_message)(c, e->msg);
  std::longjmp(e->jb, 1);
}

void OnMessage(j_common_ptr c, int level) {
  auto* e = reinterpret_cast<JpegErr*>(c->err);
  if (level < 0) {
    // Premature end of data: the rest of the picture would be invented grey.
    if (c->err->msg_code == JWRN_JPEG_EOF) {
      std::snprintf(e->msg, sizeof e->msg, "Truncated JPEG file");
      std::longjmp(e->jb, 1);
    }
    c->err->num_warnings++;
  }
}

void OnProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxScans) {
    auto* e = reinterpret_cast<JpegErr*>(c->err);
    std::snprintf(e->msg, sizeof e->msg, "Too many scans in JPEG file");
    std::longjmp(e->jb, 1);
  }
}

void InstallErr(JpegErr& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.msg[0] = 0;
}

struct DecodeCtx {
  const uint8_t* data;
  size_t size;
  PictureReadHints hints;
  TIEBitmap* out;
  std::vector<uint8_t>* cmykRow;
  TBitmap32* out32 = nullptr;  // direct decoding; declined pictures set declined
  bool declined = false;
  int orientation = 0;
  JpegErr err;
  jpeg_decompress_struct cinfo;
  jpeg_progress_mgr progress;
  bool tooLarge = false;
};

unsigned ScaledDim(unsigned dim, unsigned num) { return unsigned((uint64_t(dim) * num + 7) / 8); }

// Runs with only trivially destructible locals: the longjmp target is here.
bool DecodeInner(DecodeCtx* c) {
  jpeg_decompress_struct* ci = &c->cinfo;
  ci->err = &c->err.pub;
  InstallErr(c->err);
  if (setjmp(c->err.jb)) {
    jpeg_destroy_decompress(ci);
    return false;
  }
  jpeg_create_decompress(ci);
  // Progressive pictures keep all coefficients (6 bytes a pixel); beyond
  // this the library refuses instead of allocating.
  ci->mem->max_memory_to_use = 768L << 20;
  c->progress.progress_monitor = OnProgress;
  ci->progress = &c->progress;
  jpeg_mem_src(ci, c->data, static_cast<unsigned long>(c->size));
  jpeg_save_markers(ci, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(ci, TRUE);

  for (jpeg_saved_marker_ptr m = ci->marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      c->orientation = ParseExifOrientation(m->data, m->data_length);
      break;
    }
  }
  if (!c->hints.ApplyOrientation) c->orientation = 0;

  if (ci->image_width == 0 || ci->image_height == 0 || ci->image_width > unsigned(kMaxPictureSide) ||
      ci->image_height > unsigned(kMaxPictureSide) ||
      uint64_t(ci->image_width) * ci->image_height * 4 > kMaxPictureBytes) {
    c->tooLarge = true;
    jpeg_destroy_decompress(ci);
    return false;
  }

  // The data must be able to hold the picture before it is allocated: with
  // Huffman coding every 8 x 8 block of every component costs at least one
  // bit (the DC difference of a progressive first scan; two bits when
  // sequential), so blocks beyond 8 a byte (16 with margin) are invented.
  // Arithmetic coding can go below a bit a block; its bound is looser.
  {
    uint64_t blocks = 0;
    for (int k = 0; k < ci->num_components; ++k)
      blocks += uint64_t(ci->comp_info[k].width_in_blocks) * ci->comp_info[k].height_in_blocks;
    const uint64_t perByte = ci->arith_code ? 1024 : 16;
    if (blocks > uint64_t(c->size) * perByte + 4096) {
      std::snprintf(c->err.msg, sizeof c->err.msg, "Truncated JPEG file");
      jpeg_destroy_decompress(ci);
      return false;
    }
  }

  unsigned num = 8;
  if (c->hints.Width > 0 && c->hints.Height > 0) {
    // The hint is for the picture as shown, after a quarter-turn orientation.
    unsigned hw = unsigned(c->hints.Width), hh = unsigned(c->hints.Height);
    if (c->orientation >= 5) std::swap(hw, hh);
    for (unsigned k = 1; k <= 8; ++k) {
      if (ScaledDim(ci->image_width, k) >= hw && ScaledDim(ci->image_height, k) >= hh) {
        num = k;
        break;
      }
    }
  }
  ci->scale_num = num;
  ci->scale_denom = 8;

  bool cmyk = ci->jpeg_color_space == JCS_CMYK || ci->jpeg_color_space == JCS_YCCK;
  bool grey = ci->jpeg_color_space == JCS_GRAYSCALE;
  if (c->out32 && (cmyk || grey || c->orientation > 1 || ci->num_components != 3)) {
    c->declined = true;
    jpeg_destroy_decompress(ci);
    return true;
  }
  ci->out_color_space = c->out32 ? JCS_EXT_BGRA : cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : JCS_EXT_BGR);
  jpeg_calc_output_dimensions(ci);
  if (c->out32) {
    // Rows of TColor32 are the bytes B, G, R, A: libjpeg writes alpha 255.
    c->out32->SetSize(int(ci->output_width), int(ci->output_height));
    jpeg_start_decompress(ci);
    while (ci->output_scanline < ci->output_height) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(c->out32->ScanLine(int(ci->output_scanline)));
      jpeg_read_scanlines(ci, &row, 1);
    }
    jpeg_finish_decompress(ci);
    jpeg_destroy_decompress(ci);
    return true;
  }
  c->out->Allocate(int(ci->output_width), int(ci->output_height),
                   grey ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB);
  if (cmyk) c->cmykRow->resize(size_t(ci->output_width) * 4);
  if (ci->density_unit == 1) {
    c->out->DpiX = ci->X_density;
    c->out->DpiY = ci->Y_density;
  } else if (ci->density_unit == 2) {
    c->out->DpiX = RoundHalfEven(ci->X_density * 2.54);
    c->out->DpiY = RoundHalfEven(ci->Y_density * 2.54);
  }
  const bool adobe = ci->saw_Adobe_marker;
  jpeg_start_decompress(ci);
  while (ci->output_scanline < ci->output_height) {
    int y = int(ci->output_scanline);
    if (cmyk) {
      JSAMPROW row = c->cmykRow->data();
      jpeg_read_scanlines(ci, &row, 1);
      uint8_t* o = c->out->ScanLine(y);
      for (unsigned x = 0; x < ci->output_width; ++x) {
        unsigned C = row[4 * x], M = row[4 * x + 1], Y = row[4 * x + 2], K = row[4 * x + 3];
        if (!adobe) {
          C = 255 - C; M = 255 - M; Y = 255 - Y; K = 255 - K;
        }
        o[3 * x + 0] = uint8_t((Y * K + 127) / 255);
        o[3 * x + 1] = uint8_t((M * K + 127) / 255);
        o[3 * x + 2] = uint8_t((C * K + 127) / 255);
      }
    } else {
      JSAMPROW row = c->out->ScanLine(y);
      jpeg_read_scanlines(ci, &row, 1);
    }
  }
  jpeg_finish_decompress(ci);
  jpeg_destroy_decompress(ci);
  return true;
}

struct EncodeCtx {
  // One of the two: a 24-bit (or grey) picture, or a 32-bit bitmap whose
  // rows go to the encoder as they are (the alpha bytes skipped by it).
  const TIEBitmap* bmp = nullptr;
  const TBitmap32* bmp32 = nullptr;
  int dpi;
  int quality;
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  JpegErr err;
  jpeg_compress_struct cinfo;
};

bool EncodeInner(EncodeCtx* c) {
  jpeg_compress_struct* ci = &c->cinfo;
  ci->err = &c->err.pub;
  InstallErr(c->err);
  if (setjmp(c->err.jb)) {
    jpeg_destroy_compress(ci);
    return false;
  }
  jpeg_create_compress(ci);
  jpeg_mem_dest(ci, &c->buf, &c->len);
  const bool wide = c->bmp32 != nullptr;
  const bool grey = !wide && c->bmp->PixelFormat() == TIEPixelFormat::ie8g;
  ci->image_width = JDIMENSION(wide ? c->bmp32->Width() : c->bmp->Width());
  ci->image_height = JDIMENSION(wide ? c->bmp32->Height() : c->bmp->Height());
  ci->input_components = wide ? 4 : (grey ? 1 : 3);
  ci->in_color_space = wide ? JCS_EXT_BGRX : (grey ? JCS_GRAYSCALE : JCS_EXT_BGR);
  jpeg_set_defaults(ci);
  jpeg_set_quality(ci, c->quality, TRUE);
  if (c->dpi > 0) {
    ci->write_JFIF_header = TRUE;
    ci->density_unit = 1;
    ci->X_density = UINT16(std::min(c->dpi, 65535));
    ci->Y_density = UINT16(std::min(c->dpi, 65535));
  }
  jpeg_start_compress(ci, TRUE);
  while (ci->next_scanline < ci->image_height) {
    const int y = int(ci->next_scanline);
    JSAMPROW row = wide ? reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(c->bmp32->ScanLine(y)))
                        : const_cast<uint8_t*>(c->bmp->ScanLine(y));
    jpeg_write_scanlines(ci, &row, 1);
  }
  jpeg_finish_compress(ci);
  jpeg_destroy_compress(ci);
  return true;
}

}  // namespace

TIEBitmap DecodeJpeg(const uint8_t* d, size_t n, const PictureReadHints& hints) {
  if (n < 4) Fail("Truncated JPEG file");
  TIEBitmap out;
  std::vector<uint8_t> cmykRow;
  auto ctx = std::make_unique<DecodeCtx>();
  ctx->data = d;
  ctx->size = n;
  ctx->hints = hints;
  ctx->out = &out;
  ctx->cmykRow = &cmykRow;
  if (!DecodeInner(ctx.get())) {
    if (ctx->tooLarge) CheckPictureSize(ctx->cinfo.image_width, ctx->cinfo.image_height);
    Fail(ctx->err.msg[0] ? std::string(ctx->err.msg) : std::string("JPEG decoding error"));
  }
  ApplyExifOrientation(out, ctx->orientation);
  return out;
}

bool DecodeJpegDirect32(const uint8_t* d, size_t n, const PictureReadHints& hints, TBitmap32& out) {
  if (n < 4) Fail("Truncated JPEG file");
  TIEBitmap unused;
  std::vector<uint8_t> cmykRow;
  auto ctx = std::make_unique<DecodeCtx>();
  ctx->data = d;
  ctx->size = n;
  ctx->hints = hints;
  ctx->out = &unused;
  ctx->cmykRow = &cmykRow;
  ctx->out32 = &out;
  if (!DecodeInner(ctx.get())) {
    out.SetSize(0, 0);
    if (ctx->tooLarge) CheckPictureSize(ctx->cinfo.image_width, ctx->cinfo.image_height);
    Fail(ctx->err.msg[0] ? std::string(ctx->err.msg) : std::string("JPEG decoding error"));
  }
  return !ctx->declined;
}

namespace {

// One of the pictures: bmp or bmp32.
std::vector<uint8_t> EncodeJpegOf(const TIEBitmap* bmp, const TBitmap32* bmp32, int dpi, int quality) {
  auto ctx = std::make_unique<EncodeCtx>();
  ctx->bmp = bmp;
  ctx->bmp32 = bmp32;
  ctx->dpi = dpi;
  ctx->quality = quality;
  bool ok = EncodeInner(ctx.get());
  std::vector<uint8_t> out;
  if (ok && ctx->buf) out.assign(ctx->buf, ctx->buf + ctx->len);
  std::free(ctx->buf);
  if (!ok) Fail(ctx->err.msg[0] ? std::string(ctx->err.msg) : std::string("JPEG encoding error"));
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const TIEBitmap& bmp, int dpi, int quality) {
  return EncodeJpegOf(&bmp, nullptr, dpi, quality);
}

std::vector<uint8_t> EncodeJpeg32(const TBitmap32& bmp, int dpi, int quality) {
  return EncodeJpegOf(nullptr, &bmp, dpi, quality);
}

}  // namespace vx::codecs
