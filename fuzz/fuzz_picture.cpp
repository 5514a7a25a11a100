// Every picture reader on hostile bytes.  The first byte chooses how the
// reader is picked (content detection, JPEG, metafile) and the size hints;
// small results are written back through every encoder.
#include <cstddef>
#include <cstdint>

#include "platform/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  vx::PictureReadHints hints;
  switch (mode & 3) {
    case 1: hints.ReadAs = vx::PictureReadAs::Jpeg; break;
    case 2: hints.ReadAs = vx::PictureReadAs::Metafile; break;
    default: break;
  }
  if (mode & 4) {
    hints.Width = 1 + ((mode >> 3) & 7) * 37;
    hints.Height = 1 + ((mode >> 5) & 7) * 29;
  }
  if ((mode & 3) == 3) hints.Extension = (mode & 0x80) ? ".tga" : ".wbmp";
  vx::PictureReadResult r = vx::ReadPictureMemory(data + 1, size - 1, hints);
  if (r.Ok() && uint64_t(r.Bitmap.Width()) * r.Bitmap.Height() <= 4096) {
    for (vx::PictureFormat f : {vx::PictureFormat::Png, vx::PictureFormat::Gif, vx::PictureFormat::Bmp,
                                vx::PictureFormat::Tiff, vx::PictureFormat::Jpeg}) {
      try {
        auto bytes = vx::EncodePicture(r.Bitmap, f);
        vx::PictureReadResult back = vx::ReadPictureMemory(bytes.data(), bytes.size());
        if (!back.Ok() || back.Bitmap.Width() != r.Bitmap.Width() || back.Bitmap.Height() != r.Bitmap.Height())
          __builtin_trap();
      } catch (const vx::PictureError&) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
