/*
 * Lists folders in a stable, case-insensitive order and finds the real spelling of paths written
 * in the wrong case. Both jobs read entries through ReadFolder, which gives an empty list when a
 * folder cannot be opened, so callers cannot tell that from an empty folder. Filtering by kind,
 * hidden name and extension belongs to the listing alone; path resolution considers hidden entries
 * and links as well.
 */
#include "platform/DirList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/Paths.h"

namespace vx {

namespace {

struct RawEntry {
  std::string Name;
  bool IsLink = false;
  bool IsDir = false;   // of the entry itself (a link is never a folder here)
  bool IsFile = false;  // a regular file, or for a link: its target is one
};

// Every entry of the folder except "." and ".."; links examined, not followed
// (only a link's target type is looked at, to tell a linked file).
std::vector<RawEntry> ReadFolder(const std::string& folder) {
  std::vector<RawEntry> out;
  if (folder.empty()) return out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  const int dfd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that vanished since readdir returned it, or cannot be examined, is skipped without
    // failing the whole listing.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    RawEntry r;
    r.Name = std::string(name);
    if (S_ISLNK(st.st_mode)) {
      r.IsLink = true;
      struct stat tst {};
      // Flags 0 follow the link; a dangling one fails here and stays neither file nor folder.
      r.IsFile = ::fstatat(dfd, e->d_name, &tst, 0) == 0 && S_ISREG(tst.st_mode);
    } else {
      r.IsDir = S_ISDIR(st.st_mode);
      r.IsFile = S_ISREG(st.st_mode);
    }
    out.push_back(std::move(r));
  }
  ::closedir(d);
  return out;
}

bool ExtensionAccepted(const std::string& name, const TDirListFilter& f) {
  if (f.NoExtensionOnly && name.find('.') != std::string::npos) return false;
  if (f.Extensions.empty()) return true;
  const std::string ext = ExtractFileExt(name);
  for (const auto& e : f.Extensions)
    if (SameTextAscii(ext, e)) return true;
  return false;
}

}  // namespace

// Names equal but for case fall back to byte order, so two different names never tie and sorting
// gives one fixed result.
bool DirNameLess(const std::string& a, const std::string& b) {
  const int c = CompareTextUtf8(a, b);
  if (c != 0) return c < 0;
  return a < b;
}

std::vector<std::string> ListDirectory(const std::string& folder, const TDirListFilter& filter) {
  std::vector<std::string> names;
  for (auto& e : ReadFolder(folder)) {
    if (e.Name.empty() || e.Name[0] == '.') continue;
    bool kindOk = false;
    if (e.IsLink) {
      // A link to a folder is never listed, not even for Any, because IsFile is false for it.
      kindOk = filter.IncludeLinkedFiles && e.IsFile && filter.Kind != TDirEntryKind::Folders;
    } else {
      switch (filter.Kind) {
        case TDirEntryKind::Files: kindOk = e.IsFile; break;
        case TDirEntryKind::Folders: kindOk = e.IsDir; break;
        case TDirEntryKind::Any: kindOk = e.IsFile || e.IsDir; break;
      }
    }
    if (kindOk && ExtensionAccepted(e.Name, filter)) names.push_back(std::move(e.Name));
  }
  // Sort on precomputed keys: the case-folded forms, then the bytes.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move is only a cast, so n is still whole when UpperCaseUtf8 reads it, whichever argument
  // is evaluated first.
  for (auto& n : names) keyed.emplace_back(UpperCaseUtf8(n), std::move(n));
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& k : keyed) names.push_back(std::move(k.second));
  return names;
}

std::vector<std::string> ListDirectoryPaths(const std::string& folder, const TDirListFilter& filter) {
  std::vector<std::string> paths = ListDirectory(folder, filter);
  const std::string base = IncludeTrailingSeparator(folder);
  for (auto& p : paths) p = base + p;
  return paths;
}

// Walks down from base one component at a time, replacing each one that does not exist as written
// by an entry equal to it when case is ignored. With base "/x" and path "Maps/a.PNG", a disk
// holding "maps/A.png" gives "/x/maps/A.png". When a component has no match the path comes back as
// asked, not half corrected.
std::string ResolveCaseInsensitive(const std::string& path, const std::string& base) {
  const std::string root = IncludeTrailingSeparator(base);
  std::string rel;
  if (!root.empty() && path.compare(0, root.size(), root) == 0) {
    rel = path.substr(root.size());
  } else if (!path.empty() && path[0] == '/') {
    return path;  // not below base: nothing to resolve
  } else {
    rel = path;
  }
  const std::string full = root + rel;
  struct stat st {};
  // lstat also accepts a dangling link as present. An empty root leaves no folder to start the
  // search from.
  if (::lstat(full.c_str(), &st) == 0 || root.empty()) return full;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string part = rel.substr(start, end - start);
    // Dot components end the search, so the walk never climbs out of base.
    if (part == "." || part == "..") return full;
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  const bool trailing = !rel.empty() && rel.back() == '/';

  std::string cur = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string next = cur + part;
    // The exact spelling wins at each level; the folder is read only when that is absent.
    if (::lstat(next.c_str(), &st) != 0) {
      std::vector<RawEntry> entries = ReadFolder(cur);
      // readdir promises no order, so sorting makes the choice repeatable when several entries
      // differ only in case.
      std::sort(entries.begin(), entries.end(),
                [](const RawEntry& a, const RawEntry& b) { return DirNameLess(a.Name, b.Name); });
      const std::string want = UpperCaseUtf8(part);
      auto it = std::find_if(entries.begin(), entries.end(),
                             [&](const RawEntry& e) { return UpperCaseUtf8(e.Name) == want; });
      if (it == entries.end()) return full;
      next = cur + it->Name;
    }
    cur = next;
    // The last component gets a separator only if the path asked for ended with one.
    if (i + 1 < parts.size() || trailing) cur += '/';
  }
  return cur;
}

}  // namespace vx
