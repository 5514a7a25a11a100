// What the engine reads of the main window, behind one small interface.
//
// The Qt shell implements IMainWindowLink for its main window and installs it
// with SetMainWindowLink at start-up; tests install fakes (see
// tests/effects/support/FakeMainWindow.h).  Every query has a neutral
// default, so an implementation overrides only what it has.  A missing link,
// or a preview width of 0, means pixel lengths are not scaled.
//
// Threads: the thumbnail renderer renders under a TScopedThreadLink holding
// a TPhotoSnapshotLink, so it reads its own copies of the photo and the
// preview width, never the live ones.  All gallery calls are made only
// inside Synchronize.
#pragma once

#include <functional>
#include <string>

#include "platform/Bitmap32.h"
#include "platform/Geometry.h"

namespace vx {

// The preset gallery of the main window with its thumbnail list: item i
// shows thumbnail i.  Item state (its integer tag): 0 waiting, 1 in progress,
// 2 done.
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

class IMainWindowLink {
 public:
  virtual ~IMainWindowLink() = default;

  // Width of the preview control's bitmap: pixel lengths of effect
  // parameters refer to it.  0: no scaling.
  virtual int PreviewWidth() const { return 0; }
  // The photo at full size as loaded (OriginalBitmap); nullptr when none.
  virtual const TBitmap32* OriginalBitmap() const { return nullptr; }
  // The uncropped photo at preview size (OriginalNoCropBitmap).
  virtual const TBitmap32* OriginalNoCropBitmap() const { return nullptr; }

  // The crop and correction editor: never applied, rotation (0, 90, 180,
  // 270), crop rectangle in pixels of the turned uncropped preview-size
  // photo, brightness, contrast, saturation.
  virtual bool EditorFirstShow() const { return true; }
  virtual int RotateAngle() const { return 0; }
  virtual TFloatRect EditorLocation() const { return {}; }
  virtual int EditorB() const { return 0; }
  virtual int EditorC() const { return 0; }
  virtual int EditorS() const { return 0; }

  // The thumbnail renderer's view of the main window.
  virtual IPresetGallery* Gallery() { return nullptr; }
  // Caption of the category button: the category shown in the gallery.
  virtual std::string ShownCategory() const { return {}; }
  // The renderer's stop flag (BreackPreviewUpdater).
  virtual bool StopFlag() const { return false; }
  // Runs fn on the GUI thread and waits for it; the default runs it inline.
  virtual void Synchronize(const std::function<void()>& fn) { fn(); }
  // Processes pending GUI events (called by the full-size render before each
  // effect so the window stays alive).
  virtual void ProcessMessages() {}
};

// The link in force on the calling thread: the one set for this thread by a
// TScopedThreadLink, else the installed one; nullptr when none.  Not owned.
IMainWindowLink* MainWindowLink();
void SetMainWindowLink(IMainWindowLink* link);

// Sets a link for the calling thread alone for the length of a scope (the
// previous thread link comes back afterwards).  A worker that renders with
// its own stack uses it so that everything the engine reads of the main
// window on that thread comes from the worker's own copies.
class TScopedThreadLink {
 public:
  explicit TScopedThreadLink(IMainWindowLink* link);
  ~TScopedThreadLink();
  TScopedThreadLink(const TScopedThreadLink&) = delete;
  TScopedThreadLink& operator=(const TScopedThreadLink&) = delete;

 private:
  IMainWindowLink* previous_;
};

// A link for a worker thread: the photo and the preview width are its own
// copies, taken when it is made (make it on the GUI thread, inside
// Synchronize), so that the worker never reads the live photo.  The uncropped
// preview-size photo is not offered; everything else (editor values, gallery,
// stop flag, Synchronize, ProcessMessages) is forwarded to `forward`, which
// may be nullptr for the neutral defaults.
class TPhotoSnapshotLink : public IMainWindowLink {
 public:
  TPhotoSnapshotLink(const TBitmap32* photo, int previewWidth, IMainWindowLink* forward);
  // Copies of forward's photo and preview width.
  explicit TPhotoSnapshotLink(IMainWindowLink* forward);

  int PreviewWidth() const override { return previewWidth_; }
  const TBitmap32* OriginalBitmap() const override { return hasPhoto_ ? &photo_ : nullptr; }
  const TBitmap32* OriginalNoCropBitmap() const override { return nullptr; }
  bool EditorFirstShow() const override { return forward_ ? forward_->EditorFirstShow() : true; }
  int RotateAngle() const override { return forward_ ? forward_->RotateAngle() : 0; }
  TFloatRect EditorLocation() const override { return forward_ ? forward_->EditorLocation() : TFloatRect{}; }
  int EditorB() const override { return forward_ ? forward_->EditorB() : 0; }
  int EditorC() const override { return forward_ ? forward_->EditorC() : 0; }
  int EditorS() const override { return forward_ ? forward_->EditorS() : 0; }
  IPresetGallery* Gallery() override { return forward_ ? forward_->Gallery() : nullptr; }
  std::string ShownCategory() const override { return forward_ ? forward_->ShownCategory() : std::string(); }
  bool StopFlag() const override { return forward_ ? forward_->StopFlag() : false; }
  void Synchronize(const std::function<void()>& fn) override {
    if (forward_)
      forward_->Synchronize(fn);
    else
      fn();
  }
  void ProcessMessages() override {
    if (forward_) forward_->ProcessMessages();
  }

 private:
  TBitmap32 photo_;
  bool hasPhoto_ = false;
  int previewWidth_ = 0;
  IMainWindowLink* forward_ = nullptr;
};

// The link's preview width, 0 without a link.
int LinkPreviewWidth();

}  // namespace vx
