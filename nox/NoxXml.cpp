/*
 * Keeps an XML document as a pugixml tree, gives typed access to its elements and attributes
 * through light handles, and writes the tree back as text. Loads from a file or a stream gather
 * the bytes under a size limit and hand them to the string load, which settles the encoding,
 * parses, and takes the document element as root. Handles point into that tree, so a load that
 * resets it invalidates those obtained earlier. Values equal to their default are not stored, so
 * reader and writer must pass the same defaults.
 */
#include "nox/NoxXml.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "nox/NoxUtils.h"
#include "platform/TextFile.h"
#include "platform/Utf.h"

namespace nox {

// ------------------------------------------------------------------ element

TNoxXmlNote TNoxXmlNote::CreateNote(const std::string& Name) {
  // On an empty note pugixml returns an empty node here, so building below a missing note does
  // nothing.
  return TNoxXmlNote(mNode.append_child(Name.c_str()));
}

// Looks at direct children only; the first match wins, and an empty note stands for no match.
TNoxXmlNote TNoxXmlNote::FindNote(const std::string& Name) const {
  for (pugi::xml_node c = mNode.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && Name == c.name()) return TNoxXmlNote(c);
  return TNoxXmlNote();
}

int TNoxXmlNote::NoteCount() const {
  int n = 0;
  for (pugi::xml_node c = mNode.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ++n;
  return n;
}

TNoxXmlNote TNoxXmlNote::Note(int i) const {
  // The type test comes first, so i counts down on elements alone and text or comments between
  // them do not shift the index.
  for (pugi::xml_node c = mNode.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && i-- == 0) return TNoxXmlNote(c);
  return TNoxXmlNote();
}

bool TNoxXmlNote::HasAttribute(const std::string& Name) const { return bool(mNode.attribute(Name.c_str())); }

// A missing attribute reads as an empty string too; HasAttribute tells the two apart.
std::string TNoxXmlNote::Attribute(const std::string& Name) const {
  return mNode.attribute(Name.c_str()).value();
}

int TNoxXmlNote::AttributeCount() const {
  int n = 0;
  for (pugi::xml_attribute a = mNode.first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

// Appends without looking for an existing attribute of that name, while lookups return the first
// one, so a name should be written once per note.
void TNoxXmlNote::AddAttribute(const std::string& Name, const std::string& Value) {
  mNode.append_attribute(Name.c_str()).set_value(Value.c_str());
}

std::string TNoxXmlNote::GetProperty(const std::string& Name, const std::string& Def) const {
  pugi::xml_attribute a = mNode.attribute(Name.c_str());
  // An attribute that is present but empty counts as set and does not fall back to Def.
  return a ? std::string(a.value()) : Def;
}

bool TNoxXmlNote::GetProperty(const std::string& Name, bool Def) const {
  pugi::xml_attribute a = mNode.attribute(Name.c_str());
  return a ? ReadBool(a.value(), Def) : Def;
}

int TNoxXmlNote::GetProperty(const std::string& Name, int Def) const {
  pugi::xml_attribute a = mNode.attribute(Name.c_str());
  if (!a) return Def;
  int64_t v;
  bool hex;
  if (!ParseInt64(a.value(), v, hex)) return Def;
  if (hex) {
    // A hexadecimal 32-bit pattern reads as its signed value ($FFFFFFFF is -1).
    if (v < -int64_t(0xFFFFFFFF) || v > int64_t(0xFFFFFFFF)) return Def;
    return int32_t(uint32_t(uint64_t(v)));
  }
  // Decimal text must fit a signed int: 4294967295 gives Def here, though $FFFFFFFF was accepted
  // above as -1.
  if (v < INT32_MIN || v > INT32_MAX) return Def;
  return int(v);
}

TColor32 TNoxXmlNote::GetColor(const std::string& Name, TColor32 Def) const {
  pugi::xml_attribute a = mNode.attribute(Name.c_str());
  if (!a) return Def;
  int64_t v;
  if (!ParseInt64(a.value(), v)) return Def;
  // Keeps the low 32 bits, so a colour stored as the signed number -1 reads as $FFFFFFFF.
  return TColor32(uint64_t(v));
}

float TNoxXmlNote::GetProperty(const std::string& Name, float Def) const {
  pugi::xml_attribute a = mNode.attribute(Name.c_str());
  return a ? ParseFloat(a.value(), Def) : Def;
}

// Each coordinate is an attribute of its own, such as Pos.X and Pos.Y for Pos, and falls back to
// its own default separately.
TPoint TNoxXmlNote::GetProperty(const std::string& Name, TPoint Def) const {
  return {GetProperty(Name + ".X", Def.X), GetProperty(Name + ".Y", Def.Y)};
}

TFloatPoint TNoxXmlNote::GetProperty(const std::string& Name, TFloatPoint Def) const {
  // The casts select the float overload; a double argument would be ambiguous between the float,
  // int and bool ones.
  return {GetProperty(Name + ".X", float(Def.X)), GetProperty(Name + ".Y", float(Def.Y))};
}

TRect TNoxXmlNote::GetProperty(const std::string& Name, TRect Def) const {
  return {GetProperty(Name + ".X1", Def.Left), GetProperty(Name + ".Y1", Def.Top),
          GetProperty(Name + ".X2", Def.Right), GetProperty(Name + ".Y2", Def.Bottom)};
}

TFloatRect TNoxXmlNote::GetProperty(const std::string& Name, TFloatRect Def) const {
  return {GetProperty(Name + ".X1", float(Def.Left)), GetProperty(Name + ".Y1", float(Def.Top)),
          GetProperty(Name + ".X2", float(Def.Right)), GetProperty(Name + ".Y2", float(Def.Bottom))};
}

void TNoxXmlNote::SetProperty(const std::string& Name, const std::string& Value, const std::string& Def) {
  if (Value != Def) AddAttribute(Name, Value);
}

void TNoxXmlNote::SetProperty(const std::string& Name, bool Value, bool Def) {
  if (Value != Def) AddAttribute(Name, Value ? "-1" : "0");
}

void TNoxXmlNote::SetProperty(const std::string& Name, int Value, int Def) {
  if (Value != Def) AddAttribute(Name, std::to_string(Value));
}

std::string ColorToText(TColor32 c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", unsigned(c));
  return buf;
}

void TNoxXmlNote::SetColor(const std::string& Name, TColor32 Value, TColor32 Def) {
  if (Value != Def) AddAttribute(Name, ColorToText(Value));
}

void TNoxXmlNote::SetProperty(const std::string& Name, float Value, float Def) {
  if (Value != Def) AddAttribute(Name, FloatToText(double(Value)));
}

void TNoxXmlNote::SetProperty(const std::string& Name, TPoint Value, TPoint Def) {
  SetProperty(Name + ".X", Value.X, Def.X);
  SetProperty(Name + ".Y", Value.Y, Def.Y);
}

void TNoxXmlNote::SetProperty(const std::string& Name, TFloatPoint Value, TFloatPoint Def) {
  SetProperty(Name + ".X", float(Value.X), float(Def.X));
  SetProperty(Name + ".Y", float(Value.Y), float(Def.Y));
}

void TNoxXmlNote::SetProperty(const std::string& Name, TRect Value, TRect Def) {
  SetProperty(Name + ".X1", Value.Left, Def.Left);
  SetProperty(Name + ".Y1", Value.Top, Def.Top);
  SetProperty(Name + ".X2", Value.Right, Def.Right);
  SetProperty(Name + ".Y2", Value.Bottom, Def.Bottom);
}

void TNoxXmlNote::SetProperty(const std::string& Name, TFloatRect Value, TFloatRect Def) {
  SetProperty(Name + ".X1", float(Value.Left), float(Def.Left));
  SetProperty(Name + ".Y1", float(Value.Top), float(Def.Top));
  SetProperty(Name + ".X2", float(Value.Right), float(Def.Right));
  SetProperty(Name + ".Y2", float(Value.Bottom), float(Def.Bottom));
}

// ----------------------------------------------------------------- document

TNoxXml::TNoxXml() { mRoot = TNoxXmlNote(mDoc.append_child("xml")); }

bool TNoxXml::Adopt() {
  pugi::xml_node root = mDoc.document_element();
  if (!root) {
    // The root handle must be set again after a reset, since the node it pointed to is gone.
    mDoc.reset();
    mRoot = TNoxXmlNote(mDoc.append_child("xml"));
    return false;
  }
  mRoot = TNoxXmlNote(root);
  return true;
}

namespace {

// The encoding an XML declaration at the very start of Data names, in
// lower case; empty when there is none.
std::string DeclaredEncoding(const std::string& Data) {
  // Data shorter than five bytes simply compares unequal. A byte-order mark before the declaration
  // also ends here, leaving detection to the parser.
  if (Data.compare(0, 5, "<?xml") != 0) return std::string();
  size_t end = Data.find("?>");
  if (end == std::string::npos || end > 1024) return std::string();
  size_t e = Data.find("encoding", 5);
  if (e == std::string::npos || e > end) return std::string();
  size_t q = Data.find_first_of("\"'", e);
  if (q == std::string::npos || q > end) return std::string();
  // The closing quote must be the same character as the opening one, so both encoding="CP1251" and
  // encoding='CP1251' yield cp1251.
  size_t q2 = Data.find(Data[q], q + 1);
  if (q2 == std::string::npos || q2 > end) return std::string();
  std::string name = Data.substr(q + 1, q2 - q - 1);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return name;
}

// Windows-1251 text as UTF-8.
std::string Cp1251ToUtf8(const std::string& Data) {
  std::string out;
  out.reserve(Data.size() + Data.size() / 2);
  for (char c : Data) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass as
    // ASCII.
    if (uint8_t(c) < 0x80)
      out += c;
    else
      vx::AppendUtf8(out, vx::Cp1251ToUnicode(uint8_t(c)));
  }
  return out;
}

}  // namespace

bool TNoxXml::LoadFromString(const std::string& Data) {
  // Checked before the reset, so an oversized text leaves the current document untouched, unlike
  // one that fails to parse.
  if (Data.size() > kMaxDocumentSize) return false;
  mDoc.reset();
  // The parser detects byte-order marks, UTF-16 and UTF-32 and Latin-1
  // declarations itself; documents declared in the Russian Windows code
  // page are converted here.
  const std::string declared = DeclaredEncoding(Data);
  const bool cp1251 = declared == "windows-1251" || declared == "cp1251";
  const std::string converted = cp1251 ? Cp1251ToUtf8(Data) : std::string();
  const std::string& text = cp1251 ? converted : Data;
  // Converted text still declares the old code page, so its encoding is stated instead of
  // detected. load_buffer copies the text, so the tree does not depend on these local strings.
  pugi::xml_parse_result r = mDoc.load_buffer(text.data(), text.size(), pugi::parse_default,
                                              cp1251 ? pugi::encoding_utf8 : pugi::encoding_auto);
  if (!r) {
    // pugixml keeps the part parsed before an error; the reset drops it.
    mDoc.reset();
    mRoot = TNoxXmlNote(mDoc.append_child("xml"));
    return false;
  }
  return Adopt();
}

bool TNoxXml::LoadFromFile(const std::string& FileName) {
  std::string data;
  if (!ReadFileLimited(FileName, kMaxDocumentSize, data)) return false;
  return LoadFromString(data);
}

namespace {

// The deepest element nesting below n (walked without recursion).
int MaxDepth(pugi::xml_node n) {
  // depth is the number of levels between cur and the children of n. Every node type counts, so a
  // document holding <a><b>text</b></a> gives 3.
  int depth = 0, best = 0;
  pugi::xml_node cur = n.first_child();
  while (cur) {
    best = std::max(best, depth + 1);
    if (cur.first_child()) {
      cur = cur.first_child();
      ++depth;
      continue;
    }
    // Climbs until a node has a next sibling, undoing one level per step. Stopping at n keeps the
    // walk from entering the siblings of n itself.
    while (cur && !cur.next_sibling() && cur != n) {
      cur = cur.parent();
      --depth;
    }
    if (!cur || cur == n) break;
    cur = cur.next_sibling();
  }
  return best;
}

}  // namespace

std::string TNoxXml::SaveToString() const {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"" << mEncoding << "\"?>\n";
  // Indented as usual; a pathologically deep tree is written without
  // indentation, which would otherwise grow with the square of the depth.
  unsigned flags = MaxDepth(mDoc) <= 64 ? pugi::format_default : pugi::format_raw;
  for (pugi::xml_node c = mDoc.first_child(); c; c = c.next_sibling()) {
    // The header is already written above; printing a declaration node as well would put a second
    // one in the output.
    if (c.type() == pugi::node_declaration) continue;
    c.print(out, "  ", flags, pugi::encoding_utf8);
  }
  // Raw output has no line break after the last node, so one is added.
  if (flags == pugi::format_raw) out << "\n";
  return out.str();
}

bool TNoxXml::SaveToFile(const std::string& FileName) const { return WriteFileAtomic(FileName, SaveToString()); }

bool TNoxXml::LoadFromStream(std::istream& In) {
  std::string data;
  char buf[65536];
  while (In) {
    In.read(buf, sizeof buf);
    std::streamsize n = In.gcount();
    // The last, short read sets the end-of-file state but still delivers bytes, so the count
    // decides here and the loop condition ends the next round.
    if (n <= 0) break;
    if (data.size() + size_t(n) > kMaxDocumentSize) return false;
    data.append(buf, size_t(n));
  }
  // Reaching the end also sets the fail state, so only bad() marks a real read error; the current
  // document is then kept.
  if (In.bad()) return false;
  return LoadFromString(data);
}

bool TNoxXml::SaveToStream(std::ostream& Out) const {
  std::string text = SaveToString();
  Out.write(text.data(), std::streamsize(text.size()));
  // True means the stream took the text; bytes it still buffers can fail at a later flush.
  return bool(Out);
}

}  // namespace nox
