// Where a test holds a render on another thread: the render calls Enter and
// waits there until the test opens the gate; the test can wait until a
// number of renders have come to it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace vx::testsupport {

class TRenderGate {
 public:
  void Enter() {
    std::unique_lock<std::mutex> lock(m_);
    ++entered_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void WaitEntered(int n) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return entered_ >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int entered_ = 0;
  bool open_ = false;
};

}  // namespace vx::testsupport
