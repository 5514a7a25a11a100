// The thumbnail renderer thread: synchronised steps, item states, the
// published thumbnails, failed presets, category switches and stopping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <map>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "shell/Application.h"
#include "effects/kinds/BlurNoise.h"
#include "shell/ThumbnailRenderer.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The application is built on the first call and never deleted, so no Qt teardown runs at exit.
// QApplication keeps references to argc and argv, which is why they are static. The first call has
// to come from the thread that is to be the GUI thread; SetUp and the SyncCaller tests make it
// before they start a worker.
QApplication& App() {
  static int argc = 1;
  static char name[] = "thumbnails_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A gallery of plain records; used on the GUI thread only.
class FakeGallery : public IPresetGallery {
 public:
  struct Item {
    std::string File;
    // As the tests read it: 0 waits for the renderer, 1 is taken and being rendered, 2 has its
    // thumbnail published.
    int State = 0;
    TBitmap32 Thumb;
    // Counts SetThumbnail calls, so a second publication of one item shows up even when the
    // picture is the same.
    int Published = 0;
  };
  std::vector<Item> items;
  void ClearItems(int, int) override { items.clear(); }
  void AddItem(const std::string& f, const TBitmap32& t) override { items.push_back({f, 0, t, 0}); }
  int ItemCount() const override { return int(items.size()); }
  int ItemState(int i) const override { return items.at(size_t(i)).State; }
  // A call from another thread is counted and dropped instead of touching the vector. An index
  // outside the gallery throws through at().
  void SetItemState(int i, int s) override {
    if (onGuiThread()) items.at(size_t(i)).State = s;
  }
  std::string ItemFileName(int i) const override { return items.at(size_t(i)).File; }
  void SetThumbnail(int i, const TBitmap32& t) override {
    if (!onGuiThread()) return;
    items.at(size_t(i)).Thumb = t;
    ++items.at(size_t(i)).Published;
  }
  // Has a side effect: a call from the wrong thread raises offThreadCalls. The counter is mutable
  // because this method is const, and atomic because those calls come from other threads.
  bool onGuiThread() const {
    const bool ok = QThread::currentThread() == App().thread();
    if (!ok) offThreadCalls.fetch_add(1);
    return ok;
  }
  mutable std::atomic<int> offThreadCalls{0};
};

// Red grows with x, green with y, and blue is x ^ y, so flips and colour changes give visibly
// different pictures. At 64 x 40 the xor stays below 64; a side above 256 would let it spill out
// of the blue byte.
TBitmap32 Photo(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Pixel(x, y) = 0xFF000000u | uint32_t((x * 255 / w) << 16) | uint32_t((y * 255 / h) << 8) | uint32_t(x ^ y);
  return b;
}

class Renderer : public ::testing::Test {
 protected:
  // The application comes first because the tests need its event loop. Each test gets a directory
  // under its own name, emptied here so that presets left by an earlier run cannot be loaded.
  void SetUp() override {
    App();
    dir = fs::path(VELVIX_TEST_TMP) / "thumbnails" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    photo = std::make_shared<const TBitmap32>(Photo(64, 40));
  }
  std::string Preset(const std::string& name, std::vector<TEffTypes> kinds) {
    TEffectsManager m;
    for (TEffTypes k : kinds) m.CreateEffByType(k)->Enabled = true;
    const std::string p = (dir / (name + ".eff")).string();
    m.SavePresetToFile(p);
    return p;
  }
  // The thumbnail the renderer must publish for a preset.
  TBitmap32 Expected(const std::string& preset) {
    // Repeats the render on the calling thread with a fresh manager. The empty context carries no
    // preview width, so this fits only presets without pixel lengths; the high-pass test at the
    // end builds its own expectation.
    TEffectsManager m;
    m.LoadPresetFromFile(preset);
    TBitmap32 img;
    ResizeBitmap32(photo.get(), &img, 160, true, 160);
    m.OnPaint(img, {});
    return MakeGalleryThumbnail(img);
  }
  // The lambdas capture the fixture, so category and stop can be changed while a renderer runs,
  // and the renderer must not outlive the fixture. CategoryStartName equals the initial category;
  // once the two differ, the run is abandoned. The 500 is the preview width that pixel lengths are
  // scaled from.
  std::unique_ptr<TUpdaterCurrPresetPage> Make() {
    TRendererGalleryAccess a;
    a.Gallery = [this]() -> IPresetGallery* { return &gallery; };
    a.ShownCategory = [this] { return category; };
    a.StopFlag = [this] { return stop; };
    auto r = std::make_unique<TUpdaterCurrPresetPage>(a, photo, 500);
    r->CategoryStartName = "A";
    return r;
  }
  // The GUI thread has to keep processing events, because the renderer's gallery steps are served
  // there; a plain wait() would leave both threads waiting. The 60 second limit turns a hang into
  // a failed assertion.
  void RunToEnd(TUpdaterCurrPresetPage& r) {
    r.start();
    QElapsedTimer t;
    t.start();
    while (!r.isFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(r.isFinished());
    QCoreApplication::processEvents();
  }
  // Sizes are compared first, so the pixel loop never reads outside the second bitmap.
  static bool Same(const TBitmap32& a, const TBitmap32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
  }
  fs::path dir;
  std::shared_ptr<const TBitmap32> photo;
  FakeGallery gallery;
  std::string category = "A";
  bool stop = false;
};

TEST_F(Renderer, EveryItemIsPublishedWithItsOwnPresetRender) {
  const std::string neg = Preset("neg", {eftNegativeEffect});
  const std::string gray = Preset("gray", {eftGrayScaleEffect});
  const std::string both = Preset("both", {eftFlipHEffect, eftNegativeEffect});
  // The gallery may carry any picture extension: the renderer loads the ".eff".
  for (const std::string& p : {neg, gray, both}) gallery.AddItem(ChangeFileExt(p, ".jpg"), TBitmap32(2, 2));
  auto r = Make();
  RunToEnd(*r);
  EXPECT_EQ(r->ImageCount(), 3);
  EXPECT_EQ(gallery.offThreadCalls.load(), 0);
  const std::string presets[] = {neg, gray, both};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gallery.items[size_t(i)].State, 2);
    EXPECT_EQ(gallery.items[size_t(i)].Published, 1);
    EXPECT_TRUE(Same(gallery.items[size_t(i)].Thumb, Expected(presets[i])));
  }
  // Guards the comparisons above: the negative and the grey render must really differ.
  EXPECT_FALSE(Same(gallery.items[0].Thumb, gallery.items[1].Thumb));
}

TEST_F(Renderer, ThumbnailIsTheRenderFittedAndCentredOnTheDarkGround) {
  TBitmap32 render(160, 100);
  render.Clear(0xFFFF0000u);
  // The argument is shrunk in place, so render itself reads 141 x 88 afterwards: 100 * 141 / 160 =
  // 88.1.
  const TBitmap32 t = MakeGalleryThumbnail(render);
  ASSERT_EQ(t.Width(), kThumbWidth);
  ASSERT_EQ(t.Height(), kThumbHeight);
  // 160 x 100 fitted into 141 x 92: 141 x 88, centred with 2 rows above.
  EXPECT_EQ(render.Width(), 141);
  EXPECT_EQ(render.Height(), 88);
  EXPECT_EQ(t.Pixel(70, 0), 0xFF1E1E1Eu);
  EXPECT_EQ(t.Pixel(70, 1), 0xFF1E1E1Eu);
  EXPECT_EQ(t.Pixel(70, 2), 0xFFFF0000u);
  // The picture covers rows 2 to 89, since 2 + 88 - 1 = 89; row 90 is ground again.
  EXPECT_EQ(t.Pixel(70, 89), 0xFFFF0000u);
  EXPECT_EQ(t.Pixel(70, 90), 0xFF1E1E1Eu);
}

TEST_F(Renderer, FailedPresetsPublishNothingAndWaitForTheNextRefill) {
  const std::string good = Preset("good", {eftNegativeEffect});
  const std::string broken = (dir / "broken.eff").string();
  {
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("not a preset at all", f);
    std::fclose(f);
  }
  const std::string missing = (dir / "missing.eff").string();
  // More effects than a stack takes: refused at once, not rendered for long.
  const std::string tooMany = Preset("many", std::vector<TEffTypes>(kMaxPresetEffects + 1, eftBlurEffect));
  // A good preset first so that the stack holds effects when the bad ones come.
  for (const std::string& p : {good, broken, missing, tooMany, good}) gallery.AddItem(p, TBitmap32(1, 1));
  auto r = Make();
  RunToEnd(*r);
  EXPECT_EQ(gallery.items[0].State, 2);
  // The same good preset placed after the three bad ones shows that a failure neither ends the run
  // nor spoils the next render.
  EXPECT_EQ(gallery.items[4].State, 2);
  for (int i : {1, 2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gallery.items[size_t(i)].State, 0);
    EXPECT_EQ(gallery.items[size_t(i)].Published, 0);
    EXPECT_EQ(gallery.items[size_t(i)].Thumb.Width(), 1);  // the placeholder stays
  }
  EXPECT_EQ(r->RenderedCount(), 2);
}

// The states are 2, 0 and 1, so just the middle item is rendered, and the item already marked 1 is
// left as it was.
TEST_F(Renderer, ItemsNotWaitingAreSkipped) {
  const std::string p = Preset("p", {eftNegativeEffect});
  for (int i = 0; i < 3; ++i) gallery.AddItem(p, TBitmap32(1, 1));
  gallery.items[0].State = 2;
  gallery.items[2].State = 1;
  auto r = Make();
  RunToEnd(*r);
  EXPECT_EQ(r->RenderedCount(), 1);
  EXPECT_EQ(gallery.items[0].Published, 0);
  EXPECT_EQ(gallery.items[1].Published, 1);
  EXPECT_EQ(gallery.items[2].Published, 0);
  EXPECT_EQ(gallery.items[2].State, 1);
}

TEST_F(Renderer, CategorySwitchDuringTheFirstItemPublishesNothingAndStops) {
  const std::string p = Preset("p", {eftNegativeEffect});
  for (int i = 0; i < 4; ++i) gallery.AddItem(p, TBitmap32(1, 1));
  auto r = Make();
  std::atomic<bool> rendered{false}, switched{false};
  // The hook runs on the renderer thread after a render and before its publication, which lets the
  // test change the category exactly between the two.
  r->AfterRenderForTesting = [&](int i) {
    if (i == 0) rendered = true;
    // Holds the thread until the GUI thread has switched the category.
    while (i == 0 && !switched) QThread::msleep(1);
  };
  r->start();
  QElapsedTimer t;
  t.start();
  while (!rendered && t.elapsed() < 60000) QCoreApplication::processEvents();
  // The string is not atomic, so it is written before the flag that lets the thread go on.
  category = "B";
  switched = true;
  while (!r->isFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_TRUE(r->isFinished());
  EXPECT_EQ(r->RenderedCount(), 1);
  EXPECT_EQ(gallery.items[0].Published, 0);
  // The item was marked 1 before its render and nothing puts it back when the run is abandoned.
  EXPECT_EQ(gallery.items[0].State, 1);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(gallery.items[size_t(i)].State, 0) << i;
}

TEST_F(Renderer, StopInTheMiddleNeverDeadlocksAndPublishesNoMore) {
  const std::string p = Preset("p", {eftNegativeEffect, eftGrayScaleEffect});
  for (int i = 0; i < 40; ++i) gallery.AddItem(p, TBitmap32(1, 1));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // Puts all 40 items back to waiting; those published in the round before would otherwise be
    // skipped.
    for (auto& it : gallery.items) it.State = 0;
    auto r = Make();
    std::atomic<int> seen{0};
    std::atomic<bool> letGo{false};
    // The renderer is held after the item past the few served ones, so the
    // stop always comes in the middle however fast the renders run; it is let
    // go just before the stop, so its next step meets the stop under way.
    r->AfterRenderForTesting = [&](int) {
      // With round % 3 equal to 2, the first two renders pass and the third is held. With 0, the
      // first is held, and the loop below serves no events at all before the stop.
      if (seen.fetch_add(1) + 1 > round % 3)
        while (!letGo.load()) QThread::msleep(1);
    };
    r->start();
    // Serve a few steps, then stop without serving any more (the GUI thread
    // does not return to its loop while it waits).
    QElapsedTimer t;
    t.start();
    while (seen < round % 3 && t.elapsed() < 60000) QCoreApplication::processEvents();
    // The flag is set before the thread is let go, so a released renderer already finds it.
    stop = true;
    letGo = true;
    // Has to return with the thread finished although no events are served here. The hook refers
    // to seen and letGo, which are destroyed before r, so the thread must have ended by the close
    // of the round.
    r->Stop();
    EXPECT_TRUE(r->isFinished());
    const int published = [&] {
      int n = 0;
      for (auto& it : gallery.items) n += it.State == 2;
      return n;
    }();
    QCoreApplication::processEvents();  // late queued steps find a closed caller
    int after = 0;
    for (auto& it : gallery.items) after += it.State == 2;
    EXPECT_EQ(after, published);
    EXPECT_LT(published, 40);
    // Without this the next round's renderer would start with the stop flag already set.
    stop = false;
  }
}

TEST(SyncCaller, ClosedCallerFailsWaitingAndLaterCalls) {
  App();
  TSyncCaller caller;
  std::atomic<int> ran{0};
  // Starts at -1, so that 0 can come only from a Call that returned false.
  std::atomic<int> results{-1};
  QThread* worker = QThread::create([&] { results = caller.Call([&] { ran.fetch_add(1); }) ? 1 : 0; });
  worker->start();
  // The call is queued; it is never served, and closing releases it.
  QThread::msleep(20);
  // Must come before wait(): the worker is blocked inside Call and this thread serves no events,
  // so waiting first would never end.
  caller.Close();
  worker->wait();
  delete worker;
  EXPECT_EQ(results.load(), 0);
  // Gives the abandoned call its chance to arrive; its function must still not run.
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.load(), 0);
  EXPECT_FALSE(caller.Call([&] { ran.fetch_add(1); }));
  EXPECT_EQ(ran.load(), 0);
}

TEST(SyncCaller, ServedCallsRunOnTheGuiThreadInOrder) {
  App();
  TSyncCaller caller;
  // Needs no lock: it is filled on the GUI thread and read after the worker has ended.
  std::vector<int> order;
  std::atomic<bool> done{false};
  std::atomic<int> okCount{0};
  QThread* worker = QThread::create([&] {
    for (int i = 0; i < 5; ++i)
      if (caller.Call([&, i] {
            EXPECT_EQ(QThread::currentThread(), App().thread());
            order.push_back(i);
          }))
        okCount.fetch_add(1);
    // A raising call reports failure without taking the thread down.
    if (!caller.Call([] { throw std::runtime_error("x"); })) okCount.fetch_add(10);
    done = true;
  });
  worker->start();
  while (!done) QCoreApplication::processEvents();
  worker->wait();
  delete worker;
  // Five served calls add 1 each and the failed raising call adds 10, so 15 means that both parts
  // held.
  EXPECT_EQ(okCount.load(), 15);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Renderer, PixelLengthsReferToThePreviewTheRendererWasGiven) {
  // The renderer was given a preview of 500 pixels: a high-pass amount of 5
  // on the 160-pixel render becomes 2, not 5.
  TEffectsManager saved;
  auto* e = static_cast<THighPass_Effect*>(saved.CreateEffByType(eftHighPass_Effect));
  e->Enabled = true;
  // Scaled by render width over preview width: 5 * 160 / 500 = 1.6, which rounds to 2.
  e->Param = 5;
  const std::string p = (dir / "hp.eff").string();
  saved.SavePresetToFile(p);
  gallery.AddItem(p, TBitmap32(1, 1));
  auto r = Make();
  RunToEnd(*r);
  ASSERT_EQ(gallery.items[0].State, 2);

  TEffectsManager in;
  in.LoadPresetFromFile(p);
  TBitmap32 scaled;
  ResizeBitmap32(photo.get(), &scaled, 160, true, 160);
  // Copied before painting, because OnPaint changes the bitmap it is given.
  TBitmap32 plain = scaled;
  TRenderContext context;
  context.PreviewWidth = 500;
  in.OnPaint(scaled, context);
  in.OnPaint(plain, {});
  EXPECT_TRUE(Same(gallery.items[0].Thumb, MakeGalleryThumbnail(scaled)));
  // Shows that the preview width matters for this preset; otherwise the match above would prove
  // nothing.
  EXPECT_FALSE(Same(gallery.items[0].Thumb, MakeGalleryThumbnail(plain)));
}

}  // namespace
}  // namespace vx
