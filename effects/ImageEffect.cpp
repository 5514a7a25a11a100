#include "effects/ImageEffect.h"

#include <cmath>
#include <vector>

#include "effects/EffectFactory.h"
#include "effects/UiText.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

namespace {

static_assert(uitext::effects::kCount == kEffTypeCount);

int KindIndex(TEffTypes k) { return int(k) < kEffTypeCount ? int(k) : 0; }

bool IsCommonKey(const std::string& name) {
  return SameTextAscii(name, "E") || SameTextAscii(name, "MasterAlpha") || SameTextAscii(name, "BlendingMode");
}

}  // namespace

bool EffTypeDefaultEnabled(TEffTypes kind) {
  int k = KindIndex(kind);
  return !(k == 0 || (k >= 2 && k <= 16));
}

// ---------------------------------------------------------------------------
// TImageEffect

void TImageEffect::CopyFrom(const TImageEffect* Effect) {
  if (!Effect) {
    Enabled = false;
    return;
  }
  Enabled = Effect->Enabled;
  Name = Effect->Name;
  EFType = Effect->EFType;
  MasterAlpha = Effect->MasterAlpha;
  BlendingMode = Effect->BlendingMode;
  ShowBlendMode = Effect->ShowBlendMode;
  const TEffectDescriptor& d = Descriptor();
  if (Effect == this || &Effect->Descriptor() != &d) return;
  for (const TEffectParam& p : d.Params) p.CopyField(*this, *Effect);
}

std::unique_ptr<TImageEffect> TImageEffect::Clone() const {
  std::unique_ptr<TImageEffect> copy = CreateEffect(EFType);
  copy->CopyFrom(this);
  return copy;
}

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
  for (const TEffectParam& p : d.Params) p.SetInitial(*this);
}

void TImageEffect::SetMasterAlphaPersent(double ValPersent) {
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
  Enabled = XML.ReadBoolean(el, "E", EffTypeDefaultEnabled(EFType));
  MasterAlpha = XML.ReadInt32(el, "MasterAlpha", 255);
  BlendingMode = XML.ReadInt32(el, "BlendingMode", 0);
  return el;
}

// ---------------------------------------------------------------------------
// TPlainEffect

TPlainEffect::TPlainEffect(TEffTypes kind) {
  EFType = TEffTypes(KindIndex(kind));
  Name = EffTypeCaption(EFType);
  ShowBlendMode = EFType != eftNewCoolMaskEffect;
}

const TEffectDescriptor& TPlainEffect::Descriptor() const {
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
  kept_.Clear();
  if (!el) return;
  bool seenE = false, seenAlpha = false, seenBlend = false;
  for (const auto& c : el->Elements()) {
    // The first match of a common key is what the readers took; it is
    // written again from the fields.
    if (IsCommonKey(c->Name)) {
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
  return RoundHalfEven(double(bitmapWidth) / double(previewWidth) * double(L));
}


// ---------------------------------------------------------------------------
// Shared pixel routines

uint8_t SoftLightChannel(uint8_t blend, uint8_t base) {
  const double c = blend / 255.0;
  const double d = base / 255.0;
  double e;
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
  return uint8_t(b >= 128 ? 255 - (((255 - k) * (255 - b)) >> 7) : (b * k) >> 7);
}
}  // namespace

TColor32 OverlayPixel(TColor32 color, TColor32 pixel) {
  return Color32(OverlayChannel(RedComponent(color), RedComponent(pixel)),
                 OverlayChannel(GreenComponent(color), GreenComponent(pixel)),
                 OverlayChannel(BlueComponent(color), BlueComponent(pixel)), AlphaComponent(pixel));
}

std::string SharpenBitmap24(TIEBitmap& Bitmap, double Alpha) {
  if (Bitmap.Width() < 3 || Bitmap.Height() < 3) return "Bitmap must be at least 3x3";
  if (!(Alpha > 1 && Alpha < 6)) return "Alpha must be >1 and <6";
  const int64_t A = RoundHalfEven64(Alpha * 65536);
  const int64_t G = RoundHalfEven64((Alpha - 1) / 5 * 65536);
  const int w = Bitmap.Width(), h = Bitmap.Height(), bpp = Bitmap.BytesPerPixel();
  const size_t rowBytes = Bitmap.RowBytes();
  std::vector<uint8_t> out(rowBytes * size_t(h));
  ForEachRowBand(0, h, int64_t(w) * 4, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      const uint8_t* cur = Bitmap.ScanLine(y);
      uint8_t* dst = out.data() + size_t(y) * rowBytes;
      if (y == 0 || y == h - 1) {
        std::memcpy(dst, cur, rowBytes);
        continue;
      }
      const uint8_t* up = Bitmap.ScanLine(y - 1);
      const uint8_t* down = Bitmap.ScanLine(y + 1);
      std::memcpy(dst, cur, size_t(bpp));
      std::memcpy(dst + size_t(w - 1) * bpp, cur + size_t(w - 1) * bpp, size_t(bpp));
      for (size_t i = size_t(bpp); i < size_t(w - 1) * bpp; ++i) {
        const int64_t centre = cur[i];
        const int64_t s = centre + up[i] + down[i] + cur[i - bpp] + cur[i + bpp];
        const int64_t v = ((centre * A + 32767) >> 16) - ((s * G + 32767) >> 16);
        dst[i] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    }
  });
  for (int y = 0; y < h; ++y) std::memcpy(Bitmap.ScanLine(y), out.data() + size_t(y) * rowBytes, rowBytes);
  return {};
}

}  // namespace vx
