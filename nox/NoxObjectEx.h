// The service layers every graphic object of the library inherits:
//   TNoxObject2  batched change notification with an update level
//   TNoxObject3  link to the owner's undo history, creation records
//   TNoxObject4  XML persistence with an optional packed container
//   TNoxObject5  Visible, Enable and soft deletion
//   TNoxObject6  reference count of cached renderings
// and TNoxObjectList2, a list with the same batching, history link and
// persistence.  Objects and lists share one implementation of each service
// (TNoxUpdateCore, TNoxPersistCore).
//
// Update levels: 0 nothing, 1 appearance changed, 2 content changed.
//
// Setter pattern: a public setter compares and calls a virtual DoSet<Prop>
// (NewValue, OldValue) that calls SetProp(key, field, new, old): one update
// batch, the change recorded in the history under the property's XML
// attribute name, the field assigned, the batch closed with level 2 (or
// the level the property names).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "nox/NoxHistory.h"
#include "nox/NoxObject.h"
#include "nox/NoxTypes.h"

namespace vx {
class TBitmap32;
}

namespace nox {

class TNoxXml;
class TNoxXmlNote;
class TNoxPacked;

// What a cache is drawn for: a bitmap, or another surface (a view).
struct TNoxCacheSurface {
  TNoxCacheSurface(std::nullptr_t = nullptr) {}
  TNoxCacheSurface(vx::TBitmap32* B) : Bitmap(B) {}
  TNoxCacheSurface(TNoxObject* O) : Object(O) {}
  vx::TBitmap32* Bitmap = nullptr;
  TNoxObject* Object = nullptr;
};

// The library's own failures ("ERROR: TNoxObject2.EndUpdate" and the like).
class ENoxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The history an object created with this owner records into: the owner's
// when it is a TNoxObject3 or a TNoxObjectList2, else none.
TNoxHistory* HistoryOfOwner(TNoxObject* Owner);

class TNoxUpdateCore {
 public:
  void BeginUpdate() { ++mUpdateCount; }
  // Raises the level to at least Level; closes one batch and runs the
  // notification when the outermost closes.  Throws ENoxError when there
  // was no batch open (the count stays negative).
  void EndUpdate(int Level);
  int UpdateCount() const { return mUpdateCount; }
  int UpdateLevel() const { return mUpdateLevel; }
  void SetUpdateLevel(int v) { mUpdateLevel = v; }

  // The notification: BeforeChange, Change, AfterChange (the last also when
  // Change throws).  A notification asked for while one runs is dropped.
  void RunChange();

  virtual TNoxHistory* CoreHistory() const { return nullptr; }

 protected:
  virtual ~TNoxUpdateCore() = default;
  virtual void BeforeChange() {}
  virtual void Change() {}
  // Notifies the owner unless it is inside its own batch, then resets the
  // level to 0.
  virtual void AfterChange();
  virtual TNoxObject* CoreSelf() = 0;
  virtual const char* EndUpdateError() const = 0;

  // Records one change of the property Key for this object in the open
  // history change (without replace).
  void Record(const std::string& Key, const TNoxVariant& NewValue, const TNoxVariant& OldValue);
  void Record(const std::string& Key, TPoint NewValue, TPoint OldValue);
  void Record(const std::string& Key, TFloatPoint NewValue, TFloatPoint OldValue);
  void Record(const std::string& Key, TRect NewValue, TRect OldValue);
  void Record(const std::string& Key, TFloatRect NewValue, TFloatRect OldValue);

  static TNoxVariant ToVariant(bool v) { return TNoxVariant(std::in_place_type<bool>, v); }
  static TNoxVariant ToVariant(int v) { return TNoxVariant(std::in_place_type<int32_t>, v); }
  static TNoxVariant ToVariant(uint32_t v) { return TNoxVariant(std::in_place_type<uint32_t>, v); }
  static TNoxVariant ToVariant(float v) { return TNoxVariant(std::in_place_type<double>, v); }
  static TNoxVariant ToVariant(double v) { return TNoxVariant(std::in_place_type<double>, v); }
  static TNoxVariant ToVariant(const std::string& v) { return TNoxVariant(std::in_place_type<std::string>, v); }
  static TPoint ToVariant(TPoint v) { return v; }
  static TFloatPoint ToVariant(TFloatPoint v) { return v; }
  static TRect ToVariant(TRect v) { return v; }
  static TFloatRect ToVariant(TFloatRect v) { return v; }

  // The setter pattern (see the head of this file); enums are recorded as
  // numbers, and Level is the level the batch closes with.
  template <class T>
  void SetProp(const std::string& Key, T& Field, const T& NewValue, const T& OldValue, int Level = 2);

 private:
  bool mUpdating = false;
  int mUpdateCount = 0;
  int mUpdateLevel = 0;
};

// One update batch as a scope: BeginUpdate now, EndUpdate (Level) at the
// end of the scope, also when an exception passes.
class TNoxUpdateBatch {
 public:
  explicit TNoxUpdateBatch(TNoxUpdateCore* Core, int Level = 2) : mCore(Core), mLevel(Level) {
    if (mCore) mCore->BeginUpdate();
  }
  ~TNoxUpdateBatch() noexcept(false) {
    auto step = [this] {
      if (mCore) mCore->EndUpdate(mLevel);
    };
    NoxRunFinal(mUncaught, step);
  }
  TNoxUpdateBatch(const TNoxUpdateBatch&) = delete;
  TNoxUpdateBatch& operator=(const TNoxUpdateBatch&) = delete;

 private:
  TNoxUpdateCore* mCore;
  int mLevel;
  int mUncaught = std::uncaught_exceptions();
};

template <class T>
void TNoxUpdateCore::SetProp(const std::string& Key, T& Field, const T& NewValue, const T& OldValue, int Level) {
  TNoxUpdateBatch batch(this, Level);
  if constexpr (std::is_enum_v<T>)
    Record(Key, ToVariant(int(NewValue)), ToVariant(int(OldValue)));
  else
    Record(Key, ToVariant(NewValue), ToVariant(OldValue));
  Field = NewValue;
}

// Loading and saving as XML, shared by objects (TNoxObject4) and lists.
class TNoxPersistCore {
 public:
  bool Load(const std::string& FileName, TNoxPacked* Pack = nullptr);
  bool Save(const std::string& FileName, TNoxPacked* Pack = nullptr);
  bool Load(TNoxXml& Xml, TNoxPacked* Pack = nullptr);
  bool Save(TNoxXml& Xml, TNoxPacked* Pack = nullptr);
  // From this object's element: false unless the element bears the class name.
  virtual bool LoadNote(TNoxXmlNote Note, TNoxPacked* Pack);
  virtual bool SaveNote(TNoxXmlNote Note, TNoxPacked* Pack);
  virtual bool LoadNoteChild(TNoxXmlNote Note, TNoxPacked* Pack);
  virtual bool SaveNoteChild(TNoxXmlNote Note, TNoxPacked* Pack);
  // Each class level reads and writes its attributes and children here,
  // after calling the inherited step.  May throw; the callers catch.
  virtual void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack);
  virtual void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack);

 protected:
  virtual ~TNoxPersistCore() = default;
  virtual TNoxObject* PersistSelf() = 0;
  // The object form brackets LoadNoteProp with an update batch and checks
  // the element name in LoadNoteChild; the list form does neither.
  virtual TNoxUpdateCore* PersistBatch() = 0;
};

class TNoxObject2 : public TNoxObject, public TNoxUpdateCore {
  NOX_CLASS(TNoxObject2, TNoxObject)

 public:
  bool Force() const { return mForce; }
  void SetForce(bool v) {
    if (v != mForce) DoSetForce(v, mForce);
  }

 protected:
  void AssignBegin(TNoxObject* From, TNoxClass Target) override;
  void AssignEnd(TNoxObject* From, TNoxClass Target) override;
  virtual void ForceBegin() {}
  virtual void ForceEnd() {}
  virtual void DoSetForce(bool NewValue, bool OldValue);
  TNoxObject* CoreSelf() override { return this; }
  const char* EndUpdateError() const override { return "ERROR: TNoxObject2.EndUpdate"; }

 private:
  bool mForce = false;
};

class TNoxObject3 : public TNoxObject2 {
  NOX_CLASS(TNoxObject3, TNoxObject2)

 public:
  TNoxHistory* History = nullptr;  // the owner's history, not owned
  TNoxHistory* CoreHistory() const override { return History; }

  // Runs this object's part of a history note; the history calls it inside
  // BeginUpdate / EndUpdate (2) with itself switched off.
  virtual void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note);

 protected:
  // For HistoryAction overrides: on undo or redo, when the note holds Key
  // for this object, assigns its undo or redo value to Field (directly, not
  // through the setter) and answers true.  Fields of the types VarAs reads
  // and points and rectangles.
  template <class T>
  bool RestoreProp(TNoxHistoryNote* Note, TNoxHistoryAction Action, const std::string& Key, T& Field) const {
    if (!Note || (Action != fha_Undo && Action != fha_Redo)) return false;
    if constexpr (std::is_same_v<T, TPoint> || std::is_same_v<T, TFloatPoint> || std::is_same_v<T, TRect> ||
                  std::is_same_v<T, TFloatRect>) {
      return Note->GetValue(this, Key, Action, Field);
    } else {
      TNoxVariant v;
      if (!Note->GetValue(this, Key, Action, v)) return false;
      Field = VarAs<T>(v);
      return true;
    }
  }

  void AttachOwner() override;
  void AfterCreate() override;
  void ForceBegin() override;
  void ForceEnd() override;

 private:
  bool mHistoryDisable = false;
};

class TNoxObject4 : public TNoxObject3, public TNoxPersistCore {
  NOX_CLASS(TNoxObject4, TNoxObject3)

 public:
  using TNoxPersistCore::Load;
  using TNoxPersistCore::Save;

 protected:
  TNoxObject* PersistSelf() override { return this; }
  TNoxUpdateCore* PersistBatch() override { return this; }
};

class TNoxObject5 : public TNoxObject4 {
  NOX_CLASS(TNoxObject5, TNoxObject4)

 public:
  bool Delete() const override { return mDeleted; }
  bool Visible() const { return mVisible; }
  void SetVisible(bool v) {
    if (v != mVisible) DoSetVisible(v, mVisible);
  }
  bool Enable() const { return mEnable; }
  void SetEnable(bool v) {
    if (v != mEnable) DoSetEnable(v, mEnable);
  }

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void AttachOwner() override;
  void Construct() override;
  void AfterCreate() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void DoSetDelete(bool NewValue, bool OldValue) override;
  virtual void DoSetVisible(bool NewValue, bool OldValue) { SetProp("Visible", mVisible, NewValue, OldValue); }
  virtual void DoSetEnable(bool NewValue, bool OldValue) { SetProp("Enable", mEnable, NewValue, OldValue); }

 private:
  bool mDeleted = false;
  bool mVisible = true;
  bool mEnable = true;
};

class TNoxObject6 : public TNoxObject5 {
  NOX_CLASS(TNoxObject6, TNoxObject5)

 public:
  int CacheRef() const { return mCacheRef; }
  virtual void BeginCache(TNoxCacheSurface /*Surface*/, const TRect& /*Rect*/) { ++mCacheRef; }
  virtual void EndCache() { --mCacheRef; }

 private:
  int mCacheRef = 0;
};

class TNoxObjectList2 : public TNoxObjectList, public TNoxUpdateCore, public TNoxPersistCore {
  NOX_CLASS(TNoxObjectList2, TNoxObjectList)

 public:
  TNoxHistory* History = nullptr;  // the owner's history, not owned
  TNoxHistory* CoreHistory() const override { return History; }

  // Creates one item per child element from the class registry; unknown
  // names, classes the list does not take and items whose construction
  // raises are skipped; an item whose content is faulty stays with the
  // values read so far (its LoadNote answered false).
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  // Whether the list creates items of class Cls from documents (any class
  // unless a typed list says otherwise).
  virtual bool AcceptsItemClass(TNoxClass /*Cls*/) const { return true; }

 protected:
  void Construct() override;
  TNoxObject* CoreSelf() override { return this; }
  const char* EndUpdateError() const override { return "ERROR: TNoxObjectList2.EndUpdate"; }
  TNoxObject* PersistSelf() override { return this; }
  TNoxUpdateCore* PersistBatch() override { return nullptr; }
};

}  // namespace nox
