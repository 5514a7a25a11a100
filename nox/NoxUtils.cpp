/*
 * Gives the library its number, path, geometry, bitmap-setting, font-list and file helpers. Paths
 * are handed around with backslashes; the file helpers turn them into slash form with NativePath
 * just before the system call, while ListFolderEntries expects slash form from its caller. Number
 * text runs through TrimBlanks and a strict check, so unreadable input yields the caller's default
 * or false instead of an exception. The decimal separator and the font list with its charset are
 * plain globals without a lock, so changing them while another thread uses them needs outside
 * synchronisation.
 */
#include "nox/NoxUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/DirList.h"
#include "platform/Numeric.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/Utf.h"

namespace nox {

// ------------------------------------------------------------------ numbers

namespace {
// Used for writing only: ParseFloat takes both '.' and ',' whatever is set here, so text written
// with either of them reads back after the setting changes.
char gDecimalSeparator = '.';

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the argument, so the string behind it must outlive it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
}  // namespace

char NoxDecimalSeparator() { return gDecimalSeparator; }
void SetNoxDecimalSeparator(char c) { gDecimalSeparator = c; }

// Checks the whole text by hand first and only then lets from_chars convert it. " 1,5 " gives 1.5,
// while "1.234,5" gives Default because the scan stops at the second point.
float ParseFloat(const std::string& Text, float Default) {
  std::string_view t = TrimBlanks(Text);
  // Refusing empty text here is also what allows s[0] to be read below.
  if (t.empty() || t.size() > 400) return Default;
  // Both separators count as the decimal point; the strict pattern below
  // refuses anything else (thousands separators, "inf", "nan", hex).
  std::string s(t);
  for (char& c : s)
    if (c == '.' || c == ',') c = '.';
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, "-" and "." do
  // not.
  if (digits == 0) return Default;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t ed = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++ed;
    if (ed == 0) return Default;
  }
  // Leftover characters make the text unreadable, so "12abc" gives Default and not 12.
  if (i != s.size()) return Default;
  const char* b = s.data();
  // from_chars accepts a leading minus but no plus.
  if (*b == '+') ++b;
  double v = 0;
  auto r = std::from_chars(b, s.data() + s.size(), v);
  // On result_out_of_range from_chars leaves v unchanged and does not tell too large from too
  // small, so that case is sorted out below.
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return Default;
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as 0, overflow is unreadable.
    bool tiny = true;
    for (const char* p = b; p < s.data() + s.size() && *p != 'e' && *p != 'E'; ++p)
      if (*p >= '1' && *p <= '9') tiny = false;
    // The sign of the exponent decides here: 1e-400 reads as 0, 1e400 gives Default.
    size_t e = s.find_first_of("eE");
    if (e != std::string::npos && s.find('-', e) != std::string::npos) tiny = true;
    if (!tiny) return Default;
    v = 0;
  }
  // A value such as 1e39 fits a double but not a float; converting it would be undefined, so it
  // gives Default.
  if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return Default;
  return float(v);
}

// Writes up to 15 significant digits without trailing zeros. Values from 1e-5 to below 1e15 come
// out plain, others with an exponent: 1234.5 has the digits 12345 and exponent 3, so four digits
// go before the separator; 1.5e20 becomes 1.5E20.
std::string FloatToText(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  // Catches negative zero as well, which would otherwise be written as -0.
  if (Value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", Value);
  // buf: [-]d.ddddddddddddddde[+-]xx
  std::string s(buf);
  bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  size_t e = s.find('e');
  // The character after the first digit is skipped by position, not looked up as '.', because
  // snprintf prints the decimal point of the C locale.
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  int exp10 = std::atoi(s.c_str() + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  const char sep = gDecimalSeparator;
  if (exp10 < 15 && exp10 >= -5) {
    if (exp10 < 0) {
      out += '0';
      out += sep;
      // For 0.05 the exponent is -2, so one zero goes between the separator and the digit 5.
      out.append(size_t(-exp10 - 1), '0');
      out += digits;
    } else {
      size_t intDigits = size_t(exp10) + 1;
      if (digits.size() <= intDigits) {
        out += digits;
        // Restores zeros stripped above: 1200 is left with the digits 12 and needs four, so two
        // zeros follow.
        out.append(intDigits - digits.size(), '0');
      } else {
        out += digits.substr(0, intDigits);
        out += sep;
        out += digits.substr(intDigits);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += sep;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exp10);
  }
  return out;
}

// Reads an optional sign, then '$' or 0x for hex, then digits up to the end of the text. Value is
// written only on success, but Hex may already be true when the answer is false, as for a lone
// "$".
bool ParseInt64(const std::string& Text, int64_t& Value, bool& Hex) {
  std::string_view t = TrimBlanks(Text);
  Hex = false;
  if (t.empty()) return false;
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  if (!t.empty() && t[0] == '$') {
    Hex = true;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    Hex = true;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  uint64_t u = 0;
  // The target is unsigned, so from_chars refuses a second sign: "--5" and "$-5" both fail.
  auto r = std::from_chars(t.data(), t.data() + t.size(), u, Hex ? 16 : 10);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  if (Hex) {
    // Hex digits are taken as a raw 64-bit pattern without a range check, so $FFFFFFFFFFFFFFFF
    // gives -1.
    Value = int64_t(neg ? uint64_t(0) - u : u);
    return true;
  }
  if (neg) {
    // The negative range reaches one further than the positive: -9223372036854775808 is allowed.
    // Negating in unsigned arithmetic avoids signed overflow for that value.
    if (u > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return false;
    Value = int64_t(uint64_t(0) - u);
  } else {
    if (u > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    Value = int64_t(u);
  }
  return true;
}

bool ParseInt64(const std::string& Text, int64_t& Value) {
  bool hex;
  return ParseInt64(Text, Value, hex);
}

// A number is tried first, so "2" and "$1" are true and "0" is false; only then are the words
// compared. A number beyond 64 bits gives Default.
bool ReadBool(const std::string& Text, bool Default) {
  int64_t v;
  if (ParseInt64(Text, v)) return v != 0;
  std::string_view t = TrimBlanks(Text);
  if (vx::SameTextAscii(t, "true")) return true;
  if (vx::SameTextAscii(t, "false")) return false;
  return Default;
}

// -------------------------------------------------------------------- paths

std::string NormalizeSlashes(const std::string& Path) {
  std::string r = Path;
  std::replace(r.begin(), r.end(), '/', '\\');
  return r;
}

// An empty path becomes a single backslash, which means the root and not the current folder.
std::string IncludeBackslash(const std::string& Path) {
  std::string r = NormalizeSlashes(Path);
  if (r.empty() || r.back() != '\\') r += '\\';
  return r;
}

std::string ExtractFolderNoDrive(const std::string& Path) {
  size_t sep = Path.find_last_of("\\/");
  size_t colon = Path.rfind(':');
  std::string r;
  if (sep == std::string::npos) {
    r.clear();
  } else if (colon == std::string::npos) {
    r = Path.substr(0, sep);
  } else {
    // Skips the colon and the separator after it. "C:\a\b.txt" gives "a\" with its closing
    // backslash, whereas "a\b.txt", handled above, gives "a" without one. For "C:\b.txt" start
    // lies past sep, and the test keeps the length from wrapping around.
    size_t start = colon + 2;
    r = start <= sep ? Path.substr(start, sep + 1 - start) : std::string();
  }
  return NormalizeSlashes(r);
}

std::string ExtractFileNamePart(const std::string& Path) {
  size_t sep = Path.find_last_of("\\/");
  return sep == std::string::npos ? Path : Path.substr(sep + 1);
}

// Only the last dot counts: "a.tar.gz" gives "a.tar", and a name such as ".profile" gives an empty
// title. ExtractFileExtPart returns the rest, dot included.
std::string ExtractFileTitle(const std::string& Path) {
  std::string name = ExtractFileNamePart(Path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtractFileExtPart(const std::string& Path) {
  std::string name = ExtractFileNamePart(Path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Only a whole component equal to ".." counts, between separators of either kind, so "a\..\b" is
// found and "a..b" is not.
bool HasParentRef(const std::string& Path) {
  size_t start = 0;
  while (start <= Path.size()) {
    size_t end = Path.find_first_of("\\/", start);
    if (end == std::string::npos) end = Path.size();
    if (end - start == 2 && Path.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string NativePath(const std::string& Path) {
  std::string r = Path;
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

std::string LibraryPath(const std::string& Native) { return NormalizeSlashes(Native); }

// Returns the folder with its closing backslash, or an empty string when the link cannot be read.
std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink writes no terminating zero, so the length has to come from its return value.
  std::string p(buf, size_t(n));
  size_t sep = p.rfind('/');
  return LibraryPath(sep == std::string::npos ? std::string() : p.substr(0, sep + 1));
}

// ----------------------------------------------------------------- geometry

TFloatPoint FitProportional(TFloatPoint Size, TFloatPoint Shape, uint8_t Mode) {
  // Mode 0 gives the largest size with Shape's proportions inside Size, mode 1 the smallest that
  // covers it. For Size 100x50 and a square Shape, mode 0 starts at 100x100 and is cut to 50x50,
  // while mode 1 gives 100x100. Other modes, and sides that are not positive, return Size
  // unchanged.
  float sx = float(Size.X), sy = float(Size.Y), hx = float(Shape.X), hy = float(Shape.Y);
  if (sx <= 0 || sy <= 0 || hx <= 0 || hy <= 0) return Size;
  if (Mode == 0) {
    float rx, ry;
    if (hx >= hy) {
      rx = sx;
      ry = hy * sx / hx;
    } else {
      rx = hx * sy / hy;
      ry = sy;
    }
    if (ry > sy) {
      rx = rx * sy / ry;
      ry = sy;
    }
    if (rx > sx) {
      ry = ry * sx / rx;
      rx = sx;
    }
    return {rx, ry};
  }
  if (Mode == 1) {
    if (hx / hy >= sx / sy) return {sy / (hy / hx), sy};
    return {sx, sx / (hx / hy)};
  }
  return Size;
}

// Mode 1 uses the smaller factor for both axes, mode 2 the larger, and other modes stretch each
// axis by itself. Going from 100x100 to 200x100 gives 1 and 1, 2 and 2, or 2 and 1. A side that is
// not positive gives factors of 1.
TFloatPoint ScaleFactors(TFloatPoint Size, TFloatPoint Source, uint8_t Mode) {
  float sx = float(Size.X), sy = float(Size.Y), ox = float(Source.X), oy = float(Source.Y);
  if (sx <= 0 || sy <= 0 || ox <= 0 || oy <= 0) return {1, 1};
  float x = sx / ox, y = sy / oy;
  if (Mode == 1) return {std::min(x, y), std::min(x, y)};
  if (Mode == 2) return {std::max(x, y), std::max(x, y)};
  return {x, y};
}

// Divides without a check, so the caller must pass factors other than 0.
TFloatRect UnscaleFloatRect(const TFloatRect& Rect, float ScaleX, float ScaleY) {
  return {float(Rect.Left) / ScaleX, float(Rect.Top) / ScaleY, float(Rect.Right) / ScaleX,
          float(Rect.Bottom) / ScaleY};
}

// Turns about the origin, so to turn about another centre subtract it first and add it afterwards.
// (10, 0) by 90 degrees gives about (0, 10), which is clockwise where Y points down.
TFloatPoint RotatePoint(TFloatPoint Point, float Angle) {
  double a = double(Angle) * M_PI / 180.0;
  float c = float(std::cos(a)), s = float(std::sin(a));
  float x = float(Point.X), y = float(Point.Y);
  return {x * c - y * s, x * s + y * c};
}

// The angle at Vertex in degrees, over the full turn, so the order of the points matters. Around
// (0, 0), P1 (0, 1) and P2 (1, 0) give 90; swapped, they give 270.
float AngleOf(TFloatPoint P1, TFloatPoint Vertex, TFloatPoint P2) {
  double d1x = double(float(P1.X) - float(Vertex.X)), d1y = double(float(P1.Y) - float(Vertex.Y));
  double d2x = double(float(P2.X) - float(Vertex.X)), d2y = double(float(P2.Y) - float(Vertex.Y));
  double div = std::sqrt((d1x * d1x + d1y * d1y) * (d2x * d2x + d2y * d2y));
  // A point that coincides with Vertex has no direction; the divisor 1 then leads to a cosine of 0
  // and an answer of 90 instead of NaN.
  if (div == 0) div = 1;
  double c = (d1x * d2x + d1y * d2y) / div;
  // Rounding can push the cosine just past 1, where acos returns NaN. The snap also makes nearly
  // straight cases exactly 0 or 180 degrees.
  if (std::fabs(c) > 1 - 1e-12) c = c < 0 ? -1 : 1;
  double a = std::acos(c);
  if (d1y * d2x - d1x * d2y < 0) a = 2 * M_PI - a;
  return float(a * 180.0 / M_PI);
}

float NormalizeAngle(float Angle) {
  if (!std::isfinite(Angle)) return 0;
  float r = std::fmod(Angle, 360.0f);  // exact
  // fmod keeps the sign of its first argument, so -90 stays -90 and becomes 270 here.
  if (r < 0) r += 360.0f;
  if (r >= 360.0f || r == 0) r = 0;  // a tiny negative remainder rounds up to 360; no -0
  return r;
}

int PointSide(TFloatPoint P, TFloatPoint A, TFloatPoint B) {
  // In double: differences of singles are exact there and their products
  // nearly so, so a point beside a line is not rounded onto it.
  double v = (double(float(A.X)) - double(float(P.X))) * (double(float(B.Y)) - double(float(P.Y))) -
             (double(float(A.Y)) - double(float(P.Y))) * (double(float(B.X)) - double(float(P.X)));
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Q must lie on the same side of all three edges; either sign is accepted, so the corners may run
// in either direction. A point exactly on an edge gives 0 and counts as outside.
bool PointInTriangle(TFloatPoint A, TFloatPoint B, TFloatPoint C, TFloatPoint Q) {
  int a = PointSide(A, B, Q), b = PointSide(B, C, Q), c = PointSide(C, A, Q);
  return (a == 1 && b == 1 && c == 1) || (a == -1 && b == -1 && c == -1);
}

// Splits along the diagonal from A to C, so the corners must be passed in order around the
// outline.
bool PointInQuad(TFloatPoint A, TFloatPoint B, TFloatPoint C, TFloatPoint D, TFloatPoint Q) {
  return PointInTriangle(A, B, C, Q) || PointInTriangle(A, C, D, Q);
}

TFloatPoint ClampFloatPoint(TFloatPoint Point, float Min, float Max) {
  return {vx::ClampFloat(Min, float(Point.X), Max), vx::ClampFloat(Min, float(Point.Y), Max)};
}

TFloatRect ClampFloatRect(const TFloatRect& Rect, float Min, float Max) {
  return {vx::ClampFloat(Min, float(Rect.Left), Max), vx::ClampFloat(Min, float(Rect.Top), Max),
          vx::ClampFloat(Min, float(Rect.Right), Max), vx::ClampFloat(Min, float(Rect.Bottom), Max)};
}

// ---------------------------------------------------------- bitmap settings

void CopyResampler(vx::TBitmap32& Target, const vx::TBitmap32& Source) { Target.Resampler = Source.Resampler; }
void EnsureResampler(vx::TBitmap32& Bitmap, vx::TResamplerKind Kind) { Bitmap.Resampler = Kind; }
void ApplyResampler(vx::TBitmap32& Bitmap, vx::TResamplerKind Kind) { EnsureResampler(Bitmap, Kind); }
void CopyDrawMode(vx::TBitmap32& Target, const vx::TBitmap32& Source) {
  Target.DrawMode = Source.DrawMode;
  Target.CombineMode = Source.CombineMode;
}
void ApplyDrawMode(vx::TBitmap32& Bitmap, vx::TDrawMode Mode) { Bitmap.DrawMode = Mode; }
void ApplyDrawModeCombine(vx::TBitmap32& Bitmap, vx::TDrawMode Mode, vx::TCombineMode Combine) {
  Bitmap.DrawMode = Mode;
  Bitmap.CombineMode = Combine;
}

// -------------------------------------------------------------------- fonts

namespace {
// Sorted by EnumerateFonts. FontFamilyList hands out a reference to this very vector, so names and
// iterators taken from it do not survive a rebuild or FreeFontList.
std::vector<std::string> gFontList;
uint8_t gFontCharset = 0;
}  // namespace

const std::vector<std::string>& FontFamilyList() { return gFontList; }
uint8_t FontFamilyCharset() { return gFontCharset; }

void BuildFontList(uint8_t Charset) { EnumerateFonts(Charset); }

void FreeFontList() {
  // Swapping with a temporary releases the memory, which clear() would keep.
  std::vector<std::string>().swap(gFontList);
  gFontCharset = 0;
}

// Adds to the names already listed; call FreeFontList first for a fresh list. If fontconfig cannot
// be loaded, the old names stay but the charset is still recorded.
void EnumerateFonts(uint8_t Charset) {
  std::vector<std::string> list = gFontList;
  // A configuration of our own, released afterwards, so the list leaves no
  // fontconfig state behind.
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    // Charset 204 restricts the list to fonts that cover Russian; other values set no language
    // filter.
    if (Charset == 204) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ru"));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    FcFontSet* fs = FcFontList(config, pat, os);
    if (fs) {
      for (int i = 0; i < fs->nfont; ++i) {
        FcChar8* fmt = nullptr;
        FcChar8* fam = nullptr;
        if (FcPatternGetString(fs->fonts[i], FC_FONTFORMAT, 0, &fmt) != FcResultMatch || !fmt) continue;
        // Outline fonts in other formats, such as CFF, pass the pattern above and are dropped
        // here.
        if (std::strcmp(reinterpret_cast<const char*>(fmt), "TrueType") != 0) continue;
        if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch || !fam) continue;
        // The string belongs to the pattern and goes away with the font set, so it is copied.
        std::string name(reinterpret_cast<const char*>(fam));
        // At most 64 characters, cut on a character boundary.
        size_t pos = 0, count = 0;
        while (pos < name.size() && count < 64) {
          vx::DecodeUtf8(name, pos);
          ++count;
        }
        name.resize(pos);
        // Compared after the cut, so long names that share their first 64 characters become one
        // entry. Several styles of a family also collapse here.
        bool dup = false;
        for (const auto& f : list)
          if (vx::SameTextUtf8(f, name)) dup = true;
        if (!dup) list.push_back(name);
      }
      FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    FcConfigDestroy(config);
  }
  std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    int c = vx::CompareTextUtf8(a, b);
    // Names that compare equal as text fall back to byte order, which keeps the result independent
    // of the order fontconfig reports.
    return c != 0 ? c < 0 : a < b;
  });
  gFontList = std::move(list);
  gFontCharset = Charset;
}

// ------------------------------------------------------------ files, folders

bool FileExistsLib(const std::string& FileName) {
  struct stat st;
  // stat follows links, so a link to a file counts and a dangling one does not. Anything that is
  // not a folder passes, devices and pipes included.
  return !FileName.empty() && stat(NativePath(FileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExistsLib(const std::string& Path) {
  struct stat st;
  return !Path.empty() && stat(NativePath(Path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Keeps empty parts: "\a" gives "" and "a", and empty text gives one empty part, so callers may
// rely on parts[0].
std::vector<std::string> SplitBackslash(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = s.find('\\', start);
    parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool MakeFolder(const std::string& lib) {
  std::string n = NativePath(lib);
  if (n.empty()) return false;
  // EEXIST counts as success because another process may create the folder between the caller's
  // check and this call.
  return mkdir(n.c_str(), 0777) == 0 || errno == EEXIST;
}

bool CreateExclusive(const std::string& FileName) {
  // O_EXCL makes the existence test and the creation one step, so an existing file is neither
  // opened nor emptied.
  int fd = open(NativePath(FileName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

// Succeeds only if it created the file itself. It tries directly first and builds missing folders
// only when that fails; folders already made stay if a later step fails.
bool CreateFileWithFolders(const std::string& FileName) {
  if (FileName.empty()) return false;
  struct stat st;
  // lstat does not follow links, so even a dangling link counts as a name already taken.
  if (lstat(NativePath(FileName).c_str(), &st) == 0) return false;
  if (CreateExclusive(FileName)) return true;
  std::vector<std::string> parts = SplitBackslash(NormalizeSlashes(FileName));
  std::string folder;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    folder += parts[i] + "\\";
    // Drive parts and empty parts stay in the path being built but are not created themselves.
    if (parts[i].find(':') != std::string::npos || parts[i].empty()) continue;
    if (!FolderExistsLib(folder) && !MakeFolder(folder)) return false;
  }
  return CreateExclusive(FileName);
}

// An existing folder also gives false, so false alone does not mean the folder is missing.
bool CreateFolders(const std::string& Path) {
  if (Path.empty() || FolderExistsLib(Path)) return false;
  std::vector<std::string> parts = SplitBackslash(NormalizeSlashes(Path));
  // A leading backslash gives an empty first part, so folder starts as the root: "\a\b" grows from
  // "\" to "\a\" and "\a\b\".
  std::string folder = parts[0] + "\\";
  bool answer = true;
  if (!parts[0].empty() && !FolderExistsLib(folder)) answer = MakeFolder(folder);
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    folder += parts[i] + "\\";
    if (parts[i].find(':') != std::string::npos) continue;
    if (!FolderExistsLib(folder) && !MakeFolder(folder)) return false;
  }
  return answer;
}

namespace {

bool DeleteTreeNative(const std::string& dir, bool clear, bool stop, bool removeFolder) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  // Removing an entry needs write and search rights on the folder that holds it, not on the entry,
  // so only folders are changed.
  if (clear) chmod(dir.c_str(), st.st_mode | S_IRWXU);
  std::vector<std::string> names;
  // The names are collected before anything is deleted, so the folder is not modified while it is
  // being read. The list leaves out "." and "..", without which the recursion would climb or never
  // end.
  if (!ListFolderEntries(dir, names)) return false;
  bool result = true;
  for (const auto& n : names) {
    std::string p = dir + "/" + n;
    struct stat es;
    bool ok;
    if (lstat(p.c_str(), &es) == 0 && S_ISDIR(es.st_mode)) {
      // Subfolders are removed themselves in any case; removeFolder concerns only the folder the
      // caller named.
      ok = DeleteTreeNative(p, clear, stop, true);
    } else {
      ok = unlink(p.c_str()) == 0;  // a symbolic link goes, its target stays
    }
    result = ok;
    if (!ok && stop) break;
  }
  // rmdir takes only an empty folder, so it comes last and fails if anything is left.
  if (result && removeFolder) result = rmdir(dir.c_str()) == 0;
  return result;
}

}  // namespace

bool DeleteFolderTree(const std::string& Path, bool ClearAttributes, bool StopOnError, bool RemoveFolder) {
  // Trailing slashes go first: they would make lstat follow a link to its folder, and a root
  // written as several slashes must come down to "/" to be refused below.
  std::string n = NativePath(Path);
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  if (n.empty() || n == "/") return false;
  struct stat st;
  // Nothing to delete counts as success; a path that names a file or a link also returns true and
  // is left alone.
  if (lstat(n.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  return DeleteTreeNative(n, ClearAttributes, StopOnError, RemoveFolder);
}

bool WriteFileAtomic(const std::string& FileName, const std::string& Data) {
  std::string n = NativePath(FileName);
  size_t sep = n.rfind('/');
  // A file directly under the root or without a folder part needs no folder. The outcome of this
  // step is not looked at; the write's result alone decides the answer.
  if (sep != std::string::npos && sep > 0) vx::ForceDirectories(n.substr(0, sep));
  return vx::TryWriteFileBytes(n, Data).Ok();
}

// Names is emptied first, so it holds nothing from an earlier call when the folder cannot be
// opened. The sort is needed because readdir promises no order.
bool ListFolderEntries(const std::string& NativeFolder, std::vector<std::string>& Names) {
  Names.clear();
  DIR* d = opendir(NativeFolder.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    Names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(Names.begin(), Names.end(), vx::DirNameLess);
  return true;
}

bool ReadFileLimited(const std::string& FileName, size_t MaxBytes, std::string& Data) {
  vx::TResult<std::string> read = vx::TryReadFileBytes(NativePath(FileName), MaxBytes);
  // Data is overwritten whether or not the read succeeds, so callers must check the result before
  // using it.
  Data = std::move(read).Value();
  return read.Ok();
}

}  // namespace nox
