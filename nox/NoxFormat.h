// Page and print formats of a document: measuring units and resolution, the
// page size with its format name, and how pages go onto paper (printer,
// paper size, a grid of pages on the sheet, margin and gap).  Formats batch
// their updates, record history and persist, but are not graphic objects.
#pragma once

#include <string>

#include "nox/NoxGraphic.h"
#include "nox/NoxObjectEx.h"

namespace nox {

// An owner that resizes its pages when its page format's size changes (the
// document's view).
class INoxPageSizeOwner {
 public:
  virtual void SetPageSize(TFloatPoint Size) = 0;

 protected:
  ~INoxPageSizeOwner() = default;
};

class TNoxFormat : public TNoxObject4 {
  NOX_CLASS(TNoxFormat, TNoxObject4)

 public:
  TNoxUnits Units() const { return mUnits; }
  void SetUnits(TNoxUnits v) {
    if (v != mUnits) SetUnitsBody(v, mUnits);
  }
  float Dpi() const { return mDpi; }
  void SetDpi(float v) {
    if (v != mDpi) SetDpiBody(v, mDpi);
  }

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;

 private:
  void SetUnitsBody(TNoxUnits NewValue, TNoxUnits OldValue);
  void SetDpiBody(float NewValue, float OldValue) { SetProp("Dpi", mDpi, NewValue, OldValue); }

  TNoxUnits mUnits = u_Px;
  float mDpi = 96;
};

class TNoxFormatPage : public TNoxFormat {
  NOX_CLASS(TNoxFormatPage, TNoxFormat)

 public:
  static constexpr float kMaxSize = 10000;

  const std::string& FormatName() const { return mFormatName; }
  void SetFormatName(const std::string& v) {
    if (v != mFormatName) DoSetFormatName(v, mFormatName);
  }
  TFloatPoint Size() const { return mSize; }
  // Each coordinate clamped into 0..10000.
  void SetSize(TFloatPoint v);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetFormatName(const std::string& NewValue, const std::string& OldValue);
  // Also resizes the pages of an owner that keeps pages.
  virtual void DoSetSize(TFloatPoint NewValue, TFloatPoint OldValue);

  std::string mFormatName = "Standart";
  TFloatPoint mSize{800, 600};
};

class TNoxFormatPrint : public TNoxFormatPage {
  NOX_CLASS(TNoxFormatPrint, TNoxFormatPage)

 public:
  static constexpr float kMaxGrid = 1000;

  const std::string& ProducerName() const { return mProducerName; }
  void SetProducerName(const std::string& v) {
    if (v != mProducerName) DoSetProducerName(v, mProducerName);
  }
  const std::string& ModelName() const { return mModelName; }
  void SetModelName(const std::string& v) {
    if (v != mModelName) DoSetModelName(v, mModelName);
  }
  TFloatPoint PaperSize() const { return mPaperSize; }
  void SetPaperSize(TFloatPoint v);  // 0..10000
  TFloatPoint GridSize() const { return mGridSize; }
  void SetGridSize(TFloatPoint v);  // 0..1000
  TFloatRect Margin() const { return mMargin; }
  void SetMargin(const TFloatRect& v);  // 0..10000
  TFloatPoint Border() const { return mBorder; }
  void SetBorder(TFloatPoint v);  // 0..10000

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetProducerName(const std::string& NewValue, const std::string& OldValue);
  virtual void DoSetModelName(const std::string& NewValue, const std::string& OldValue);
  virtual void DoSetPaperSize(TFloatPoint NewValue, TFloatPoint OldValue);
  virtual void DoSetGridSize(TFloatPoint NewValue, TFloatPoint OldValue);
  virtual void DoSetMargin(const TFloatRect& NewValue, const TFloatRect& OldValue);
  virtual void DoSetBorder(TFloatPoint NewValue, TFloatPoint OldValue);

  std::string mProducerName;
  std::string mModelName;
  TFloatPoint mPaperSize{210, 297};
  TFloatPoint mGridSize{0, 0};
  TFloatRect mMargin{5, 5, 5, 5};
  TFloatPoint mBorder{1, 1};
};

void RegisterNoxFormatClasses();

}  // namespace nox
