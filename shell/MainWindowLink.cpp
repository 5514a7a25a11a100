/*
 * Answers the engine's questions about the main window according to the calling thread. Under an
 * active scope the photo and preview width come from thread-local copies; the other queries call
 * the window's callbacks on the GUI thread and give a fixed fallback elsewhere. Synchronize
 * carries work from other threads to the window.
 */
#include "shell/MainWindowLink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vx {

namespace {
struct TThreadOverride {
  bool Active = false;
  const TBitmap32* Photo = nullptr;
  int PreviewWidth = 0;
};
thread_local TThreadOverride tOverride;
}  // namespace

// The previous values are saved first, so scopes can nest: when the inner one ends, the outer
// one's photo and width return. Scopes must end on the thread that opened them.
TRendererThreadScope::TRendererThreadScope(const TBitmap32* photo, int previewWidth)
    : oldPhoto_(tOverride.Photo), oldWidth_(tOverride.PreviewWidth), oldActive_(tOverride.Active) {
  tOverride.Active = true;
  tOverride.Photo = photo;
  tOverride.PreviewWidth = previewWidth;
}

TRendererThreadScope::~TRendererThreadScope() {
  tOverride.Active = oldActive_;
  tOverride.Photo = oldPhoto_;
  tOverride.PreviewWidth = oldWidth_;
}

bool InRendererThread() { return tOverride.Active; }

TShellMainWindowLink::TShellMainWindowLink(QObject* guiContext, TMainWindowLinkSource source)
    : gui_(guiContext), src_(std::move(source)) {}

TShellMainWindowLink::~TShellMainWindowLink() {
  if (MainWindowLink() == this) SetMainWindowLink(nullptr);
}

void TShellMainWindowLink::Install() { SetMainWindowLink(this); }

bool TShellMainWindowLink::OnGuiThread() const { return gui_ && QThread::currentThread() == gui_->thread(); }

// Off the GUI thread only the renderer's own copies are answered; anything
// else reads as "nothing" rather than touching the window.
int TShellMainWindowLink::PreviewWidth() const {
  if (tOverride.Active) return tOverride.PreviewWidth;
  if (!OnGuiThread() || !src_.PreviewWidth) return 0;
  return src_.PreviewWidth();
}

const TBitmap32* TShellMainWindowLink::OriginalBitmap() const {
  if (tOverride.Active) return tOverride.Photo;
  if (!OnGuiThread() || !src_.Photo) return nullptr;
  return src_.Photo();
}

const TBitmap32* TShellMainWindowLink::OriginalNoCropBitmap() const {
  // The scope holds no uncropped photo, so while one is active the answer is null, even on the GUI
  // thread.
  if (tOverride.Active || !OnGuiThread() || !src_.NoCropPhoto) return nullptr;
  return src_.NoCropPhoto();
}

bool TShellMainWindowLink::EditorFirstShow() const {
  if (!OnGuiThread() || !src_.EditorFirstShow) return true;
  return src_.EditorFirstShow();
}
int TShellMainWindowLink::RotateAngle() const {
  return OnGuiThread() && src_.RotateAngle ? src_.RotateAngle() : 0;
}
TFloatRect TShellMainWindowLink::EditorLocation() const {
  return OnGuiThread() && src_.EditorLocation ? src_.EditorLocation() : TFloatRect{};
}
int TShellMainWindowLink::EditorB() const { return OnGuiThread() && src_.EditorB ? src_.EditorB() : 0; }
int TShellMainWindowLink::EditorC() const { return OnGuiThread() && src_.EditorC ? src_.EditorC() : 0; }
int TShellMainWindowLink::EditorS() const { return OnGuiThread() && src_.EditorS ? src_.EditorS() : 0; }

IPresetGallery* TShellMainWindowLink::Gallery() {
  return OnGuiThread() && src_.Gallery ? src_.Gallery() : nullptr;
}
std::string TShellMainWindowLink::ShownCategory() const {
  return OnGuiThread() && src_.ShownCategory ? src_.ShownCategory() : std::string();
}
bool TShellMainWindowLink::StopFlag() const {
  // Off the GUI thread the flag cannot be read safely: report it raised.
  if (!OnGuiThread()) return true;
  return src_.StopFlag ? src_.StopFlag() : false;
}

void TShellMainWindowLink::Synchronize(const std::function<void()>& fn) {
  // A blocking queued call to the caller's own thread would deadlock, so the GUI thread runs fn
  // directly.
  if (!gui_ || OnGuiThread()) {
    fn();
    return;
  }
  // Capturing fn by reference holds because the caller waits until it has run. The GUI thread must
  // keep handling events meanwhile, or the wait never ends.
  QMetaObject::invokeMethod(gui_, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void TShellMainWindowLink::ProcessMessages() {
  // User input stays queued for a later pass, so no click lands in the middle of the engine's
  // work.
  if (OnGuiThread()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace vx
