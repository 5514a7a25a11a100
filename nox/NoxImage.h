// File-backed raster images of the library.  A TNoxImage names a picture
// file and loads it on demand into a TBitmap32, optionally at a requested
// size and cropped to a rectangle in fractions of the picture; it can fit a
// placed object or its crop to the picture's proportions.  TNoxTexture draws
// its picture tiled over a buffer, TNoxPicture stretched, centred or fitted.
// Pictures are loaded only while a cache is open (BeginCache .. EndCache)
// and released afterwards.
//
// File references in documents go through the folder manager: a name read
// from a document or a container is opened only when it resolves inside the
// manager's roots; any other name is kept for saving and never opened.
#pragma once

#include <string>
#include <vector>

#include "nox/NoxGraphic.h"
#include "nox/NoxObjectEx.h"
#include "platform/Bitmap32.h"

namespace nox {

// The parameters of saving a picture (not persisted).
class TNoxImageParam : public TNoxObject {
  NOX_CLASS(TNoxImageParam, TNoxObject)

 public:
  struct {
    int32_t Compress = 80;  // JPEG quality
    int32_t Smooth = 0;     // JPEG smoothing
    bool Optimaze = true;   // optimal Huffman tables
  } JPEG;
  bool ExtractAlpha = false;
  // Write the picture's alpha channel.
  bool Alpha = false;
};

// Picture files that failed to load, each once, in the order they failed;
// the library never consults it (it is there for the host to show).
const std::vector<std::string>& NoxFailedImages();
void ClearNoxFailedImages();

// Source drawn onto Surface to hand over its colours: Source nearest and
// opaque, Surface cleared to 0, Source drawn at (0, 0), every alpha of
// Surface 0, then Source takes Surface's resampler and draw settings.
void PrepareSurfaceFrom(vx::TBitmap32& Source, vx::TBitmap32& Surface);

class TNoxImage : public TNoxObject6 {
  NOX_CLASS(TNoxImage, TNoxObject6)

 public:
  const std::string& FileName() const { return mFileName; }
  void SetFileName(const std::string& v) {
    if (v != mFileName) DoSetFileName(v, mFileName);
  }
  // Fractions of the picture's width (Left, Right) and height (Top, Bottom);
  // each side clamped into 0..1.
  TFloatRect Crop() const { return mCrop; }
  void SetCrop(const TFloatRect& v);
  bool AutoCrop() const { return mAutoCrop; }
  void SetAutoCrop(bool v) {
    if (v != mAutoCrop) DoSetAutoCrop(v, mAutoCrop);
  }
  bool AutoProp() const { return mAutoProp; }
  void SetAutoProp(bool v) {
    if (v != mAutoProp) DoSetAutoProp(v, mAutoProp);
  }
  TPoint ImageSize() const { return mImageSize; }
  // True when the name came from a document and lies outside the folder
  // manager's roots: it is never opened.
  bool FileRefused() const { return mFileRefused; }

  vx::TBitmap32& Bitmap() { return mBitmap; }
  const vx::TBitmap32& Cache() const { return mBitmap; }

  void BeginCache(TNoxCacheSurface Surface, const TRect& Rect) override;
  void EndCache() override;
  // Hands the loaded picture's colours to Surface (see PrepareSurfaceFrom);
  // only when enabled and loaded.  Never raises.
  void PrepareSurface(vx::TBitmap32& Surface, const TFloatRect& Rect);

  bool ReloadImageEn(bool Croped);
  bool ReloadImageEn(TPoint Size, bool Croped);
  bool LoadImageEn(const std::string& FileName, bool Croped);
  // Size (0, 0) or a side not above 0: full size.  With Croped the size is
  // first widened for the crop (times 2 minus the crop fraction).
  bool LoadImageEn(const std::string& FileName, TPoint Size, bool Croped);
  // The file's pixel size; (0, 0) on any failure.
  TPoint LoadImageEnSize(const std::string& FileName) const;
  // Writes the picture in the format of the extension, through a temporary
  // file renamed into place: a failed save leaves no file behind.
  bool SaveImageEn(const std::string& FileName, const TNoxImageParam* Prop);
  // The longer side scaled to Size.
  bool SaveImageEn(const std::string& FileName, int Size, const TNoxImageParam* Prop);
  void Unload() { mBitmap.SetSize(0, 0); }

  // Fits a placed object's location (AutoProp) or the crop (AutoCrop) to
  // the picture's proportions.
  void ApplyTo(TNoxObject* Obj);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void AfterChange() override;
  virtual void DoSetFileName(const std::string& NewValue, const std::string& OldValue);
  virtual void DoSetCrop(const TFloatRect& NewValue, const TFloatRect& OldValue);
  virtual void DoSetAutoCrop(bool NewValue, bool OldValue);
  virtual void DoSetAutoProp(bool NewValue, bool OldValue);

  std::string mFileName;
  vx::TBitmap32 mBitmap;
  TFloatRect mCrop{0, 0, 1, 1};
  bool mAutoCrop = false;
  bool mAutoProp = true;
  TPoint mImageSize{0, 0};
  bool mFileRefused = false;
};

// The tiles of a texture: the picture's covering size times Scale, rounded;
// Columns and Rows count the draws per axis minus one (at least 1).
struct TNoxTextureTiles {
  int TileWidth = 0, TileHeight = 0, Columns = 0, Rows = 0;
  bool Empty() const { return TileWidth <= 0 || TileHeight <= 0; }
};
TNoxTextureTiles TextureTiles(int BufferWidth, int BufferHeight, int ImageWidth, int ImageHeight, float Scale);

class TNoxTexture : public TNoxImage {
  NOX_CLASS(TNoxTexture, TNoxImage)

 public:
  float Scale() const { return mScale; }
  void SetScale(float v) {
    if (v != mScale) DoSetScale(v, mScale);
  }
  // The picture tiled over the whole buffer (its own cache around it).
  virtual void Draw(vx::TBitmap32& Buffer) { DrawCovering(Buffer); }
  // The same, answering true when every pixel of Buffer was replaced
  // (opaque tiles over a buffer without a clip).
  bool DrawCovering(vx::TBitmap32& Buffer);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetScale(float NewValue, float OldValue) { SetProp("Scale", mScale, NewValue, OldValue); }

  float mScale = 0.1f;
};

enum TNoxPictureMode : int { pm_Stretch = 0, pm_Center = 1, pm_Fit = 2 };

// Where a picture of ImageWidth x ImageHeight goes in a buffer.
TRect PictureTarget(TNoxPictureMode Mode, int BufferWidth, int BufferHeight, int ImageWidth, int ImageHeight);

class TNoxPicture : public TNoxImage {
  NOX_CLASS(TNoxPicture, TNoxImage)

 public:
  TNoxPictureMode Mode() const { return mMode; }
  void SetMode(TNoxPictureMode v) {
    if (v != mMode) DoSetMode(v, mMode);
  }
  virtual void Draw(vx::TBitmap32& Buffer);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetMode(TNoxPictureMode NewValue, TNoxPictureMode OldValue);

  TNoxPictureMode mMode = pm_Stretch;
};

void RegisterNoxImageClasses();

}  // namespace nox
