// The rules of the main window's text page, apart from its widgets: the size
// box and zoom buttons, the font list, the values the page's controls hold
// and how they are read from a text layer and written into it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/TextRenderer.h"
#include "effects/UiText.h"
#include "platform/Geometry.h"

namespace vx {

class TTextLayer;

// --- size box and zoom ------------------------------------------------------------------

inline constexpr std::array<int, 13> kTextSizeEntries = {8, 10, 11, 12, 14, 18, 20, 22, 24, 28, 32, 48, 72};
inline constexpr int kTextSizeDigits = 3;       // free input of the size box
inline constexpr int kTextMinFontHeight = 8;
inline constexpr int kTextMaxFontHeight = 400;
inline constexpr int kTextZoomStep = 5;
inline constexpr int kTextMaxLength = 800;      // characters of the memo
inline constexpr int kNewTextFontHeight = 72;
inline constexpr const char* kNewText = uitext::main::kNewText;
inline constexpr TColor32 kNewTextColor = 0xFF000000u;
// Where a new text layer goes: the viewport's centre minus this.
inline constexpr double kNewTextOffsetX = 100, kNewTextOffsetY = 50;
// The texture used when the chosen texture file is missing, and the texture
// scale every written layer gets.
inline constexpr const char* kTextFallbackTexture = "Data/Textures/Small/353.jpg";
inline constexpr const char* kTextTexturesFolder = "Data/Textures/Small/";
inline constexpr int kTextPageTextureScale = 10;
// Ranges of the sliders.
inline constexpr int kTextContureMax = 8;
inline constexpr int kTextContureInitial = 2;
inline constexpr int kTextAngleLimit = 180;
// A disabled colour shape is drawn in this colour (0xRRGGBB).
inline constexpr uint32_t kTextShapeDisabledRgb = 0x3F3F3F;

// The number in the size box: an optional sign and decimal digits, blanks
// around them allowed; nothing for any other text.
std::optional<int> TextSizeNumber(std::string_view text);
// The font height the size box gives the layer: no number counts as 0; up to
// 7 gives 8, above 400 gives 400.
int TextFontHeightOf(std::string_view sizeText);
// The zoom buttons: bigger is the number (10 when none) + 5, at most 400;
// smaller is the number - 5 when it is at least 13, else 8.
int TextZoomBigger(std::string_view sizeText);
int TextZoomSmaller(std::string_view sizeText);
// Bigger is enabled below 400, smaller above 8 (no number: 10).
bool TextZoomBiggerEnabled(std::string_view sizeText);
bool TextZoomSmallerEnabled(std::string_view sizeText);

// --- fonts ------------------------------------------------------------------------------

// The families of the font box: the shipped fonts first (the families of
// the files found in the program's font folder, in the order of the shipped
// font table), then every other family of the system, sorted without regard
// to case; no family twice (compared without regard to case).
std::vector<std::string> TextFontList(const std::vector<std::string>& shippedFontFiles,
                                      const std::vector<std::string>& systemFamilies);

// --- the page's values ------------------------------------------------------------------

// What the controls of the text page hold.  Colours are Windows colour
// values ($00BBGGRR), as the colour shapes keep them.
struct TTextControls {
  std::string Text;
  std::string FontName;
  std::string SizeText;
  bool Bold = false, Italic = false;
  int Align = 0;  // pressed alignment button 1 (left), 2 (centre), 3 (right); 0 none
  int ContureSize = kTextContureInitial;
  uint32_t ContureColor = 0xFFFFFF;
  TGR32_TextFillMode Fill = TGR32_TextFillMode::tfmSolid;
  uint32_t SolidColor = 0xFFFFFF;
  uint32_t GradientColor1 = 0xFFFFFF, GradientColor2 = 0xFFFFFF;
  int GradientStyle = 0;
  std::string TextureFile;  // the hidden texture field
  int Opacity = 0;          // 0 opaque .. 255
  int Angle = 0;            // -180 .. 180
  bool Shadow = false;
  friend bool operator==(const TTextControls&, const TTextControls&) = default;
};

// The controls filled from a text layer (the page's show step): heights,
// outline widths and angles rounded (halves to even) and held to the
// controls' ranges; the fill colours of the other fill modes and the
// texture field are left as they were in `base`.
TTextControls TextControlsFromLayer(const TTextLayer& layer, const TTextControls& base = {});

// Where the write step looks for files: whether a texture file exists, and
// the full path of the fallback texture beside the program.
struct TTextFiles {
  std::function<bool(const std::string&)> Exists;
  std::string FallbackTexture;
};

// Writes the controls into the layer and repaints it: text, font, height,
// style, alignment (unchanged when no button is pressed), outline, fill,
// opacity, texture scale, shadow; a changed angle turns the layer about the
// centre of its picture.  The selection band is the caller's.
void WriteTextControls(const TTextControls& c, TTextLayer& layer, const TTextFiles& files);

// The location of a layer whose picture is now w x h, centred on (cx, cy).
TFloatRect CentredLocation(double cx, double cy, double w, double h);

}  // namespace vx
