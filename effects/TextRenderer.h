// The text renderer of text layers: a multi-line text turned into glyph
// outlines (platform/OutlineText.h) and painted into a bitmap, filled with
// a solid colour, a gradient or a tiled texture picture, optionally stroked
// with an outline, aligned line by line, turned about the centre of its
// rectangle, mirrored or upside down, and given a soft drop shadow.
//
// Sizes: the line height h is FontHeight (times FontScale.Y when scaled),
// the extra space between lines h x LineSpacing, the outline width
// h / 100 x ContureLength.  Each line's box comes from the font's metrics
// (TText32::GetTextRect), so a blank line still has a size.
//
// Bounds: the font height is at most kMaxTextFontHeight, however it is set
// (FontHeight's own setter caps at 2999, as stored texts expect); a layer
// bitmap is sized through SizeTextBitmap, which leaves it empty past
// kMaxTextBitmapSide on a side or kMaxTextBitmapPixels in all, so no resize
// of a layer can exhaust memory.
//
// The glyph outlines of the lines are laid out once for each change of the
// font, the text, the scale, skew, angle or mirroring and kept; a Draw into
// another rectangle only moves them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/TextGradient.h"
#include "platform/Bitmap32.h"
#include "platform/OutlineText.h"

namespace vx {

enum class TGR32_TextFillMode { tfmSolid, tfmGradient, tfmTexture };
enum class TGR32_TextHAlign { tahLeft, tahCenter, tahRight };
enum class TGR32_TextVAlign { tavTop, tavCenter, tavBottom };

// Font style bits.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;

inline constexpr const char* kTextDefaultFontName = "Arial";
constexpr double kTextDefaultFontHeight = 96;
// Largest height FontHeight's setter stores.
constexpr double kTextFontHeightCap = 2999;
// Largest height stored any way (AdaptiveFontHeight, SetExactFontHeight).
constexpr double kMaxTextFontHeight = 30000;
// Layer bitmaps beyond these are left empty.
constexpr int kMaxTextBitmapSide = 30000;
constexpr int64_t kMaxTextBitmapPixels = int64_t(1) << 28;  // 1 GiB of pixels
// The family that stands in for "elzevir" when that font is not installed.
inline constexpr const char* kTextDecorativeFallback = "Z003";
inline constexpr const char* kTextVeneciaFallback = "Majestic";

// Sizes `bitmap` to w x h rounded (halves to even); false, and the bitmap
// empty, when that is above the bounds above or not above 0.
bool SizeTextBitmap(TBitmap32& bitmap, double w, double h);

// The lines of a text split at CR, LF or CRLF; a break at the very end adds
// no empty line; an empty text gives the one line " ".
std::vector<std::string> SplitTextLines(const std::string& text);

// The texture tile for a buffer: TextureScale percent of the buffer's width
// (a buffer narrower than high) or height, rounded, the other side following
// the picture's aspect, rounded (halves to even).  0 x 0 when that is empty
// or beyond the bitmap bounds (the fill then paints nothing of the texture).
struct TTileSize {
  int Width = 0, Height = 0;
  friend bool operator==(const TTileSize&, const TTileSize&) = default;
};
TTileSize TextureTileSize(int bufferW, int bufferH, int pictureW, int pictureH, int textureScale);

// Adds a soft drop shadow to `buffer`: offset `offset` right and down, blur
// radius `radius`, intensity 100, in `shadowColor`; the buffer grows to hold
// it.  The result's alpha is the shadow's alpha plus one (255 staying 255),
// as stored layers have always had it.  An offset of 0, or a shadow that
// would grow the buffer past the layer bitmap bounds, leaves the buffer
// unchanged.
void SoftShadow32(TBitmap32& buffer, TColor32 shadowColor, int offset, int radius);

class TGR32_Text {
 public:
  TGR32_Text();
  virtual ~TGR32_Text();
  TGR32_Text(const TGR32_Text&) = delete;
  TGR32_Text& operator=(const TGR32_Text&) = delete;

  // Copies everything but FontScale, FontSkew, TextureScale and LineSpacing
  // (the font name through its setter, the rest directly).
  virtual void Assign(const TGR32_Text& source);

  // ---- Properties --------------------------------------------------------
  const std::string& FontName() const { return FFontName; }
  double FontHeight() const { return FFontHeight; }
  TFontStyles FontStyle() const { return FFontStyle; }
  TFloatPoint FontScale() const { return FFontScale; }
  TFloatPoint FontSkew() const { return FFontSkew; }
  double CoreAngle() const { return FCoreAngle; }
  TGR32_TextHAlign CoreHAlign() const { return FCoreHAlign; }
  TGR32_TextVAlign CoreVAlign() const { return FCoreVAlign; }
  TGR32_TextFillMode FillMode() const { return FFillMode; }
  TColor32 FillSolid() const { return FFillSolid; }
  TGR32_Gradient& FillGradient() { return *FFillGradient; }
  const TGR32_Gradient& FillGradient() const { return *FFillGradient; }
  const TBitmap32& FillTexture() const { return FFillTexture; }
  const std::string& FillTextureName() const { return FFillTextureName; }
  bool ContureEnable() const { return FContureEnable; }
  double ContureLength() const { return FContureLength; }
  TColor32 ContureColor() const { return FContureColor; }
  bool ShadowEnable() const { return FShadowEnable; }
  const std::string& Text() const { return FText; }
  const std::vector<std::string>& Lines() const { return FLines; }

  // Plain fields.
  int32_t TextureScale = 15;  // percent of the target's shorter side
  double LineSpacing = 0;     // in line heights

  // Setters: each calls its store operation only when the value differs.
  void SetFontName(const std::string& v);
  void SetFontHeight(double v);
  void SetFontStyle(TFontStyles v);
  void SetFontScale(TFloatPoint v);
  void SetFontSkew(TFloatPoint v);
  void SetCoreAngle(double v);
  void SetCoreHAlign(TGR32_TextHAlign v);
  void SetCoreVAlign(TGR32_TextVAlign v);
  void SetFillMode(TGR32_TextFillMode v);
  void SetFillSolid(TColor32 v);
  void SetContureEnable(bool v);
  void SetContureLength(double v);
  void SetContureColor(TColor32 v);
  void SetShadowEnable(bool v);
  void SetText(const std::string& v);
  void SetFillTextureName(const std::string& v);

  // The height a full-size copy of a layer needs (the preview's height times
  // the size ratio), without the 2999 cap of SetFontHeight; at most
  // kMaxTextFontHeight.  Not below 0.
  void SetExactFontHeight(double v);

  // ---- Operations --------------------------------------------------------
  // The size of the text block without outline.
  void CallSize(double& W, double& H, bool Scaled) const;
  // With the outline and a one-pixel margin.
  void FullSize(double& W, double& H, bool Scaled) const;
  // Paints the text into Buffer inside Rect (Rect.Right < Rect.Left mirrors,
  // Rect.Bottom < Rect.Top turns it upside down).
  void Draw(TBitmap32& Buffer, const TFloatRect& Rect);
  // FontHeight := round(FontHeight x Scale) when there is a line, stored
  // directly (at most kMaxTextFontHeight, not below 0).
  void AdaptiveFontHeight(double Scale);

  // How many times the glyph outlines were laid out (for tests).
  int LayoutCount() const { return layoutCount_; }

 protected:
  // Store operations.
  virtual void DoSetFontName(const std::string& v);
  virtual void DoSetFontHeight(double v);
  virtual void DoSetFontStyle(TFontStyles v) { FFontStyle = v; }
  virtual void DoSetFontScale(TFloatPoint v) { FFontScale = v; }
  virtual void DoSetFontSkew(TFloatPoint v) { FFontSkew = v; }
  virtual void DoSetCoreAngle(double v) { FCoreAngle = v; }
  virtual void DoSetCoreHAlign(TGR32_TextHAlign v) { FCoreHAlign = v; }
  virtual void DoSetCoreVAlign(TGR32_TextVAlign v) { FCoreVAlign = v; }
  virtual void DoSetFillMode(TGR32_TextFillMode v) { FFillMode = v; }
  virtual void DoSetFillSolid(TColor32 v) { FFillSolid = v; }
  virtual void DoSetContureEnable(bool v) { FContureEnable = v; }
  virtual void DoSetContureLength(double v) { FContureLength = v; }
  virtual void DoSetContureColor(TColor32 v) { FContureColor = v; }
  virtual void DoSetShadowEnable(bool v) { FShadowEnable = v; }
  virtual void DoSetText(const std::string& v);
  virtual void DoSetFillTextureName(const std::string& v);

 private:
  struct TLayout;
  // The font and the laid-out lines for the current properties.
  const TLayout& Layout(bool scaled, bool mirrored = false, bool inverted = false, int angle = 0,
                        bool contours = false) const;
  // The fill pattern for a buffer; false when the fill paints nothing.
  bool BuildPattern(const TBitmap32& buffer, TBitmap32& pattern, bool& solid);

  std::string FFontName;
  double FFontHeight = kTextDefaultFontHeight;
  TFontStyles FFontStyle = 0;
  TFloatPoint FFontScale{1, 1};
  TFloatPoint FFontSkew{0, 0};
  double FCoreAngle = 0;
  TGR32_TextHAlign FCoreHAlign = TGR32_TextHAlign::tahCenter;
  TGR32_TextVAlign FCoreVAlign = TGR32_TextVAlign::tavCenter;
  TGR32_TextFillMode FFillMode = TGR32_TextFillMode::tfmSolid;
  TColor32 FFillSolid = 0xFFFFFFFFu;
  std::unique_ptr<TGR32_Gradient> FFillGradient;
  TBitmap32 FFillTexture;
  std::string FFillTextureName;
  bool FContureEnable = true;
  double FContureLength = 3;
  TColor32 FContureColor = 0xFF000000u;
  bool FShadowEnable = false;
  std::string FText = "New Text";
  std::vector<std::string> FLines{"New Text"};

  mutable std::unique_ptr<TLayout> layout_;
  mutable int layoutCount_ = 0;
};

}  // namespace vx
