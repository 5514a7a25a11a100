// The paint of the library's shapes.  TNoxFill paints a surface with a solid
// colour, a gradient, a tiled texture or a picture, optionally over a
// background colour and with a transparency, and fills polygons with that
// paint through a cached pattern.  TNoxFillPolygon can first turn a
// polygon's contours into a grown outline (a thick line along them) with
// join and end styles.
#pragma once

#include <memory>

#include "nox/NoxGradient.h"
#include "nox/NoxGraphic.h"
#include "nox/NoxImage.h"
#include "platform/Bitmap32.h"
#include "platform/Vector.h"

namespace nox {

enum TNoxFillMode : int { fm_Solid = 0, fm_Gradient, fm_Texture, fm_Picture };
enum TNoxFillJoinStyle : int { fjs_Bevelled = 0, fjs_Rounded, fjs_Mitered };
enum TNoxFillEndStyle : int { fes_Butt = 0, fes_Squared, fes_Rounded, fes_Closed };

// 255 - round(Transparent * 255), halves to even: the master alpha of a
// fill with that transparency.
int FillAlpha(float Transparent);

class TNoxFill : public TNoxGraphic {
  NOX_CLASS(TNoxFill, TNoxGraphic)

 public:
  TNoxFillMode Mode() const { return mMode; }
  void SetMode(TNoxFillMode v) {
    if (v != mMode) DoSetMode(v, mMode);
  }
  TColor32 Solid() const { return mSolid; }
  void SetSolid(TColor32 v) {
    if (v != mSolid) DoSetSolid(v, mSolid);
  }
  TNoxGradient* Gradient() const { return mGradient; }
  TNoxTexture* Texture() const { return mTexture; }
  TNoxPicture* Picture() const { return mPicture; }
  // A plain field: not recorded, not stored.  Alpha 0: no background.
  TColor32 BackColor = 0;
  float Transparent() const { return mTransparent; }
  // Clamped into 0..1.
  void SetTransparent(float v);
  const vx::TBitmap32* Cache() const { return mCache.get(); }

  void BeginCache(TNoxCacheSurface Surface, const TRect& Rect) override;
  void EndCache() override;
  // Hands the cache's colours to Surface (PrepareSurfaceFrom).
  virtual void PrepareSurface(vx::TBitmap32& Surface, const TRect& Rect);
  // Paints the whole Buffer; nothing when the fill is disabled.  Never
  // raises.
  virtual void Draw(vx::TBitmap32& Buffer);
  // The fill drawn over the Buffer's bounds, stretched into Rect.
  virtual void Draw(vx::TBitmap32& Buffer, const TFloatRect& Rect);
  // Fills Polygon into Buffer with the fill's pattern.
  virtual void DrawPolygon(vx::TBitmap32& Buffer, vx::TPolygon32& Polygon);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void AfterChange() override;
  virtual void DoSetMode(TNoxFillMode NewValue, TNoxFillMode OldValue);
  virtual void DoSetSolid(TColor32 NewValue, TColor32 OldValue);
  virtual void DoSetTransparent(float NewValue, float OldValue);
  // The polygon filled with the open cache as pattern.
  void FillWithCache(vx::TBitmap32& Buffer, const vx::TPolygon32& Polygon) const;

  TNoxFillMode mMode = fm_Solid;
  TColor32 mSolid = 0xFFFFFFFFu;
  TNoxGradient* mGradient = nullptr;
  TNoxTexture* mTexture = nullptr;
  TNoxPicture* mPicture = nullptr;
  float mTransparent = 0;
  std::unique_ptr<vx::TBitmap32> mCache;
};

class TNoxFillPolygon : public TNoxFill {
  NOX_CLASS(TNoxFillPolygon, TNoxFill)

 public:
  bool GrowEnable() const { return mGrowEnable; }
  void SetGrowEnable(bool v) {
    if (v != mGrowEnable) DoSetGrowEnable(v, mGrowEnable);
  }
  // Design units; clamped into 1..10000 and kept unscaled.
  float GrowWidth() const { return OrigToDesign(mGrowWidth); }
  void SetGrowWidth(float v);
  TNoxFillJoinStyle JoinStyle() const { return mJoinStyle; }
  void SetJoinStyle(TNoxFillJoinStyle v) {
    if (v != mJoinStyle) DoSetJoinStyle(v, mJoinStyle);
  }
  TNoxFillEndStyle EndStyle() const { return mEndStyle; }
  void SetEndStyle(TNoxFillEndStyle v) {
    if (v != mEndStyle) DoSetEndStyle(v, mEndStyle);
  }

  // With GrowEnable the polygon is first replaced by its grown outline.
  void DrawPolygon(vx::TBitmap32& Buffer, vx::TPolygon32& Polygon) override;
  // Polygon turned into the outline of a line along each contour (outer
  // edge; with fes_Closed the inner edge too), filled alternately.
  void GrowPolygon(vx::TPolygon32& Polygon) const;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetGrowEnable(bool NewValue, bool OldValue) {
    SetProp("GrowEnable", mGrowEnable, NewValue, OldValue);
  }
  virtual void DoSetGrowWidth(float NewValue, float OldValue) { SetProp("GrowWidth", mGrowWidth, NewValue, OldValue); }
  virtual void DoSetJoinStyle(TNoxFillJoinStyle NewValue, TNoxFillJoinStyle OldValue);
  virtual void DoSetEndStyle(TNoxFillEndStyle NewValue, TNoxFillEndStyle OldValue);

  bool mGrowEnable = false;
  float mGrowWidth = 1;
  TNoxFillJoinStyle mJoinStyle = fjs_Rounded;
  TNoxFillEndStyle mEndStyle = fes_Closed;
};

void RegisterNoxFillClasses();

}  // namespace nox
