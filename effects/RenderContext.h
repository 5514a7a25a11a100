// What one render is given and what it gives back.
//
// A render (the main preview, a gallery thumbnail, the final image) passes
// its own TRenderContext down to every effect: the width of the preview that
// pixel lengths of effect parameters refer to, a cancel flag, the reader of
// program-folder files (masks, textures, frames) and the status that
// collects what went wrong.  Nothing of a render is read from process-wide
// state, so renders on different threads never meet.
//
// Failures do not stop a render: an effect that cannot do its work leaves
// its pixels as they would be without the missing piece, reports one
// TRenderFailure (which effect, why, in the program's own words) and the
// render goes on.  The status keeps each distinct failure once; the shell
// shows it once, on the GUI thread.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/Status.h"

namespace vx {

struct TRenderFailure {
  std::string Effect;  // the caption of the effect (its Name); empty for the render itself (the frame)
  std::string Reason;  // the text shown to the user
  bool operator==(const TRenderFailure&) const = default;
};

class TRenderStatus {
 public:
  // Keeps the failure unless the same one is already kept.
  void Report(std::string effect, std::string reason);
  void Merge(const TRenderStatus& other);
  void Clear() { failures_.clear(); }
  bool Ok() const { return failures_.empty(); }
  const std::vector<TRenderFailure>& Failures() const { return failures_; }
  // The text of one message box: each distinct reason once, in the order
  // met, separated by an empty line.  Empty when Ok().
  std::string Message() const;

 private:
  std::vector<TRenderFailure> failures_;
};

// Reads the files a render needs.  The default reads them from the disc;
// tests put their own in its place.
class TResourceLoader {
 public:
  virtual ~TResourceLoader() = default;
  // Reads a picture at its own size (through the shared cache of effect
  // pictures); a failure gives the reader's reason (LoadPictureToBitmap32's
  // texts) and leaves `out` as the reader leaves it.
  virtual TStatus ReadPicture(const std::string& path, TBitmap32& out) const;
  // The full path of a file of the program folder ("Data/Mask.png").
  virtual std::string ProgramFile(std::string_view relative) const;
};

// The loader used when a context names none.
const TResourceLoader& DiscResourceLoader();

struct TRenderContext {
  // Width of the preview bitmap: pixel lengths of effect parameters refer
  // to it.  0: lengths are used as they stand.
  int PreviewWidth = 0;
  // Raised by the owner of the render to stop it between effects; nullptr:
  // the render cannot be cancelled.
  const std::atomic<bool>* Cancel = nullptr;
  // nullptr: DiscResourceLoader().
  const TResourceLoader* Resources = nullptr;
  // Where failures go; nullptr: they are dropped.
  TRenderStatus* Status = nullptr;
  // False for a render made once and not redrawn (a command-line render):
  // the stack keeps no render for a later strength redraw, gives its
  // working bitmaps back when the render is done and, where the result is
  // the same, renders in the bitmap itself, which saves a full-size buffer.  A cancelled render of this kind may leave the bitmap
  // part rendered.
  bool KeepRender = true;

  bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
  const TResourceLoader& Loader() const { return Resources ? *Resources : DiscResourceLoader(); }
  // ScalePixelLength / PixelLengthFactor against this context's preview width.
  int ScaleLength(int L, int bitmapWidth) const;
  double LengthFactor(int bitmapWidth) const;
  void Report(const std::string& effect, const std::string& reason) const {
    if (Status) Status->Report(effect, reason);
  }
  // Reads a picture through the loader; false when it could not be read,
  // which is reported for `effect` ("Не найден используемый файл: <path>"
  // for a missing file, else that it could not be read).
  bool ReadPicture(const std::string& effect, const std::string& path, TBitmap32& out) const;
};

}  // namespace vx
