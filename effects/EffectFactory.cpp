#include "effects/EffectFactory.h"

// Effect classes: one include per header of effect classes.
// (add your #include "effects/....h" line here)
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/ColorCorrection.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "effects/kinds/MaskLight.h"
#include "effects/kinds/ShadowCorrection.h"

namespace vx {

namespace {

using TEffectCreator = std::unique_ptr<TImageEffect> (*)();

template <class T>
std::unique_ptr<TImageEffect> Make() {
  return std::make_unique<T>();
}

// THE table of effect classes, one line per kind, in kind order.
//
// To register a class, replace the nullptr of its kind with Make<TYourClass>
// and add the include of its header above; touch no other line.  A kind left
// at nullptr is created as a TPlainEffect, which keeps the keys it was read
// with and renders nothing.  The class's constructor sets Name to
// EffTypeCaption(kind) (and ShowBlendMode false for kind 18); EFType is
// stamped here.
constexpr TEffectCreator kCreators[kEffTypeCount] = {
    /*  0 eftAutoLevelsEffect */ Make<TAutoLevelsEffect>,
    /*  1 eftBCSEffect */ Make<TBCSEffect>,
    /*  2 eftHSLEffect */ Make<THSLEffect>,
    /*  3 eftMosaicEffect */ Make<TMosaicEffect>,
    /*  4 eftVignetteEffect */ Make<TVignetteEffect>,
    /*  5 eftOldPhotoEffect */ Make<TOldPhotoEffect>,
    /*  6 eftGrayScaleEffect */ Make<TGrayScaleEffect>,
    /*  7 eftNegativeEffect */ Make<TNegativeEffect>,
    /*  8 eftEmbossEffect */ Make<TEmbossEffect>,
    /*  9 eftMonochromeEffect */ Make<TMonochromeEffect>,
    /* 10 eftFlipHEffect */ Make<TFlipHEffect>,
    /* 11 eftFlipVEfftct */ Make<TFlipVEffect>,
    /* 12 eftPixelizedEffect */ Make<TPixelizedEffect>,
    /* 13 eftLightnessEffect */ Make<TLightnessEffect>,
    /* 14 eftDarknessEffect */ Make<TDarknessEffect>,
    /* 15 eftJitterEffect */ Make<TJitterEffect>,
    /* 16 eftRotateChannelEffect */ Make<TRotateChannelEffect>,
    /* 17 eftShadowCorrectionEffect */ Make<TShadowCorrectionEffect>,
    /* 18 eftNewCoolMaskEffect */ Make<TNewCoolMaskEffect>,
    /* 19 eftBlurEffect */ Make<TBlurEffect>,
    /* 20 eftNoiseEffect */ Make<TNoiseEffect>,
    /* 21 eftCurvesEffect */ Make<TCurvesEffect>,
    /* 22 eftLevelsEffect */ Make<TLevelsEffect>,
    /* 23 eftDLLCorrectionR_Effect */ Make<TDLLCorrectionR_Effect>,
    /* 24 eftPhotoNoise_Effect */ Make<TPhotoNoise_Effect>,
    /* 25 eftSharpen_Effect */ Make<TSharpen_Effect>,
    /* 26 eftNewCoolLight_Effect */ Make<TNewCoolLight_Effect>,
    /* 27 eftColorize_Effect */ Make<TColorize_Effect>,
    /* 28 eftHighPass_Effect */ Make<THighPass_Effect>,
    /* 29 eftToning_Effect */ Make<TToning_Effect>,
    /* 30 eftTexturize_Effect */ Make<TTexturize_Effect>,
};

}  // namespace

std::unique_ptr<TImageEffect> CreateEffect(TEffTypes kind) {
  const TEffTypes k = int(kind) < kEffTypeCount ? kind : eftAutoLevelsEffect;
  std::unique_ptr<TImageEffect> e = kCreators[k] ? kCreators[k]() : std::make_unique<TPlainEffect>(k);
  e->EFType = k;
  return e;
}

bool EffectKindRegistered(TEffTypes kind) { return int(kind) < kEffTypeCount && kCreators[kind] != nullptr; }

}  // namespace vx
