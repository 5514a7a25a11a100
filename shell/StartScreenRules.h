// The showcase list of the start screen, Data/Images/Start/inf.dat: lines
// "<number>=<value>", the value holding the category folder between "<cat>"
// and "</cat>" and the preset file between "<preset>" and "</preset>".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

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
// ("description (*.a *.b)"): all supported formats first (every extension
// of the families), then one entry per format family.
std::vector<std::string> OpenDialogFilters();

// The folder the open dialog starts in: the folder of the last photo when
// it still is a folder, else the user's pictures folder when it is one,
// else the home folder.
std::string OpenDialogStartFolder(const std::string& lastPhoto, const std::string& picturesFolder,
                                  const std::string& homeFolder,
                                  const std::function<bool(const std::string&)>& isFolder);

// The file dialog's rectangle: its preferred size, no larger than nine
// tenths of the screen area, centred on the window it is opened from and
// kept on the screen area.
inline constexpr int kFileDialogWidth = 960;
inline constexpr int kFileDialogHeight = 620;
TRect FileDialogRect(const TRect& window, const TRect& screenArea);

// Whether a press of the left button at `press` that is now at `now` has
// become a drag that moves the window: only once it has gone further than
// `threshold` pixels, so a click or a tap never starts a move.
bool PressBecomesWindowMove(TPoint press, TPoint now, int threshold);
}  // namespace vx
