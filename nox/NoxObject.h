// The root of every Nox object, its list, and the class registry.
//
// C++ constructors cannot dispatch virtual calls, so a Nox object is made in
// two steps: the bare C++ object (fields with their plain initial values),
// then the ordered construction steps (AttachOwner, Construct, AfterCreate)
// run with full virtual dispatch.  Create<T>(owner) or NoxCreate(cls, owner)
// does both; Free() runs the teardown steps (BeforeFree, Destruct,
// DetachOwner) and releases the object.  Never delete a Nox object directly.
//
// Ownership: an object created with a list as owner joins the list (and
// leaves it when freed); a list frees its items when it is freed.  An object
// whose owner is not a list is freed by that owner, normally in Destruct.
//
// Every class declares itself with NOX_CLASS(Name, Base) inside its body;
// that gives it a class reference (TNoxClass: name, parent, factory), so the
// persistence layer can create objects by class name and Assign can make a
// copy of an item's own class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nox {

class TNoxObject;
class TNoxObjectList;

// Runs a final step; when an exception that was not yet passing at
// `uncaughtBefore` is now passing, an exception from the step is dropped so
// that the first one goes on.
template <class F>
void NoxRunFinal(int uncaughtBefore, F& step) {
  if (std::uncaught_exceptions() > uncaughtBefore) {
    try {
      step();
    } catch (const std::exception&) {
      // Already unwinding: the first exception is the one that travels on.
    }
  } else {
    step();
  }
}

// The final step of a protected block: runs Step when the scope ends,
// also when an exception passes (see NoxRunFinal).
template <class F>
class TNoxFinally {
 public:
  explicit TNoxFinally(F step) : mStep(std::move(step)) {}
  ~TNoxFinally() noexcept(false) { NoxRunFinal(mUncaught, mStep); }
  TNoxFinally(const TNoxFinally&) = delete;
  TNoxFinally& operator=(const TNoxFinally&) = delete;

 private:
  F mStep;
  int mUncaught = std::uncaught_exceptions();
};

struct TNoxClassInfo {
  const char* Name;
  const TNoxClassInfo* Parent;
  TNoxObject* (*NewInstance)();  // bare object; construction steps not run

  bool InheritsFrom(const TNoxClassInfo* other) const {
    for (const TNoxClassInfo* c = this; c; c = c->Parent)
      if (c == other) return true;
    return false;
  }
};
using TNoxClass = const TNoxClassInfo*;

// Declares the class reference, the factory and the two-step construction
// for a Nox class.  Constructors and destructors stay protected so that
// objects are only made by Create and released by Free.
#define NOX_CLASS(Name, Base)                                                         \
 public:                                                                              \
  using inherited = Base;                                                             \
  static ::nox::TNoxClass StaticClass() {                                             \
    static const ::nox::TNoxClassInfo info{#Name, Base::StaticClass(),                \
                                           []() -> ::nox::TNoxObject* { return new Name(); }}; \
    return &info;                                                                     \
  }                                                                                   \
  ::nox::TNoxClass ClassType() const override { return StaticClass(); }              \
                                                                                      \
 protected:                                                                           \
  Name() = default;                                                                   \
  ~Name() override = default;                                                         \
                                                                                      \
 private:

// Something that wants to hear when an object is freed (a history note
// holding it as a target, a weak reference).
class TNoxFreeObserver {
 public:
  virtual void ObjectFreed(TNoxObject* obj) = 0;

 protected:
  ~TNoxFreeObserver() = default;
};

class TNoxObject {
 public:
  static TNoxClass StaticClass() {
    static const TNoxClassInfo info{"TNoxObject", nullptr, []() -> TNoxObject* { return new TNoxObject(); }};
    return &info;
  }
  virtual TNoxClass ClassType() const { return StaticClass(); }
  const char* ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TNoxClass cls) const { return ClassType()->InheritsFrom(cls); }

  // Runs the teardown steps and releases the object.  While a history note
  // executes (a TNoxDeferFree lives), the whole free is deferred until the
  // note has finished; Freeing() answers true meanwhile.  A second Free of
  // the same object does nothing.
  void Free();

  const std::string& UniqueName() const { return mUniqueName; }
  void SetUniqueName(const std::string& v) { mUniqueName = v; }
  TNoxObject* Owner() const { return mOwner; }
  void SetOwner(TNoxObject* v) { mOwner = v; }

  int Index() const;
  void SetIndex(int v);
  virtual bool Delete() const { return false; }
  void SetDelete(bool v);

  // Copies From into this object: AssignBegin, AssignData, AssignEnd (the
  // last also when AssignData throws).  Target restricts the copy to the
  // class levels Target is an instance of (nullptr: all levels).  Assigning
  // an object to itself, or an object to one that owns it, does nothing.
  virtual void Assign(TNoxObject* From, TNoxClass Target = nullptr);

  bool IsFront() const;
  bool IsBack() const;
  void ToFront();
  void ToBack();
  void ToUp();
  void ToDown();

  // True once Free has been asked for (also while its release is deferred).
  bool Freeing() const { return mFreeing; }

  void AddFreeObserver(TNoxFreeObserver* o);
  void RemoveFreeObserver(TNoxFreeObserver* o);

  // Runs the construction steps on a bare object; used by NoxCreate.
  void RunCreate(TNoxObject* owner);

 protected:
  TNoxObject() = default;
  virtual ~TNoxObject();

  virtual void AttachOwner();
  virtual void Construct() {}
  virtual void AfterCreate() {}
  virtual void BeforeFree() {}
  virtual void Destruct() {}
  virtual void DetachOwner();
  virtual void AssignBegin(TNoxObject* /*From*/, TNoxClass /*Target*/) {}
  virtual void AssignData(TNoxObject* /*From*/, TNoxClass /*Target*/) {}
  virtual void AssignEnd(TNoxObject* /*From*/, TNoxClass /*Target*/) {}
  virtual void DoSetIndex(int NewValue, int OldValue);
  virtual void DoSetDelete(bool /*NewValue*/, bool /*OldValue*/) {}

  // For AssignData: true when From and Target allow the level of class cls.
  static bool AssignLevel(TNoxObject* From, TNoxClass Target, TNoxClass cls) {
    return From && From->InheritsFrom(cls) && (!Target || Target->InheritsFrom(cls));
  }

 private:
  friend class TNoxDeferFree;
  void Release();

  std::string mUniqueName;
  TNoxObject* mOwner = nullptr;
  bool mFreeing = false;
  bool mPending = false;
  std::vector<TNoxFreeObserver*> mObservers;
};

// Creates an object of class cls with the given owner (all construction
// steps).  When Construct throws, AfterCreate still runs, the half-made
// object is freed (leaving its owner list) and the exception passes on.
TNoxObject* NoxCreate(TNoxClass cls, TNoxObject* owner);

template <class T>
T* Create(TNoxObject* owner = nullptr) {
  return static_cast<T*>(NoxCreate(T::StaticClass(), owner));
}

template <class T>
T* NoxCast(TNoxObject* o) {
  return o && o->InheritsFrom(T::StaticClass()) ? static_cast<T*>(o) : nullptr;
}
template <class T>
const T* NoxCast(const TNoxObject* o) {
  return o && o->InheritsFrom(T::StaticClass()) ? static_cast<const T*>(o) : nullptr;
}

// unique_ptr support: TNoxPtr<T> frees through Free().
struct TNoxFree {
  void operator()(TNoxObject* o) const {
    if (o) o->Free();
  }
};
template <class T>
using TNoxPtr = std::unique_ptr<T, TNoxFree>;

// While one of these lives, Free() only marks objects; they are freed when
// the outermost guard ends.  The history holds one while a note runs,
// so a note never touches an object that has gone.
class TNoxDeferFree {
 public:
  TNoxDeferFree();
  ~TNoxDeferFree();
  TNoxDeferFree(const TNoxDeferFree&) = delete;
  TNoxDeferFree& operator=(const TNoxDeferFree&) = delete;
};

class TNoxObjectList : public TNoxObject {
  NOX_CLASS(TNoxObjectList, TNoxObject)

 public:
  const std::vector<TNoxObject*>& Items() const { return mItems; }
  TNoxObject* Item(int i) const { return i >= 0 && i < Count() ? mItems[size_t(i)] : nullptr; }
  int Count() const { return int(mItems.size()); }
  int ValidCount() const;

  void Add(TNoxObject* Item);
  void Remove(TNoxObject* Item);
  // Moves Item to position Index (clamped into the list); nothing when Item
  // is not in the list.
  void Move(TNoxObject* Item, int Index);
  int IndexOf(const TNoxObject* Item) const;
  // Free true: removes and frees the items from the last to the first (an
  // item held more than once is removed everywhere before it is freed).
  // Free false: only removes them.
  void Clear(bool Free);
  TNoxObject* FindIs(TNoxClass Cls) const;
  template <class T>
  T* FindIs() const {
    return static_cast<T*>(FindIs(T::StaticClass()));
  }
  // Orders the items by their own Index in their owners, highest first; the
  // sort is stable, nil items go last.
  void Sort();

 protected:
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;

 private:
  std::vector<TNoxObject*> mItems;
  TNoxObject* mDetaching = nullptr;  // the item Clear is freeing
};

// The class registry: the classes that may be created by name.
void RegisterNoxClass(TNoxClass cls);
TNoxClass FindNoxClass(const std::string& name);
// Empties the registry (the object unit's finalization).
void FreeNoxClasses();
// How many classes the registry holds.
size_t NoxClassCount();
// The instance counter behind unique names (set to 0 at start-up).
uint32_t NoxInstanceCounter();
void SetNoxInstanceCounter(uint32_t v);

}  // namespace nox
