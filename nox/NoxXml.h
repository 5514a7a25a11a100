// XML documents of the vector library and the typed reading and writing of
// object properties as attributes.
//
// Each property type has one written form; a writer takes the property's
// default and writes nothing when the value equals it, so a missing
// attribute always means "the default":
//   string     the text, when it differs exactly
//   Boolean    "-1" / "0"; read from integer text or true / false
//   Integer    decimal; read as decimal or hexadecimal ("$", "0x")
//   TColor32   "$" and 8 uppercase hex digits ($AARRGGBB); read as a 64-bit
//              integer cut to its low 32 bits
//   Single     general format, 15 significant digits, the pinned decimal
//              separator (FloatToText); read with either separator
//   points     Name.X, Name.Y; rectangles Name.X1, .Y1, .X2, .Y2, each
//              component against the default's component
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

#include "nox/NoxTypes.h"

namespace nox {

using TColor32 = uint32_t;

// A handle on one element (cheap to copy; empty when it refers to none).
class TNoxXmlNote {
 public:
  TNoxXmlNote() = default;
  explicit TNoxXmlNote(pugi::xml_node n) : mNode(n) {}

  explicit operator bool() const { return bool(mNode); }
  pugi::xml_node Node() const { return mNode; }

  std::string Name() const { return mNode.name(); }
  void SetName(const std::string& n) { mNode.set_name(n.c_str()); }
  std::string Text() const { return mNode.text().get(); }
  void SetText(const std::string& t) { mNode.text().set(t.c_str()); }

  // A new child element appended after the existing ones.
  TNoxXmlNote CreateNote(const std::string& Name);
  // The first child element with exactly this name; empty when none.
  TNoxXmlNote FindNote(const std::string& Name) const;
  int NoteCount() const;
  TNoxXmlNote Note(int i) const;

  bool HasAttribute(const std::string& Name) const;
  // The attribute's text; empty when absent.
  std::string Attribute(const std::string& Name) const;
  int AttributeCount() const;
  void AddAttribute(const std::string& Name, const std::string& Value);

  std::string GetProperty(const std::string& Name, const std::string& Def) const;
  std::string GetProperty(const std::string& Name, const char* Def) const { return GetProperty(Name, std::string(Def)); }
  bool GetProperty(const std::string& Name, bool Def) const;
  int GetProperty(const std::string& Name, int Def) const;
  TColor32 GetColor(const std::string& Name, TColor32 Def) const;
  float GetProperty(const std::string& Name, float Def) const;
  TPoint GetProperty(const std::string& Name, TPoint Def) const;
  TFloatPoint GetProperty(const std::string& Name, TFloatPoint Def) const;
  TRect GetProperty(const std::string& Name, TRect Def) const;
  TFloatRect GetProperty(const std::string& Name, TFloatRect Def) const;

  void SetProperty(const std::string& Name, const std::string& Value, const std::string& Def);
  void SetProperty(const std::string& Name, const char* Value, const char* Def) {
    SetProperty(Name, std::string(Value), std::string(Def));
  }
  void SetProperty(const std::string& Name, bool Value, bool Def);
  void SetProperty(const std::string& Name, int Value, int Def);
  void SetColor(const std::string& Name, TColor32 Value, TColor32 Def);
  void SetProperty(const std::string& Name, float Value, float Def);
  void SetProperty(const std::string& Name, TPoint Value, TPoint Def);
  void SetProperty(const std::string& Name, TFloatPoint Value, TFloatPoint Def);
  void SetProperty(const std::string& Name, TRect Value, TRect Def);
  void SetProperty(const std::string& Name, TFloatRect Value, TFloatRect Def);

 private:
  pugi::xml_node mNode;
};

// The "$AARRGGBB" form of a colour.
std::string ColorToText(TColor32 c);

class TNoxXml {
 public:
  // Documents larger than this are refused when loading.
  static constexpr size_t kMaxDocumentSize = size_t(256) << 20;

  // An empty document with a root element named "xml".
  TNoxXml();

  TNoxXmlNote Root() const { return mRoot; }
  std::string Encoding() const { return mEncoding; }
  void SetEncoding(const std::string& e) { mEncoding = e; }

  // Loading detects the encoding (byte-order marks, UTF-8 default); a
  // document without a root element fails.  Nothing is resolved: entities
  // other than the five predefined ones and character references stay text.
  bool LoadFromFile(const std::string& FileName);
  bool LoadFromString(const std::string& Data);
  // Saving writes an XML declaration with the encoding (UTF-8 text).
  bool SaveToFile(const std::string& FileName) const;
  std::string SaveToString() const;
  // The same over streams (the clipboard's data): loading reads from the
  // stream's position to its end (refused beyond kMaxDocumentSize), saving
  // writes at the stream's position.
  bool LoadFromStream(std::istream& In);
  bool SaveToStream(std::ostream& Out) const;

 private:
  bool Adopt();
  pugi::xml_document mDoc;
  TNoxXmlNote mRoot;
  std::string mEncoding = "utf-8";
};

}  // namespace nox
