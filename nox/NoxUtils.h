// Free routines of the vector library: number text, paths, float geometry,
// the font family list, files and folders.
//
// Paths inside the library (documents, root lists, container names) use
// "\" as separator.  They become native paths only at the file-system edge
// (NativePath); nothing else in the library looks at "/" or "\" on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nox/NoxTypes.h"
#include "platform/Bitmap32.h"

namespace nox {

// ---------------------------------------------------------------- numbers

// The decimal separator the library reads and writes reals with (the
// desktop's locale setting in the original program); "." unless set.
char NoxDecimalSeparator();
void SetNoxDecimalSeparator(char c);

// Every "." or "," becomes the pinned separator, then the text is read as a
// real (blanks around it allowed, no thousands separators); Default when it
// cannot be read or does not fit a single-precision value.
float ParseFloat(const std::string& Text, float Default);
// A real printed in general format with 15 significant digits, trailing
// zeros dropped, with the pinned separator; exponent form ("1E20", "1E-6")
// when more than 15 digits stand before the point or the value is below
// 0.00001.  Single-precision values are widened exactly (0.7f prints as
// 0.699999988079071).
std::string FloatToText(double Value);
// Decimal, or hexadecimal after "$" or "0x"; blanks around allowed.  False
// for anything else or a value outside 64 bits.
bool ParseInt64(const std::string& Text, int64_t& Value);
// The same, telling whether the text was hexadecimal.
bool ParseInt64(const std::string& Text, int64_t& Value, bool& Hex);
// Integer text (0 false, else true) or true / false in any letter case.
bool ReadBool(const std::string& Text, bool Default);

// ------------------------------------------------------------------ paths

std::string NormalizeSlashes(const std::string& Path);
std::string IncludeBackslash(const std::string& Path);
std::string ExtractFolderNoDrive(const std::string& Path);
std::string ExtractFileTitle(const std::string& Path);
// The part after the last "\" or "/".
std::string ExtractFileNamePart(const std::string& Path);
// The extension with its dot (".png"), empty when none.
std::string ExtractFileExtPart(const std::string& Path);
// True when a component between separators is "..".
bool HasParentRef(const std::string& Path);
// The library path as the file system takes it ("\" turned into "/").
std::string NativePath(const std::string& Path);
// A native path in the library's form ("/" turned into "\").
std::string LibraryPath(const std::string& NativePath);
// The folder of the running program, with a trailing "\".
std::string ProgramFolder();

// --------------------------------------------------------------- geometry

TFloatPoint FitProportional(TFloatPoint Size, TFloatPoint Shape, uint8_t Mode);
TFloatPoint ScaleFactors(TFloatPoint Size, TFloatPoint Source, uint8_t Mode);
TFloatRect UnscaleFloatRect(const TFloatRect& Rect, float ScaleX, float ScaleY);
TFloatPoint RotatePoint(TFloatPoint Point, float Angle);
float AngleOf(TFloatPoint P1, TFloatPoint Vertex, TFloatPoint P2);
// Any angle into [0, 360); NaN and infinities give 0.
float NormalizeAngle(float Angle);
int PointSide(TFloatPoint P, TFloatPoint A, TFloatPoint B);
bool PointInTriangle(TFloatPoint A, TFloatPoint B, TFloatPoint C, TFloatPoint Q);
bool PointInQuad(TFloatPoint A, TFloatPoint B, TFloatPoint C, TFloatPoint D, TFloatPoint Q);

// Each coordinate clamped into Min..Max (ClampFloat).
TFloatPoint ClampFloatPoint(TFloatPoint Point, float Min, float Max);
TFloatRect ClampFloatRect(const TFloatRect& Rect, float Min, float Max);

// ------------------------------------------------------- bitmap settings

void CopyResampler(vx::TBitmap32& Target, const vx::TBitmap32& Source);
void EnsureResampler(vx::TBitmap32& Bitmap, vx::TResamplerKind Kind);
// EnsureResampler; our resamplers carry no pixel access mode and the kernel
// kind (rkKernel) is itself the kernel choice, so nothing more is set.
void ApplyResampler(vx::TBitmap32& Bitmap, vx::TResamplerKind Kind);
void CopyDrawMode(vx::TBitmap32& Target, const vx::TBitmap32& Source);
void ApplyDrawMode(vx::TBitmap32& Bitmap, vx::TDrawMode Mode);
void ApplyDrawModeCombine(vx::TBitmap32& Bitmap, vx::TDrawMode Mode, vx::TCombineMode Combine);

// ------------------------------------------------------------------ fonts

// The sorted list of scalable font families (each once, compared without
// regard to letter case), filled by BuildFontList.
const std::vector<std::string>& FontFamilyList();
uint8_t FontFamilyCharset();
// Adds to the list, from fontconfig, the TrueType families that cover the
// character set (204: Cyrillic; others: any), each at most 64 characters
// and each once (compared without regard to letter case); stores Charset
// as the list's character set and sorts the list.
void EnumerateFonts(uint8_t Charset);
// Fills the list once at start-up (EnumerateFonts).
void BuildFontList(uint8_t Charset);
// Empties the list (the utilities' finalization).
void FreeFontList();

// ---------------------------------------------------------- files, folders

bool FileExistsLib(const std::string& FileName);
bool FolderExistsLib(const std::string& Path);
bool CreateFileWithFolders(const std::string& FileName);
bool CreateFolders(const std::string& Path);
// Deletes the entries of a folder (symbolic links themselves, never what
// they point at) and, with RemoveFolder, the folder.  The file-system root
// and an empty path are refused (false).
bool DeleteFolderTree(const std::string& Path, bool ClearAttributes, bool StopOnError, bool RemoveFolder);
// Writes Data to FileName through a temporary file in the same folder that
// is renamed over the old file, so a failed write keeps the old one.
// Missing folders are created.
bool WriteFileAtomic(const std::string& FileName, const std::string& Data);
// Every entry of a folder (a native path) but "." and "..", hidden ones
// included, sorted as listings are (vx::DirNameLess); false when the folder
// cannot be opened.
bool ListFolderEntries(const std::string& NativeFolder, std::vector<std::string>& Names);
// Reads a whole file of at most MaxBytes; false when missing or larger.
bool ReadFileLimited(const std::string& FileName, size_t MaxBytes, std::string& Data);

}  // namespace nox
