/*
 * Lists folder entries whose names match a wildcard mask and whose kind passes the attribute
 * flags. SearchForFiles clears the shared result list and starts Search, which appends a folder's
 * own matches and then calls itself for the sub-folders. Paths are kept in library form with a
 * trailing separator and turned into native form only for the system calls.
 */
#include "nox/NoxFindFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "nox/NoxUtils.h"
#include "platform/DirList.h"

namespace nox {

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// A mismatch after a star lets that star swallow one more character and retries. For "aab" against
// "*ab", the first try fails at the second "a", back moves to 1, and "ab" then matches.
bool Match(const char* n, const char* m) {
  // Iterative wildcard match with one backtrack point.
  const char* star = nullptr;
  const char* back = nullptr;
  while (*n) {
    if (*m == '*') {
      star = m++;
      back = n;
    } else if (*m == '?' || (*m && Fold(*m) == Fold(*n))) {
      ++m;
      ++n;
    } else if (star) {
      m = star + 1;
      n = ++back;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  return *m == 0;
}

// Nested folders deeper than this are not searched (a guard against
// pathological trees).
constexpr int kMaxDepth = 256;

}  // namespace

bool MatchFileMask(const std::string& Name, const std::string& Mask) {
  // The general matcher would demand a dot for "*.*", so names without one need this shortcut.
  if (Mask == "*.*" || Mask == "*") return true;
  return Match(Name.c_str(), Mask.c_str());
}

TNoxFindFile::TNoxFindFile() {
  char buf[4096];
  if (getcwd(buf, sizeof buf)) fPath = IncludeBackslash(LibraryPath(buf));
}

void TNoxFindFile::SetPath(const std::string& v) {
  if (v == fPath) return;
  fPath = v;
  if (fPath.empty() || (fPath.back() != '\\' && fPath.back() != '/')) fPath += '\\';
}

const std::vector<std::string>& TNoxFindFile::SearchForFiles() {
  s.clear();
  std::string p = fPath;
  // fPath is still empty if getcwd failed in the constructor and no path was set.
  if (p.empty() || (p.back() != '\\' && p.back() != '/')) p += '\\';
  Search(p, 0);
  return s;
}

void TNoxFindFile::Search(const std::string& folder, int depth) {
  std::string native = NativePath(folder);
  std::vector<std::string> names;
  if (!ListFolderEntries(native, names)) return;
  std::vector<std::string> subs;
  for (const auto& n : names) {
    struct stat st;
    std::string full = native + n;
    if (lstat(full.c_str(), &st) != 0) continue;
    bool isLink = S_ISLNK(st.st_mode);
    struct stat target = st;
    // A link whose target cannot be read keeps its own data and so counts as a non-folder.
    if (isLink && stat(full.c_str(), &target) != 0) target = st;
    bool isDir = S_ISDIR(target.st_mode);
    // Collected before the mask test, so "*.txt" still finds files inside folders whose own names
    // do not match.
    if (isDir && !isLink) subs.push_back(n);
    if (!MatchFileMask(n, fFileMask)) continue;
    bool hidden = n[0] == '.';
    bool ok;
    if (fAttr & ffaAnyFile) {
      ok = true;
    } else if (isDir) {
      ok = (fAttr & ffaDirectory) && (!hidden || (fAttr & ffaHidden));
    } else if (hidden) {
      ok = fAttr & ffaHidden;
    } else {
      ok = true;  // plain files always match
    }
    if (ok) s.push_back(folder + n);
  }
  if (fSubFolder && depth < kMaxDepth)
    for (const auto& n : subs) Search(folder + n + "\\", depth + 1);
}

}  // namespace nox
