// The engine's view of the main window (effects/MainWindowLink.h) as the
// shell provides it.
//
// On the GUI thread the link answers from the window's live state.  A
// thumbnail renderer thread installs its own copies of the photo and the
// preview width for its lifetime (TRendererThreadScope); on that thread the
// link answers from those copies, so no live object of the window is read
// across threads.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "effects/MainWindowLink.h"

namespace vx {

// What the link reads; each function is called on the GUI thread only.
struct TMainWindowLinkSource {
  std::function<const TBitmap32*()> Photo;           // OriginalBitmap
  std::function<const TBitmap32*()> NoCropPhoto;     // OriginalNoCropBitmap
  std::function<int()> PreviewWidth;                 // width of the preview control's bitmap
  std::function<IPresetGallery*()> Gallery;
  std::function<std::string()> ShownCategory;
  std::function<bool()> StopFlag;
  std::function<bool()> EditorFirstShow;
  std::function<int()> RotateAngle;
  std::function<TFloatRect()> EditorLocation;
  std::function<int()> EditorB, EditorC, EditorS;
};

class TShellMainWindowLink : public IMainWindowLink {
 public:
  TShellMainWindowLink(QObject* guiContext, TMainWindowLinkSource source);
  ~TShellMainWindowLink() override;

  // Installs this link as the engine's link (and removes it on destruction
  // when it is still the installed one).
  void Install();

  int PreviewWidth() const override;
  const TBitmap32* OriginalBitmap() const override;
  const TBitmap32* OriginalNoCropBitmap() const override;
  bool EditorFirstShow() const override;
  int RotateAngle() const override;
  TFloatRect EditorLocation() const override;
  int EditorB() const override;
  int EditorC() const override;
  int EditorS() const override;
  IPresetGallery* Gallery() override;
  std::string ShownCategory() const override;
  bool StopFlag() const override;
  // Off the GUI thread: runs fn there and waits (a blocking queued call).
  void Synchronize(const std::function<void()>& fn) override;
  void ProcessMessages() override;

 private:
  bool OnGuiThread() const;
  QObject* gui_;
  TMainWindowLinkSource src_;
};

// While alive, the link answers on the current (renderer) thread with this
// photo (may be empty) and preview width.  The photo must outlive the scope.
class TRendererThreadScope {
 public:
  TRendererThreadScope(const TBitmap32* photo, int previewWidth);
  ~TRendererThreadScope();
  TRendererThreadScope(const TRendererThreadScope&) = delete;
  TRendererThreadScope& operator=(const TRendererThreadScope&) = delete;

 private:
  const TBitmap32* oldPhoto_;
  int oldWidth_;
  bool oldActive_;
};

// Whether the current thread runs under a TRendererThreadScope.
bool InRendererThread();

}  // namespace vx
