/*
 * Collects what went wrong in a render and reads pictures for its effects.
 * TRenderContext::ReadPicture goes through the context's loader and turns a failed read into a
 * reported failure, so the caller only has to handle false. TRenderStatus takes no lock, so
 * threads must not report into one object at the same time; Merge can join separate ones
 * afterwards.
 */
#include "effects/RenderContext.h"

#include <algorithm>

#include "effects/AppUtils.h"
#include "effects/ImageEffect.h"
#include "platform/ImageHelpers.h"
#include "effects/PictureCache.h"
#include "effects/UiText.h"

namespace vx {

void TRenderStatus::Report(std::string effect, std::string reason) {
  TRenderFailure f{std::move(effect), std::move(reason)};
  if (std::find(failures_.begin(), failures_.end(), f) == failures_.end()) failures_.push_back(std::move(f));
}

void TRenderStatus::Merge(const TRenderStatus& other) {
  for (const TRenderFailure& f : other.failures_) Report(f.Effect, f.Reason);
}

std::string TRenderStatus::Message() const {
  std::vector<const std::string*> reasons;
  // Failures differ by effect as well, so two effects lacking the same file are two failures but
  // one text here.
  for (const TRenderFailure& f : failures_)
    if (std::none_of(reasons.begin(), reasons.end(), [&](const std::string* r) { return *r == f.Reason; }))
      reasons.push_back(&f.Reason);
  std::string text;
  for (const std::string* r : reasons) {
    if (!text.empty()) text += "\r\n\r\n";
    text += *r;
  }
  return text;
}

TStatus TResourceLoader::ReadPicture(const std::string& path, TBitmap32& out) const {
  TStatus read = LoadEffectPicture(out, path);
  // A read that succeeds but yields no pixels is turned into a failure, so success means a usable
  // bitmap.
  if (read && out.Empty()) return TStatus::Failure(kLoadErrInvalidFormat);
  return read;
}

std::string TResourceLoader::ProgramFile(std::string_view relative) const { return ProgramPath(relative); }

const TResourceLoader& DiscResourceLoader() {
  static const TResourceLoader loader;
  return loader;
}

int TRenderContext::ScaleLength(int L, int bitmapWidth) const { return ScalePixelLength(L, bitmapWidth, PreviewWidth); }

double TRenderContext::LengthFactor(int bitmapWidth) const { return PixelLengthFactor(bitmapWidth, PreviewWidth); }

bool TRenderContext::ReadPicture(const std::string& effect, const std::string& path, TBitmap32& out) const {
  const TStatus read = Loader().ReadPicture(path, out);
  if (read) return true;
  // Every reason other than a missing file is shown as unreadable.
  const char* what = read.Reason() == kLoadErrFileNotFound ? uitext::main::kFileNotFound : uitext::main::kFileUnreadable;
  Report(effect, std::string(what) + " " + path);
  return false;
}

}  // namespace vx
