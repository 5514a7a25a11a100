/*
 * Turns lines of UTF-8 text into flat pixel contours for the polygon filler. A font object first
 * resolves a family to a file, trying registered files before fontconfig, and opens it through a
 * process-wide face cache. For each line, the layout step then collects cached glyph outlines and
 * pen positions in font units, and a single affine map carries them to pixels, where curves are
 * flattened. The font registry, face cache and glyph caches are shared state: entry points that
 * use them take one lock, and the helpers in the unnamed namespaces expect it to be held already.
 */
#include "platform/OutlineText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/Paths.h"
#include "platform/Utf.h"

namespace vx {

namespace {

// One lock for FreeType, the face cache and every glyph cache: FreeType's
// library object is not safe for concurrent use, and lookups are cheap next
// to drawing.
std::mutex& FontMutex() {
  // Not recursive, so code holding it must not call another function that locks it, such as
  // RegisterFontFile or LineContours.
  static std::mutex m;
  return m;
}

FT_Library Library() {
  // Initialised once; a failure stays null for the process and makes OpenFace return null. The
  // handle is a plain pointer that is not released at exit, so cached faces destroyed then can
  // still call FT_Done_Face.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) l = nullptr;
    return l;
  }();
  return lib;
}

enum TPathCmd : uint8_t { pcMove, pcLine, pcConic, pcCubic };

// Two streams read in step: each command consumes the next points of pts, so both must be filled,
// or cleared, together.
struct TGlyph {
  std::vector<TPathCmd> cmds;
  std::vector<TFloatPoint> pts;  // font units, y up: move/line 1, conic 2, cubic 3 points
  double advance = 0;           // font units
};

}  // namespace

// One open face plus its cache of decomposed glyphs. The synthesized style is baked into the
// cached outlines, so emboldened and slanted must be set before the first Glyph call.
struct TFontFace {
  FT_Face face = nullptr;
  std::string file;
  bool emboldened = false, slanted = false;
  double unitsPerEm = 1000;
  double ascent = 0, descent = 0;  // font units, both positive
  // Layout keeps pointers to these values while adding more glyphs. That works because rehashing
  // an unordered_map does not move its elements; a vector or a cache that evicts entries would
  // break it.
  std::unordered_map<char32_t, TGlyph> glyphs;

  ~TFontFace() {
    if (face) FT_Done_Face(face);
  }

  // Caller holds FontMutex. The entry is inserted before loading, so a glyph that fails to load is
  // remembered as empty with zero advance and is not retried. A character the font lacks maps to
  // index 0, the font's missing-glyph shape.
  const TGlyph& Glyph(char32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    TGlyph& g = glyphs[cp];
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
    // Unscaled loading yields font units, so one cached outline serves every text height and no
    // size has to be set on the face.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return g;
    FT_GlyphSlot slot = face->glyph;
    g.advance = double(slot->advance.x);
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return g;
    FT_Outline& outline = slot->outline;
    if (emboldened) {
      // One 24th of the em, truncated: 2048 units give 85. The advance grows by the same amount so
      // that thickened neighbours do not crowd each other.
      const FT_Pos strength = FT_Pos(unitsPerEm / 24);
      FT_Outline_Embolden(&outline, strength);
      g.advance += double(strength);
    }
    if (slanted) {
      // 16.16 fixed point: 0x366A / 0x10000 is about 0.2126, a lean of roughly 12 degrees. A point
      // 1000 units above the baseline moves about 213 to the right; the baseline and the advance
      // stay put.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
      FT_Outline_Transform(&outline, &shear);
    }
    // Zeroed shift and delta pass coordinates through unchanged. Each callback returns 0 because
    // any other value aborts the decomposition.
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
      auto* gl = static_cast<TGlyph*>(user);
      gl->cmds.push_back(pcMove);
      gl->pts.push_back(TFloatPoint{double(to->x), double(to->y)});
      return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
      auto* gl = static_cast<TGlyph*>(user);
      gl->cmds.push_back(pcLine);
      gl->pts.push_back(TFloatPoint{double(to->x), double(to->y)});
      return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
      auto* gl = static_cast<TGlyph*>(user);
      gl->cmds.push_back(pcConic);
      gl->pts.push_back(TFloatPoint{double(c->x), double(c->y)});
      gl->pts.push_back(TFloatPoint{double(to->x), double(to->y)});
      return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      auto* gl = static_cast<TGlyph*>(user);
      gl->cmds.push_back(pcCubic);
      gl->pts.push_back(TFloatPoint{double(c1->x), double(c1->y)});
      gl->pts.push_back(TFloatPoint{double(c2->x), double(c2->y)});
      gl->pts.push_back(TFloatPoint{double(to->x), double(to->y)});
      return 0;
    };
    // An error may leave a partial path, so the outline is dropped while the advance is kept and
    // the following text still lines up.
    if (FT_Outline_Decompose(&outline, &funcs, &g)) {
      g.cmds.clear();
      g.pts.clear();
    }
    return g;
  }
};

namespace {

struct TRegisteredFont {
  std::string path;
  bool bold, italic;
};
std::map<std::string, std::vector<TRegisteredFont>>& Registered() {
  static std::map<std::string, std::vector<TRegisteredFont>> m;
  return m;
}

// Open faces by file, index and synthesized style; kept for the process.
std::map<std::tuple<std::string, int, bool, bool>, std::shared_ptr<TFontFace>>& Faces() {
  static std::map<std::tuple<std::string, int, bool, bool>, std::shared_ptr<TFontFace>> m;
  return m;
}

// Caller holds FontMutex.
std::shared_ptr<TFontFace> OpenFace(const std::string& file, int index, bool embolden, bool slant) {
  // The synthesized style is part of the key because it changes the cached outlines: a plain and
  // an emboldened use of one file need separate faces. Failed opens are not stored, so a later
  // call tries again.
  auto key = std::make_tuple(file, index, embolden, slant);
  auto& faces = Faces();
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  if (!Library()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.c_str(), index, &face) || !face) return nullptr;
  // Bitmap-only fonts have no outlines to decompose. No TFontFace owns the handle yet, so it is
  // closed by hand.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto f = std::make_shared<TFontFace>();
  f->face = face;
  f->file = file;
  f->emboldened = embolden;
  f->slanted = slant;
  // The fallback keeps later divisions by unitsPerEm away from zero.
  f->unitsPerEm = face->units_per_EM ? face->units_per_EM : 1000;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Version 0xFFFF is FreeType's mark for an absent OS/2 table. Without usable Windows metrics the
  // face's own are taken; its descender is normally negative below the baseline, so -200 becomes
  // 200.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    f->ascent = os2->usWinAscent;
    f->descent = os2->usWinDescent;
  } else {
    f->ascent = face->ascender;
    f->descent = -double(face->descender);
  }
  faces.emplace(key, f);
  return f;
}

struct TFontFile {
  std::string path;
  int index = 0;
  bool bold = false, italic = false;  // the file's own style
};

// Caller holds FontMutex. The result carries the file's own style, not the requested one, so that
// the constructor can tell what remains to be synthesized.
bool FindRegistered(std::string_view family, bool bold, bool italic, TFontFile& out) {
  auto it = Registered().find(UpperCaseUtf8(family));
  if (it == Registered().end() || it->second.empty()) return false;
  const TRegisteredFont* best = nullptr;
  int bestScore = -1;
  for (const auto& r : it->second) {
    const int score = (r.bold == bold ? 2 : 0) + (r.italic == italic ? 1 : 0) - ((r.bold && !bold) || (r.italic && !italic) ? 4 : 0);
    if (score > bestScore) {
      bestScore = score;
      best = &r;
    }
  }
  out = TFontFile{best->path, 0, best->bold, best->italic};
  return true;
}

// Fontconfig picks the nearest font it has, so an unknown family normally yields a substitute
// rather than false.
bool FindSystem(std::string_view family, bool bold, bool italic, TFontFile& out) {
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  const std::string fam(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitution passes must precede FcFontMatch, which expects a pattern with rules and
  // defaults applied.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  bool ok = false;
  if (match) {
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      // The path belongs to the match pattern and must be copied before that is destroyed.
      // Demibold and heavier count as bold, and oblique counts as italic, so such files are not
      // thickened or slanted a second time.
      out = TFontFile{reinterpret_cast<const char*>(file), index, weight >= FC_WEIGHT_DEMIBOLD,
                      slant != FC_SLANT_ROMAN};
      ok = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return ok;
}

}  // namespace

bool RegisterFontFile(std::string_view family, const std::string& path, bool bold, bool italic) {
  std::lock_guard<std::mutex> lock(FontMutex());
  // Opening the file proves it usable and leaves it cached. Doing this before the registry is
  // touched means a bad file cannot leave an empty family entry behind, which
  // IsRegisteredFontFamily would report as present.
  if (!OpenFace(path, 0, false, false)) return false;
  auto& list = Registered()[UpperCaseUtf8(family)];
  // Registering the same path again for a family succeeds but keeps the first style flags.
  for (const auto& r : list)
    if (r.path == path) return true;
  list.push_back(TRegisteredFont{path, bold, italic});
  return true;
}

bool IsRegisteredFontFamily(std::string_view family) {
  std::lock_guard<std::mutex> lock(FontMutex());
  return Registered().count(UpperCaseUtf8(family)) > 0;
}

TOutlineFont::TOutlineFont(std::string_view family, double height, bool bold, bool italic)
    : height_(height), bold_(bold), italic_(italic) {
  TFontFile file;
  std::lock_guard<std::mutex> lock(FontMutex());
  // When nothing is found face_ stays null; the metrics are then 0 and the text yields no
  // contours.
  if (!FindRegistered(family, bold, italic, file) && !FindSystem(family, bold, italic, file)) return;
  // Only the missing part of the style is synthesized: bold italic requested from a file that is
  // already bold adds just the slant.
  face_ = OpenFace(file.path, file.index, bold && !file.bold, italic && !file.italic);
}

std::string TOutlineFont::FileName() const { return face_ ? face_->file : std::string(); }

// The height is the em size in pixels, not ascent plus descent: an ascent of 1536 in a 2048-unit
// em at height 16 gives 12.
double TOutlineFont::Ascent() const { return face_ ? face_->ascent * height_ / face_->unitsPerEm : 0; }
double TOutlineFont::Descent() const { return face_ ? face_->descent * height_ / face_->unitsPerEm : 0; }

namespace {

// The line's layout: pen positions of the glyphs (font units) and the
// scaled, skewed box in pixels relative to the baseline start.
struct TLineLayout {
  std::vector<std::pair<const TGlyph*, double>> glyphs;
  TFloatRect box;
};

// Caller holds FontMutex.
TLineLayout Layout(TFontFace& face, double height, const TText32& t, std::string_view utf8) {
  TLineLayout l;
  double pen = 0;
  size_t pos = 0;
  // DecodeUtf8 has to advance pos for the loop to end. Glyphs are spaced by their advances alone,
  // without kerning.
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    const TGlyph& g = face.Glyph(cp);
    l.glyphs.push_back({&g, pen});
    pen += g.advance;
  }
  const double s = height / face.unitsPerEm;
  // The box comes from advances and font metrics, not from the ink, so a glyph may overhang it,
  // and empty text still has the full line height.
  const double right = pen * s * t.ScaleX;
  const double top = -face.ascent * s * t.ScaleY, bottom = face.descent * s * t.ScaleY;
  // The four corners under the skew.
  double xs[4], ys[4];
  const double cx[4] = {0, right, right, 0}, cy[4] = {top, top, bottom, bottom};
  // Both skews read the unskewed corner. With SkewX 0.5 a corner at y = -10 moves 5 to the right.
  // Skew or negative scales can reorder the corners, hence the minimum and maximum below.
  for (int i = 0; i < 4; ++i) {
    xs[i] = cx[i] - t.SkewX * cy[i];
    ys[i] = cy[i] - t.SkewY * cx[i];
  }
  l.box = TFloatRect{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                     *std::max_element(ys, ys + 4)};
  return l;
}

TFixedRect ToFixedRect(const TFloatRect& r) {
  return TFixedRect{FloatToFixed(r.Left), FloatToFixed(r.Top), FloatToFixed(r.Right), FloatToFixed(r.Bottom)};
}

}  // namespace

// The box is relative to the baseline start and leaves out Angle, Mirrored and Inverted.
TFixedRect TText32::GetTextFixedRect(const TOutlineFont& font, std::string_view utf8) const {
  if (!font.face_) return TFixedRect{};
  std::lock_guard<std::mutex> lock(FontMutex());
  return ToFixedRect(Layout(*font.face_, font.height_, *this, utf8).box);
}

std::vector<TArrayOfFloatPoint> TText32::LineContours(const TOutlineFont& font, std::string_view utf8, double x,
                                                      double y) const {
  std::vector<TArrayOfFloatPoint> out;
  if (!font.face_) return out;
  // Held until the return, because the layout points into the face's glyph cache.
  std::lock_guard<std::mutex> lock(FontMutex());
  const TLineLayout l = Layout(*font.face_, font.height_, *this, utf8);
  // Font units (y up) to pixels: scale, skew, mirror or invert inside the
  // box, turn, move to the insertion point; one affine map.
  const double s = font.height_ / font.face_->unitsPerEm;
  // (gx, gy) -> u = gx s sx, v = -gy s sy
  double a = s * ScaleX, b = 0, c = 0, d = -s * ScaleY, e = 0, f = 0;  // [u v] = [a b; c d][gx gy] + [e f]
  // skew: u' = u - SkewX v, v' = v - SkewY u
  {
    // All six new values are computed from the old ones before any is assigned. Skew comes before
    // the reflections because those use the box, which Layout has already skewed.
    const double a2 = a - SkewX * c, b2 = b - SkewX * d, e2 = e - SkewX * f;
    const double c2 = c - SkewY * a, d2 = d - SkewY * b, f2 = f - SkewY * e;
    a = a2, b = b2, e = e2, c = c2, d = d2, f = f2;
  }
  // The axis is the box's left edge, not its centre: with Left 0, u = 30 lands at -30.
  if (Mirrored) {  // u -> 2 left - u
    a = -a, b = -b, e = 2 * l.box.Left - e;
  }
  // The line stays within its own height: with top -12 and bottom 4, the baseline at 0 moves to
  // -8.
  if (Inverted) {  // v -> top + bottom - v
    c = -c, d = -d, f = l.box.Top + l.box.Bottom - f;
  }
  // With y pointing down, a positive angle turns counter-clockwise on screen: at 90 degrees the
  // point (1, 0) goes to (0, -1). The pivot is the baseline start, since x and y are added
  // afterwards.
  const double rad = Angle * M_PI / 180.0, cs = std::cos(rad), sn = std::sin(rad);
  // x' = u cos + v sin, y' = -u sin + v cos
  const double ra = a * cs + c * sn, rb = b * cs + d * sn, re = e * cs + f * sn;
  const double rc = -a * sn + c * cs, rd = -b * sn + d * cs, rf = -e * sn + f * cs;
  for (const auto& [glyph, pen] : l.glyphs) {
    auto map = [&, pen = pen](const TFloatPoint& p) {
      // The pen is added in font units, before the map, so glyph spacing is scaled, skewed and
      // turned along with the shapes.
      const double gx = p.X + pen, gy = p.Y;
      return TFloatPoint{x + ra * gx + rb * gy + re, y + rc * gx + rd * gy + rf};
    };
    const TGlyph& g = *glyph;
    size_t k = 0;
    TFloatPoint last{};
    for (TPathCmd cmd : g.cmds) {
      switch (cmd) {
        case pcMove:
          // FreeType starts each contour with a move, so out.back() exists for the commands that
          // follow.
          out.emplace_back();
          last = map(g.pts[k++]);
          out.back().push_back(last);
          break;
        case pcLine:
          last = map(g.pts[k++]);
          out.back().push_back(last);
          break;
        case pcConic: {
          const TFloatPoint c1 = map(g.pts[k]), to = map(g.pts[k + 1]);
          k += 2;
          // Control points are mapped first, which is exact for an affine map, so flattening works
          // on pixel coordinates at the final size.
          FlattenQuadratic(last, c1, to, out.back());
          last = to;
          break;
        }
        case pcCubic: {
          const TFloatPoint c1 = map(g.pts[k]), c2 = map(g.pts[k + 1]), to = map(g.pts[k + 2]);
          k += 3;
          FlattenCubic(last, c1, c2, to, out.back());
          last = to;
          break;
        }
      }
    }
  }
  // Fewer than three points enclose no area.
  std::erase_if(out, [](const TArrayOfFloatPoint& c) { return c.size() < 3; });
  return out;
}

// Takes no lock itself, since LineContours does and a second lock on the same thread would
// deadlock.
void TText32::AddLine(const TOutlineFont& font, std::string_view utf8, double x, double y, TPolygon32& polygon) const {
  for (const auto& c : LineContours(font, utf8, x, y)) {
    TArrayOfFixedPoint f;
    f.reserve(c.size());
    for (const auto& p : c) f.push_back(FixedPoint(p.X, p.Y));
    polygon.AddContour(std::move(f));
  }
}

}  // namespace vx
