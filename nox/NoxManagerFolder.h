// Root folders of documents: file references are stored relative to a root
// and resolved against the roots when a document is read, so documents stay
// valid when the data folders move.
//
// Three lists of roots: base (the program's "Data\" folder after creation),
// advance and temp.  Wherever several lists are selected they are visited
// in the order temp, advance, base, each in list order.  Paths are library
// paths ("\" separators).
#pragma once

#include <string>
#include <vector>

namespace nox {

using TNoxManagerFolderFlag = unsigned;
constexpr TNoxManagerFolderFlag fmffBase = 1;
constexpr TNoxManagerFolderFlag fmffAdvance = 2;
constexpr TNoxManagerFolderFlag fmffTemp = 4;
constexpr TNoxManagerFolderFlag fmffRootFolder = 8;
constexpr TNoxManagerFolderFlag fmffSubFolder = 16;
constexpr TNoxManagerFolderFlag fmffRecursive = 32;
constexpr TNoxManagerFolderFlag fmffOverride = 64;
constexpr TNoxManagerFolderFlag fmffAllRoots = fmffBase | fmffAdvance | fmffTemp;

class TNoxManagerFolder {
 public:
  TNoxManagerFolder();

  std::vector<std::string>& FolderBase() { return mFolderBase; }
  std::vector<std::string>& FolderAdvance() { return mFolderAdvance; }
  std::vector<std::string>& FolderTemp() { return mFolderTemp; }

  // A path inside a selected root made relative to it (the root removed as
  // a prefix); other paths come back normalised.
  std::string PathExpand(const std::string& Path, TNoxManagerFolderFlag Flag) const;
  // A relative path resolved against the roots to an existing file (see
  // EnumPath for the candidates); the path unchanged when none fits.  A path
  // with a ".." component is refused: the result is empty.
  std::string PathCollapse(const std::string& Path, TNoxManagerFolderFlag Flag) const;
  bool CheckPath(const std::string& Path, TNoxManagerFolderFlag Flag) const;
  void EnumPath(std::vector<std::string>& List, const std::string& Path, TNoxManagerFolderFlag Flag) const;
  void EnumExpand(std::vector<std::string>& List, TNoxManagerFolderFlag Flag) const;
  // The first file of that name in a selected root or below it; empty when
  // none.
  std::string FindFile(const std::string& FileName, TNoxManagerFolderFlag Flag) const;
  // Copies a file found in the FlagSrc roots into each FlagDst root where
  // it is missing.  Names with "..", drives or a leading separator are
  // refused.
  void Synchronization(const std::string& FileName, TNoxManagerFolderFlag FlagSrc,
                       TNoxManagerFolderFlag FlagDst) const;
  // Deletes the contents of every root of the selected lists; the roots
  // themselves only when RemoveRoots is set.  Empty roots and the
  // file-system root are never touched (and count as failures).  The answer
  // holds fmffTemp, fmffAdvance, fmffBase for each selected list whose roots
  // were all cleaned (an empty list counts as cleaned).
  TNoxManagerFolderFlag Cleaner(TNoxManagerFolderFlag Flag, bool RemoveRoots = false) const;

 private:
  struct Sel {
    TNoxManagerFolderFlag flag;
    const std::vector<std::string>* list;
  };
  std::vector<Sel> Selected(TNoxManagerFolderFlag Flag) const;

  std::vector<std::string> mFolderBase;
  std::vector<std::string> mFolderAdvance;
  std::vector<std::string> mFolderTemp;
};

// The library's folder manager (made on first use).
TNoxManagerFolder& NoxManagerFolder();

class TNoxPacked;

// The name a file outside every root is packed under: the 8 uppercase hex
// digits of Crc32OfText of its folder (with the trailing ""), its name
// without extension, then its extension.
std::string PackedFileName(const std::string& Path);
// How a document stores a reference to a file.  Without a container: the
// path expanded over all roots.  With one: a path in a base or advance root
// is stored relative and not packed; a path in a temp root is stored
// relative and packed under that name; any other file is packed under
// PackedFileName and stored as that name.  A file is packed once.
// NoPackFlag: the roots a reference is expanded against without a container.
std::string StoreFileReference(const TNoxManagerFolder& Manager, const std::string& Path, TNoxPacked* Pack,
                               TNoxManagerFolderFlag NoPackFlag = fmffAllRoots);
// A stored reference resolved against all roots (PathCollapse).
std::string ResolveFileReference(const TNoxManagerFolder& Manager, const std::string& Stored);
// A reference read from a document or a container, resolved against the
// roots of Flag.  The file may be opened only when the answer is true: the
// name has no ".." and the result lies inside one of those roots (a relative
// name found in a root, or an absolute path below one).  Resolved gets the
// collapsed name either way (empty for a name with "..").
bool ResolveDocumentReference(const TNoxManagerFolder& Manager, const std::string& Stored,
                              TNoxManagerFolderFlag Flag, std::string& Resolved);

}  // namespace nox
