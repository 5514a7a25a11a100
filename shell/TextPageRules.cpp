/*
 * Turns what the text page's controls hold into a layer's settings and back, and works out the
 * size box, zoom and font list rules. The size functions parse the box through one number reader
 * and differ in what they assume when it finds no number. Reading a layer starts from a base set
 * of values and overwrites what the layer defines. Writing sets the text properties first and
 * repaints once at the end, since the new angle's placement depends on the repainted size.
 */
#include "shell/TextPageRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "effects/AppUtils.h"
#include "platform/Rounding.h"
#include "shell/PreviewLayers.h"

namespace vx {

namespace {

// Folds byte by byte; the cast keeps bytes above 127 from reaching tolower as negative values,
// which is undefined.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& ch : r) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return r;
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

std::optional<int> TextSizeNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // from_chars accepts a minus sign but no plus, so the plus is dropped here. A lone "+" leaves
  // nothing and gives no number.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Trailing characters reject the whole text, so "12px" is no number, not 12; a value too large
  // for int fails the same way.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Empty text counts as 0 and gives 8, "72" gives 72 and "999" gives 400.
int TextFontHeightOf(std::string_view sizeText) {
  const int n = TextSizeNumber(sizeText).value_or(0);
  if (n < kTextMinFontHeight) return kTextMinFontHeight;
  return std::min(n, kTextMaxFontHeight);
}

namespace {
// Zooming without a number starts from 10, so an empty box goes to 15 or 8, while TextFontHeightOf
// treats the same box as 0.
constexpr int kZoomDefault = 10;
int ZoomNumber(std::string_view sizeText) { return TextSizeNumber(sizeText).value_or(kZoomDefault); }
}  // namespace

int TextZoomBigger(std::string_view sizeText) {
  const int n = ZoomNumber(sizeText);
  // Comparing before adding keeps the sum from overflowing on huge input; 395 and above give 400,
  // 394 gives 399.
  return n >= kTextMaxFontHeight - kTextZoomStep ? kTextMaxFontHeight : n + kTextZoomStep;
}

int TextZoomSmaller(std::string_view sizeText) {
  const int n = ZoomNumber(sizeText);
  return n >= kTextMinFontHeight + kTextZoomStep ? n - kTextZoomStep : kTextMinFontHeight;
}

bool TextZoomBiggerEnabled(std::string_view sizeText) { return ZoomNumber(sizeText) < kTextMaxFontHeight; }
bool TextZoomSmallerEnabled(std::string_view sizeText) { return ZoomNumber(sizeText) > kTextMinFontHeight; }

std::vector<std::string> TextFontList(const std::vector<std::string>& shippedFontFiles,
                                      const std::vector<std::string>& systemFamilies) {
  std::vector<std::string> out;
  std::vector<std::string> seen;  // lower case
  const auto add = [&](const std::string& family) {
    if (family.empty()) return;
    std::string key = Lower(family);
    // The first spelling added wins, so a shipped family keeps its place and a system family of
    // the same name is skipped.
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
    seen.push_back(std::move(key));
    out.push_back(family);
  };
  std::vector<std::string> shippedNames;
  for (const std::string& f : shippedFontFiles) {
    const size_t slash = f.find_last_of("/\\");
    shippedNames.push_back(slash == std::string::npos ? f : f.substr(slash + 1));
  }
  // Walking the table, not the found files, gives the table's order. File names must match
  // exactly, including case.
  for (const TPrivateFont& font : kPrivateFonts)
    if (std::find(shippedNames.begin(), shippedNames.end(), font.File) != shippedNames.end()) add(font.Family);
  std::vector<std::string> rest = systemFamilies;
  // Stability keeps names differing only in case in their incoming order, which decides the
  // spelling that add keeps.
  std::stable_sort(rest.begin(), rest.end(),
                   [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  for (const std::string& family : rest) add(family);
  return out;
}

TTextControls TextControlsFromLayer(const TTextLayer& layer, const TTextControls& base) {
  const TGR32_Text& t = layer.Text;
  TTextControls c = base;
  c.Text = layer.OriginalText;
  c.FontName = t.FontName();
  c.SizeText = std::to_string(RoundHalfEven(t.FontHeight()));
  c.Bold = (t.FontStyle() & fsBold) != 0;
  c.Italic = (t.FontStyle() & fsItalic) != 0;
  // Buttons count from 1 and the alignment enum from 0; WriteTextControls subtracts the 1 again.
  c.Align = 1 + int(t.CoreHAlign());
  c.ContureSize = std::clamp(RoundHalfEven(t.ContureLength()), 0, kTextContureMax);
  c.ContureColor = Color32ToWinColor(t.ContureColor());
  c.Fill = t.FillMode();
  switch (t.FillMode()) {
    case TGR32_TextFillMode::tfmSolid:
      c.SolidColor = Color32ToWinColor(t.FillSolid());
      break;
    case TGR32_TextFillMode::tfmGradient:
      c.GradientColor1 = Color32ToWinColor(t.FillGradient().Color1());
      c.GradientColor2 = Color32ToWinColor(t.FillGradient().Color2());
      c.GradientStyle = int(t.FillGradient().Style());
      break;
    case TGR32_TextFillMode::tfmTexture:
      break;
  }
  // The texture field follows the layer, so a later write of another
  // setting keeps this layer's own texture.
  c.TextureFile = t.FillTextureName();
  c.Shadow = t.ShadowEnable();
  c.Angle = std::clamp(RoundHalfEven(t.CoreAngle()), -kTextAngleLimit, kTextAngleLimit);
  // The slider runs opposite to alpha: MasterAlpha 255 shows 0, and 55 shows 200.
  c.Opacity = 255 - int(layer.Bitmap.MasterAlpha);
  return c;
}

TFloatRect CentredLocation(double cx, double cy, double w, double h) {
  return TFloatRect{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

void WriteTextControls(const TTextControls& c, TTextLayer& layer, const TTextFiles& files) {
  TGR32_Text& t = layer.Text;
  layer.OriginalText = c.Text;
  t.SetFontName(c.FontName);
  t.SetFontHeight(TextFontHeightOf(c.SizeText));
  t.SetFontStyle(TFontStyles((c.Bold ? fsBold : 0) | (c.Italic ? fsItalic : 0)));
  // With no button pressed, Align is 0 and the layer keeps its alignment.
  if (c.Align >= 1 && c.Align <= 3) t.SetCoreHAlign(TGR32_TextHAlign(c.Align - 1));
  t.SetContureEnable(c.ContureSize > 0);
  t.SetContureLength(c.ContureSize);
  t.SetContureColor(WinColorToColor32(c.ContureColor));
  switch (c.Fill) {
    case TGR32_TextFillMode::tfmSolid:
      t.SetFillMode(TGR32_TextFillMode::tfmSolid);
      t.SetFillSolid(WinColorToColor32(c.SolidColor));
      break;
    case TGR32_TextFillMode::tfmGradient:
      t.SetFillMode(TGR32_TextFillMode::tfmGradient);
      t.FillGradient().SetColor1(WinColorToColor32(c.GradientColor1));
      t.FillGradient().SetColor2(WinColorToColor32(c.GradientColor2));
      t.FillGradient().SetStyle(TGR32_GradientStyle(std::clamp(c.GradientStyle, 0, kGR32GradientStyleCount - 1)));
      break;
    case TGR32_TextFillMode::tfmTexture:
      t.SetFillMode(TGR32_TextFillMode::tfmTexture);
      // An empty field leaves the layer's texture name alone; an unset Exists counts as file not
      // found.
      if (!c.TextureFile.empty())
        t.SetFillTextureName(files.Exists && files.Exists(c.TextureFile) ? c.TextureFile : files.FallbackTexture);
      break;
  }
  layer.Bitmap.MasterAlpha = uint8_t(255 - std::clamp(c.Opacity, 0, 255));
  t.TextureScale = kTextPageTextureScale;
  t.SetShadowEnable(c.Shadow);
  if (double(c.Angle) != t.CoreAngle()) {
    const TFloatRect& l = layer.Location();
    // The centre is taken before the turn and repaint, which can change the picture's size. With
    // centre (100, 50) and a new size of 40 x 20, the layer lands at 80, 40, 120, 60.
    const double cx = l.Left + layer.Bitmap.Width() / 2.0;
    const double cy = l.Top + layer.Bitmap.Height() / 2.0;
    t.SetCoreAngle(c.Angle);
    layer.RepaintText();
    layer.SetLocation(CentredLocation(cx, cy, layer.Location().Width(), layer.Location().Height()));
  } else {
    layer.RepaintText();
  }
}

}  // namespace vx
