/*
 * Lays a picture from disk over a photo in two ways, and holds the texture path helpers both use.
 * Reading a preset turns the stored path into a usable one or marks it as refused; painting then
 * checks the file before loading it, and a failed check ends the paint with the photo untouched.
 * The mask effect resamples its picture into a sheet of the photo's size and combines the two
 * pixel by pixel through lookup tables. The light effect prepares its texture (mirror, resize,
 * saturation, spot), draws it on a black layer and screens that layer over the photo.
 */
#include "effects/kinds/MaskLight.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "effects/AppUtils.h"
#include "effects/LayerBlend.h"
#include "effects/PictureCache.h"
#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

// ---- texture files ------------------------------------------------------------

std::string ReadTexturePath(const TProjectFile& XML, TElementDocXML* el, const std::string& key,
                            const std::string& defaultValue, const std::string& marker, std::string& rejected) {
  // Cleared before any return, so a refusal from an earlier read cannot block the path read now.
  rejected.clear();
  std::string stored = XML.ReadString(el, key, defaultValue);
  // An empty path is not a refusal: `rejected` stays empty and the paint methods return early
  // without reporting anything.
  if (stored.empty()) return stored;
  std::string rebuilt = RebuildTexturePath(stored, marker);
  if (rebuilt.empty()) {
    rejected = stored;
    return stored;
  }
  return rebuilt;
}

bool RequireTextureFile(const std::string& path, const std::string& rejected, const TRenderContext& context,
                        const std::string& effect) {
  // The error_code overload makes a path that cannot be queried count as missing instead of
  // throwing out of the render. A refused path fails even if a file exists there, because the
  // comparison comes first and skips the disk test.
  std::error_code ec;
  const bool ok = !(!rejected.empty() && path == rejected) && std::filesystem::is_regular_file(path, ec);
  if (!ok) context.Report(effect, std::string(uitext::main::kFileNotFound) + " " + path);
  return ok;
}

// ---- kind 18 ------------------------------------------------------------------

namespace {

// Colour of the mask combination per channel, index (F << 8) | B, for the
// combinations 0 (add), 1 (soft light) and 2 (screen).
struct MaskTables {
  // For F = 200 and B = 100 the index is 200 * 256 + 100 = 51300. The add table holds 255 there
  // (300 capped), the screen table 221 (255 - 155 * 55 / 255 = 221.57, truncated).
  uint8_t t[3][65536];
};

// Built on first use and kept for the life of the program; initialisation of a function's static
// is thread-safe, so concurrent renders can share the tables. They live on the heap because
// 196,608 bytes is a lot for a stack frame.
const MaskTables& MaskLuts() {
  static const std::unique_ptr<MaskTables> tables = [] {
    auto m = std::make_unique<MaskTables>();
    for (int f = 0; f < 256; ++f)
      for (int b = 0; b < 256; ++b) {
        size_t i = size_t(f << 8 | b);
        m->t[0][i] = uint8_t(std::min(f + b, 255));
        m->t[1][i] = SoftLightChannel(uint8_t(f), uint8_t(b));
        m->t[2][i] = ClampByte(Trunc(255.0 - double((255 - b) * (255 - f)) / 255.0));
      }
    return m;
  }();
  return *tables;
}

}  // namespace

TNewCoolMaskEffect::TNewCoolMaskEffect() { SetConstructorValues(); }

namespace {
// Named arrays because the marker is a template argument of TexturePathParam, and a string literal
// cannot be passed there directly.
constexpr char kNewMaskMarker[] = "Data\\Textures\\NewMask\\";
constexpr char kSunlightMarker[] = "Data\\Textures\\Sunlight\\";
}  // namespace

// "InsideMaskEffectIndex": 0 add, 1 soft light, 2 screen, other white;
// "FitImageTypeH" / "V": 0 left (top), 1 right (bottom), other centre.
const TEffectDescriptor& TNewCoolMaskEffect::Describe() {
  using T = TNewCoolMaskEffect;
  static const TEffectDescriptor d = [] {
    // Initial values and read defaults differ on purpose of the table: a new effect starts with
    // combination 2, while a preset without the key reads 11, which matches no case and so
    // combines as white.
    TEffectDescriptor k = DescribeKind(
        eftNewCoolMaskEffect, "TNewCoolMaskEffect",
        {TexturePathParam<&T::EffImage, &T::rejected_, kNewMaskMarker>(),
         Param<&T::InsideMaskEffectIndex>("InsideMaskEffectIndex", 2, 11),
         Param<&T::FillImage>("FillImage", true, true), Param<&T::FitImageTypeH>("FitImageTypeH", 1, 0, {0, 2}),
         Param<&T::FitImageTypeV>("FitImageTypeV", 1, 1, {0, 2})});
    k.ShowBlendMode = false;
    return k;
  }();
  return d;
}

void TNewCoolMaskEffect::Init(const TPoint&) {}

// The single-pixel form of CombineMaskPixels. The formulas here and in MaskLuts describe the same
// combinations, so a change to one must be made in the other.
void TNewCoolMaskEffect::PixelCombileEx(TColor32 F, TColor32& B, uint32_t M) const {
  TColor32 c;
  switch (InsideMaskEffectIndex) {
    case 0: c = ColorAdd(F, B); break;
    case 1:
      c = Color32(SoftLightChannel(RedComponent(F), RedComponent(B)), SoftLightChannel(GreenComponent(F), GreenComponent(B)),
                  SoftLightChannel(BlueComponent(F), BlueComponent(B)));
      break;
    case 2: {
      auto screen = [](int f, int b) { return ClampByte(Trunc(255.0 - double((255 - b) * (255 - f)) / 255.0)); };
      c = Color32(screen(RedComponent(F), RedComponent(B)), screen(GreenComponent(F), GreenComponent(B)),
                  screen(BlueComponent(F), BlueComponent(B)));
      break;
    }
    default: c = 0x00FFFFFFu; break;
  }
  // The combined colour takes over the mask's alpha, so a transparent mask pixel has no weight
  // whatever colour was computed.
  B = BlendRegEx(SetAlpha(c, AlphaComponent(F)), B, M);
}

TRect TNewCoolMaskEffect::TargetRect(int w, int h, int pw, int ph) const {
  const TRect photo{0, 0, w, h};
  if (FillImage) return CenterRectToAspect(photo, pw, ph);
  return FitRectToAspect(photo, pw, ph, FitImageTypeV, FitImageTypeH);
}

void CombineMaskPixels(TBitmap32& photo, const TBitmap32& mask, const TRect& area, int index, uint32_t m) {
  // Mask and photo are read at the same x and y, so the mask must already be in photo coordinates.
  // Clipping to both bitmaps keeps the row pointers below within their rows.
  const TRect r = IntersectRect(IntersectRect(area, photo.BoundsRect()), mask.BoundsRect());
  if (r.IsEmpty()) return;
  m = std::min<uint32_t>(m, 255);
  // Fetched before the rows are split, so the bands only read finished tables; each band writes
  // its own rows of the photo.
  const MaskTables& luts = MaskLuts();
  const uint8_t* lut = (index >= 0 && index <= 2) ? luts.t[index] : nullptr;
  ForEachRowBand(r.Top, r.Bottom, int64_t(r.Width()) * 4, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const TColor32* f = mask.ScanLine(y);
      TColor32* d = photo.ScanLine(y);
      for (int x = r.Left; x < r.Right; ++x) {
        const TColor32 F = f[x], B = d[x];
        // Mask alpha 128 with m = 128 gives a = 64. With screen, F = 200 and B = 100, the channel
        // becomes (221 * 64 + 100 * 191) / 255, rounded to 130.
        const uint32_t a = Div255Round(AlphaComponent(F) * m);
        if (a == 0) continue;
        const uint32_t ia = 255 - a;
        const uint32_t br = RedComponent(B), bg = GreenComponent(B), bb = BlueComponent(B);
        uint32_t cr = 255, cg = 255, cb = 255;
        if (lut) {
          cr = lut[uint32_t(RedComponent(F)) << 8 | br];
          cg = lut[uint32_t(GreenComponent(F)) << 8 | bg];
          cb = lut[uint32_t(BlueComponent(F)) << 8 | bb];
        }
        const uint32_t rr = Div255Round(cr * a + br * ia);
        const uint32_t rg = Div255Round(cg * a + bg * ia);
        const uint32_t rb = Div255Round(cb * a + bb * ia);
        const uint32_t al = Div255Round(255 * a + AlphaComponent(B) * ia);
        d[x] = (al << 24) | (rr << 16) | (rg << 8) | rb;
      }
    }
  });
}

void TNewCoolMaskEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  if (EffImage.empty()) return;
  if (!RequireTextureFile(EffImage, rejected_, Context, Name)) return;
  TBitmap32 pic;
  Context.ReadPicture(Name, EffImage, pic);  // an unreadable picture loads empty and covers nothing
  pic.DrawMode = TDrawMode::dmCustom;
  Bitmap.DrawMode = TDrawMode::dmOpaque;
  const int w = Bitmap.Width(), h = Bitmap.Height();
  if (!pic.Empty() && w > 0 && h > 0) {
    const TRect target = TargetRect(w, h, pic.Width(), pic.Height());
    const TRect area = IntersectRect(target, Bitmap.ClipRect());
    if (!area.IsEmpty()) {
      // The picture stretched into the target rectangle exactly as the
      // custom draw would resample it, then combined row by row.
      TBitmap32 stretched(w, h);
      TDrawSettings s = DrawSettingsOf(pic);
      // Opaque mode carries the picture's own alpha into the sheet, where CombineMaskPixels needs
      // it as the weight; blending here would apply that alpha too early.
      s.Mode = TDrawMode::dmOpaque;
      s.OnPixelCombine = nullptr;
      StretchTransfer(stretched, target, area, pic, pic.BoundsRect(), s);
      // The clamp must precede the cast: a negative strength would turn into a huge unsigned
      // number and be capped to full strength.
      CombineMaskPixels(Bitmap, stretched, area, InsideMaskEffectIndex, uint32_t(std::clamp(MasterAlpha, 0, 255)));
    }
  }
  // Makes the whole bitmap opaque, also outside the clip rectangle and when the picture loaded
  // empty.
  TColor32* p = Bitmap.Bits();
  for (size_t i = 0, n = Bitmap.PixelCount(); i < n; ++i) p[i] |= 0xFF000000u;
}

// ---- kind 26 ------------------------------------------------------------------

TNewCoolLight_Effect::TNewCoolLight_Effect() { SetConstructorValues(); }

const TEffectDescriptor& TNewCoolLight_Effect::Describe() {
  using T = TNewCoolLight_Effect;
  static const TEffectDescriptor d = [] {
    // The shared row starts with an empty path; this kind replaces that with a default texture,
    // and replaces the writer as well.
    TEffectParam image = TexturePathParam<&T::EffImage, &T::rejected_, kSunlightMarker>();
    image.Initial = std::string("Data/Textures/Sunlight/Horizontal/32.jpg");
    image.InitialInProgramFolder = true;
    // A refused stored path is written back as read, never embedded.
    image.Write = [](const TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
      const T& t = static_cast<const T&>(e);
      if (!t.rejected_.empty() && t.EffImage == t.rejected_)
        XML.WriteString(el, "EffImage", t.EffImage);
      else
        XML.WriteFile(el, "EffImage", t.EffImage);
    };
    TEffectDescriptor k = DescribeKind(
        eftNewCoolLight_Effect, "TNewCoolLight_Effect",
        {std::move(image), Param<&T::FillImage>("FillImage", true, true),
         Param<&T::FitImageTypeH>("FitImageTypeH", 1, 0, {0, 2}), Param<&T::FitImageTypeV>("FitImageTypeV", 1, 1, {0, 2}),
         Param<&T::MaskZoom>("MaskZoom", 100, 100, {100, 170}),
         Param<&T::UseSecure>("UseSecure", false, false), Param<&T::SecureX>("SecureX", 50, 50, {0, 100}),
         Param<&T::SecureY>("SecureY", 50, 50, {0, 100}), Param<&T::SecureSize>("SecureSize", 50, 50, {0, 100}),
         Param<&T::MaskSaturation>("MaskSaturation", 50, 50)});
    k.ShowBlendMode = false;
    return k;
  }();
  return d;
}

void TNewCoolLight_Effect::Clear() {
  // The rows come first because the initial value of EffImage is the default texture, which the
  // next line then removes.
  for (const TEffectParam& p : Describe().Params) p.SetInitial(*this);
  EffImage.clear();
  rejected_.clear();
  FlipH = false;
  FlipV = false;
}

void TNewCoolLight_Effect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  // The cast gives null for an effect of another kind, and the mirror switches then keep their
  // values.
  if (auto* s = dynamic_cast<const TNewCoolLight_Effect*>(Effect)) {
    FlipH = s->FlipH;
    FlipV = s->FlipV;
  }
}

void TNewCoolLight_Effect::Init(const TPoint&) {}

// For 12000 x 8000 the root gives 118, which fits (14160 x 9440) while 119 does not, so a MaskZoom
// of 170 renders at 118. Both sides must be above 0: with a zero side every zoom would fit and the
// upward search would find no bound.
int TNewCoolLight_Effect::FrameZoom(int W, int H) const {
  // The largest zoom whose frame holds at most kMaxFramePixels: from the
  // square root, then stepped to the exact bound of the frame test.
  const auto fits = [&](int z) {
    return double(W) * z / 100.0 * (double(H) * z / 100.0) <= double(kMaxFramePixels);
  };
  int top = int(std::min(1e9, 100.0 * std::sqrt(double(kMaxFramePixels) / (double(W) * double(H)))));
  while (top > 1 && !fits(top)) --top;
  while (fits(top + 1)) ++top;
  return std::clamp(MaskZoom, 1, std::max(1, top));
}

void TNewCoolLight_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  if (EffImage.empty()) return;
  if (!RequireTextureFile(EffImage, rejected_, Context, Name)) return;
  const int W = Bitmap.Width(), H = Bitmap.Height();
  if (W <= 0 || H <= 0) return;
  TBitmap32 tex;
  Context.ReadPicture(Name, EffImage, tex);
  // Mirroring and saturation come before the spot is drawn, so neither moves the spot nor changes
  // its colours.
  if (!tex.Empty() && (FlipH || FlipV)) {
    tex.ResetClipRect();
    FlipBitmap32(tex, FlipH, FlipV);
  }
  const int zoom = FrameZoom(W, H);
  const int zw = RoundHalfEven(double(W) * zoom / 100.0);
  const int zh = RoundHalfEven(double(H) * zoom / 100.0);
  if (!tex.Empty()) ResizeBitmap32(&tex, zw, zh, true);
  if (MaskSaturation != 0 && !tex.Empty()) AdjustBCS32(&tex, 0, 0, MaskSaturation);
  // Centres the frame on the photo: W = 1000 at zoom 150 gives zw = 1500 and a frame from -250 to
  // 1250. The halves are whole numbers, so with an odd difference the frame is one pixel off zw.
  const TRect frame{-((zw - W) / 2), -((zh - H) / 2), (zw - W) / 2 + W, (zh - H) / 2 + H};
  tex.DrawMode = TDrawMode::dmBlend;
  Bitmap.DrawMode = TDrawMode::dmBlend;
  // Taken after the resize, since the spot's percentages refer to the resized texture.
  const int tw = tex.Width(), th = tex.Height();
  if (UseSecure && !tex.Empty()) {
    TBitmap32 spot;
    Context.ReadPicture(Name, Context.Loader().ProgramFile("Data\\Mask.png"), spot);
    if (!spot.Empty()) {
      // Spot values far outside any picture are held to a range that keeps
      // the rectangle's arithmetic inside int.
      constexpr int kLim = 1 << 24;
      // For a 1500 x 1000 texture with all three values at 50, s is 500, left is 750 - 250 = 500
      // and top is 500 - 250 = 250.
      const int s = std::clamp(RoundHalfEven(double(std::min(tw, th)) / 100.0 * SecureSize), 0, kLim);
      const int left = std::clamp(RoundHalfEven(double(tw) / 100.0 * SecureX - s / 2), -kLim, kLim);
      const int top = std::clamp(RoundHalfEven(double(th) / 100.0 * SecureY - s / 2), -kLim, kLim);
      spot.DrawMode = TDrawMode::dmBlend;
      spot.MasterAlpha = 255;
      tex.Draw(TRect{left, top, left + s, top + s}, spot.BoundsRect(), spot);
    }
  }
  const TRect dest = FillImage ? frame : FitRectToAspect(frame, tw, th, FitImageTypeV, FitImageTypeH);
  tex.MasterAlpha = 255;
  tex.ResetClipRect();
  // Must follow the spot, whose blending may alter alpha; with full alpha the texture replaces the
  // black of the layer instead of mixing with it.
  tex.ResetAlpha(255);
  TBitmap32 layer(W, H);
  // Black is neutral for screen (255 - (255 - b) * 255 / 255 = b), so the photo keeps its colours
  // where the texture does not reach, or everywhere if it loaded empty.
  layer.Clear(clBlack32);
  if (!tex.Empty()) layer.Draw(dest, tex.BoundsRect(), tex);
  // Passes a fixed 255; unlike the mask effect, this method does not read the effect's own
  // MasterAlpha.
  MergeLayerInto(Bitmap, layer, ielScreen, 255);
}

}  // namespace vx
