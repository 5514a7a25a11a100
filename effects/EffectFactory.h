// Creation of effects by kind through one table (effects/EffectFactory.cpp).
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

}  // namespace vx
