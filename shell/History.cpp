/*
 * Keeps the undo and redo list as text snapshots, with one index to the state now shown. Recording
 * goes from GenerateSaveString to Append, which cuts the redo tail. Stepping goes through StepTo,
 * which hands the entry to LoadParamsFromStr and moves the index only when that succeeded. The
 * restoring_ flag links the two paths: while a step rebuilds the window, Add and AddIfChanged
 * record nothing. Changes of the list or index end in UpdateButtons, which gathers the window's
 * state and passes it through HistoryButtonStates.
 */
#include "shell/History.h"

#include <exception>

#include "effects/EffectsManager.h"
#include "effects/UiText.h"
#include "shell/PreviewLayers.h"

namespace vx {

THistoryButtons HistoryButtonStates(const THistoryButtonInput& in) {
  THistoryButtons b;
  b.Redo = in.MustGoNext;
  b.Undo = in.MustGoBack;
  switch (in.ActivePage) {
    case kPageEffects: b.ClearAll = in.EffectsCount > 0; break;
    case kPageBorders: b.ClearAll = in.HasFrame; break;
    case kPageText: b.ClearAll = in.TextLayers > 0; break;
    case kPageClipart: b.ClearAll = in.PictureLayers > 0; break;
    default: b.ClearAll = false; break;
  }
  b.DeleteFrame = in.HasFrame;
  if (in.SelectedKind == kHistoryTextLayer || in.SelectedKind == kHistoryPictureLayer) {
    b.DelTextLayer = in.SelectedKind == kHistoryTextLayer;
    b.DelClipartLayer = in.SelectedKind == kHistoryPictureLayer;
  }
  return b;
}

// --- the list -------------------------------------------------------------------------------------

void THistory::Add(const std::string& Val) {
  if (!restoring_) Append(GenerateSaveString(Val));
}

// With 5 entries and current 2, the list is cut to 3, the new entry makes 4 and current becomes 3.
// On a list still empty nothing is cut and current stays 0.
void THistory::Append(std::string snapshot) {
  if (FCurrentItem + 1 < Count()) FHistory.resize(size_t(FCurrentItem + 1));
  FHistory.push_back(std::move(snapshot));
  FCurrentItem = Count() - 1;
  UpdateButtons();
}

bool THistory::AddIfChanged(const std::string& Val) {
  if (restoring_) return false;
  std::string s = GenerateSaveString(Val);
  // A new THistory has current 0 but no entries, so the range is checked before indexing. The
  // whole text is compared, so a moved layer or another gallery item also counts as a change.
  if (FCurrentItem >= 0 && FCurrentItem < Count() && FHistory[size_t(FCurrentItem)] == s) return false;
  Append(std::move(s));
  return true;
}

void THistory::ClearHistory() {
  FHistory.assign(1, std::string());
  FCurrentItem = 0;
  UpdateButtons();
}

// The first entry is a full snapshot here, not the empty string, so undoing back to it goes
// through LoadParamsFromStr instead of the reset.
void THistory::ClearAndSetFirstSteep(const std::string& Str) {
  FHistory.assign(1, GenerateSaveString(Str));
  FCurrentItem = 0;
  UpdateButtons();
}

bool THistory::Undo() {
  if (!MustGoBack()) return false;
  return StepTo(FCurrentItem - 1);
}

bool THistory::Redo() {
  if (!MustGoNext()) return false;
  return StepTo(FCurrentItem + 1);
}

bool THistory::StepTo(int index) {
  if (!host_ || restoring_) return false;
  restoring_ = true;
  // Clears the flag on every way out, an exception from the host included; left set, it would make
  // Add, AddIfChanged and StepTo refuse from then on.
  struct TRestoring {
    bool& flag;
    ~TRestoring() { flag = false; }
  } restoring{restoring_};
  TStatus step;
  if (index == 0 && FHistory[0].empty()) {
    // The state before anything was applied.
    host_->HistoryResetAllToDefault();
    host_->HistoryDoPreview();
  } else {
    step = LoadParamsFromStr(FHistory[size_t(index)]);
  }
  // The index must move before UpdateButtons, which derives the undo and redo states from it. The
  // error report comes last, still under restoring_.
  if (step) FCurrentItem = index;
  UpdateButtons();
  if (!step) host_->HistoryReportError(step.Reason());
  return step.Ok();
}

// --- the snapshot ---------------------------------------------------------------------------------

std::string THistory::GenerateSaveString(const std::string& EffectStr) const {
  THistorySnapshot s;
  s.EffectStr = EffectStr;
  if (!host_) return WriteHistorySnapshot(s);
  s.BorderImage = host_->HistoryEffects().BorderImagePath;
  TLayerCollection& layers = host_->HistoryLayers();
  for (int i = 0; i < layers.Count(); ++i) {
    TCustomLayer* l = layers.Items(i);
    if (const auto* t = dynamic_cast<const TTextLayer*>(l))
      s.Layers.push_back(CaptureTextLayer(*t));
    else if (const auto* p = dynamic_cast<const TPicturesLayer*>(l))
      s.Layers.push_back(CapturePictureLayer(*p));
  }
  const TPoint size = host_->HistoryBitmapSize();
  s.BitmapW = size.X;
  s.BitmapH = size.Y;
  s.PresetCategory = host_->HistoryCategoryIndex();
  s.PresetIndex = host_->HistoryPresetIndex();
  return WriteHistorySnapshot(s);
}

TStatus THistory::LoadParamsFromStr(const std::string& Str) {
  THistorySnapshot s;
  if (!host_ || !ReadHistorySnapshot(Str, s)) return TStatus::Failure(uitext::history::kStepUnreadable);
  TEffectsManager& effects = host_->HistoryEffects();
  effects.LoadFromString(s.EffectStr);
  effects.BorderImagePath = s.BorderImage;
  host_->HistoryDoPreview();
  RestoreGallery(s);
  const std::string layerError = RestoreLayers(s);
  // A missing picture is reported here and the step still counts as done, so StepTo moves the
  // index and gives no second report.
  if (!layerError.empty()) host_->HistoryReportError(layerError);
  return {};
}

// The index read first decides whether the gallery is refilled: with 2 shown and 5 recorded of 8,
// category 5 is selected and filled; with 2 recorded there is no refill. The item comes last
// because its index counts within the filled category.
void THistory::RestoreGallery(const THistorySnapshot& s) {
  const int remembered = host_->HistoryCategoryIndex();
  // A category that is not listed (none was selected) keeps the shown one.
  const bool listed = s.PresetCategory >= 0 && s.PresetCategory < host_->HistoryCategoryCount();
  const int category = listed ? s.PresetCategory : remembered;
  host_->HistorySelectPreset(-1);
  if (listed) host_->HistorySelectCategory(category);
  if (category != remembered) host_->HistoryShowSelectedCategory();
  // Selecting from code never applies the preset a second time.
  host_->HistorySelectPreset(s.PresetIndex);
}

std::string THistory::RestoreLayers(const THistorySnapshot& s) {
  TLayerCollection& layers = host_->HistoryLayers();
  host_->HistoryClearSelection();
  layers.Clear();
  host_->HistoryInvalidatePreview();
  // Layers keep their place on a preview of another size.  A snapshot
  // without a size restores them unscaled.
  const TPoint size = host_->HistoryBitmapSize();
  // A snapshot taken at 800 x 600 and restored at 1200 x 900 gives 1.5 for both factors. The cast
  // to double keeps the fraction.
  const double kx = s.BitmapW > 0 && size.X > 0 ? double(size.X) / s.BitmapW : 1.0;
  const double ky = s.BitmapH > 0 && size.Y > 0 ? double(size.Y) / s.BitmapH : 1.0;
  std::string error;
  try {
    for (const THistoryLayer& l : s.Layers) {
      if (l.LayerType == kHistoryTextLayer) {
        auto* t = layers.Add<TTextLayer>();
        RestoreTextLayer(l, *t, kx, ky);
        host_->HistoryLayerRestored(*t);
      } else if (l.LayerType == kHistoryPictureLayer) {
        auto* p = layers.Add<TPicturesLayer>();
        RestorePictureLayer(l, *p, kx, ky);
        // The layer joins the collection before its picture is loaded, so a failed load has to
        // take it out again; p must not be used after that.
        if (const TStatus loaded = host_->HistoryLoadClipart(*p); !loaded) {
          // Nothing to show: the layer stays out; the user hears why once.
          layers.Remove(p);
          if (error.empty()) error = loaded.Reason();
          continue;
        }
        p->SetLocation(ScaledHistoryLocation(l.Location, kx, ky));
        host_->HistoryLayerRestored(*p);
      }
    }
  } catch (const std::bad_alloc&) {
    if (error.empty()) error = uitext::history::kStepUnreadable;
  }
  host_->HistoryInvalidatePreview();
  return error;
}

void THistory::UpdateButtons() {
  if (!host_) return;
  THistoryButtonInput in;
  in.MustGoBack = MustGoBack();
  in.MustGoNext = MustGoNext();
  in.ActivePage = host_->HistoryActivePage();
  const TEffectsManager& effects = host_->HistoryEffects();
  in.EffectsCount = effects.EffectsCount();
  in.HasFrame = !effects.BorderImagePath.empty();
  TLayerCollection& layers = host_->HistoryLayers();
  for (int i = 0; i < layers.Count(); ++i) {
    TCustomLayer* l = layers.Items(i);
    if (dynamic_cast<TTextLayer*>(l))
      ++in.TextLayers;
    else if (dynamic_cast<TPicturesLayer*>(l))
      ++in.PictureLayers;
  }
  // No selection gives a null pointer, for which both casts yield null and SelectedKind stays -1.
  TCustomLayer* selected = host_->HistorySelectedLayer();
  if (dynamic_cast<TTextLayer*>(selected))
    in.SelectedKind = kHistoryTextLayer;
  else if (dynamic_cast<TPicturesLayer*>(selected))
    in.SelectedKind = kHistoryPictureLayer;
  host_->HistoryApplyButtons(HistoryButtonStates(in));
}

}  // namespace vx
