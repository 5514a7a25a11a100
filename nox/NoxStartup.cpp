/*
 * Brings the library up and down by walking one table of steps, each a unit name with a start and
 * a finish function. startup() goes through the table forwards and marks each step it runs in
 * gRan; shutdown() goes backwards and finishes just the marked ones. Once shutdown() has set
 * gFinished, further calls of either do nothing and StartedUnits() answers an empty list, so the
 * library can't be started a second time in one process.
 */
#include "nox/NoxStartup.h"

#include "nox/NoxClipboard.h"
#include "nox/NoxCollections.h"
#include "nox/NoxCore.h"
#include "nox/NoxCrc32.h"
#include "nox/NoxEffect.h"
#include "nox/NoxFill.h"
#include "nox/NoxFilter.h"
#include "nox/NoxFormat.h"
#include "nox/NoxGradient.h"
#include "nox/NoxGraphic.h"
#include "nox/NoxGraphicEx.h"
#include "nox/NoxGrid.h"
#include "nox/NoxImage.h"
#include "nox/NoxLayer.h"
#include "nox/NoxManagerFolder.h"
#include "nox/NoxPage.h"
#include "nox/NoxStroke.h"
#include "nox/NoxText.h"
#include "nox/NoxUtils.h"
#include "nox/NoxView.h"

namespace nox {

namespace {

// The Cyrillic character set the font family list is built for.
constexpr uint8_t kFontCharset = 204;

// Fills the slots of kSteps that have no work, since both pointers of a row are called without a
// null check.
void Nothing() {}

void StartFolderManager() { (void)NoxManagerFolder(); }
void FinishFolderManager() {
  TNoxManagerFolder& m = NoxManagerFolder();
  m.FolderBase().clear();
  m.FolderAdvance().clear();
  m.FolderTemp().clear();
}

void StartImage() {
  ClearNoxFailedImages();
  RegisterNoxImageClasses();
}


void StartFonts() { BuildFontList(kFontCharset); }

void StartView() {
  RegisterNoxClipboardFormats();
  RegisterNoxViewClasses();
}

struct TStartStep {
  const char* Unit;
  void (*Start)();
  void (*Finish)();
};

// The units in their start-up order.
const TStartStep kSteps[] = {
    {"NoxCrc32", Crc32BuildTable, Nothing},
    {"NoxPacked", RegisterNoxPackedClasses, Nothing},
    {"NoxGraphicEx", RegisterNoxGraphicExClasses, Nothing},
    {"NoxGraphic", RegisterNoxGraphicClasses, Nothing},
    {"NoxManagerFolder", StartFolderManager, FinishFolderManager},
    {"NoxImage", StartImage, ClearNoxFailedImages},
    {"NoxEffect", RegisterNoxEffectClasses, Nothing},
    {"NoxFilter", RegisterNoxFilterClasses, Nothing},
    {"NoxCollection", RegisterNoxCollectionClasses, Nothing},
    {"NoxGradient", RegisterNoxGradientClasses, Nothing},
    {"NoxFill", RegisterNoxFillClasses, Nothing},
    {"NoxFormat", RegisterNoxFormatClasses, Nothing},
    {"NoxStroke", RegisterNoxStrokeClasses, Nothing},
    {"NoxText", RegisterNoxTextClasses, Nothing},
    {"NoxGrid", RegisterNoxGridClasses, Nothing},
    {"NoxLayer", RegisterNoxLayerClasses, Nothing},
    {"NoxView", StartView, Nothing},
    {"NoxPage", RegisterNoxPageClasses, Nothing},
    {"NoxObjectEx", RegisterNoxObjectExClasses, Nothing},
    // The history and its notes are plain classes here, not created by
    // name: the unit's step has nothing to register.
    {"NoxHistory", Nothing, Nothing},
    {"NoxObject", RegisterNoxObjectClasses, FreeNoxClasses},
    {"NoxIni", RegisterNoxIniClasses, Nothing},
    {"NoxLang", CreateNoxLanguage, FreeNoxLanguage},
    {"NoxUtils", StartFonts, FreeFontList},
};

// Derived from the table, so a new row gets its flag in gRan; the two arrays share one index.
constexpr size_t kStepCount = sizeof kSteps / sizeof kSteps[0];
bool gRan[kStepCount] = {};
bool gFinished = false;

}  // namespace

void startup() {
  if (gFinished) return;
  for (size_t i = 0; i < kStepCount; ++i) {
    if (gRan[i]) continue;
    // Marked before the call: if Start() calls startup() again this step isn't entered twice, and
    // if it throws, a later startup() passes over it while shutdown() still runs its Finish().
    gRan[i] = true;
    kSteps[i].Start();
  }
}

void shutdown() {
  if (gFinished) return;
  gFinished = true;
  // The decrement sits in the test because i is unsigned: with 24 rows the body sees 23 down to 0,
  // and the loop ends after row 0.
  for (size_t i = kStepCount; i-- > 0;)
    if (gRan[i]) kSteps[i].Finish();
}

std::vector<std::string> StartedUnits() {
  std::vector<std::string> units;
  if (gFinished) return units;
  for (size_t i = 0; i < kStepCount; ++i)
    if (gRan[i]) units.push_back(kSteps[i].Unit);
  return units;
}

}  // namespace nox
