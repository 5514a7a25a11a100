// The system clipboard as the libraries below the program see it: data
// blocks under registered format names.  The program installs an adapter
// over its toolkit's clipboard (the shell's QClipboard adapter); until then,
// and in tests, a clipboard in memory serves the process.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace vx {

// Format numbers are never 0 (0 answers that a name was refused).
using TClipboardFormat = unsigned;

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // The number for a format name; the same name always gives the same
  // number, 0 when the name is refused (empty).
  virtual TClipboardFormat RegisterFormat(const std::string& Name) = 0;
  virtual std::string FormatName(TClipboardFormat Format) const = 0;
  virtual bool HasFormat(TClipboardFormat Format) const = 0;
  // The data of a format; false when the clipboard holds none, or more than
  // MaxBytes of it (Data is then left empty).
  virtual bool GetData(TClipboardFormat Format, size_t MaxBytes, std::string& Data) const = 0;
  // Replaces the whole content by one block of that format; false when the
  // clipboard refused it.
  virtual bool SetData(TClipboardFormat Format, const std::string& Data) = 0;
};

// A clipboard of the process alone.
class TMemoryClipboard : public IClipboard {
 public:
  TClipboardFormat RegisterFormat(const std::string& Name) override;
  std::string FormatName(TClipboardFormat Format) const override;
  bool HasFormat(TClipboardFormat Format) const override;
  bool GetData(TClipboardFormat Format, size_t MaxBytes, std::string& Data) const override;
  bool SetData(TClipboardFormat Format, const std::string& Data) override;
  void Clear() { mData.clear(); }

 private:
  std::map<std::string, TClipboardFormat> mFormats;
  std::map<TClipboardFormat, std::string> mData;
};

// The clipboard in use: the installed one, else the process's memory
// clipboard.
IClipboard& Clipboard();
// Installs Clipboard (not owned; nullptr goes back to the memory one).
void SetClipboard(IClipboard* Clipboard);

}  // namespace vx
