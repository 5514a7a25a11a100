// Update batches and change notification, Force, Visible and Delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nox/NoxObjectEx.h"

using namespace nox;

namespace {

// Shared by TWatched and TWatchedList, so the order of notifications between a child and its owner
// can be compared.
std::vector<std::string> gEvents;

// Logs every notification with the level it sees.
class TWatched : public TNoxObject5 {
  NOX_CLASS(TWatched, TNoxObject5)
 public:
  // Empty until a test sets it, so notifications during construction log an empty string.
  std::string Tag;
  std::vector<int> Levels;

 protected:
  void Change() override {
    // The level has to be read inside Change, as it is back to 0 once the batch has ended.
    Levels.push_back(UpdateLevel());
    gEvents.push_back(Tag);
  }
};

class TWatchedList : public TNoxObjectList2 {
  NOX_CLASS(TWatchedList, TNoxObjectList2)
 public:
  std::vector<int> Levels;

 protected:
  void Change() override {
    Levels.push_back(UpdateLevel());
    gEvents.push_back("list");
  }
};

}  // namespace

TEST(NoxUpdate, NestedBatchesNotifyOnceWithTheHighestLevel) {
  TNoxPtr<TWatched> o(Create<TWatched>());
  // Construction has already left one entry, which would spoil the count below.
  o->Levels.clear();
  o->BeginUpdate();
  o->BeginUpdate();
  // The count drops from 2 to 1, so level 1 is only remembered. The next call reaches 0 and
  // notifies once with the higher of 1 and 2.
  o->EndUpdate(1);
  EXPECT_TRUE(o->Levels.empty());
  o->EndUpdate(2);
  EXPECT_EQ(o->Levels, std::vector<int>{2});
  EXPECT_EQ(o->UpdateLevel(), 0);
  EXPECT_EQ(o->UpdateCount(), 0);
}

TEST(NoxUpdate, UnbalancedEndUpdateRaisesTheLibraryMessage) {
  TNoxPtr<TWatched> o(Create<TWatched>());
  try {
    o->EndUpdate(0);
    FAIL() << "no exception";
  } catch (const ENoxError& e) {
    EXPECT_STREQ(e.what(), "ERROR: TNoxObject2.EndUpdate");
  }
  // The count is lowered before the check throws and is not restored.
  EXPECT_EQ(o->UpdateCount(), -1);
  TNoxPtr<TWatchedList> l(Create<TWatchedList>());
  try {
    l->EndUpdate(0);
    FAIL() << "no exception";
  } catch (const ENoxError& e) {
    EXPECT_STREQ(e.what(), "ERROR: TNoxObjectList2.EndUpdate");
  }
  o->BeginUpdate();  // back to 0 for a clean teardown
  l->BeginUpdate();
}

TEST(NoxUpdate, ConstructionIsOneBatch) {
  TNoxPtr<TWatched> o(Create<TWatched>());
  EXPECT_EQ(o->Levels, std::vector<int>{2});
}

TEST(NoxUpdate, ChildNotifiesAtOnceAndABusyOwnerOnlyAtItsBatchEnd) {
  TNoxPtr<TWatchedList> list(Create<TWatchedList>());
  auto* child = Create<TWatched>(list.get());
  child->Tag = "child";
  gEvents.clear();
  list->Levels.clear();
  list->BeginUpdate();
  // The child has no open batch and notifies at once, while the list's count is 1, so its own
  // notification waits for EndUpdate.
  child->SetVisible(false);
  EXPECT_EQ(gEvents, std::vector<std::string>{"child"});
  list->EndUpdate(1);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"child", "list"}));
  EXPECT_EQ(list->Levels, std::vector<int>{1});
  // Without a batch on the owner the child's notification bubbles up.
  gEvents.clear();
  child->SetVisible(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"child", "list"}));
}

TEST(NoxUpdate, ForceMakesOneUndoStepWithTheFirstOldValue) {
  // Declared before the list so that it is destroyed after it, since the list keeps a pointer to
  // it.
  TNoxHistory h;
  TNoxPtr<TNoxObjectList2> list(Create<TNoxObjectList2>());
  list->History = &h;
  auto* o = Create<TWatched>(list.get());
  // Enabled only after the object exists, so the notes cover just the changes below.
  h.SetEnable(true);
  o->SetForce(true);
  o->SetVisible(false);
  o->SetVisible(true);
  EXPECT_EQ(h.Notes().size(), 0u);  // still open
  o->SetForce(false);
  ASSERT_EQ(h.Notes().size(), 1u);
  TNoxVariant u, r;
  // Visible went from true to false and back to true. The merged note keeps the first old value
  // and the last new one, so both are true.
  ASSERT_TRUE(h.Notes()[0]->GetValue(o, "Visible", u, r));
  EXPECT_TRUE(VarToBool(u));
  EXPECT_TRUE(VarToBool(r));
  EXPECT_EQ(h.Notes()[0]->NameValue().size(), 1u);
  h.SetEnable(false);
}

TEST(NoxUpdate, AssignIsOneBatchAndCopiesTheFlags) {
  TNoxPtr<TWatched> a(Create<TWatched>());
  TNoxPtr<TWatched> b(Create<TWatched>());
  a->SetEnable(false);
  a->SetVisible(false);
  b->Levels.clear();
  b->Assign(a.get());
  EXPECT_FALSE(b->Enable());
  EXPECT_FALSE(b->Visible());
  // Two flags changed, yet there is a single notification, at level 2.
  EXPECT_EQ(b->Levels, std::vector<int>{2});
}

TEST(NoxUpdate, CacheBracketsCount) {
  TNoxPtr<TNoxObject6> o(Create<TNoxObject6>());
  o->BeginCache(nullptr, TRect{0, 0, 1, 1});
  o->BeginCache(nullptr, TRect{});
  // Two begins and one end leave a count of 1; the empty rectangle counts like any other.
  o->EndCache();
  EXPECT_EQ(o->CacheRef(), 1);
}
