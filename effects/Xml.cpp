/*
 * Turns XML text into a tree of named elements with texts and back. Loading runs from
 * LoadFromString to TokenizeXML, which cuts the text into tags and texts, and then to Build, which
 * hangs them under the document node doc_. Saving walks the tree from the root in AsString.
 * Elements own their children through unique_ptr and know their parent by a plain pointer, so a
 * pointer handed out stays valid until that element or one above it is freed. Failed loads go
 * through Fail, which empties the document before it calls the handler.
 */
#include "effects/Xml.h"

#include <exception>
#include <utility>

#include "effects/Convert.h"
#include "platform/TextFile.h"

namespace vx {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool TrimmedEmpty(const std::string& s) {
  for (char c : s)
    if (!IsBlank(c)) return false;
  return true;
}

std::string Escape(const std::string& s) {
  if (s.find_first_of("<>") == std::string::npos) return s;
  return ReplaceAll(ReplaceAll(s, "<", "&lt;"), ">", "&gt;");
}

std::string Unescape(const std::string& s) {
  if (s.find('&') == std::string::npos) return s;
  return ReplaceAll(ReplaceAll(s, "&lt;", "<"), "&gt;", ">");
}

// Matches the opening mark in either letter case by raising the ASCII letters of the text. The
// caller must keep i within s, since s.size() - i is unsigned and would wrap.
bool StartsCData(const std::string& s, size_t i) {
  static const char kOpen[] = "<![CDATA[";
  if (s.size() - i < 9) return false;
  for (size_t k = 0; k < 9; ++k) {
    char a = s[i + k], b = kOpen[k];
    if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TElementDocXML

TElementDocXML::~TElementDocXML() {
  // Free the subtree without recursion: every node is emptied of its
  // children before it is destroyed.
  std::vector<std::unique_ptr<TElementDocXML>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<TElementDocXML> node = std::move(pending.back());
    pending.pop_back();
    // Moving the grandchildren out leaves the node's own destructor an empty list, so the call
    // depth stays constant however deep the tree is.
    for (auto& c : node->children_) pending.push_back(std::move(c));
    node->children_.clear();
  }
}

TElementDocXML* TElementDocXML::AddElement(const std::string& ElementName) {
  auto e = std::make_unique<TElementDocXML>(ElementName);
  e->parent_ = this;
  children_.push_back(std::move(e));
  return children_.back().get();
}

bool TElementDocXML::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return false;
  std::unique_ptr<TElementDocXML> gone = std::move(children_[size_t(Index)]);
  children_.erase(children_.begin() + Index);
  return true;  // `gone` frees the subtree here
}

std::vector<TElementDocXML*> TElementDocXML::ElementsByName(const std::string& ElementName) const {
  std::vector<TElementDocXML*> out;
  for (const auto& c : children_)
    if (c->Name == ElementName) out.push_back(c.get());
  return out;
}

TElementDocXML* TElementDocXML::FindElement(const std::string& ElementName) const {
  for (const auto& c : children_)
    if (c->Name == ElementName) return c.get();
  return nullptr;
}

void TElementDocXML::Clear() {
  std::vector<std::unique_ptr<TElementDocXML>> gone = std::move(children_);
  children_.clear();
  TElementDocXML holder;
  holder.children_ = std::move(gone);  // freed without recursion by the destructor
}

TElementDocXML* TElementDocXML::Element(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return children_[size_t(i)].get();
}

TElementDocXML* TElementDocXML::AddCopy(const TElementDocXML& src) {
  TElementDocXML* top = AddElement(src.Name);
  top->Text = src.Text;
  std::vector<std::pair<const TElementDocXML*, TElementDocXML*>> work{{&src, top}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    // The children of one element are added in a single pass, so sibling order survives although
    // the waiting elements are taken from the back of the list.
    for (const auto& c : from->children_) {
      TElementDocXML* n = to->AddElement(c->Name);
      n->Text = c->Text;
      if (!c->children_.empty()) work.emplace_back(c.get(), n);
    }
  }
  return top;
}

// ---------------------------------------------------------------------------
// Tokenizer

bool TokenizeXML(const std::string& text, std::vector<TXmlToken>& out, size_t maxTokens) {
  out.clear();
  std::string buf;
  bool inside = false;
  bool overflow = false;
  auto emit = [&](bool isTag) {
    std::string t = std::move(buf);
    buf.clear();
    // Blank runs, such as line breaks between tags, make no token; other texts keep their
    // surrounding blanks.
    if (TrimmedEmpty(t)) return;
    if (t.compare(0, 4, "?xml") == 0) return;
    // Tested before the push, so exactly maxTokens tokens pass and the next one fails: with a
    // limit of 2, the tokens a, x and /a fail at /a.
    if (out.size() >= maxTokens) {
      overflow = true;
      return;
    }
    out.push_back(TXmlToken{isTag, Unescape(t)});
  };
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && !overflow) {
    char c = text[i];
    if (!inside) {
      if (c == '<') {
        if (StartsCData(text, i)) {
          size_t close = text.find("]]>", i + 9);
          if (close != std::string::npos) {
            // The section's content joins the text collected so far without ending it, so plain
            // text before and after it lands in the same token, and angle brackets inside it start
            // no tag.
            buf.append(text, i + 9, close - (i + 9));
            i = close + 3;
          } else {
            i += 2;  // only "<!" is skipped; "[CDATA[..." is plain text
          }
          continue;
        }
        emit(false);
        inside = true;
      } else {
        buf += c;
      }
    } else if (c == '>') {
      emit(true);
      inside = false;
    } else {
      buf += c;
    }
    ++i;
  }
  return !overflow;  // a trailing text or unterminated tag is dropped
}

// ---------------------------------------------------------------------------
// TSimploXML

TElementDocXML* TSimploXML::CreateRoot(const std::string& RootName) {
  doc_.Clear();
  return doc_.AddElement(RootName);
}

std::string TSimploXML::AsString() const {
  const TElementDocXML* root = Root();
  if (!root) return {};
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  // Iterative depth-first walk: (element, index of the next child).
  std::vector<std::pair<const TElementDocXML*, size_t>> stack;
  auto open = [&](const TElementDocXML* e) {
    out += '<';
    out += Escape(e->Name);
    out += '>';
    out += Escape(e->Text);
    stack.emplace_back(e, 0);
  };
  open(root);
  while (!stack.empty()) {
    // next is a reference into the stack, and open(child) may reallocate it, so the index is
    // advanced and the child fetched before that call.
    auto& [e, next] = stack.back();
    if (next < e->Elements().size()) {
      const TElementDocXML* child = e->Elements()[next].get();
      ++next;
      open(child);
    } else {
      out += "</";
      out += Escape(e->Name);
      out += '>';
      stack.pop_back();
    }
  }
  return out;
}

void TSimploXML::Fail() {
  doc_.Clear();
  if (OnXMLError) OnXMLError(*this);
}

bool TSimploXML::LoadFromString(const std::string& XMLText) {
  if (XMLText.empty()) {
    Fail();
    return false;
  }
  doc_.Clear();
  try {
    return Build(XMLText);
  } catch (const std::exception&) {  // out of memory on a hostile text
    Fail();
    return false;
  }
}

bool TSimploXML::Build(const std::string& XMLText) {
  std::vector<TXmlToken> tokens;
  if (!TokenizeXML(XMLText, tokens)) {
    Fail();
    return false;
  }
  // Texts before the first tag are skipped, so none lands in the document node.
  size_t k = 0;
  while (k < tokens.size() && !tokens[k].IsTag) ++k;
  TElementDocXML* current = &doc_;
  for (; k < tokens.size(); ++k) {
    TXmlToken& t = tokens[k];
    if (t.IsTag) {
      // A tag closes the innermost open element when it is a slash plus that exact name; otherwise
      // it opens a child. The tokens a, /b, /a thus give a holding /b holding /a. Without the doc_
      // test, a first tag of a bare slash would match the document's empty name and lead to its
      // null parent.
      if (current != &doc_ && t.Text.size() == current->Name.size() + 1 && t.Text[0] == '/' &&
          t.Text.compare(1, std::string::npos, current->Name) == 0) {
        current = current->Parent();
        if (current == &doc_) break;  // the first top-level element is closed
      } else {
        current = current->AddElement(t.Text);
      }
    } else {
      // A later text replaces an earlier one, so an element with text on both sides of a child
      // keeps the second.
      current->Text = std::move(t.Text);
    }
  }
  return true;
}

bool TSimploXML::SaveAsFile(const std::string& FileName) const {
  try {
    WriteTextFile(FileName, SplitLines(AsString()), TTextEncoding::Utf8, true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSimploXML::LoadFromFile(const std::string& FileName) {
  const TResult<TTextLines> lines = TryReadTextFile(FileName);
  if (!lines) {
    Fail();
    return false;
  }
  return LoadFromString(JoinLines(lines->Lines));
}

}  // namespace vx
