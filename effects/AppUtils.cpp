/*
 * Recognises photo files by extension, finds the program and per-user folders, moves texture paths
 * from presets into the program folder, loads the private fonts through fontconfig and mirrors
 * bitmaps. ProgramPath and RebuildTexturePath both turn backslashes into '/', refuse ".." and NUL
 * bytes, and resolve the rest below ProgramDir(), which an override can replace. LoadPrivateFonts
 * finds its folder the same way. The folder override has one mutex, the font list and its refresh
 * hook share another, and the hook runs with neither held.
 */
#include "effects/AppUtils.h"

#include <exception>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "effects/UiText.h"
#include "platform/DirList.h"
#include "platform/Paths.h"
#include "platform/ThreadPool.h"

namespace vx {

// --- photo files -------------------------------------------------------------

bool IsSupportedImageFile(std::string_view path) {
  const std::string ext = ExtractFileExt(ToSlashes(path));
  // The extension includes its dot, so a length below 2 means there is none or the name ends in a
  // bare dot.
  if (ext.size() < 2) return false;
  // Both sides are compared in upper case without the dot: "photo.JPG" gives "JPG", which matches
  // the entry "jpg".
  const std::string upper = UpperCaseUtf8(std::string_view(ext).substr(1));
  const auto listed = [&](const auto& list) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return upper == UpperCaseAscii(e); });
  };
  return listed(kSupportedImageExtensions) || listed(kFurtherImageExtensions);
}

// --- folders -----------------------------------------------------------------

namespace {
std::mutex g_dirMutex;
std::string g_programDirOverride;

std::string ExecutableDir() {
  std::string buf(PATH_MAX, '\0');
  // readlink writes no terminating NUL, so the string is cut to the returned length below. On
  // failure the current folder "./" stands in.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  buf.resize(static_cast<size_t>(n));
  std::string dir = ExtractFilePath(buf);
  return dir.empty() ? "./" : dir;
}
}  // namespace

// An override wins over the real folder, which is looked up once and then kept. The result is a
// copy, so a later change of the override cannot alter a string already handed out.
std::string ProgramDir() {
  {
    std::lock_guard<std::mutex> lock(g_dirMutex);
    if (!g_programDirOverride.empty()) return g_programDirOverride;
  }
  static const std::string dir = ExecutableDir();
  return dir;
}

void SetProgramDirForTesting(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_dirMutex);
  // ProgramDir() takes an empty override as none, so an empty dir has to come through these two
  // calls empty.
  g_programDirOverride = IncludeTrailingSeparator(ToSlashes(dir));
}

std::string ProgramPath(std::string_view relative) {
  // System calls end a path at the first NUL, so the name opened would be shorter than the one
  // checked here.
  if (relative.find('\0') != std::string_view::npos) return {};
  std::string rel = ToSlashes(relative);
  // Tested after the separators are converted, so that "..\" is caught too. Leading slashes are
  // then dropped: "\Data\Fonts" becomes "Data/Fonts".
  if (HasParentComponent(rel)) return {};
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  const std::string base = ProgramDir();
  return ResolveCaseInsensitive(base + rel, base);
}

std::string GetUserDataDir() {
  std::string root;
  // Only an absolute path counts; a missing, blank or relative value is passed over. The null test
  // has to come first, as getenv gives null for an unset variable.
  auto usable = [](const char* v) { return v && !Trim(v).empty() && v[0] == '/'; };
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (usable(xdg)) {
    root = xdg;
  } else {
    const char* home = std::getenv("HOME");
    // HOME=/home/user gives /home/user/.local/share.
    if (usable(home)) root = IncludeTrailingSeparator(home) + ".local/share";
  }
  if (root.empty())
    throw TUserDataDirError(uitext::failures::kNoUserDataDir);
  const std::string dir = IncludeTrailingSeparator(root) + uitext::product::kMakerFolder + "/" +
                          uitext::product::kAppKey + "/";
  // The folder is created only when missing. Failing to create it gives the empty path, while
  // having no usable variable throws above, so callers can tell the two apart.
  if (!DirectoryExists(dir) && !ForceDirectories(dir)) return {};
  return dir;
}

// --- texture paths -----------------------------------------------------------

namespace {
// Drops a slash that follows another slash: "a//b///c" becomes "a/b/c".
std::string CollapseSlashes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (!(c == '/' && !out.empty() && out.back() == '/')) out += c;
  return out;
}
}  // namespace

std::string RebuildTexturePath(std::string_view stored, std::string_view marker) {
  if (stored.empty() || marker.empty()) return {};
  if (stored.find('\0') != std::string_view::npos || marker.find('\0') != std::string_view::npos) return {};
  const std::string s = ToSlashes(stored);
  const std::string m = ToSlashes(marker);
  // For "C:\Old\Data\Textures\Toning\a\b.png" and the marker "Data\Textures\Toning\" the match is
  // at 7, the rest is "a/b.png", and the result is that name under Data/Textures/Toning/ in the
  // program folder.
  const size_t p = s.find(m);
  if (p == std::string::npos) return {};
  std::string rest = s.substr(p + m.size());
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  // Only the part after the marker is tested, because whatever stood before it is thrown away.
  if (rest.empty() || HasParentComponent(rest)) return {};
  const std::string base = ProgramDir();
  // The marker may lack its closing separator, which is added, or begin with one, which would
  // double the slash that ends the base; collapsing removes the double.
  const std::string path = CollapseSlashes(base + IncludeTrailingSeparator(m) + rest);
  return ResolveCaseInsensitive(path, base);
}

// --- private fonts -------------------------------------------------------------

std::string FontFamilyOfFile(std::string_view path) {
  const std::string name = ExtractFileName(ToSlashes(path));
  for (const auto& f : kPrivateFonts)
    if (name == f.File) return f.Family;
  return "none";
}

bool IsFontInstalled(std::string_view family) {
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  // The argument list is variadic, so its end marker must be a real null pointer; a plain 0 could
  // be passed as an int.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  // An empty pattern matches every font, and the object set limits what is returned to the family
  // names.
  FcFontSet* fonts = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  bool found = false;
  if (fonts) {
    const std::string want = UpperCaseUtf8(family);
    for (int i = 0; i < fonts->nfont && !found; ++i) {
      FcChar8* name = nullptr;
      // A font can carry several family names, for example in different languages, so the index
      // runs until fontconfig reports no further one.
      for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k) {
        if (UpperCaseUtf8(reinterpret_cast<const char*>(name)) == want) {
          found = true;
          break;
        }
      }
    }
    // The names read above belong to this set, so it is freed only after the last comparison.
    FcFontSetDestroy(fonts);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

namespace {
std::mutex g_fontMutex;
std::vector<std::string> g_loadedFonts;
std::function<void()> g_refreshHook;

void RefreshFontList() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    // The hook is copied under the lock and called without it. A hook that calls
    // LoadedPrivateFonts() would otherwise wait for a mutex its own thread holds.
    hook = g_refreshHook;
  }
  if (hook) {
    try {
      hook();
    } catch (const std::exception&) {
    }
  }
}
}  // namespace

int LoadPrivateFonts(bool load) {
  int count = 0;
  try {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    // The application fonts are one set: release what an earlier load added
    // before loading again, so a second load does not list fonts twice.
    if (!g_loadedFonts.empty() || !load) {
      // This count is the result of a release; a reload sets it back to 0 below. After loading 8
      // fonts, a release returns 8 and a second release 0.
      count = static_cast<int>(g_loadedFonts.size());
      // Clears all application fonts of the current configuration. It must come before the
      // installed test below, which could otherwise find the fonts of the earlier load and skip
      // them.
      if (!g_loadedFonts.empty()) FcConfigAppFontClear(nullptr);
      g_loadedFonts.clear();
    }
    if (load) {
      count = 0;
      const std::string dir = ProgramPath("Data/Fonts/");
      std::vector<std::string> files;
      for (const char* ext : {".ttf", ".otf"}) {
        TDirListFilter filter;
        filter.Extensions = {ext};
        const auto found = ListDirectoryPaths(dir, filter);
        files.insert(files.end(), found.begin(), found.end());
      }
      for (const auto& file : files) {
        // A file that is not in the table is looked up as family "none", so it is loaded unless a
        // font of that name exists. The test takes no lock of its own, so it can run while the
        // mutex is held.
        if (IsFontInstalled(FontFamilyOfFile(file))) continue;
        if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()))) {
          g_loadedFonts.push_back(file);
          ++count;
        }
      }
    }
  } catch (const std::exception&) {
  }
  // Runs after the lock is released, and also when loading stopped at an exception; the count then
  // holds the fonts added so far.
  RefreshFontList();
  return count;
}

std::vector<std::string> LoadedPrivateFonts() {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  return g_loadedFonts;
}

void SetFontListRefreshHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  g_refreshHook = std::move(hook);
}

// --- bitmaps -----------------------------------------------------------------------

void FlipBitmap32(TBitmap32& bitmap, bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return;
  const TRect clip = bitmap.ClipRect();
  if (clip.IsEmpty() || bitmap.Empty()) return;
  const int left = clip.Left, right = clip.Right, top = clip.Top, bottom = clip.Bottom;
  const int width = right - left;
  if (!vertical) {
    ForEachRowBand(top, bottom, width, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) {
        TColor32* row = bitmap.ScanLine(y) + left;
        std::reverse(row, row + width);
      }
    });
    return;
  }
  // Row y and its mirror row are exchanged as a pair, so every chunk writes
  // only its own two rows and no copy of the image is needed.
  const int pairs = (bottom - top) / 2;
  // Each index stands for two rows, hence twice the width as the work per step. With 5 rows there
  // are 2 pairs: 0 with 4, and 1 with 3.
  ForEachRowBand(0, pairs, int64_t(width) * 2, [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i) {
      TColor32* a = bitmap.ScanLine(top + i) + left;
      TColor32* b = bitmap.ScanLine(bottom - 1 - i) + left;
      std::swap_ranges(a, a + width, b);
      if (horizontal) {
        std::reverse(a, a + width);
        std::reverse(b, b + width);
      }
    }
  });
  // With an odd number of rows the middle one has no partner. It keeps its place in a vertical
  // flip but still needs its pixels reversed when both directions are asked for.
  if (horizontal && ((bottom - top) & 1)) {
    TColor32* mid = bitmap.ScanLine(top + pairs) + left;
    std::reverse(mid, mid + width);
  }
}

}  // namespace vx
