/*
 * Resolves which main-window link a thread sees: its own thread-local pointer first, else the
 * process-wide atomic one, whose release store pairs with the acquire load so that a reader sees
 * the link fully built.
 */
#include "effects/MainWindowLink.h"

#include <atomic>

namespace vx {

namespace {
std::atomic<IMainWindowLink*> gLink{nullptr};
thread_local IMainWindowLink* tThreadLink = nullptr;
}  // namespace

IMainWindowLink* MainWindowLink() {
  if (tThreadLink) return tThreadLink;
  return gLink.load(std::memory_order_acquire);
}
void SetMainWindowLink(IMainWindowLink* link) { gLink.store(link, std::memory_order_release); }

int LinkPreviewWidth() {
  IMainWindowLink* l = MainWindowLink();
  return l ? l->PreviewWidth() : 0;
}

// Scopes must end in reverse order, on the thread that began them. A null link makes
// MainWindowLink fall back to the installed one.
TScopedThreadLink::TScopedThreadLink(IMainWindowLink* link) : previous_(tThreadLink) { tThreadLink = link; }
TScopedThreadLink::~TScopedThreadLink() { tThreadLink = previous_; }

TPhotoSnapshotLink::TPhotoSnapshotLink(const TBitmap32* photo, int previewWidth, IMainWindowLink* forward)
    : hasPhoto_(photo != nullptr), previewWidth_(previewWidth), forward_(forward) {
  if (photo) photo_ = *photo;
}

TPhotoSnapshotLink::TPhotoSnapshotLink(IMainWindowLink* forward)
    : TPhotoSnapshotLink(forward ? forward->OriginalBitmap() : nullptr, forward ? forward->PreviewWidth() : 0,
                         forward) {}

}  // namespace vx
