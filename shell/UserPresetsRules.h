// The rules of saving a user preset, apart from the dialog: the name check
// and the preset's file name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

// A name that is empty or only blanks cannot name a preset (the name itself
// is stored as typed, blanks and all).
bool IsPresetNameBlank(const std::string& name);

// The milliseconds since the system started, as a signed 32-bit number (it
// wraps after some 24 days, as the desktop's tick count does).
int32_t SystemTickCount();

// The file of a new user preset: folder (ending with '/') + the system
// drive's serial + the tick count + ".eff"; while a file of that name
// exists the count goes up by 1 (wrapping as a 32-bit number) and the name
// is built again.  Empty when a million names in a row are taken.
std::string UserPresetFileName(const std::string& folder, const std::string& serial, int32_t tick,
                               const std::function<bool(const std::string&)>& exists);

}  // namespace vx
