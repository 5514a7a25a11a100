/*
 * Works out what the start screen and its open dialog need, without touching a widget. ReadInfDat
 * loads the showcase list and hands its lines to ParseInfDat, which splits each one at the equals
 * sign and cuts the two names out with TaggedText. IsSafePresetEntry is a separate check that
 * parsing does not make. The other functions build the dialog's filters, start folder and
 * rectangle, and decide when a mouse press has become a drag. No function keeps state between
 * calls.
 */
#include "shell/StartScreenRules.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace vx {

// For "<cat>Retro</cat>" the opening tag is found at 0, so the text starts at 5; the closing tag
// is at 10, and the 5 characters between are returned.
std::string TaggedText(const std::string& value, const std::string& open, const std::string& close) {
  const size_t a = value.find(open);
  if (a == std::string::npos) return {};
  const size_t from = a + open.size();
  const size_t b = value.find(close);
  // The first closing tag of the value must come after the opening one.
  if (b == std::string::npos || b < from) return {};
  return value.substr(from, b - from);
}

std::vector<TPresetImages> ParseInfDat(const std::vector<std::string>& lines) {
  std::vector<TPresetImages> out;
  out.reserve(lines.size());
  for (const std::string& line : lines) {
    const TNameValue nv = SplitNameValue(line, '=');
    TPresetImages e;
    const std::string num = Trim(nv.Name);
    int v = 0;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    // The whole trimmed text must be a number that fits an int. "12a" stops at the "a" and a
    // number too large sets ec; both leave IDx at its default of 1, and the entry is still added.
    if (!num.empty() && ec == std::errc() && p == num.data() + num.size()) e.IDx = v;
    const std::string value(nv.Value);
    e.Category = TaggedText(value, "<cat>", "</cat>");
    e.PresetFile = TaggedText(value, "<preset>", "</preset>");
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<TPresetImages> ReadInfDat(const std::string& path) {
  if (!FileExists(path)) return {};
  const TResult<TTextLines> text = TryReadTextFile(path);
  if (!text) return {};
  return ParseInfDat(text->Lines);
}

// A name with a separator, or "." or ".." alone, would lead out of the folder it is joined to.
// Dots inside a name, as in "a..b", are accepted.
bool IsSafePresetEntry(const TPresetImages& entry) {
  for (const std::string* s : {&entry.Category, &entry.PresetFile}) {
    if (s->empty()) return false;
    if (s->find('/') != std::string::npos || s->find('\\') != std::string::npos) return false;
    if (*s == "." || *s == "..") return false;
  }
  return true;
}

}  // namespace vx

namespace vx {
std::vector<std::string> OpenDialogFilters() {
  // The file dialog separates patterns by blanks; each pattern is offered in
  // lower and upper case so that "PHOTO.JPG" is listed too.
  auto patterns = [](std::string list) {
    std::string out;
    size_t start = 0;
    // The last pattern has no ";" behind it, so its end is the list's length and start then passes
    // it, which ends the loop. "*.a;*.b" becomes "*.a *.A *.b *.B".
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      const std::string p = list.substr(start, end - start);
      if (!p.empty()) {
        if (!out.empty()) out += ' ';
        out += p + ' ' + UpperCaseAscii(p);
      }
      start = end + 1;
    }
    return out;
  };
  // Every extension the program opens: the main ones in the dialog's order,
  // then the further ones of the families ("*.jpeg", "*.ppm", ...).
  std::string all;
  const auto add = [&all](const auto& list) {
    for (const char* e : list) all += std::string(all.empty() ? "" : ";") + "*." + e;
  };
  add(kSupportedImageExtensions);
  add(kFurtherImageExtensions);
  std::vector<std::string> out;
  out.push_back(std::string(uitext::start::kAllFormats) + " (" + patterns(all) + ")");
  for (const uitext::start::TFileFamily& f : uitext::start::kFileFamilies) out.push_back(std::string(f.Name) + " (" + patterns(f.Patterns) + ")");
  return out;
}

std::string OpenDialogStartFolder(const std::string& lastPhoto, const std::string& picturesFolder,
                                  const std::string& homeFolder,
                                  const std::function<bool(const std::string&)>& isFolder) {
  if (!lastPhoto.empty()) {
    const std::string folder = ExtractFilePath(lastPhoto);
    if (!folder.empty() && isFolder(folder)) return folder;
  }
  if (!picturesFolder.empty() && isFolder(picturesFolder)) return picturesFolder;
  return homeFolder;
}

// On a 1000 x 600 screen area at 0,0 the size becomes 900 x 540. A window at Left 800, 400 wide,
// gives left = 550, which is clamped to 100 so that the right edge meets 1000.
TRect FileDialogRect(const TRect& window, const TRect& screenArea) {
  const int w = std::min(kFileDialogWidth, screenArea.Width() * 9 / 10);
  const int h = std::min(kFileDialogHeight, screenArea.Height() * 9 / 10);
  int left = window.Left + (window.Width() - w) / 2;
  int top = window.Top + (window.Height() - h) / 2;
  // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow.
  left = std::clamp(left, screenArea.Left, std::max(screenArea.Left, screenArea.Right - w));
  top = std::clamp(top, screenArea.Top, std::max(screenArea.Top, screenArea.Bottom - h));
  return {left, top, left + w, top + h};
}

bool PressBecomesWindowMove(TPoint press, TPoint now, int threshold) {
  // The distance is the sum of both axes: with a threshold of 10, moving 6 across and 4 down is
  // still a click, and one pixel more is a drag.
  return std::abs(now.X - press.X) + std::abs(now.Y - press.Y) > threshold;
}

}  // namespace vx
