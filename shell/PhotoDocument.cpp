/*
 * Changes the document's fields and tells observers which parts changed. Each edit ends in
 * Changed, which calls Notify at once or, while an edit scope is open, gathers the bits in
 * pending_ until the outermost scope closes. SetPhoto empties the preview sources and
 * MakePreviewSource fills them again, so it has to run after a new photo and before the previews
 * are read.
 */
#include "shell/PhotoDocument.h"

#include <algorithm>
#include <utility>

#include "platform/ImageHelpers.h"
#include "shell/MainWindowRules.h"

namespace vx {

// Starts with a default bitmap instead of a null pointer, so the photo can be dereferenced before
// one is opened.
TPhotoDocument::TPhotoDocument() : OriginalBitmap(std::make_shared<const TBitmap32>()) {}

TPhotoDocument::~TPhotoDocument() = default;

// --- the undo history ---------------------------------------------------------------------------

void TPhotoDocument::AddHistory(const std::string& effects) {
  History.Add(effects);
  Changed(dcHistory);
}

void TPhotoDocument::AddHistoryIfChanged(const std::string& effects) {
  if (History.AddIfChanged(effects)) Changed(dcHistory);
}

void TPhotoDocument::ClearHistory() {
  // A history that is already one empty entry is left alone and observers hear nothing.
  if (History.Count() == 1 && History.Entry(0).empty()) return;
  History.ClearHistory();
  Changed(dcHistory);
}

void TPhotoDocument::ClearAndSetFirstSteep(const std::string& effects) {
  History.ClearAndSetFirstSteep(effects);
  Changed(dcHistory);
}

// --- edits --------------------------------------------------------------------------------------

void TPhotoDocument::SetPhoto(TBitmap32&& photo) {
  // Set before the move, because the bitmap is const once it is shared.
  photo.Resampler = TResamplerKind::rkLinear;
  OriginalBitmap = std::make_shared<const TBitmap32>(std::move(photo));
  // MakePreviewSource fills only empty bitmaps, so without these two calls the previous photo's
  // previews would stay.
  PreviewImg.SetSize(0, 0);
  OriginalNoCropBitmap.SetSize(0, 0);
  Changed(dcPhoto | dcPreviewSource);
}

void TPhotoDocument::SetFileName(std::string fileName) {
  if (LoadImageFileName == fileName) return;
  LoadImageFileName = std::move(fileName);
  Changed(dcFileName);
}

// Only the flag is reset; the angle, crop rectangle and corrections keep their values.
void TPhotoDocument::ResetCropConfirmation() {
  if (EditorFirstShow) return;
  EditorFirstShow = true;
  Changed(dcCrop);
}

void TPhotoDocument::SetModified(bool modified) {
  if (ImageModifyed == modified) return;
  ImageModifyed = modified;
  Changed(dcModified);
}

void TPhotoDocument::MakePreviewSource(bool fastSpeed) {
  TDocumentChanges made = 0;
  if (PreviewImg.Empty() && HasPhoto()) {
    if (fastSpeed) {
      const TPoint box = PreviewFitBox(OriginalBitmap->Width(), OriginalBitmap->Height(), PrewSize);
      ResizeBitmap32(OriginalBitmap.get(), &PreviewImg, box.X, true, box.Y);
    } else {
      PreviewImg = *OriginalBitmap;
    }
    PreviewImg.Resampler = TResamplerKind::rkLinear;
    made = dcPreviewSource;
  }
  // Tested apart from the first step, so an existing preview can still supply a missing uncropped
  // copy, while one that is already there is kept.
  if (OriginalNoCropBitmap.Empty() && !PreviewImg.Empty()) {
    OriginalNoCropBitmap = PreviewImg;
    OriginalNoCropBitmap.Resampler = TResamplerKind::rkLinear;
    made = dcPreviewSource;
  }
  if (made) Changed(made);
}

// --- observers ----------------------------------------------------------------------------------

int TPhotoDocument::Observe(TObserver observer) {
  // Ids count up and are not reused, so a late Unobserve cannot remove a newer observer.
  const int id = nextObserverId_++;
  observers_.push_back({id, std::move(observer)});
  return id;
}

void TPhotoDocument::Unobserve(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [id](const TObserverEntry& e) { return e.Id == id; }),
                   observers_.end());
}

void TPhotoDocument::Changed(TDocumentChanges what) {
  if (what == 0) return;
  if (editDepth_ > 0) {
    pending_ |= what;
    return;
  }
  Notify(what);
}

void TPhotoDocument::Notify(TDocumentChanges what) {
  // By id: an observer may add or remove observers while it is told; one
  // removed meanwhile is not called, one added meanwhile hears the next change.
  std::vector<int> ids;
  ids.reserve(observers_.size());
  for (const TObserverEntry& e : observers_) ids.push_back(e.Id);
  for (int id : ids) {
    // Looked up afresh each time, since a previous call may have changed the vector and
    // invalidated its iterators.
    const auto it = std::find_if(observers_.begin(), observers_.end(),
                                 [id](const TObserverEntry& e) { return e.Id == id; });
    if (it == observers_.end() || !it->Fn) continue;
    const TObserver fn = it->Fn;  // the entry may go while it runs
    fn(what);
  }
}

TPhotoDocument::TEditScope::~TEditScope() {
  if (--doc_.editDepth_ > 0) return;
  // Cleared before notifying, so changes made by observers start a new set. Nested scopes
  // announcing dcCrop (8) and dcEffects (32) lead to one call with 40.
  const TDocumentChanges what = std::exchange(doc_.pending_, 0);
  if (what) doc_.Notify(what);
}

}  // namespace vx
