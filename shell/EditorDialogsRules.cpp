/*
 * Maps a catalogue mode to its folder, lists that folder's categories and pictures from disk and
 * finds the entries to preselect. Both listings are sorted, and the preselection functions return
 * positions in them. File system errors go into error codes, so a folder that cannot be read gives
 * an empty listing rather than an exception.
 */
#include "shell/EditorDialogsRules.h"

#include <algorithm>
#include <system_error>

#include "effects/AppUtils.h"
#include "effects/UiText.h"

namespace vx {

namespace fs = std::filesystem;

// Modes without a case of their own, negative ones included, get the common texture folder.
std::string ImageBrowserFolder(int mode) {
  switch (mode) {
    case ibmMask: return "Data/Textures/NewMask/";
    case ibmLight: return "Data/Textures/Sunlight/";
    case ibmToning: return "Data/Textures/Toning/";
    default: return "Data/Textures/";
  }
}

bool ImageBrowserShowsCategories(int mode) { return mode != ibmMask && mode != ibmLight; }

std::string CategoryDisplayName(const std::string& folderName) {
  if (folderName == "All") return uitext::textures::kBasic;
  if (folderName == "Classic") return uitext::textures::kClassic;
  return folderName;
}

std::vector<std::string> ImageBrowserCategories(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // An error while advancing ends the loop and keeps the names gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_directory(e2)) continue;
    const std::string name = it->path().filename().string();
    // Characters, not bytes: a Cyrillic name of two letters is still short.
    size_t chars = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped: two Cyrillic letters take
    // four bytes but count as 2.
    for (unsigned char c : name)
      if ((c & 0xC0) != 0x80) ++chars;
    if (chars > 2) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  if (out.empty()) out.push_back(std::string());
  return out;
}

std::vector<fs::path> ImageBrowserPictures(const fs::path& categoryFolder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(categoryFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2) && IsSupportedImageFile(it->path().string())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

int PreselectedCategory(const std::vector<std::string>& categories, const std::string& selectImage) {
  if (selectImage.empty()) return 0;
  // For Data/Textures/Classic/a.jpg this gives Classic.
  const std::string dir = fs::path(selectImage).parent_path().filename().string();
  for (size_t i = 0; i < categories.size(); ++i)
    if (!categories[i].empty() && categories[i] == dir) return int(i);
  return 0;
}

// Compares file names alone, so the directory in `selectImage` may be written differently.
int PreselectedPicture(const std::vector<fs::path>& pictures, const std::string& selectImage) {
  if (pictures.empty()) return -1;
  if (!selectImage.empty()) {
    const fs::path name = fs::path(selectImage).filename();
    for (size_t i = 0; i < pictures.size(); ++i)
      if (pictures[i].filename() == name) return int(i);
  }
  return 0;
}

}  // namespace vx
