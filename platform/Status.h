// How an operation that can fail says so: it returns a TStatus (success, or
// a failure with its reason) or a TResult<T> (the value, or the failure).
// Both must be looked at: dropping one is a compile-time warning, so a reason
// that should reach the user cannot be lost by accident.  A caller that has
// nothing to do with a failure says so with `.Ignore()` and a comment why;
// set-up code that cannot go on without it calls `.ThrowIfFailed()`.
//
// The reason is the text the operation gives: the program's own words,
// shown as they stand or behind the caller's own sentence.  A failed write
// also keeps the file system's part of it (TWriteStatus), so a message can
// name the cause in the user's language.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vx {

// Why a write failed, in classes a message can name.
enum class TWriteError {
  None,
  InvalidName,     // empty, or holds a NUL
  NoFolder,        // the target's folder does not exist
  NoAccess,        // no permission for the folder or the file
  DiskFull,        // no space left, quota or file size limit
  IsFolder,        // the target is a folder
  NotRegularFile,  // a device, FIFO, socket or dangling link
  Other,
};

// The file system's part of a write.
struct TWriteStatus {
  TWriteError Kind = TWriteError::None;
  int Errno = 0;  // the system's error number, 0 when there is none
  bool Ok() const { return Kind == TWriteError::None; }
  // A short English reason ("No space left on device", "Not a regular file").
  std::string Reason() const;
};

class [[nodiscard]] TStatus {
 public:
  // Success.
  TStatus() = default;
  static TStatus Failure(std::string reason) { return TStatus(std::move(reason), {}); }
  // A write the file system refused: the reason and its class.
  static TStatus WriteFailure(std::string reason, TWriteStatus write) {
    return TStatus(std::move(reason), write);
  }

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  // Empty on success.
  const std::string& Reason() const { return reason_; }
  // The file system's part of a failed write; None for any other outcome.
  const TWriteStatus& Write() const { return write_; }
  // For the caller that has no use for the outcome.
  void Ignore() const {}
  // For set-up code (tools, benchmarks) that cannot go on without it:
  // throws std::runtime_error with the reason.
  void ThrowIfFailed() const {
    if (failed_) throw std::runtime_error(reason_);
  }

  bool operator==(const TStatus&) const = default;

 private:
  TStatus(std::string reason, TWriteStatus write) : failed_(true), reason_(std::move(reason)), write_(write) {}

  bool failed_ = false;
  std::string reason_;
  TWriteStatus write_;
};

// A value or the failure that left none.  On failure the value is T's own
// default (an empty string, an empty list).
template <class T>
class [[nodiscard]] TResult {
 public:
  TResult(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  // From a failure; a success without a value gives T's default.
  TResult(TStatus status) : status_(std::move(status)) {}  // NOLINT: a failure converts

  bool Ok() const { return status_.Ok(); }
  explicit operator bool() const { return status_.Ok(); }
  const std::string& Reason() const { return status_.Reason(); }
  const TStatus& Status() const { return status_; }

  T& Value() & { return value_; }
  const T& Value() const& { return value_; }
  T&& Value() && { return std::move(value_); }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
  TStatus status_;
};

}  // namespace vx
