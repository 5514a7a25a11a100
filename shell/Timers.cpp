#include "shell/Timers.h"

namespace vx {

TCoalescingTimer::TCoalescingTimer(int intervalMs, QObject* parent) : TCoalescingTimer(intervalMs, {}, parent) {}

TCoalescingTimer::TCoalescingTimer(int intervalMs, std::function<void()> action, QObject* parent)
    : QObject(parent), action_(std::move(action)) {
  timer_.setSingleShot(true);
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &TCoalescingTimer::Fire);
}

void TCoalescingTimer::Flush() {
  if (!timer_.isActive()) return;
  timer_.stop();
  Fire();
}

void TCoalescingTimer::Fire() {
  // The action may restart the timer (a change made while handling the
  // last one); that starts a new pause.
  if (action_) action_();
  emit fired();
}

}  // namespace vx
