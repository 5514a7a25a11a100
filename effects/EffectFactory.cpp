/*
 * Maps an effect kind to the function that creates its object and the function that returns its
 * descriptor. The kind value indexes the table directly, so creation and descriptor lookup first
 * pass it through ValidKind. The conversions between kinds and texts go through the descriptors
 * and hold no names of their own.
 */
#include "effects/EffectFactory.h"

// Effect classes: one include per header of effect classes.
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/ColorCorrection.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "effects/kinds/MaskLight.h"
#include "effects/kinds/ShadowCorrection.h"

namespace vx {

namespace {

// Plain function pointers let the table be a compile-time constant; building it creates no effect
// and calls no Describe.
struct TKindEntry {
  std::unique_ptr<TImageEffect> (*Create)();
  const TEffectDescriptor& (*Describe)();
};

// T must derive from TImageEffect, be default-constructible and have a static Describe. The lambda
// captures nothing, which is what lets it convert to a function pointer.
template <class T>
constexpr TKindEntry Kind() {
  return {[]() -> std::unique_ptr<TImageEffect> { return std::make_unique<T>(); }, &T::Describe};
}

// THE table of effect classes, one line per kind, in kind order.  Each class
// describes itself beside its code (tag, class name, caption, flags and
// parameter rows); a new kind is its file and one line here.
constexpr TKindEntry kKinds[kEffTypeCount] = {
    /*  0 */ Kind<TAutoLevelsEffect>(),
    /*  1 */ Kind<TBCSEffect>(),
    /*  2 */ Kind<THSLEffect>(),
    /*  3 */ Kind<TMosaicEffect>(),
    /*  4 */ Kind<TVignetteEffect>(),
    /*  5 */ Kind<TOldPhotoEffect>(),
    /*  6 */ Kind<TGrayScaleEffect>(),
    /*  7 */ Kind<TNegativeEffect>(),
    /*  8 */ Kind<TEmbossEffect>(),
    /*  9 */ Kind<TMonochromeEffect>(),
    /* 10 */ Kind<TFlipHEffect>(),
    /* 11 */ Kind<TFlipVEffect>(),
    /* 12 */ Kind<TPixelizedEffect>(),
    /* 13 */ Kind<TLightnessEffect>(),
    /* 14 */ Kind<TDarknessEffect>(),
    /* 15 */ Kind<TJitterEffect>(),
    /* 16 */ Kind<TRotateChannelEffect>(),
    /* 17 */ Kind<TShadowCorrectionEffect>(),
    /* 18 */ Kind<TNewCoolMaskEffect>(),
    /* 19 */ Kind<TBlurEffect>(),
    /* 20 */ Kind<TNoiseEffect>(),
    /* 21 */ Kind<TCurvesEffect>(),
    /* 22 */ Kind<TLevelsEffect>(),
    /* 23 */ Kind<TDLLCorrectionR_Effect>(),
    /* 24 */ Kind<TPhotoNoise_Effect>(),
    /* 25 */ Kind<TSharpen_Effect>(),
    /* 26 */ Kind<TNewCoolLight_Effect>(),
    /* 27 */ Kind<TColorize_Effect>(),
    /* 28 */ Kind<THighPass_Effect>(),
    /* 29 */ Kind<TToning_Effect>(),
    /* 30 */ Kind<TTexturize_Effect>(),
};

// The enum's underlying type is unsigned, so only the upper bound needs testing.
TEffTypes ValidKind(TEffTypes kind) { return int(kind) < kEffTypeCount ? kind : eftAutoLevelsEffect; }

}  // namespace

const TEffectDescriptor& KindDescriptor(TEffTypes kind) { return kKinds[ValidKind(kind)].Describe(); }

std::unique_ptr<TImageEffect> CreateEffect(TEffTypes kind) {
  const TEffTypes k = ValidKind(kind);
  std::unique_ptr<TImageEffect> e = kKinds[k].Create ? kKinds[k].Create() : std::make_unique<TPlainEffect>(k);
  // Stamped after construction with the checked kind, so a request for 200 yields an effect marked
  // 0, in step with the class created.
  e->EFType = k;
  return e;
}

// Tests the bound itself instead of using ValidKind, which would map 200 to kind 0 and report it
// as registered.
bool EffectKindRegistered(TEffTypes kind) { return int(kind) < kEffTypeCount && kKinds[kind].Create != nullptr; }

// Matches the tag exactly, including letter case. Unknown text gives kind 0, so a caller cannot
// tell it from that kind's real tag.
TEffTypes StrToEffType(const std::string& text) {
  for (int i = 0; i < kEffTypeCount; ++i)
    if (text == KindDescriptor(TEffTypes(i)).Tag) return TEffTypes(i);
  return eftAutoLevelsEffect;
}

// Inverse of StrToEffType for kinds in the table, as long as their tags differ; a value outside it
// gives kind 0's tag.
std::string EffTypeToStr(TEffTypes kind) { return KindDescriptor(kind).Tag; }
std::string EffTypeCaption(TEffTypes kind) { return KindDescriptor(kind).Caption; }
std::string EffTypeClassName(TEffTypes kind) { return KindDescriptor(kind).ClassName; }

}  // namespace vx
