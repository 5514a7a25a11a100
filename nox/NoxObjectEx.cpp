/*
 * Adds batched change notification, undo recording and XML persistence to Nox objects. Edits made
 * inside an update batch end in one change run, which then climbs through the owners until it
 * meets one with an open batch. Objects pick up their history from their direct owner while being
 * created, and their edits go into its active note, which later drives undo and redo. Loading and
 * saving walk an XML tree in which an element's name is the class name, so a list can rebuild its
 * items through the class registry.
 */
#include <exception>
#include "nox/NoxObjectEx.h"

#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"

namespace nox {

// Asks the direct owner only, without climbing further. With any other kind of owner, or none, the
// result is null and the object works without a history.
TNoxHistory* HistoryOfOwner(TNoxObject* Owner) {
  if (auto* o3 = NoxCast<TNoxObject3>(Owner)) return o3->History;
  if (auto* l2 = NoxCast<TNoxObjectList2>(Owner)) return l2->History;
  return nullptr;
}

// ----------------------------------------------------------- update batches

void TNoxUpdateCore::EndUpdate(int Level) {
  // The highest level of the batch wins and lasts until AfterChange clears it. With a count of 2,
  // EndUpdate(2) followed by EndUpdate(1) takes the count to 1, then 0, and Change runs at level
  // 2.
  if (Level > mUpdateLevel) mUpdateLevel = Level;
  --mUpdateCount;
  if (mUpdateCount == 0) {
    RunChange();
  } else if (mUpdateCount < 0) {
    throw ENoxError(EndUpdateError());
  }
}

void TNoxUpdateCore::RunChange() {
  // A batch that closes while this object is already running its change ends here, which stops
  // Change from recursing into itself.
  if (mUpdating) return;
  mUpdating = true;
  TNoxFinally reset([this] { mUpdating = false; });
  BeforeChange();
  // Declared after reset, so it is destroyed first: AfterChange still runs under mUpdating, and it
  // runs even when Change throws. If BeforeChange throws, only the flag is reset.
  TNoxFinally after([this] { AfterChange(); });
  Change();
}

void TNoxUpdateCore::AfterChange() {
  TNoxObject* owner = CoreSelf()->Owner();
  TNoxUpdateCore* up = nullptr;
  if (auto* o2 = NoxCast<TNoxObject2>(owner))
    up = o2;
  else if (auto* l2 = NoxCast<TNoxObjectList2>(owner))
    up = l2;
  // An owner with an open batch is left alone, since its own last EndUpdate will run the change.
  // Otherwise its RunChange notifies the next owner in turn.
  if (up && up->UpdateCount() == 0) up->RunChange();
  mUpdateLevel = 0;
}

namespace {

template <class F>
void RecordWith(TNoxUpdateCore* core, TNoxObject* self, F write) {
  TNoxHistory* h = core->CoreHistory();
  if (h && h->BeginChange(self)) {
    // Closes the change even when write throws, so a failed record cannot leave it open.
    TNoxFinally end([h] { h->EndChange(); });
    write(h->ActiveNote());
  }
}

}  // namespace

void TNoxUpdateCore::Record(const std::string& Key, const TNoxVariant& NewValue, const TNoxVariant& OldValue) {
  TNoxObject* self = CoreSelf();
  RecordWith(this, self, [&](TNoxHistoryNote* n) { n->SetValue(self, Key, NewValue, OldValue, false); });
}
void TNoxUpdateCore::Record(const std::string& Key, TPoint NewValue, TPoint OldValue) {
  TNoxObject* self = CoreSelf();
  RecordWith(this, self, [&](TNoxHistoryNote* n) { n->SetValue(self, Key, NewValue, OldValue); });
}
void TNoxUpdateCore::Record(const std::string& Key, TFloatPoint NewValue, TFloatPoint OldValue) {
  TNoxObject* self = CoreSelf();
  RecordWith(this, self, [&](TNoxHistoryNote* n) { n->SetValue(self, Key, NewValue, OldValue); });
}
void TNoxUpdateCore::Record(const std::string& Key, TRect NewValue, TRect OldValue) {
  TNoxObject* self = CoreSelf();
  RecordWith(this, self, [&](TNoxHistoryNote* n) { n->SetValue(self, Key, NewValue, OldValue); });
}
void TNoxUpdateCore::Record(const std::string& Key, TFloatRect NewValue, TFloatRect OldValue) {
  TNoxObject* self = CoreSelf();
  RecordWith(this, self, [&](TNoxHistoryNote* n) { n->SetValue(self, Key, NewValue, OldValue); });
}

// -------------------------------------------------------------- persistence

namespace {

// Persistence answers false instead of letting an exception out.
template <class F>
bool NoThrow(F step) {
  try {
    return step();
  } catch (const std::exception&) {
    // Only exceptions derived from std::exception become false; others pass through.
    return false;
  }
}

}  // namespace

bool TNoxPersistCore::Load(const std::string& FileName, TNoxPacked* Pack) {
  return NoThrow([&] {
    if (!FileExistsLib(FileName)) return false;
    TNoxXml xml;
    return xml.LoadFromFile(FileName) && Load(xml, Pack);
  });
}

bool TNoxPersistCore::Save(const std::string& FileName, TNoxPacked* Pack) {
  return NoThrow([&] {
    TNoxXml xml;
    // The tree is built before the pack or the disk is touched, so a failed build leaves no block
    // behind and writes no file.
    if (!Save(xml, Pack)) return false;
    if (Pack && !Pack->FindBlockFile(FileName)) {
      auto* block = Create<TNoxPackedBlockFile>(Pack);
      block->SetSrcName(FileName);
      block->SetDstName(ExtractFileNamePart(FileName));
    }
    return xml.SaveToFile(FileName);
  });
}

bool TNoxPersistCore::Load(TNoxXml& Xml, TNoxPacked* Pack) {
  return NoThrow([&] { return Xml.Root() && LoadNote(Xml.Root(), Pack); });
}

bool TNoxPersistCore::Save(TNoxXml& Xml, TNoxPacked* Pack) {
  return NoThrow([&] {
    Xml.SetEncoding("utf-8");
    return Xml.Root() && SaveNote(Xml.Root(), Pack);
  });
}

bool TNoxPersistCore::LoadNote(TNoxXmlNote Note, TNoxPacked* Pack) {
  return NoThrow([&] {
    // An element of another class is refused before anything is changed. Once reading has begun
    // there is no rollback: after an exception the answer is false, but properties already read
    // keep their new values.
    if (!Note || Note.Name() != PersistSelf()->ClassName()) return false;
    TNoxUpdateBatch batch(PersistBatch());  // none for a list
    LoadNoteProp(Note, Pack);
    return true;
  });
}

bool TNoxPersistCore::SaveNote(TNoxXmlNote Note, TNoxPacked* Pack) {
  return NoThrow([&] {
    if (!Note) return false;
    Note.SetName(PersistSelf()->ClassName());
    SaveNoteProp(Note, Pack);
    return true;
  });
}

// The list form reads and writes the child's properties directly and
// answers true.
bool TNoxPersistCore::LoadNoteChild(TNoxXmlNote Note, TNoxPacked* Pack) {
  return NoThrow([&] {
    TNoxXmlNote child = Note ? Note.FindNote(PersistSelf()->ClassName()) : TNoxXmlNote();
    if (!child) return false;
    // An object with a batch goes through LoadNote, so its property changes are reported together
    // when the batch closes.
    if (PersistBatch()) return LoadNote(child, Pack);
    LoadNoteProp(child, Pack);
    return true;
  });
}

bool TNoxPersistCore::SaveNoteChild(TNoxXmlNote Note, TNoxPacked* Pack) {
  return NoThrow([&] {
    if (!Note) return false;
    TNoxXmlNote child = Note.CreateNote(PersistSelf()->ClassName());
    if (PersistBatch()) return SaveNote(child, Pack);
    SaveNoteProp(child, Pack);
    return true;
  });
}

void TNoxPersistCore::LoadNoteProp(TNoxXmlNote, TNoxPacked*) {}
void TNoxPersistCore::SaveNoteProp(TNoxXmlNote, TNoxPacked*) {}

// --------------------------------------------------------------- TNoxObject2

void TNoxObject2::AssignBegin(TNoxObject* From, TNoxClass Target) {
  inherited::AssignBegin(From, Target);
  // Opened before AssignData, so the whole copy leads to one change run. Assign calls AssignEnd
  // even when the copying throws, which keeps the count balanced.
  BeginUpdate();
}

void TNoxObject2::AssignEnd(TNoxObject* From, TNoxClass Target) {
  inherited::AssignEnd(From, Target);
  EndUpdate(2);
}

void TNoxObject2::DoSetForce(bool NewValue, bool) {
  // Set before the hooks, so ForceBegin and ForceEnd already see the new state.
  mForce = NewValue;
  if (NewValue)
    ForceBegin();
  else
    ForceEnd();
}

// --------------------------------------------------------------- TNoxObject3

void TNoxObject3::AttachOwner() {
  History = HistoryOfOwner(Owner());
  mHistoryDisable = false;
  if (History) {
    // Both values are 0 because only the presence of "Create" counts: HistoryAction just asks
    // whether the note has it. It is written before recording is switched off below.
    if (History->BeginChange(this)) History->ActiveNote()->SetValue(this, "Create", TNoxVariant(int32_t(0)), TNoxVariant(int32_t(0)), false);
    if (History->Enable()) {
      History->SetEnable(false);
      // Remembers that this object switched the history off. An object created inside Construct
      // finds it off already, leaves the flag false, and so does not switch it on again too early
      // in its own AfterCreate.
      mHistoryDisable = true;
    }
  }
  inherited::AttachOwner();
}

void TNoxObject3::AfterCreate() {
  inherited::AfterCreate();
  // RunCreate reaches this step even when Construct throws, so a failed creation does not leave
  // the history off.
  if (mHistoryDisable) {
    History->SetEnable(true);
    mHistoryDisable = false;
  }
  if (History) History->EndChange();
}

void TNoxObject3::ForceBegin() {
  inherited::ForceBegin();
  // Holds a change open until ForceEnd. The two methods mirror each other: the inherited step
  // comes first here and last there.
  if (History) History->BeginChange(this);
}

void TNoxObject3::ForceEnd() {
  if (History) History->EndChange();
  inherited::ForceEnd();
}

void TNoxObject3::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  if (!Note) return;
  bool created = Note->GetValue(this, "Create");
  bool deleted = Note->GetValue(this, "Delete");
  switch (Action) {
    case fha_Undo:
      // Undoing a creation only marks the object deleted, so that a redo can bring the same object
      // back. Real freeing is left to Apply, for a deletion, and Abort, for a creation.
      if (created) SetDelete(true);
      if (deleted) SetDelete(false);
      break;
    case fha_Redo:
      if (created) SetDelete(false);
      if (deleted) SetDelete(true);
      break;
    case fha_Apply:
      if (deleted) Free();
      break;
    case fha_Abort:
      if (created) Free();
      break;
  }
}

// --------------------------------------------------------------- TNoxObject5

void TNoxObject5::AttachOwner() {
  // Opened before the object joins its owner and closed in AfterCreate, so attaching and
  // constructing produce a single change run, after the inherited step has ended the history
  // change.
  BeginUpdate();
  inherited::AttachOwner();
}

void TNoxObject5::Construct() {
  inherited::Construct();
  // Fields are set directly here, as in AssignData and LoadNoteProp, so the setters and their
  // recording are bypassed.
  mVisible = true;
  mEnable = true;
}

void TNoxObject5::AfterCreate() {
  inherited::AfterCreate();
  EndUpdate(2);
}

void TNoxObject5::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxObject5*>(From);
  mDeleted = src->mDeleted;
  mEnable = src->mEnable;
  // A page's visibility marks its selection in the view; it is not copied.
  bool isPage = false;
  // Walking up the parents also catches classes derived from the page class, and comparing names
  // avoids needing its type here.
  for (TNoxClass c = From->ClassType(); c; c = c->Parent)
    if (std::string(c->Name) == "TNoxPage") isPage = true;
  if (!isPage) mVisible = src->mVisible;
}

void TNoxObject5::DoSetDelete(bool NewValue, bool OldValue) {
  TNoxUpdateBatch batch(this);
  // Must come before the history is switched off. The visibility change that follows is a
  // consequence of the deletion and gets no record of its own: deleting hides the object,
  // undeleting shows it.
  Record("Delete", ToVariant(NewValue), ToVariant(OldValue));
  TNoxHistoryOff off(History);
  mDeleted = NewValue;
  SetVisible(!NewValue);
}

void TNoxObject5::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  // The recorded properties are restored first; the inherited step comes last because it may
  // change visibility again through SetDelete, or free the object.
  RestoreProp(Note, Action, "Visible", mVisible);
  RestoreProp(Note, Action, "Enable", mEnable);
  inherited::HistoryAction(Action, Note);
}

void TNoxObject5::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  // A missing property reads as true, the same value Construct gives.
  mVisible = Note.GetProperty("Visible", true);
  mEnable = Note.GetProperty("Enable", true);
}

void TNoxObject5::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Visible", mVisible, true);
  Note.SetProperty("Enable", mEnable, true);
}

// ----------------------------------------------------------- TNoxObjectList2

void TNoxObjectList2::Construct() {
  inherited::Construct();
  // Must be set before items are created, since they take their history from this list in their
  // AttachOwner.
  History = HistoryOfOwner(Owner());
}

void TNoxObjectList2::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  TNoxPersistCore::LoadNoteProp(Note, Pack);
  // Loading replaces the content: the old items are freed, not merged with the new ones.
  Clear(true);
  for (pugi::xml_node c = Note.Node().first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    try {
      TNoxClass cls = FindNoxClass(c.name());
      // Unregistered classes and those the list does not accept are skipped, and the rest still
      // load.
      if (!cls || !AcceptsItemClass(cls)) continue;
      // Creating the item with this list as owner also adds it, so no Add call follows. LoadNote's
      // answer is ignored, so an item that fails to load stays in the list with whatever it has
      // read.
      TNoxObject* item = NoxCreate(cls, this);
      if (auto* o4 = NoxCast<TNoxObject4>(item)) o4->LoadNote(TNoxXmlNote(c), Pack);
    } catch (const std::exception&) {
      // An item whose construction raised is gone again (NoxCreate frees
      // it); the next element is read.
    }
  }
}

void TNoxObjectList2::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  TNoxPersistCore::SaveNoteProp(Note, Pack);
  // Walks a copy, so a change to the list during saving cannot invalidate the loop. Items that are
  // not TNoxObject4 are left out of the XML.
  std::vector<TNoxObject*> items = Items();
  for (TNoxObject* item : items)
    if (auto* o4 = NoxCast<TNoxObject4>(item)) o4->SaveNoteChild(Note, Pack);
}

}  // namespace nox
