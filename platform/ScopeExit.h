// TScopeExit: runs a step when the scope ends, however it ends (an
// exception passing included).  For cleanup that cannot fail: resetting a
// flag, restoring a cursor.
#pragma once

#include <utility>

namespace vx {

template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F step) : step_(std::move(step)) {}
  ~TScopeExit() { step_(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F step_;
};

}  // namespace vx
