// Hostile documents and clipboard data for the library's views: the first
// byte chooses between loading the rest as a whole document and pasting it
// from the clipboard under the page or the layer format; then the view is
// painted with its handles, undone and redone, and written again.  No file
// is ever opened: the folder manager has no roots.
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "nox/NoxClipboard.h"
#include "nox/NoxPage.h"
#include "nox/NoxStartup.h"
#include "nox/NoxView.h"
#include "platform/Clipboard.h"

namespace {

bool Setup() {
  nox::startup();
  fuzzsupport::NoRootFolders();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t mode = data[0] % 3;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  nox::TNoxPtr<nox::TNoxView> view(nox::Create<nox::TNoxView>());
  view->Resize(48, 32);
  view->ViewHistory()->SetEnable(true);
  if (mode == 0) {
    view->LoadFromString(text);
  } else {
    view->Empty();
    auto* page = view->GetActivePage();
    if (page) page->SetLocation({0, 0, 60, 40});
    vx::Clipboard().SetData(mode == 1 ? nox::NoxPageFormat() : nox::NoxLayerFormat(), text);
    view->Paste(10);
  }
  vx::TBitmap32 buffer(48, 32);
  view->Paint(buffer, nox::pf_Bitmap | nox::pf_Corner);
  view->ViewHistory()->Undo();
  view->ViewHistory()->Redo();
  const std::string once = view->SaveToString();
  nox::TNoxPtr<nox::TNoxView> again(nox::Create<nox::TNoxView>());
  again->LoadFromString(once);
  (void)again->SaveToString();
  return 0;
}
