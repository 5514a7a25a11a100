// Camera raw pictures (CRW) through libraw: demosaiced to 8-bit RGB with
// the camera's white balance.
#include <memory>

#include <libraw/libraw.h>

#include "platform/codecs/Codecs.h"

namespace vx::codecs {

// Develops a camera raw picture with LibRaw and copies the result into a bitmap. LibRaw needs its
// steps in this order: open, unpack, process, make the memory image; a failing step ends the
// decoding with LibRaw's own message. Dimensions are checked after opening, before the costly
// unpacking, and again on the finished image.
TIEBitmap DecodeRaw(const uint8_t* d, size_t n) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.output_color = 1;
  int rc = raw->open_buffer(const_cast<uint8_t*>(d), n);
  if (rc != LIBRAW_SUCCESS) Fail(libraw_strerror(rc));
  CheckPictureSize(raw->imgdata.sizes.raw_width, raw->imgdata.sizes.raw_height);
  CheckPictureSize(raw->imgdata.sizes.width, raw->imgdata.sizes.height);
  rc = raw->unpack();
  if (rc != LIBRAW_SUCCESS) Fail(libraw_strerror(rc));
  rc = raw->dcraw_process();
  if (rc != LIBRAW_SUCCESS) Fail(libraw_strerror(rc));
  int err = 0;
  libraw_processed_image_t* img = raw->dcraw_make_mem_image(&err);
  if (!img) Fail(libraw_strerror(err));
  // LibRaw allocated this image, so it has to be released by LibRaw too; the holder does so on
  // return and when an exception leaves the function.
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> hold(img, LibRaw::dcraw_clear_mem);
  if (img->type != LIBRAW_IMAGE_BITMAP || img->bits != 8 || (img->colors != 3 && img->colors != 1))
    Fail("Unsupported raw picture");
  CheckPictureSize(img->width, img->height);
  // The copy below reads tightly packed rows, so the buffer must hold at least this much.
  const size_t need = size_t(img->width) * img->height * img->colors;
  if (img->data_size < need) Fail("Invalid raw picture");
  TIEBitmap out(img->width, img->height, img->colors == 1 ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB);
  const uint8_t* s = img->data;
  for (int y = 0; y < img->height; ++y) {
    uint8_t* o = out.ScanLine(y);
    if (img->colors == 1) {
      std::memcpy(o, s + size_t(y) * img->width, img->width);
      continue;
    }
    const uint8_t* r = s + size_t(y) * img->width * 3;
    for (int x = 0; x < img->width; ++x) {
      o[3 * x] = r[3 * x + 2];
      o[3 * x + 1] = r[3 * x + 1];
      o[3 * x + 2] = r[3 * x];
    }
  }
  return out;
}

}  // namespace vx::codecs
