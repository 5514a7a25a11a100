// velvix-render: renders a photo with a preset from the command line.
//
//   velvix-render [--strength PERCENT] [--preview-width PIXELS] [--frame FILE]
//                 PHOTO PRESET OUTPUT
//
// The photo is rendered at its own size with the preset's effects, the
// overall strength (default 100) and the frame, if any; pixel lengths of the
// effects refer to a preview of the given width (default: the photo's own
// width, so nothing is scaled).  OUTPUT is written in the format of its
// extension (jpg, png, bmp, tif, gif), whole or not at all: an existing file
// is replaced only once the new one is complete.  Any error prints the
// program's own message and exits with a non-zero status; an output that
// cannot be written (unknown extension, no such folder, no permission, not a
// regular file) is refused before rendering.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "effects/Convert.h"
#include "effects/EffectsManager.h"
#include "effects/UiText.h"
#include "platform/AtomicFile.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "platform/PictureFile.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: velvix-render [--strength PERCENT] [--preview-width PIXELS] [--frame FILE] "
               "PHOTO PRESET OUTPUT\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int OutputFail(const std::string& path, const char* reason) {
  return Fail(std::string(vx::uitext::dialog::kError) + ": " + path + " (" + reason + ")");
}

bool ParseInt(const char* text, int lo, int hi, int& out) {
  int64_t v = 0;
  if (!vx::TryStrToInt64(text, v) || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vx::InstallExtractFolderCleanup();
  int strength = 100;
  int previewWidth = -1;
  std::string frame;
  std::string positional[3];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--strength" || a == "--preview-width" || a == "--frame") {
      if (i + 1 >= argc) return Usage();
      const char* v = argv[++i];
      if (a == "--frame") {
        frame = v;
      } else if (a == "--strength") {
        if (!ParseInt(v, 0, 100, strength)) return Usage();
      } else if (!ParseInt(v, 1, 1 << 20, previewWidth)) {
        return Usage();
      }
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return Usage();
    } else {
      if (count == 3) return Usage();
      positional[count++] = a;
    }
  }
  if (count != 3) return Usage();
  const std::string& photoPath = positional[0];
  const std::string& presetPath = positional[1];
  const std::string& outputPath = positional[2];
  const std::string notFound = std::string(vx::uitext::main::kFileNotFound) + " ";

  try {
    if (!vx::FileExists(photoPath)) return Fail(notFound + photoPath);
    if (!vx::FileExists(presetPath)) return Fail(notFound + presetPath);
    // The output is checked before any work: its format, and that it can be
    // written at all (a FIFO or a device would block or be lost).
    if (vx::WriteFormatForFileName(outputPath) == vx::PictureFormat::Unknown)
      return OutputFail(outputPath, vx::uitext::files::kUnknownExtension);
    if (const vx::TWriteStatus st = vx::CheckOutputPath(outputPath); !st.Ok())
      return OutputFail(outputPath, vx::uitext::files::WriteReason(st.Kind));
    vx::TBitmap32 photo;
    if (!vx::LoadPictureToBitmap32(&photo, photoPath, 0, 0))
      return Fail(std::string(vx::uitext::main::kFileNotSupported) + " (" + photoPath + ")");

    vx::TRenderStatus status;
    vx::TRenderContext context;
    context.PreviewWidth = previewWidth > 0 ? previewWidth : photo.Width();
    context.Status = &status;
    // One render, never redrawn: the stack keeps none and renders in the
    // photo itself where it can.
    context.KeepRender = false;

    vx::TEffectsManager effects;
    effects.LoadPresetFromFile(presetPath);
    effects.SetAlpha(strength);
    effects.BorderImagePath = frame;
    effects.OnPaint(photo, context);
    // A render that could not do all it was asked (a frame, texture or mask
    // that cannot be read, the colour-correction library missing) writes
    // nothing.
    if (!status.Ok()) return Fail(status.Message());
    if (const vx::TStatus saved = vx::SaveBitmap32ToFile(&photo, outputPath, -1); !saved)
      return OutputFail(outputPath, vx::uitext::files::WriteReason(saved.Write().Kind));
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
