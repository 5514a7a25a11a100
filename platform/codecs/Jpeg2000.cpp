// JPEG 2000 (JP2 files and bare J2K codestreams) through openjpeg, on a
// memory stream; 1 to 4 components, any precision, subsampled components
// spread over the reference grid.
#include <algorithm>
#include <cstdio>

#include <openjpeg.h>

#include "platform/codecs/Codecs.h"

namespace vx::codecs {
namespace {

// Read cursor over the caller's bytes; nothing is copied. The callbacks keep pos at or below n, so
// n - pos cannot wrap.
struct OpjIn {
  const uint8_t* d;
  size_t n;
  size_t pos;
};

// openjpeg takes -1 as the end of the data, so an exhausted buffer must not return 0. Near the end
// a shorter count than asked for is returned.
OPJ_SIZE_T ReadFn(void* buf, OPJ_SIZE_T len, void* user) {
  auto* s = static_cast<OpjIn*>(user);
  if (s->pos >= s->n) return OPJ_SIZE_T(-1);
  size_t k = std::min<size_t>(len, s->n - s->pos);
  std::memcpy(buf, s->d + s->pos, k);
  s->pos += k;
  return k;
}
// A backward skip past the start fails and leaves pos unchanged; a forward skip is cut at the end
// of the data and the distance really moved is returned.
OPJ_OFF_T SkipFn(OPJ_OFF_T off, void* user) {
  auto* s = static_cast<OpjIn*>(user);
  if (off < 0) {
    if (size_t(-off) > s->pos) return -1;
    s->pos -= size_t(-off);
    return off;
  }
  size_t k = std::min<size_t>(size_t(off), s->n - s->pos);
  s->pos += k;
  return OPJ_OFF_T(k);
}
OPJ_BOOL SeekFn(OPJ_OFF_T off, void* user) {
  auto* s = static_cast<OpjIn*>(user);
  if (off < 0 || uint64_t(off) > s->n) return OPJ_FALSE;
  s->pos = size_t(off);
  return OPJ_TRUE;
}

struct OpjMsg {
  char text[256] = {0};
};
// Keeps the first message, since later ones tend to be consequences of it. The trailing line break
// goes because the text becomes the failure message.
void OnError(const char* msg, void* user) {
  auto* m = static_cast<OpjMsg*>(user);
  if (!m->text[0]) {
    std::snprintf(m->text, sizeof m->text, "%s", msg);
    size_t l = std::strlen(m->text);
    while (l && (m->text[l - 1] == '\n' || m->text[l - 1] == '\r')) m->text[--l] = 0;
  }
}
void OnQuiet(const char*, void*) {}

// Releases whatever has been created so far when DecodeJpeg2000 is left, also by a failure
// halfway; members still null are passed over.
struct Holder {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  ~Holder() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
};

// Signed samples are moved up by half their range, then clamped. Deeper samples drop low bits:
// 12-bit 4095 >> 4 is 255. Shallower ones are scaled with rounding, so full scale still reaches
// 255: 4-bit 7 gives (7 * 255 + 7) / 15 = 119.
uint8_t To8(int v, const opj_image_comp_t& c) {
  int prec = int(c.prec);
  if (c.sgnd) v += 1 << (prec - 1);
  if (v < 0) v = 0;
  int max = (1 << prec) - 1;
  if (v > max) v = max;
  if (prec == 8) return uint8_t(v);
  if (prec > 8) return uint8_t(v >> (prec - 8));
  return uint8_t((v * 255 + max / 2) / max);
}

}  // namespace

TIEBitmap DecodeJpeg2000(const uint8_t* d, size_t n) {
  const bool jp2 = n >= 12 && std::memcmp(d, "\0\0\0\x0CjP  \r\n\x87\n", 12) == 0;
  // The stream and the codec hold pointers to in and msg, so both are declared before h and
  // outlive it.
  OpjIn in{d, n, 0};
  OpjMsg msg;
  Holder h;
  h.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!h.codec) Fail("JPEG 2000 decoder unavailable");
  opj_set_error_handler(h.codec, OnError, &msg);
  opj_set_warning_handler(h.codec, OnQuiet, &msg);
  opj_set_info_handler(h.codec, OnQuiet, &msg);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(h.codec, &params)) Fail("JPEG 2000 decoder setup failed");
  h.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  if (!h.stream) Fail("Out of memory");
  opj_stream_set_user_data(h.stream, &in, nullptr);
  opj_stream_set_user_data_length(h.stream, n);
  opj_stream_set_read_function(h.stream, ReadFn);
  opj_stream_set_skip_function(h.stream, SkipFn);
  opj_stream_set_seek_function(h.stream, SeekFn);
  if (!opj_read_header(h.stream, h.codec, &h.image) || !h.image)
    Fail(msg.text[0] ? std::string(msg.text) : std::string("Invalid JPEG 2000 header"));
  // The corners are unsigned 32-bit values; widening first lets an inverted extent come out
  // negative instead of wrapping.
  int64_t W = int64_t(h.image->x1) - h.image->x0, H = int64_t(h.image->y1) - h.image->y0;
  CheckPictureSize(W, H);
  if (h.image->numcomps < 1) Fail("Invalid JPEG 2000 header");
  // Checked before decoding because dx and dy are divisors in sample and To8 shifts by prec.
  for (OPJ_UINT32 i = 0; i < h.image->numcomps; ++i) {
    const opj_image_comp_t& c = h.image->comps[i];
    if (c.dx == 0 || c.dy == 0 || c.prec < 1 || c.prec > 31) Fail("Invalid JPEG 2000 header");
  }
  if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream))
    Fail(msg.text[0] ? std::string(msg.text) : std::string("Invalid JPEG 2000 data"));
  const opj_image_t& im = *h.image;
  const unsigned nc = im.numcomps;
  const bool colour = nc >= 3;
  // Two components are grey plus alpha, four or more are colour plus alpha in the fourth;
  // components past the fourth are ignored.
  const bool alpha = nc == 2 || nc >= 4;
  const unsigned ai = nc == 2 ? 1 : 3;
  for (unsigned i = 0; i < std::min(nc, 4u); ++i)
    if (!im.comps[i].data) Fail("Invalid JPEG 2000 data");
  TIEBitmap out(int(W), int(H), colour ? TIEPixelFormat::ie24RGB : TIEPixelFormat::ie8g);
  if (alpha) out.EnsureAlpha();
  auto sample = [&](unsigned ci, int64_t x, int64_t y) -> uint8_t {
    const opj_image_comp_t& c = im.comps[ci];
    // Turns an output pixel into a component sample. With dx 2 and zero origins, x 0 and 1 share
    // sample 0. With im.x0 1, dx 2 and c.x0 1, x 0 gives -1, which the clamp brings back to 0.
    int64_t cx = (x + im.x0) / c.dx - c.x0, cy = (y + im.y0) / c.dy - c.y0;
    cx = std::clamp<int64_t>(cx, 0, int64_t(c.w) - 1);
    cy = std::clamp<int64_t>(cy, 0, int64_t(c.h) - 1);
    if (c.w == 0 || c.h == 0) return 0;
    return To8(c.data[size_t(cy) * c.w + size_t(cx)], c);
  };
  const bool sycc = im.color_space == OPJ_CLRSPC_SYCC && colour;
  for (int64_t y = 0; y < H; ++y) {
    uint8_t* o = out.ScanLine(int(y));
    uint8_t* a = alpha ? out.AlphaLine(int(y)) : nullptr;
    for (int64_t x = 0; x < W; ++x) {
      if (colour) {
        int r = sample(0, x, y), g = sample(1, x, y), b = sample(2, x, y);
        if (sycc) {
          // Chroma is centred on 128. Luma 100 with cb 0 and cr 50 gives red 170, green 64 and
          // blue 100.
          double Y = r, cb = g - 128.0, cr = b - 128.0;
          r = std::clamp(int(Y + 1.402 * cr + 0.5), 0, 255);
          g = std::clamp(int(Y - 0.344136 * cb - 0.714136 * cr + 0.5), 0, 255);
          b = std::clamp(int(Y + 1.772 * cb + 0.5), 0, 255);
        }
        // Scan lines hold blue, green, red in that order.
        o[3 * x] = uint8_t(b);
        o[3 * x + 1] = uint8_t(g);
        o[3 * x + 2] = uint8_t(r);
      } else {
        o[x] = sample(0, x, y);
      }
      if (a) a[x] = sample(ai, x, y);
    }
  }
  DropOpaqueAlpha(out);
  return out;
}

}  // namespace vx::codecs
