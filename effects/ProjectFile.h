// TProjectFile: the container of presets and of the effect XML.
//
// It holds one XML document (TSimploXML) and, on disk, this layout (integers
// little-endian):
//   zero or more embedded-file records:  int32 N, N UTF-16 units of the bare
//                                        file name, int64 S, S bytes
//   the XML record at offset P:          int32 L, L UTF-16 units of text
//   the trailer:                         int64 P
// The only validity test is that the located text begins with "<?xml"; any
// length or offset that does not fit the file gives "Invalid file header".
//
// Without a file (effect strings, history snapshots) only the document and
// the typed element accessors are used.  Typed readers compare key names
// ignoring the case of A to Z and take the first match; they never fail
// (a missing key or a text that does not convert gives the default).
// Writers append a new child every time (writing a key twice gives two).
// A nil parent means the document root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "effects/Convert.h"
#include "effects/Xml.h"

namespace vx {

// The message of every malformed or truncated container.
inline constexpr const char* kInvalidFileHeader = "Invalid file header";

// Raised when the container's own file cannot be created or written.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TProjectFileState { pfsClosed = 0, pfsOpen = 1 };

// Raised for a malformed container; what() is "Invalid file header".
class EInvalidFileHeader : public std::runtime_error {
 public:
  EInvalidFileHeader() : std::runtime_error(kInvalidFileHeader) {}
};

class TProjectFile {
 public:
  TProjectFile() = default;
  ~TProjectFile();
  TProjectFile(const TProjectFile&) = delete;
  TProjectFile& operator=(const TProjectFile&) = delete;

  // The owned document.
  TSimploXML XML;

  const std::string& FileName() const { return fileName_; }
  // A different name closes an open file first.
  void SetFileName(const std::string& name);
  TProjectFileState FileState() const { return state_; }

  // Read-only: opens FileName, locates the XML record through the trailer and
  // loads it; EInvalidFileHeader (file closed) when anything does not fit.
  // Otherwise creates (truncates) FileName for writing.  File-system errors
  // raise EStreamError naming the file.  Closes an open file first.
  void OpenFile(bool ReadOnly, int64_t OffsetFromEnd = 0);
  // When open for writing: writes the XML record at the current position and
  // the trailer.  Raises EStreamError when the write fails.
  void FlushXML();
  void CloseFile();

  // Element operations.
  TElementDocXML* AddElementXML(const std::string& ElementName, TElementDocXML* Root);
  TElementDocXML* GetElementXML(const std::string& ElementName, TElementDocXML* Root) const;
  TElementDocXML* GetRoot() const { return XML.Root(); }
  bool TagExists(TElementDocXML* ElementDocXML, const std::string& TagName) const;

  // First child named TagName ignoring the case of A..Z; nil parent = root.
  TElementDocXML* FindChildNoCase(TElementDocXML* ElementDocXML, const std::string& TagName) const;

  TElementDocXML* WriteString(TElementDocXML* ElementDocXML, const std::string& TagName, const std::string& TagValue);
  TElementDocXML* WriteInteger(TElementDocXML* ElementDocXML, const std::string& TagName, int64_t TagValue);
  TElementDocXML* WriteDouble(TElementDocXML* ElementDocXML, const std::string& TagName, double TagValue);
  TElementDocXML* WriteBoolean(TElementDocXML* ElementDocXML, const std::string& TagName, bool TagValue);
  TElementDocXML* WriteDateTime(TElementDocXML* ElementDocXML, const std::string& TagName, TDateTime TagValue);

  std::string ReadString(TElementDocXML* ElementDocXML, const std::string& TagName, const std::string& DefaultValue) const;
  int64_t ReadInteger(TElementDocXML* ElementDocXML, const std::string& TagName, int64_t DefaultValue) const;
  // A 32-bit convenience: the 64-bit value when it fits, else the default.
  int ReadInt32(TElementDocXML* ElementDocXML, const std::string& TagName, int DefaultValue) const;
  double ReadDouble(TElementDocXML* ElementDocXML, const std::string& TagName, double DefaultValue) const;
  bool ReadBoolean(TElementDocXML* ElementDocXML, const std::string& TagName, bool DefaultValue) const;
  TDateTime ReadDateTime(TElementDocXML* ElementDocXML, const std::string& TagName, TDateTime DefaultValue) const;

  // Outside files (textures, masks).  Nothing happens unless the container's
  // own file exists on disk, so an effect string never carries these keys.
  // A path under the program folder is stored relative to it ("\Data\...",
  // BeginPos -1); any other file is embedded into the stream.
  void WriteFile(TElementDocXML* ElementDocXML, const std::string& TagName, const std::string& FileName);
  // Resolves such a key: a relative path becomes a path under the program
  // folder (names matched without regard to case; ".." refused); an
  // embedded file is extracted into this process's private temporary folder
  // (a fresh sub-folder per new file, never over an existing file; the same
  // name and content extracted again reuses the earlier file) and its full
  // path returned.  A bad record, an empty file, or a stored name with a
  // folder part, "..", or no name at all, gives the default.
  std::string ReadFile(TElementDocXML* ElementDocXML, const std::string& TagName, const std::string& DefaultValue);

  // The private extraction folder of this process, "velvix-<pid>-XXXXXX"
  // in $TMPDIR or /tmp (created on first use, mode 0700, removed with its
  // content when the process ends, also on the signals of
  // InstallExtractFolderCleanup); "" when it cannot be created.  The program folder of WriteFile / ReadFile is
  // ProgramDir() of effects/AppUtils.h.
  static std::string ExtractFolder();

  // Bounds of what a container may hold.
  static constexpr int64_t kMaxXmlUnits = int64_t(32) << 20;       // UTF-16 units of the XML text
  static constexpr int64_t kMaxEmbeddedSize = int64_t(256) << 20;  // bytes of one embedded file

 private:
  int64_t StreamSize() const;

  std::string fileName_;
  TProjectFileState state_ = TProjectFileState::pfsClosed;
  std::FILE* stream_ = nullptr;
  bool writable_ = false;
};

// For the program and the tools, at start: SIGTERM, SIGINT and SIGHUP
// remove this process's extraction folder before they end it (handlers are
// installed only where the signal has its default action), and folders of
// the extraction pattern left behind by processes that no longer run are
// removed.
void InstallExtractFolderCleanup();
// Removes from `root` ($TMPDIR or /tmp when empty) every folder named
// "velvix-<pid>-XXXXXX" that belongs to this user and whose process no
// longer exists; links and other entries are left alone, and nothing is
// followed.  Returns the number of folders removed.
int RemoveStaleExtractFolders(const std::string& root = {});

}  // namespace vx
