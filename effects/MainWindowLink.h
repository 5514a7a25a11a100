// What the engine reads of the main window, behind one small interface.
//
// The Qt shell implements IMainWindowLink for its main window and installs it
// with SetMainWindowLink at start-up; tests install fakes (see
// tests/effects/support/FakeMainWindow.h).  Every query has a neutral
// default, so an implementation overrides only what it has.  A missing link,
// or a preview width of 0, means pixel lengths are not scaled.
//
// Threads: the thumbnail renderer reads OriginalBitmap and PreviewWidth from
// its own thread while it renders; the shell must not change or free the
// photo while a renderer runs (it raises the stop flag and waits first).  All
// gallery calls are made only inside Synchronize.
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

// The installed link, or nullptr.  Not owned.
IMainWindowLink* MainWindowLink();
void SetMainWindowLink(IMainWindowLink* link);

// The link's preview width, 0 without a link.
int LinkPreviewWidth();

}  // namespace vx
