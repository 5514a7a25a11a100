// velvix-render: renders a photo with a preset from the command line.
//
//   velvix-render [--strength PERCENT] [--preview-width PIXELS] [--frame FILE]
//                 PHOTO PRESET OUTPUT
//
// The photo is rendered at its own size with the preset's effects, the
// overall strength (default 100) and the frame, if any; pixel lengths of the
// effects refer to a preview of the given width (default: the photo's own
// width, so nothing is scaled).  OUTPUT is written in the format of its
// extension (jpg, png, bmp, tif, gif).  Any error prints the program's own
// message and exits with a non-zero status.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "effects/EffectsManager.h"
#include "effects/ImageHelpers.h"
#include "effects/MainWindowLink.h"
#include "effects/UiText.h"
#include "effects/Convert.h"
#include "platform/Paths.h"

namespace {

class TRenderLink : public vx::IMainWindowLink {
 public:
  int Width = 0;
  const vx::TBitmap32* Photo = nullptr;
  int PreviewWidth() const override { return Width; }
  const vx::TBitmap32* OriginalBitmap() const override { return Photo; }
};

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

bool ParseInt(const char* text, int lo, int hi, int& out) {
  int64_t v = 0;
  if (!vx::TryStrToInt64(text, v) || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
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
    vx::TBitmap32 photo;
    std::string error;
    vx::LoadPictureToBitmap32(&photo, photoPath, 0, 0, error);
    if (!error.empty() || photo.Empty())
      return Fail(std::string(vx::uitext::main::kFileNotSupported) + " (" + photoPath + ")");

    TRenderLink link;
    link.Photo = &photo;
    link.Width = previewWidth > 0 ? previewWidth : photo.Width();
    vx::SetMainWindowLink(&link);

    vx::TEffectsManager effects;
    effects.LoadPresetFromFile(presetPath);
    effects.SetAlpha(strength);
    effects.BorderImagePath = frame;
    vx::TBitmap32 image = photo;
    effects.OnPaint(image);
    vx::SetMainWindowLink(nullptr);
    if (!vx::SaveBitmap32ToFile(&image, outputPath, -1))
      return Fail(std::string(vx::uitext::dialog::kError) + ": " + outputPath);
  } catch (const std::exception& e) {
    vx::SetMainWindowLink(nullptr);
    return Fail(e.what());
  }
  return 0;
}
