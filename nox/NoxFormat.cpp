/*
 * Holds measuring, page and print settings in three classes, each extending the one before. The
 * point, rectangle and grid setters clamp their input and call a DoSet method when the result
 * differs from the field, which records old and new value and stores the new one. Each class lists
 * its fields once in a table of rows, and copying, undo, loading and saving run over that table
 * together with the inherited method. Rows hold member pointers and so bypass the setters, which
 * is why the limits are written again in the rows.
 */
#include "nox/NoxFormat.h"

#include <cmath>
#include <cstring>

#include "nox/NoxProps.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"

namespace nox {

namespace {

// NaN and both infinities become 0 here. A NaN differs even from itself, so without this the
// setters would see a change at each call.
inline float Finite(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

// Finite has to run before the clamp, so an infinite coordinate ends at 0 and not at Max. With Max
// 10000, {-5, 20000} becomes {0, 10000}.
TFloatPoint ClampPoint(TFloatPoint p, float Max) { return ClampFloatPoint({Finite(p.X), Finite(p.Y)}, 0, Max); }

TFloatRect ClampRect(const TFloatRect& r, float Max) {
  return ClampFloatRect({Finite(r.Left), Finite(r.Top), Finite(r.Right), Finite(r.Bottom)}, 0, Max);
}

// The range test relies on u_Px being the lowest and u_Inch the highest unit; a unit added outside
// these two would be turned into u_Px.
TNoxUnits UnitsOf(int v) { return v >= u_Px && v <= u_Inch ? TNoxUnits(v) : u_Px; }

}  // namespace

// ----------------------------------------------------------------- TNoxFormat

void TNoxFormat::Construct() {
  // These values stand in three places: here, in the member initialisers and as row defaults in
  // Props. Change them together.
  inherited::Construct();
  mUnits = u_Px;
  mDpi = 96;
}

void TNoxFormat::SetUnitsBody(TNoxUnits NewValue, TNoxUnits OldValue) {
  TNoxUpdateBatch batch(this);
  // The enum goes into history as a plain int, so renumbering the units would change what a
  // recorded step means.
  Record("Units", ToVariant(int(NewValue)), ToVariant(int(OldValue)));
  mUnits = NewValue;
}

// The return type is deduced, so this definition must stay above the methods that call it. The
// rows are built at the first call and shared by all objects, which works because they hold member
// pointers and no object's data.
const auto& TNoxFormat::Props() {
  static const auto rows = NoxProps(
      NoxProp("Units", &TNoxFormat::mUnits, u_Px, [](const TNoxFormat&, TNoxUnits u) { return UnitsOf(int(u)); }),
      NoxProp("Dpi", &TNoxFormat::mDpi, 96.0f));
  return rows;
}

void TNoxFormat::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // The cast below relies on AssignLevel having accepted the source for this class, so this test
  // must stay ahead of it.
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxFormat*>(From));
}

void TNoxFormat::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  // RestoreProp gets each field by reference and writes it directly, so undo does not run the
  // setters and their recording again.
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxFormat::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxFormat::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ------------------------------------------------------------- TNoxFormatPage

void TNoxFormatPage::Construct() {
  inherited::Construct();
  mFormatName = "Standart";
  mSize = {800, 600};
}

void TNoxFormatPage::SetSize(TFloatPoint v) {
  // The clamped value is what gets compared: with a width of 10000, asking for 12000 at the same
  // height changes and records nothing.
  TFloatPoint c = ClampPoint(v, kMaxSize);
  if (c.X != mSize.X || c.Y != mSize.Y) DoSetSize(c, mSize);
}

void TNoxFormatPage::DoSetFormatName(const std::string& NewValue, const std::string& OldValue) {
  // SetFormatName passes the field itself as OldValue, so the copies keep the old text intact
  // while the field is overwritten.
  SetProp("FormatName", mFormatName, std::string(NewValue), std::string(OldValue));
}

void TNoxFormatPage::DoSetSize(TFloatPoint NewValue, TFloatPoint OldValue) {
  TNoxUpdateBatch batch(this);
  Record("Size", NewValue, OldValue);
  mSize = NewValue;
  // The owner is told after mSize is stored, so it reads the new size, and inside the batch, so
  // its own changes fall under the same update. An owner that is null or lacks the interface gives
  // a null cast and is skipped.
  if (auto* owner = dynamic_cast<INoxPageSizeOwner*>(Owner())) owner->SetPageSize(NewValue);
}

// The history knows the format name as "FormatName", documents as "Format".
const auto& TNoxFormatPage::Props() {
  // The empty row default for the name differs from the "Standart" that Construct sets, so the two
  // cannot stand in for each other.
  static const auto rows = NoxProps(
      NoxPropStoredAs("FormatName", "Format", &TNoxFormatPage::mFormatName, std::string()),
      NoxProp("Size", &TNoxFormatPage::mSize, TFloatPoint{800, 600},
              [](const TNoxFormatPage&, TFloatPoint p) { return ClampPoint(p, kMaxSize); }));
  return rows;
}

void TNoxFormatPage::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxFormatPage*>(From));
}

void TNoxFormatPage::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxFormatPage::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxFormatPage::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ------------------------------------------------------------ TNoxFormatPrint

void TNoxFormatPrint::Construct() {
  inherited::Construct();
  // The inherited Construct has just set "Standart"; a print format starts unnamed but keeps the
  // inherited 800 by 600 page size.
  mFormatName.clear();
  mProducerName.clear();
  mModelName.clear();
  mPaperSize = {210, 297};
  mGridSize = {0, 0};
  // Four separate widths, not corners: read as corners, 5, 5, 5, 5 would be an empty rectangle.
  mMargin = {5, 5, 5, 5};
  mBorder = {1, 1};
}

void TNoxFormatPrint::SetPaperSize(TFloatPoint v) {
  TFloatPoint c = ClampPoint(v, kMaxSize);
  if (c.X != mPaperSize.X || c.Y != mPaperSize.Y) DoSetPaperSize(c, mPaperSize);
}

void TNoxFormatPrint::SetGridSize(TFloatPoint v) {
  // The grid has its own lower limit, so 5000 becomes 1000 here where a paper size would keep it.
  TFloatPoint c = ClampPoint(v, kMaxGrid);
  if (c.X != mGridSize.X || c.Y != mGridSize.Y) DoSetGridSize(c, mGridSize);
}

void TNoxFormatPrint::SetMargin(const TFloatRect& v) {
  TFloatRect c = ClampRect(v, kMaxSize);
  // This compares bytes, so 0 and -0 would count as a change although they are equal as numbers.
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
  // OldValue refers to mMargin itself when the call comes from SetMargin, hence the copies.
  SetProp("Margin", mMargin, TFloatRect(NewValue), TFloatRect(OldValue));
}
void TNoxFormatPrint::DoSetBorder(TFloatPoint NewValue, TFloatPoint OldValue) {
  SetProp("Border", mBorder, NewValue, OldValue);
}

const auto& TNoxFormatPrint::Props() {
  // Producer and model follow the format name's rule: the first key is for history, the second for
  // documents. Renaming a second key would cut the link to documents already saved.
  static const auto rows = NoxProps(
      NoxPropStoredAs("ProducerName", "Producer", &TNoxFormatPrint::mProducerName, std::string()),
      NoxPropStoredAs("ModelName", "Model", &TNoxFormatPrint::mModelName, std::string()),
      NoxProp("PaperSize", &TNoxFormatPrint::mPaperSize, TFloatPoint{210, 297},
              [](const TNoxFormatPrint&, TFloatPoint p) { return ClampPoint(p, kMaxSize); }),
      NoxProp("GridSize", &TNoxFormatPrint::mGridSize, TFloatPoint{0, 0},
              [](const TNoxFormatPrint&, TFloatPoint p) { return ClampPoint(p, kMaxGrid); }),
      NoxProp("Margin", &TNoxFormatPrint::mMargin, TFloatRect{5, 5, 5, 5},
              [](const TNoxFormatPrint&, TFloatRect r) { return ClampRect(r, kMaxSize); }),
      NoxProp("Border", &TNoxFormatPrint::mBorder, TFloatPoint{1, 1},
              [](const TNoxFormatPrint&, TFloatPoint p) { return ClampPoint(p, kMaxSize); }));
  return rows;
}

void TNoxFormatPrint::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxFormatPrint*>(From));
}

void TNoxFormatPrint::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  // The call climbs through the page and the base format, so one note restores the fields of all
  // three levels.
  inherited::HistoryAction(Action, Note);
}

void TNoxFormatPrint::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxFormatPrint::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

void RegisterNoxFormatClasses() {
  static bool done = false;
  // The flag makes repeated calls harmless, so callers need not agree on who registers first.
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxFormat::StaticClass());
  RegisterNoxClass(TNoxFormatPage::StaticClass());
  RegisterNoxClass(TNoxFormatPrint::StaticClass());
}

}  // namespace nox
