// Loads hostile XML into layers of every kind (bitmap, image and its named
// kinds, polygon, text, curve) inside a list that creates them by class
// name; renders them (filters, effects, the projective warp), paints them
// with their handles, hit tests, drags handles and curve points, undoes and
// redoes everything, and writes the result back.  The layers' owner answers
// a design scale of 1/50, so no document can ask for a large bitmap; no
// file is opened (the folder manager has no roots).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "nox/NoxCore.h"
#include "nox/NoxLayerCurve.h"

namespace {

// Twelve square handles, a plain selection, an empty database.
class TView : public nox::INoxLayerView {
 public:
  std::vector<nox::TNoxLayer*> Selected;
  nox::TCursor CornerCursor(int Index) const override { return Index; }
  nox::TCursor CornerHitTest(int Index, nox::TFloatPoint M, nox::TFloatPoint P) const override {
    return (M.X - P.X) * (M.X - P.X) + (M.Y - P.Y) * (M.Y - P.Y) <= 25 ? Index : nox::crNone;
  }
  vx::TColor32 CornerStrokeColor(int) const override { return 0xFF7F7F7Fu; }
  void CornerPaint(int, vx::TBitmap32& B, nox::TFloatPoint P, float) const override {
    B.FillRect(vx::TRect{int(P.X) - 2, int(P.Y) - 2, int(P.X) + 3, int(P.Y) + 3}, 0xFFFF0000u);
  }
  bool SelectLayer(nox::TNoxLayer* L, bool) override {
    Selected.push_back(L);
    return true;
  }
  void DeSelectLayer(nox::TNoxLayer* L, bool) override {
    std::erase(Selected, L);
    L->SetDragMode(nox::ldm_None);
  }
  std::vector<nox::TNoxLayer*> SelectedLayers() const override { return Selected; }
  nox::TNoxUpdateCore* ViewUpdate() override { return nullptr; }
  bool DatabaseValue(const std::string&, std::string&) const override { return false; }
  vx::TResamplerKind BufferResampler() const override { return vx::TResamplerKind::rkLinear; }
};

bool Setup() {
  nox::RegisterNoxCoreClasses();
  nox::RegisterNoxGraphicClasses();
  nox::RegisterNoxGraphicExClasses();
  nox::RegisterNoxLayerCurveClasses();
  fuzzsupport::NoRootFolders();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size > (1u << 16)) return 0;
  TView view;
  nox::TNoxPtr<nox::TNoxGraphic> root(nox::Create<nox::TNoxGraphic>());
  root->OnGetDesign = [](nox::TNoxObject*, float& s) { s = 0.02f; };
  fuzzsupport::THostileList<nox::TNoxGraphicList> hostile;
  if (!hostile.Load(fuzzsupport::Text(data, size), root.get())) return 0;
  nox::TNoxGraphicList* list = hostile.List();

  vx::TBitmap32 buffer(40, 30);
  for (nox::TNoxObject* o : std::vector<nox::TNoxObject*>(list->Items())) {
    auto* l = nox::NoxCast<nox::TNoxLayer>(o);
    if (!l) continue;
    l->SetView(&view);
    { nox::TNoxUpdateBatch render(l, 2); }
    l->SetDragMode(l->SingleDragMode());
    view.Selected = {l};
    l->Paint(buffer, nox::pf_Bitmap | nox::pf_Corner);
    l->HitTest({5, 5}, nox::htf_Bitmap | nox::htf_Corner);
    for (const nox::TFloatPoint from : {nox::TFloatPoint{0, 0}, l->GetCornerPosition(8), l->GetCornerPosition(9)}) {
      l->MouseDown(nox::mbLeft, 0, from);
      l->MouseMove(nox::ssCtrl, {from.X + 3, from.Y - 2});
      l->MouseMove(0, {from.X - 50, from.Y + 70});
      l->MouseUp(nox::mbLeft, 0, {from.X - 50, from.Y + 70});
    }
    if (auto* c = nox::NoxCast<nox::TNoxLayerCurve>(l)) {
      c->MovePoint(0, 0, {1.5, -2});
      c->MovePoints(-1, {3, 4});
      c->MovePoints(0, {-1, 0.5});
      c->SetMode(nox::TNoxLayerCurveMode((int(c->Mode()) + 1) % 5));
    }
    l->SetTransparent(0.5f);
    l->Paint(buffer, nox::pf_Bitmap | nox::pf_Corner);
    l->SetDragMode(nox::ldm_None);
    l->SetView(nullptr);
  }
  view.Selected.clear();
  list->Paint(buffer, nox::pf_Bitmap);
  hostile.UndoRedoAndWrite();
  return 0;
}
