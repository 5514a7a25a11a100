/*
 * Records property changes as named pairs of undo and redo values and replays them on the objects
 * concerned. BeginChange opens a note or nests in the open one, SetValue fills it, and the
 * EndChange that closes the outermost level passes a note with values to Add. In the list, notes
 * below mCurrent can be undone and those from mCurrent on can be redone. Replaying calls
 * HistoryAction on the note's targets while recording is switched off, and the targets read their
 * values back from the note. A note observes its targets, so it forgets an object that is freed.
 */
#include "nox/NoxHistory.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <cstdio>
#include <stdexcept>

#include "nox/NoxObjectEx.h"
#include "nox/NoxUtils.h"
#include "platform/Rounding.h"

namespace nox {

// ------------------------------------------------------------------ variants

int64_t VarToInt64(const TNoxVariant& v) {
  return std::visit(
      [](const auto& x) -> int64_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) {
          int64_t r = 0;
          // Text that can't be parsed counts as 0.
          return ParseInt64(x, r) ? r : 0;
        } else if constexpr (std::is_same_v<T, bool>) {
          // True is -1 here and in VarToFloat, so both conversions agree.
          return x ? -1 : 0;
        } else if constexpr (std::is_same_v<T, double>) {
          // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
          return vx::RoundHalfEven64(x);
        } else {
          return int64_t(x);
        }
      },
      v);
}

int32_t VarToInt(const TNoxVariant& v) {
  // A double is rounded straight to 32 bits. Other values go through VarToInt64 and keep their low
  // 32 bits, so 4294967297 gives 1.
  if (auto* d = std::get_if<double>(&v)) return vx::RoundHalfEven(*d);
  return int32_t(uint32_t(uint64_t(VarToInt64(v))));
}

bool VarToBool(const TNoxVariant& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  // Tested before any rounding, so 0.4 is true although VarToInt64 would make it 0.
  if (auto* d = std::get_if<double>(&v)) return *d != 0;
  if (auto* s = std::get_if<std::string>(&v)) return ReadBool(*s, false);
  return VarToInt64(v) != 0;
}

double VarToFloat(const TNoxVariant& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) return ParseFloat(*s, 0);
  if (auto* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
  return double(VarToInt64(v));
}

std::string VarToStr(const TNoxVariant& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto* d = std::get_if<double>(&v)) return FloatToText(*d);
  return std::to_string(VarToInt64(v));
}

// ---------------------------------------------------------------------- note

namespace {

// Makes lookups ignore the case of ASCII letters; other bytes stay as they are and have to match
// exactly.
std::string Folded(const std::string& a) {
  std::string r = a;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

// Values are found again by the object's UniqueName, so it has to be the same at replay as it was
// when they were recorded. Without an object the key starts with the dot.
std::string ObjKey(const TNoxObject* Obj, const std::string& Name) {
  return (Obj ? Obj->UniqueName() : std::string()) + "." + Name;
}

// Naming the alternative fixes the stored type, instead of leaving the choice to the variant's
// converting constructor.
TNoxVariant IntV(int v) { return TNoxVariant(std::in_place_type<int32_t>, v); }
TNoxVariant FloatV(double v) { return TNoxVariant(std::in_place_type<double>, v); }

}  // namespace

TNoxHistoryNote::TNoxHistoryNote(TNoxHistory* Owner) : mHistory(Owner) {}

TNoxHistoryNote::~TNoxHistoryNote() {
  // A target that outlives the note must not keep a pointer to it as an observer. Targets freed
  // earlier are null here.
  for (TNoxObject* t : mTargetList)
    if (t) t->RemoveFreeObserver(this);
}

void TNoxHistoryNote::ObjectFreed(TNoxObject* obj) {
  auto it = mTargetIndex.find(obj);
  if (it == mTargetIndex.end()) return;
  // Leaves a hole instead of erasing, so the positions held in mTargetIndex for the other targets
  // stay right until TargetList closes the gaps.
  mTargetList[it->second] = nullptr;
  mTargetIndex.erase(it);
  ++mHoles;
}

const std::vector<TNoxObject*>& TNoxHistoryNote::TargetList() const {
  if (mHoles > 0) {
    // Closing the gaps keeps the order, on which Execute depends, but shifts positions: with A, a
    // hole and C, C moves from 2 to 1, so the index is rewritten. The work is put off until the
    // list is read, which is why a const method does it.
    mTargetList.erase(std::remove(mTargetList.begin(), mTargetList.end(), nullptr), mTargetList.end());
    mHoles = 0;
    auto& index = const_cast<std::unordered_map<TNoxObject*, size_t>&>(mTargetIndex);
    for (size_t i = 0; i < mTargetList.size(); ++i) index[mTargetList[i]] = i;
  }
  return mTargetList;
}

int TNoxHistoryNote::Find(const std::string& Name) const {
  auto it = mKeyIndex.find(Folded(Name));
  return it == mKeyIndex.end() ? -1 : int(it->second);
}

void TNoxHistoryNote::SetValue(const std::string& Name, const TNoxVariant& NewValue, const TNoxVariant& OldValue,
                               bool Replace) {
  int i = Find(Name);
  if (i < 0) {
    // The three vectors run in parallel, and the index maps a folded name to its position in all
    // of them.
    mKeyIndex.emplace(Folded(Name), mNameValue.size());
    mNameValue.push_back(Name);
    mUndoValue.push_back(OldValue);
    mRedoValue.push_back(NewValue);
  } else if (Replace) {
    mUndoValue[size_t(i)] = OldValue;
    mRedoValue[size_t(i)] = NewValue;
  } else {
    // The first undo value is kept and only the redo value moves on. A property going from 1 to 2
    // and then to 3 within one note ends with undo 1 and redo 3.
    mRedoValue[size_t(i)] = NewValue;
  }
}

void TNoxHistoryNote::SetValue(const TNoxObject* Obj, const std::string& Name, const TNoxVariant& NewValue,
                               const TNoxVariant& OldValue, bool Replace) {
  SetValue(ObjKey(Obj, Name), NewValue, OldValue, Replace);
}

namespace {

// The component keys of the point and rectangle forms and the fields they
// hold; integer forms store 32-bit integers, floating forms reals.
template <class S, class M>
struct TShapePart {
  const char* Suffix;
  M S::*Field;
};

template <class S>
constexpr auto ShapeParts() {
  // SetShape and GetShape share this table, so the suffixes written are the ones looked up. The
  // last branch takes its field type from Left and serves both integer and floating rectangles.
  if constexpr (std::is_same_v<S, TPoint>)
    return std::array<TShapePart<S, int>, 2>{{{".X", &S::X}, {".Y", &S::Y}}};
  else if constexpr (std::is_same_v<S, TFloatPoint>)
    return std::array<TShapePart<S, double>, 2>{{{".X", &S::X}, {".Y", &S::Y}}};
  else
    return std::array<TShapePart<S, std::remove_reference_t<decltype(std::declval<S>().Left)>>, 4>{
        {{".X1", &S::Left}, {".Y1", &S::Top}, {".X2", &S::Right}, {".Y2", &S::Bottom}}};
}

template <class M>
TNoxVariant PartVariant(M v) {
  if constexpr (std::is_integral_v<M>)
    return IntV(int(v));
  else
    return FloatV(double(v));
}

}  // namespace

template <class S>
void TNoxHistoryNote::SetShape(const TNoxObject* Obj, const std::string& Name, const S& NewValue,
                               const S& OldValue) {
  SetValue(Obj, Name, IntV(0), IntV(0), false);  // the presence marker
  for (const auto& part : ShapeParts<S>())
    SetValue(Obj, Name + part.Suffix, PartVariant(NewValue.*part.Field), PartVariant(OldValue.*part.Field), false);
}

template <class S>
bool TNoxHistoryNote::GetShape(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action,
                               S& Value) const {
  // Without the marker, Value is left untouched. If only a component is absent, that field keeps
  // what the caller had in it.
  if (!GetValue(Obj, Name)) return false;
  for (const auto& part : ShapeParts<S>()) {
    TNoxVariant v;
    if (GetValue(Obj, Name + part.Suffix, Action, v))
      Value.*part.Field = VarAs<std::remove_reference_t<decltype(Value.*part.Field)>>(v);
  }
  return true;
}

void TNoxHistoryNote::SetValue(const TNoxObject* Obj, const std::string& Name, TPoint NewValue, TPoint OldValue,
                               bool) {
  SetShape(Obj, Name, NewValue, OldValue);
}
void TNoxHistoryNote::SetValue(const TNoxObject* Obj, const std::string& Name, TFloatPoint NewValue,
                               TFloatPoint OldValue, bool) {
  SetShape(Obj, Name, NewValue, OldValue);
}
void TNoxHistoryNote::SetValue(const TNoxObject* Obj, const std::string& Name, TRect NewValue, TRect OldValue, bool) {
  SetShape(Obj, Name, NewValue, OldValue);
}
void TNoxHistoryNote::SetValue(const TNoxObject* Obj, const std::string& Name, TFloatRect NewValue,
                               TFloatRect OldValue, bool) {
  SetShape(Obj, Name, NewValue, OldValue);
}

bool TNoxHistoryNote::GetValue(const std::string& Name) const { return Find(Name) >= 0; }

bool TNoxHistoryNote::GetValue(const std::string& Name, TNoxVariant& UndoValue, TNoxVariant& RedoValue) const {
  // Both results are set to integer 0 before the lookup, so a default the caller put there doesn't
  // survive a missing name.
  UndoValue = IntV(0);
  RedoValue = IntV(0);
  int i = Find(Name);
  if (i < 0) return false;
  UndoValue = mUndoValue[size_t(i)];
  RedoValue = mRedoValue[size_t(i)];
  return true;
}

bool TNoxHistoryNote::GetValue(const std::string& Name, TNoxHistoryAction Action, TNoxVariant& Value) const {
  Value = IntV(0);
  int i = Find(Name);
  if (i < 0) return false;
  // Only undo and redo have values. For another action the call throws once the name is found, so
  // a HistoryAction handling apply or abort can't fetch values this way.
  if (Action == fha_Undo)
    Value = mUndoValue[size_t(i)];
  else if (Action == fha_Redo)
    Value = mRedoValue[size_t(i)];
  else
    throw ENoxError("ERROR: HistoryNote.GetValue");
  return true;
}

bool TNoxHistoryNote::GetValue(const TNoxObject* Obj, const std::string& Name) const {
  return GetValue(ObjKey(Obj, Name));
}
bool TNoxHistoryNote::GetValue(const TNoxObject* Obj, const std::string& Name, TNoxVariant& UndoValue,
                               TNoxVariant& RedoValue) const {
  return GetValue(ObjKey(Obj, Name), UndoValue, RedoValue);
}
bool TNoxHistoryNote::GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action,
                               TNoxVariant& Value) const {
  return GetValue(ObjKey(Obj, Name), Action, Value);
}

bool TNoxHistoryNote::GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action,
                               TPoint& Value) const {
  return GetShape(Obj, Name, Action, Value);
}
bool TNoxHistoryNote::GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action,
                               TFloatPoint& Value) const {
  return GetShape(Obj, Name, Action, Value);
}
bool TNoxHistoryNote::GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action,
                               TRect& Value) const {
  return GetShape(Obj, Name, Action, Value);
}
bool TNoxHistoryNote::GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action,
                               TFloatRect& Value) const {
  return GetShape(Obj, Name, Action, Value);
}

// An object added again keeps its first position, which sets its place in the replay. Null and
// objects already being freed are ignored.
void TNoxHistoryNote::AddTarget(TNoxObject* Item) {
  if (!Item || Item->Freeing()) return;
  // Positions count the holes too; reading the list closes them.
  if (!mTargetIndex.emplace(Item, mTargetList.size()).second) return;
  mTargetList.push_back(Item);
  Item->AddFreeObserver(this);
}

void TNoxHistoryNote::Execute(TNoxHistoryAction Action) {
  // Objects freed by the run (an applied deletion, an aborted creation) are
  // released only after the last target has run; the history is switched
  // back on even when a target throws.
  TNoxDeferFree defer;
  TNoxHistoryOff off(mHistory);
  // A copy, because running a target can free objects or change the note's own list. The copy
  // isn't cleared when a target is freed, hence the Freeing test below; the deferred release keeps
  // that pointer readable.
  std::vector<TNoxObject*> targets = TargetList();
  // Targets run from the last added to the first, for redo as well as for undo.
  for (size_t k = targets.size(); k-- > 0;) {
    TNoxObject* t = targets[k];
    if (t->Freeing()) continue;
    TNoxUpdateBatch batch(NoxCast<TNoxObject2>(t));
    if (auto* o3 = NoxCast<TNoxObject3>(t)) o3->HistoryAction(Action, this);
  }
}

// ------------------------------------------------------------------- history

TNoxHistory::~TNoxHistory() {
  // Switched off first, so a call to BeginChange or EndChange during the deletions returns at
  // once.
  mEnable = false;
  delete mActiveNote;
  mActiveNote = nullptr;
  for (TNoxHistoryNote* n : mList) delete n;
  mList.clear();
}

bool TNoxHistory::BeginChange(TNoxObject* Target) {
  if (!mEnable) return false;
  if (mActiveNote) {
    // Two BeginChange calls count 1, 2 and two EndChange calls count 1, 0; only the last of them
    // closes the note.
    ++mActiveRef;
  } else {
    mActiveNote = new TNoxHistoryNote(this);
    mActiveRef = 1;
  }
  mActiveNote->AddTarget(Target);
  return true;
}

void TNoxHistory::EndChange() {
  if (!mEnable) return;
  int was = mActiveRef--;
  // After an abort has set the count to 0, the EndChange calls still due from outer levels stop
  // here, as long as no new note has been opened.
  if (was != 1) return;
  TNoxHistoryNote* note = mActiveNote;
  if (note && !note->NameValue().empty()) {
    // Detached before Add, which may run other notes and must not find this one still active.
    mActiveNote = nullptr;
    Add(note);
  } else {
    AbortChange();
  }
  mActiveNote = nullptr;
}

void TNoxHistory::AbortChange() {
  if (!mEnable) return;
  // Cancels all nested levels at once, not just the innermost.
  mActiveRef = 0;
  TNoxHistoryNote* note = mActiveNote;
  if (!note) return;
  mActiveNote = nullptr;
  // Owns the note from here on, so it is deleted even if a target throws.
  std::unique_ptr<TNoxHistoryNote> owned(note);
  // Revert what was recorded, then let go of it for good: an object whose
  // creation is aborted is freed instead of lingering as deleted.
  note->Execute(fha_Undo);
  if (!note->NameValue().empty()) note->Execute(fha_Abort);
}

void TNoxHistory::Undo() {
  if (mCurrent <= 0) return;
  // mCurrent counts the notes in effect: with three notes and mCurrent 3, undo runs index 2 and
  // leaves mCurrent at 2, where Redo finds the same note.
  --mCurrent;
  mList[size_t(mCurrent)]->Execute(fha_Undo);
  if (OnAction) OnAction(this, fha_Undo);
}

void TNoxHistory::Redo() {
  if (mCurrent >= int(mList.size())) return;
  mList[size_t(mCurrent)]->Execute(fha_Redo);
  // Moves on only after the note has run, so a redo that throws leaves the note still to be
  // redone.
  ++mCurrent;
  if (OnAction) OnAction(this, fha_Redo);
}

void TNoxHistory::DropRedo() {
  if (mCurrent < 0) mCurrent = 0;
  while (int(mList.size()) > mCurrent) {
    // Goes from the newest note back. Each is taken off the list before it runs, so its targets
    // see a list without it, and it is deleted whether or not it throws.
    std::unique_ptr<TNoxHistoryNote> note(mList.back());
    mList.pop_back();
    try {
      note->Execute(fha_Abort);
    } catch (const std::exception&) {
      // A note that fails to undo is dropped; the history goes on.
    }
  }
  mCurrent = int(mList.size());
}

void TNoxHistory::TrimDepth() {
  // A negative depth counts as 0. The oldest notes go first and are told to apply, as they can no
  // longer be undone: at a depth of 2, adding C after A and B applies and deletes A. At 0 an added
  // note goes at once.
  int depth = std::max(mDepth, 0);
  while (int(mList.size()) > depth) {
    std::unique_ptr<TNoxHistoryNote> note(mList.front());
    mList.erase(mList.begin());
    try {
      note->Execute(fha_Apply);
    } catch (const std::exception&) {
      // A note that fails to apply is dropped; the history goes on.
    }
  }
  mCurrent = int(mList.size());
}

void TNoxHistory::Add(TNoxHistoryNote* Item) {
  if (!Item) return;
  // The history takes ownership of Item. Undone notes go first, because they sit at the end of the
  // list where the new one belongs.
  DropRedo();
  mList.push_back(Item);
  TrimDepth();
  mCurrent = int(mList.size());
}

void TNoxHistory::Remove(TNoxHistoryNote* Item) {
  auto it = std::find(mList.begin(), mList.end(), Item);
  if (it != mList.end()) {
    int pos = int(it - mList.begin());
    mList.erase(it);
    // Keeps the border between undo and redo at the same note: with mCurrent 2, removing index 0
    // gives 1. The removed note is deleted without running any action.
    if (pos < mCurrent) --mCurrent;
    delete Item;
  }
  DropRedo();
  TrimDepth();
  mCurrent = int(mList.size());
}

void TNoxHistory::Clear() {
  // The notes are deleted without an action on their targets, and a note still being recorded is
  // left alone.
  for (TNoxHistoryNote* n : mList) delete n;
  mList.clear();
  mCurrent = 0;
}

void TNoxHistory::SetCurrent(int Value) {
  if (Value == mCurrent) return;
  mCurrent = std::clamp(Value, 0, int(mList.size()));
  DropRedo();
}

void TNoxHistory::SetDepth(int Value) {
  if (Value == mDepth) return;
  mDepth = Value;
  TrimDepth();
}

}  // namespace nox
