#include "effects/kinds/ColorCorrection.h"

#include <dlfcn.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "effects/AppUtils.h"
#include "saturation/Saturation.h"

namespace vx {

namespace {

std::mutex gFailureMutex;
std::optional<std::string> gPendingFailure;

// The message box text of a failure: message, class name and code, each
// followed by CR LF.
std::string FailureText(int code, const std::string& reason) {
  std::string message = "Системная ошибка. Код: " + std::to_string(code) + ".\r\n" + reason;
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

std::optional<std::string> TakeColorCorrectionFailure() {
  std::lock_guard<std::mutex> lock(gFailureMutex);
  std::optional<std::string> r = std::move(gPendingFailure);
  gPendingFailure.reset();
  return r;
}

TDLLCorrectionR_Effect::TDLLCorrectionR_Effect() {
  EFType = eftDLLCorrectionR_Effect;
  Name = EffTypeCaption(eftDLLCorrectionR_Effect);
  Enabled = true;
  MasterAlpha = 255;
}

void TDLLCorrectionR_Effect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TDLLCorrectionR_Effect*>(Effect)) {
    hue = s->hue;
    saturation = s->saturation;
    lightness = s->lightness;
    bwColors = s->bwColors;
    BW = s->BW;
  }
}

void TDLLCorrectionR_Effect::Init(const TPoint&) {}

void TDLLCorrectionR_Effect::OnPaint32(TBitmap32& Bitmap) {
  LastRenderFailed = false;
  LastFailureMessage.clear();
  auto fail = [&](int code, const std::string& reason) {
    LastRenderFailed = true;
    LastFailureMessage = FailureText(code, reason);
    std::lock_guard<std::mutex> lock(gFailureMutex);
    gPendingFailure = LastFailureMessage;
  };

  const std::string path = ProgramDir() + kSaturationLibraryName;
  LibraryHandle lib;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    fail(ENOENT, path + ": файл не найден");
    return;
  }
  lib.h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.h) {
    const char* e = dlerror();
    fail(ENOEXEC, e ? e : path);
    return;
  }
  dlerror();
  auto proc = reinterpret_cast<TColorCorrectionProc>(dlsym(lib.h, kColorCorrectionExport));
  if (!proc) {
    fail(ENOSYS, path + ": нет функции " + kColorCorrectionExport);
    return;
  }
  // Source and target copies with the bitmap's size, pixels and properties.
  TBitmap32 source = Bitmap;
  TBitmap32 target = Bitmap;
  proc(Bitmap.Width(), Bitmap.Height(), source.Bits(), target.Bits(), hue.data(), saturation.data(),
       lightness.data(), bwColors.data(), BW ? 1 : 0);
  Bitmap.Draw(0, 0, target);
}

void TDLLCorrectionR_Effect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  for (int i = 0; i < 8; ++i) XML.WriteInteger(el, "hue" + std::to_string(i), hue[size_t(i)]);
  for (int i = 0; i < 8; ++i) XML.WriteInteger(el, "saturation" + std::to_string(i), saturation[size_t(i)]);
  for (int i = 0; i < 8; ++i) XML.WriteInteger(el, "lightness" + std::to_string(i), lightness[size_t(i)]);
  for (int i = 0; i < 8; ++i) XML.WriteInteger(el, "bwColors" + std::to_string(i), bwColors[size_t(i)]);
  XML.WriteBoolean(el, "BW", BW);
}

void TDLLCorrectionR_Effect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  for (int i = 0; i < 8; ++i) hue[size_t(i)] = XML.ReadInt32(el, "hue" + std::to_string(i), 0);
  for (int i = 0; i < 8; ++i) saturation[size_t(i)] = XML.ReadInt32(el, "saturation" + std::to_string(i), 0);
  for (int i = 0; i < 8; ++i) lightness[size_t(i)] = XML.ReadInt32(el, "lightness" + std::to_string(i), 0);
  for (int i = 0; i < 8; ++i) bwColors[size_t(i)] = XML.ReadInt32(el, "bwColors" + std::to_string(i), 0);
  BW = XML.ReadBoolean(el, "BW", false);
}

}  // namespace vx
