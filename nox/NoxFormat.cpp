#include "nox/NoxFormat.h"

#include <cmath>
#include <cstring>

#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"

namespace nox {

namespace {

inline float Finite(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

TFloatPoint ClampPoint(TFloatPoint p, float Max) { return ClampFloatPoint({Finite(p.X), Finite(p.Y)}, 0, Max); }

TFloatRect ClampRect(const TFloatRect& r, float Max) {
  return ClampFloatRect({Finite(r.Left), Finite(r.Top), Finite(r.Right), Finite(r.Bottom)}, 0, Max);
}

TNoxUnits UnitsOf(int v) { return v >= u_Px && v <= u_Inch ? TNoxUnits(v) : u_Px; }

}  // namespace

// ----------------------------------------------------------------- TNoxFormat

void TNoxFormat::Construct() {
  inherited::Construct();
  mUnits = u_Px;
  mDpi = 96;
}

void TNoxFormat::SetUnitsBody(TNoxUnits NewValue, TNoxUnits OldValue) {
  TNoxUpdateBatch batch(this);
  Record("Units", ToVariant(int(NewValue)), ToVariant(int(OldValue)));
  mUnits = NewValue;
}

void TNoxFormat::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxFormat*>(From);
  mUnits = src->mUnits;
  mDpi = src->mDpi;
}

void TNoxFormat::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  int units = mUnits;
  if (RestoreProp(Note, Action, "Units", units)) mUnits = UnitsOf(units);
  RestoreProp(Note, Action, "Dpi", mDpi);
  inherited::HistoryAction(Action, Note);
}

void TNoxFormat::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mUnits = UnitsOf(Note.GetProperty("Units", 0));
  mDpi = Note.GetProperty("Dpi", 96.0f);
}

void TNoxFormat::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Units", int(mUnits), 0);
  Note.SetProperty("Dpi", mDpi, 96.0f);
}

// ------------------------------------------------------------- TNoxFormatPage

void TNoxFormatPage::Construct() {
  inherited::Construct();
  mFormatName = "Standart";
  mSize = {800, 600};
}

void TNoxFormatPage::SetSize(TFloatPoint v) {
  TFloatPoint c = ClampPoint(v, kMaxSize);
  if (c.X != mSize.X || c.Y != mSize.Y) DoSetSize(c, mSize);
}

void TNoxFormatPage::DoSetFormatName(const std::string& NewValue, const std::string& OldValue) {
  SetProp("FormatName", mFormatName, std::string(NewValue), std::string(OldValue));
}

void TNoxFormatPage::DoSetSize(TFloatPoint NewValue, TFloatPoint OldValue) {
  TNoxUpdateBatch batch(this);
  Record("Size", NewValue, OldValue);
  mSize = NewValue;
  if (auto* owner = dynamic_cast<INoxPageSizeOwner*>(Owner())) owner->SetPageSize(NewValue);
}

void TNoxFormatPage::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxFormatPage*>(From);
  mFormatName = src->mFormatName;
  mSize = src->mSize;
}

void TNoxFormatPage::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  RestoreProp(Note, Action, "FormatName", mFormatName);
  RestoreProp(Note, Action, "Size", mSize);
  inherited::HistoryAction(Action, Note);
}

void TNoxFormatPage::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mFormatName = Note.GetProperty("Format", "");
  mSize = ClampPoint(Note.GetProperty("Size", TFloatPoint{800, 600}), kMaxSize);
}

void TNoxFormatPage::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Format", mFormatName, std::string());
  Note.SetProperty("Size", mSize, TFloatPoint{800, 600});
}

// ------------------------------------------------------------ TNoxFormatPrint

void TNoxFormatPrint::Construct() {
  inherited::Construct();
  mFormatName.clear();
  mProducerName.clear();
  mModelName.clear();
  mPaperSize = {210, 297};
  mGridSize = {0, 0};
  mMargin = {5, 5, 5, 5};
  mBorder = {1, 1};
}

void TNoxFormatPrint::SetPaperSize(TFloatPoint v) {
  TFloatPoint c = ClampPoint(v, kMaxSize);
  if (c.X != mPaperSize.X || c.Y != mPaperSize.Y) DoSetPaperSize(c, mPaperSize);
}

void TNoxFormatPrint::SetGridSize(TFloatPoint v) {
  TFloatPoint c = ClampPoint(v, kMaxGrid);
  if (c.X != mGridSize.X || c.Y != mGridSize.Y) DoSetGridSize(c, mGridSize);
}

void TNoxFormatPrint::SetMargin(const TFloatRect& v) {
  TFloatRect c = ClampRect(v, kMaxSize);
  if (std::memcmp(&c, &mMargin, sizeof c) != 0) DoSetMargin(c, mMargin);
}

void TNoxFormatPrint::SetBorder(TFloatPoint v) {
  TFloatPoint c = ClampPoint(v, kMaxSize);
  if (c.X != mBorder.X || c.Y != mBorder.Y) DoSetBorder(c, mBorder);
}

void TNoxFormatPrint::DoSetProducerName(const std::string& NewValue, const std::string& OldValue) {
  SetProp("ProducerName", mProducerName, std::string(NewValue), std::string(OldValue));
}
void TNoxFormatPrint::DoSetModelName(const std::string& NewValue, const std::string& OldValue) {
  SetProp("ModelName", mModelName, std::string(NewValue), std::string(OldValue));
}
void TNoxFormatPrint::DoSetPaperSize(TFloatPoint NewValue, TFloatPoint OldValue) {
  SetProp("PaperSize", mPaperSize, NewValue, OldValue);
}
void TNoxFormatPrint::DoSetGridSize(TFloatPoint NewValue, TFloatPoint OldValue) {
  SetProp("GridSize", mGridSize, NewValue, OldValue);
}
void TNoxFormatPrint::DoSetMargin(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  SetProp("Margin", mMargin, TFloatRect(NewValue), TFloatRect(OldValue));
}
void TNoxFormatPrint::DoSetBorder(TFloatPoint NewValue, TFloatPoint OldValue) {
  SetProp("Border", mBorder, NewValue, OldValue);
}

void TNoxFormatPrint::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxFormatPrint*>(From);
  mProducerName = src->mProducerName;
  mModelName = src->mModelName;
  mPaperSize = src->mPaperSize;
  mGridSize = src->mGridSize;
  mMargin = src->mMargin;
  mBorder = src->mBorder;
}

void TNoxFormatPrint::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  RestoreProp(Note, Action, "ProducerName", mProducerName);
  RestoreProp(Note, Action, "ModelName", mModelName);
  RestoreProp(Note, Action, "PaperSize", mPaperSize);
  RestoreProp(Note, Action, "GridSize", mGridSize);
  RestoreProp(Note, Action, "Margin", mMargin);
  RestoreProp(Note, Action, "Border", mBorder);
  inherited::HistoryAction(Action, Note);
}

void TNoxFormatPrint::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mProducerName = Note.GetProperty("Producer", "");
  mModelName = Note.GetProperty("Model", "");
  mPaperSize = ClampPoint(Note.GetProperty("PaperSize", TFloatPoint{210, 297}), kMaxSize);
  mGridSize = ClampPoint(Note.GetProperty("GridSize", TFloatPoint{0, 0}), kMaxGrid);
  mMargin = ClampRect(Note.GetProperty("Margin", TFloatRect{5, 5, 5, 5}), kMaxSize);
  mBorder = ClampPoint(Note.GetProperty("Border", TFloatPoint{1, 1}), kMaxSize);
}

void TNoxFormatPrint::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Producer", mProducerName, std::string());
  Note.SetProperty("Model", mModelName, std::string());
  Note.SetProperty("PaperSize", mPaperSize, TFloatPoint{210, 297});
  Note.SetProperty("GridSize", mGridSize, TFloatPoint{0, 0});
  Note.SetProperty("Margin", mMargin, TFloatRect{5, 5, 5, 5});
  Note.SetProperty("Border", mBorder, TFloatPoint{1, 1});
}

void RegisterNoxFormatClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxFormat::StaticClass());
  RegisterNoxClass(TNoxFormatPage::StaticClass());
  RegisterNoxClass(TNoxFormatPrint::StaticClass());
}

}  // namespace nox
