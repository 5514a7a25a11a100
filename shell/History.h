// THistory: the undo and redo list of the main window.  Every action that
// changes the look of the result records a snapshot (shell/HistorySnapshot.h)
// of the effect stack, the frame, the preview's text and picture layers, the
// preview size and the gallery position; undo and redo rebuild all of it.
//
// The history reaches the window only through IHistoryHost, so it is the
// same code in the program and in tests without widgets.  GUI thread only.
//
// The list: at least one entry after ClearHistory (an empty entry is the
// state before anything was applied), 0 <= CurrentItem() < Count(); entries
// after the current one are the redo tail, dropped by the next Add.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Status.h"
#include "shell/HistorySnapshot.h"

namespace vx {

class TCustomLayer;
class TEffectsManager;
class TLayerCollection;
class TPicturesLayer;
class TPositionedLayer;

// The enabled states UpdateButtons gives the window's controls; an unset
// optional leaves that control as it is.
struct THistoryButtons {
  bool Undo = false, Redo = false;  // and the menu items that follow them
  bool ClearAll = false;            // the active page's clear command
  bool DeleteFrame = false;
  std::optional<bool> DelTextLayer, DelClipartLayer;
  friend bool operator==(const THistoryButtons&, const THistoryButtons&) = default;
};

// Pages of the main window.
inline constexpr int kPageEffects = 0, kPageBorders = 1, kPageText = 2, kPageClipart = 3;

// What is shown, as UpdateButtons weighs it.
struct THistoryButtonInput {
  bool MustGoBack = false, MustGoNext = false;
  int ActivePage = kPageEffects;
  int EffectsCount = 0;
  bool HasFrame = false;
  int TextLayers = 0, PictureLayers = 0;
  // The selected layer's kind: kHistoryTextLayer, kHistoryPictureLayer, or
  // -1 for no selection (or another kind of layer).
  int SelectedKind = -1;
};
THistoryButtons HistoryButtonStates(const THistoryButtonInput& in);

class IHistoryHost {
 public:
  virtual ~IHistoryHost() = default;

  // --- what a snapshot records and restores ---
  virtual TEffectsManager& HistoryEffects() = 0;
  // The preview's layers and the size of its bitmap.
  virtual TLayerCollection& HistoryLayers() = 0;
  virtual TPoint HistoryBitmapSize() const = 0;

  // --- the gallery ---
  virtual int HistoryCategoryCount() const = 0;
  // The selected category (-1: none) and gallery item (-1: none).
  virtual int HistoryCategoryIndex() const = 0;
  virtual int HistoryPresetIndex() const = 0;
  // Selects a category and shows its name on the category button, without
  // filling the gallery.
  virtual void HistorySelectCategory(int index) = 0;
  // Fills the gallery with the selected category (ListBoxPresetCategoryesListClick).
  virtual void HistoryShowSelectedCategory() = 0;
  // Selects a gallery item (-1 clears) without applying its preset.
  virtual void HistorySelectPreset(int index) = 0;

  // --- the window ---
  virtual void HistoryDoPreview() = 0;
  virtual void HistoryResetAllToDefault() = 0;
  // No layer selected, no selection band (SetSelection with none, RBLayer none).
  virtual void HistoryClearSelection() = 0;
  virtual TCustomLayer* HistorySelectedLayer() const = 0;
  // A restored layer joins the window's layer handling (its mouse press
  // selects it, LayerMouseDown).
  virtual void HistoryLayerRestored(TPositionedLayer& layer) = 0;
  // Loads a clipart layer's picture (UpdateClipartLayer); fails with the
  // reason when it cannot be read.
  virtual TStatus HistoryLoadClipart(TPicturesLayer& layer) = 0;
  virtual void HistoryInvalidatePreview() = 0;
  virtual int HistoryActivePage() const = 0;
  virtual void HistoryApplyButtons(const THistoryButtons& buttons) = 0;
  // Shown once per failed step.
  virtual void HistoryReportError(const std::string& message) = 0;
};

class THistory {
 public:
  explicit THistory(IHistoryHost* host = nullptr) : host_(host) {}
  void SetHost(IHistoryHost* host) { host_ = host; }
  IHistoryHost* Host() const { return host_; }

  // Records the state after a change: `Val` is the stack's SaveToString.
  // Drops the redo tail, appends, moves to the new entry, UpdateButtons.
  // While a step rebuilds the window nothing is recorded: what the rebuild
  // sets off (a timer firing under a message box) is no change of the user's.
  void Add(const std::string& Val);
  bool Restoring() const { return restoring_; }
  // Add unless the snapshot equals the current entry (leaving the preset
  // editor without a change records nothing); true when it recorded.
  bool AddIfChanged(const std::string& Val);
  // [empty entry], current 0: a photo was loaded.
  void ClearHistory();
  // [snapshot of Str], current 0: another photo was opened with the effects kept.
  void ClearAndSetFirstSteep(const std::string& Str);

  int Count() const { return int(FHistory.size()); }
  int CurrentItem() const { return FCurrentItem; }
  const std::string& Entry(int index) const { return FHistory.at(size_t(index)); }
  bool MustGoBack() const { return FCurrentItem > 0; }
  bool MustGoNext() const { return FCurrentItem < Count() - 1 && FCurrentItem >= 0; }

  // Step back or forward and rebuild the window.  An entry that cannot be
  // read is reported once and changes nothing, the current entry included;
  // false then.
  bool Undo();
  bool Redo();

  // The snapshot of the window's state with the effect string EffectStr.
  std::string GenerateSaveString(const std::string& EffectStr) const;
  // Rebuilds the window from a snapshot: the stack, the frame, the preview,
  // the gallery position, the layers.  Fails, with nothing changed, when
  // the snapshot cannot be read.  A picture that cannot be loaded leaves its
  // layer out and the rest is restored (a success): the first such reason is
  // reported to the host (HistoryReportError) once the layers are back.
  TStatus LoadParamsFromStr(const std::string& Str);
  void UpdateButtons();

 private:
  void Append(std::string snapshot);
  bool StepTo(int index);
  void RestoreGallery(const THistorySnapshot& s);
  std::string RestoreLayers(const THistorySnapshot& s);

  IHistoryHost* host_ = nullptr;
  bool restoring_ = false;
  std::vector<std::string> FHistory;
  int FCurrentItem = 0;
};

}  // namespace vx
