/*
 * Loads picture files into a bitmap, crops them, saves them, and draws them tiled or placed in a
 * buffer. Opening a cache for the first time reads the named file at the surface's size; the draw
 * methods then use the loaded bitmap, and the last close releases it. Texture and picture drawing
 * open and close that cache themselves, so a caller needs no setup. A refusal flag, set while a
 * document is read, travels with the file name and stops the loaders from opening it. Failures of
 * loading, saving and drawing come back as false or as nothing drawn, not as exceptions.
 */
#include "nox/NoxImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "nox/NoxGraphicEx.h"
#include "nox/NoxManagerFolder.h"
#include "nox/NoxProps.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Numeric.h"
#include "platform/PictureFile.h"
#include "platform/Rounding.h"
#include "platform/codecs/Codecs.h"

namespace nox {

namespace {

std::vector<std::string>& FailedList() {
  static std::vector<std::string> list;
  return list;
}

// A file that fails again keeps its first place, so drawing a broken picture repeatedly does not
// make the list grow.
void AddFailed(const std::string& FileName) {
  auto& list = FailedList();
  if (std::find(list.begin(), list.end(), FileName) == list.end()) list.push_back(FileName);
}

// Replaces NaN and both infinities by Def; a NaN compares false with both limits, so clamping
// alone could let it through.
inline float Finite(double v, float Def) { return std::isfinite(v) ? float(v) : Def; }

// Non-finite sides fall back to the full picture first, then the range is applied: a Left of NaN
// becomes 0 and a Right of 1.5 becomes 1.
TFloatRect ClampCrop(const TFloatRect& r) {
  return ClampFloatRect({Finite(r.Left, 0), Finite(r.Top, 0), Finite(r.Right, 1), Finite(r.Bottom, 1)}, 0, 1);
}

// LoadImageEn uses the answer to keep the requested height below the width: a request of 200 by
// 200 turns into 200 by 199, so the width decides the size. The cast to unsigned char matters
// because tolower is undefined for negative char values.
bool IsMetafileName(const std::string& FileName) {
  std::string ext = ExtractFileExtPart(FileName);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".wmf" || ext == ".emf";
}

}  // namespace

const std::vector<std::string>& NoxFailedImages() { return FailedList(); }
void ClearNoxFailedImages() { FailedList().clear(); }

// Source's own resampler and draw mode are overwritten twice, first for a plain copy and at the
// end with Surface's, so a caller that needs them must save them beforehand.
void PrepareSurfaceFrom(vx::TBitmap32& Source, vx::TBitmap32& Surface) {
  Source.Resampler = vx::TResamplerKind::rkNearest;
  Source.DrawMode = vx::TDrawMode::dmOpaque;
  Surface.Clear(0);
  try {
    Surface.Draw(0, 0, Source);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
  const size_t n = Surface.PixelCount();
  TColor32* p = Surface.Bits();
  // Keeps the colour and clears the alpha byte: 0xFF102030 becomes 0x00102030.
  for (size_t i = 0; i < n; ++i) p[i] &= 0x00FFFFFFu;
  CopyResampler(Source, Surface);
  CopyDrawMode(Source, Surface);
}

// ------------------------------------------------------------------ TNoxImage

void TNoxImage::Construct() {
  inherited::Construct();
  mFileName.clear();
  mBitmap = vx::TBitmap32();
  mCrop = {0, 0, 1, 1};
  mAutoCrop = false;
  mAutoProp = true;
  mImageSize = {0, 0};
  mFileRefused = false;
}

void TNoxImage::Destruct() {
  mBitmap = vx::TBitmap32();
  inherited::Destruct();
}

// Clamping comes before the comparison, so a value that clamps to the present crop changes
// nothing: with a crop of (0, 0, 1, 1), setting (-1, 0, 2, 1) never reaches DoSetCrop.
void TNoxImage::SetCrop(const TFloatRect& v) {
  TFloatRect c = ClampCrop(v);
  if (std::memcmp(&c, &mCrop, sizeof c) != 0) DoSetCrop(c, mCrop);
}

// SetFileName passes mFileName itself as OldValue, so SetProp gets separate copies; otherwise the
// old value would change while the field is written. The known size and the refusal belong to the
// previous name and are dropped with it.
void TNoxImage::DoSetFileName(const std::string& NewValue, const std::string& OldValue) {
  SetProp("FileName", mFileName, std::string(NewValue), std::string(OldValue));
  mImageSize = {0, 0};
  mFileRefused = false;
}

void TNoxImage::DoSetCrop(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  SetProp("Crop", mCrop, TFloatRect(NewValue), TFloatRect(OldValue));
}
void TNoxImage::DoSetAutoCrop(bool NewValue, bool OldValue) { SetProp("AutoCrop", mAutoCrop, NewValue, OldValue); }
void TNoxImage::DoSetAutoProp(bool NewValue, bool OldValue) { SetProp("AutoProp", mAutoProp, NewValue, OldValue); }

void TNoxImage::AfterChange() {
  RaiseOwnerUpdateLevel(*this, Owner());
  inherited::AfterChange();
}

// Only the outermost open loads; a nested one finds the count above 1 and shares the bitmap
// already there. Without a surface bitmap nothing is loaded, as there are no draw settings to take
// over.
void TNoxImage::BeginCache(TNoxCacheSurface Surface, const TRect& Rect) {
  inherited::BeginCache(Surface, Rect);
  if (CacheRef() != 1 || !Surface.Bitmap) return;
  CopyResampler(mBitmap, *Surface.Bitmap);
  CopyDrawMode(mBitmap, *Surface.Bitmap);
  // An empty file name fails before mBitmap is touched, so the unload is what keeps an earlier
  // picture from being drawn.
  if (!ReloadImageEn(TPoint{Rect.Width(), Rect.Height()}, true)) Unload();
}

void TNoxImage::EndCache() {
  // Tested before the inherited call, while the closing reference still counts. A bitmap that was
  // loaded directly through LoadImageEn is released here as well.
  if (CacheRef() == 1) Unload();
  inherited::EndCache();
}

void TNoxImage::PrepareSurface(vx::TBitmap32& Surface, const TFloatRect&) {
  if (!Enable() || mBitmap.Empty()) return;
  try {
    PrepareSurfaceFrom(mBitmap, Surface);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

bool TNoxImage::ReloadImageEn(bool Croped) { return ReloadImageEn(TPoint{0, 0}, Croped); }

bool TNoxImage::ReloadImageEn(TPoint Size, bool Croped) {
  if (mFileName.empty()) return false;
  return LoadImageEn(mFileName, Size, Croped);
}

bool TNoxImage::LoadImageEn(const std::string& FileName, bool Croped) {
  return LoadImageEn(FileName, TPoint{0, 0}, Croped);
}

// Reads the file, adopts its name, cuts out the crop and then replaces the pixels. A failed read
// empties the bitmap but leaves the object's previous file name in place.
bool TNoxImage::LoadImageEn(const std::string& FileName, TPoint Size, bool Croped) {
  if (FileName.empty()) return false;
  // The refusal covers only the stored name. Loading a different name goes ahead, and on success
  // SetFileName clears the flag.
  if (mFileRefused && FileName == mFileName) {
    mBitmap.SetSize(0, 0);
    AddFailed(FileName);
    return false;
  }
  try {
    int w = Size.X, h = Size.Y;
    // With a crop from 0.25 to 0.75 and a requested width of 200, the reader is asked for (2 -
    // 0.5) * 200 = 300 pixels; if it delivers 300, the crop below leaves 150. The result therefore
    // need not have the requested size, and drawing scales it.
    if (Croped) {
      // Widened by 2 minus the crop fraction (not divided by the fraction).
      w = vx::RoundHalfEven((2 - (mCrop.Right - mCrop.Left)) * w);
      h = vx::RoundHalfEven((2 - (mCrop.Bottom - mCrop.Top)) * h);
    }
    // One missing side discards the other too, so a request of 200 by 0 reads the picture at full
    // size.
    if (w <= 0 || h <= 0) w = h = 0;
    // A metafile is rendered at the requested width when that is not below
    // the height, else at the requested height.
    if (IsMetafileName(FileName) && w > 0 && w >= h) h = std::max(1, std::min(h, w - 1));
    vx::TBitmap32 loaded;
    vx::PictureReadResult r = vx::ReadPictureFileToBitmap32(NativePath(FileName), w, h, loaded);
    if (!r.Ok()) {
      mBitmap.SetSize(0, 0);
      AddFailed(FileName);
      return false;
    }
    // For a reload the name is unchanged and this does nothing; for a new name it is a normal
    // property change that goes through SetProp.
    SetFileName(FileName);
    // The file was readable but has no pixels: the name stays adopted and the file is not listed
    // as failed.
    if (loaded.Width() < 1 || loaded.Height() < 1) {
      mBitmap.SetSize(0, 0);
      return false;
    }
    if (Croped) {
      const int lw = loaded.Width(), lh = loaded.Height();
      // A crop of (0.25, 0, 0.75, 1) on a 400 by 300 picture gives (100, 0, 300, 300), a part 200
      // wide. Intersecting with the bounds keeps the row copies inside the loaded pixels after
      // rounding.
      const TFloatRect s = vx::ScaleFloatRect(mCrop, float(lw), float(lh));
      TRect c = vx::IntersectRect(TRect{vx::RoundHalfEven(s.Left), vx::RoundHalfEven(s.Top),
                                        vx::RoundHalfEven(s.Right), vx::RoundHalfEven(s.Bottom)},
                                  loaded.BoundsRect());
      if (c != loaded.BoundsRect()) {
        vx::TBitmap32 part(c.Width(), c.Height());
        for (int y = 0; y < c.Height(); ++y)
          std::memcpy(part.ScanLine(y), loaded.ScanLine(c.Top + y) + c.Left, size_t(c.Width()) * sizeof(TColor32));
        loaded = std::move(part);
      }
    }
    // The pixels only: the bitmap keeps its draw settings.
    vx::TBitmap32 keep;
    // BeginCache gives mBitmap the surface's settings before loading, so they are parked here
    // while the move replaces the bitmap.
    keep.AssignDrawProperties(mBitmap);
    mBitmap = std::move(loaded);
    mBitmap.AssignDrawProperties(keep);
    return !mBitmap.Empty();
  } catch (const std::exception&) {
    mBitmap.SetSize(0, 0);
    AddFailed(FileName);
    return false;
  }
}

// Decodes the whole picture just to measure it, which is why ApplyTo remembers the result. Neither
// mBitmap nor the list of failed files is touched.
TPoint TNoxImage::LoadImageEnSize(const std::string& FileName) const {
  if (FileName.empty() || (mFileRefused && FileName == mFileName)) return {0, 0};
  try {
    vx::PictureReadResult r = vx::ReadPictureFile(NativePath(FileName));
    if (!r.Ok()) return {0, 0};
    return {r.Bitmap.Width(), r.Bitmap.Height()};
  } catch (const std::exception&) {
    return {0, 0};
  }
}

bool TNoxImage::SaveImageEn(const std::string& FileName, const TNoxImageParam* Prop) {
  try {
    if (mBitmap.Empty() || FileName.empty()) return false;
    // The format is settled from the extension before anything is written, so an unknown extension
    // fails without touching the disk.
    const vx::PictureFormat format = vx::WriteFormatForFileName(NativePath(FileName));
    if (format == vx::PictureFormat::Unknown) return false;
    const int w = mBitmap.Width(), h = mBitmap.Height();
    vx::TIEBitmap ie(w, h, vx::TIEPixelFormat::ie24RGB);
    const bool alpha = Prop && Prop->Alpha;
    if (alpha) ie.EnsureAlpha();
    for (int y = 0; y < h; ++y) {
      const TColor32* s = mBitmap.ScanLine(y);
      uint8_t* d = ie.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        // Each pixel is stored blue first, then green and red, despite the RGB in the format's
        // name.
        d[3 * x] = vx::BlueComponent(s[x]);
        d[3 * x + 1] = vx::GreenComponent(s[x]);
        d[3 * x + 2] = vx::RedComponent(s[x]);
      }
      if (alpha)
        for (int x = 0; x < w; ++x) ie.AlphaLine(y)[x] = vx::AlphaComponent(s[x]);
    }
    // The quality applies only to JPEG with parameters given, and is limited to 0..100, so 150 is
    // encoded as 100. Other cases use the general encoder.
    std::vector<uint8_t> bytes = format == vx::PictureFormat::Jpeg && Prop
                                     ? vx::codecs::EncodeJpeg(ie, -1, std::clamp(Prop->JPEG.Compress, 0, 100))
                                     : vx::EncodePicture(ie, format);
    // A temporary file renamed into place: nothing is left when writing fails.
    return WriteFileAtomic(FileName, std::string(bytes.begin(), bytes.end()));
  } catch (const std::exception&) {
    return false;
  }
}

bool TNoxImage::SaveImageEn(const std::string& FileName, int Size, const TNoxImageParam* Prop) {
  try {
    if (mBitmap.Empty() || Size <= 0) return false;
    const int w = mBitmap.Width(), h = mBitmap.Height();
    int nw, nh;
    // A 400 by 300 picture with Size 200 is written as 200 by 150. A very thin one can round to
    // nothing: 1000 by 1 at Size 100 gives a height of 0, and the save answers false.
    if (w >= h) {
      nw = Size;
      nh = vx::RoundHalfEven(double(h) / w * Size);
    } else {
      nh = Size;
      nw = vx::RoundHalfEven(double(w) / h * Size);
    }
    vx::TBitmap32 scaled;
    if (!NoxSetBitmapSize(scaled, nw, nh) || scaled.Empty()) return false;
    CopyResampler(scaled, mBitmap);
    CopyDrawMode(scaled, mBitmap);
    scaled.Draw(scaled.BoundsRect(), mBitmap.BoundsRect(), mBitmap);
    std::swap(mBitmap, scaled);
    // The other overload writes whatever mBitmap holds, so the scaled copy is swapped in for the
    // call. The guard swaps the full picture back on every exit, including an exception.
    TNoxFinally back([&] { std::swap(mBitmap, scaled); });
    return SaveImageEn(FileName, Prop);
  } catch (const std::exception&) {
    return false;
  }
}

void TNoxImage::ApplyTo(TNoxObject* Obj) {
  auto* g = NoxCast<TNoxGraphic1>(Obj);
  if (!g) return;
  // (0, 0) stands for not yet measured; a new name, an assignment, a restored name or a document
  // load resets it to that.
  if (mImageSize.X == 0 && mImageSize.Y == 0) mImageSize = LoadImageEnSize(mFileName);
  if (mImageSize.X <= 0 || mImageSize.Y <= 0) {
    mImageSize = {0, 0};  // read again next time
    return;
  }
  const float W = float(mImageSize.X), H = float(mImageSize.Y);
  const TFloatRect L = g->Location();
  const float LW = float(L.Width()), LH = float(L.Height());
  // AutoCrop takes precedence: when both flags are set the crop is adjusted and the object's
  // location stays.
  if (mAutoCrop) {
    TFloatPoint f = FitProportional({W, H}, {LW, LH}, 0);
    TFloatRect r{W / 2 - f.X / 2, H / 2 - f.Y / 2, W / 2 + f.X / 2, H / 2 + f.Y / 2};
    // A fitted size of 200 by 200 in a 400 by 200 picture gives r = (100, 0, 300, 200) and a crop
    // of (0.25, 0, 0.75, 1). The field is written directly, so this derived crop does not pass
    // through SetProp.
    mCrop = ClampCrop(UnscaleFloatRect(r, W, H));
  } else if (mAutoProp) {
    TFloatPoint f = FitProportional({LW, LH}, {W, H}, 0);
    // A location that already has the picture's proportions stays: fitting
    // it again would only move it by rounding, so every render would nudge
    // it (and record the nudge).
    constexpr double kSame = 1e-3;
    if (std::fabs(f.X - LW) <= kSame && std::fabs(f.Y - LH) <= kSame) return;
    // The centre is kept: a location of (0, 0, 100, 100) with a fitted size of 100 by 50 becomes
    // (0, 25, 100, 75).
    const double cx = (L.Left + L.Right) / 2, cy = (L.Top + L.Bottom) / 2;
    g->SetLocation({cx - f.X / 2, cy - f.Y / 2, cx + f.X / 2, cy + f.Y / 2});
  }
}

// The file name is resolved against the roots and written as a reference:
// it keeps its own code.
const auto& TNoxImage::Props() {
  // The keys must match those the DoSet methods pass to SetProp, since HistoryAction looks up the
  // recorded values by these names.
  static const auto rows = NoxProps(
      NoxProp("Crop", &TNoxImage::mCrop, TFloatRect{0, 0, 1, 1}, [](const TNoxImage&, TFloatRect r) { return ClampCrop(r); }),
      NoxProp("AutoCrop", &TNoxImage::mAutoCrop, false), NoxProp("AutoProp", &TNoxImage::mAutoProp, true));
  return rows;
}

void TNoxImage::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxImage*>(From);
  mFileName = src->mFileName;
  // The refusal has to be copied along with the name, or the copy would open a file its source may
  // not.
  mFileRefused = src->mFileRefused;
  Props().Assign(*this, *src);
  mImageSize = {0, 0};
}

void TNoxImage::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  if (RestoreProp(Note, Action, "FileName", mFileName)) {
    mImageSize = {0, 0};
    mFileRefused = false;
  }
  // The lambda is generic because the rows hold fields of different types, a rectangle and
  // booleans.
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

// Ends in one of three states: no name, a resolved name that may be opened, or a kept name marked
// as refused, which LoadImageEn and LoadImageEnSize turn away.
void TNoxImage::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  const std::string stored = Note.GetProperty("FileName", "");
  mImageSize = {0, 0};
  mFileRefused = false;
  mFileName.clear();
  if (!stored.empty()) {
    std::string resolved;
    if (ResolveDocumentReference(NoxManagerFolder(), stored, fmffAllRoots, resolved)) {
      mFileName = resolved;
    } else {
      mFileName = resolved.empty() ? stored : resolved;
      mFileRefused = true;
    }
  }
  Props().Load(*this, Note);
}

void TNoxImage::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  if (!mFileName.empty()) {
    // A refused name is written back as it was and never packed.
    std::string stored = mFileRefused ? mFileName : StoreFileReference(NoxManagerFolder(), mFileName, Pack);
    Note.SetProperty("FileName", stored, std::string());
  }
  Props().Save(*this, Note);
}

// ---------------------------------------------------------------- TNoxTexture

TNoxTextureTiles TextureTiles(int BufferWidth, int BufferHeight, int ImageWidth, int ImageHeight, float Scale) {
  // With a 1000 by 500 buffer, a 100 by 100 picture and Scale 0.1, the covering size is 1000 by
  // 1000, the tile 100 by 100, and there are 10 columns and 5 rows.
  TNoxTextureTiles t;
  if (BufferWidth <= 0 || BufferHeight <= 0 || ImageWidth <= 0 || ImageHeight <= 0) return t;
  TFloatPoint cover = FitProportional({float(BufferWidth), float(BufferHeight)},
                                      {float(ImageWidth), float(ImageHeight)}, 1);
  const double tw = double(float(cover.X) * Scale), th = double(float(cover.Y) * Scale);
  // Written as negations so that a NaN also ends here, and the upper limit is checked before
  // rounding to int, where a huge value would not fit.
  if (!(tw > 0) || !(th > 0) || tw > kNoxMaxBitmapSide || th > kNoxMaxBitmapSide) return t;
  t.TileWidth = vx::RoundHalfEven(tw);
  t.TileHeight = vx::RoundHalfEven(th);
  // A tile that rounds to nothing draws nothing.
  if (t.TileWidth <= 0 || t.TileHeight <= 0) return TNoxTextureTiles{};
  // The division drops the remainder, which the extra tile in DrawCovering fills: 1050 / 100 gives
  // 10, and the tile at index 10 spans 1000 to 1100. A tile larger than the buffer would give 0
  // and is raised to 1.
  t.Columns = std::max(1, BufferWidth / t.TileWidth);
  t.Rows = std::max(1, BufferHeight / t.TileHeight);
  return t;
}

void TNoxTexture::Construct() {
  inherited::Construct();
  mScale = 0.1f;
}

bool TNoxTexture::DrawCovering(vx::TBitmap32& Buffer) {
  try {
    BeginCache(&Buffer, Buffer.BoundsRect());
    // Created only after BeginCache has succeeded, so the close pairs with a completed open on
    // every return below.
    TNoxFinally end([this] { EndCache(); });
    if (mBitmap.Empty()) return false;
    const TNoxTextureTiles t = TextureTiles(Buffer.Width(), Buffer.Height(), mBitmap.Width(), mBitmap.Height(), mScale);
    if (t.Empty()) return false;
    // The picture is scaled once into this tile and then copied, instead of being scaled again for
    // each position.
    vx::TBitmap32 tile;
    if (!NoxSetBitmapSize(tile, t.TileWidth, t.TileHeight) || tile.Empty()) return false;
    CopyResampler(tile, mBitmap);
    CopyDrawMode(tile, mBitmap);
    tile.Draw(tile.BoundsRect(), mBitmap.BoundsRect(), mBitmap);
    // Columns 0..Columns and rows 0..Rows reach past the buffer's far edges.
    for (int j = 0; j <= t.Rows; ++j)
      for (int i = 0; i <= t.Columns; ++i) Buffer.Draw(t.TileWidth * i, t.TileHeight * j, tile);
    // The tile's draw mode comes from mBitmap, which takes it from Buffer when this call opens the
    // cache. With blending or a narrower clip, old pixels may remain, so the answer is false.
    return tile.DrawMode == vx::TDrawMode::dmOpaque && Buffer.ClipRect() == Buffer.BoundsRect();
  } catch (const std::exception&) {
    return false;
  }
}

const auto& TNoxTexture::Props() {
  static const auto rows =
      NoxProps(NoxProp("Scale", &TNoxTexture::mScale, 0.1f, [](const TNoxTexture&, float v) { return Finite(v, 0.1f); }));
  return rows;
}

void TNoxTexture::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (AssignLevel(From, Target, StaticClass())) Props().Assign(*this, *static_cast<TNoxTexture*>(From));
}

void TNoxTexture::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxTexture::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxTexture::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ---------------------------------------------------------------- TNoxPicture

TRect PictureTarget(TNoxPictureMode Mode, int BufferWidth, int BufferHeight, int ImageWidth, int ImageHeight) {
  if (ImageWidth <= 0 || ImageHeight <= 0) return TRect{};
  if (Mode == pm_Stretch) return TRect{0, 0, BufferWidth, BufferHeight};
  // In pm_Fit the picture covers the buffer and may overhang it: a square picture in a 200 by 100
  // buffer becomes 200 by 200, placed at (0, -50, 200, 150).
  TFloatPoint f = FitProportional({float(BufferWidth), float(BufferHeight)}, {float(ImageWidth), float(ImageHeight)},
                                  Mode == pm_Fit ? 1 : 0);
  const int w = vx::RoundHalfEven(f.X), h = vx::RoundHalfEven(f.Y);
  // TruncDiv rounds toward zero, so an overhang of -51 gives an offset of -25.
  const int left = vx::TruncDiv(BufferWidth - w, 2), top = vx::TruncDiv(BufferHeight - h, 2);
  return TRect{left, top, left + w, top + h};
}

void TNoxPicture::Construct() {
  inherited::Construct();
  mMode = pm_Stretch;
}

void TNoxPicture::DoSetMode(TNoxPictureMode NewValue, TNoxPictureMode OldValue) {
  SetProp("Mode", mMode, NewValue, OldValue);
}

void TNoxPicture::Draw(vx::TBitmap32& Buffer) {
  try {
    // Unless a cache is already open around this call, each draw reads the file again.
    BeginCache(&Buffer, Buffer.BoundsRect());
    TNoxFinally end([this] { EndCache(); });
    if (mBitmap.Empty()) return;
    const TRect target = PictureTarget(mMode, Buffer.Width(), Buffer.Height(), mBitmap.Width(), mBitmap.Height());
    if (target.IsEmpty()) return;
    Buffer.Draw(target, mBitmap.BoundsRect(), mBitmap);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxPicture::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (AssignLevel(From, Target, StaticClass())) mMode = static_cast<TNoxPicture*>(From)->mMode;
}

void TNoxPicture::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  // The history's variant has no enum form, so the mode passes through an int. A value out of
  // range is moved to the nearest mode: 7 becomes pm_Fit.
  int mode = mMode;
  if (RestoreProp(Note, Action, "Mode", mode)) mMode = TNoxPictureMode(std::clamp(mode, 0, 2));
  inherited::HistoryAction(Action, Note);
}

void TNoxPicture::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  int mode = Note.GetProperty("Mode", 0);
  // Unlike in HistoryAction, an out-of-range number from a document falls back to pm_Stretch.
  mMode = mode >= 0 && mode <= 2 ? TNoxPictureMode(mode) : pm_Stretch;
}

void TNoxPicture::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  // The last argument must stay equal to the default that LoadNoteProp reads with.
  Note.SetProperty("Mode", int(mMode), 0);
}

void RegisterNoxImageClasses() {
  // Makes repeated calls harmless: only the first one registers the classes.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxImage::StaticClass());
  RegisterNoxClass(TNoxTexture::StaticClass());
  RegisterNoxClass(TNoxPicture::StaticClass());
}

}  // namespace nox
