// Picture files: reading every supported raster and metafile format into a
// TIEBitmap, and writing JPEG, PNG, BMP, TIFF and GIF.
//
// Reading detects the format from the content; the extension matters only
// for metafiles (".wmf", ".emf"), which are rendered, for ".mask" files,
// which are JPEG, and as a fallback for the two formats without a signature
// (".tga", ".wbmp").  Every reader checks each length and offset against the
// data and refuses pictures above kMaxPictureSide pixels a side or
// kMaxPictureBytes bytes as a 32-bit image, so a hostile file gives an error
// and never a crash, a hang or a huge allocation.
//
// Reading results are 24-bit B,G,R (with an alpha plane when the file has
// transparency) or 8-bit grey, with DpiX/DpiY set when the file gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IEBitmap.h"
#include "platform/Status.h"

namespace vx {

class TBitmap32;

constexpr int kMaxPictureSide = 30000;
constexpr uint64_t kMaxPictureBytes = uint64_t(1) << 30;  // as a 32-bit image

// Quality of written JPEG files (libjpeg scale 0..100).
constexpr int kJpegWriteQuality = 90;

// The message every reader failure carries (English, shown behind
// "LoadPictureToBitmap32: " by the image helpers).
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PictureFormat {
  Unknown, Jpeg, Png, Bmp, Tiff, Gif, Ico, Cur, Pcx, Dcx, Tga, Pnm, Wbmp, Jp2, J2k, Psd, Dcm, Crw, Wmf, Emf
};

// How the reader is chosen.
enum class PictureReadAs {
  Detect,    // by content (the default for every extension but the two below)
  Jpeg,      // always JPEG (".mask" files)
  Metafile,  // WMF or EMF, told apart by content (".wmf", ".emf")
};

struct PictureReadHints {
  // Size hints; values of 0 or below mean "full size".  When both are above
  // 0 JPEG pictures are decoded at the smallest DCT scale of 1/8 .. 8/8 whose
  // result still covers Width x Height (after the EXIF orientation), and
  // metafiles are rendered at the width hint (height following the aspect)
  // when Height < Width, else at the height hint.
  int Width = 0;
  int Height = 0;
  // Apply the EXIF orientation of JPEG pictures.
  bool ApplyOrientation = true;
  PictureReadAs ReadAs = PictureReadAs::Detect;
  // Lower-case extension with its dot (".tga"), used only as a fallback for
  // formats without a signature; may be empty.
  std::string Extension;
};

struct PictureReadResult {
  TIEBitmap Bitmap;
  PictureFormat Format = PictureFormat::Unknown;
  // Empty on success.  When the content matches no readable format the text
  // is "Invalid image format" and FormatUnknown is set; otherwise it is the
  // reader's reason ("Truncated file", "Picture too large", ...).
  std::string Error;
  bool FormatUnknown = false;
  bool Ok() const { return Error.empty(); }
};

// Reader choice from a file name: ".wmf"/".emf" -> Metafile, ".mask" -> Jpeg,
// else Detect (case of the extension ignored).  Fills Extension as well.
PictureReadHints HintsForFileName(const std::filesystem::path& path, int widthHint = 0, int heightHint = 0);

PictureFormat DetectPictureFormat(const uint8_t* data, size_t size);

// Reads a picture from memory.  Never throws.
PictureReadResult ReadPictureMemory(const uint8_t* data, size_t size, const PictureReadHints& hints = {});
// Reads a file; the hints' ReadAs/Extension are taken from the file name
// (HintsForFileName).  A missing file gives "File not found".
PictureReadResult ReadPictureFile(const std::filesystem::path& path, int widthHint = 0, int heightHint = 0);

// The same straight into a 32-bit bitmap (the result's Bitmap stays empty):
// the colours, alpha from the alpha plane (255 without one), grey as grey.
// Plain JPEG pictures are decoded into the bitmap directly, without the
// 24-bit step.  On failure out is left empty (0 x 0); its draw properties
// are never touched.
PictureReadResult ReadPictureMemoryToBitmap32(const uint8_t* data, size_t size, const PictureReadHints& hints,
                                              TBitmap32& out);
PictureReadResult ReadPictureFileToBitmap32(const std::filesystem::path& path, int widthHint, int heightHint,
                                            TBitmap32& out);

// Copies a picture into a 32-bit bitmap of its size (alpha from the plane,
// 255 without one); rows are split over the thread pool.
void CopyIEBitmapToBitmap32(const TIEBitmap& src, TBitmap32& dst);

// The writable format chosen by a file name's extension (case ignored):
// .jpg .jpeg .jpe .jfif -> Jpeg, .png, .bmp, .tif .tiff, .gif; else Unknown.
PictureFormat WriteFormatForFileName(const std::filesystem::path& path);

// Encodes into memory; dpi <= 0 writes no resolution.  Throws PictureError.
// JPEG: baseline, quality kJpegWriteQuality, 4:2:0, alpha dropped.
// PNG: RGBA when the alpha plane has a value below 255, else RGB (grey
// pictures as grey).  BMP: 24-bit (8-bit grey with a grey palette), alpha
// dropped.  TIFF: LZW, RGB or RGBA (unassociated alpha) like PNG.  GIF: the
// exact palette when the picture has at most 256 colours, else a median-cut
// palette with Floyd-Steinberg diffusion; alpha below 128 is transparent.
std::vector<uint8_t> EncodePicture(const TIEBitmap& bmp, PictureFormat format, int dpi = -1);
// The same for a 32-bit bitmap: JPEG is encoded from its rows as they stand,
// without a 24-bit copy; the other formats go through its 24-bit picture
// with the alpha plane.
std::vector<uint8_t> EncodePicture32(const TBitmap32& bmp, PictureFormat format, int dpi = -1);

// Writes a file in the format of its extension, whole or not at all
// (platform/AtomicFile.h: a failed write leaves the old file as it was).
// A failure on any error (unknown extension, empty picture, encoder or file
// failure) with its reason; a file failure also has the file system's part
// of it (Write()).
TStatus WritePictureFile(const TIEBitmap& bmp, const std::filesystem::path& path, int dpi = -1);
// The same from a 32-bit bitmap (EncodePicture32).
TStatus WritePictureFile(const TBitmap32& bmp, const std::filesystem::path& path, int dpi = -1);

}  // namespace vx
