// Placed graphic objects: geometry added to TNoxGraphic in three steps.
//   TNoxGraphic1  a location rectangle
//   TNoxGraphic2  a border outside the location (room for shadows and the
//                 like) and a margin inside it: position = location grown by
//                 the border, client = location shrunk by the margin
//   TNoxGraphic3  a rotation angle, the ten handle points of the rotated
//                 position and location, and one handle kept in place while
//                 the object is resized or turned
// Rectangles are stored in document units; every public property reads and
// writes design units.
#pragma once

#include <array>

#include "nox/NoxGraphic.h"

namespace nox {

// Handle points: 0 top-left, 1 top-middle, 2 top-right, 3 middle-left,
// 4 centre, 5 middle-right, 6 bottom-left, 7 bottom-middle, 8 bottom-right,
// 9 the rotation handle above the top-middle point.
using TNoxGraphicCorner = std::array<TFloatPoint, 10>;

// Width / height and height / width, each 1 when its divisor is 0.
TFloatPoint RectProp(const TFloatRect& R);
// The size (width, height) of a rectangle.
inline TFloatPoint RectSize(const TFloatRect& R) { return {R.Width(), R.Height()}; }

// Moves Position so its top-left is (0, 0); the other rectangles move with it.
void LocalPosition(TFloatRect& Position);
void LocalPosition(TFloatRect& Position, TFloatRect& Client);
void LocalPosition(TFloatRect& Position, TFloatRect& Location, TFloatRect& Client);
void LocalLocation(TFloatRect& Location);
void LocalLocation(TFloatRect& Location, TFloatRect& Client);

class TNoxGraphic1 : public TNoxGraphic {
  NOX_CLASS(TNoxGraphic1, TNoxGraphic)

 public:
  static constexpr float kMaxCoord = 10000;

  TFloatRect Location() const { return OrigToDesign(mLocation); }
  void SetLocation(const TFloatRect& Value);
  TFloatPoint LocationSize() const { return RectSize(Location()); }
  void SetLocationSize(TFloatPoint Value);
  float LocationWidth() const { return float(Location().Width()); }
  void SetLocationWidth(float Value);
  float LocationHeight() const { return float(Location().Height()); }
  void SetLocationHeight(float Value);
  TFloatPoint LocationProp() const { return RectProp(Location()); }
  // The stored rectangle (document units).
  const TFloatRect& OrigLocation() const { return mLocation; }

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue);
  // A document-unit rectangle clamped and stored when it differs.
  void StoreLocation(const TFloatRect& Orig);

  TFloatRect mLocation{0, 0, 100, 100};
};

class TNoxGraphic2 : public TNoxGraphic1 {
  NOX_CLASS(TNoxGraphic2, TNoxGraphic1)

 public:
  TFloatRect Border() const { return OrigToDesign(mBorder); }
  void SetBorder(const TFloatRect& Value);
  bool BorderEnable() const { return mBorderEnable; }
  void SetBorderEnable(bool Value) {
    if (Value != mBorderEnable) DoSetBorderEnable(Value, mBorderEnable);
  }
  TFloatRect Margin() const { return OrigToDesign(mMargin); }
  void SetMargin(const TFloatRect& Value);
  bool MarginEnable() const { return mMarginEnable; }
  void SetMarginEnable(bool Value) {
    if (Value != mMarginEnable) DoSetMarginEnable(Value, mMarginEnable);
  }

  TFloatRect Position() const;
  void SetPosition(const TFloatRect& Value);
  TFloatPoint PositionSize() const { return RectSize(Position()); }
  void SetPositionSize(TFloatPoint Value);
  float PositionWidth() const { return float(Position().Width()); }
  void SetPositionWidth(float Value);
  float PositionHeight() const { return float(Position().Height()); }
  void SetPositionHeight(float Value);
  TFloatPoint PositionProp() const { return RectProp(Position()); }

  TFloatRect Client() const;
  void SetClient(const TFloatRect& Value);
  TFloatPoint ClientSize() const { return RectSize(Client()); }
  void SetClientSize(TFloatPoint Value);
  float ClientWidth() const { return float(Client().Width()); }
  void SetClientWidth(float Value);
  float ClientHeight() const { return float(Client().Height()); }
  void SetClientHeight(float Value);
  TFloatPoint ClientProp() const { return RectProp(Client()); }

  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetBorder(const TFloatRect& NewValue, const TFloatRect& OldValue);
  virtual void DoSetBorderEnable(bool NewValue, bool OldValue);
  virtual void DoSetMargin(const TFloatRect& NewValue, const TFloatRect& OldValue);
  virtual void DoSetMarginEnable(bool NewValue, bool OldValue);

  TFloatRect mBorder{};
  bool mBorderEnable = true;
  TFloatRect mMargin{};
  bool mMarginEnable = true;
};

class TNoxGraphic3 : public TNoxGraphic2 {
  NOX_CLASS(TNoxGraphic3, TNoxGraphic2)

 public:
  float Angle() const { return mAngle; }
  // Normalised into [0, 360) first.
  virtual void SetAngle(float Value);

  const TNoxGraphicCorner& CornerLocation() const { return mCornerLocation; }
  const TNoxGraphicCorner& CornerPosition() const { return mCornerPosition; }
  TFloatPoint GetCornerPosition(int Index) const { return mCornerPosition[size_t(Index)]; }
  TFloatPoint CornerAligned() const { return mCornerAligned; }
  void SetCornerAligned(TFloatPoint v) { mCornerAligned = v; }
  int CornerAlign() const { return mCornerAlign; }
  // Not -1: the anchor becomes that position handle (an index outside
  // 0..9 is ignored).
  void SetCornerAlign(int Value);

  // Bounding rectangles of handle points 0 to 8.
  TFloatRect BoundLocation() const;
  TFloatRect BoundPosition() const;

  virtual void UpdateCorners();
  virtual void AlignCorner();

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue) override;
  void DoSetBorder(const TFloatRect& NewValue, const TFloatRect& OldValue) override;
  void DoSetBorderEnable(bool NewValue, bool OldValue) override;
  void DoSetMargin(const TFloatRect& NewValue, const TFloatRect& OldValue) override;
  void DoSetMarginEnable(bool NewValue, bool OldValue) override;
  virtual void DoSetAngle(float NewValue, float OldValue);
  // One batch around Step, then AlignCorner.
  template <class F>
  void Aligned(F Step) {
    TNoxUpdateBatch batch(this, 0);
    Step();
    AlignCorner();
  }

  float mAngle = 0;
  TNoxGraphicCorner mCornerLocation{};
  TNoxGraphicCorner mCornerPosition{};
  TFloatPoint mCornerAligned;
  int mCornerAlign = -1;
};

void RegisterNoxGraphicExClasses();

}  // namespace nox
