// Small path and text helpers shared by every part of the system.
//
// Paths inside the system use '/' as the only separator; folder paths carry a
// trailing '/'.  Paths read from data files (presets, lists) may have been
// written on Windows with backslashes: pass them through ToSlashes first.
//
// Case rules:
//  - the *Ascii helpers fold A-Z only (file extensions, XML key names);
//  - the *Utf8 helpers follow the locale's rules of the desktop the program
//    was made for: A-Z, the Cyrillic block (А-Я, Ё and the other letters of
//    U+0400-U+045F, Ґ/ґ) and Latin-1 letters (À-Þ without ×); everything else
//    is left unchanged.  Malformed UTF-8 is carried through byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// --- paths -----------------------------------------------------------------

// Every backslash turned into '/'.
std::string ToSlashes(std::string_view path);

// The extension of the last path component with its dot ("photo.final.jpg"
// gives ".jpg"); empty when the last component has no dot.  A dot that begins
// the name (".hidden") is an extension, as on the desktop.
std::string ExtractFileExt(std::string_view path);
// The last component (everything after the last '/').
std::string ExtractFileName(std::string_view path);
// Everything up to and including the last '/'; empty when there is none.
std::string ExtractFilePath(std::string_view path);
// The last component without its extension: "a/photo.final.jpg" gives
// "photo.final".
std::string ExtractFileNameNoExt(std::string_view path);
// The path with the extension of its last component replaced by `ext`
// (which includes its dot, or is empty to remove the extension).
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// A '/' appended when missing; an empty path stays empty (so that a missing
// folder never turns into the file system root).
std::string IncludeTrailingSeparator(std::string_view path);
// Trailing '/' removed, except for the root "/" itself.
std::string ExcludeTrailingSeparator(std::string_view path);
// `base` with a trailing '/', then `name` without its leading '/'s.  An empty
// base gives `name` unchanged.
std::string JoinPath(std::string_view base, std::string_view name);

// True when one of the '/'-separated components is exactly "..".
bool HasParentComponent(std::string_view path);

// Creates the folder and every missing parent.  True when the folder exists
// afterwards (also when it existed already); false when the path is empty or
// names something that is not a folder.
bool ForceDirectories(const std::string& path);
// Existence tests; symbolic links are followed.
bool FileExists(const std::string& path);       // a regular file
bool DirectoryExists(const std::string& path);  // a folder

// --- text ------------------------------------------------------------------

// Delphi-style trimming: every byte <= ' ' (blanks, tabs, line breaks,
// control characters) removed at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Case folding of A-Z only.
std::string UpperCaseAscii(std::string_view s);
std::string LowerCaseAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, after folding A-Z to upper case.
int CompareTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view s, std::string_view prefix);
bool EndsWithTextAscii(std::string_view s, std::string_view suffix);

// Locale upper/lower casing of one code point and of UTF-8 text.
char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);
std::string UpperCaseUtf8(std::string_view s);
std::string LowerCaseUtf8(std::string_view s);
// Comparison of the upper-cased forms (byte order of UTF-8, which is code
// point order).
bool SameTextUtf8(std::string_view a, std::string_view b);
int CompareTextUtf8(std::string_view a, std::string_view b);

}  // namespace vx
