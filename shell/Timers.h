// One-shot timers that coalesce rapid changes: every Restart begins the
// pause anew, and the action runs once when the pause passes without
// another change.  The pauses the forms use are named below.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace vx {

namespace delay {
inline constexpr int kEffectParamsMs = 500;    // effect parameters: re-render
inline constexpr int kImageSettingsMs = 400;   // image settings
inline constexpr int kTextSettingsMs = 150;    // text settings: the text layer is redrawn
inline constexpr int kStrengthMs = 300;        // overall strength: redraw only
inline constexpr int kKeywordSearchMs = 200;   // keyword search
inline constexpr int kStartupDialogsMs = 1000; // news and update check after start-up
inline constexpr int kWelcomeMs = 1000;        // first-run welcome page of the start screen
}  // namespace delay

class TCoalescingTimer : public QObject {
  Q_OBJECT
 public:
  explicit TCoalescingTimer(int intervalMs, QObject* parent = nullptr);
  TCoalescingTimer(int intervalMs, std::function<void()> action, QObject* parent = nullptr);

  void SetInterval(int ms) { timer_.setInterval(ms); }
  int Interval() const { return timer_.interval(); }
  void SetAction(std::function<void()> action) { action_ = std::move(action); }

  // (Re)starts the pause.
  void Restart() { timer_.start(); }
  // Cancels a pending run.
  void Stop() { timer_.stop(); }
  bool IsPending() const { return timer_.isActive(); }
  // Runs a pending action now (nothing when none is pending).
  void Flush();

 signals:
  void fired();

 private:
  void Fire();

  QTimer timer_;
  std::function<void()> action_;
};

}  // namespace vx
