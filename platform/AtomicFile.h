// Output files written whole or not at all.
//
// Every file the program writes (pictures, presets, data lists, library
// files) goes to a temporary file in the target's own folder, is flushed to
// the disk and only then renamed over the target.  A failed write (full
// disk, no permission, a crash half-way) therefore leaves the old file
// whole, and the temporary file, which we created ourselves, is the only
// thing ever removed.
//
// The target is checked first: a target that is a symbolic link is written
// through to the file it points at (the link stays); a folder, a device, a
// FIFO, a socket or a dangling link is refused without being touched, so a
// write never blocks on a FIFO and never replaces something that is not a
// plain file.  An existing file keeps its permission bits; one the user may
// not write is refused like the folder is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Status.h"

namespace vx {

// The class of a system error number.
TWriteError WriteErrorOf(int err);

// Checks that `path` may be written without creating anything: a valid
// name, an existing folder, a target that is absent or a plain file (through
// links) that we may write.
TWriteStatus CheckOutputPath(const std::string& path);

// One output file.  Open checks the target and creates the temporary file;
// Write appends bytes; Commit flushes, closes and renames.  Destroying an
// uncommitted file removes its temporary file and leaves the target alone.
class TAtomicFile {
 public:
  TAtomicFile() = default;
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open(const std::string& path);
  // The temporary file's descriptor and name while open (-1 / empty
  // otherwise), for writers that need a stream of their own.  Such a writer
  // must close its own stream before Commit.
  int Fd() const { return fd_; }
  const std::string& TempPath() const { return temp_; }
  bool Write(const void* data, size_t size);
  bool Commit();
  // Removes the temporary file; the target is untouched.
  void Abandon();

  const TWriteStatus& Status() const { return status_; }

 private:
  bool Fail(TWriteError kind, int err);

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  TWriteStatus status_;
};

// The whole content in one call.  A failure's reason is the file status's
// Reason(), and the status itself is its Write().
TStatus WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vx
