// The program's main road: from the start (window, photo loaded from a
// 24-megapixel JPEG, preview rendered) to the first painted preview, and all
// thumbnails of a 40-preset category rendered from that photo by the
// thumbnail renderer.  Runs on the offscreen platform unless another one is
// chosen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/MaskLight.h"
#include "platform/ImageHelpers.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/Settings.h"

namespace {

using namespace vx;
namespace fs = std::filesystem;

// The program folder of the benchmark: a 24-megapixel photo and one category
// of 40 presets of cheap and dearer kinds, all written by the engine (the
// favourites, category 0, stay empty).
struct TBenchData {
  // Parent of everything the benchmark writes: prog for program files, user and settings for
  // per-user data, and photo.jpg.
  fs::path Root;
  std::string Photo;
  TBenchData() {
    Root = fs::temp_directory_path() / ("velvix-bench-mainroad-" + std::to_string(::getpid()));
    // Removes what an earlier process with the same id may have left; a folder that does not exist
    // is no error.
    fs::remove_all(Root);
    const fs::path cat = Root / "prog/Data/Presets/03 Film";
    fs::create_directories(cat);
    fs::create_directories(Root / "prog/Data/Presets/01 Favorites");  // category 0, the favourites: none
    const TEffTypes kinds[] = {eftGrayScaleEffect, eftNegativeEffect, eftBCSEffect, eftBlurEffect,
                               eftNoiseEffect,     eftSharpen_Effect, eftLightnessEffect, eftMonochromeEffect};
    for (int i = 0; i < 40; ++i) {
      TEffectsManager m;
      // The eight kinds take turns, so 40 presets give five of each as the first effect.
      m.CreateEffByType(kinds[i % 8])->Enabled = true;
      // Presets 0, 3, 6 and so on up to 39 get a second effect, 14 in all. For i = 9 the first is
      // kinds[1], negative, and the second kinds[(1 + 3) % 8], which is noise.
      if (i % 3 == 0) m.CreateEffByType(kinds[(i / 8 + 3) % 8])->Enabled = true;
      char name[16];
      // Two digits keep the name order equal to the number order: p09.eff comes before p10.eff.
      std::snprintf(name, sizeof name, "p%02d.eff", i);
      m.SavePresetToFile((cat / name).string());
    }
    TBitmap32 b(6000, 4000);
    for (int y = 0; y < b.Height(); ++y) {
      // Blue stays within a byte, as (5999 + 3999) / 40 is 249. Red and green wrap past 255, which
      // adds fine detail to the ramps. The product x * y reaches about 24 million and fits an int.
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x)
        row[x] = Color32(uint8_t(x / 24 + (x * y >> 9)), uint8_t(y / 16 + (x ^ y)), uint8_t((x + y) / 40), 255);
    }
    // Must follow the creation of the first category, which also makes prog/Data, the parent that
    // the copy of the textures needs.
    WritePictureCategory();
    Photo = (Root / "photo.jpg").string();
    SaveBitmap32ToFile(&b, Photo).ThrowIfFailed();
    // This and the two calls below point user data, program files and settings into Root. They run
    // before the first window is built, as StartWindow itself goes through Data().
    setenv("XDG_DATA_HOME", (Root / "user").c_str(), 1);
    SetProgramDirForTesting((Root / "prog").string() + "/");
    SetSettingsFolderForTesting(QString::fromStdString((Root / "settings").string()));
    // Answers message boxes with OK at once, so a run does not stop to wait for a click.
    SetMessageBoxHook([](TMessageForm&) { return IDOK; });
  }
  // The object is a static in Data(), so the folder is removed when the process exits.
  ~TBenchData() { fs::remove_all(Root); }

  // A second category of 40 presets whose effects load pictures (masks,
  // light and mask textures, tiles, toning pictures, grain), over the
  // shipped pictures of the build copied into the benchmark's program
  // folder.
  void WritePictureCategory() {
    const fs::path prog = Root / "prog";
    // fs::copy makes the target folder itself but not its missing parents.
    for (const char* sub : {"Data/Textures", "Resources"})
      fs::copy(fs::path(VELVIX_BIN_DIR) / sub, prog / sub, fs::copy_options::recursive);
    const fs::path cat = prog / "Data/Presets/05 Vintage";
    fs::create_directories(cat);
    const std::string p = prog.string() + "/";
    for (int i = 0; i < 40; ++i) {
      TEffectsManager m;
      // The remainder picks the kind and i / 8, from 0 to 4, the picture for the kinds that vary
      // it: i = 16 is a vignette with 2.jpg.
      switch (i % 8) {
        case 0:
          static_cast<TVignetteEffect*>(m.CreateEffByType(eftVignetteEffect))->MaskFile =
              p + "Resources/Vignette/" + std::to_string(i / 8 % 6) + ".jpg";
          break;
        case 1:
          static_cast<TOldPhotoEffect*>(m.CreateEffByType(eftOldPhotoEffect))->MaskFile =
              p + "Resources/OldPhoto/" + std::to_string(i / 8) + ".jpg";
          break;
        case 2:
          // The names cycle through 30, 31 and 32: for i = 26, i / 8 is 3 and 3 % 3 is 0, which
          // gives 30.jpg.
          static_cast<TNewCoolLight_Effect*>(m.CreateEffByType(eftNewCoolLight_Effect))->EffImage =
              p + "Data/Textures/Sunlight/Horizontal/3" + std::to_string(i / 8 % 3) + ".jpg";
          break;
        case 3:
          // From this case on the picture is the same in all five presets of a case, so the
          // category mixes repeated pictures with changing ones.
          static_cast<TNewCoolMaskEffect*>(m.CreateEffByType(eftNewCoolMaskEffect))->EffImage =
              p + "Data/Textures/NewMask/bokeh_city.jpg";
          break;
        case 4: {
          auto* e = static_cast<TTexturize_Effect*>(m.CreateEffByType(eftTexturize_Effect));
          e->EffImage = p + "Data/Textures/Small/353.jpg";
          break;
        }
        case 5: {
          auto* e = static_cast<TTexturize_Effect*>(m.CreateEffByType(eftTexturize_Effect));
          // The same effect class as in case 4, but with its type set explicitly and another
          // picture.
          e->EffType = 1;
          e->EffImage = p + "Data/Textures/All/canvas.jpg";
          break;
        }
        case 6: {
          auto* e = static_cast<TToning_Effect*>(m.CreateEffByType(eftToning_Effect));
          e->EffType = 2;
          e->EffImage = p + "Data/Textures/Toning/golden.jpg";
          break;
        }
        // Takes the one remainder left, 7.
        default: {
          auto* e = static_cast<TPhotoNoise_Effect*>(m.CreateEffByType(eftPhotoNoise_Effect));
          e->PHNType = phnMask;
          e->MaskImage = p + "Data/Textures/PhotoNoise/fine.jpg";
          break;
        }
      }
      char name[16];
      std::snprintf(name, sizeof name, "v%02d.eff", i);
      m.SavePresetToFile((cat / name).string());
    }
  }
};

// The first call writes all the presets and the photo, which is slow, so the benchmarks make it
// before their timed loops.
TBenchData& Data() {
  static TBenchData d;
  return d;
}

QApplication& App() {
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must be
  // static and not locals.
  static int argc = 1;
  static char name[] = "bench_mainroad";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Qt reads the variable while the application object is constructed, so it has to be set
    // before that. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new TVelvixApplication(argc, argv);
    SetupApplication(*a);
    return a;
  }();
  return *app;
}

// Counts the paint events of one widget.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;
  // Returning false passes the event on to the widget. True would swallow it, and the preview
  // would not paint.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Only builds the window; the caller runs Start() and checks its result. The fixed screen size
// keeps the layout independent of the machine.
std::unique_ptr<TMainWindow> StartWindow() {
  TMainWindowOptions o;
  o.StartPhoto = QString::fromStdString(Data().Photo);
  o.ScreenSize = QSize(1920, 1080);
  auto w = std::make_unique<TMainWindow>(o);
  w->Settings.ZorNews = false;
  return w;
}

// Keeps the event loop turning until the gallery has no renderer or its renderer has finished.
// After 600,000 ms, ten minutes, it returns anyway without reporting it, so callers must check the
// outcome themselves.
void WaitRenderer(TMainWindow& w) {
  TPresetGallery* g = w.BrowserImages();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 600000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The renderer is fetched again on each pass, because handling events may have replaced or
    // cleared it.
    if (!g->CurPrewUpdater() || g->CurPrewUpdater()->isFinished()) break;
  }
  // Delivers what was still queued when the renderer finished, so the last results reach the
  // gallery before the caller looks.
  QCoreApplication::processEvents();
}

void BM_StartToFirstPaintedPreview(benchmark::State& state) {
  App();
  Data();
  for (auto _ : state) {
    auto w = StartWindow();
    TPaintCounter counter;
    // Installed before Start() so that the first paint cannot be missed.
    w->ImagePreview()->installEventFilter(&counter);
    if (!w->Start()) {
      state.SkipWithError("the window did not start");
      break;
    }
    // Proves that the 6000-pixel photo was really loaded; otherwise the loop would time the start
    // of a window without it.
    if (w->Document().OriginalBitmap->Width() != 6000) {
      state.SkipWithError("the photo was not loaded");
      break;
    }
    w->resize(1600, 1000);
    w->show();
    // The preview renders on its own thread: until its render is shown.
    while (counter.Paints == 0 || w->PreviewPending()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    // Teardown is not timed. The renderer is stopped while the window still exists, and the
    // modified flag is cleared before the window is destroyed.
    w->BrowserImages()->StopThumbnailRenderer();
    w->Document().ImageModifyed = false;
    w.reset();
    // Handles events left over from the destroyed window here, so that the next timed start does
    // not pay for them.
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstPaintedPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// All thumbnails of one 40-preset category.
void CategoryThumbnails40(benchmark::State& state, const char* folder) {
  App();
  Data();
  auto w = StartWindow();
  if (!w->Start()) {
    state.SkipWithError("the window did not start");
    return;
  }
  // Lets the renderer begun by Start() finish first, so its work does not run into the category
  // chosen next.
  WaitRenderer(*w);
  TPresetGallery* g = w->BrowserImages();
  g->SelectCategoryByFolder(folder);
  g->ShowSelectedCategory();
  WaitRenderer(*w);
  // The first fill is untimed and serves to check the category, since the rate below assumes 40
  // thumbnails per refill.
  if (g->ItemCount() != 40) {
    state.SkipWithError("the category does not hold 40 presets");
    return;
  }
  for (auto _ : state) {
    g->ShowSelectedCategory();  // refill: every item back to the plain photo, a new renderer
    WaitRenderer(*w);
  }
  int done = 0;
  // Counts the items in state 2 after the last refill. This is also what exposes a wait that ran
  // out of time.
  for (int i = 0; i < g->ItemCount(); ++i) done += g->ItemState(i) == 2;
  if (done != 40) state.SkipWithError("not every thumbnail was rendered");
  // kIsRate divides by the measured time: three refills are 120 thumbnails, so 6 seconds would
  // show as 20 per second.
  state.counters["thumbnails/s"] = benchmark::Counter(40.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  w->Document().ImageModifyed = false;
}

// The folder name must match the one the TBenchData constructor creates.
void BM_CategoryThumbnails40(benchmark::State& state) { CategoryThumbnails40(state, "03 Film"); }
BENCHMARK(BM_CategoryThumbnails40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same with effects that load pictures.
void BM_PictureThumbnails40(benchmark::State& state) { CategoryThumbnails40(state, "05 Vintage"); }
BENCHMARK(BM_PictureThumbnails40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
