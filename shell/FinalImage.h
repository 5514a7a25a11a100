// The final image: the photo at full size as the user made it on the
// preview, for saving and printing.
//
// SaveFinalBitmap turns, crops and corrects the full-size photo as the crop
// editor left it (the crop rectangle is taken in pixels of the turned,
// uncropped preview-size photo and applied as fractions of its size), runs
// the effect stack over it with a render context of its own (the preview's
// width, so pixel lengths of the effects scale to the photo), and re-creates
// the preview's text and picture layers on it scaled from the preview's size
// (CopyLayers).  With a file name it paints the layers into the picture and
// writes it, whole or not at all; without one the image and its layers stay
// in the TFinalImage for the caller (printing).
//
// Plain C++ over the layer collection: no window, so the whole road is
// tested on bitmaps.  GUI thread only (the layers are the preview's).
#pragma once

#include <string>

#include "effects/EffectsManager.h"
#include "effects/RenderContext.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "shell/PreviewViewLayers.h"

namespace vx {

// What the final render reads of the window: the photo and the crop
// editor's choices.
struct TFinalImageSource {
  const TBitmap32* OriginalBitmap = nullptr;        // the photo at full size
  const TBitmap32* OriginalNoCropBitmap = nullptr;  // the uncropped preview source
  bool EditorFirstShow = true;  // crop editor never applied: no turn, crop or correction
  int RotateAngle = 0;          // 0, 90, 180 or 270
  TFloatRect EditorLocation{};  // crop rectangle in pixels of the turned OriginalNoCropBitmap
  int EditorB = 0, EditorC = 0, EditorS = 0;
  // The preview: its bitmap's size (pixel lengths of the effects and the
  // layers' places refer to it) and its layers (text and clipart copied).
  int PreviewWidth = 0, PreviewHeight = 0;
  const TLayerCollection* PreviewLayers = nullptr;
};

// FFinalImage: the full-size bitmap with its re-created layers.
class TFinalImage {
 public:
  TBitmap32 Bitmap;
  TLayerCollection Layers;

  // The bitmap emptied and the layers cleared.
  void Clear();
  // The bitmap with its layers painted over it, into `target` (which takes
  // the bitmap's size).
  void PaintTo(TBitmap32& target);
  // Paints the layers over the bitmap itself (what the file receives).
  void FlattenLayers();

  // Re-creates the text and picture layers of `from` (whose bitmap is
  // fromWidth x fromHeight) on this image, scaled by the ratio of the sizes;
  // other layers are not copied.  A picture whose file can no longer be read
  // is drawn from the bitmap the source layer holds, stretched to its place.
  // Returns the number of layers copied.
  int CopyLayers(const TLayerCollection& from, int fromWidth, int fromHeight);
};

// The turned, cropped and corrected full-size photo (steps before the
// effects), into `out`.
void PrepareFinalPhoto(const TFinalImageSource& source, TBitmap32& out);

// How a final render ended.
struct TFinalImageResult {
  bool Ok = false;
  // Why it failed, in the program's words (empty on success).
  std::string Error;
  // The file system's side of a failed write.
  TWriteStatus Write;
  // What the effects could not do (the render went on without it).
  TRenderStatus Render;
};

// SaveFinalBitmap: renders into `image`; with a non-empty saveTo writes the
// result there (the image is emptied afterwards) and Ok tells whether the
// file was written.  The stack's SaveInProgress is held during the render and
// cleared in every case, also when an exception passes; a save that finds it
// already set does nothing and fails.  A frame file that cannot be read
// fails the render with its message.
TFinalImageResult SaveFinalBitmap(TEffectsManager& effects, const TFinalImageSource& source,
                                  const std::string& saveTo, TFinalImage& image);

}  // namespace vx
