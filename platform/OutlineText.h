// Glyph outlines of text lines, from FreeType, for the vector layer.
//
// A TOutlineFont is a font family at a pixel height (the em size: a height
// of 72 gives glyphs of a 72-pixel em), bold and italic.  The family is
// looked up without regard to case, first among the files registered with
// RegisterFontFile, then among the system's fonts through fontconfig (which
// also sees the process's private fonts), whose best match stands in for a
// family that is not installed.  A missing bold or italic face is made from
// the regular one (the outline emboldened by 1/24 em, slanted by 0.2126).
//
// Faces and glyph outlines are read once per process and font file and kept
// (in font units); laying out a line only transforms them, so measuring and
// drawing a text again costs no font access.  Safe to use from any thread.
//
// TText32 lays out one line at a time: glyphs follow each other by their
// advances (no kerning), scaled by (ScaleX, ScaleY), skewed (x' = x - SkewX y,
// y' = y - SkewY x, y pointing down from the baseline, so a positive SkewX
// leans the tops to the right), mirrored (left to right inside the line's
// box) and inverted (top to bottom inside the box), then turned by Angle
// degrees about the insertion point in the system's rotation sense
// (x' = x cos a + y sin a, y' = -x sin a + y cos a: counter-clockwise on
// screen).  The line's box is the skewed and scaled rectangle of its advance
// width and the font's ascent (above) and descent (below the baseline),
// relative to the insertion point; mirroring, inversion and the angle leave
// it as it is.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Vector.h"

namespace vx {

// Makes a font file known under a family name for this process (looked up
// before the system's fonts); bold and italic say which face of the family
// the file is.  False when FreeType cannot read the file.
bool RegisterFontFile(std::string_view family, const std::string& path, bool bold = false, bool italic = false);
// Whether a family was registered with RegisterFontFile (any case).
bool IsRegisteredFontFamily(std::string_view family);

struct TFontFace;

class TOutlineFont {
 public:
  TOutlineFont() = default;
  TOutlineFont(std::string_view family, double height, bool bold = false, bool italic = false);
  // False when no font file could be found or read.
  bool Valid() const { return face_ != nullptr; }
  double Height() const { return height_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  // The file the glyphs come from (empty when not valid).
  std::string FileName() const;
  // Ascent and descent (both positive) in pixels.
  double Ascent() const;
  double Descent() const;

 private:
  friend class TText32;
  std::shared_ptr<TFontFace> face_;
  double height_ = 0;
  bool bold_ = false, italic_ = false;
};

class TText32 {
 public:
  double ScaleX = 1, ScaleY = 1;
  double SkewX = 0, SkewY = 0;
  double Angle = 0;  // degrees
  bool Mirrored = false, Inverted = false;

  // The line's box relative to its insertion point (16.16 fixed point; top
  // is negative above the baseline).  Zero for an invalid font.
  TFixedRect GetTextFixedRect(const TOutlineFont& font, std::string_view utf8) const;
  TFloatRect GetTextRect(const TOutlineFont& font, std::string_view utf8) const {
    return FloatRect(GetTextFixedRect(font, utf8));
  }
  // The line's glyph outlines with its insertion point at (x, y), one
  // contour per outline contour, flattened to pixel precision.
  std::vector<TArrayOfFloatPoint> LineContours(const TOutlineFont& font, std::string_view utf8, double x,
                                               double y) const;
  // The same contours appended to a polygon, each as its own contour.
  void AddLine(const TOutlineFont& font, std::string_view utf8, double x, double y, TPolygon32& polygon) const;
};

}  // namespace vx
