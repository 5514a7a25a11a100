#include "shell/FinalImage.h"

#include <algorithm>
#include <utility>

#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "platform/PictureFile.h"
#include "platform/PixelFilters.h"
#include "platform/Rounding.h"
#include "shell/PreviewLayers.h"

namespace vx {

namespace {

TFloatRect ScaleRect(const TFloatRect& r, double wr, double hr) {
  return TFloatRect{r.Left * wr, r.Top * hr, r.Right * wr, r.Bottom * hr};
}

// Clears SaveInProgress however the render ends.
class TSaveGuard {
 public:
  explicit TSaveGuard(TEffectsManager& effects) : effects_(effects) {}
  ~TSaveGuard() { effects_.EndSave(); }
  TSaveGuard(const TSaveGuard&) = delete;
  TSaveGuard& operator=(const TSaveGuard&) = delete;

 private:
  TEffectsManager& effects_;
};

void CopyTextLayer(const TTextLayer& src, TLayerCollection& to, double wr, double hr) {
  auto* t = new TTextLayer(to);
  t->SetLocation(ScaleRect(src.Location(), wr, hr));
  t->SetScaled(src.Scaled());
  t->SetVisible(src.Visible());
  t->OriginalText = src.OriginalText;
  const TGR32_Text& s = src.Text;
  TGR32_Text& d = t->Text;
  d.SetFillMode(s.FillMode());
  d.SetFillSolid(s.FillSolid());
  // The whole gradient (colours, style, shift, turn, reverse), so the saved
  // fill is the one the preview shows.
  d.FillGradient().Assign(s.FillGradient());
  d.SetFillTextureName(s.FillTextureName());
  // Past the cap of the font height setter: a 6000-pixel photo needs more.
  d.SetExactFontHeight(RoundHalfEven(s.FontHeight() * wr));
  d.SetFontStyle(s.FontStyle());
  d.SetCoreHAlign(s.CoreHAlign());
  d.TextureScale = s.TextureScale;
  d.SetFontName(s.FontName());
  d.SetContureEnable(s.ContureEnable());
  // The outline length is relative to the font height already: not scaled.
  d.SetContureLength(s.ContureLength());
  d.SetContureColor(s.ContureColor());
  d.SetCoreAngle(s.CoreAngle());
  d.SetShadowEnable(s.ShadowEnable());
  t->Tag = 1;
  t->Bitmap.MasterAlpha = src.Bitmap.MasterAlpha;
  t->RepaintText();
}

void CopyPictureLayer(const TPicturesLayer& src, TLayerCollection& to, double wr, double hr) {
  auto* p = new TPicturesLayer(to);
  p->SetLocation(ScaleRect(src.Location(), wr, hr));
  p->SetScaled(src.Scaled());
  p->SetVisible(src.Visible());
  p->Tag = 2;
  p->Cropped = src.Cropped;
  p->AspectProp = src.AspectProp;
  p->IsCrop = src.IsCrop;
  p->CropRect = src.CropRect;
  p->IsGrayscale = src.IsGrayscale;
  p->IsFlipH = src.IsFlipH;
  p->IsFlipV = src.IsFlipV;
  p->IsCat = src.IsCat;
  p->Image = src.Image;
  p->Fixa = src.Fixa;
  p->CatGroup.clear();
  // What the preview shows stands in for a picture that can no longer be
  // read at full size (moved, deleted, unreadable): it is stretched to its
  // place, so the result holds what the user saw.
  p->Bitmap = src.Bitmap;
  p->Bitmap.DrawMode = TDrawMode::dmBlend;
  p->Bitmap.Resampler = TResamplerKind::rkLinear;
  p->Bitmap.MasterAlpha = src.Bitmap.MasterAlpha;
  if (!p->Image.empty()) {
    TBitmap32 kept = p->Bitmap;
    if (!p->RebuildBitmap()) p->Bitmap = std::move(kept);  // what the preview showed, as said above
  }
  p->Bitmap.MasterAlpha = src.Bitmap.MasterAlpha;
}

}  // namespace

// --- TFinalImage ------------------------------------------------------------------------------------

void TFinalImage::Clear() {
  Layers.Clear();
  Bitmap.Delete();
}

void TFinalImage::PaintTo(TBitmap32& target) {
  target = Bitmap;
  target.ResetClipRect();
  Layers.SetViewport(TLayerViewport{});
  Layers.SetBitmapArea(target.BoundsRect());
  Layers.PaintTo(target);
}

void TFinalImage::FlattenLayers() {
  Bitmap.ResetClipRect();
  Layers.SetViewport(TLayerViewport{});
  Layers.SetBitmapArea(Bitmap.BoundsRect());
  Layers.PaintTo(Bitmap);
}

int TFinalImage::CopyLayers(const TLayerCollection& from, int fromWidth, int fromHeight) {
  if (fromWidth <= 0 || fromHeight <= 0 || Bitmap.Empty()) return 0;
  const double wr = double(Bitmap.Width()) / fromWidth;
  const double hr = double(Bitmap.Height()) / fromHeight;
  Layers.SetViewport(TLayerViewport{});
  Layers.SetBitmapArea(Bitmap.BoundsRect());
  int copied = 0;
  Layers.BeginUpdate();
  for (int i = 0; i < from.Count(); ++i) {
    const TCustomLayer* l = from.Items(i);
    if (const auto* t = dynamic_cast<const TTextLayer*>(l)) {
      CopyTextLayer(*t, Layers, wr, hr);
      ++copied;
    } else if (const auto* p = dynamic_cast<const TPicturesLayer*>(l)) {
      CopyPictureLayer(*p, Layers, wr, hr);
      ++copied;
    }
  }
  Layers.EndUpdate();
  return copied;
}

// --- the render ------------------------------------------------------------------------------------

void PrepareFinalPhoto(const TFinalImageSource& source, TBitmap32& out) {
  out.Delete();
  if (!source.OriginalBitmap) return;
  const TBitmap32& photo = *source.OriginalBitmap;
  if (source.EditorFirstShow) {
    out = photo;
    return;
  }
  TBitmap32 turned;
  int refW = source.OriginalNoCropBitmap ? source.OriginalNoCropBitmap->Width() : 0;
  int refH = source.OriginalNoCropBitmap ? source.OriginalNoCropBitmap->Height() : 0;
  switch (source.RotateAngle) {
    case 90:
      photo.Rotate90(turned);
      std::swap(refW, refH);
      break;
    case 180: photo.Rotate180(turned); break;
    case 270:
      photo.Rotate270(turned);
      std::swap(refW, refH);
      break;
    default: turned = photo; break;
  }
  // The crop rectangle in fractions of the turned preview-size photo; with no
  // such photo to measure it against the whole picture is kept.
  TFloatRect fractions{0, 0, 1, 1};
  if (refW > 0 && refH > 0) {
    const TFloatRect& l = source.EditorLocation;
    fractions = TFloatRect{l.Left / refW, l.Top / refH, l.Right / refW, l.Bottom / refH};
  }
  CropToFraction32(out, turned, fractions);
  if (source.EditorB != 0 || source.EditorC != 0 || source.EditorS != 0)
    AdjustBCS32(&out, source.EditorB, source.EditorC, source.EditorS);
}

TFinalImageResult SaveFinalBitmap(TEffectsManager& effects, const TFinalImageSource& source,
                                  const std::string& saveTo, TFinalImage& image) {
  TFinalImageResult result;
  image.Clear();
  if (!effects.TryBeginSave()) {
    result.Error = uitext::main::kSaveInProgress;
    return result;
  }
  TSaveGuard guard(effects);
  if (!source.OriginalBitmap || source.OriginalBitmap->Empty()) {
    result.Error = uitext::main::kNothingToSave;
    return result;
  }
  // A file that cannot be written is refused before the render.
  if (!saveTo.empty()) {
    if (WriteFormatForFileName(saveTo) == PictureFormat::Unknown) {
      result.Error = uitext::FormatText(uitext::files::kSaveFailed, saveTo) + "\n" + uitext::files::kUnknownExtension;
      return result;
    }
    result.Write = CheckOutputPath(saveTo);
    if (!result.Write.Ok()) {
      result.Error =
          uitext::FormatText(uitext::files::kSaveFailed, saveTo) + "\n" + uitext::files::WriteReason(result.Write.Kind);
      return result;
    }
  }
  TBitmap32 work;
  PrepareFinalPhoto(source, work);
  TRenderContext context;
  context.PreviewWidth = source.PreviewWidth;
  context.Status = &result.Render;
  effects.OnPaint(work, context);
  // A frame that cannot be read fails the render (what is wrong with an
  // effect only leaves that effect's part undone, as on the preview).
  for (const TRenderFailure& f : result.Render.Failures()) {
    if (f.Effect.empty()) {
      result.Error = f.Reason;
      return result;
    }
  }
  work.ResetClipRect();
  image.Bitmap = std::move(work);
  if (source.PreviewLayers) image.CopyLayers(*source.PreviewLayers, source.PreviewWidth, source.PreviewHeight);
  if (saveTo.empty()) {
    result.Ok = true;
    return result;
  }
  image.FlattenLayers();
  TBitmap32 out = std::move(image.Bitmap);
  image.Clear();
  const TStatus saved = SaveBitmap32ToFile(&out, saveTo, -1);
  result.Ok = saved.Ok();
  result.Write = saved.Write();
  if (!result.Ok)
    result.Error =
        uitext::FormatText(uitext::files::kSaveFailed, saveTo) + "\n" + uitext::files::WriteReason(result.Write.Kind);
  return result;
}

}  // namespace vx
