/*
 * Holds the user's name lines and the shipped premium lines in one vector, with userCount_ marking
 * where the first part ends. Key lookups run over the whole vector from the front, so a user line
 * hides a premium line with the same key. Edits move the boundary together with the lines, because
 * saving writes the part before it and nothing else. The free function at the end seeds a user's
 * folder with its starting files.
 */
#include "shell/PresetNames.h"

#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace vx {

void TPresetNames::Assign(std::vector<std::string> userLines, const std::vector<std::string>& premiumLines) {
  // The count is taken between the move and the first append, as it has to cover the user's lines
  // alone.
  lines_ = std::move(userLines);
  userCount_ = int(lines_.size());
  for (const std::string& line : premiumLines)
    if (line.find('#') == std::string::npos) lines_.push_back(line);
}

void TPresetNames::Reload(const std::string& userNamesFile, const std::string& premiumNamesFile) {
  // A list that cannot be read names nothing.
  std::vector<std::string> user, premium;
  if (!userNamesFile.empty() && FileExists(userNamesFile))
    user = TryReadTextFile(userNamesFile, TTextEncoding::Utf8)->Lines;
  if (!premiumNamesFile.empty() && FileExists(premiumNamesFile)) premium = TryReadTextFile(premiumNamesFile)->Lines;
  Assign(std::move(user), premium);
}

std::vector<std::string> TPresetNames::UserLines() const {
  return std::vector<std::string>(lines_.begin(), lines_.begin() + userCount_);
}

int TPresetNames::IndexOfKey(const std::string& key) const {
  return IndexOfName(lines_, key, TNameCase::Sensitive, '=');
}

std::string TPresetNames::DisplayName(const std::string& key) const {
  const int i = IndexOfKey(key);
  if (i < 0) return key;
  // A line such as "Glow=" has an empty value, so the key "Glow" itself is shown.
  const std::string value(SplitNameValue(lines_[size_t(i)], '=').Value);
  return value.empty() ? key : value;
}

void TPresetNames::DeleteLine(int index) {
  if (index < 0 || index >= int(lines_.size())) return;
  lines_.erase(lines_.begin() + index);
  // With 3 user lines, deleting index 1 lowers the count to 2, while deleting index 3, a premium
  // line, leaves it at 3.
  if (index < userCount_) --userCount_;
}

void TPresetNames::SetUserName(const std::string& key, const std::string& displayName) {
  const std::string line = key + "=" + displayName;
  // The search stops at the user's lines: a premium line with the same key stays in place and is
  // hidden by the new one.
  for (int i = 0; i < userCount_; ++i)
    if (SplitNameValue(lines_[size_t(i)], '=').Name == key && SplitNameValue(lines_[size_t(i)], '=').HasSeparator) {
      lines_[size_t(i)] = line;
      return;
    }
  // Inserting at the boundary, ahead of the first premium line, makes the new line part of what
  // SaveUserLines writes.
  lines_.insert(lines_.begin() + userCount_, line);
  ++userCount_;
}

bool TPresetNames::SaveUserLines(const std::string& userNamesFile) const {
  TTextLines out;
  out.Lines = UserLines();
  out.Encoding = TTextEncoding::Utf8;
  out.Bom = true;
  return TryWriteTextFile(userNamesFile, out).Ok();
}

void EnsureUserPresetFiles(const std::string& userDir, const std::string& presetsFolder) {
  if (userDir.empty()) return;
  const std::string presets = userDir + "UserPresets";
  if (!DirectoryExists(presets)) ForceDirectories(presets);
  for (const char* name : {"Names.dat", "Favorites.dat"}) {
    const std::string target = userDir + name;
    // A file the user already has is left as it is, so repeated calls keep the user's edits.
    if (FileExists(target)) continue;
    std::error_code ec;
    std::filesystem::copy_file(presetsFolder + name, target, ec);
  }
}

}  // namespace vx
