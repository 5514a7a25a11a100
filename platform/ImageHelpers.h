// Image helpers of the effect engine and the shell: loading any supported
// picture into a TBitmap32, writing one to a file, conversions between
// TBitmap32 and TIEBitmap, resizing, fitting rectangles to an aspect ratio,
// the file-name routine and the brightness/contrast/saturation correction.
//
// Bitmaps are passed by pointer where a nil bitmap is a case the callers
// rely on (it is reported, never dereferenced).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "platform/IEBitmap.h"

namespace vx {

// Error texts of LoadPictureToBitmap32.
inline constexpr const char* kLoadErrNilBitmap = "Bitmap32 for LoadPictureToBitmap32 is nil";
inline constexpr const char* kLoadErrFileNotFound = "File not found";
inline constexpr const char* kLoadErrInvalidFormat = "Invalid image format";
inline constexpr const char* kLoadErrPrefix = "LoadPictureToBitmap32: ";

// The file name of a path without folder and without its last extension
// ("C:\\a\\photo.final.jpg" and "/a/photo.final.jpg" give "photo.final").
// Both '/' and '\\' separate folders.
std::string FileNameWithoutExt(std::string_view path);

// Alignment codes: 0 left (top), 1 right (bottom), anything else centre.
constexpr int kAlignStart = 0, kAlignEnd = 1, kAlignCenter = 2;

// The largest rectangle of aspect w : h inside r, aligned; w or h below 1
// gives r unchanged.  Rounding halves to even.
void FitRectToAspect(const TRect& r, int w, int h, TRect& out, int vAlign = kAlignCenter,
                     int hAlign = kAlignCenter);
TRect FitRectToAspect(const TRect& r, int w, int h, int vAlign = kAlignCenter, int hAlign = kAlignCenter);
// The same in real arithmetic, without rounding.
void FitFloatRectToAspect(const TFloatRect& r, double w, double h, TFloatRect& out, int vAlign = kAlignCenter,
                          int hAlign = kAlignCenter);
// The smallest rectangle of aspect w : h covering r, centred on it; w or h
// below 1 gives r unchanged.
void CenterRectToAspect(const TRect& r, int w, int h, TRect& out);
TRect CenterRectToAspect(const TRect& r, int w, int h);

// Loads a picture file into bmp (see PictureFile.h for the formats).  A
// failure's reason is one of the texts above ("LoadPictureToBitmap32: " +
// reason for a reader failure); on success the bitmap is never empty.  When both hints are above 0 JPEG files
// are decoded at a reduced DCT scale that still covers the hinted size;
// metafiles are rendered at the hinted size.  EXIF orientation is applied.
// On success the bitmap has the picture's alpha (255 without an alpha
// plane) and draw mode blend; "Invalid image format" leaves it empty, also
// in blend mode.  Never throws.
TStatus LoadPictureToBitmap32(TBitmap32* bmp, const std::filesystem::path& fileName, int widthHint, int heightHint);
// The same from bytes in memory (the stream form); an empty buffer gives
// "File not found".  Content detection only (no extension).
TStatus LoadPictureToBitmap32(TBitmap32* bmp, const uint8_t* data, size_t size, int widthHint, int heightHint);

// Writes bmp in the format of the file's extension (jpg/jpeg, png, bmp,
// tif/tiff, gif), with the resolution in dots per inch unless dpi is -1.
// A failure on any error (WritePictureFile's reasons; "Empty picture"
// for a nil or empty bitmap); a failed write leaves an existing file as it
// was, and the failure's Write() tells the file system's reason (None for a
// failure before the file).
TStatus SaveBitmap32ToFile(const TBitmap32* bmp, const std::filesystem::path& fileName, int dpi = -1);

// In place: resizes to w x h (with keepAspect, to the largest size of the
// bitmap's aspect inside w x h) drawing a copy with a linear resampler
// stretched over it.  False only for a nil bitmap.
bool ResizeBitmap32(TBitmap32* bmp, int w, int h, bool keepAspect);
// Into another bitmap: target gets the source's resampler kind, the size,
// transparent black, and the source drawn stretched with its own draw mode.
// False only when either bitmap is nil.  Note the argument order (w, keep
// aspect, h).
bool ResizeBitmap32(const TBitmap32* src, TBitmap32* dst, int w, bool keepAspect, int h);

// A new 24-bit picture of the same size, colours copied, alpha plane from
// each pixel's alpha.
TIEBitmap Bitmap32ToIEBitmap(const TBitmap32& src);
// The same into an existing picture (nothing happens when either is nil).
void Bitmap32ToIEBitmap(const TBitmap32* src, TIEBitmap* dst);
// Copies the picture into dst (resized to it); alpha from the alpha plane,
// 255 without one; grey pictures give grey pixels.  Nothing happens when
// either is nil.  The draw properties of dst are kept.
void IEBitmapToBitmap32(const TIEBitmap* src, TBitmap32* dst);

// Brightness, contrast and saturation (percent, -100..100) in place by the
// picture layer's lookup pass on the colour bytes
// (AdjustBrightnessContrastSaturation32); alpha kept; draw mode becomes
// blend.  Nothing for a nil or empty bitmap.
void AdjustBCS32(TBitmap32* bmp, int brightness, int contrast, int saturation);

}  // namespace vx
