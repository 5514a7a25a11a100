// What the fuzz targets share: hostile bytes as text, a scratch file name of
// their own process, the vector library's folder manager without roots, and
// a hostile document loaded into a list that creates its items by class
// name, with every change recorded so it can be undone, redone and written
// back.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nox/NoxHistory.h"
#include "nox/NoxManagerFolder.h"
#include "nox/NoxObjectEx.h"
#include "nox/NoxXml.h"

namespace fuzzsupport {

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// "<temporary folder>/<name>_<process id><suffix>": parallel fuzz jobs never
// share their scratch files.  The temporary folder is TMPDIR, else /tmp.
inline std::string ProcessTempPath(const std::string& name, const std::string& suffix = "") {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "_" + std::to_string(getpid()) + suffix;
}

// No root folders: every file a hostile document names is refused, so no
// file is ever opened.
inline void NoRootFolders() {
  nox::TNoxManagerFolder& folders = nox::NoxManagerFolder();
  folders.FolderBase().clear();
  folders.FolderAdvance().clear();
  folders.FolderTemp().clear();
}

// A hostile document read as the items of a list of class TList (under
// Owner when one is given), its changes recorded in a history of its own.
template <class TList>
class THostileList {
 public:
  THostileList() = default;
  THostileList(const THostileList&) = delete;
  THostileList& operator=(const THostileList&) = delete;
  ~THostileList() {
    mHistory.SetEnable(false);
    mList.reset();
  }

  // False when the bytes are no XML document: nothing was made.
  bool Load(const std::string& text, nox::TNoxObject* Owner = nullptr) {
    nox::TNoxXml xml;
    if (!xml.LoadFromString(text)) return false;
    mHistory.SetEnable(true);
    mList.reset(nox::Create<TList>(Owner));
    mList->History = &mHistory;
    xml.Root().SetName(TList::StaticClass()->Name);
    mList->Load(xml);
    return true;
  }

  TList* List() const { return mList.get(); }

  // Undoes and redoes every change, writes the list and traps unless what
  // it wrote reads again.
  void UndoRedoAndWrite() {
    while (mHistory.UndoEnable()) mHistory.Undo();
    while (mHistory.RedoEnable()) mHistory.Redo();
    nox::TNoxXml out;
    mList->Save(out);
    nox::TNoxXml again;
    if (!again.LoadFromString(out.SaveToString())) __builtin_trap();
  }

 private:
  nox::TNoxHistory mHistory;  // outlives the list that records into it
  nox::TNoxPtr<TList> mList;
};

}  // namespace fuzzsupport
