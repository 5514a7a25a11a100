// The change history: notes and their keys, depth, redo tail, undo and redo
// of objects, and objects freed by the history.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "nox/NoxHistory.h"
#include "nox/NoxObjectEx.h"

using namespace nox;

namespace {

// An object with one integer and one rectangle property under the history,
// as every graphic object of the library has them.
class TShape : public TNoxObject5 {
  NOX_CLASS(TShape, TNoxObject5)
 public:
  static int sAlive;
  static bool sThrowOnUndo;

  int Size() const { return mSize; }
  void SetSize(int v) {
    if (v != mSize) DoSetSize(v, mSize);
  }
  TFloatRect Location() const { return mLocation; }
  void SetLocation(TFloatRect v) {
    if (!(v == mLocation)) DoSetLocation(v, mLocation);
  }

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override {
    if (Action == fha_Undo && sThrowOnUndo) throw std::runtime_error("undo failed");
    RestoreProp(Note, Action, "Size", mSize);
    RestoreProp(Note, Action, "Location", mLocation);
    inherited::HistoryAction(Action, Note);
  }

 protected:
  void Construct() override {
    inherited::Construct();
    ++sAlive;
  }
  void Destruct() override {
    --sAlive;
    inherited::Destruct();
  }
  virtual void DoSetSize(int NewValue, int OldValue) { SetProp("Size", mSize, NewValue, OldValue); }
  virtual void DoSetLocation(TFloatRect NewValue, TFloatRect OldValue) {
    SetProp("Location", mLocation, NewValue, OldValue);
  }

 private:
  int mSize = 0;
  TFloatRect mLocation{0, 0, 100, 100};
};
int TShape::sAlive = 0;
bool TShape::sThrowOnUndo = false;

// A shape group owning one member shape.
class TGroup : public TNoxObject5 {
  NOX_CLASS(TGroup, TNoxObject5)
 public:
  TShape* Member = nullptr;

 protected:
  void Construct() override {
    inherited::Construct();
    Member = Create<TShape>(this);
  }
  void Destruct() override {
    Member->Free();
    inherited::Destruct();
  }
};

// A document: a list with an enabled history its items record into.
struct Doc {
  TNoxHistory history;
  TNoxPtr<TNoxObjectList2> list;
  Doc() {
    list.reset(Create<TNoxObjectList2>());
    list->History = &history;
    history.SetEnable(true);
  }
  ~Doc() {
    history.SetEnable(false);
    list.reset();
  }
};

TNoxHistoryNote* NoteWithKey(TNoxHistory& h, const std::string& key) {
  auto* n = new TNoxHistoryNote(&h);
  n->SetValue(key, TNoxVariant(int32_t(1)), TNoxVariant(int32_t(0)), false);
  return n;
}

}  // namespace

TEST(NoxHistory, DisabledHistoryRecordsNothing) {
  TNoxHistory h;
  TNoxPtr<TNoxObject> o(Create<TNoxObject>());
  EXPECT_FALSE(h.BeginChange(o.get()));
  EXPECT_EQ(h.ActiveNote(), nullptr);
  h.EndChange();
  h.AbortChange();
  EXPECT_EQ(h.Notes().size(), 0u);
  EXPECT_EQ(h.Depth(), 100);
  EXPECT_FALSE(h.UndoEnable());
  EXPECT_FALSE(h.RedoEnable());
}

TEST(NoxHistory, NestedChangesMakeOneNoteAndEmptyChangesNone) {
  TNoxHistory h;
  h.SetEnable(true);
  TNoxPtr<TNoxObject> o(Create<TNoxObject>());
  ASSERT_TRUE(h.BeginChange(o.get()));
  ASSERT_TRUE(h.BeginChange(o.get()));
  h.ActiveNote()->SetValue(o.get(), "Size", TNoxVariant(int32_t(2)), TNoxVariant(int32_t(1)), false);
  EXPECT_EQ(h.ActiveNote()->TargetList().size(), 1u);
  h.EndChange();
  EXPECT_EQ(h.Notes().size(), 0u);
  h.EndChange();
  EXPECT_EQ(h.Notes().size(), 1u);
  EXPECT_EQ(h.Current(), 1);
  ASSERT_TRUE(h.BeginChange(o.get()));
  h.EndChange();
  EXPECT_EQ(h.Notes().size(), 1u);
  EXPECT_EQ(h.Current(), 1);
  EXPECT_EQ(h.ActiveNote(), nullptr);
}

TEST(NoxHistory, DepthAppliesTheOldestAndAddDropsTheRedoTail) {
  TNoxHistory h;
  h.SetDepth(2);
  h.Add(NoteWithKey(h, "a"));
  h.Add(NoteWithKey(h, "b"));
  h.Add(NoteWithKey(h, "c"));
  ASSERT_EQ(h.Notes().size(), 2u);
  EXPECT_TRUE(h.Notes()[0]->GetValue("b"));
  EXPECT_EQ(h.Current(), 2);

  TNoxHistory g;
  for (const char* k : {"a", "b", "c"}) g.Add(NoteWithKey(g, k));
  g.Undo();
  g.Undo();
  EXPECT_EQ(g.Current(), 1);
  EXPECT_TRUE(g.RedoEnable());
  g.Add(NoteWithKey(g, "d"));
  ASSERT_EQ(g.Notes().size(), 2u);
  EXPECT_TRUE(g.Notes()[1]->GetValue("d"));
  EXPECT_EQ(g.Current(), 2);
  EXPECT_FALSE(g.RedoEnable());

  g.SetCurrent(1);  // drops the tail without undoing
  EXPECT_EQ(g.Notes().size(), 1u);
  g.Clear();
  EXPECT_FALSE(g.UndoEnable());
  EXPECT_EQ(g.Current(), 0);
}

TEST(NoxHistory, RemovingADoneNoteKeepsTheRedoTail) {
  TNoxHistory h;
  TNoxHistoryNote* first = NoteWithKey(h, "a");
  h.Add(first);
  h.Add(NoteWithKey(h, "b"));
  h.Add(NoteWithKey(h, "c"));
  h.Undo();  // c can be redone
  h.Remove(first);
  ASSERT_EQ(h.Notes().size(), 1u);  // the undone c was dropped, b stays
  EXPECT_TRUE(h.Notes()[0]->GetValue("b"));
  EXPECT_EQ(h.Current(), 1);
}

TEST(NoxHistoryNote, KeysKeepTheFirstUndoValueAndCompareWithoutCase) {
  TNoxHistory h;
  TNoxHistoryNote n(&h);
  n.SetValue("Obj.Size", TNoxVariant(int32_t(2)), TNoxVariant(int32_t(1)), false);
  n.SetValue("obj.size", TNoxVariant(int32_t(3)), TNoxVariant(int32_t(2)), false);
  TNoxVariant u, r;
  ASSERT_TRUE(n.GetValue("OBJ.SIZE", u, r));
  EXPECT_EQ(VarToInt(u), 1);
  EXPECT_EQ(VarToInt(r), 3);
  n.SetValue("Obj.Size", TNoxVariant(int32_t(5)), TNoxVariant(int32_t(4)), true);
  ASSERT_TRUE(n.GetValue("Obj.Size", u, r));
  EXPECT_EQ(VarToInt(u), 4);
  EXPECT_EQ(VarToInt(r), 5);
  EXPECT_EQ(n.NameValue().size(), 1u);

  EXPECT_FALSE(n.GetValue("Other", u, r));
  EXPECT_EQ(VarToInt(u), 0);
  TNoxVariant v(std::string("x"));
  EXPECT_FALSE(n.GetValue("Other", fha_Apply, v));  // absent: no error
  EXPECT_EQ(VarToInt(v), 0);
  try {
    n.GetValue("Obj.Size", fha_Apply, v);
    FAIL() << "no exception";
  } catch (const ENoxError& e) {
    EXPECT_STREQ(e.what(), "ERROR: HistoryNote.GetValue");
  }
}

TEST(NoxHistoryNote, RectanglesArePresenceMarkerAndFourComponents) {
  TNoxHistory h;
  TNoxHistoryNote n(&h);
  TNoxPtr<TNoxObject> o(Create<TNoxObject>());
  TFloatRect oldR{1.5, 2, 3, 4}, newR{10, 20, 30, 40};
  n.SetValue(o.get(), "Location", newR, oldR, true);
  std::string p = o->UniqueName() + ".Location";
  EXPECT_EQ(n.NameValue(), (std::vector<std::string>{p, p + ".X1", p + ".Y1", p + ".X2", p + ".Y2"}));
  TFloatRect got{0, 0, 0, 0};
  ASSERT_TRUE(n.GetValue(o.get(), "Location", fha_Undo, got));
  EXPECT_EQ(got, oldR);
  // Point form: a missing component keeps the caller's value.
  n.SetValue(o.get(), "Pos.X", TNoxVariant(int32_t(7)), TNoxVariant(int32_t(6)), false);
  n.SetValue(o.get(), "Pos", TNoxVariant(int32_t(0)), TNoxVariant(int32_t(0)), false);
  TPoint pt{-1, -2};
  ASSERT_TRUE(n.GetValue(o.get(), "Pos", fha_Redo, pt));
  EXPECT_EQ(pt, (TPoint{7, -2}));
  TPoint none{5, 5};
  EXPECT_FALSE(n.GetValue(o.get(), "Missing", fha_Redo, none));
}

// Every point and rectangle form: the marker and component keys in order,
// integer forms stored as 32-bit integers and floating ones as reals, the
// first undo value kept even when Replace is asked for, and both actions
// read back component by component.
template <class S>
void CheckShapeForm(S first, S second, S third, const std::vector<std::string>& suffixes, bool integral) {
  TNoxHistory h;
  TNoxHistoryNote n(&h);
  TNoxPtr<TNoxObject> o(Create<TNoxObject>());
  n.SetValue(o.get(), "P", second, first, true);
  n.SetValue(o.get(), "P", third, second, true);  // Replace is ignored by these forms
  std::string key = o->UniqueName() + ".P";
  std::vector<std::string> keys{key};
  for (const auto& sfx : suffixes) keys.push_back(key + sfx);
  EXPECT_EQ(n.NameValue(), keys);
  for (size_t i = 1; i < keys.size(); ++i) {
    EXPECT_EQ(std::holds_alternative<int32_t>(n.UndoValue()[i]), integral) << keys[i];
    EXPECT_EQ(std::holds_alternative<double>(n.RedoValue()[i]), !integral) << keys[i];
  }
  S undo{}, redo{};
  ASSERT_TRUE(n.GetValue(o.get(), "P", fha_Undo, undo));
  ASSERT_TRUE(n.GetValue(o.get(), "P", fha_Redo, redo));
  EXPECT_TRUE(undo == first);
  EXPECT_TRUE(redo == third);
}

TEST(NoxHistoryNote, PointAndRectangleFormsKeepEachComponentApart) {
  CheckShapeForm(TPoint{1, 2}, TPoint{3, 4}, TPoint{-5, 6}, {".X", ".Y"}, true);
  CheckShapeForm(TFloatPoint{1.5, 2}, TFloatPoint{3, 4}, TFloatPoint{-5.25, 6}, {".X", ".Y"}, false);
  CheckShapeForm(TRect{1, 2, 3, 4}, TRect{5, 6, 7, 8}, TRect{-9, 10, 11, 12}, {".X1", ".Y1", ".X2", ".Y2"}, true);
  CheckShapeForm(TFloatRect{1, 2.5, 3, 4}, TFloatRect{5, 6, 7, 8}, TFloatRect{-9, 10, 11.75, 12},
                 {".X1", ".Y1", ".X2", ".Y2"}, false);
}

TEST(NoxHistory, PropertyChangesUndoAndRedo) {
  Doc d;
  auto* s = Create<TShape>(d.list.get());
  size_t notes = d.history.Notes().size();
  s->SetSize(5);
  s->SetLocation({0, 20, 100, 70});
  EXPECT_EQ(d.history.Notes().size(), notes + 2);
  d.history.Undo();
  EXPECT_EQ(s->Location(), (TFloatRect{0, 0, 100, 100}));
  EXPECT_EQ(s->Size(), 5);
  d.history.Undo();
  EXPECT_EQ(s->Size(), 0);
  d.history.Redo();
  d.history.Redo();
  EXPECT_EQ(s->Size(), 5);
  EXPECT_EQ(s->Location(), (TFloatRect{0, 20, 100, 70}));
  EXPECT_TRUE(d.history.Enable());
}

TEST(NoxHistory, CreationIsOneUndoableStepAndAnAbandonedCreationFreesTheObject) {
  Doc d;
  int alive = TShape::sAlive;
  auto* s = Create<TShape>(d.list.get());
  ASSERT_EQ(d.history.Notes().size(), 1u);
  EXPECT_TRUE(d.history.Notes()[0]->GetValue(s, "Create"));
  EXPECT_TRUE(s->Visible());
  d.history.Undo();
  EXPECT_TRUE(s->Delete());
  EXPECT_FALSE(s->Visible());
  d.history.Redo();
  EXPECT_FALSE(s->Delete());
  EXPECT_TRUE(s->Visible());
  d.history.Undo();
  // A new step after the undo: the creation can never be redone, the object goes.
  auto* other = Create<TShape>(d.list.get());
  EXPECT_EQ(TShape::sAlive, alive + 1);
  EXPECT_EQ(d.list->Count(), 1);
  EXPECT_EQ(d.list->Item(0), other);
}

TEST(NoxHistory, DeleteHidesWithoutAVisibleRecordAndUndoShowsAgain) {
  Doc d;
  auto* s = Create<TShape>(d.list.get());
  s->SetDelete(true);
  ASSERT_EQ(d.history.Notes().size(), 2u);
  TNoxHistoryNote* n = d.history.Notes()[1];
  EXPECT_TRUE(n->GetValue(s, "Delete"));
  EXPECT_FALSE(n->GetValue(s, "Visible"));
  EXPECT_FALSE(s->Visible());
  d.history.Undo();
  EXPECT_FALSE(s->Delete());
  EXPECT_TRUE(s->Visible());
  d.history.Redo();
  EXPECT_TRUE(s->Delete());
}

TEST(NoxHistory, AppliedDeletionFreesTheObjectWithoutTouchingItAfterwards) {
  Doc d;
  d.history.SetDepth(1);
  int alive = TShape::sAlive;
  auto* s = Create<TShape>(d.list.get());
  s->SetDelete(true);  // the creation note falls off
  EXPECT_EQ(TShape::sAlive, alive + 1);
  Create<TNoxObject5>(d.list.get());  // the deletion note falls off: s is freed
  EXPECT_EQ(TShape::sAlive, alive);
  EXPECT_EQ(d.list->Count(), 1);
}

TEST(NoxHistory, ANoteNeverReachesAnObjectFreedMeanwhile) {
  Doc d;
  auto* a = Create<TShape>(d.list.get());
  auto* b = Create<TShape>(d.list.get());
  d.history.BeginChange(a);
  a->SetSize(1);
  b->SetSize(2);
  d.history.EndChange();
  TNoxHistoryNote* n = d.history.Notes().back();
  EXPECT_EQ(n->TargetList().size(), 2u);
  b->Free();
  EXPECT_EQ(n->TargetList().size(), 1u);
  d.history.Undo();  // ASan reports any touch of b
  EXPECT_EQ(a->Size(), 0);
}

TEST(NoxHistory, FreesDuringANoteWaitForItsEnd) {
  // The note holds a group and, before it, the group's own member.  Running
  // from the last target, applying the deletion frees the group, whose
  // teardown frees the member the note has yet to visit.
  Doc d;
  int alive = TShape::sAlive;
  auto* g = Create<TGroup>(d.list.get());
  ASSERT_TRUE(d.history.BeginChange(g->Member));
  g->Member->SetSize(4);
  g->SetDelete(true);
  d.history.EndChange();
  ASSERT_EQ(d.history.Notes().back()->TargetList().size(), 2u);
  EXPECT_EQ(TShape::sAlive, alive + 1);
  d.history.SetDepth(0);  // both notes are applied: ASan reports any touch of freed objects
  EXPECT_EQ(TShape::sAlive, alive);
  EXPECT_EQ(d.list->Count(), 0);
}

TEST(NoxHistory, SwitchedBackOnWhenAnActionThrows) {
  Doc d;
  auto* s = Create<TShape>(d.list.get());
  s->SetSize(3);
  TShape::sThrowOnUndo = true;
  EXPECT_THROW(d.history.Undo(), std::runtime_error);
  TShape::sThrowOnUndo = false;
  EXPECT_TRUE(d.history.Enable());
  EXPECT_EQ(s->UpdateCount(), 0);
}

TEST(NoxHistory, AbortChangeRevertsAndFreesCreatedObjects) {
  Doc d;
  int alive = TShape::sAlive;
  auto* keep = Create<TShape>(d.list.get());
  d.history.BeginChange(keep);
  keep->SetSize(9);
  Create<TShape>(d.list.get());
  EXPECT_EQ(TShape::sAlive, alive + 2);
  d.history.AbortChange();
  EXPECT_EQ(keep->Size(), 0);
  EXPECT_EQ(TShape::sAlive, alive + 1);
  EXPECT_EQ(d.list->Count(), 1);
  EXPECT_EQ(d.history.ActiveNote(), nullptr);
}

TEST(NoxHistory, OnActionFollowsUndoAndRedo) {
  TNoxHistory h;
  std::vector<TNoxHistoryAction> seen;
  h.OnAction = [&](TNoxHistory*, TNoxHistoryAction a) { seen.push_back(a); };
  h.Undo();  // nothing to undo: no event
  h.Add(NoteWithKey(h, "a"));
  h.Undo();
  h.Redo();
  h.Redo();
  EXPECT_EQ(seen, (std::vector<TNoxHistoryAction>{fha_Undo, fha_Redo}));
}

TEST(NoxHistory, VisibleAndEnableUndoAndApplyOrAbortLeaveThemAlone) {
  Doc d;
  auto* s = Create<TShape>(d.list.get());
  s->SetEnable(false);
  s->SetVisible(false);
  d.history.Undo();
  EXPECT_TRUE(s->Visible());
  EXPECT_FALSE(s->Enable());
  d.history.Undo();
  EXPECT_TRUE(s->Enable());
  d.history.Redo();
  EXPECT_FALSE(s->Enable());
  EXPECT_TRUE(s->Visible());
  d.history.SetCurrent(1);  // both changes are dropped, none is undone
  EXPECT_TRUE(s->Visible());
  EXPECT_FALSE(s->Enable());
}

TEST(NoxHistory, OneChangeOverManyObjectsStaysLinear) {
  // 5 000 objects created and changed in one open change, half of them freed:
  // target and key lookups must not scan the whole note each time.
  Doc d;
  const int n = 5000;
  auto* anchor = Create<TShape>(d.list.get());
  ASSERT_TRUE(d.history.BeginChange(anchor));
  std::vector<TShape*> shapes;
  for (int i = 0; i < n; ++i) {
    shapes.push_back(Create<TShape>(d.list.get()));
    shapes.back()->SetSize(i + 1);
  }
  d.history.EndChange();
  TNoxHistoryNote* note = d.history.Notes().back();
  EXPECT_EQ(note->TargetList().size(), size_t(n) + 1);
  EXPECT_EQ(note->NameValue().size(), size_t(2 * n));
  for (int i = 0; i < n; i += 2) shapes[size_t(i)]->Free();
  EXPECT_EQ(note->TargetList().size(), size_t(n / 2) + 1);
  d.history.Undo();  // the remaining shapes are deleted again
  EXPECT_TRUE(shapes[1]->Delete());
  EXPECT_EQ(shapes[1]->Size(), 0);
}
