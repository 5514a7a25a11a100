// The minimal XML tree of presets, effect strings and history snapshots:
// elements with a name, a text and child elements, nothing else.
//
// AsString writes one exact form: the prolog
//   <?xml version="1.0" encoding="UTF-16"?>
// then the first top-level element, recursively, with no whitespace added;
// "<" and ">" in names and texts become "&lt;" and "&gt;" (nothing else is
// escaped).  LoadFromString reads that form back, plus CDATA sections; it
// never fails on malformed nesting (it builds what the tokens say) and stops
// after the first top-level element is closed.
//
// Texts are UTF-8.  Trees of any depth are written and freed without
// recursion, so a hostile document cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TElementDocXML {
 public:
  TElementDocXML() = default;
  explicit TElementDocXML(std::string name) : Name(std::move(name)) {}
  ~TElementDocXML();
  TElementDocXML(const TElementDocXML&) = delete;
  TElementDocXML& operator=(const TElementDocXML&) = delete;

  std::string Name;
  std::string Text;

  // Appends a new empty child of that name and returns it.
  TElementDocXML* AddElement(const std::string& ElementName);
  // Frees the child at Index with its subtree; false when out of range.
  bool Delete(int Index);
  // Children whose name equals ElementName exactly, in document order.
  std::vector<TElementDocXML*> ElementsByName(const std::string& ElementName) const;
  // First child whose name equals ElementName exactly, or nullptr.
  TElementDocXML* FindElement(const std::string& ElementName) const;
  // Frees all children with their subtrees.
  void Clear();

  int Count() const { return static_cast<int>(children_.size()); }
  // Child at i, nullptr when out of range.
  TElementDocXML* Element(int i) const;
  TElementDocXML* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TElementDocXML* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TElementDocXML>>& Elements() const { return children_; }

  // Appends a deep copy of `src` (name, text, subtree) as the last child.
  TElementDocXML* AddCopy(const TElementDocXML& src);

 private:
  friend class TSimploXML;
  TElementDocXML* parent_ = nullptr;
  std::vector<std::unique_ptr<TElementDocXML>> children_;
};

class TSimploXML {
 public:
  // The tokenizer stops with a failure past this many tokens.
  static constexpr size_t kMaxTokens = 400000;

  TSimploXML() = default;
  ~TSimploXML() = default;
  TSimploXML(const TSimploXML&) = delete;
  TSimploXML& operator=(const TSimploXML&) = delete;

  void Clear() { doc_.Clear(); }
  // Clears the document and adds one top-level element, which becomes the root.
  TElementDocXML* CreateRoot(const std::string& RootName);
  // The first top-level element, or nullptr for an empty document.
  TElementDocXML* Root() const { return doc_.FirstChild(); }
  // The document node (no name, no text); its children are the top-level elements.
  TElementDocXML& Doc() { return doc_; }
  const TElementDocXML& Doc() const { return doc_; }

  // The text form; "" for an empty document.
  std::string AsString() const;
  // False (document empty, OnXMLError fired) for an empty text or past
  // kMaxTokens tokens.
  bool LoadFromString(const std::string& XMLText);

  // Line-list file forms: written as UTF-8 with a byte-order mark, lines
  // ending in CR LF; read with byte-order-mark detection (else the system code
  // page).  False on any error.
  bool SaveAsFile(const std::string& FileName) const;
  bool LoadFromFile(const std::string& FileName);

  // Fired after every failed load.
  std::function<void(TSimploXML& Sender)> OnXMLError;

 private:
  void Fail();
  bool Build(const std::string& XMLText);
  TElementDocXML doc_;
};

// The tokenizer, exposed for tests: true for a tag, false for a text.
struct TXmlToken {
  bool IsTag = false;
  std::string Text;
};
// False when the input has more than maxTokens tokens.
bool TokenizeXML(const std::string& text, std::vector<TXmlToken>& out, size_t maxTokens = TSimploXML::kMaxTokens);

}  // namespace vx
