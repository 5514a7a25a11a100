#include "nox/NoxObject.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <unordered_map>

namespace nox {

namespace {

uint32_t gInstanceCounter = 0;

std::vector<TNoxClass>& Registry() {
  static std::vector<TNoxClass> registry;
  return registry;
}

int gDeferDepth = 0;
std::vector<TNoxObject*>& DeferredFrees() {
  static std::vector<TNoxObject*> list;
  return list;
}

}  // namespace

uint32_t NoxInstanceCounter() { return gInstanceCounter; }
void SetNoxInstanceCounter(uint32_t v) { gInstanceCounter = v; }

void RegisterNoxClass(TNoxClass cls) {
  if (cls) Registry().push_back(cls);
}

void FreeNoxClasses() { std::vector<TNoxClass>().swap(Registry()); }

size_t NoxClassCount() { return Registry().size(); }

TNoxClass FindNoxClass(const std::string& name) {
  for (TNoxClass c : Registry())
    if (name == c->Name) return c;
  return nullptr;
}

// ---------------------------------------------------------------- TNoxObject

TNoxObject::~TNoxObject() = default;

void TNoxObject::RunCreate(TNoxObject* owner) {
  ++gInstanceCounter;
  mUniqueName = std::string(ClassName()) + "_" + std::to_string(gInstanceCounter);
  mOwner = owner;
  AttachOwner();
  // AfterCreate runs once whatever Construct did.
  TNoxFinally afterCreate([this] { AfterCreate(); });
  Construct();
}

TNoxObject* NoxCreate(TNoxClass cls, TNoxObject* owner) {
  if (!cls) return nullptr;
  TNoxObject* obj = cls->NewInstance();
  // A construction that raises frees the half-made object; the exception goes on.
  bool made = false;
  TNoxFinally freeUnmade([&] {
    if (!made) obj->Free();
  });
  obj->RunCreate(owner);
  made = true;
  return obj;
}

void TNoxObject::Free() {
  if (mFreeing) {
    // Asked again once the deferral is over (an owner freeing its items):
    // release now, while the owner still exists.
    if (mPending && gDeferDepth == 0) {
      auto& list = DeferredFrees();
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      mPending = false;
      Release();
    }
    return;
  }
  mFreeing = true;
  if (gDeferDepth > 0) {
    mPending = true;
    DeferredFrees().push_back(this);
    return;
  }
  Release();
}

void TNoxObject::Release() {
  struct Final {
    TNoxObject* self;
    ~Final() {
      try {
        self->DetachOwner();
      } catch (const std::exception&) {
        // Teardown goes on whatever detaching raised.
      }
      std::vector<TNoxFreeObserver*> obs;
      obs.swap(self->mObservers);
      for (TNoxFreeObserver* o : obs) o->ObjectFreed(self);
      // Objects still waiting for their deferred release may have left this
      // one already (a list cleared meanwhile); they must not reach back.
      for (TNoxObject* o : DeferredFrees())
        if (o->mOwner == self) o->mOwner = nullptr;
      delete self;
    }
  };
  try {
    BeforeFree();
  } catch (const std::exception&) {
    // Teardown goes on whatever the object raised before it.
  }
  Final fin{this};
  try {
    Destruct();
  } catch (const std::exception&) {
    // Teardown keeps going: the object is released whatever its members did.
  }
}

TNoxDeferFree::TNoxDeferFree() { ++gDeferDepth; }

TNoxDeferFree::~TNoxDeferFree() {
  if (--gDeferDepth > 0) return;
  // Releasing one object may release others of the list (an owner freeing
  // its items); they leave the list as they go.
  auto& list = DeferredFrees();
  while (!list.empty()) {
    TNoxObject* o = list.front();
    list.erase(list.begin());
    o->mPending = false;
    o->Release();
  }
}

void TNoxObject::AddFreeObserver(TNoxFreeObserver* o) {
  if (o && std::find(mObservers.begin(), mObservers.end(), o) == mObservers.end()) mObservers.push_back(o);
}

void TNoxObject::RemoveFreeObserver(TNoxFreeObserver* o) {
  mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), o), mObservers.end());
}

void TNoxObject::AttachOwner() {
  if (auto* list = NoxCast<TNoxObjectList>(mOwner)) list->Add(this);
}

void TNoxObject::DetachOwner() {
  if (auto* list = NoxCast<TNoxObjectList>(mOwner)) list->Remove(this);
}

void TNoxObject::Assign(TNoxObject* From, TNoxClass Target) {
  if (!From || From == this) return;
  for (TNoxObject* o = From->Owner(); o; o = o->Owner())
    if (o == this) return;  // copying would first destroy the source
  AssignBegin(From, Target);
  TNoxFinally end([&] { AssignEnd(From, Target); });
  AssignData(From, Target);
}

int TNoxObject::Index() const {
  if (auto* list = NoxCast<TNoxObjectList>(mOwner)) return list->IndexOf(this);
  return -1;
}

void TNoxObject::SetIndex(int v) {
  int cur = Index();
  if (v != cur) DoSetIndex(v, cur);
}

void TNoxObject::DoSetIndex(int NewValue, int /*OldValue*/) {
  if (auto* list = NoxCast<TNoxObjectList>(mOwner)) list->Move(this, NewValue);
}

void TNoxObject::SetDelete(bool v) {
  bool cur = Delete();
  if (v != cur) DoSetDelete(v, cur);
}

bool TNoxObject::IsFront() const {
  auto* list = NoxCast<TNoxObjectList>(mOwner);
  if (!list) return false;
  int i = list->IndexOf(this);
  if (i < 0) return false;
  for (int j = i + 1; j < list->Count(); ++j) {
    TNoxObject* o = list->Item(j);
    if (o && !o->Delete()) return true;
  }
  return false;
}

bool TNoxObject::IsBack() const {
  auto* list = NoxCast<TNoxObjectList>(mOwner);
  if (!list) return false;
  int i = list->IndexOf(this);
  for (int j = 0; j < i; ++j) {
    TNoxObject* o = list->Item(j);
    if (o && !o->Delete()) return true;
  }
  return false;
}

void TNoxObject::ToFront() {
  if (auto* list = NoxCast<TNoxObjectList>(mOwner)) SetIndex(list->Count() - 1);
}

void TNoxObject::ToBack() {
  if (NoxCast<TNoxObjectList>(mOwner)) SetIndex(0);
}

void TNoxObject::ToUp() {
  auto* list = NoxCast<TNoxObjectList>(mOwner);
  if (!list) return;
  int i = list->IndexOf(this);
  if (i < 0) return;
  for (int j = i + 1; j < list->Count(); ++j) {
    TNoxObject* o = list->Item(j);
    if (o && !o->Delete()) {
      SetIndex(j);
      return;
    }
  }
}

void TNoxObject::ToDown() {
  auto* list = NoxCast<TNoxObjectList>(mOwner);
  if (!list) return;
  int i = list->IndexOf(this);
  if (i < 0) return;
  // From the bottom upward, not from the nearest: the object goes below the
  // lowest live object.
  for (int j = 0; j < i; ++j) {
    TNoxObject* o = list->Item(j);
    if (o && !o->Delete()) {
      SetIndex(j);
      return;
    }
  }
}

// ------------------------------------------------------------ TNoxObjectList

int TNoxObjectList::ValidCount() const {
  int n = 0;
  for (TNoxObject* o : mItems)
    if (o && !o->Delete()) ++n;
  return n;
}

void TNoxObjectList::Add(TNoxObject* Item) { mItems.push_back(Item); }

void TNoxObjectList::Remove(TNoxObject* Item) {
  if (Item && Item == mDetaching) return;
  auto it = std::find(mItems.begin(), mItems.end(), Item);
  if (it != mItems.end()) mItems.erase(it);
}

void TNoxObjectList::Move(TNoxObject* Item, int Index) {
  auto it = std::find(mItems.begin(), mItems.end(), Item);
  if (it == mItems.end()) return;
  mItems.erase(it);
  size_t pos = Index < 0 ? 0 : std::min(size_t(Index), mItems.size());
  mItems.insert(mItems.begin() + std::ptrdiff_t(pos), Item);
}

int TNoxObjectList::IndexOf(const TNoxObject* Item) const {
  auto it = std::find(mItems.begin(), mItems.end(), Item);
  return it == mItems.end() ? -1 : int(it - mItems.begin());
}

void TNoxObjectList::Clear(bool Free) {
  if (!Free) {
    mItems.clear();
    return;
  }
  // Counted once up front, so clearing a long list stays linear: only an
  // item held more than once (or one that joined meanwhile) costs a scan.
  std::unordered_map<TNoxObject*, int> count;
  for (TNoxObject* o : mItems) ++count[o];
  while (!mItems.empty()) {
    TNoxObject* item = mItems.back();
    mItems.pop_back();
    if (!item) continue;
    auto it = count.find(item);
    if (it == count.end() || it->second > 1)
      mItems.erase(std::remove(mItems.begin(), mItems.end(), item), mItems.end());
    if (it != count.end()) count.erase(it);
    // The item is out of the list already: its own DetachOwner need not look.
    TNoxObject* saved = mDetaching;
    mDetaching = item;
    TNoxFinally restore([&] { mDetaching = saved; });
    item->Free();
  }
}

TNoxObject* TNoxObjectList::FindIs(TNoxClass Cls) const {
  for (TNoxObject* o : mItems)
    if (o && o->InheritsFrom(Cls)) return o;
  return nullptr;
}

void TNoxObjectList::Sort() {
  // Each item's Index (its first position in its own list owner, -1
  // without one) is taken once, from one position table per owner, so a
  // long selection sorts in n log n.
  std::unordered_map<const TNoxObjectList*, std::unordered_map<const TNoxObject*, int>> positions;
  auto indexOf = [&](const TNoxObject* o) -> int64_t {
    if (!o) return int64_t(INT_MIN) - 1;  // nil items go last
    const auto* owner = NoxCast<TNoxObjectList>(o->Owner());
    if (!owner) return -1;
    auto [it, fresh] = positions.try_emplace(owner);
    if (fresh)
      for (int i = owner->Count() - 1; i >= 0; --i) it->second[owner->mItems[size_t(i)]] = i;  // first wins
    auto pos = it->second.find(o);
    return pos == it->second.end() ? -1 : pos->second;
  };
  std::vector<std::pair<int64_t, TNoxObject*>> keyed;
  keyed.reserve(mItems.size());
  for (TNoxObject* o : mItems) keyed.emplace_back(indexOf(o), o);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) mItems[i] = keyed[i].second;
}

void TNoxObjectList::Destruct() {
  Clear(true);
  inherited::Destruct();
}

void TNoxObjectList::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxObjectList*>(From);
  Clear(true);
  // A copy of the source's items, so items that join or leave the source
  // while copying do not upset the walk.
  std::vector<TNoxObject*> items = src->mItems;
  for (TNoxObject* item : items) {
    if (!item) continue;
    TNoxObject* copy = NoxCreate(item->ClassType(), this);
    copy->Assign(item, Target);
  }
}

}  // namespace nox
