/*
 * Turns INI text into a tree of sections and keys and back, and lets a language store look up and
 * change values in it. Loading goes from bytes to decoded lines to FromText, which replaces the
 * whole tree; saving goes through ToText to one write of the whole file. Construct makes the child
 * objects the other methods work on and Destruct frees them, so the tree is usable only between
 * the two.
 */
#include "nox/NoxIni.h"

#include <cstdio>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "nox/NoxUtils.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace nox {

// ------------------------------------------------------------------ section

void TNoxIniSection::Construct() {
  inherited::Construct();
  mKeys = Create<TNoxObjectList>(this);
}

void TNoxIniSection::Destruct() {
  if (mKeys) mKeys->Free();
  mKeys = nullptr;
  inherited::Destruct();
}

// Names are compared exactly, upper and lower case included, and the list is walked in order, so
// the first of two equal names is found.
TNoxIniKey* TNoxIniSection::Find(const std::string& Name) const {
  if (!mKeys) return nullptr;
  for (TNoxObject* o : mKeys->Items())
    if (auto* k = NoxCast<TNoxIniKey>(o); k && k->Name() == Name) return k;
  return nullptr;
}

// --------------------------------------------------------------------- file

void TNoxIni::Construct() {
  inherited::Construct();
  mSections = Create<TNoxObjectList>(this);
}

void TNoxIni::Destruct() {
  if (mSections) mSections->Free();
  mSections = nullptr;
  inherited::Destruct();
}

TNoxIniSection* TNoxIni::Find(const std::string& Name) const {
  if (!mSections) return nullptr;
  for (TNoxObject* o : mSections->Items())
    if (auto* s = NoxCast<TNoxIniSection>(o); s && s->Name() == Name) return s;
  return nullptr;
}

void TNoxIni::FromText(const std::string& Text) {
  mSections->Clear(true);
  // Lookups by hash, so a huge hostile file loads in linear time.
  std::unordered_map<std::string, TNoxIniSection*> sections;
  std::unordered_map<TNoxIniSection*, std::unordered_set<std::string>> keys;
  TNoxIniSection* cur = nullptr;
  for (const std::string& raw : vx::SplitLines(Text)) {
    std::string line = vx::Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // For "[ab]" close is 3, so two characters from index 1 are taken and text after the bracket
      // is dropped. Without a closing bracket the rest of the line is the name.
      std::string name = vx::Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      auto it = sections.find(name);
      if (it != sections.end()) {
        // A header seen before reopens its section, so the keys from both places end up in one
        // object.
        cur = it->second;
      } else {
        cur = Create<TNoxIniSection>(mSections);
        cur->SetName(name);
        sections.emplace(name, cur);
      }
      continue;
    }
    if (!cur) continue;  // keys before the first section belong to none
    size_t eq = line.find('=');
    // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c". A line without "=" is a
    // key with an empty value.
    std::string key = vx::Trim(line.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : vx::Trim(line.substr(eq + 1));
    // insert reports false for a name already seen in this section, so the first value stays.
    if (key.empty() || !keys[cur].insert(key).second) continue;
    auto* k = Create<TNoxIniKey>(cur->Keys());
    k->SetName(key);
    k->SetValue(value);
  }
}

std::string TNoxIni::ToText() const {
  std::vector<std::string> lines;
  for (TNoxObject* o : mSections->Items()) {
    auto* s = NoxCast<TNoxIniSection>(o);
    if (!s) continue;
    // Writing a key twice keeps the last value, as the writer by section
    // and key does.
    std::vector<std::pair<std::string, std::string>> keys;
    std::unordered_map<std::string, size_t> at;
    for (TNoxObject* ko : s->Keys()->Items()) {
      auto* k = NoxCast<TNoxIniKey>(ko);
      if (!k) continue;
      // at holds each name's index in keys: a=1, b=2, a=3 is written as a=3, b=2, with the first
      // one's place and the last one's value.
      auto [it, fresh] = at.emplace(k->Name(), keys.size());
      if (fresh)
        keys.emplace_back(k->Name(), k->Value());
      else
        keys[it->second].second = k->Value();
    }
    // A section without keys leaves no trace in the text, not even its header.
    if (keys.empty()) continue;
    if (!lines.empty()) lines.emplace_back();
    lines.push_back("[" + s->Name() + "]");
    for (auto& kv : keys) lines.push_back(kv.first + "=" + kv.second);
  }
  return vx::JoinLines(lines);
}

bool TNoxIni::Load(const std::string& FileName) {
  try {
    mSections->Clear(true);
    // A file that is not there reads as an empty tree, as from any reader
    // by section and key; one that cannot be read (or is too large) fails.
    if (!FileExistsLib(FileName) && !FolderExistsLib(FileName)) return true;
    std::string bytes;
    // The tree is already empty here, so a failed read leaves no old values behind.
    if (!ReadFileLimited(FileName, kMaxFileSize, bytes)) return false;
    vx::TTextLines text = vx::DecodeTextLines(bytes, vx::TTextEncoding::Detect);
    // Bytes without a mark that were detected as ANSI are decoded again as UTF-8.
    if (text.Encoding == vx::TTextEncoding::Ansi && !text.Bom) text = vx::DecodeTextLines(bytes, vx::TTextEncoding::Utf8);
    FromText(vx::JoinLines(text.Lines));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TNoxIni::Save(const std::string& FileName) {
  try {
    if (FileName.empty()) return false;
    std::string text = ToText();
    if (text.empty()) {
      // Nothing to write: the old file goes, as when it is rewritten key by key.
      std::string n = NativePath(FileName);
      // Success means the file is gone: a failed remove still counts when there is no such file.
      return std::remove(n.c_str()) == 0 || !FileExistsLib(FileName);
    }
    return WriteFileAtomic(FileName, text);
  } catch (const std::exception&) {
    return false;
  }
}

// ----------------------------------------------------------------- language

void TNoxLang::Construct() {
  inherited::Construct();
  mIni = Create<TNoxIni>(this);
  mStringList = {"Caption", "Hint"};
  mIntegerList = {"ItemIndex"};
}

void TNoxLang::Destruct() {
  if (mIni) mIni->Free();
  mIni = nullptr;
  inherited::Destruct();
}

bool TNoxLang::Load(const std::string& FileName) { return mIni->Load(FileName.empty() ? mFileName : FileName); }

bool TNoxLang::Save(const std::string& FileName) { return mIni->Save(FileName.empty() ? mFileName : FileName); }

bool TNoxLang::SetValue(const std::string& Section, const std::string& Key, const std::string& Value) {
  TNoxIniSection* s = mIni->Find(Section);
  TNoxIniKey* k = s ? s->Find(Key) : nullptr;
  if (!k) return false;
  k->SetValue(Value);
  return true;
}

bool TNoxLang::GetValue(const std::string& Section, const std::string& Key, std::string& Value) const {
  TNoxIniSection* s = mIni->Find(Section);
  TNoxIniKey* k = s ? s->Find(Key) : nullptr;
  if (!k) return false;
  std::string v = vx::Trim(k->Value());
  // A value that is blank after trimming counts as missing, so a caller may put a default in Value
  // before the call.
  if (v.empty()) return false;
  Value = v;
  return true;
}

}  // namespace nox
