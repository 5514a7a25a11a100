/*
 * Hands the photo's pixels to a colour routine found at run time in a shared library and draws
 * what comes back over the photo. The descriptor ties the five settings to preset keys, and
 * painting passes their current values straight to the routine. Each check that fails reports
 * through the render context and returns before the bitmap is touched.
 */
#include "effects/kinds/ColorCorrection.h"

#include <dlfcn.h>

#include <cerrno>
#include <filesystem>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "saturation/Saturation.h"

namespace vx {

namespace {

// The message box text of a failure: message, class name and code, each
// followed by CR LF.
std::string FailureText(int code, const std::string& reason) {
  // The code appears twice: ENOENT (2) gives the system error line for 2, the reason, EOSError,
  // then 2.
  std::string message = uitext::FormatText(uitext::failures::kSystemError, std::to_string(code)) + "\r\n" + reason;
  return message + "\r\n" + "EOSError" + "\r\n" + std::to_string(code) + "\r\n";
}

// Releases the library whatever happens in the render.
struct LibraryHandle {
  void* h = nullptr;
  ~LibraryHandle() {
    if (h) dlclose(h);
  }
};

}  // namespace

TDLLCorrectionR_Effect::TDLLCorrectionR_Effect() { SetConstructorValues(); }

const TEffectDescriptor& TDLLCorrectionR_Effect::Describe() {
  using T = TDLLCorrectionR_Effect;
  static const TEffectDescriptor d = DescribeKind(
      eftDLLCorrectionR_Effect, "TDLLCorrectionR_Effect",
      {Param<&T::hue>("hue", 0, 0), Param<&T::saturation>("saturation", 0, 0), Param<&T::lightness>("lightness", 0, 0),
       Param<&T::bwColors>("bwColors", 0, 0), Param<&T::BW>("BW", false, false)});
  return d;
}

void TDLLCorrectionR_Effect::Init(const TPoint&) {}

void TDLLCorrectionR_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  auto fail = [&](int code, const std::string& reason) { Context.Report(Name, FailureText(code, reason)); };

  const std::string path = ProgramDir() + kSaturationLibraryName;
  // Declared before the checks so that every return below runs its destructor, which skips dlclose
  // while h is null.
  LibraryHandle lib;
  std::error_code ec;
  // The error_code overload returns false on a file system error instead of throwing out of the
  // render.
  if (!std::filesystem::is_regular_file(path, ec)) {
    fail(ENOENT, path + ": " + uitext::failures::kLibraryMissing);
    return;
  }
  // RTLD_NOW makes unresolved functions fail here, where they can be reported, not during the
  // call.
  lib.h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.h) {
    const char* e = dlerror();
    fail(ENOEXEC, e ? e : path);
    return;
  }
  dlerror();
  auto proc = reinterpret_cast<TColorCorrectionProc>(dlsym(lib.h, kColorCorrectionExport));
  if (!proc) {
    fail(ENOSYS, path + ": " + uitext::failures::kNoFunction + " " + kColorCorrectionExport);
    return;
  }
  // Source and target copies with the bitmap's size, pixels and properties.
  TBitmap32 source = Bitmap;
  TBitmap32 target = Bitmap;
  proc(Bitmap.Width(), Bitmap.Height(), source.Bits(), target.Bits(), hue.data(), saturation.data(),
       lightness.data(), bwColors.data(), BW ? 1 : 0);
  Bitmap.Draw(0, 0, target);
}

}  // namespace vx
