// TPhotoDocument: the photo being edited and everything that belongs to it
// rather than to a window: the photo as loaded and its preview sources, the
// crop, turn and corrections confirmed in the crop editor, the effect stack,
// the file name, the modified flags and the undo history.  Plain C++ (no
// widget): the main window owns one and observes it; dialogs, the gallery
// and the final image read it through the window's Document().
//
// Fields keep their established names and are read directly.  Whoever
// changes one announces it with Changed() (the edits below do that
// themselves); observers hear each change once, or, inside an edit scope,
// the union of its changes once when the outermost scope ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectsManager.h"
#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "shell/History.h"

namespace vx {

// What changed, as bits; an observer receives their union.
enum TDocumentChange : std::uint32_t {
  dcPhoto = 1u << 0,          // OriginalBitmap (and with it the preview sources)
  dcFileName = 1u << 1,       // LoadImageFileName
  dcPreviewSource = 1u << 2,  // PreviewImg, OriginalNoCropBitmap, PrewSize
  dcCrop = 1u << 3,           // EditorLocation, RotateAngle, EditorFirstShow
  dcCorrections = 1u << 4,    // EditorB, EditorC, EditorS
  dcEffects = 1u << 5,        // the effect stack
  dcModified = 1u << 6,       // ImageModifyed, LayerModifyed
  dcHistory = 1u << 7,        // the undo history
};
using TDocumentChanges = std::uint32_t;

class TPhotoDocument {
 public:
  TPhotoDocument();
  ~TPhotoDocument();
  TPhotoDocument(const TPhotoDocument&) = delete;
  TPhotoDocument& operator=(const TPhotoDocument&) = delete;

  // --- the photo ---
  // Full path of the current photo; empty until one is opened.
  std::string LoadImageFileName;
  // The photo at full size, as loaded.  Never changed in place: a new photo
  // is a new object, so a renderer still holding the old one is unaffected.
  std::shared_ptr<const TBitmap32> OriginalBitmap;
  // The preview source: the photo fitted to the preview box (or a copy of
  // it); after a confirmed crop, the cropped and corrected picture.
  TBitmap32 PreviewImg;
  // The first preview source made after loading, before any crop; the crop
  // editor and the final image start from it.
  TBitmap32 OriginalNoCropBitmap;
  // The preview box: X for the photo's long side, Y for its short side.
  TPoint PrewSize;

  // --- crop, turn and corrections confirmed in the crop editor ---
  // True until the crop editor was confirmed for the current photo; while
  // true the final image applies no turn, crop or correction.
  bool EditorFirstShow = true;
  int RotateAngle = 0;  // 0, 90, 180 or 270
  // The crop rectangle in pixels of the turned OriginalNoCropBitmap.
  TFloatRect EditorLocation;
  int EditorB = 0, EditorC = 0, EditorS = 0;

  // --- the effect stack ---
  TEffectsManager Effects;

  // --- modified flags ---
  // The result has changes that were not saved (asked about on close).
  bool ImageModifyed = false;
  // A text or clipart change that is not yet in the history.
  bool LayerModifyed = false;

  // --- the undo history ---
  // The snapshots of what the result looked like after each recorded change
  // (shell/History.h); the window is its host.  Recording through the calls
  // below tells the observers; so does a step (Undo, Redo) when the caller
  // announces it.  `effects` is always Effects.SaveToString() taken after
  // the change.
  THistory History;
  void AddHistory(const std::string& effects);
  // Records unless the snapshot equals the current entry (an editor session
  // that changed nothing records nothing).
  void AddHistoryIfChanged(const std::string& effects);
  // [empty entry]: a photo was loaded.
  void ClearHistory();
  // [the snapshot]: another photo was opened while the effects were kept.
  void ClearAndSetFirstSteep(const std::string& effects);

  // --- edits ---
  bool HasPhoto() const { return OriginalBitmap && !OriginalBitmap->Empty(); }
  // A new photo: held with the linear resampler; the preview sources are
  // emptied, to be made again from it by MakePreviewSource.
  void SetPhoto(TBitmap32&& photo);
  void SetFileName(std::string fileName);
  // Another photo was opened: the crop editor's confirmation no longer holds.
  void ResetCropConfirmation();
  void SetModified(bool modified);
  // The effect stack was changed in place (a preset loaded, an effect edited).
  void EffectsChanged() { Changed(dcEffects); }
  // Makes the preview sources that are empty: PreviewImg from the photo
  // (fitted to PrewSize when fastSpeed, else a copy), then
  // OriginalNoCropBitmap from PreviewImg.  Both use the linear resampler.
  void MakePreviewSource(bool fastSpeed);

  // --- observers ---
  using TObserver = std::function<void(TDocumentChanges)>;
  // Returns the observer's id for Unobserve.
  int Observe(TObserver observer);
  void Unobserve(int id);
  // Announces changes made to the fields.
  void Changed(TDocumentChanges what);

  // Collects the changes announced while it lives and tells observers their
  // union once, when the outermost scope ends (nothing when none).
  class TEditScope {
   public:
    explicit TEditScope(TPhotoDocument& doc) : doc_(doc) { ++doc_.editDepth_; }
    ~TEditScope();
    TEditScope(const TEditScope&) = delete;
    TEditScope& operator=(const TEditScope&) = delete;

   private:
    TPhotoDocument& doc_;
  };

 private:
  void Notify(TDocumentChanges what);

  struct TObserverEntry {
    int Id;
    TObserver Fn;
  };
  std::vector<TObserverEntry> observers_;
  int nextObserverId_ = 1;
  int editDepth_ = 0;
  TDocumentChanges pending_ = 0;
};

}  // namespace vx
