// TPreviewRenderer: the thread that renders the main window's preview, so
// the window keeps answering while a heavy stack renders.
//
// The window hands each render over whole (Request): a copy of the preview
// source and a copy of the effect stack, both made on the GUI thread, so the
// thread never reads the document while the window edits it.  Each request
// has a generation: a new one raises the cancel flag of the render under way
// (the engine stops between two effects) and replaces one still waiting, and
// only the newest finished render is delivered.  A superseded or cancelled
// render is never shown, so the preview holds either the whole earlier image
// or the whole new one.
//
// The finished render arrives on the GUI thread through a queued signal and
// is handed to OnResult with the stack that made it: that stack holds the
// kept render (the effects-only image), which the window takes into its own
// stack (TEffectsManager::SwapRenderWith) so a strength change only redraws.
// After OnResult the stack goes back to the renderer and, with its working
// bitmaps, serves a later request.
//
// WaitIdle delivers the newest render at once (for code that must see the
// finished preview, and for tests); Stop cancels, ends the thread and
// delivers nothing more.  The thread never waits for the GUI thread, so
// neither can deadlock.
#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "effects/EffectsManager.h"
#include "effects/RenderContext.h"
#include "platform/Bitmap32.h"

namespace vx {

// One finished render, as OnResult receives it.
struct TPreviewResult {
  uint64_t Generation = 0;
  // The source with the stack rendered over it (OnPaint's result).
  TBitmap32 Image;
  // The copy of the stack that rendered it, holding the kept render; its
  // strength and frame are those the image was drawn with.
  std::unique_ptr<TEffectsManager> Stack;
  // What the render could not do.
  TRenderStatus Status;
  // An exception that left the render; the image is then the plain source.
  std::exception_ptr Error;
};

class TPreviewRenderer : public QThread {
  Q_OBJECT
 public:
  // Starts the thread.  Created on the GUI thread, which then is the
  // thread of every call below and of OnResult.
  explicit TPreviewRenderer(QObject* parent = nullptr);
  ~TPreviewRenderer() override;

  // A render of `stack` over `source` with pixel lengths for `previewWidth`;
  // the render under way is cancelled.  Returns the request's generation.
  uint64_t Request(TBitmap32 source, const TEffectsManager& stack, int previewWidth);
  // A request not yet delivered.
  bool Pending() const { return requested_ != delivered_; }
  uint64_t RequestedGeneration() const { return requested_; }
  uint64_t DeliveredGeneration() const { return delivered_; }
  // Waits for the newest request's render and delivers it before it
  // returns; nothing when none is pending.
  void WaitIdle();
  // Cancels the render under way and the waiting one, ends the thread; no
  // result is delivered after it.  Also run by the destructor.
  void Stop();

  // The newest finished render (GUI thread).  The result's stack goes back
  // to the renderer when it returns, unless OnResult moved it out.
  std::function<void(TPreviewResult&)> OnResult;

  // Tests: run on the render thread before each render starts and after it
  // ended (with whether its cancel flag was raised).
  std::function<void(uint64_t generation)> BeforeRenderForTesting;
  std::function<void(uint64_t generation, bool cancelled)> AfterRenderForTesting;

 signals:
  void ResultReady();

 protected:
  void run() override;

 private:
  struct TJob {
    uint64_t Generation = 0;
    std::shared_ptr<std::atomic<bool>> Cancel;
    TBitmap32 Source;
    std::unique_ptr<TEffectsManager> Stack;
    int PreviewWidth = 0;
  };
  // GUI thread: takes the finished render and hands it to OnResult when it
  // is the newest.
  void Deliver();
  // A stack for the next job: a spare one or a new one.  Under m_.
  std::unique_ptr<TEffectsManager> TakeSpareLocked();
  void RecycleLocked(std::unique_ptr<TEffectsManager> stack);

  std::mutex m_;
  std::condition_variable cv_;
  std::optional<TJob> waiting_;             // the newest request, not yet taken
  std::shared_ptr<std::atomic<bool>> running_;  // cancel flag of the render under way
  std::optional<TPreviewResult> finished_;  // the last finished render, not yet delivered
  std::vector<std::unique_ptr<TEffectsManager>> spare_;
  bool stop_ = false;
  // GUI thread only.
  uint64_t requested_ = 0;
  uint64_t delivered_ = 0;
};

// Keeps a stack's kept render aside while another render of that stack
// runs (the final image at full size, a user preset's picture), and puts it
// back after: strength redraws of the preview go on drawing the preview's
// render.
class TKeptRenderScope {
 public:
  explicit TKeptRenderScope(TEffectsManager& stack) : stack_(stack) { stack_.SwapRenderWith(aside_); }
  ~TKeptRenderScope() { stack_.SwapRenderWith(aside_); }
  TKeptRenderScope(const TKeptRenderScope&) = delete;
  TKeptRenderScope& operator=(const TKeptRenderScope&) = delete;

 private:
  TEffectsManager& stack_;
  TEffectsManager aside_;
};

}  // namespace vx
