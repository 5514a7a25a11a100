// Loads hostile XML into the library's graphic objects: placed objects,
// formats, gradients, images and fills inside a list that creates them by
// class name; then undo and redo, drawing into small buffers, and the round
// trip through the writer.  No file is ever opened: the folder manager has
// no roots, so every file reference a document names is refused.
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "nox/NoxCore.h"
#include "nox/NoxFill.h"
#include "nox/NoxFormat.h"
#include "nox/NoxGradient.h"
#include "nox/NoxGraphic.h"
#include "nox/NoxGraphicEx.h"
#include "nox/NoxImage.h"

namespace {

bool Setup() {
  nox::RegisterNoxCoreClasses();
  nox::RegisterNoxGraphicClasses();
  nox::RegisterNoxGraphicExClasses();
  nox::RegisterNoxFormatClasses();
  nox::RegisterNoxGradientClasses();
  nox::RegisterNoxImageClasses();
  nox::RegisterNoxFillClasses();
  fuzzsupport::NoRootFolders();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size > (1u << 16)) return 0;
  fuzzsupport::THostileList<nox::TNoxGraphicList> hostile;
  if (!hostile.Load(fuzzsupport::Text(data, size))) return 0;
  nox::TNoxGraphicList* list = hostile.List();

  vx::TBitmap32 buffer(24, 16);
  for (nox::TNoxObject* o : std::vector<nox::TNoxObject*>(list->Items())) {
    if (auto* g = nox::NoxCast<nox::TNoxGradientData>(o)) g->Draw(buffer);
    if (auto* t = nox::NoxCast<nox::TNoxTexture>(o)) t->Draw(buffer);
    if (auto* p = nox::NoxCast<nox::TNoxPicture>(o)) p->Draw(buffer);
    if (auto* f = nox::NoxCast<nox::TNoxFill>(o)) {
      f->Draw(buffer);
      vx::TPolygon32 poly;
      poly.Add(1, 1);
      poly.Add(20, 3);
      poly.Add(9, 14);
      f->DrawPolygon(buffer, poly);
    }
    if (auto* g3 = nox::NoxCast<nox::TNoxGraphic3>(o)) {
      g3->SetCornerAlign(8);
      g3->SetAngle(g3->Angle() + 33);
    }
  }
  list->HitTest({5, 5});
  list->Paint(buffer, nox::pf_Bitmap);
  hostile.UndoRedoAndWrite();
  return 0;
}
