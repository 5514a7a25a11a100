// INI files held in memory as a tree of library objects (sections holding
// keys), loaded and saved as a whole; and the language-string store built
// on it.
//
// The text form: "[Section]" lines, then "Key=Value" lines (blanks around
// names and values dropped; lines beginning with ";" are comments).  A
// section or key that appears twice is listed once, with the first value.
// Files are read with byte-order-mark detection (UTF-8 without one) and
// written as UTF-8 through a temporary file renamed over the old one.
#pragma once

#include <string>
#include <vector>

#include "nox/NoxObject.h"

namespace nox {

class TNoxIniKey : public TNoxObject {
  NOX_CLASS(TNoxIniKey, TNoxObject)

 public:
  const std::string& Name() const { return mName; }
  void SetName(const std::string& v) { mName = v; }
  const std::string& Value() const { return mValue; }
  void SetValue(const std::string& v) { mValue = v; }

 private:
  std::string mName;
  std::string mValue;
};

class TNoxIniSection : public TNoxObject {
  NOX_CLASS(TNoxIniSection, TNoxObject)

 public:
  const std::string& Name() const { return mName; }
  void SetName(const std::string& v) { mName = v; }
  TNoxObjectList* Keys() const { return mKeys; }
  // The first key with exactly this name; nullptr when none.
  TNoxIniKey* Find(const std::string& Name) const;

 protected:
  void Construct() override;
  void Destruct() override;

 private:
  std::string mName;
  TNoxObjectList* mKeys = nullptr;
};

class TNoxIni : public TNoxObject {
  NOX_CLASS(TNoxIni, TNoxObject)

 public:
  // Files larger than this are not read.
  static constexpr size_t kMaxFileSize = size_t(16) << 20;

  TNoxObjectList* Sections() const { return mSections; }
  TNoxIniSection* Find(const std::string& Name) const;

  // Replaces the tree with the file's sections and keys; a missing file
  // gives an empty tree and false.
  virtual bool Load(const std::string& FileName);
  // Writes every section that has keys.
  virtual bool Save(const std::string& FileName);

  // The text form of the tree, and the tree from text.
  std::string ToText() const;
  void FromText(const std::string& Text);

 protected:
  void Construct() override;
  void Destruct() override;

 private:
  TNoxObjectList* mSections = nullptr;
};

class TNoxLang : public TNoxObject {
  NOX_CLASS(TNoxLang, TNoxObject)

 public:
  TNoxIni* Ini() const { return mIni; }
  const std::string& FileName() const { return mFileName; }
  void SetFileName(const std::string& v) { mFileName = v; }
  std::vector<void*>& IgnoreList() { return mIgnoreList; }
  std::vector<std::string>& StringList() { return mStringList; }
  std::vector<std::string>& IntegerList() { return mIntegerList; }
  std::vector<std::string>& ExtendedList() { return mExtendedList; }

  // An empty FileName means FileName().
  bool Load(const std::string& FileName = std::string());
  bool Save(const std::string& FileName = std::string());
  // Changes an existing key only.
  bool SetValue(const std::string& Section, const std::string& Key, const std::string& Value);
  // The key's value with blanks and control characters trimmed; false (and
  // Value unchanged) when missing or empty.
  bool GetValue(const std::string& Section, const std::string& Key, std::string& Value) const;

 protected:
  void Construct() override;
  void Destruct() override;

 private:
  TNoxIni* mIni = nullptr;
  std::string mFileName;
  std::vector<void*> mIgnoreList;
  std::vector<std::string> mStringList;
  std::vector<std::string> mIntegerList;
  std::vector<std::string> mExtendedList;
};

}  // namespace nox
