/*
 * Measures, lays out and paints multi-line text as filled glyph outlines, with helpers for bitmap
 * bounds, line splitting, texture tiles and the shadow. Setters only store values; Layout compares
 * them with those its cached result was made from and rebuilds what differs. Measuring needs the
 * line boxes alone, while Draw also asks for the contours. Draw then clears the buffer, prepares a
 * filler, places each line, paints outline before fill, and adds the shadow last because that can
 * resize the buffer.
 */
#include "effects/TextRenderer.h"

#include <algorithm>
#include <cmath>

#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "platform/ImageProc.h"
#include "platform/Rounding.h"
#include "platform/Vector.h"

namespace vx {

bool SizeTextBitmap(TBitmap32& bitmap, double w, double h) {
  const int64_t iw = RoundHalfEven64(w), ih = RoundHalfEven64(h);
  // Both limits are needed: 20000 x 20000 passes the side limit but has 400 million pixels, above
  // the 268,435,456 allowed, while 16384 x 16384 just fits.
  if (iw <= 0 || ih <= 0 || iw > kMaxTextBitmapSide || ih > kMaxTextBitmapSide || iw * ih > kMaxTextBitmapPixels) {
    bitmap.SetSize(0, 0);
    return false;
  }
  bitmap.SetSize(int(iw), int(ih));
  return true;
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  if (text.empty()) return {" "};
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CRLF counts as one break: in "a\r\nb" the CR ends "a", the LF is skipped and the next line
    // starts at "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // After a final break, start equals the size and nothing is added, so "a\n" gives one line and
  // "\n" gives one empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TTileSize TextureTileSize(int bufferW, int bufferH, int pictureW, int pictureH, int textureScale) {
  if (pictureW <= 0 || pictureH <= 0) return {};
  int64_t tw, th;
  // The shorter side of the buffer sets the scale. A 400 x 200 buffer at 15 percent gives a height
  // of 30, and a 100 x 50 picture then makes the tile 60 wide.
  if (bufferW < bufferH) {
    tw = RoundHalfEven64(bufferW / 100.0 * textureScale);
    th = RoundHalfEven64(double(tw) * pictureH / pictureW);
  } else {
    th = RoundHalfEven64(bufferH / 100.0 * textureScale);
    tw = RoundHalfEven64(double(th) * pictureW / pictureH);
  }
  // Returning 0 x 0 for every unusable size lets BuildPattern test the width alone.
  if (tw <= 0 || th <= 0 || tw > kMaxTextBitmapSide || th > kMaxTextBitmapSide || tw * th > kMaxTextBitmapPixels)
    return {};
  return TTileSize{int(tw), int(th)};
}

void SoftShadow32(TBitmap32& buffer, TColor32 shadowColor, int offset, int radius) {
  if (offset == 0 || buffer.Empty()) return;
  // A shadow that would grow the layer past the bitmap bounds is left off.
  const int64_t grow = ShadowGrowth(offset, offset, radius);
  // The grown size is checked in 64 bits before any conversion, so a refused shadow leaves the
  // buffer as it was.
  const int64_t w = buffer.Width() + grow, h = buffer.Height() + grow;
  if (grow < 0 || w > kMaxTextBitmapSide || h > kMaxTextBitmapSide || w * h > kMaxTextBitmapPixels) return;
  TIEBitmap ie = Bitmap32ToIEBitmap(buffer);
  TImageEnProc proc(&ie);
  proc.AddSoftShadow(offset, offset, 100, Color32ToWinColor(shadowColor), true, radius);
  TBitmap32 result;
  IEBitmapToBitmap32(&ie, &result);
  // Alpha plus one, 255 staying 255: what stored layers were made with.
  for (size_t i = 0; i < result.PixelCount(); ++i) {
    const TColor32 c = result.Bits()[i];
    const uint8_t a = AlphaComponent(c);
    if (a < 255) result.Bits()[i] = SetAlpha(c, uint8_t(a + 1));
  }
  result.DrawMode = TDrawMode::dmBlend;
  // The finished image replaces the old content: the buffer takes the grown size and is cleared
  // first, so the blend meets transparent pixels and not leftovers.
  buffer.SetSize(result.Width(), result.Height());
  buffer.Clear(0);
  buffer.Draw(0, 0, result);
}

// ---- Layout ------------------------------------------------------------------

struct TGR32_Text::TLayout {
  // What the layout was made from.
  std::string fontName;
  // The rounded height, so font heights of 96.2 and 96.4 share one layout.
  int height = 0;
  TFontStyles style = 0;
  double scaleX = 1, scaleY = 1, skewX = 0, skewY = 0;
  bool mirrored = false, inverted = false;
  int angle = 0;
  std::vector<std::string> lines;

  // Kept with the boxes so that contours can be added later without making the font again.
  TOutlineFont font;
  std::vector<TFloatRect> boxes;
  // The mirrored, inverted and angle values above describe the contours, and count only once this
  // is true.
  bool haveContours = false;
  std::vector<std::vector<TArrayOfFloatPoint>> contours;  // each line at insertion point (0, 0)
};

// A cache with one entry and two stages: boxes depend on font, scale, skew and lines, contours
// also on mirroring and angle. The returned reference lasts until a call that finds different box
// inputs, since that replaces the whole layout. Any new property that affects glyph shapes or
// boxes must join the comparison, or stale results are returned.
const TGR32_Text::TLayout& TGR32_Text::Layout(bool scaled, bool mirrored, bool inverted, int angle,
                                              bool contours) const {
  const int height = RoundHalfEven(FFontHeight);
  const double sx = scaled ? FFontScale.X : 1, sy = scaled ? FFontScale.Y : 1;
  TLayout* l = layout_.get();
  const bool sameBoxes = l && l->fontName == FFontName && l->height == height && l->style == FFontStyle &&
                         l->scaleX == sx && l->scaleY == sy && l->skewX == FFontSkew.X && l->skewY == FFontSkew.Y &&
                         l->lines == FLines;
  if (!sameBoxes) {
    layout_ = std::make_unique<TLayout>();
    l = layout_.get();
    l->fontName = FFontName;
    l->height = height;
    l->style = FFontStyle;
    l->scaleX = sx, l->scaleY = sy, l->skewX = FFontSkew.X, l->skewY = FFontSkew.Y;
    l->lines = FLines;
    l->font = TOutlineFont(FFontName, std::max(height, 0), (FFontStyle & fsBold) != 0, (FFontStyle & fsItalic) != 0);
    TText32 t;
    t.ScaleX = sx, t.ScaleY = sy, t.SkewX = FFontSkew.X, t.SkewY = FFontSkew.Y;
    for (const auto& line : FLines) l->boxes.push_back(t.GetTextRect(l->font, line));
  }
  // A change of angle or mirroring alone rebuilds only the contours; the font and boxes stay.
  if (contours && (!l->haveContours || l->mirrored != mirrored || l->inverted != inverted || l->angle != angle)) {
    TText32 t;
    t.ScaleX = sx, t.ScaleY = sy, t.SkewX = FFontSkew.X, t.SkewY = FFontSkew.Y;
    t.Mirrored = mirrored, t.Inverted = inverted, t.Angle = angle;
    l->contours.clear();
    for (const auto& line : FLines) l->contours.push_back(t.LineContours(l->font, line, 0, 0));
    l->mirrored = mirrored, l->inverted = inverted, l->angle = angle;
    l->haveContours = true;
    // Counts contour builds only; a measuring call that makes new boxes leaves it alone.
    ++layoutCount_;
  }
  return *l;
}

// ---- The renderer --------------------------------------------------------------

TGR32_Text::TGR32_Text() : FFillGradient(std::make_unique<TGR32_Gradient>()) { DoSetFontName(kTextDefaultFontName); }

TGR32_Text::~TGR32_Text() = default;

void TGR32_Text::Assign(const TGR32_Text& source) {
  if (&source == this) return;
  // Goes through the setter so that the name is resolved again; the fields below bypass their
  // store operations, so overrides of those are not called.
  SetFontName(source.FFontName);
  FFontHeight = source.FFontHeight;
  FFontStyle = source.FFontStyle;
  FCoreAngle = source.FCoreAngle;
  FCoreHAlign = source.FCoreHAlign;
  FCoreVAlign = source.FCoreVAlign;
  FFillMode = source.FFillMode;
  FFillSolid = source.FFillSolid;
  FFillGradient->Assign(*source.FFillGradient);
  FFillTexture = source.FFillTexture;
  FFillTextureName = source.FFillTextureName;
  FContureEnable = source.FContureEnable;
  FContureLength = source.FContureLength;
  FContureColor = source.FContureColor;
  FShadowEnable = source.FShadowEnable;
  FText = source.FText;
  // Text and lines are copied as a pair. The cached layout needs no reset, because Layout compares
  // the fields itself.
  FLines = source.FLines;
}

// The comparison is with the resolved name. After a missing font was replaced by "Arial", setting
// the missing name again looks it up anew, and finds it if it has been installed since.
void TGR32_Text::SetFontName(const std::string& v) {
  if (v != FFontName) DoSetFontName(v);
}
void TGR32_Text::SetFontHeight(double v) {
  if (v != FFontHeight) DoSetFontHeight(v);
}
void TGR32_Text::SetFontStyle(TFontStyles v) {
  if (v != FFontStyle) DoSetFontStyle(v);
}
void TGR32_Text::SetFontScale(TFloatPoint v) {
  if (v.X != FFontScale.X || v.Y != FFontScale.Y) DoSetFontScale(v);
}
void TGR32_Text::SetFontSkew(TFloatPoint v) {
  if (v.X != FFontSkew.X || v.Y != FFontSkew.Y) DoSetFontSkew(v);
}
void TGR32_Text::SetCoreAngle(double v) {
  if (v != FCoreAngle) DoSetCoreAngle(v);
}
void TGR32_Text::SetCoreHAlign(TGR32_TextHAlign v) {
  if (v != FCoreHAlign) DoSetCoreHAlign(v);
}
void TGR32_Text::SetCoreVAlign(TGR32_TextVAlign v) {
  if (v != FCoreVAlign) DoSetCoreVAlign(v);
}
void TGR32_Text::SetFillMode(TGR32_TextFillMode v) {
  if (v != FFillMode) DoSetFillMode(v);
}
void TGR32_Text::SetFillSolid(TColor32 v) {
  if (v != FFillSolid) DoSetFillSolid(v);
}
void TGR32_Text::SetContureEnable(bool v) {
  if (v != FContureEnable) DoSetContureEnable(v);
}
void TGR32_Text::SetContureLength(double v) {
  if (v != FContureLength) DoSetContureLength(v);
}
void TGR32_Text::SetContureColor(TColor32 v) {
  if (v != FContureColor) DoSetContureColor(v);
}
void TGR32_Text::SetShadowEnable(bool v) {
  if (v != FShadowEnable) DoSetShadowEnable(v);
}
void TGR32_Text::SetText(const std::string& v) {
  if (v != FText) DoSetText(v);
}
void TGR32_Text::SetFillTextureName(const std::string& v) {
  if (v != FFillTextureName) DoSetFillTextureName(v);
}

void TGR32_Text::SetExactFontHeight(double v) {
  // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
  if (!(v >= 0)) v = 0;
  FFontHeight = std::min(v, kMaxTextFontHeight);
}

// Stores a name that can be used, not always the one given. The constructor calls this too, and
// there the version of this class runs even if a subclass overrides it.
void TGR32_Text::DoSetFontName(const std::string& v) {
  if (IsRegisteredFontFamily(v) || IsFontInstalled(v)) {
    FFontName = v;
    return;
  }
  std::string lower = v;
  // Lowers ASCII letters only and leaves other UTF-8 bytes alone; the result serves just the
  // comparison, so "Elzevir" and "ELZEVIR" both match.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  if (lower == "venecia")
    FFontName = kTextVeneciaFallback;
  else if (lower == "elzevir")
    FFontName = kTextDecorativeFallback;
  else
    FFontName = kTextDefaultFontName;
}

void TGR32_Text::DoSetFontHeight(double v) { FFontHeight = v > kTextFontHeightCap ? kTextFontHeightCap : v; }

// Measuring and drawing read FLines, not FText, so the two must change together.
void TGR32_Text::DoSetText(const std::string& v) {
  FText = v;
  FLines = SplitTextLines(v);
}

void TGR32_Text::DoSetFillTextureName(const std::string& v) {
  FFillTextureName = v;
  TBitmap32 picture;
  // When loading fails, the earlier picture stays although the name is already the new one;
  // BuildPattern tries that name again at each texture draw.
  if (LoadPictureToBitmap32(&picture, v, 0, 0)) FFillTexture = std::move(picture);
}

void TGR32_Text::AdaptiveFontHeight(double Scale) {
  if (FLines.empty()) return;
  // Rounds to a whole height: 96 scaled by 0.33 is 31.68 and gives 32.
  const double h = double(RoundHalfEven64(FFontHeight * Scale));
  FFontHeight = std::clamp(std::isnan(h) ? 0.0 : h, 0.0, kMaxTextFontHeight);
}

// The width is that of the widest line. The height is the first box plus, for each further line,
// spacing, line height and the part below its insertion point. With h 100, spacing 0.1 and boxes
// from -80 to 20, two lines give 100 + (10 + 100 + 20) = 230. Draw advances y by the same terms,
// so change both together.
void TGR32_Text::CallSize(double& W, double& H, bool Scaled) const {
  W = 0;
  H = 0;
  if (FLines.empty()) return;
  const TLayout& l = Layout(Scaled);
  const double h = Scaled ? FFontHeight * FFontScale.Y : FFontHeight;
  const double s = h * LineSpacing;
  for (size_t i = 0; i < l.boxes.size(); ++i) {
    const TFloatRect& b = l.boxes[i];
    W = std::max(W, b.Right - b.Left);
    H += i == 0 ? b.Bottom - b.Top : s + h + b.Bottom;
  }
}

void TGR32_Text::FullSize(double& W, double& H, bool Scaled) const {
  CallSize(W, H, Scaled);
  if (FContureEnable) {
    const double h = Scaled ? FFontHeight * FFontScale.Y : FFontHeight;
    // At height 96 and length 3 the outline adds 2.88 to each dimension, and the margin below adds
    // 1 more.
    W += h / 100 * FContureLength;
    H += h / 100 * FContureLength;
  }
  W += 1;
  H += 1;
}

// Three outcomes: true with solid set means the plain colour and an unused pattern; true without
// it means the pattern is ready; false means no fill, though Draw still paints the outline.
bool TGR32_Text::BuildPattern(const TBitmap32& buffer, TBitmap32& pattern, bool& solid) {
  solid = false;
  switch (FFillMode) {
    case TGR32_TextFillMode::tfmSolid:
      solid = true;
      return true;
    case TGR32_TextFillMode::tfmGradient:
      FFillGradient->Draw(pattern, buffer.BoundsRect());
      return !pattern.Empty();
    case TGR32_TextFillMode::tfmTexture: break;
  }
  {
    // The picture is loaded for this buffer's size at each draw, since the end of this method
    // releases it. If loading fails, a picture still held is used; with none, the solid colour
    // takes over.
    TBitmap32 picture;
    if (LoadPictureToBitmap32(&picture, FFillTextureName, buffer.Width(), buffer.Height()))
      FFillTexture = std::move(picture);
  }
  if (FFillTexture.Empty()) {
    solid = true;  // the 8 x 8 tile of the solid colour
    return true;
  }
  // A scale of 0 (or a tile too large to hold) paints nothing from the
  // texture rather than dividing by an empty tile.
  const TTileSize tile =
      TextureTileSize(buffer.Width(), buffer.Height(), FFillTexture.Width(), FFillTexture.Height(), TextureScale);
  const bool ok = tile.Width > 0;
  if (ok) {
    pattern.SetSize(tile.Width, tile.Height);
    FFillTexture.Resampler = TResamplerKind::rkDraft;
    pattern.Draw(pattern.BoundsRect(), FFillTexture.BoundsRect(), FFillTexture);
  }
  FFillTexture.SetSize(0, 0);  // released after each draw
  return ok;
}

void TGR32_Text::Draw(TBitmap32& Buffer, const TFloatRect& Rect) {
  // 1. Transparent, in the colour the edges fade to.
  TColor32 edge;
  if (FContureEnable)
    edge = FContureColor;
  else if (FFillMode == TGR32_TextFillMode::tfmSolid)
    edge = FFillSolid;
  else if (FFillMode == TGR32_TextFillMode::tfmGradient)
    edge = FFillGradient->Color1();
  else
    edge = clWhite32;
  Buffer.Clear(edge & 0x00FFFFFFu);
  if (FLines.empty() || Buffer.Empty()) return;

  // 3. The fill pattern.
  TBitmap32 pattern;
  bool solid = false;
  const bool fill = BuildPattern(Buffer, pattern, solid);
  const TSolidFiller solidFiller(FFillSolid);
  const TBitmapPolygonFiller patternFiller(&pattern);
  // Both fillers live until the end of Draw because this reference and the pattern pointer are
  // used for every line. The cast gives the two branches a common type.
  const TPolygonFiller& filler = solid ? static_cast<const TPolygonFiller&>(solidFiller) : patternFiller;

  // 4.-5.
  const bool mirrored = Rect.Right < Rect.Left, inverted = Rect.Bottom < Rect.Top;
  // Glyph shapes are laid out at a whole angle, which also keeps tiny angle changes from
  // rebuilding contours; the line positions below turn by the exact angle.
  const int angle = RoundHalfEven(FCoreAngle);
  const TLayout& l = Layout(true, mirrored, inverted, angle, true);
  const double h = FFontHeight * FFontScale.Y;
  const double s = h * LineSpacing;
  double W = 0, T = 0;
  // Must ask for the scaled size: it matches the layout just fetched, so l stays valid. An
  // unscaled call with a font scale other than 1 would replace that layout and leave l dangling.
  CallSize(W, T, true);
  const double c = FContureEnable ? h / 100 * FContureLength : 0;
  const double cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;

  // 6.-7. Lines in order (reversed when upside down).
  const size_t n = FLines.size();
  double y = 0;
  std::vector<TArrayOfFloatPoint> placed, outline;
  TLine32 stroke;
  stroke.JoinStyle = TJoinStyle::jsRounded;
  stroke.EndStyle = TEndStyle::esClosed;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = inverted ? n - 1 - k : k;
    const TFloatRect& box = l.boxes[i];
    const double w = box.Right - box.Left;
    // Puts the top of the first box at 0: with h 100 and a box top of -80, y goes to -20 and then,
    // with h added, to 80, the insertion point.
    if (k == 0) y -= h + box.Top;
    y += h;
    double X;
    switch (FCoreHAlign) {
      case TGR32_TextHAlign::tahLeft: X = mirrored ? Rect.Left + w : Rect.Left; break;
      case TGR32_TextHAlign::tahRight: X = mirrored ? Rect.Right : Rect.Right - w; break;
      default: X = mirrored ? cx + w / 2 : cx - w / 2; break;
    }
    double Y;
    // Vertically the block moves as a whole: 230 high in a rectangle from 0 to 400, its top lies
    // at 0, 85 or 170.
    switch (FCoreVAlign) {
      case TGR32_TextVAlign::tavTop: Y = Rect.Top + y; break;
      case TGR32_TextVAlign::tavBottom: Y = y + Rect.Bottom - T; break;
      default: Y = y + cy - T / 2; break;
    }
    y += s + box.Bottom;

    // The point is taken relative to the rectangle's centre, turned about 0, 0 and moved back.
    // Half the outline width is added before the turn, so that shift turns with the text.
    const TFloatPoint at = RotatePoint(TFloatPoint{X - cx + c / 2, Y - cy + c / 2}, 0, 0, FCoreAngle);
    const double ix = at.X + cx, iy = at.Y + cy;
    // Works on a copy, since the cached contours must stay at the origin for the next draw.
    placed = l.contours[i];
    for (auto& contour : placed)
      for (auto& p : contour) p.X += ix, p.Y += iy;
    // A blank line paints nothing, but y has already moved past it.
    if (placed.empty()) continue;
    if (c > 0) {
      // The strokes of all contours in a line are gathered and filled in one winding pass, so
      // where they overlap a translucent colour is laid on once.
      outline.clear();
      for (const auto& contour : placed) {
        stroke.SetPoints(contour);
        for (auto& edgeContour : stroke.GetOutline(c)) outline.push_back(std::move(edgeContour));
      }
      FillContours(Buffer, outline, TPolyFillMode::pfWinding, true, TSolidFiller(FContureColor));
    }
    // Painted after the outline, so the fill covers the stroke's inner part and the glyph keeps
    // its shape.
    if (fill) FillContours(Buffer, placed, TPolyFillMode::pfWinding, true, filler);
  }

  // 9.
  if (FShadowEnable) SoftShadow32(Buffer, clBlack32, RoundHalfEven(h / 30), RoundHalfEven(h / 50));
}

}  // namespace vx
