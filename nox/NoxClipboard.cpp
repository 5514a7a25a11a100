/*
 * Transfers XML blocks through the platform clipboard under two format numbers kept in this unit.
 * Until registration has run both numbers are 0, and every query, read or write with 0 answers
 * false without asking the clipboard.
 */
#include "nox/NoxClipboard.h"

namespace nox {

namespace {
vx::TClipboardFormat gPageFormat = 0;
vx::TClipboardFormat gLayerFormat = 0;
}  // namespace

void RegisterNoxClipboardFormats() {
  gPageFormat = vx::Clipboard().RegisterFormat(kNoxPageFormatName);
  gLayerFormat = vx::Clipboard().RegisterFormat(kNoxLayerFormatName);
}

vx::TClipboardFormat NoxPageFormat() { return gPageFormat; }
vx::TClipboardFormat NoxLayerFormat() { return gLayerFormat; }

bool NoxClipboardHas(vx::TClipboardFormat Format) { return Format != 0 && vx::Clipboard().HasFormat(Format); }

// Data is emptied first, so a format number of 0 cannot leave the caller's old text in place.
bool NoxClipboardGet(vx::TClipboardFormat Format, std::string& Data) {
  Data.clear();
  return Format != 0 && vx::Clipboard().GetData(Format, kNoxClipboardMaxBytes, Data);
}

bool NoxClipboardSet(vx::TClipboardFormat Format, const std::string& Data) {
  return Format != 0 && vx::Clipboard().SetData(Format, Data);
}

}  // namespace nox
