// File search: the entries of a folder that match a mask, optionally with
// all sub-folders (depth first, after the folder's own entries).  Each
// folder's entries come sorted (DirNameLess), so results never depend on
// the order a file system stores them in.  Symbolic links to folders are
// listed but never descended into.
#pragma once

#include <string>
#include <vector>

namespace nox {

enum TFileAttrKind { ffaReadOnly = 1, ffaHidden = 2, ffaSysFile = 4, ffaDirectory = 8, ffaArchive = 16, ffaAnyFile = 32 };
using TFileAttr = unsigned;

// Windows-style wildcard match ("*", "?"), without regard to letter case;
// "*.*" matches every name.
bool MatchFileMask(const std::string& Name, const std::string& Mask);

class TNoxFindFile {
 public:
  TNoxFindFile();

  bool InSubFolders() const { return fSubFolder; }
  void SetInSubFolders(bool v) { fSubFolder = v; }
  TFileAttr FileAttr() const { return fAttr; }
  void SetFileAttr(TFileAttr v) { fAttr = v; }
  const std::string& Path() const { return fPath; }
  // Stored with a trailing "\".
  void SetPath(const std::string& v);
  const std::string& FileMask() const { return fFileMask; }
  void SetFileMask(const std::string& v) { fFileMask = v; }

  // Clears the results, searches from Path and returns the results (library
  // paths: folder + name), valid until the next search.
  const std::vector<std::string>& SearchForFiles();

 private:
  void Search(const std::string& folder, int depth);

  std::vector<std::string> s;
  bool fSubFolder = false;
  TFileAttr fAttr = ffaAnyFile;
  std::string fPath;
  std::string fFileMask = "*.*";
};

}  // namespace nox
