// Object runtime: construction and teardown order, unique names, z-order,
// list ownership, copying and the class registry.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "nox/NoxCore.h"
#include "nox/NoxIni.h"
#include "nox/NoxObject.h"
#include "nox/NoxObjectEx.h"

using namespace nox;

namespace {

// Every TStepObject in this process writes here, including those made by the list and registry
// tests, so a test that compares the whole log has to clear it first.
std::vector<std::string> gLog;

// Each life-cycle hook logs its own name on entry, before any inherited call, so a test can
// compare one complete sequence. The class also carries Value, which shows whether an assignment
// reached this class level.
class TStepObject : public TNoxObject {
  NOX_CLASS(TStepObject, TNoxObject)
 public:
  // Static because Construct runs inside Create, before the caller has a pointer through which it
  // could set anything. While it is true, every new TStepObject throws.
  static bool sThrowInConstruct;
  int Value = 0;

 protected:
  void AttachOwner() override {
    gLog.push_back("AttachOwner");
    inherited::AttachOwner();
  }
  void Construct() override {
    // Logged before the throw, so a failed construction still shows this step.
    gLog.push_back("Construct");
    if (sThrowInConstruct) throw std::runtime_error("construct failed");
  }
  void AfterCreate() override { gLog.push_back("AfterCreate"); }
  void BeforeFree() override { gLog.push_back("BeforeFree"); }
  void Destruct() override { gLog.push_back("Destruct"); }
  void DetachOwner() override {
    gLog.push_back("DetachOwner");
    inherited::DetachOwner();
  }
  void AssignData(TNoxObject* From, TNoxClass Target) override {
    inherited::AssignData(From, Target);
    // AssignLevel decides whether this level takes part, given the Target the caller passed. The
    // cast to TStepObject relies on that check having passed.
    if (AssignLevel(From, Target, StaticClass())) Value = static_cast<TStepObject*>(From)->Value;
  }
};
bool TStepObject::sThrowInConstruct = false;

// Creates one member during its construction.
class TWithMember : public TNoxObject {
  NOX_CLASS(TWithMember, TNoxObject)
 public:
  // Owned by this object but freed by hand in Destruct.
  TNoxObject* Member = nullptr;

 protected:
  // This nested Create runs while the outer object is still being constructed, so the outer object
  // already has its number and the member gets the following one.
  void Construct() override { Member = Create<TNoxObject>(this); }
  void Destruct() override { Member->Free(); }
};

// Counts index and delete changes that reach the DoSet operations.
class TSoftItem : public TNoxObject {
  NOX_CLASS(TSoftItem, TNoxObject)
 public:
  // Public so that a test can set the state directly, without going through SetDelete and raising
  // DeleteCalls.
  bool Deleted = false;
  int IndexCalls = 0, DeleteCalls = 0;
  bool Delete() const override { return Deleted; }

 protected:
  // Counts the call and then lets the inherited version do the actual move; without that call
  // Index would not change.
  void DoSetIndex(int NewValue, int OldValue) override {
    ++IndexCalls;
    inherited::DoSetIndex(NewValue, OldValue);
  }
  // Nothing is passed on to the base, because Deleted is the storage here and Delete() reads it
  // back.
  void DoSetDelete(bool NewValue, bool) override {
    ++DeleteCalls;
    Deleted = NewValue;
  }
};

// Returns the digits after the last underscore, so "TNoxIni_2" gives 2. It suits generated names
// only: for a name such as "A", set through SetUniqueName, std::stoi throws.
int NameNumber(const TNoxObject* o) {
  const std::string& n = o->UniqueName();
  return std::stoi(n.substr(n.rfind('_') + 1));
}

}  // namespace

TEST(NoxObject, StepsRunInOrderAroundTheCppObject) {
  gLog.clear();
  // The list is a plain TNoxObjectList, so it adds no entries of its own to gLog.
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  auto* o = Create<TStepObject>(list.get());
  EXPECT_EQ(list->IndexOf(o), 0);
  // Free alone has to take the object out of its owner list; the test never calls Remove.
  o->Free();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"AttachOwner", "Construct", "AfterCreate", "BeforeFree", "Destruct",
                                            "DetachOwner"}));
}

TEST(NoxObject, FailedConstructionRunsAfterCreateAndFreesTheObject) {
  gLog.clear();
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  TStepObject::sThrowInConstruct = true;
  // The exception still reaches the caller, but only after the teardown steps have run.
  EXPECT_THROW(Create<TStepObject>(list.get()), std::runtime_error);
  // Reset at once, since the flag outlives this test and would make later TStepObject
  // constructions fail.
  TStepObject::sThrowInConstruct = false;
  // No half-made object stays in the owner list (nor leaks: ASan checks).
  EXPECT_EQ(list->Count(), 0);
  // The same six steps as for a successful create followed by Free. AfterCreate runs even though
  // Construct threw, so an override must cope with a partly constructed object.
  EXPECT_EQ(gLog, (std::vector<std::string>{"AttachOwner", "Construct", "AfterCreate", "BeforeFree", "Destruct",
                                            "DetachOwner"}));
}

TEST(NoxObject, UniqueNamesCountEveryConstruction) {
  TNoxPtr<TNoxObject> a(Create<TNoxObject>());
  TNoxPtr<TNoxObject> b(Create<TNoxObject>());
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(a->UniqueName().rfind("TNoxObject_", 0), 0u);
  // Only differences are compared, because the counter runs on across tests and its absolute value
  // depends on what ran before.
  EXPECT_EQ(NameNumber(b.get()), NameNumber(a.get()) + 1);
  TNoxPtr<TWithMember> c(Create<TWithMember>());
  TNoxPtr<TNoxObject> d(Create<TNoxObject>());
  // c takes one number, its member the next.
  EXPECT_EQ(NameNumber(c.get()), NameNumber(b.get()) + 1);
  EXPECT_EQ(NameNumber(c->Member), NameNumber(c.get()) + 1);
  // If b has number 5, c gets 6, its member 7 and d 8, hence the step of 2.
  EXPECT_EQ(NameNumber(d.get()), NameNumber(c.get()) + 2);
  EXPECT_EQ(c->UniqueName().rfind("TWithMember_", 0), 0u);
}

TEST(NoxObject, ObjectsOutsideAListHaveNoPlace) {
  TNoxPtr<TNoxObject> plain(Create<TNoxObject>());
  TNoxPtr<TNoxObject> owner(Create<TNoxObject>());
  // This child does have an owner, but the owner is not a list, so it has no position either.
  auto* child = Create<TSoftItem>(owner.get());
  for (TNoxObject* o : {plain.get(), static_cast<TNoxObject*>(child)}) {
    EXPECT_EQ(o->Index(), -1);
    o->ToFront();
    o->ToBack();
    o->ToUp();
    o->ToDown();
    EXPECT_EQ(o->Index(), -1);
    EXPECT_FALSE(o->IsFront());
    EXPECT_FALSE(o->IsBack());
  }
  // The four moves must stop before DoSetIndex, not merely leave the index unchanged.
  EXPECT_EQ(child->IndexCalls, 0);
  child->Free();
}

// z-order moves on lists with soft-deleted items ('x' marks deleted).
struct ZCase {
  const char* layout;  // item names in order, upper case = live, lower = deleted
  // Always given in upper case, even for a deleted item, because it is compared with the
  // upper-cased layout letter.
  char who;
  // One of the four method names tested in Moves; any other text would move nothing.
  const char* move;
  // All names are in upper case here, deleted items included, since case marks deletion only in
  // layout.
  const char* expect;
};

class NoxZOrder : public ::testing::TestWithParam<ZCase> {};

TEST_P(NoxZOrder, Moves) {
  const ZCase& c = GetParam();
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  std::vector<TSoftItem*> items;
  TSoftItem* who = nullptr;
  for (const char* p = c.layout; *p; ++p) {
    auto* it = Create<TSoftItem>(list.get());
    // Lower-case letters come after all upper-case ones in ASCII, so this comparison is true for
    // exactly the lower-case letters of a layout.
    it->Deleted = *p >= 'a';
    // Replaces the generated name with a single letter, so that the final order can be read back
    // as a short string.
    it->SetUniqueName(std::string(1, char(std::toupper(*p))));
    if (std::toupper(*p) == c.who) who = it;
  }
  // ASSERT rather than EXPECT, because who is dereferenced right below.
  ASSERT_NE(who, nullptr);
  std::string m = c.move;
  if (m == "ToUp") who->ToUp();
  if (m == "ToDown") who->ToDown();
  if (m == "ToFront") who->ToFront();
  if (m == "ToBack") who->ToBack();
  std::string got;
  // Items() also returns the deleted items, so their positions are checked too.
  for (TNoxObject* o : list->Items()) got += o->UniqueName();
  EXPECT_EQ(got, c.expect);
}

// The left end of a string is index 0, the back; the right end is the front. A step takes the
// index of the nearest live neighbour. In "AbC", A moving up passes B and takes index 2 from C,
// giving "BCA". In "aBC", C moving down takes index 1 from B and goes no further, giving "ACB".
INSTANTIATE_TEST_SUITE_P(Table, NoxZOrder,
                         ::testing::Values(ZCase{"AbC", 'A', "ToUp", "BCA"},      // skips the deleted B
                                           ZCase{"AbC", 'C', "ToDown", "CAB"},    // below the lowest live item
                                           ZCase{"aBC", 'C', "ToDown", "ACB"},    // stays above the deleted A
                                           ZCase{"ABC", 'B', "ToUp", "ACB"},      // one step
                                           ZCase{"ABc", 'B', "ToUp", "ABC"},      // nothing live above
                                           ZCase{"abC", 'C', "ToDown", "ABC"},    // nothing live below
                                           ZCase{"ABC", 'A', "ToFront", "BCA"},
                                           ZCase{"ABC", 'C', "ToBack", "CAB"},
                                           ZCase{"ABC", 'C', "ToFront", "ABC"}));

// IsFront tells whether a live item lies above this one, and IsBack whether one lies below;
// neither says that the item itself is at that end. With A deleted, C has B below it and nothing
// above, so IsBack is true and IsFront false.
TEST(NoxObject, FrontAndBackLookAtLiveNeighbours) {
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  auto* a = Create<TSoftItem>(list.get());
  auto* b = Create<TSoftItem>(list.get());
  auto* c = Create<TSoftItem>(list.get());
  a->Deleted = true;
  EXPECT_TRUE(c->IsBack());
  EXPECT_FALSE(c->IsFront());
  EXPECT_TRUE(b->IsFront());
  EXPECT_FALSE(b->IsBack());  // only the deleted A lies below
  c->Deleted = true;
  // B is now the only live item, and with nothing live above it the answer turns false.
  EXPECT_FALSE(b->IsFront());
}

TEST(NoxObject, WritingTheCurrentValueCallsNoSetter) {
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  auto* a = Create<TSoftItem>(list.get());
  // The second item gives a an index 1 to move to.
  Create<TSoftItem>(list.get());
  // a is already at index 0 and not deleted, so both setters must return before they reach their
  // DoSet operation.
  a->SetIndex(0);
  a->SetDelete(false);
  EXPECT_EQ(a->IndexCalls, 0);
  EXPECT_EQ(a->DeleteCalls, 0);
  a->SetIndex(1);
  a->SetDelete(true);
  EXPECT_EQ(a->IndexCalls, 1);
  EXPECT_EQ(a->DeleteCalls, 1);
  EXPECT_EQ(a->Index(), 1);
  // ValidCount leaves out deleted items: two are in the list and a is now deleted.
  EXPECT_EQ(list->ValidCount(), 1);
}

TEST(NoxObjectList, ClearWithoutFreeKeepsItemsAndOwners) {
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  // Each item has its own TNoxPtr because Clear(false) leaves it unfreed. Locals are destroyed in
  // reverse order, so b and a go before the list they still name as owner.
  TNoxPtr<TNoxObject> a(Create<TNoxObject>(list.get()));
  TNoxPtr<TNoxObject> b(Create<TNoxObject>(list.get()));
  list->Clear(false);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(a->Owner(), list.get());
  EXPECT_EQ(b->Owner(), list.get());
  // The index comes from the list's contents, so it is -1 although Owner still points to the list.
  EXPECT_EQ(a->Index(), -1);
}

TEST(NoxObjectList, ClearWithFreeOnAListThatDoesNotOwnItsItems) {
  // A selection list holds items owned elsewhere, one of them twice: each
  // item is freed once and the clear ends.
  TNoxPtr<TNoxObjectList> owner(Create<TNoxObjectList>());
  TNoxPtr<TNoxObjectList> selection(Create<TNoxObjectList>());
  auto* a = Create<TNoxObject>(owner.get());
  auto* b = Create<TNoxObject>(owner.get());
  Create<TNoxObject>(owner.get());
  selection->Add(a);
  selection->Add(b);
  selection->Add(a);
  selection->Add(nullptr);
  // The entries are a, b, a and null. The second a must not be freed again and the null must be
  // skipped.
  selection->Clear(true);
  EXPECT_EQ(selection->Count(), 0);
  EXPECT_EQ(owner->Count(), 1);  // a and b left their owner as they were freed
}

TEST(NoxObjectList, DeferredFreesOfAListAndItsItemsEndInAnyOrder) {
  // While frees are deferred, a list is freed and then cleared: its item is
  // released after the list and must not reach back into it.
  TNoxObjectList* list = Create<TNoxObjectList>();
  auto* item = Create<TNoxObject>(list);
  {
    // Pending releases run when defer is destroyed at the closing brace, so list and item must not
    // be used after this block.
    TNoxDeferFree defer;
    // This only marks the list for release, which is why it can still be queried and cleared
    // below.
    list->Free();
    EXPECT_TRUE(list->Freeing());
    list->Clear(true);
    EXPECT_TRUE(item->Freeing());
    EXPECT_EQ(list->Count(), 0);
  }
  // Both are gone (ASan reports a use after free or a leak otherwise).
}

TEST(NoxObjectList, AssignCopiesItemsOfTheirOwnClassesInOrder) {
  TNoxPtr<TNoxObjectList> src(Create<TNoxObjectList>());
  TNoxPtr<TNoxObjectList> dst(Create<TNoxObjectList>());
  auto* s1 = Create<TStepObject>(src.get());
  s1->Value = 7;
  Create<TNoxObject>(src.get());
  auto* s3 = Create<TStepObject>(src.get());
  s3->Value = 9;
  // dst starts with two items of its own. Assign replaces them, so the count ends at 3 and not 5.
  auto* old1 = Create<TStepObject>(dst.get());
  Create<TStepObject>(dst.get());
  // Copied into a string beforehand, because old1 is not to be used once Assign has replaced the
  // contents.
  std::string oldName = old1->UniqueName();
  dst->Assign(src.get());
  ASSERT_EQ(dst->Count(), 3);
  EXPECT_STREQ(dst->Item(0)->ClassName(), "TStepObject");
  EXPECT_STREQ(dst->Item(1)->ClassName(), "TNoxObject");
  EXPECT_STREQ(dst->Item(2)->ClassName(), "TStepObject");
  // The values arrive through TStepObject::AssignData, so this also shows that each copy ran the
  // assignment of its own class.
  EXPECT_EQ(static_cast<TStepObject*>(dst->Item(0))->Value, 7);
  EXPECT_EQ(static_cast<TStepObject*>(dst->Item(2))->Value, 9);
  for (TNoxObject* o : dst->Items()) {
    EXPECT_EQ(o->Owner(), dst.get());
    EXPECT_NE(o->UniqueName(), oldName);
  }
  EXPECT_EQ(src->Count(), 3);
}

TEST(NoxObjectList, AssignFromItselfOrFromAnOwnedItemChangesNothing) {
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  auto* a = Create<TStepObject>(list.get());
  auto* inner = Create<TNoxObjectList>(list.get());
  Create<TNoxObject>(inner);
  list->Assign(list.get());
  // inner belongs to list, so emptying list to make room for the copy would destroy the source in
  // the middle of the call.
  list->Assign(inner);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Item(0), a);
  EXPECT_EQ(list->Item(1), inner);
}

TEST(NoxObjectList, AssignTargetRestrictsTheCopiedLevels) {
  TNoxPtr<TNoxObjectList> src(Create<TNoxObjectList>());
  TNoxPtr<TNoxObjectList> dst(Create<TNoxObjectList>());
  Create<TNoxObject>(src.get());
  Create<TNoxObject>(dst.get());
  Create<TNoxObject>(dst.get());
  // A target the list class does not inherit from: the list level is skipped.
  dst->Assign(src.get(), TStepObject::StaticClass());
  EXPECT_EQ(dst->Count(), 2);
  // With the list class as target the list level is copied, so the two old items give way to the
  // single one from src.
  dst->Assign(src.get(), TNoxObjectList::StaticClass());
  EXPECT_EQ(dst->Count(), 1);
}

TEST(NoxObjectList, SortOrdersByOwnIndexHighestFirstAndIsStable) {
  TNoxPtr<TNoxObjectList> owner(Create<TNoxObjectList>());
  TNoxPtr<TNoxObjectList> selection(Create<TNoxObjectList>());
  std::vector<TNoxObject*> items;
  for (int i = 0; i < 5; ++i) items.push_back(Create<TNoxObject>(owner.get()));
  TNoxPtr<TNoxObject> loose1(Create<TNoxObject>());
  TNoxPtr<TNoxObject> loose2(Create<TNoxObject>());
  // Items without a list owner all have Index -1: they must keep their order.
  for (TNoxObject* o : {items[1], loose1.get(), items[4], static_cast<TNoxObject*>(nullptr), items[0], loose2.get(),
                        items[3]})
    selection->Add(o);
  // The own indices in order of adding are 1, -1, 4, null, 0, -1, 3. Null was added before loose2
  // yet ends behind it, so null sorts below even -1.
  selection->Sort();
  std::vector<TNoxObject*> expect{items[4], items[3], items[1], items[0], loose1.get(), loose2.get(), nullptr};
  EXPECT_EQ(selection->Items(), expect);
  // The selection does not own these items, so it is emptied without freeing them.
  selection->Clear(false);

  // Items of two owners interleave by their own positions; an item whose
  // owner does not hold it counts as -1 like one without a list owner.
  TNoxPtr<TNoxObjectList> other(Create<TNoxObjectList>());
  auto* o0 = Create<TNoxObject>(other.get());
  auto* o1 = Create<TNoxObject>(other.get());
  auto* o2 = Create<TNoxObject>(other.get());
  other->Remove(o2);
  for (TNoxObject* o : {o2, items[0], o0, items[2], o1}) selection->Add(o);
  selection->Sort();
  // The indices are 2 for items[2], 1 for o1, 0 for both items[0] and o0, and -1 for o2. The tie
  // at 0 keeps the order of adding, with items[0] first.
  EXPECT_EQ(selection->Items(), (std::vector<TNoxObject*>{items[2], o1, items[0], o0, o2}));
  selection->Clear(false);
  // Puts o2 back into its owner's list, so that it is released together with the other items.
  other->Add(o2);
}

TEST(NoxObjectList, FindIsMatchesSubclasses) {
  TNoxPtr<TNoxObjectList> list(Create<TNoxObjectList>());
  Create<TNoxObject>(list.get());
  auto* l2 = Create<TNoxObjectList2>(list.get());
  EXPECT_EQ(list->FindIs<TNoxObjectList>(), l2);
  EXPECT_EQ(list->FindIs(TNoxObject5::StaticClass()), nullptr);
  // Both items match TNoxObject, and the one at the lower position is returned.
  EXPECT_EQ(list->FindIs<TNoxObject>(), list->Item(0));
}

TEST(NoxRegistry, FindsByExactNameAndToleratesDuplicates) {
  RegisterNoxClass(TStepObject::StaticClass());
  RegisterNoxClass(TStepObject::StaticClass());
  EXPECT_EQ(FindNoxClass("TStepObject"), TStepObject::StaticClass());
  EXPECT_EQ(FindNoxClass("tstepobject"), nullptr);
  // Other tests create TWithMember objects, but using a class does not register it; only
  // RegisterNoxClass does.
  EXPECT_EQ(FindNoxClass("TWithMember"), nullptr);
  // Made without an owner, so the TNoxPtr is what frees it.
  TNoxPtr<TNoxObject> made(NoxCreate(FindNoxClass("TStepObject"), nullptr));
  EXPECT_STREQ(made->ClassName(), "TStepObject");
}

TEST(NoxStartup, CoreClassesAndTheLanguageObject) {
  RegisterNoxCoreClasses();
  RegisterNoxCoreClasses();  // once only
  for (const char* n : {"TNoxPacked", "TNoxPackedBlockFile", "TNoxObjectList2", "TNoxObject3", "TNoxObject",
                        "TNoxObjectList", "TNoxIni", "TNoxLang"})
    EXPECT_NE(FindNoxClass(n), nullptr) << n;
  // These classes exist and can be created directly, but the core registration leaves them out.
  for (const char* n : {"TNoxObject4", "TNoxObject5", "TNoxObject6"}) EXPECT_EQ(FindNoxClass(n), nullptr) << n;
  uint32_t counter = NoxInstanceCounter();
  // Starting from 0 makes the names predictable: the language object takes 1 and its Ini takes 2.
  SetNoxInstanceCounter(0);
  CreateNoxLanguage();
  ASSERT_NE(NoxLanguage(), nullptr);
  EXPECT_EQ(NoxLanguage()->UniqueName(), "TNoxLang_1");
  EXPECT_EQ(NoxLanguage()->Ini()->UniqueName(), "TNoxIni_2");
  EXPECT_EQ(NoxLanguage()->Owner(), nullptr);
  FreeNoxLanguage();
  EXPECT_EQ(NoxLanguage(), nullptr);
  // Continues from the saved value, because going on from 2 would hand out numbers that earlier
  // objects already had.
  SetNoxInstanceCounter(counter + 3);  // names stay unique in this run
}
