/*
 * Holds the gallery's rules that need no widget: category names, stepping, cell geometry, preset
 * search and grid gaps. The geometry functions build on each other: the photo's aspect gives the
 * picture size, that gives the cell size, and both place the caption and marks. The search walks
 * the preset folders and then matches the remaining files through the name lines. No function here
 * keeps state between calls.
 */
#include "shell/GalleryRules.h"

#include <algorithm>
#include <utility>

#include "effects/UiText.h"
#include "platform/DirList.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace vx {

namespace {

struct TCategoryName {
  const char* Folder;
  const char* Display;
};
constexpr TCategoryName kCategoryNames[] = {
    {"01 Favorites", uitext::categories::kPresetFavorites},
    {"02 BlackWhite", uitext::categories::kPresetBlackWhite},
    {"03 Film", uitext::categories::kPresetFilm},
    {"04 Styling", uitext::categories::kPresetStyling},
    {"05 Vintage", uitext::categories::kPresetVintage},
    {"06 Romance", uitext::categories::kPresetRomance},
    {"07 Baby", uitext::categories::kPresetBaby},
    {"08 Landscape", uitext::categories::kPresetLandscape},
    {"09 Cinema", uitext::categories::kPresetCinema},
    {"10 Other", uitext::categories::kPresetOther},
    {"11 Architecture", uitext::categories::kPresetArchitecture},
    {"12 Tourism", uitext::categories::kPresetTourism},
    {"13 Selfie", uitext::categories::kPresetSelfie},
    {"14 Studio", uitext::categories::kPresetStudio},
    {"15 Underground", uitext::categories::kPresetUnderground},
    {"16 Animals", uitext::categories::kPresetAnimals},
    {"UserEffects", uitext::categories::kPresetUser},
};

bool IsPresetFile(const std::string& name) { return EndsWithTextAscii(name, ".eff"); }

// Files go to results when this folder or one above it matched the key, and otherwise to
// candidates, which SearchPresetsByName checks against the name lines. The caller passes key
// already in SearchKey form.
void Walk(const std::string& folder, const std::string& key, bool takeAll, int depth,
          std::vector<std::string>& results, std::vector<std::string>& candidates) {
  // The starting folder has depth 0. The limit also ends the descent where folder links form a
  // loop.
  if (depth > kMaxSearchDepth) return;
  const std::string dir = IncludeTrailingSeparator(folder);
  TDirListFilter files;
  files.Kind = TDirEntryKind::Files;
  files.Extensions = {".eff"};
  for (const std::string& name : ListDirectory(dir, files)) {
    if (!IsPresetFile(name)) continue;
    (takeAll ? results : candidates).push_back(dir + name);
  }
  TDirListFilter folders;
  folders.Kind = TDirEntryKind::Folders;
  for (const std::string& sub : ListDirectory(dir, folders)) {
    // Compares the displayed category name, not the folder's name on disk. Once true, it holds for
    // the whole subtree.
    const bool all = takeAll || SearchKey(GetEffectsCategoryName(sub)).find(key) != std::string::npos;
    Walk(dir + sub, key, all, depth + 1, results, candidates);
  }
}

}  // namespace

// The folder name must match the table exactly. One that is not listed is shown under its own
// name.
std::string GetEffectsCategoryName(const std::string& folderName) {
  for (const TCategoryName& c : kCategoryNames)
    if (folderName == c.Folder) return c.Display;
  return folderName;
}

int PrevCategoryIndex(int current, int count) {
  if (count <= 0) return -1;
  // Wraps from the first to the last: 0 of 5 gives 4. An index outside the list also lands on the
  // last.
  if (current <= 0 || current >= count) return count - 1;
  return current - 1;
}

int NextCategoryIndex(int current, int count) {
  if (count <= 0) return -1;
  if (current < 0) return 0;
  // Wraps from the last to the first: 4 of 5 gives 0.
  if (current >= count - 1) return 0;
  return current + 1;
}

int HighlightAfterCategorySwitch(int category, int oldCategory, int oldPreset, int itemCount) {
  if (category != oldCategory || oldPreset < 0 || oldPreset >= itemCount) return -1;
  return oldPreset;
}

TPoint GalleryPictureSize(int photoWidth, int photoHeight, int boxWidth, int boxHeight) {
  if (photoWidth <= 0 || photoHeight <= 0) return {boxWidth, boxHeight};
  const TRect fit = FitRectToAspect(TRect{0, 0, boxWidth, boxHeight}, photoWidth, photoHeight);
  // The floor of one pixel keeps a very long or very tall photo from rounding to an empty picture.
  return {std::max(1, fit.Width()), std::max(1, fit.Height())};
}

// Leaves 3 pixels at each side and 4 above and below: a 100 x 90 picture gets a 106 x 98 cell.
TPoint GalleryCellSize(TPoint picture) { return {picture.X + 6, picture.Y + 8}; }

// For a cell of 106 x 98 at 0,0 and a 100 x 90 picture, the picture spans 3 to 103 across and 4 to
// 94 down, the caption 6 to 100 and 78 to 94. The marks start at 9,10 and 89,8.
TGalleryCellGeometry GalleryCellGeometry(const TRect& cell, TPoint picture) {
  TGalleryCellGeometry g;
  const int left = cell.Left + (cell.Width() - picture.X) / 2, top = cell.Top + 4;
  g.Picture = {left, top, left + picture.X, top + picture.Y};
  g.Caption = {left + 3, g.Picture.Bottom - 16, g.Picture.Right - 3, g.Picture.Bottom};
  g.BusyMark = {left + 6, top + 6};
  g.KeywordMark = {g.Picture.Right - 14, top + 4};
  return g;
}

// Takes the photo to be centred in the thumbnail box: a 90 x 120 picture in a 160 x 120 box is cut
// from 35 to 125 across.
TRect GalleryPictureSource(TPoint picture, int boxWidth, int boxHeight) {
  const int left = (boxWidth - picture.X) / 2, top = (boxHeight - picture.Y) / 2;
  return {left, top, left + picture.X, top + picture.Y};
}

std::string SearchKey(const std::string& text) {
  // Upper case comes first, so the loop needs to handle the capital letter only. Changing one byte
  // keeps the length, and the search can go on at p + 2.
  std::string up = UpperCaseUtf8(text);
  // "Ё" is D0 81 in UTF-8, "Е" is D0 95.
  for (size_t p = up.find("\xD0\x81"); p != std::string::npos; p = up.find("\xD0\x81", p + 2)) up[p + 1] = '\x95';
  return up;
}

bool SearchNameMatches(const std::string& name, const std::string& text) {
  const std::string key = SearchKey(text);
  // An empty key would be found in every name.
  if (key.empty()) return false;
  return SearchKey(name).find(key) != std::string::npos;
}

std::vector<std::string> SearchPresetsByName(const std::string& text, const std::string& presetsFolder,
                                             const std::string& userPresetsFolder,
                                             const std::vector<std::string>& namesLines) {
  std::vector<std::string> results, candidates;
  const std::string key = SearchKey(text);
  if (key.empty()) return results;
  if (!presetsFolder.empty()) Walk(presetsFolder, key, false, 0, results, candidates);
  if (!userPresetsFolder.empty()) Walk(userPresetsFolder, key, false, 0, results, candidates);
  std::vector<std::string> candidateKeys;
  candidateKeys.reserve(candidates.size());
  // File names are compared in upper case without the letter folding of SearchKey, and the name
  // taken from each line below must be treated the same way.
  for (const std::string& c : candidates) candidateKeys.push_back(UpperCaseUtf8(ExtractFileNameNoExt(c)));
  for (const std::string& line : namesLines) {
    const TNameValue nv = SplitNameValue(line, '=');
    // A line "Sun01=Warm Evening" and the text "warm" match on the value, then SUN01 picks the
    // candidate file sun01.eff.
    if (SearchKey(std::string(nv.Value)).find(key) == std::string::npos) continue;
    const std::string want = UpperCaseUtf8(std::string(nv.Name));
    for (size_t i = 0; i < candidates.size(); ++i)
      if (candidateKeys[i] == want) {
        results.push_back(candidates[i]);
        // The first file of that name wins, and the presets folder was walked before the user's.
        break;
      }
  }
  return results;
}

TThumbnailGridLayout ThumbnailGridLayout(int gridWidth, int scrollBarWidth, int thumbnailWidth) {
  const int room = gridWidth - scrollBarWidth - 4;
  // Also keeps a zero width out of the division below.
  if (thumbnailWidth <= 0 || room < thumbnailWidth) return {1, 0};
  const int n = room / thumbnailWidth;
  // The rest is shared among the gaps between the columns and at both edges. Width 500, scroll bar
  // 16 and thumbnail 106 leave room 480, so 4 columns and a rest of 56, which over 5 gaps gives
  // 11.
  return {0, (room % thumbnailWidth) / (n + 1)};
}

}  // namespace vx
