/*
 * Moves parameter values between effect fields, typed variants and XML keys. ElementAt turns a
 * row's Field function and an index into an address; Get and Set wrap it with checks, while
 * SaveKeys and LoadKeys use the address directly. Copying, saving and loading hand over entirely
 * to the row's own Copy, Write or Read when it has one. DescribeKind assembles the descriptor that
 * holds the rows.
 */
#include "effects/EffectDescriptor.h"

#include "effects/AppUtils.h"
#include "effects/ImageEffect.h"
#include "effects/ProjectFile.h"
#include "effects/UiText.h"

namespace vx {

namespace {

// This is the stride between array elements, so each size must match the C++ type that the row's
// Type stands for.
size_t ElementSize(TParamType t) {
  switch (t) {
    case TParamType::Integer: return sizeof(int32_t);
    case TParamType::Boolean: return sizeof(bool);
    case TParamType::Real: return sizeof(double);
    case TParamType::Text: return sizeof(std::string);
  }
  return 0;
}

// Does no checking: callers ensure that Field is set and index is within Count. The const_cast is
// needed because Field takes a mutable effect; callers holding a const effect only read through
// the result.
void* ElementAt(const TEffectParam& p, const TImageEffect& effect, int index) {
  auto* base = static_cast<char*>(p.Field(const_cast<TImageEffect&>(effect)));
  return base + size_t(index) * ElementSize(p.Type);
}

}  // namespace

std::string TEffectParam::ElementKey(int index) const { return Count > 1 ? Key + std::to_string(index) : Key; }

TParamValue TEffectParam::Get(const TImageEffect& effect, int index) const {
  if (!Field || index < 0 || index >= Count) return ReadDefault;
  const void* f = ElementAt(*this, effect, index);
  switch (Type) {
    case TParamType::Integer: return *static_cast<const int32_t*>(f);
    case TParamType::Boolean: return *static_cast<const bool*>(f);
    case TParamType::Real: return *static_cast<const double*>(f);
    case TParamType::Text: return *static_cast<const std::string*>(f);
  }
  return ReadDefault;
}

void TEffectParam::Set(TImageEffect& effect, const TParamValue& value, int index) const {
  // The variant's alternatives follow the order of TParamType, so comparing indexes proves the
  // type and the std::get calls below cannot throw.
  if (!Field || index < 0 || index >= Count || value.index() != size_t(Type)) return;
  void* f = ElementAt(*this, effect, index);
  switch (Type) {
    case TParamType::Integer: *static_cast<int32_t*>(f) = std::get<int32_t>(value); break;
    case TParamType::Boolean: *static_cast<bool*>(f) = std::get<bool>(value); break;
    case TParamType::Real: *static_cast<double*>(f) = std::get<double>(value); break;
    case TParamType::Text: *static_cast<std::string*>(f) = std::get<std::string>(value); break;
  }
}

void TEffectParam::CopyField(TImageEffect& target, const TImageEffect& source) const {
  if (Copy) {
    Copy(target, source);
    return;
  }
  for (int i = 0; Field && i < Count; ++i) Set(target, Get(source, i), i);
}

void TEffectParam::SaveKeys(const TImageEffect& effect, TProjectFile& XML, TElementDocXML* el) const {
  if (Write) {
    Write(effect, XML, el);
    return;
  }
  for (int i = 0; Field && i < Count; ++i) {
    const void* f = ElementAt(*this, effect, i);
    const std::string key = ElementKey(i);
    switch (Type) {
      case TParamType::Integer: XML.WriteInteger(el, key, *static_cast<const int32_t*>(f)); break;
      case TParamType::Boolean: XML.WriteBoolean(el, key, *static_cast<const bool*>(f)); break;
      case TParamType::Real: XML.WriteDouble(el, key, *static_cast<const double*>(f)); break;
      case TParamType::Text: XML.WriteString(el, key, *static_cast<const std::string*>(f)); break;
    }
  }
}

void TEffectParam::LoadKeys(TImageEffect& effect, TProjectFile& XML, TElementDocXML* el) const {
  if (Read) {
    Read(effect, XML, el);
    return;
  }
  for (int i = 0; Field && i < Count; ++i) {
    void* f = ElementAt(*this, effect, i);
    const std::string key = ElementKey(i);
    // Either branch yields a temporary whose life the reference extends, taken before the field is
    // overwritten. ReadDefault must hold the row's exact type, as std::get throws otherwise: a
    // real row needs 1.0, not 1.
    const TParamValue& def = ReadKeepsValue ? Get(effect, i) : ReadDefault;
    switch (Type) {
      case TParamType::Integer: *static_cast<int32_t*>(f) = XML.ReadInt32(el, key, std::get<int32_t>(def)); break;
      case TParamType::Boolean: *static_cast<bool*>(f) = XML.ReadBoolean(el, key, std::get<bool>(def)); break;
      case TParamType::Real: *static_cast<double*>(f) = XML.ReadDouble(el, key, std::get<double>(def)); break;
      case TParamType::Text:
        *static_cast<std::string*>(f) = XML.ReadString(el, key, std::get<std::string>(def));
        break;
    }
  }
}

void TEffectParam::SetInitial(TImageEffect& effect) const {
  if (InitialInProgramFolder && Type == TParamType::Text) {
    const TParamValue path = ProgramDir() + std::get<std::string>(Initial);
    for (int i = 0; i < Count; ++i) Set(effect, path, i);
    return;
  }
  // Rows without a field pass through harmlessly, since Set returns at once. An Initial of another
  // type than the row's is ignored there too.
  for (int i = 0; i < Count; ++i) Set(effect, Initial, i);
}

const TEffectParam* TEffectDescriptor::Find(const std::string& key) const {
  // Compares the row's base key, so "Key0" does not find an array row named "Key". The pointer
  // refers into Params and lasts only while that vector is unchanged.
  for (const auto& p : Params)
    if (p.Key == key) return &p;
  return nullptr;
}

TEffectDescriptor DescribeKind(TEffTypes kind, const char* className, std::vector<TEffectParam> params) {
  TEffectDescriptor d;
  d.Kind = kind;
  d.ClassName = className;
  // Drops the first letter, so "TBlurEffect" gives "eftBlurEffect". The class name must not be
  // empty, or substr throws.
  d.Tag = "eft" + d.ClassName.substr(1);
  // A kind beyond the caption table takes caption 0. Flags and strength keep the struct's defaults
  // unless the caller changes them.
  d.Caption = uitext::effects::kNames[size_t(kind) < uitext::effects::kNames.size() ? size_t(kind) : 0];
  d.Params = std::move(params);
  return d;
}

}  // namespace vx
