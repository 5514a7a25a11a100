// Stand-ins for the page and the view a layer lives in, for the layer tests:
// a page with its layer list and a switchable grid, and a view with twelve
// square handles (half side 5 screen pixels, cursor 100 + index), a plain
// selection and a name=value database.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "nox/NoxLayer.h"

namespace noxtest {

class TFakeView : public nox::INoxLayerView {
 public:
  float RectSize = 5;
  // In order of selection. The view does not own these layers.
  std::vector<nox::TNoxLayer*> Selected;
  std::map<std::string, std::string> Database;
  // Counts the selection changes that were signalled, for tests to compare.
  int Notifications = 0;

  nox::TCursor CornerCursor(int Index) const override { return 100 + Index; }
  nox::TCursor CornerHitTest(int Index, nox::TFloatPoint Mouse, nox::TFloatPoint Point) const override {
    const double dx = Mouse.X > Point.X ? Mouse.X - Point.X : Point.X - Mouse.X;
    const double dy = Mouse.Y > Point.Y ? Mouse.Y - Point.Y : Point.Y - Mouse.Y;
    // The edge of the square counts as a hit: with the handle at (50, 50), a mouse at (55, 45)
    // still gets the handle's cursor.
    return dx <= RectSize && dy <= RectSize ? CornerCursor(Index) : nox::crNone;
  }
  // A different blue for each handle; index 11 gives 220, which still fits in the lowest byte.
  vx::TColor32 CornerStrokeColor(int Index) const override { return 0xFF000000u | uint32_t(Index * 20); }
  void CornerPaint(int, vx::TBitmap32& Buffer, nox::TFloatPoint Point, float) const override {
    const int x = int(Point.X), y = int(Point.Y);
    Buffer.FillRect(vx::TRect{x - 1, y - 1, x + 2, y + 2}, 0xFF00FF00u);
  }
  // True only when the layer was newly selected. Null gives false, and so does a layer already
  // selected, which in multi mode is deselected instead.
  bool SelectLayer(nox::TNoxLayer* Layer, bool MultyMode) override {
    if (!Layer) return false;
    auto it = std::find(Selected.begin(), Selected.end(), Layer);
    if (it != Selected.end()) {
      if (MultyMode) DeSelectLayer(Layer, true);
      return false;
    }
    if (!MultyMode) {
      // The modes must be reset before the list is emptied, or the old layers would keep showing
      // their handles' mode.
      for (auto* l : Selected) l->SetDragMode(nox::ldm_None);
      Selected.clear();
    }
    Selected.push_back(Layer);
    // A lone layer gets its own mode. From the second on, all are switched, including the first,
    // which still had its single mode.
    if (Selected.size() == 1)
      Layer->SetDragMode(Layer->SingleDragMode());
    else
      for (auto* l : Selected) l->SetDragMode(nox::ldm_MultyTransform);
    ++Notifications;
    return true;
  }
  void DeSelectLayer(nox::TNoxLayer* Layer, bool Signal) override {
    auto it = std::find(Selected.begin(), Selected.end(), Layer);
    if (it == Selected.end()) return;
    Selected.erase(it);
    Layer->SetDragMode(nox::ldm_None);
    // When just one layer remains, it leaves the multi mode for its own again.
    if (Selected.size() == 1) Selected[0]->SetDragMode(Selected[0]->SingleDragMode());
    if (Signal) ++Notifications;
  }
  std::vector<nox::TNoxLayer*> SelectedLayers() const override { return Selected; }
  nox::TNoxUpdateCore* ViewUpdate() override { return nullptr; }
  bool DatabaseValue(const std::string& Name, std::string& Value) const override {
    auto it = Database.find(Name);
    // An unknown name leaves Value as it was.
    if (it == Database.end()) return false;
    Value = it->second;
    return true;
  }
  vx::TResamplerKind BufferResampler() const override { return vx::TResamplerKind::rkLinear; }
};

class TFakePage : public nox::TNoxGraphic2, public nox::INoxLayerPage {
  NOX_CLASS(TFakePage, nox::TNoxGraphic2)

 public:
  // Null until a test sets it, so PageView() returns null for a page without a view.
  TFakeView* FakeView = nullptr;
  nox::TNoxGraphicList* Layers = nullptr;
  bool Grid = false;  // cell 100, magnet 10, angle step 90 noise 5

  nox::TNoxGraphic2* PageGraphic() override { return this; }
  nox::TNoxObject* PageLayers() override { return Layers; }
  nox::INoxLayerView* PageView() const override { return FakeView; }
  // Each edge snaps separately, so the size can change: edges 95 and 250 become 100 and 250.
  nox::TFloatRect AlignGridRect(const nox::TFloatRect& Rect, int, bool) override {
    if (!Grid) return Rect;
    return {Snap(Rect.Left), Snap(Rect.Top), Snap(Rect.Right), Snap(Rect.Bottom)};
  }
  nox::TFloatPoint AlignGridPoint(nox::TFloatPoint P) override {
    if (!Grid) return P;
    return {Snap(P.X), Snap(P.Y)};
  }
  float AlignGridAngle(float Value) override {
    // The bounds are exclusive: 86 becomes 90 but 85 stays. k reaches 4 so that 357 goes to 360.
    for (int k = 0; k <= 4; ++k)
      if (k * 90 - 5 < Value && Value < k * 90 + 5) return float(k * 90);
    return Value;
  }

  static double Snap(double v) {
    const double g = 100 * std::nearbyint(v / 100);
    // The magnet includes its limit: 110 becomes 100, while 89 is 11 away from 100 and stays.
    return std::abs(v - g) <= 10 ? g : v;
  }

 protected:
  void Construct() override {
    inherited::Construct();
    Layers = nox::Create<nox::TNoxGraphicList>(this);
  }
  void Destruct() override {
    // The list is freed before the inherited part, the reverse of Construct.
    if (Layers) Layers->Free();
    Layers = nullptr;
    inherited::Destruct();
  }
};

}  // namespace noxtest
