/*
 * Keeps a process-local clipboard that holds one block at a time, and picks between it and an
 * installed replacement.
 */
#include "platform/Clipboard.h"

namespace vx {

namespace {
// The numbers of registered formats start where the desktop's own
// registered formats start, so they never clash with predefined ones.
constexpr TClipboardFormat kFirstFormat = 0xC000;
IClipboard* gInstalled = nullptr;
}  // namespace

TClipboardFormat TMemoryClipboard::RegisterFormat(const std::string& Name) {
  if (Name.empty()) return 0;
  auto it = mFormats.find(Name);
  if (it != mFormats.end()) return it->second;
  // Names are never removed from mFormats, so its size always yields an unused number: 0xC000 for
  // the first name, 0xC001 for the second.
  TClipboardFormat f = kFirstFormat + TClipboardFormat(mFormats.size());
  mFormats.emplace(Name, f);
  return f;
}

std::string TMemoryClipboard::FormatName(TClipboardFormat Format) const {
  for (const auto& [name, f] : mFormats)
    if (f == Format) return name;
  return {};
}

bool TMemoryClipboard::HasFormat(TClipboardFormat Format) const { return Format != 0 && mData.count(Format) != 0; }

bool TMemoryClipboard::GetData(TClipboardFormat Format, size_t MaxBytes, std::string& Data) const {
  Data.clear();
  auto it = mData.find(Format);
  if (Format == 0 || it == mData.end() || it->second.size() > MaxBytes) return false;
  Data = it->second;
  return true;
}

bool TMemoryClipboard::SetData(TClipboardFormat Format, const std::string& Data) {
  // Only formats registered here are accepted; a refusal comes before the clear and so keeps the
  // old content.
  if (Format == 0 || FormatName(Format).empty()) return false;
  mData.clear();
  mData[Format] = Data;
  return true;
}

IClipboard& Clipboard() {
  static TMemoryClipboard memory;
  // The choice is made on each call, so a reference obtained earlier does not follow a later
  // SetClipboard.
  return gInstalled ? *gInstalled : memory;
}

void SetClipboard(IClipboard* Clipboard) { gInstalled = Clipboard; }

}  // namespace vx
