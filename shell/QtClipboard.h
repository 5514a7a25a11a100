// The desktop clipboard (QClipboard) behind the libraries' clipboard
// interface.  A registered format name is used as the MIME type of its
// data, so other instances of the program find it under the same name.
#pragma once

#include <map>
#include <string>

#include "platform/Clipboard.h"

namespace vx {

class TQtClipboard : public IClipboard {
 public:
  TClipboardFormat RegisterFormat(const std::string& Name) override;
  std::string FormatName(TClipboardFormat Format) const override;
  // These three need the application object; without it the clipboard is
  // empty and refuses data.
  bool HasFormat(TClipboardFormat Format) const override;
  bool GetData(TClipboardFormat Format, size_t MaxBytes, std::string& Data) const override;
  bool SetData(TClipboardFormat Format, const std::string& Data) override;

 private:
  std::map<std::string, TClipboardFormat> mFormats;
};

// The program's adapter, installed as the process clipboard by the
// program's start.
TQtClipboard& ProgramClipboard();

}  // namespace vx
