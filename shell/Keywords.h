// TCardKeywords: the keywords of the presets, one line "key=keywords" per
// preset in the user's Keywords.dat (seeded from the shipped
// Data/Keywords.dat the first time), the keyword search, and the writing
// back of the list when the program ends.
//
// Keys.  A shipped preset's key is its path below the program folder with
// backslashes and a leading one ("\Data\Presets\05 Vintage\sepia.eff"), as
// the shipped file has them.  A user preset lives in the per-user folder,
// outside the program folder; its key is its path below the per-user folder
// after the prefix "~" ("~\UserPresets\12345.eff").  Keys are compared
// exactly.  Keys read back from the file are turned into paths only after
// normalising: a key with a ".." component, an absolute path inside it, or
// one of neither form names no file.
#pragma once

#include <string>
#include <vector>

#include "platform/TextFile.h"

namespace vx {

// The prefix of user preset keys.
inline constexpr const char* kUserPresetKeyPrefix = "~";

class TCardKeywords {
 public:
  // programDir and userDir end with '/'; an empty userDir is no per-user
  // folder (nothing is read or written).  Seeds the user's file from
  // programDir + "Data/Keywords.dat" when it is missing, then reads it.
  TCardKeywords(std::string programDir, std::string userDir);
  // The folders of the running program (ProgramDir(), GetUserDataDir()).
  TCardKeywords();
  // Writes the list back (SaveKW).
  ~TCardKeywords();
  TCardKeywords(const TCardKeywords&) = delete;
  TCardKeywords& operator=(const TCardKeywords&) = delete;

  // The lines "key=keywords".
  const std::vector<std::string>& KeyList() const { return keyList_.Lines; }
  const std::string& KeyListPath() const { return keyListPath_; }
  // Whether the list came from a file (the user's, or the shipped one just
  // copied); false after a failed seed or without any file.
  bool LoadedFromFile() const { return loaded_; }

  // The key of a preset file, empty for a file outside both folders.
  std::string KeyOf(const std::string& presetPath) const;
  // The file a key names (not checked for existence); empty for a key that
  // would leave its folder or names no file of either form.
  std::string PathOfKey(const std::string& key) const;

  // The keywords of a preset become `text`: an existing line takes it (an
  // empty text removes the line); else the line is appended (also with an
  // empty text).  Nothing for a preset without a key.
  void ApplyNewKeywords(const std::string& presetPath, const std::string& text);
  // The preset's keywords ("" when none) and whether they are not blank.
  std::string ShowKeywords(const std::string& presetPath) const;
  bool IsKeywordsApply(const std::string& presetPath) const;
  // The presets whose keywords hold every word of the text (",.;:?!"
  // removed, words split at blanks, compared in upper case as substrings),
  // in the list's order, as existing files.  searchType has no effect.
  void FillPathesKeywordExist(const std::string& text, std::vector<std::string>& result, int searchType = 1) const;
  std::vector<std::string> Search(const std::string& text) const;

  // Writes the list to KeyListPath in the encoding it was read in (a new
  // file as UTF-8 with a byte-order mark).  When seeding failed and nothing
  // was applied, nothing is written, so an empty file never stands in the
  // way of the next seed.  Fails, with the reason, when nothing was written
  // (no per-user folder, a list that could not be read, the folder or the
  // file could not be written).
  TStatus SaveKW();

 private:
  int IndexOfKey(const std::string& key) const;
  void Reindex();

  std::string programDir_, userDir_, keyListPath_;
  TTextLines keyList_;
  bool loaded_ = false;
  bool changed_ = false;
  // The keyword text of each line in upper case (the search's side).
  std::vector<std::string> upper_;
};

// The words of a search text: ",", ".", ";", ":", "?" and "!" removed, split
// at blanks, empty and blank pieces dropped.
std::vector<std::string> KeywordSearchWords(const std::string& text);

}  // namespace vx
