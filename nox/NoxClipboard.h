// The two clipboard formats of the library's documents and the transfer of
// one XML block under them.  The numbers are registered at start-up; a
// format the clipboard refused keeps the number 0 and transfers nothing.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Clipboard.h"

namespace nox {

inline constexpr const char* kNoxPageFormatName = "NoxExt - Page Collection";
inline constexpr const char* kNoxLayerFormatName = "NoxExt - Layer Collection";
// The largest block a paste reads; larger data pastes nothing.
constexpr size_t kNoxClipboardMaxBytes = size_t(16) << 20;

// Registers the page format, then the layer format, with the clipboard in
// use and keeps their numbers.
void RegisterNoxClipboardFormats();
vx::TClipboardFormat NoxPageFormat();
vx::TClipboardFormat NoxLayerFormat();

bool NoxClipboardHas(vx::TClipboardFormat Format);
// The block of Format, at most kNoxClipboardMaxBytes; false when absent or
// larger.
bool NoxClipboardGet(vx::TClipboardFormat Format, std::string& Data);
bool NoxClipboardSet(vx::TClipboardFormat Format, const std::string& Data);

}  // namespace nox
