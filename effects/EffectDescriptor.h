// One descriptor per effect kind: its type tag, class name (the name of its
// preset element), caption, flags and constructor strength, and its
// parameters as rows in the order preset files store them.  Copying, saving
// and loading an effect walk its rows (TImageEffect's CopyFrom, SaveToXML
// and LoadFromXML); the preset editor reads each row's key, type, range and
// defaults and gets or sets the field through the row.
//
// A row stands for one field (or an array of Count fields stored as Key0,
// Key1, ...).  A key read or written in a special way (a file embedded in
// the container, a texture path moved into the program folder, a value that
// reads as another) gives the row its own Read / Write (and, when the row
// owns state beside its field, Copy); a block of keys without a single field
// (the curves record) is a row with those three alone.
//
// Writing the parameters of a kind, beside its class:
//   const TEffectDescriptor& TBlurEffect::Describe() {
//     static const TEffectDescriptor d = DescribeKind(eftBlurEffect, "TBlurEffect", {
//         Param<&TBlurEffect::FAmount>("Amount", 10, 10, {0, 100}),
//         Param<&TBlurEffect::FBlurAlpha>("BlurAlpha", 100, 255, {0, 100}),
//     });
//     return d;
//   }
// with `static const TEffectDescriptor& Describe();` and
// `const TEffectDescriptor& Descriptor() const override { return Describe(); }`
// in the class, and one line in the kinds table (effects/EffectFactory.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vx {

class TImageEffect;
class TProjectFile;
class TElementDocXML;
enum TEffTypes : uint8_t;

enum class TParamType : uint8_t { Integer, Boolean, Real, Text };

// The value of one field; the alternative's index is its TParamType.
using TParamValue = std::variant<int32_t, bool, double, std::string>;

// What the editor offers for an integer or real field (none when Min > Max).
struct TParamRange {
  double Min = 0, Max = -1;
  bool Valid() const { return Min <= Max; }
};

struct TEffectParam {
  std::string Key;  // preset key; for arrays the key of element i is Key + i
  TParamType Type = TParamType::Integer;
  int Count = 1;            // fields of an array row
  TParamValue Initial;      // the constructor's value (of every element)
  TParamValue ReadDefault;  // read when the key is missing
  TParamRange Range;
  // A missing key keeps the field's current value (ReadDefault unused).
  bool ReadKeepsValue = false;
  // Initial is a path inside the program folder (made absolute when an
  // effect is constructed).
  bool InitialInProgramFolder = false;

  // The field of element 0 in an effect of the row's kind (nullptr for a
  // block of keys without a field).
  void* (*Field)(TImageEffect& effect) = nullptr;
  // Special keys: used in place of the typed reader, writer and copy.
  void (*Read)(TImageEffect& effect, TProjectFile& XML, TElementDocXML* el) = nullptr;
  void (*Write)(const TImageEffect& effect, TProjectFile& XML, TElementDocXML* el) = nullptr;
  void (*Copy)(TImageEffect& target, const TImageEffect& source) = nullptr;

  // The key of element index.
  std::string ElementKey(int index) const;
  // The field of element index (0 .. Count-1), by value.  Setting converts
  // nothing: the value must be of the row's type (else nothing happens).
  TParamValue Get(const TImageEffect& effect, int index = 0) const;
  void Set(TImageEffect& effect, const TParamValue& value, int index = 0) const;
  // Whether the row keeps a plain field with the typed reader (no Read).
  bool PlainRead() const { return Field && !Read; }

  void CopyField(TImageEffect& target, const TImageEffect& source) const;
  void SaveKeys(const TImageEffect& effect, TProjectFile& XML, TElementDocXML* el) const;
  void LoadKeys(TImageEffect& effect, TProjectFile& XML, TElementDocXML* el) const;
  void SetInitial(TImageEffect& effect) const;
};

struct TEffectDescriptor {
  TEffTypes Kind{};
  std::string Tag;        // "eftBlurEffect" (kind 11: "eftFlipVEfftct")
  std::string ClassName;  // "TBlurEffect", the name of the preset element
  std::string Caption;    // "Размытие"
  bool ShowBlendMode = true;
  int32_t MasterAlpha = 255;  // the constructor's strength
  std::vector<TEffectParam> Params;  // in file order

  // The row of that key (exact name), nullptr when there is none.
  const TEffectParam* Find(const std::string& key) const;
};

// A descriptor with the tag "eft" + className without its "T" and the
// caption of the kind from the text table.
TEffectDescriptor DescribeKind(TEffTypes kind, const char* className, std::vector<TEffectParam> params = {});

// ---------------------------------------------------------------- rows

namespace detail {
template <class T>
struct TParamTraits;
template <>
struct TParamTraits<int32_t> {
  static constexpr TParamType Type = TParamType::Integer;
  static constexpr int Count = 1;
};
template <>
struct TParamTraits<bool> {
  static constexpr TParamType Type = TParamType::Boolean;
  static constexpr int Count = 1;
};
template <>
struct TParamTraits<double> {
  static constexpr TParamType Type = TParamType::Real;
  static constexpr int Count = 1;
};
template <>
struct TParamTraits<std::string> {
  static constexpr TParamType Type = TParamType::Text;
  static constexpr int Count = 1;
};
template <class T, size_t N>
struct TParamTraits<std::array<T, N>> {
  static constexpr TParamType Type = TParamTraits<T>::Type;
  static constexpr int Count = int(N);
};

template <class M>
struct TMemberOf;
template <class C, class T>
struct TMemberOf<T C::*> {
  using Class = C;
  using Type = T;
};

template <class T>
void* Address(T& field) {
  if constexpr (TParamTraits<T>::Count > 1)
    return field.data();
  else
    return &field;
}

template <auto Member>
void* MemberField(TImageEffect& effect) {
  using M = TMemberOf<decltype(Member)>;
  return Address(static_cast<typename M::Class&>(effect).*Member);
}
}  // namespace detail

// A row for a field given by a reference into the effect (for fields inside
// a member record); T is the field's type (std::array for array rows).
template <class T>
TEffectParam ParamAt(std::string key, void* (*field)(TImageEffect&), TParamValue initial, TParamValue readDefault,
                     TParamRange range = {}) {
  TEffectParam p;
  p.Key = std::move(key);
  p.Type = detail::TParamTraits<T>::Type;
  p.Count = detail::TParamTraits<T>::Count;
  p.Initial = std::move(initial);
  p.ReadDefault = std::move(readDefault);
  p.Range = range;
  p.Field = field;
  return p;
}

// A row for a data member of the kind's class.
template <auto Member>
TEffectParam Param(std::string key, TParamValue initial, TParamValue readDefault, TParamRange range = {}) {
  using T = typename detail::TMemberOf<decltype(Member)>::Type;
  return ParamAt<T>(std::move(key), &detail::MemberField<Member>, std::move(initial), std::move(readDefault), range);
}

}  // namespace vx
