// Undo and redo history of the vector library.
//
// A note records, for one user step, the objects that took part and a table
// of keys with an undo and a redo value each; objects write their property
// changes into the open note and restore them when the history runs a note.
// Keys are "<UniqueName>.<property>"; a point property adds ".X" and ".Y",
// a rectangle ".X1", ".Y1", ".X2" and ".Y2" beside a marker key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "nox/NoxObject.h"
#include "nox/NoxTypes.h"

namespace nox {

enum TNoxHistoryAction { fha_Undo = 0, fha_Redo = 1, fha_Apply = 2, fha_Abort = 3 };

using TNoxVariant = std::variant<int32_t, bool, uint32_t, int64_t, double, std::string>;
using TNoxVariantArray = std::vector<TNoxVariant>;

int32_t VarToInt(const TNoxVariant& v);
int64_t VarToInt64(const TNoxVariant& v);
bool VarToBool(const TNoxVariant& v);
double VarToFloat(const TNoxVariant& v);
std::string VarToStr(const TNoxVariant& v);

// A variant read as a field of type T (bool, int32_t, uint32_t, int64_t,
// float, double or std::string).
template <class T>
T VarAs(const TNoxVariant& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return VarToBool(v);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return VarToInt(v);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return uint32_t(uint64_t(VarToInt64(v)));
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return VarToInt64(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return T(VarToFloat(v));
  } else {
    static_assert(std::is_same_v<T, std::string>, "no variant form for this field type");
    return VarToStr(v);
  }
}

class TNoxHistory;

class TNoxHistoryNote : private TNoxFreeObserver {
 public:
  explicit TNoxHistoryNote(TNoxHistory* Owner);
  virtual ~TNoxHistoryNote();
  TNoxHistoryNote(const TNoxHistoryNote&) = delete;
  TNoxHistoryNote& operator=(const TNoxHistoryNote&) = delete;

  TNoxHistory* History() const { return mHistory; }
  const std::vector<TNoxObject*>& TargetList() const;
  const std::vector<std::string>& NameValue() const { return mNameValue; }
  const TNoxVariantArray& RedoValue() const { return mRedoValue; }
  const TNoxVariantArray& UndoValue() const { return mUndoValue; }

  void SetValue(const std::string& Name, const TNoxVariant& NewValue, const TNoxVariant& OldValue, bool Replace);
  void SetValue(const TNoxObject* Obj, const std::string& Name, const TNoxVariant& NewValue,
                const TNoxVariant& OldValue, bool Replace);
  // Point and rectangle forms: always recorded without replace.
  void SetValue(const TNoxObject* Obj, const std::string& Name, TPoint NewValue, TPoint OldValue, bool Replace = false);
  void SetValue(const TNoxObject* Obj, const std::string& Name, TFloatPoint NewValue, TFloatPoint OldValue,
                bool Replace = false);
  void SetValue(const TNoxObject* Obj, const std::string& Name, TRect NewValue, TRect OldValue, bool Replace = false);
  void SetValue(const TNoxObject* Obj, const std::string& Name, TFloatRect NewValue, TFloatRect OldValue,
                bool Replace = false);

  bool GetValue(const std::string& Name) const;
  bool GetValue(const std::string& Name, TNoxVariant& UndoValue, TNoxVariant& RedoValue) const;
  // Throws std::runtime_error("ERROR: HistoryNote.GetValue") for an action
  // other than undo or redo on a present key.
  bool GetValue(const std::string& Name, TNoxHistoryAction Action, TNoxVariant& Value) const;
  bool GetValue(const TNoxObject* Obj, const std::string& Name) const;
  bool GetValue(const TNoxObject* Obj, const std::string& Name, TNoxVariant& UndoValue, TNoxVariant& RedoValue) const;
  bool GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action, TNoxVariant& Value) const;
  bool GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action, TPoint& Value) const;
  bool GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action, TFloatPoint& Value) const;
  bool GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action, TRect& Value) const;
  bool GetValue(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action, TFloatRect& Value) const;

  // Appends Item unless it is nil or already there.  A target that is freed
  // leaves the note, so running the note never reaches it.
  void AddTarget(TNoxObject* Item);

  virtual void Execute(TNoxHistoryAction Action);

 private:
  void ObjectFreed(TNoxObject* obj) override;
  int Find(const std::string& Name) const;
  // The point and rectangle forms: a presence marker and component keys.
  template <class S>
  void SetShape(const TNoxObject* Obj, const std::string& Name, const S& NewValue, const S& OldValue);
  template <class S>
  bool GetShape(const TNoxObject* Obj, const std::string& Name, TNoxHistoryAction Action, S& Value) const;

  TNoxHistory* mHistory;
  // Targets in joining order; a freed target leaves a hole that is closed
  // on the next read, so freeing many targets stays linear.
  mutable std::vector<TNoxObject*> mTargetList;
  mutable size_t mHoles = 0;
  std::unordered_map<TNoxObject*, size_t> mTargetIndex;
  std::vector<std::string> mNameValue;
  std::unordered_map<std::string, size_t> mKeyIndex;  // keys folded to upper case
  TNoxVariantArray mRedoValue;
  TNoxVariantArray mUndoValue;
};

using TNoxHistoryActionEvent = std::function<void(TNoxHistory* Sender, TNoxHistoryAction Action)>;

class TNoxHistory {
 public:
  TNoxHistory() = default;
  virtual ~TNoxHistory();
  TNoxHistory(const TNoxHistory&) = delete;
  TNoxHistory& operator=(const TNoxHistory&) = delete;

  bool Enable() const { return mEnable; }
  void SetEnable(bool v) { mEnable = v; }
  int Current() const { return mCurrent; }
  void SetCurrent(int Value);
  int Depth() const { return mDepth; }
  void SetDepth(int Value);
  const std::vector<TNoxHistoryNote*>& Notes() const { return mList; }
  TNoxHistoryNote* ActiveNote() const { return mActiveNote; }
  void SetActiveNote(TNoxHistoryNote* n) { mActiveNote = n; }
  int ActiveRef() const { return mActiveRef; }

  bool BeginChange(TNoxObject* Target);
  void EndChange();
  // Reverts what the open change recorded and drops it; objects whose
  // creation it recorded are freed.
  void AbortChange();

  void Undo();
  void Redo();
  bool UndoEnable() const { return mCurrent != 0; }
  bool RedoEnable() const { return mCurrent != int(mList.size()); }

  // Takes ownership of Item.
  void Add(TNoxHistoryNote* Item);
  void Remove(TNoxHistoryNote* Item);
  void Clear();

  TNoxHistoryActionEvent OnAction;

 private:
  void DropRedo();
  void TrimDepth();

  bool mEnable = false;
  int mCurrent = 0;
  int mDepth = 100;
  std::vector<TNoxHistoryNote*> mList;
  int mActiveRef = 0;
  TNoxHistoryNote* mActiveNote = nullptr;
};

// Switches a history off for a scope and back on at its end, also when an
// exception passes; does nothing for a history that is off or absent.
class TNoxHistoryOff {
 public:
  explicit TNoxHistoryOff(TNoxHistory* h) : mHistory(h && h->Enable() ? h : nullptr) {
    if (mHistory) mHistory->SetEnable(false);
  }
  ~TNoxHistoryOff() {
    if (mHistory) mHistory->SetEnable(true);
  }
  TNoxHistoryOff(const TNoxHistoryOff&) = delete;
  TNoxHistoryOff& operator=(const TNoxHistoryOff&) = delete;

 private:
  TNoxHistory* mHistory;
};

// One change of a history for a scope: opened for Target when there is a
// history that takes it, closed at the end of the scope, also when an
// exception passes (a failure in closing is then dropped, see NoxRunFinal).
class TNoxHistoryStep {
 public:
  TNoxHistoryStep(TNoxHistory* h, TNoxObject* Target) : mHistory(h && h->BeginChange(Target) ? h : nullptr) {}
  ~TNoxHistoryStep() noexcept(false) {
    auto close = [this] {
      if (mHistory) mHistory->EndChange();
    };
    NoxRunFinal(mUncaught, close);
  }
  TNoxHistoryStep(const TNoxHistoryStep&) = delete;
  TNoxHistoryStep& operator=(const TNoxHistoryStep&) = delete;

  // Whether this scope opened a change (and so records into it).
  bool Opened() const { return mHistory != nullptr; }

 private:
  TNoxHistory* mHistory;
  int mUncaught = std::uncaught_exceptions();
};

}  // namespace nox
