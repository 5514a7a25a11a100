/*
 * Turns file paths into root-relative references and back, and copies, finds or deletes files
 * below the root folders. Selected fixes the order in which roots are visited, so for lookups the
 * first root that fits wins. PathCollapse takes its candidate folders from EnumPath, and the
 * functions for stored references combine it with PathExpand and CheckPath. The lists are read
 * afresh on each call, so a changed root takes effect at once. Paths keep their backslashes until
 * NativePath converts them for a system call.
 */
#include "nox/NoxManagerFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nox/NoxCrc32.h"
#include "nox/NoxFindFile.h"
#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"
#include "platform/DirList.h"

namespace nox {

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

void SubFolders(const std::string& folder, bool recursive, std::vector<std::string>& out, int depth = 0) {
  std::string native = NativePath(folder);
  std::vector<std::string> names;
  ListFolderEntries(native, names);
  for (const auto& n : names) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is skipped and cannot lead the recursion
    // round in a circle.
    if (lstat((native + n).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::string sub = folder + n + "\\";
    // A folder is listed before its own subfolders; the depth limit of 256 bounds the recursion.
    out.push_back(sub);
    if (recursive && depth < 256) SubFolders(sub, true, out, depth + 1);
  }
}

bool CopyFileContents(const std::string& src, const std::string& dst) {
  std::string data;
  int in = open(NativePath(src).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // There is no O_CREAT, so the target must already exist; Synchronization creates it first.
  // O_NOFOLLOW makes the open fail if the target is a symbolic link.
  int out = open(NativePath(dst).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  while (true) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0) ok = false;
    if (n <= 0) break;
    // write may take fewer bytes than asked: if 4096 of 65536 go out, the next round continues at
    // offset 4096.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf + off, size_t(n - off));
      if (w <= 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  close(in);
  // A write error can surface only on closing, so this result counts too. After a failure the
  // target may be incomplete, and removing it is up to the caller.
  if (close(out) != 0) ok = false;
  return ok;
}

// An empty root also counts as the file-system root, which keeps Cleaner away from both.
bool IsFileSystemRoot(const std::string& root) {
  std::string n = NativePath(root);
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n.empty() || n == "/";
}

}  // namespace

TNoxManagerFolder::TNoxManagerFolder() { mFolderBase.push_back(ProgramFolder() + "Data\\"); }

std::vector<TNoxManagerFolder::Sel> TNoxManagerFolder::Selected(TNoxManagerFolderFlag Flag) const {
  std::vector<Sel> r;
  if (Flag & fmffTemp) r.push_back({fmffTemp, &mFolderTemp});
  if (Flag & fmffAdvance) r.push_back({fmffAdvance, &mFolderAdvance});
  if (Flag & fmffBase) r.push_back({fmffBase, &mFolderBase});
  return r;
}

std::string TNoxManagerFolder::PathExpand(const std::string& Path, TNoxManagerFolderFlag Flag) const {
  std::string p = NormalizeSlashes(Path);
  for (const Sel& sel : Selected(Flag)) {
    for (const std::string& root : *sel.list) {
      if (root.empty()) continue;
      // The closing separator keeps the match to whole folder names: a root "C:\Data" must not
      // match "C:\Database\a.png". The first matching root decides, even if a later one would
      // match more of the path.
      std::string r = IncludeBackslash(root);
      if (StartsWith(p, r)) return p.substr(r.size());
    }
  }
  return p;
}

bool TNoxManagerFolder::CheckPath(const std::string& Path, TNoxManagerFolderFlag Flag) const {
  std::string p = NormalizeSlashes(Path);
  for (const Sel& sel : Selected(Flag))
    for (const std::string& root : *sel.list)
      if (!root.empty() && StartsWith(p, IncludeBackslash(root))) return true;
  return false;
}

void TNoxManagerFolder::EnumPath(std::vector<std::string>& List, const std::string& Path,
                                 TNoxManagerFolderFlag Flag) const {
  List.clear();
  std::string p = NormalizeSlashes(Path);
  // An empty path stays empty, so the candidates are then the roots themselves.
  if (!p.empty() && p.back() != '\\') p += '\\';
  for (const Sel& sel : Selected(Flag)) {
    for (const std::string& root : *sel.list) {
      if (root.empty()) continue;
      std::string cand = IncludeBackslash(root) + p;
      // Existence decides only without fmffOverride, which lists the candidate either way and even
      // without fmffRootFolder. Subfolders are read only from a folder that exists.
      bool exists = FolderExistsLib(cand);
      if (Flag & fmffRootFolder) {
        if (exists || (Flag & fmffOverride)) List.push_back(cand);
      } else if (Flag & fmffOverride) {
        List.push_back(cand);
      }
      if ((Flag & fmffSubFolder) && exists) SubFolders(cand, Flag & fmffRecursive, List);
    }
  }
}

std::string TNoxManagerFolder::PathCollapse(const std::string& Path, TNoxManagerFolderFlag Flag) const {
  if (Path.empty()) return std::string();
  if (HasParentRef(Path)) return std::string();
  std::string p = NormalizeSlashes(Path);
  std::string folder = ExtractFolderNoDrive(p);
  std::string name = ExtractFileNamePart(p);
  std::vector<std::string> list;
  EnumPath(list, folder, Flag | fmffRootFolder);
  for (const std::string& c : list) {
    // A path ending in a separator has no file name, so the first candidate folder is the answer.
    // With fmffOverride the first candidate is returned without looking for the file.
    if (name.empty()) return c;
    if (Flag & fmffOverride) return c + name;
    if (FileExistsLib(c + name)) return c + name;
  }
  return Path;
}

void TNoxManagerFolder::EnumExpand(std::vector<std::string>& List, TNoxManagerFolderFlag Flag) const {
  for (std::string& s : List) s = PathExpand(s, Flag);
  // unique drops only neighbouring duplicates, hence the sort; the original order is lost. The
  // same relative file under two roots becomes one entry.
  std::sort(List.begin(), List.end());
  List.erase(std::unique(List.begin(), List.end()), List.end());
}

std::string TNoxManagerFolder::FindFile(const std::string& FileName, TNoxManagerFolderFlag Flag) const {
  std::string name = ExtractFileNamePart(NormalizeSlashes(FileName));
  if (name.empty()) return std::string();
  TNoxFindFile finder;
  finder.SetInSubFolders(true);
  finder.SetFileAttr(ffaAnyFile);
  // The mask narrows the search by extension only, "*.png" for "img\logo.png"; the exact name is
  // compared below. The folder part of FileName plays no role.
  std::string mask = ExtractFileExtPart(name);
  mask.insert(mask.begin(), '*');
  finder.SetFileMask(mask);
  for (const Sel& sel : Selected(Flag)) {
    for (const std::string& root : *sel.list) {
      if (root.empty()) continue;
      finder.SetPath(IncludeBackslash(root));
      for (const std::string& found : finder.SearchForFiles())
        if (ExtractFileNamePart(found) == name && FileExistsLib(found)) return found;
    }
  }
  return std::string();
}

void TNoxManagerFolder::Synchronization(const std::string& FileName, TNoxManagerFolderFlag FlagSrc,
                                        TNoxManagerFolderFlag FlagDst) const {
  std::string rel = NormalizeSlashes(FileName);
  if (rel.empty() || HasParentRef(rel) || rel[0] == '\\' || rel.find(':') != std::string::npos) return;
  std::string src = PathCollapse(FileName, FlagSrc);
  // PathCollapse hands back the path unchanged when no root has the file, so a non-empty answer
  // does not yet mean that the file exists.
  if (src.empty() || !FileExistsLib(src)) return;
  for (const Sel& sel : Selected(FlagDst)) {
    for (const std::string& root : *sel.list) {
      if (root.empty()) continue;
      std::string target = NormalizeSlashes(IncludeBackslash(root) + rel);
      struct stat st;
      // Whatever already has this name is left alone, even a link whose target is gone, because
      // lstat looks at the link itself.
      if (lstat(NativePath(target).c_str(), &st) == 0) continue;
      // A failed copy is removed again; otherwise the incomplete file would count as present on
      // the next run.
      if (CreateFileWithFolders(target) && !CopyFileContents(src, target)) unlink(NativePath(target).c_str());
    }
  }
}

TNoxManagerFolderFlag TNoxManagerFolder::Cleaner(TNoxManagerFolderFlag Flag, bool RemoveRoots) const {
  TNoxManagerFolderFlag result = 0;
  for (const Sel& sel : Selected(Flag)) {
    bool all = true;
    for (const std::string& root : *sel.list) {
      // The first failure ends this list and leaves its remaining roots untouched; the other
      // selected lists are still processed.
      if (IsFileSystemRoot(root) || !DeleteFolderTree(root, true, true, RemoveRoots)) {
        all = false;
        break;
      }
    }
    if (all) result |= sel.flag;
  }
  return result;
}

TNoxManagerFolder& NoxManagerFolder() {
  static TNoxManagerFolder manager;
  return manager;
}

}  // namespace nox

namespace nox {

std::string PackedFileName(const std::string& Path) {
  std::string p = NormalizeSlashes(Path);
  size_t sep = p.rfind('\\');
  // The folder goes into the name only as its checksum, which tells apart files of the same name
  // from different folders: "C:\a\logo.png" becomes the eight digits for "C:\a\" followed by
  // "logo.png".
  std::string folder = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", unsigned(Crc32OfText(folder)));
  return hex + ExtractFileTitle(p) + ExtractFileExtPart(p);
}

std::string StoreFileReference(const TNoxManagerFolder& Manager, const std::string& Path, TNoxPacked* Pack,
                               TNoxManagerFolderFlag NoPackFlag) {
  if (!Pack) return Manager.PathExpand(Path, NoPackFlag);
  std::string stored;
  // Tested before the temp roots, so a file lying under both kinds is stored as relative and not
  // packed.
  if (Manager.CheckPath(Path, fmffBase | fmffAdvance)) return Manager.PathExpand(Path, fmffBase | fmffAdvance);
  if (Manager.CheckPath(Path, fmffTemp))
    stored = Manager.PathExpand(Path, fmffTemp);
  else
    stored = PackedFileName(Path);
  // Looked up by source path, so a second reference adds no block yet still returns the same
  // stored name.
  if (!Pack->FindBlockFile(Path)) {
    auto* block = Create<TNoxPackedBlockFile>(Pack);
    block->SetSrcName(Path);
    block->SetDstName(stored);
  }
  return stored;
}

std::string ResolveFileReference(const TNoxManagerFolder& Manager, const std::string& Stored) {
  return Manager.PathCollapse(Stored, fmffAllRoots);
}

bool ResolveDocumentReference(const TNoxManagerFolder& Manager, const std::string& Stored,
                              TNoxManagerFolderFlag Flag, std::string& Resolved) {
  Resolved = Manager.PathCollapse(Stored, Flag);
  // ".." has to be ruled out before CheckPath, which compares prefixes only and would accept a
  // path that climbs out of its root again.
  if (Resolved.empty() || HasParentRef(Resolved)) return false;
  // Needed because PathCollapse returns an unmatched path unchanged: an absolute path outside the
  // roots gets this far and is refused here.
  return Manager.CheckPath(Resolved, Flag);
}

}  // namespace nox
