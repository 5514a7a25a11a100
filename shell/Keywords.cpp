/*
 * Keeps a text list that ties preset files to searchable keywords. Construction may seed the
 * user's list from the shipped one and then reads it; destruction writes it back. Preset paths
 * become portable keys relative to one of two folders, and those keys become checked paths again
 * when a search reports its hits. Edits and lookups go through the key's position in the list,
 * while the search reads a parallel upper-case copy that has to be rebuilt after every change to
 * the lines.
 */
#include "shell/Keywords.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "effects/AppUtils.h"
#include "platform/Paths.h"

namespace vx {

namespace {

// An empty prefix matches nothing, so an unset user folder can't claim every path as its own.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Pieces joined (appended one by one: g++ 12 misreads a chain of operator+).
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

std::string ToBackslashes(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

}  // namespace

// Punctuation is dropped, not turned into a blank: "sea,sun" gives the one word "seasun", while
// "sea, sun" gives two.
std::vector<std::string> KeywordSearchWords(const std::string& text) {
  std::string t;
  t.reserve(text.size());
  for (char c : text)
    if (c != ',' && c != '.' && c != ';' && c != ':' && c != '?' && c != '!') t.push_back(c);
  std::vector<std::string> words;
  size_t at = 0;
  // Position t.size() is allowed because a text ending in a blank leaves an empty last piece; it
  // is dropped and the loop ends as no further blank is found.
  while (at <= t.size()) {
    const size_t blank = t.find(' ', at);
    const size_t end = blank == std::string::npos ? t.size() : blank;
    std::string piece = Trim(std::string_view(t).substr(at, end - at));
    if (!piece.empty()) words.push_back(std::move(piece));
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  return words;
}

// A missing user data folder is turned into an empty string here, so construction goes on without
// a user list instead of throwing.
TCardKeywords::TCardKeywords() : TCardKeywords(ProgramDir(), [] {
  try {
    return GetUserDataDir();
  } catch (const TUserDataDirError&) {
    return std::string();
  }
}()) {}

TCardKeywords::TCardKeywords(std::string programDir, std::string userDir)
    : programDir_(std::move(programDir)), userDir_(std::move(userDir)) {
  keyList_.Encoding = TTextEncoding::Utf8;
  keyList_.Bom = true;
  // keyListPath_ stays empty on this return, which is how SaveKW later recognises that there is
  // nowhere to write.
  if (userDir_.empty()) return;
  keyListPath_ = Join({userDir_, "Keywords.dat"});
  const std::string shipped = Join({programDir_, "Data/Keywords.dat"});
  if (!FileExists(keyListPath_) && FileExists(shipped)) {
    std::error_code ec;
    if (ForceDirectories(ExcludeTrailingSeparator(userDir_)))
      std::filesystem::copy_file(shipped, keyListPath_, std::filesystem::copy_options::overwrite_existing, ec);
    // A failed copy leaves the list empty, as when there is no file at all.
    if (ec) {
      // A partial copy would count as an existing file at the next start and prevent seeding, so
      // it is removed. Passing ec keeps a failing removal from throwing.
      std::filesystem::remove(keyListPath_, ec);
      return;
    }
  }
  if (FileExists(keyListPath_)) {
    // If the read fails, loaded_ stays false, and SaveKW then refuses to overwrite the file.
    if (TResult<TTextLines> read = TryReadTextFile(keyListPath_)) {
      keyList_ = std::move(read).Value();
      loaded_ = true;
    }
  }
  Reindex();
}

// At the end there is no one left to tell; a failure was told when the
// keywords were applied.
TCardKeywords::~TCardKeywords() { SaveKW().Ignore(); }

// Both folders end with a slash, so the cut drops it and the join puts it back: with programDir_
// "/app/", "/app/Data/a.eff" becomes "\Data\a.eff".
std::string TCardKeywords::KeyOf(const std::string& presetPath) const {
  const std::string p = ToSlashes(presetPath);
  if (StartsWith(p, programDir_)) return ToBackslashes(Join({"/", std::string_view(p).substr(programDir_.size())}));
  if (StartsWith(p, userDir_))
    return ToBackslashes(Join({kUserPresetKeyPrefix, "/", std::string_view(p).substr(userDir_.size())}));
  return std::string();
}

std::string TCardKeywords::PathOfKey(const std::string& key) const {
  const std::string s = ToSlashes(key);
  std::string base, rest;
  const std::string userPrefix = Join({kUserPresetKeyPrefix, "/"});
  if (StartsWith(s, userPrefix)) {
    base = userDir_;
    rest = s.substr(userPrefix.size());
  } else if (StartsWith(s, "/")) {
    base = programDir_;
    rest = s.substr(1);
  }
  // Only a plain relative path below its folder names a file.
  if (base.empty() || rest.empty() || rest.front() == '/' || rest.find(':') != std::string::npos ||
      rest.find('\0') != std::string::npos || HasParentComponent(rest))
    return std::string();
  return JoinPath(base, rest);
}

int TCardKeywords::IndexOfKey(const std::string& key) const {
  // A preset outside both folders has an empty key, which must not match a line with an empty
  // name.
  if (key.empty()) return -1;
  return IndexOfName(keyList_.Lines, key, TNameCase::Sensitive);
}

// Entry i must belong to line i, since the search uses one index for both lists.
void TCardKeywords::Reindex() {
  upper_.clear();
  upper_.reserve(keyList_.Lines.size());
  for (const std::string& line : keyList_.Lines) upper_.push_back(UpperCaseUtf8(SplitNameValue(line).Value));
}

void TCardKeywords::ApplyNewKeywords(const std::string& presetPath, const std::string& text) {
  const std::string key = KeyOf(presetPath);
  if (key.empty()) return;
  const int i = IndexOfKey(key);
  std::vector<std::string>& lines = keyList_.Lines;
  if (i >= 0) {
    if (text.empty())
      lines.erase(lines.begin() + i);
    else
      lines[size_t(i)] = Join({key, "=", text});
  } else {
    lines.push_back(Join({key, "=", text}));
  }
  // Lets SaveKW create a file even though no list was read, provided none exists by then.
  changed_ = true;
  Reindex();
}

std::string TCardKeywords::ShowKeywords(const std::string& presetPath) const {
  const int i = IndexOfKey(KeyOf(presetPath));
  return i < 0 ? std::string() : std::string(SplitNameValue(keyList_.Lines[size_t(i)]).Value);
}

bool TCardKeywords::IsKeywordsApply(const std::string& presetPath) const {
  return !Trim(ShowKeywords(presetPath)).empty();
}

void TCardKeywords::FillPathesKeywordExist(const std::string& text, std::vector<std::string>& result, int) const {
  result.clear();
  std::vector<std::string> words = KeywordSearchWords(text);
  // Without this return, a text of blanks or punctuation would match every line, because the test
  // below starts as true.
  if (words.empty()) return;
  for (std::string& w : words) w = UpperCaseUtf8(w);
  for (size_t i = 0; i < keyList_.Lines.size(); ++i) {
    const std::string& kw = upper_[i];
    bool all = true;
    for (const std::string& w : words)
      if (kw.find(w) == std::string::npos) {
        all = false;
        break;
      }
    if (!all) continue;
    const std::string path = PathOfKey(std::string(SplitNameValue(keyList_.Lines[i]).Name));
    if (!path.empty() && FileExists(path)) result.push_back(path);
  }
}

std::vector<std::string> TCardKeywords::Search(const std::string& text) const {
  std::vector<std::string> out;
  FillPathesKeywordExist(text, out, 1);
  return out;
}

TStatus TCardKeywords::SaveKW() {
  if (keyListPath_.empty()) return TStatus::Failure("no per-user folder");
  // Without a list read from a file, an empty or unread list is not
  // written: it would hide the shipped keywords, or the user's file that
  // could not be read, for good.
  if (!loaded_ && (!changed_ || FileExists(keyListPath_))) return TStatus::Failure("no keyword list was read");
  // The constructor creates this folder only when it has a shipped list to copy, so it may still
  // be absent.
  if (!ForceDirectories(ExcludeTrailingSeparator(userDir_)))
    return TStatus::Failure("Cannot create folder \"" + userDir_ + "\".");
  return TryWriteTextFile(keyListPath_, keyList_);
}

}  // namespace vx
