// Property rows: the plain fields of a class as one list that copying,
// undo and redo, reading and writing documents walk, in place of four
// hand-written lists kept in step.
//
// A row names the key (the key of the history and, unless the row names
// another, the attribute of the element), the field, the stored default (not written when the field holds
// it, read when the key is missing), which of the walks it takes part in,
// and optionally how a value read from a document is made valid (clamped,
// an unknown enum value mapped).  Enum fields are stored and recorded as
// numbers; a number restored by undo or redo goes through the same reader.
// Colours (TColor32) are stored as colours.
//
// The rows of a class sit in a static member beside its fields:
//   const auto& TNoxEffectGlow::Props() {
//     static const auto rows = NoxProps(
//         NoxProp("Color", &TNoxEffectGlow::mColor, 0xFF000000u),
//         NoxProp("Smooth", &TNoxEffectGlow::mSmooth, 2.0f,
//                 [](const TNoxEffectGlow& e, float v) { return e.StoredLength(v, 0, 10000); }));
//     return rows;
//   }
// and AssignData, HistoryAction, LoadNoteProp and SaveNoteProp call
// Props().Assign / Restore / Load / Save next to their own special keys.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "nox/NoxXml.h"

namespace nox {

// The walks a row takes part in.
enum TNoxPropWalk : uint8_t { pw_Assign = 1, pw_History = 2, pw_Store = 4, pw_All = 7 };

template <class C, class T>
struct TNoxProp {
  const char* Key;
  T C::*Field;
  T Default;
  // Makes a value read from a document (and an enum restored from the
  // history) valid; nullptr: taken as read.
  T (*Read)(const C&, T) = nullptr;
  uint8_t Walks = pw_All;
  // The attribute in documents when it is not the key.
  const char* Stored = nullptr;

  bool Takes(TNoxPropWalk w) const { return (Walks & w) != 0; }
  const char* StoredKey() const { return Stored ? Stored : Key; }
};

template <class C, class T>
constexpr TNoxProp<C, T> NoxProp(const char* Key, T C::*Field, std::type_identity_t<T> Default,
                                 std::type_identity_t<T (*)(const C&, T)> Read = nullptr, uint8_t Walks = pw_All) {
  return TNoxProp<C, T>{Key, Field, Default, Read, Walks};
}

// A row that takes part only in the given walks.
template <class C, class T>
constexpr TNoxProp<C, T> NoxPropIn(uint8_t Walks, const char* Key, T C::*Field, std::type_identity_t<T> Default,
                                   std::type_identity_t<T (*)(const C&, T)> Read = nullptr) {
  return TNoxProp<C, T>{Key, Field, Default, Read, Walks};
}

// A row stored in documents under another name than its history key.
template <class C, class T>
constexpr TNoxProp<C, T> NoxPropStoredAs(const char* Key, const char* Stored, T C::*Field,
                                         std::type_identity_t<T> Default,
                                         std::type_identity_t<T (*)(const C&, T)> Read = nullptr) {
  return TNoxProp<C, T>{Key, Field, Default, Read, pw_All, Stored};
}

template <class... Rows>
class TNoxProps {
 public:
  constexpr explicit TNoxProps(Rows... rows) : mRows(rows...) {}

  // Copies every assigned field of From into To.
  template <class C>
  void Assign(C& To, const C& From) const {
    Each([&](const auto& r) {
      if (r.Takes(pw_Assign)) To.*r.Field = From.*r.Field;
    });
  }

  // Restore(key, field) is the object's RestoreProp for this note and
  // action: it assigns the recorded value and answers whether there was one.
  template <class C, class F>
  void Restore(C& Obj, F&& Restore) const {
    Each([&](const auto& r) {
      if (!r.Takes(pw_History)) return;
      using T = std::remove_cvref_t<decltype(Obj.*r.Field)>;
      if constexpr (std::is_enum_v<T>) {
        int v = int(Obj.*r.Field);
        if (Restore(r.Key, v)) Obj.*r.Field = r.Read ? r.Read(Obj, T(v)) : T(v);
      } else {
        Restore(r.Key, Obj.*r.Field);
      }
    });
  }

  template <class C>
  void Load(C& Obj, const TNoxXmlNote& Note) const {
    Each([&](const auto& r) {
      if (!r.Takes(pw_Store)) return;
      const auto v = ReadValue(Note, r.StoredKey(), r.Default);
      Obj.*r.Field = r.Read ? r.Read(Obj, v) : v;
    });
  }

  template <class C>
  void Save(const C& Obj, TNoxXmlNote& Note) const {
    Each([&](const auto& r) {
      if (r.Takes(pw_Store)) WriteValue(Note, r.StoredKey(), Obj.*r.Field, r.Default);
    });
  }

 private:
  template <class F>
  void Each(F&& f) const {
    std::apply([&](const auto&... r) { (f(r), ...); }, mRows);
  }

  template <class T>
  static T ReadValue(const TNoxXmlNote& Note, const char* Key, const T& Default) {
    if constexpr (std::is_enum_v<T>)
      return T(Note.GetProperty(Key, int(Default)));
    else if constexpr (std::is_same_v<T, TColor32>)
      return Note.GetColor(Key, Default);
    else
      return Note.GetProperty(Key, Default);
  }

  template <class T>
  static void WriteValue(TNoxXmlNote& Note, const char* Key, const T& Value, const T& Default) {
    if constexpr (std::is_enum_v<T>)
      Note.SetProperty(Key, int(Value), int(Default));
    else if constexpr (std::is_same_v<T, TColor32>)
      Note.SetColor(Key, Value, Default);
    else
      Note.SetProperty(Key, Value, Default);
  }

  std::tuple<Rows...> mRows;
};

template <class... Rows>
constexpr TNoxProps<Rows...> NoxProps(Rows... rows) {
  return TNoxProps<Rows...>(rows...);
}

}  // namespace nox
