// The showcase list of the start screen, Data/Images/Start/inf.dat: lines
// "<number>=<value>", the value holding the category folder between "<cat>"
// and "</cat>" and the preset file between "<preset>" and "</preset>".
#pragma once

#include <string>
#include <vector>

namespace vx {

struct TPresetImages {
  int IDx = 1;             // the number before "=", 1 when not a number
  std::string Category;    // preset category folder
  std::string PresetFile;  // preset file name inside that folder
  friend bool operator==(const TPresetImages&, const TPresetImages&) = default;
};

// The showcase previews of the start screen.
inline constexpr int kStartPreviewCount = 8;

// The text of `value` from just after the first `open` up to the first
// `close` that comes after it; empty when either is missing.
std::string TaggedText(const std::string& value, const std::string& open, const std::string& close);
// One entry per line, in file order.
std::vector<TPresetImages> ParseInfDat(const std::vector<std::string>& lines);
// The file read with byte-order-mark detection (else the system code page);
// a missing or unreadable file gives no entries.
std::vector<TPresetImages> ReadInfDat(const std::string& path);

// Whether a showcase entry names a preset that may be loaded: category and
// file non-empty and neither a path of its own ("/", "\" or "..").
bool IsSafePresetEntry(const TPresetImages& entry);

}  // namespace vx

namespace vx {
// The open dialog's filter entries in the file dialog's own form
// ("description (*.a *.b)"): all supported formats first, then one entry
// per format family.
std::vector<std::string> OpenDialogFilters();
}  // namespace vx
