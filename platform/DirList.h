// Sorted folder listings.
//
// The desktop returned folder entries in the file system's own order; here a
// listing is sorted without regard to letter case (the locale rules of
// UpperCaseUtf8), ties broken by the exact bytes, so a gallery never depends
// on the order in which a file system happens to store its entries.
//
// Skipped always: names beginning with '.' (hidden entries, "." and "..").
// Symbolic links are not followed: an entry that is a link is skipped unless
// TDirListFilter::IncludeLinkedFiles is set, and then only a link to a
// regular file is listed (as a file); a link is never listed as a folder.
// A folder that does not exist or cannot be read gives an empty list.
#pragma once

#include <string>
#include <vector>

namespace vx {

enum class TDirEntryKind { Files, Folders, Any };

struct TDirListFilter {
  TDirEntryKind Kind = TDirEntryKind::Files;
  // Accepted extensions with their dot (".eff", ".ttf"), compared without
  // regard to case of A-Z; empty accepts every name.
  std::vector<std::string> Extensions;
  // Only names without any dot (the desktop pattern "*.").
  bool NoExtensionOnly = false;
  bool IncludeLinkedFiles = false;
};

// Entry names (without folder), sorted as above.
std::vector<std::string> ListDirectory(const std::string& folder, const TDirListFilter& filter = {});
// The same entries as full paths: the folder (with a trailing '/') + name.
std::vector<std::string> ListDirectoryPaths(const std::string& folder, const TDirListFilter& filter = {});

// The sort order of listings: true when a sorts before b.
bool DirNameLess(const std::string& a, const std::string& b);

// Finds an existing file or folder whatever the letter case of the names
// below `base` (shipped data were named on a case-blind file system).
// `path` is either below `base` (it begins with it) or relative to it.  Each
// component under `base` that does not exist as written is looked up among
// the entries of its parent without regard to case (the first in listing
// order wins).  Returns the existing path, or `path` unchanged (made absolute
// against base when it was relative) when nothing matches or a component is
// "." or "..".
std::string ResolveCaseInsensitive(const std::string& path, const std::string& base);

}  // namespace vx
