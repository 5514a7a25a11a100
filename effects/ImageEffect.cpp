/*
 * Implements what effects have in common: copying, default values and project-file keys, all
 * driven by the parameter list of the effect's descriptor. A plain effect has no parameters of its
 * own; it paints nothing and carries its unrecognised file elements from load to save. The rest
 * are pixel helpers: length scaling, soft light and overlay blending, and a sharpen that splits
 * the image into row bands.
 */
#include "effects/ImageEffect.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/EffectFactory.h"
#include "effects/UiText.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

namespace {

// Stops the build when one count changes without the other.
static_assert(uitext::effects::kCount == kEffTypeCount);

int KindIndex(TEffTypes k) { return int(k) < kEffTypeCount ? int(k) : 0; }

bool IsCommonKey(const std::string& name) {
  return SameTextAscii(name, "E") || SameTextAscii(name, "MasterAlpha") || SameTextAscii(name, "BlendingMode");
}

}  // namespace

bool EffTypeDefaultEnabled(TEffTypes kind) {
  int k = KindIndex(kind);
  // Kind 0 and kinds 2 to 16 start disabled; kind 1 and those from 17 on start enabled.
  return !(k == 0 || (k >= 2 && k <= 16));
}

// ---------------------------------------------------------------------------
// TImageEffect

void TImageEffect::CopyFrom(const TImageEffect* Effect) {
  if (!Effect) {
    // A null source switches the effect off and leaves its other fields alone.
    Enabled = false;
    return;
  }
  Enabled = Effect->Enabled;
  Name = Effect->Name;
  EFType = Effect->EFType;
  MasterAlpha = Effect->MasterAlpha;
  BlendingMode = Effect->BlendingMode;
  ShowBlendMode = Effect->ShowBlendMode;
  // Fetched after EFType is copied, because a plain effect picks its descriptor by EFType.
  const TEffectDescriptor& d = Descriptor();
  // Descriptors are compared by address. The field copiers work on both objects, so they run when
  // both share one parameter list; otherwise just the common fields above are taken over.
  if (Effect == this || &Effect->Descriptor() != &d) return;
  for (const TEffectParam& p : d.Params) p.CopyField(*this, *Effect);
}

std::unique_ptr<TImageEffect> TImageEffect::Clone() const {
  std::unique_ptr<TImageEffect> copy = CreateEffect(EFType);
  copy->CopyFrom(this);
  return copy;
}

int TImageEffect::StripReach(const TPoint&, const TRenderContext&) const { return -1; }

void TImageEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  for (const TEffectParam& p : Descriptor().Params) p.SaveKeys(*this, XML, el);
}

void TImageEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  for (const TEffectParam& p : Descriptor().Params) p.LoadKeys(*this, XML, el);
}

void TImageEffect::SetConstructorValues() {
  const TEffectDescriptor& d = Descriptor();
  EFType = d.Kind;
  Name = d.Caption;
  ShowBlendMode = d.ShowBlendMode;
  MasterAlpha = d.MasterAlpha;
  // Parameters take their initial values from the descriptor; Enabled and BlendingMode are not set
  // here.
  for (const TEffectParam& p : d.Params) p.SetInitial(*this);
}

void TImageEffect::SetMasterAlphaPersent(double ValPersent) {
  // 50 percent gives 127.5, rounded to 128. Anything above 100, and not a number, gives 255.
  MasterAlpha = ValPersent <= 100 ? RoundHalfEven(ValPersent / 100 * 255) : 255;
}

TElementDocXML* TImageEffect::SaveCommonKeys(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = XML.AddElementXML(ClassName(), RootElement);
  XML.WriteBoolean(el, "E", Enabled);
  XML.WriteInteger(el, "MasterAlpha", MasterAlpha);
  XML.WriteInteger(el, "BlendingMode", BlendingMode);
  return el;
}

TElementDocXML* TImageEffect::LoadCommonKeys(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = RootElement ? XML.GetElementXML(ClassName(), RootElement) : nullptr;
  // The fallback depends on the kind, so EFType must be set before loading.
  Enabled = XML.ReadBoolean(el, "E", EffTypeDefaultEnabled(EFType));
  MasterAlpha = XML.ReadInt32(el, "MasterAlpha", 255);
  BlendingMode = XML.ReadInt32(el, "BlendingMode", 0);
  return el;
}

// ---------------------------------------------------------------------------
// TPlainEffect

TPlainEffect::TPlainEffect(TEffTypes kind) {
  // Folding the kind into the table's range here keeps the index in Descriptor valid.
  EFType = TEffTypes(KindIndex(kind));
  Name = EffTypeCaption(EFType);
  ShowBlendMode = EFType != eftNewCoolMaskEffect;
}

const TEffectDescriptor& TPlainEffect::Descriptor() const {
  // Built once on first use and never changed, so each kind has one descriptor at a fixed address,
  // as the comparison in TImageEffect::CopyFrom needs. Params is emptied because this class has no
  // fields for them.
  static const auto table = [] {
    std::vector<TEffectDescriptor> t;
    for (int k = 0; k < kEffTypeCount; ++k) {
      TEffectDescriptor d = KindDescriptor(TEffTypes(k));
      d.Params.clear();
      d.ShowBlendMode = k != eftNewCoolMaskEffect;
      t.push_back(std::move(d));
    }
    return t;
  }();
  return table[size_t(EFType)];
}

void TPlainEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  // Copying from itself must be skipped, since clearing kept_ would destroy the elements about to
  // be copied.
  if (auto* src = dynamic_cast<const TPlainEffect*>(Effect); src && src != this) {
    kept_.Clear();
    for (const auto& c : src->kept_.Elements()) kept_.AddCopy(*c);
  }
}

void TPlainEffect::Init(const TPoint&) {}
void TPlainEffect::OnPaint32(TBitmap32&, const TRenderContext&) {}

void TPlainEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  for (const auto& c : kept_.Elements()) el->AddCopy(*c);
}

void TPlainEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  // Cleared before the null test, so loading without an element does not leave elements of an
  // earlier load.
  kept_.Clear();
  if (!el) return;
  bool seenE = false, seenAlpha = false, seenBlend = false;
  for (const auto& c : el->Elements()) {
    // The first match of a common key is what the readers took; it is
    // written again from the fields.
    if (IsCommonKey(c->Name)) {
      // Each common key is skipped once; a second "E" is kept like any unknown element and is
      // written back on save.
      bool& seen = SameTextAscii(c->Name, "E") ? seenE : SameTextAscii(c->Name, "MasterAlpha") ? seenAlpha : seenBlend;
      if (!seen) {
        seen = true;
        continue;
      }
    }
    kept_.AddCopy(*c);
  }
}

// ---------------------------------------------------------------------------
// Pixel lengths

double PixelLengthFactor(int bitmapWidth, int previewWidth) {
  if (previewWidth <= 0 || bitmapWidth == previewWidth) return 1.0;
  return double(bitmapWidth) / double(previewWidth);
}

int ScalePixelLength(int L, int bitmapWidth, int previewWidth) {
  if (previewWidth <= 0 || bitmapWidth == previewWidth) return L;
  // Bitmap width 3000 and preview width 1200 give 2.5, so a length of 10 becomes 25 and 5 becomes
  // 12 (12.5, half to even).
  return RoundHalfEven(double(bitmapWidth) / double(previewWidth) * double(L));
}


// ---------------------------------------------------------------------------
// Shared pixel routines

uint8_t SoftLightChannel(uint8_t blend, uint8_t base) {
  const double c = blend / 255.0;
  const double d = base / 255.0;
  double e;
  // Both formulas give d at c = 0.5, so the curve has no jump there. Blend 255 gives the square
  // root of the base and blend 0 its square: base 128 then falls to 64.
  if (c >= 0.5)
    e = std::sqrt(d) * (2 * c - 1) + 2 * d * (1 - c);
  else
    e = d * d * (1 - 2 * c) + 2 * c * d;
  return ClampByte(Trunc(e * 255));
}

TColor32 SoftLightPixel(TColor32 color, TColor32 pixel) {
  return Color32(SoftLightChannel(RedComponent(color), RedComponent(pixel)),
                 SoftLightChannel(GreenComponent(color), GreenComponent(pixel)),
                 SoftLightChannel(BlueComponent(color), BlueComponent(pixel)), AlphaComponent(pixel));
}

namespace {
inline uint8_t OverlayChannel(int k, int b) {
  // The shift divides by 128, not 127.5, so the dark branch peaks at 253 and the light one bottoms
  // out at 2; both fit a byte.
  return uint8_t(b >= 128 ? 255 - (((255 - k) * (255 - b)) >> 7) : (b * k) >> 7);
}
}  // namespace

TColor32 OverlayPixel(TColor32 color, TColor32 pixel) {
  return Color32(OverlayChannel(RedComponent(color), RedComponent(pixel)),
                 OverlayChannel(GreenComponent(color), GreenComponent(pixel)),
                 OverlayChannel(BlueComponent(color), BlueComponent(pixel)), AlphaComponent(pixel));
}

namespace {

// The sharpen weights of Alpha: the centre's and the cross's, in 16.16.
struct SharpenWeights {
  // A is Alpha and G is (Alpha - 1) / 5, so A - 5G is 1 and flat areas keep their level. With
  // Alpha 2, a centre of 110 among neighbours of 100 gives 220 - 102 = 118.
  int32_t A, G;
  explicit SharpenWeights(double Alpha)
      : A(int32_t(RoundHalfEven64(Alpha * 65536))), G(int32_t(RoundHalfEven64((Alpha - 1) / 5 * 65536))) {}
};

std::string SharpenRefusal(int w, int h, double Alpha) {
  if (w < 3 || h < 3) return "Bitmap must be at least 3x3";
  // Written as a negated range so that not a number is refused as well. The upper limit also keeps
  // the products in SharpenRow within 32 bits.
  if (!(Alpha > 1 && Alpha < 6)) return "Alpha must be >1 and <6";
  return {};
}

// One inner row of the sharpen: the first ch bytes of each of the pixels
// 1 .. w - 2 (pb bytes apart) from the row and its neighbours above and
// below; the other bytes of dst are left as they are.  With A < 6 * 65536
// and G < 65536 every product stays within 32 bits.
void SharpenRow(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* dst, int w, int pb, int ch,
                const SharpenWeights& k) {
  for (int x = 1; x < w - 1; ++x) {
    const size_t o = size_t(x) * size_t(pb);
    for (int c = 0; c < ch; ++c) {
      const size_t i = o + size_t(c);
      const int32_t centre = cur[i];
      const int32_t s = centre + up[i] + down[i] + cur[i - size_t(pb)] + cur[i + size_t(pb)];
      const int32_t v = ((centre * k.A + 32767) >> 16) - ((s * k.G + 32767) >> 16);
      dst[i] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

}  // namespace

TStatus SharpenBitmap24(TIEBitmap& Bitmap, double Alpha) {
  if (std::string refused = SharpenRefusal(Bitmap.Width(), Bitmap.Height(), Alpha); !refused.empty())
    return TStatus::Failure(std::move(refused));
  const SharpenWeights k(Alpha);
  const int w = Bitmap.Width(), h = Bitmap.Height(), bpp = Bitmap.BytesPerPixel();
  const size_t rowBytes = Bitmap.RowBytes();
  // Results go to a separate buffer, because neighbouring rows must still be read unsharpened; the
  // bitmap is overwritten after all bands finish.
  std::vector<uint8_t> out(rowBytes * size_t(h));
  ForEachRowBand(0, h, int64_t(w) * 4, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      const uint8_t* cur = Bitmap.ScanLine(y);
      uint8_t* dst = out.data() + size_t(y) * rowBytes;
      // Copying the whole row first keeps the outer pixels and any padding, which SharpenRow does
      // not write.
      std::memcpy(dst, cur, rowBytes);
      if (y == 0 || y == h - 1) continue;
      SharpenRow(Bitmap.ScanLine(y - 1), cur, Bitmap.ScanLine(y + 1), dst, w, bpp, bpp, k);
    }
  });
  for (int y = 0; y < h; ++y) std::memcpy(Bitmap.ScanLine(y), out.data() + size_t(y) * rowBytes, rowBytes);
  return {};
}

TStatus SharpenBitmap32(TBitmap32& Bitmap, double Alpha) {
  if (std::string refused = SharpenRefusal(Bitmap.Width(), Bitmap.Height(), Alpha); !refused.empty())
    return TStatus::Failure(std::move(refused));
  const SharpenWeights k(Alpha);
  const int w = Bitmap.Width(), h = Bitmap.Height();
  const size_t rowBytes = size_t(w) * 4;
  auto bytes = [&](int y) { return reinterpret_cast<uint8_t*>(Bitmap.ScanLine(y)); };
  // In place, band by band: a band keeps the rows it has not yet
  // overwritten in a copy of two rows; the rows next to a band that its
  // neighbours overwrite are copied for it before any band starts.
  const int bands = RowBandCount(h, int64_t(w) * 4);
  std::vector<uint8_t> edges(size_t(bands) * 2 * rowBytes);
  // Must split the rows exactly as ForEachCountedRowBand does, or a band would find the wrong
  // neighbour rows in edges. Ten rows in three bands start at 0, 3 and 6.
  auto bandStart = [&](int band) { return int(int64_t(h) * band / bands); };
  for (int band = 0; band < bands; ++band) {
    const int lo = bandStart(band), hi = bandStart(band + 1);
    // Slot 2 * band holds the row above the band and the next slot the row below it.
    if (lo > 0) std::memcpy(edges.data() + size_t(2 * band) * rowBytes, bytes(lo - 1), rowBytes);
    if (hi < h) std::memcpy(edges.data() + size_t(2 * band + 1) * rowBytes, bytes(hi), rowBytes);
  }
  ForEachCountedRowBand(0, h, bands, [&](int band, int lo, int hi) {
    std::vector<uint8_t> rows(2 * rowBytes);
    uint8_t* prev = rows.data();  // the row above, as it was
    uint8_t* cur = prev + rowBytes;
    if (lo > 0) std::memcpy(prev, edges.data() + size_t(2 * band) * rowBytes, rowBytes);
    for (int y = lo; y < hi; ++y) {
      uint8_t* row = bytes(y);
      // The row is saved before it is overwritten; the swap at the end of the loop makes it the
      // unsharpened prev of the next row.
      std::memcpy(cur, row, rowBytes);
      if (y > 0 && y < h - 1) {
        // Inside the band the next row is still untouched. After the band's last row it may
        // already be changed by another thread, so the saved copy is used.
        const uint8_t* down = y + 1 < hi ? bytes(y + 1) : edges.data() + size_t(2 * band + 1) * rowBytes;
        SharpenRow(prev, cur, down, row, w, 4, 3, k);
      }
      // Runs for the first and last row too, so the whole image ends opaque although those rows
      // are not sharpened.
      SetRowAlpha(Bitmap.ScanLine(y), w, 255);
      std::swap(prev, cur);
    }
  });
  return {};
}

}  // namespace vx
