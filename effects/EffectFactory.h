// The kinds table (effects/EffectFactory.cpp): for each kind its class and
// its descriptor; creation of effects by kind.
#pragma once

#include <memory>

#include "effects/ImageEffect.h"

namespace vx {

// A new effect of that kind with its default parameters and EFType stamped.
// A kind without a registered class gives a TPlainEffect of that kind; a
// value outside 0..30 gives kind 0.
std::unique_ptr<TImageEffect> CreateEffect(TEffTypes kind);

// Whether the kind has its own class registered in the table.
bool EffectKindRegistered(TEffTypes kind);

// The descriptor of the kind's class (a value outside 0..30: kind 0's).
const TEffectDescriptor& KindDescriptor(TEffTypes kind);

}  // namespace vx
