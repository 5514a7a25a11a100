// TPresetCatalog: what presets there are and what they are called.  The
// categories (the folders of the shipped presets, the favourites first and
// the user's presets last), the preset files of each, the display names
// (TPresetNames), the favourites list, the name search, and the places
// where keywords and user presets plug in.  Plain C++ (no widget): the
// gallery fills itself from it and the window owns one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/PresetNames.h"

namespace vx {

class TPresetCatalog {
 public:
  // The program's folders: TEffectsManager::PresetsFolder() and the per-user
  // folder (GetUserDataDir(); none when it cannot be found or made, and then
  // the favourites and the user's presets are empty).
  TPresetCatalog();
  // Explicit folders, each ending with '/'; an empty userDir is none.
  TPresetCatalog(std::string presetsFolder, std::string userDir);

  const std::string& PresetsFolder() const { return presetsFolder_; }
  const std::string& UserDir() const { return userDir_; }
  // The per-user files and folder; empty without a per-user folder.
  std::string UserNamesFile() const;
  std::string FavoritesFile() const;
  std::string UserPresetsFolder() const;  // without the trailing '/'
  std::string PremiumNamesFile() const { return presetsFolder_ + "PremiumNames.dat"; }

  // --- categories ---
  // The folder names of the categories: index 0 is always the favourites,
  // the last one ("UserEffects") the user's presets.
  std::vector<std::string> CategoryesList;
  // Lists the presets folder: its subfolders and extensionless files, sorted
  // without regard to case, then "UserEffects".
  void LoadPresetCategoryes();
  int CategoryCount() const { return int(CategoryesList.size()); }
  // The display name of category index ("" out of range).
  std::string CategoryCaption(int index) const;
  // The index of the category with that folder name, -1 when none.
  int IndexOfFolder(const std::string& folder) const;
  bool IsUserPresetsCategory(int index) const { return index >= 0 && index == CategoryCount() - 1; }

  // --- presets ---
  // The preset files of a category, into out; an index out of range leaves
  // out as it is.  The favourites are the lines of Favorites.dat (relative
  // to the presets folder; a line climbing out of it names no file),
  // whether or not the files exist; the other categories list their ".eff"
  // files sorted without regard to case.
  void LoadPresetListByIdx(int categoryIdx, std::vector<std::string>& out) const;
  // The same, keeping only the files that exist (what the gallery shows).
  std::vector<std::string> ExistingPresetFiles(int categoryIdx) const;

  // --- display names ---
  TPresetNames AssociateNamesList;
  // Reads the user's Names.dat and the shipped PremiumNames.dat.
  void LoadNames();
  // The display name of a preset file (its name without folder and
  // extension is the key), or the key when it has none.
  std::string DisplayName(const std::string& presetFile) const;

  // --- search ---
  // The presets found for a search text: the keyword matches first, then
  // the name matches (these only when the user's Names.dat exists).
  std::vector<std::string> Search(const std::string& text) const;

  // --- keywords (set by the keywords' owner; unset: none) ---
  // Whether keywords are assigned to a preset (its ".eff" path).
  std::function<bool(const std::string& presetPath)> HasKeywords;
  // The presets whose keywords match a search text.
  std::function<std::vector<std::string>(const std::string& text)> KeywordMatches;
  bool PresetHasKeywords(const std::string& presetPath) const { return HasKeywords && HasKeywords(presetPath); }

  // --- user presets ---
  // Removes a user preset: its names line (the user's Names.dat is written
  // back when the line was the user's own), its file and the preview
  // picture of the same name beside it.  A file that cannot be deleted is
  // not reported.
  void RemoveUserPreset(const std::string& presetFile);

 private:
  std::string presetsFolder_;
  std::string userDir_;
};

}  // namespace vx
