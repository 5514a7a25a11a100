#include "effects/MainWindowLink.h"

#include <atomic>

namespace vx {

namespace {
std::atomic<IMainWindowLink*> gLink{nullptr};
}

IMainWindowLink* MainWindowLink() { return gLink.load(std::memory_order_acquire); }
void SetMainWindowLink(IMainWindowLink* link) { gLink.store(link, std::memory_order_release); }

int LinkPreviewWidth() {
  IMainWindowLink* l = MainWindowLink();
  return l ? l->PreviewWidth() : 0;
}

}  // namespace vx
