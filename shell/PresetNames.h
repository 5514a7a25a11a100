// The display names of the presets: the lines "key=display name" of the
// user's Names.dat followed by the lines of the shipped PremiumNames.dat
// that contain no "#".  Only the user's own lines are ever written back to
// Names.dat; the appended premium lines stay in memory.
#pragma once

#include <string>
#include <vector>

namespace vx {

class TPresetNames {
 public:
  // Reads the user's file (UTF-8) when it exists, else starts from an empty
  // list, then appends the premium lines.  Missing or unreadable files give
  // no lines.
  void Reload(const std::string& userNamesFile, const std::string& premiumNamesFile);
  // The pure part of Reload.
  void Assign(std::vector<std::string> userLines, const std::vector<std::string>& premiumLines);

  // Every line (user lines first, then the premium lines).
  const std::vector<std::string>& Lines() const { return lines_; }
  // The user's own lines (the head of Lines()).
  std::vector<std::string> UserLines() const;
  int UserLineCount() const { return userCount_; }

  // The display name of a preset key (exact key comparison, first line),
  // or the key itself when there is none or it is empty.
  std::string DisplayName(const std::string& key) const;
  // Index of the first line with that key, -1 when none.
  int IndexOfKey(const std::string& key) const;
  // Deletes the line at index (a user or a premium line).
  void DeleteLine(int index);
  // Sets the user's line for key (replacing the first user line with that
  // key, else appending to the user lines).
  void SetUserName(const std::string& key, const std::string& displayName);

  // Writes the user's own lines to the file as UTF-8 with a byte-order mark.
  // False when writing failed.
  bool SaveUserLines(const std::string& userNamesFile) const;

 private:
  std::vector<std::string> lines_;
  int userCount_ = 0;
};

// Seeding of the per-user folder: creates userDir + "UserPresets" (with its
// parents) and copies the shipped Names.dat and Favorites.dat there when the
// user has none.  A failed copy is not reported.  userDir ends with '/'.
void EnsureUserPresetFiles(const std::string& userDir, const std::string& presetsFolder);

}  // namespace vx
