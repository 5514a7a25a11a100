// TUpdaterCurrPresetPage: the thread that renders the thumbnails of the
// preset gallery's shown category, one item after the other, with its own
// effect stack and its own copy of the photo.
//
// Everything it exchanges with the gallery goes through synchronised steps
// that run on the GUI thread (TSyncCaller): the item count; before each
// item the stop flag and the shown category; the item's state and preset
// file; the state "in progress"; the finished thumbnail.  Stop() closes the
// caller first: a step that is waiting or comes later fails at once and the
// thread ends at its next step, so waiting for its end can never deadlock.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "effects/EffectsManager.h"
#include "effects/RenderContext.h"
#include "platform/Bitmap32.h"

namespace vx {

// The preset gallery with its thumbnail list as the renderer and the
// category fill see it: item i shows thumbnail i.  Item state (its integer
// tag): 0 waiting, 1 in progress, 2 done.
class IPresetGallery {
 public:
  virtual ~IPresetGallery() = default;

  // Clears the items and the thumbnail list and sets the thumbnail size.
  virtual void ClearItems(int thumbWidth, int thumbHeight) = 0;
  // Appends an item with that preset file, state 0, empty caption, showing
  // `thumbnail`.
  virtual void AddItem(const std::string& fileName, const TBitmap32& thumbnail) = 0;
  virtual int ItemCount() const = 0;
  virtual int ItemState(int index) const = 0;
  virtual void SetItemState(int index, int state) = 0;
  virtual std::string ItemFileName(int index) const = 0;
  // Replaces thumbnail `index`.
  virtual void SetThumbnail(int index, const TBitmap32& thumbnail) = 0;
  virtual void SelectItem(int /*index*/) {}
  // Locks (true) and unlocks (false) the gallery window's painting.
  virtual void LockPainting(bool /*locked*/) {}
  virtual void Invalidate() {}
};

// Runs functions on its own (GUI) thread on behalf of other threads.
class TSyncCaller : public QObject {
  Q_OBJECT
 public:
  explicit TSyncCaller(QObject* parent = nullptr);
  ~TSyncCaller() override;

  // From a worker: runs fn on this object's thread and waits.  False when
  // the caller is closed (before or while waiting) or fn raised; fn then may
  // not have run.  On the object's own thread fn runs inline.
  bool Call(const std::function<void()>& fn);
  // GUI thread: refuse every further call and fail the pending ones.
  void Close();
  bool IsClosed() const;
  // GUI thread: runs the pending calls now.
  void Drain();

 private:
  struct TJob {
    std::function<void()> Fn;
    bool Finished = false;
    bool Ok = false;
  };
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<TJob>> pending_;
  bool closed_ = false;
};

// The gallery side the renderer talks to; every function is called on the
// GUI thread inside a synchronised step.
struct TRendererGalleryAccess {
  std::function<IPresetGallery*()> Gallery;
  std::function<std::string()> ShownCategory;  // caption of the category button
  std::function<bool()> StopFlag;              // BreackPreviewUpdater
  // What one item's render could not do, handed over with its thumbnail.
  std::function<void(const TRenderStatus&)> ReportFailures;
};

// The thumbnail picture of one render: a kThumbWidth x kThumbHeight bitmap
// cleared to opaque 1E1E1E with the render reduced (aspect kept) and drawn
// centred.  `render` is reduced in place.
TBitmap32 MakeGalleryThumbnail(TBitmap32& render);
// The picture of an item whose thumbnail is still to come: the same ground
// with the photo (when there is one) reduced and drawn centred, opaque.
TBitmap32 MakeGalleryPlaceholder(const TBitmap32* photo);

class TUpdaterCurrPresetPage : public QThread {
  Q_OBJECT
 public:
  // The thread renders from its own snapshot of the photo (never changed
  // after it is handed over; the window replaces its photo by a new object)
  // and its own copy of the preview width.  Created on the GUI thread.
  TUpdaterCurrPresetPage(TRendererGalleryAccess access, std::shared_ptr<const TBitmap32> photo, int previewWidth,
                         QObject* parent = nullptr);
  ~TUpdaterCurrPresetPage() override;

  std::string CategoryStartName;  // set by the creator before start()
  int W = -1, H = -1;              // size for GetPreview; -1: 160 x 160

  // GUI thread: closes the synchronised steps, cancels the render under way
  // and waits for the end.
  void Stop();
  TSyncCaller& Caller() { return caller_; }

  // Read after the thread ended.
  int ImageCount() const { return imageCount_; }
  int RenderedCount() const { return rendered_.load(); }

  // Tests: called on the renderer thread after each item's render, before
  // it is published.
  std::function<void(int index)> AfterRenderForTesting;

 protected:
  void run() override;

 private:
  TRendererGalleryAccess access_;
  std::shared_ptr<const TBitmap32> photo_;
  int previewWidth_;
  std::atomic<bool> cancel_{false};
  TSyncCaller caller_;
  std::unique_ptr<TEffectsManager> effects_;
  TBitmap32 previewImg_;
  TBitmap32 reducedPhoto_;  // the photo reduced for GetPreview, made by the first item rendered
  int imageCount_ = 0;
  std::atomic<int> rendered_{0};
};

}  // namespace vx
