/*
 * Lists preset categories and the preset files in them, finds presets by text and removes user
 * presets. LoadPresetCategoryes fills CategoriesList, whose indexes the other category methods
 * take, so it has to run first. Names come from AssociateNamesList, which LoadNames fills for
 * DisplayName, Search and RemoveUserPreset. An empty user folder turns off the favourites, user
 * presets and saved names without an error.
 */
#include "shell/PresetCatalog.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "platform/DirList.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "shell/GalleryRules.h"

namespace vx {

namespace {

std::string ProgramUserDir() {
  try {
    return GetUserDataDir();
  } catch (const TUserDataDirError&) {
    // An empty result marks the user folder as unavailable, and the path methods below pass that
    // on as empty paths.
    return {};
  }
}

}  // namespace

TPresetCatalog::TPresetCatalog() : TPresetCatalog(TEffectsManager::PresetsFolder(), ProgramUserDir()) {}

// Both folders must end with a separator, because file and category names are appended to them
// directly.
TPresetCatalog::TPresetCatalog(std::string presetsFolder, std::string userDir)
    : presetsFolder_(std::move(presetsFolder)), userDir_(std::move(userDir)) {}

std::string TPresetCatalog::UserNamesFile() const { return userDir_.empty() ? std::string() : userDir_ + "Names.dat"; }

std::string TPresetCatalog::FavoritesFile() const {
  return userDir_.empty() ? std::string() : userDir_ + "Favorites.dat";
}

std::string TPresetCatalog::UserPresetsFolder() const {
  return userDir_.empty() ? std::string() : userDir_ + "UserPresets";
}

// --- categories ---------------------------------------------------------------------------------

void TPresetCatalog::LoadPresetCategoryes() {
  TDirListFilter f;
  f.Kind = TDirEntryKind::Any;
  f.NoExtensionOnly = true;
  CategoryesList = ListDirectory(presetsFolder_, f);
  // Added after the listing, so it comes last. The assignment above replaces the old list, so
  // loading again adds no duplicates.
  CategoryesList.push_back("UserEffects");
}

std::string TPresetCatalog::CategoryCaption(int index) const {
  if (index < 0 || index >= CategoryCount()) return {};
  return GetEffectsCategoryName(CategoryesList[size_t(index)]);
}

int TPresetCatalog::IndexOfFolder(const std::string& folder) const {
  for (int i = 0; i < CategoryCount(); ++i)
    if (CategoryesList[size_t(i)] == folder) return i;
  return -1;
}

// --- presets ------------------------------------------------------------------------------------

void TPresetCatalog::LoadPresetListByIdx(int categoryIdx, std::vector<std::string>& out) const {
  // A bad index leaves the caller's list untouched, while a valid one clears it even if nothing is
  // found.
  if (categoryIdx < 0 || categoryIdx >= CategoryCount()) return;
  out.clear();
  TDirListFilter eff;
  eff.Kind = TDirEntryKind::Files;
  eff.Extensions = {".eff"};
  if (categoryIdx == 0) {
    // Category 0 is always the favourites.
    const std::string favorites = FavoritesFile();
    if (favorites.empty() || !FileExists(favorites)) return;
    const TResult<TTextLines> lines = TryReadTextFile(favorites);
    if (!lines) return;
    for (const std::string& line : lines->Lines) {
      if (Trim(line).empty()) continue;
      // A line that would climb out of the presets folder names no file.
      const std::string rel = ToSlashes(line);
      // Checked after ToSlashes, on the same form that is joined to the folder. A NUL is refused
      // because system calls would end the path there.
      if (HasParentComponent(rel) || rel.find('\0') != std::string::npos) continue;
      // Existence is not checked, so a favourite whose file is gone stays listed in file order;
      // ExistingPresetFiles drops such entries.
      out.push_back(ResolveCaseInsensitive(JoinPath(presetsFolder_, rel), presetsFolder_));
    }
    return;
  }
  if (IsUserPresetsCategory(categoryIdx)) {
    if (!userDir_.empty()) out = ListDirectoryPaths(UserPresetsFolder() + "/", eff);
    return;
  }
  out = ListDirectoryPaths(presetsFolder_ + CategoryesList[size_t(categoryIdx)] + "/", eff);
}

std::vector<std::string> TPresetCatalog::ExistingPresetFiles(int categoryIdx) const {
  std::vector<std::string> paths, existing;
  LoadPresetListByIdx(categoryIdx, paths);
  for (std::string& p : paths)
    if (FileExists(p)) existing.push_back(std::move(p));
  return existing;
}

// --- names and search ---------------------------------------------------------------------------

void TPresetCatalog::LoadNames() { AssociateNamesList.Reload(UserNamesFile(), PremiumNamesFile()); }

std::string TPresetCatalog::DisplayName(const std::string& presetFile) const {
  // The key is the bare file name, so presets of the same name in different folders share one
  // display name.
  return AssociateNamesList.DisplayName(ExtractFileNameNoExt(presetFile));
}

// Keyword matches come first, when a KeywordMatches function is set, followed by name matches. The
// lists are joined as they are, so a preset found both ways appears twice.
std::vector<std::string> TPresetCatalog::Search(const std::string& text) const {
  std::vector<std::string> results;
  if (KeywordMatches) results = KeywordMatches(text);
  const std::string names = UserNamesFile();
  if (!names.empty() && FileExists(names)) {
    std::vector<std::string> byName =
        SearchPresetsByName(text, presetsFolder_, UserPresetsFolder(), AssociateNamesList.Lines());
    results.insert(results.end(), byName.begin(), byName.end());
  }
  return results;
}

// --- user presets -------------------------------------------------------------------------------

void TPresetCatalog::RemoveUserPreset(const std::string& presetFile) {
  const int line = AssociateNamesList.IndexOfKey(ExtractFileNameNoExt(presetFile));
  if (line >= 0) {
    // Decided before DeleteLine, because the index refers to the list as it stood until then. Only
    // the removal of a user line is written back to the names file.
    const bool userLine = line < AssociateNamesList.UserLineCount();
    AssociateNamesList.DeleteLine(line);
    if (userLine && !UserNamesFile().empty()) AssociateNamesList.SaveUserLines(UserNamesFile());
  }
  std::error_code ec;
  // The error_code form reports a failure instead of throwing, so the picture is still tried when
  // the preset cannot be deleted.
  std::filesystem::remove(presetFile, ec);  // a file that cannot be deleted still leaves the list
  // A user preset is saved with a preview picture of the same name beside it.
  std::filesystem::remove(ChangeFileExt(presetFile, ".jpg"), ec);
}

}  // namespace vx
