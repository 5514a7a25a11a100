// Program utilities shared by the engine and the shell: supported photo
// files, the program and per-user data folders, texture paths stored in
// presets, the private fonts of Data/Fonts and the mirroring of a bitmap.
//
// Folder paths end with '/'.  Paths taken from data files may hold
// backslashes (written on Windows); they are turned into '/' here.
#pragma once

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap32.h"

namespace vx {

// --- photo files ------------------------------------------------------------

// The photo extensions the program opens, in the order of its file dialog.
inline constexpr std::array<const char*, 19> kSupportedImageExtensions = {
    "tif", "gif", "jpg", "pcx", "bmp", "ico", "cur", "png", "dcm", "wmf",
    "emf", "tga", "pxm", "wbmp", "jp2", "j2k", "dcx", "crw", "psd"};

// The further extensions of the file dialog's format families ("*.jpeg"
// among the JPEG pictures, "*.ppm" among the portable any-maps, ...): the
// readers tell the format from the content, so these open as well.
inline constexpr std::array<const char*, 22> kFurtherImageExtensions = {
    "tiff", "fax", "g3n", "g3f", "xif", "jpeg", "jpe", "jif", "dib", "rle", "dic",
    "dicom", "targa", "vda", "icb", "vst", "pix", "ppm", "pgm", "pbm", "jpc", "j2c"};

// True when the extension of the path's last component is one of the
// supported or further extensions, compared without regard to case.
bool IsSupportedImageFile(std::string_view path);

// --- folders -----------------------------------------------------------------

// The folder of the running program (of /proc/self/exe), with a trailing
// '/'.  Shipped data (Data/, Resources/) lie below it.
std::string ProgramDir();
// Tests point the program folder elsewhere; an empty path restores the real
// one.
void SetProgramDirForTesting(const std::string& dir);

// A shipped file or folder below the program folder, given relative to it
// with '/' or '\' ("Data\Textures\All\", or a line of Favorites.dat after
// "Data\Presets"): the path under ProgramDir(), its names matched without
// regard to case (ResolveCaseInsensitive).  A relative path with a ".."
// component or a NUL byte would leave the folder and gives the empty path.
std::string ProgramPath(std::string_view relative);

class TUserDataDirError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-user data folder: $XDG_DATA_HOME (else $HOME/.local/share), then
// "Zor Software/Glimmora/", created with its parents when missing.  Throws
// TUserDataDirError ("Ошибка при получении пути к папке \"Application Data\"")
// when neither variable gives a folder; gives the empty path when the folder
// cannot be created (callers then have no per-user folder).
std::string GetUserDataDir();

// --- texture paths in presets -----------------------------------------------

// A texture path stored in a preset moved into this program's own folder:
// the text after the first occurrence of `marker` (a folder relative to the
// program folder ending with a separator, such as "Data\Textures\Toning\"),
// appended to ProgramDir() and the marker.  Stored path and marker may use
// either separator; the result uses '/', doubled separators collapsed, and
// is resolved without regard to the case of its names.
// Empty result ("no file") for: an empty stored path, a stored path without
// the marker (case-sensitive), nothing after the marker, a ".." component
// after it, or a NUL byte.
std::string RebuildTexturePath(std::string_view stored, std::string_view marker);

// --- private fonts --------------------------------------------------------------

struct TPrivateFont {
  const char* File;
  const char* Family;
};
// The fonts the program ships, by file name.
inline constexpr std::array<TPrivateFont, 10> kPrivateFonts = {{
    {"Font_1.ttf", "Open Sans"},
    {"Font_2.ttf", "Open Sans Semibold"},
    {"Font_3.ttf", "Open Sans Light"},
    {"Font_4.ttf", "Open Sans Bold"},
    {"RobotoCondensed-Regular.ttf", "Roboto Condensed"},
    {"RobotoCondensed-Bold.ttf", "Roboto Condensed Bold"},
    {"RobotoCondensed-Light.ttf", "Roboto Condensed Light"},
    {"Roboto-Bold.ttf", "Roboto Bold"},
    {"Roboto-Light.ttf", "Roboto Light"},
    {"Roboto-Medium.ttf", "Roboto Medium"},
}};

// The family of the table entry whose file name equals the path's file name
// exactly (case-sensitive); "none" when there is none.
std::string FontFamilyOfFile(std::string_view path);

// Whether the system's font list (fontconfig, private fonts included) holds
// the family, compared without regard to case.
bool IsFontInstalled(std::string_view family);

// true: loads the *.ttf, then *.otf files of ProgramDir() + "Data/Fonts/" as
// private fonts of this process (fontconfig application fonts, which Qt's
// font database sees when it is created afterwards), skipping those whose
// table family is installed already.  false: releases them again.  Errors are
// swallowed.  Returns the number of fonts loaded (true) or released (false).
// The shell calls it with true before its font database is first used and
// with false at the end.
int LoadPrivateFonts(bool load);
// Full paths of the fonts loaded by LoadPrivateFonts(true).
std::vector<std::string> LoadedPrivateFonts();
// Called after every load and release so that the shell can refresh its font
// lists; empty by default.
void SetFontListRefreshHook(std::function<void()> hook);

// --- bitmaps ---------------------------------------------------------------------

// Mirrors the part of the bitmap inside its clip rectangle in place:
// horizontally (each row's pixels reversed between the clip rectangle's left
// and right edges), vertically (the rows between its top and bottom edges in
// reverse order), or both.  Pixels outside the clip rectangle are untouched.
void FlipBitmap32(TBitmap32& bitmap, bool horizontal, bool vertical);

}  // namespace vx
