#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/LayerBlend.h"
#include "platform/ImageHelpers.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"
#include "support/EngineFakes.h"
#include "platform/support/RenderCompare.h"

using namespace vx;
using vxtest::TestEffect;

namespace {

TestEffect* AddTest(TEffectsManager& m, int strength, std::function<void(TBitmap32&)> paint = vxtest::InvertColours,
                    TEffTypes kind = eftNegativeEffect) {
  auto e = std::make_unique<TestEffect>(kind, std::move(paint));
  e->MasterAlpha = strength;
  return static_cast<TestEffect*>(m.AppendEffect(std::move(e)));
}

// The blend of the system: round((f * a + b * (255 - a)) / 255) per channel.
uint8_t Mix(int f, int b, int a) { return uint8_t((f * a + b * (255 - a) + 127) / 255); }

TColor32 MixPixel(TColor32 f, TColor32 b, int a) {
  return Color32(Mix(RedComponent(f), RedComponent(b), a), Mix(GreenComponent(f), GreenComponent(b), a),
                 Mix(BlueComponent(f), BlueComponent(b), a), 255);
}

using vx::test::SamePixels;

::testing::AssertionResult PixelsAre(const TBitmap32& got, const std::function<TColor32(int, int)>& expected) {
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x)
      if (got.Pixel(x, y) != expected(x, y))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex << got.Pixel(x, y)
                                             << " expected " << expected(x, y);
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Pipeline, DisabledAndZeroStrengthLeaveTheImage) {
  const TBitmap32 src = vxtest::TestPicture(7, 5);
  TEffectsManager m;
  EXPECT_FALSE(m.OnPaint(*std::make_unique<TBitmap32>(src), {}));  // empty stack

  TestEffect* off = AddTest(m, 255);
  off->Enabled = false;
  TBitmap32 img = src;
  EXPECT_FALSE(m.OnPaint(img, {}));
  EXPECT_TRUE(SamePixels(img, src));
  EXPECT_EQ(img.DrawMode, TDrawMode::dmBlend);

  TestEffect* zero = AddTest(m, 0);
  TestEffect* over = AddTest(m, 256);
  TestEffect* negative = AddTest(m, -5);
  img = src;
  EXPECT_TRUE(m.OnPaint(img, {}));  // an enabled effect was met
  EXPECT_TRUE(SamePixels(img, src));
  EXPECT_EQ(off->PaintCalls + zero->PaintCalls + over->PaintCalls + negative->PaintCalls, 0);
}

TEST(Pipeline, EffectStrength) {
  const TBitmap32 src = vxtest::TestPicture(9, 4);
  for (int strength : {255, 254, 128, 1}) {
    TEffectsManager m;
    AddTest(m, strength);
    TBitmap32 img = src;
    EXPECT_TRUE(m.OnPaint(img, {}));
    EXPECT_TRUE(PixelsAre(img, [&](int x, int y) {
      const TColor32 s = src.Pixel(x, y);
      return strength == 255 ? s ^ 0x00FFFFFFu : MixPixel(s ^ 0x00FFFFFFu, s, strength);
    })) << strength;
  }
  // Two effects in order: the second works on the result of the first.
  TEffectsManager m;
  AddTest(m, 255, [](TBitmap32& b) { vxtest::FillWith(b, 0xFF204060u); });
  AddTest(m, 128);
  TBitmap32 img = src;
  m.OnPaint(img, {});
  EXPECT_TRUE(PixelsAre(img, [&](int, int) { return MixPixel(0xFFDFBF9Fu, 0xFF204060u, 128); }));
}

TEST(Pipeline, OverallStrengthAndRedrawWithoutEffects) {
  const TBitmap32 src = vxtest::TestPicture(6, 6);
  struct Case {
    int percent, alpha;
  } cases[] = {{100, 255}, {50, 128}, {30, 76}, {0, 0}, {1, 3}, {150, 255}, {-20, 0}};
  for (const auto& c : cases) {
    TEffectsManager m;
    m.SetAlpha(c.percent);
    AddTest(m, 255);
    TBitmap32 img = src;
    m.OnPaint(img, {});
    EXPECT_TRUE(PixelsAre(img, [&](int x, int y) { return MixPixel(src.Pixel(x, y) ^ 0x00FFFFFFu, src.Pixel(x, y), c.alpha); }))
        << c.percent;
    EXPECT_EQ(m.RenderImage().MasterAlpha, uint32_t(c.alpha));
  }

  // A strength change redraws from the kept render: no effect runs again,
  // and the result equals a full render at that strength.
  TEffectsManager m;
  TestEffect* a = AddTest(m, 255);
  TestEffect* b = AddTest(m, 100, [](TBitmap32& bmp) { vxtest::FillWith(bmp, 0xFF0000FFu); });
  TBitmap32 img = src;
  m.OnPaint(img, {});
  ASSERT_EQ(a->PaintCalls, 1);
  ASSERT_EQ(b->PaintCalls, 1);
  for (int percent : {40, 0, 100, 73}) {
    m.SetAlpha(percent);
    TBitmap32 redraw = src;  // the shell restores the preview first
    m.DrawEffects(redraw, {});
    TEffectsManager full;
    full.SetAlpha(percent);
    AddTest(full, 255);
    AddTest(full, 100, [](TBitmap32& bmp) { vxtest::FillWith(bmp, 0xFF0000FFu); });
    TBitmap32 expected = src;
    full.OnPaint(expected, {});
    EXPECT_TRUE(SamePixels(redraw, expected)) << percent;
  }
  EXPECT_EQ(a->PaintCalls, 1);
  EXPECT_EQ(b->PaintCalls, 1);
}

TEST(Pipeline, BlendOperation) {
  const TBitmap32 src = vxtest::TestPicture(8, 5);
  auto paint = [](TBitmap32& b) {
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) b.Pixel(x, y) = Color32(uint8_t(x * 30), 200, uint8_t(y * 50), 255);
  };
  for (int strength : {255, 100}) {
    TEffectsManager m;
    TestEffect* e = AddTest(m, strength, paint);
    e->BlendingMode = ielMul;
    TBitmap32 img = src;
    m.OnPaint(img, {});
    // The effect's result laid over the image before it with the operation.
    TBitmap32 upper = src;
    paint(upper);
    TBitmap32 merged = src;
    MergeLayerInto(merged, upper, ielMul, 255);
    EXPECT_TRUE(PixelsAre(img, [&](int x, int y) {
      return strength == 255 ? merged.Pixel(x, y) : MixPixel(merged.Pixel(x, y), src.Pixel(x, y), strength);
    })) << strength;
  }
  // Values outside 1..42 are no blend.
  TEffectsManager plain;
  AddTest(plain, 255, paint);
  TBitmap32 expected = src;
  plain.OnPaint(expected, {});
  for (int mode : {0, 43, -1, 256 + ielMul}) {
    TEffectsManager m;
    AddTest(m, 255, paint)->BlendingMode = mode;
    TBitmap32 img = src;
    m.OnPaint(img, {});
    EXPECT_TRUE(SamePixels(img, expected)) << mode;
  }
}

TEST(Pipeline, ResultDrawnWithItsOwnSettings) {
  const TBitmap32 src = vxtest::TestPicture(5, 5);
  // Kind 18 applies its strength itself: its result is drawn as it comes.
  {
    TEffectsManager m;
    AddTest(m, 60, [](TBitmap32& b) { vxtest::FillWith(b, 0xFF112233u); b.DrawMode = TDrawMode::dmOpaque; },
            eftNewCoolMaskEffect);
    TBitmap32 img = src;
    m.OnPaint(img, {});
    EXPECT_TRUE(PixelsAre(img, [](int, int) { return 0xFF112233u; }));
  }
  // At full strength a translucent result drawn in blend mode lets the render show through.
  {
    TEffectsManager m;
    AddTest(m, 255, [](TBitmap32& b) { vxtest::FillWith(b, 0x00FFFFFFu); b.DrawMode = TDrawMode::dmBlend; });
    TBitmap32 img = src;
    m.OnPaint(img, {});
    EXPECT_TRUE(SamePixels(img, src));
  }
  // ... while an effect that leaves the input's opaque draw mode replaces the render.
  {
    TEffectsManager m;
    AddTest(m, 255, [](TBitmap32& b) { vxtest::FillWith(b, 0x00FFFFFFu); });
    TBitmap32 img = src;
    m.OnPaint(img, {});
    EXPECT_TRUE(PixelsAre(img, [](int, int) { return 0xFFFFFFFFu; }));  // alpha reset by the final draw
  }
}

TEST(Pipeline, EffectRectLimitsTheChange) {
  const TBitmap32 src = vxtest::TestPicture(10, 8);
  TEffectsManager m;
  m.SetEffectRect(TRect{2, 1, 6, 4});
  AddTest(m, 255);
  TBitmap32 img = src;
  m.OnPaint(img, {});
  EXPECT_TRUE(PixelsAre(img, [&](int x, int y) {
    const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
    return inside ? src.Pixel(x, y) ^ 0x00FFFFFFu : src.Pixel(x, y);
  }));
}

TEST(Pipeline, FrameTurnedToTheImage) {
  vxtest::TempDir dir;
  auto frameFile = [&](int w, int h) {
    TBitmap32 f = vxtest::TestPicture(w, h);
    const std::string path = dir.File("frame" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    EXPECT_TRUE(SaveBitmap32ToFile(&f, path));
    return std::make_pair(path, f);
  };
  struct Case {
    int imgW, imgH, frameW, frameH;
    bool turned;
  } cases[] = {
      {4, 2, 2, 4, true},   // landscape photo, portrait frame
      {3, 3, 3, 1, true},   // square photo counts as upright: landscape frame turned
      {2, 4, 4, 2, true},   // portrait photo, landscape frame
      {4, 2, 4, 2, false},  // same orientation
      {2, 4, 2, 4, false},
      {3, 3, 3, 3, false},  // square frame never turned
      {4, 4, 4, 4, false},
  };
  for (const auto& c : cases) {
    auto [path, frame] = frameFile(c.frameW, c.frameH);
    TBitmap32 shown = frame;
    if (c.turned) shown.Rotate90();
    TEffectsManager m;
    m.BorderImagePath = path;
    TBitmap32 img(c.imgW, c.imgH);
    img.Clear(0xFF000000u);
    m.OnPaint(img, {});
    if (shown.Width() == c.imgW && shown.Height() == c.imgH) {
      EXPECT_TRUE(SamePixels(img, shown)) << c.imgW << "x" << c.imgH << " frame " << c.frameW << "x" << c.frameH;
    } else {
      // Stretched: the frame covers the whole image; compare with the same stretch.
      TBitmap32 expected(c.imgW, c.imgH);
      expected.Clear(0xFF000000u);
      shown.Resampler = TResamplerKind::rkLinear;
      shown.DrawMode = TDrawMode::dmBlend;
      expected.Draw(expected.BoundsRect(), shown.BoundsRect(), shown);
      EXPECT_TRUE(SamePixels(img, expected)) << c.imgW << "x" << c.imgH << " frame " << c.frameW << "x" << c.frameH;
    }
  }
}

// A frame that is missing, or there but unreadable (garbage, a picture cut
// short, a folder), is reported after the effects, with the same message.
TEST(Pipeline, MissingOrUnreadableFrameIsReportedAfterTheEffects) {
  vxtest::TempDir dir;
  vxtest::WriteAll(dir.File("garbage.png"), "not a picture at all");
  const TBitmap32 good = vxtest::TestPicture(8, 8);
  ASSERT_TRUE(SaveBitmap32ToFile(&good, dir.File("good.png")));
  const std::string png = vxtest::ReadAll(dir.File("good.png"));
  vxtest::WriteAll(dir.File("cut.png"), png.substr(0, png.size() / 2));
  std::filesystem::create_directory(dir.File("folder.png"));
  for (const std::string& frame : {std::string("/nonexistent/рамка.png"), dir.File("garbage.png"),
                                   dir.File("cut.png"), dir.File("folder.png")}) {
    TEffectsManager m;
    m.BorderImagePath = frame;
    AddTest(m, 255);
    const TBitmap32 src = vxtest::TestPicture(3, 3);
    TBitmap32 img = src;
    vxtest::TestRender r;
    m.OnPaint(img, r.Context());
    ASSERT_EQ(r.Status.Failures().size(), 1u) << frame;
    EXPECT_EQ(r.Status.Failures()[0], (TRenderFailure{"", "Не найден используемый файл: " + frame}));
    EXPECT_TRUE(PixelsAre(img, [&](int x, int y) { return src.Pixel(x, y) ^ 0x00FFFFFFu; })) << frame;
  }
}

TEST(Pipeline, PreviewRenders) {
  vxtest::TempDir dir;
  TEffectsManager m;
  TBitmap32 out;
  m.GetPreview(nullptr, out, -1, -1, {});  // no photo
  EXPECT_TRUE(out.Empty());
  EXPECT_FALSE(m.SavePreview(nullptr, dir.File("none.png"), -1, -1, {}));

  TBitmap32 photo(300, 200);
  photo.Clear(0xFF102030u);
  AddTest(m, 255);
  m.GetPreview(&photo, out, -1, -1, {});
  EXPECT_EQ(out.Width(), 160);
  EXPECT_EQ(out.Height(), 107);
  EXPECT_EQ(out.Pixel(80, 50), 0xFFEFDFCFu);
  m.GetPreview(&photo, out, 30, 60, {});
  EXPECT_EQ(out.Width(), 30);
  EXPECT_EQ(out.Height(), 20);

  EXPECT_TRUE(m.SavePreview(&photo, dir.File("p.png"), -1, -1, {}));
  TBitmap32 back;
  std::string error;
  error = LoadPictureToBitmap32(&back, dir.File("p.png"), 0, 0).Reason();
  EXPECT_EQ(error, "");
  EXPECT_EQ(back.Width(), 160);
  EXPECT_EQ(back.Height(), 107);
  EXPECT_FALSE(m.SavePreview(&photo, dir.File("no/such/dir/p.png"), -1, -1, {}));  // a failed write is reported
}

TEST(Pipeline, SaveInProgressKeepsTheStackFixed) {
  TEffectsManager m;
  AddTest(m, 255);
  AddTest(m, 0);
  ASSERT_TRUE(m.TryBeginSave());
  EXPECT_FALSE(m.TryBeginSave());
  m.DeleteEffect(0);
  m.Clear();
  EXPECT_EQ(m.CreateEffByType(eftBlurEffect), nullptr);
  EXPECT_EQ(m.PresetItemUp(1), -1);
  EXPECT_EQ(m.EffectsCount(), 2);
  // The save's own render runs.
  TBitmap32 img = vxtest::TestPicture(4, 4);
  EXPECT_TRUE(m.OnPaint(img, {}));
  m.EndSave();
  m.DeleteEffect(0);
  EXPECT_EQ(m.EffectsCount(), 1);
}

TEST(Pipeline, ACancelledRenderLeavesTheBitmapAndTheKeptRenderAsTheyWere) {
  // Two inversions give the photo back; a cancel raised while the first
  // effect runs stops the render before the second.
  vxtest::TestRender r;
  TEffectsManager m;
  TestEffect* first = AddTest(m, 255);
  TestEffect* second = AddTest(m, 255);
  const TBitmap32 src = vxtest::TestPicture(6, 4);
  TBitmap32 done = src;
  m.SetAlpha(100);
  ASSERT_TRUE(m.OnPaint(done, r.Context()));
  const TBitmap32 keptBefore = m.RenderImage();

  first->Paint = [&](TBitmap32& b) {
    r.Stop = true;
    vxtest::FillWith(b, 0xFF000000u);
  };
  TBitmap32 img = vxtest::TestPicture(6, 4, 200);
  const TBitmap32 imgBefore = img;
  EXPECT_FALSE(m.OnPaint(img, r.Context()));
  EXPECT_EQ(second->PaintCalls, 1);  // only the first, finished render
  EXPECT_TRUE(SamePixels(img, imgBefore));
  EXPECT_TRUE(SamePixels(m.RenderImage(), keptBefore));
  // A strength redraw afterwards still shows the last finished render.
  m.SetAlpha(50);
  TBitmap32 white(6, 4);
  white.Clear(0xFFFFFFFFu);
  m.DrawEffects(white, {});
  EXPECT_TRUE(PixelsAre(white, [&](int x, int y) { return MixPixel(src.Pixel(x, y), 0xFFFFFFFFu, 128); }));
  // Cancelled before it starts: nothing runs.
  EXPECT_FALSE(m.OnPaint(img, r.Context()));
  EXPECT_EQ(second->PaintCalls, 1);
  EXPECT_TRUE(SamePixels(img, imgBefore));
}

TEST(Pipeline, StacksRenderOnTwoThreadsAtOnce) {
  // The thumbnail renderer renders with its own stack while the window's
  // stack renders: both read the same photo, each with its own context.
  vxtest::TempDir dir;
  const TBitmap32 photo = vxtest::TestPicture(64, 48);
  TEffectsManager saved;
  saved.CreateEffByType(eftToning_Effect);
  saved.SavePresetToFile(dir.File("p.eff"));
  TBitmap32 results[2];
  int seenPreview[2] = {-1, -1};
  auto work = [&](int k) {
    vxtest::TestRender r;
    r.Preview = 32 + k;
    for (int i = 0; i < 20; ++i) {
      TEffectsManager m;
      m.LoadPresetFromFile(dir.File("p.eff"));
      TestEffect* e = AddTest(m, 100 + k);
      m.GetPreview(&photo, results[k], -1, -1, r.Context());
      seenPreview[k] = e->LastPreviewWidth;
    }
  };
  std::thread t(work, 1);
  work(0);
  t.join();
  EXPECT_EQ(seenPreview[0], 32);
  EXPECT_EQ(seenPreview[1], 33);
  TEffectsManager ref;
  ref.LoadPresetFromFile(dir.File("p.eff"));
  for (int k = 0; k < 2; ++k) {
    AddTest(ref, 100 + k);
    TBitmap32 expected;
    ref.GetPreview(&photo, expected, -1, -1, {});
    EXPECT_TRUE(SamePixels(results[k], expected)) << k;
    ref.DeleteEffect(1);
  }
}

// ---------------------------------------------------------------------------
// The working bitmaps kept by the stack between renders

namespace {

// The render written out step by step with fresh bitmaps for every effect:
// what the stack's render must give, however its buffers are kept.
TBitmap32 PlainRender(const std::vector<std::unique_ptr<TestEffect>>& stack, const TBitmap32& input, int alpha) {
  TBitmap32 render = input;
  render.ResetClipRect();
  for (const auto& e : stack) {
    if (!e->Enabled || e->MasterAlpha < 1 || e->MasterAlpha > 255) continue;
    TBitmap32 b = render;
    e->Paint(b);
    if (e->BlendingMode >= 1 && e->BlendingMode < kRenderOperationCount) {
      TBitmap32 lower = render;
      MergeLayerIntoReference(lower, b, e->BlendingMode, 255);
      lower.AssignDrawProperties(b);
      b = lower;
    }
    if (e->MasterAlpha < 255 && e->EFType != eftNewCoolMaskEffect) {
      b.DrawMode = TDrawMode::dmBlend;
      b.ResetClipRect();
      b.ResetAlpha();
      b.MasterAlpha = uint32_t(e->MasterAlpha);
    }
    render.ResetAlpha();
    render.MasterAlpha = 255;
    render.Draw(render.BoundsRect(), b.BoundsRect(), b);
  }
  render.MasterAlpha = uint32_t(RoundHalfEven(alpha * 255 / 100.0));
  render.ResetAlpha();
  render.DrawMode = TDrawMode::dmBlend;
  TBitmap32 out = input;
  out.Draw(out.BoundsRect(), render.BoundsRect(), render);
  return out;
}

// Pixels of every alpha, the same for a given size.
void Speckle(TBitmap32& b) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < b.PixelCount(); ++i) {
    h = (h ^ uint32_t(i)) * 16777619u;
    b.Bits()[i] = h ^ (h >> 13);
  }
}

struct StackEntry {
  int strength, blend;
  TEffTypes kind;
  std::function<void(TBitmap32&)> paint;
};

// Every road through the pipeline: opaque and translucent results at full
// and partial strength, blend operations, kind 18, a result drawn by merge,
// a colour key, a clip rectangle left by the effect and a result of another
// size stretched over the render.
std::vector<StackEntry> AllRoads() {
  auto blendMode = [](TBitmap32& b) {
    Speckle(b);
    b.DrawMode = TDrawMode::dmBlend;
  };
  return {
      {255, 0, eftNegativeEffect, vxtest::InvertColours},
      {128, 0, eftNegativeEffect, Speckle},
      {255, 0, eftNegativeEffect, blendMode},
      {255, ielScreen, eftNegativeEffect, Speckle},
      {90, ielMul, eftNegativeEffect, blendMode},
      {70, 0, eftNewCoolMaskEffect, blendMode},
      {255, 0, eftNegativeEffect,
       [](TBitmap32& b) {
         Speckle(b);
         b.DrawMode = TDrawMode::dmBlend;
         b.CombineMode = TCombineMode::cmMerge;
         b.SetClipRect(TRect{1, 1, 3, 3});
       }},
      {255, 0, eftNegativeEffect,
       [](TBitmap32& b) {
         vxtest::InvertColours(b);
         b.DrawMode = TDrawMode::dmTransparent;
         b.OuterColor = b.Pixel(0, 0);
       }},
      {200, ielOverlay, eftNegativeEffect,
       [](TBitmap32& b) {
         TBitmap32 half = b;
         b.SetSize(std::max(1, b.Width() / 2), std::max(1, b.Height() / 2));
         b.Draw(b.BoundsRect(), half.BoundsRect(), half);
         vxtest::InvertColours(b);
       }},
      {255, 0, eftNegativeEffect, vxtest::InvertColours},
  };
}

struct TwoStacks {
  TEffectsManager m;
  std::vector<std::unique_ptr<TestEffect>> plain;
  explicit TwoStacks(const std::vector<StackEntry>& entries) {
    for (const auto& e : entries) {
      for (int copy = 0; copy < 2; ++copy) {
        auto fx = std::make_unique<TestEffect>(e.kind, e.paint);
        fx->MasterAlpha = e.strength;
        fx->BlendingMode = e.blend;
        if (copy == 0)
          m.AppendEffect(std::move(fx));
        else
          plain.push_back(std::move(fx));
      }
    }
  }
};

}  // namespace

TEST(PipelineBuffers, RendersAgainAndAtOtherSizesGiveTheFreshBytes) {
  // The same stack rendered again, at another size, and back; a second
  // stack rendered in between; each result as the plain render's, and the
  // kept render as a fresh stack's.  Both the pooled and the serial split.
  for (bool serial : {false, true}) {
    SetThreadPoolSerial(serial);
    TwoStacks one(AllRoads()), two(AllRoads());
    two.m.SetAlpha(60);
    const TBitmap32 pictures[] = {vxtest::TestPicture(97, 61), vxtest::TestPicture(5, 4, 200),
                                  vxtest::TestPicture(97, 61, 90), vxtest::TestPicture(300, 3),
                                  vxtest::TestPicture(640, 240)};
    for (int round = 0; round < 2; ++round) {
      for (const TBitmap32& pic : pictures) {
        for (TwoStacks* s : {&one, &two}) {
          TBitmap32 img = pic;
          ASSERT_TRUE(s->m.OnPaint(img, {}));
          EXPECT_TRUE(SamePixels(img, PlainRender(s->plain, pic, s->m.Alpha())))
              << "serial " << serial << " round " << round << " size " << pic.Width();
          TwoStacks fresh(AllRoads());
          TBitmap32 freshImg = pic;
          fresh.m.OnPaint(freshImg, {});
          EXPECT_TRUE(SamePixels(s->m.RenderImage(), fresh.m.RenderImage()));
        }
      }
    }
  }
  SetThreadPoolSerial(false);
}

TEST(PipelineBuffers, ARenderCancelledHalfWayLeavesTheBuffersFitForTheNext) {
  vxtest::TestRender r;
  TwoStacks s(AllRoads());
  const TBitmap32 pic = vxtest::TestPicture(40, 30);
  // Stopped at each effect in turn, after it has scribbled over its copy.
  for (int stopAt = 0; stopAt < s.m.EffectsCount(); ++stopAt) {
    auto* e = static_cast<TestEffect*>(s.m.GetEffect(stopAt));
    const auto paint = e->Paint;
    e->Paint = [&](TBitmap32& b) {
      paint(b);
      r.Stop = true;
    };
    TBitmap32 img = vxtest::TestPicture(40, 30, 120);
    r.Stop = false;
    EXPECT_FALSE(s.m.OnPaint(img, r.Context()));
    e->Paint = paint;
    r.Stop = false;
    img = pic;
    ASSERT_TRUE(s.m.OnPaint(img, r.Context()));
    EXPECT_TRUE(SamePixels(img, PlainRender(s.plain, pic, 100))) << stopAt;
  }
}

TEST(PipelineBuffers, AFailingEffectLeavesTheBuffersFitForTheNext) {
  TwoStacks s(AllRoads());
  auto* e = static_cast<TestEffect*>(s.m.GetEffect(4));
  const auto paint = e->Paint;
  e->Paint = [](TBitmap32& b) {
    vxtest::FillWith(b, 0x12345678u);
    throw std::runtime_error("broken");
  };
  const TBitmap32 pic = vxtest::TestPicture(33, 21);
  TBitmap32 img = pic;
  EXPECT_THROW(s.m.OnPaint(img, {}), std::runtime_error);
  e->Paint = paint;
  img = pic;
  s.m.OnPaint(img, {});
  EXPECT_TRUE(SamePixels(img, PlainRender(s.plain, pic, 100)));
}

// A render the context does not keep, made in the bitmap itself where the
// overall strength is full and nothing limits it: the same bytes and draw
// properties as a kept render, at every strength, with an effect rectangle
// and a clipped bitmap; no render is kept after it, and a kept render after
// it is whole again.
TEST(PipelineBuffers, ARenderNotKeptGivesTheKeptRendersBytes) {
  const TBitmap32 pictures[] = {vxtest::TestPicture(97, 61), vxtest::TestPicture(64, 300, 90)};
  const struct {
    int alpha;
    TRect effectRect, clip;
  } cases[] = {{100, {}, {}}, {60, {}, {}}, {100, TRect{3, 4, 50, 40}, {}}, {100, {}, TRect{0, 2, 20, 30}}};
  for (const TBitmap32& pic : pictures)
    for (const auto& c : cases) {
      TwoStacks kept(AllRoads()), single(AllRoads());
      for (TwoStacks* s : {&kept, &single}) {
        s->m.SetAlpha(c.alpha);
        s->m.SetEffectRect(c.effectRect);
      }
      TBitmap32 expected = pic, img = pic;
      expected.MasterAlpha = img.MasterAlpha = 77;
      expected.CombineMode = img.CombineMode = TCombineMode::cmMerge;
      if (!c.clip.IsEmpty()) {
        expected.SetClipRect(c.clip);
        img.SetClipRect(c.clip);
      }
      ASSERT_TRUE(kept.m.OnPaint(expected, {}));
      TRenderContext once;
      once.KeepRender = false;
      ASSERT_TRUE(single.m.OnPaint(img, once));
      EXPECT_TRUE(SamePixels(img, expected)) << pic.Width() << " alpha " << c.alpha;
      EXPECT_EQ(img.ClipRect(), expected.ClipRect());
      EXPECT_EQ(img.MasterAlpha, expected.MasterAlpha);
      EXPECT_EQ(img.CombineMode, expected.CombineMode);
      EXPECT_EQ(img.DrawMode, expected.DrawMode);
      EXPECT_TRUE(single.m.RenderImage().Empty());
      TBitmap32 again = pic;
      img = pic;
      ASSERT_TRUE(kept.m.OnPaint(again, {}));
      ASSERT_TRUE(single.m.OnPaint(img, {}));
      EXPECT_TRUE(SamePixels(img, again));
      EXPECT_TRUE(SamePixels(single.m.RenderImage(), kept.m.RenderImage()));
    }
}

// Effects drawn strip by strip

namespace {

// Each pixel from itself alone: colour and alpha scrambled.
void ScramblePixels(TBitmap32& b) {
  for (size_t i = 0; i < b.PixelCount(); ++i) {
    uint32_t v = (b.Bits()[i] ^ 0x5bd1e995u) * 2654435761u;
    b.Bits()[i] = v ^ (v >> 15);
  }
}

// Each row mirrored in itself (reach 0 without being pixel by pixel).
void MirrorRows(TBitmap32& b) {
  for (int y = 0; y < b.Height(); ++y) std::reverse(b.ScanLine(y), b.ScanLine(y) + b.Width());
}

// Reach 3: each byte the mean of the seven rows around it, the bitmap's own
// first and last rows repeated beyond its edges.
void ColumnMean3(TBitmap32& b) {
  const TBitmap32 in = b;
  const int h = b.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < b.Width(); ++x) {
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) {
        int sum = 0;
        for (int d = -3; d <= 3; ++d) sum += int(in.Pixel(x, std::clamp(y + d, 0, h - 1)) >> (8 * k) & 0xFF);
        out |= uint32_t((sum + 3) / 7) << (8 * k);
      }
      b.Pixel(x, y) = out;
    }
}

struct StripEntry {
  int strength, blend, reach;
  TEffTypes kind;
  std::function<void(TBitmap32&)> paint;
  bool enabled = true;
};

// Runs of row-wise effects (full and partial strength, blends, the row
// operations 41 and 42, kind 18, draw modes left by the effect, one left
// out and one at strength 0 inside a run), broken by a whole-image effect,
// and effects of reach 3 drawn in bands.
std::vector<StripEntry> StripRoads() {
  auto blendMode = [](TBitmap32& b) {
    ScramblePixels(b);
    b.DrawMode = TDrawMode::dmBlend;
  };
  return {
      {255, 0, 0, eftNegativeEffect, vxtest::InvertColours},
      {128, 0, 0, eftNegativeEffect, ScramblePixels},
      {255, ielScreen, 0, eftNegativeEffect, ScramblePixels},
      {90, ielMul, 0, eftNegativeEffect, blendMode},
      {255, ielStereoEven, 0, eftNegativeEffect, blendMode},
      {0, 0, 0, eftNegativeEffect, ScramblePixels},
      {255, 0, 0, eftNegativeEffect, ScramblePixels, false},
      {70, 0, 0, eftNewCoolMaskEffect, blendMode},
      {200, ielStereoOdd, 0, eftNegativeEffect, MirrorRows},
      {255, 0, -1, eftNegativeEffect, Speckle},
      {255, 0, 3, eftNegativeEffect, ColumnMean3},
      {150, ielOverlay, 3, eftNegativeEffect,
       [](TBitmap32& b) {
         ColumnMean3(b);
         ScramblePixels(b);
         b.DrawMode = TDrawMode::dmBlend;
         b.CombineMode = TCombineMode::cmMerge;
       }},
      {255, 0, 0, eftNegativeEffect,
       [](TBitmap32& b) {
         vxtest::InvertColours(b);
         b.DrawMode = TDrawMode::dmTransparent;
         b.OuterColor = 0xFF102030u;
       }},
      {255, 0, 3, eftNegativeEffect, ColumnMean3},
  };
}

struct StripStacks {
  TEffectsManager m;
  std::vector<std::unique_ptr<TestEffect>> plain;
  explicit StripStacks(const std::vector<StripEntry>& entries) {
    for (const auto& e : entries)
      for (int copy = 0; copy < 2; ++copy) {
        auto fx = std::make_unique<TestEffect>(e.kind, e.paint);
        fx->MasterAlpha = e.strength;
        fx->BlendingMode = e.blend;
        fx->Enabled = e.enabled;
        if (copy == 0) {
          fx->Reach = e.reach;
          m.AppendEffect(std::move(fx));
        } else {
          plain.push_back(std::move(fx));
        }
      }
  }
};

// Strips of one row and bands of the fewest rows (eight times the reach),
// strips and bands of a few rows, and the sizes the program uses.
struct StripSizes {
  int strip;
  int64_t band;
};
constexpr StripSizes kStripSizes[] = {{1, 1}, {1000, 3000}, {0, 0}};

}  // namespace

TEST(PipelineStrips, EffectsWithAReachGiveTheWholeImageBytes) {
  const TBitmap32 pictures[] = {vxtest::TestPicture(97, 61),  vxtest::TestPicture(5, 4, 200),
                                vxtest::TestPicture(300, 3),  vxtest::TestPicture(1, 40),
                                vxtest::TestPicture(64, 1),   vxtest::TestPicture(33, 70, 90),
                                vxtest::TestPicture(640, 240)};
  // In both orders: the first run of row-wise effects takes the photo's
  // rows itself, the last one draws the finished rows into the bitmap.
  std::vector<StripEntry> reversed = StripRoads();
  std::reverse(reversed.begin(), reversed.end());
  for (bool serial : {false, true})
    for (const StripSizes& sizes : kStripSizes)
      for (const auto& roads : {StripRoads(), reversed}) {
      SetThreadPoolSerial(serial);
      SetRenderStrips(true, sizes.strip, sizes.band);
      StripStacks s(roads);
      s.m.SetAlpha(70);
      for (int round = 0; round < 2; ++round)
        for (const TBitmap32& pic : pictures) {
          const TBitmap32 expected = PlainRender(s.plain, pic, 70);
          TBitmap32 img = pic;
          ASSERT_TRUE(s.m.OnPaint(img, {}));
          EXPECT_TRUE(SamePixels(img, expected))
              << "serial " << serial << " strip " << sizes.strip << " size " << pic.Width() << "x" << pic.Height();
          // The kept render and a render inside an effect rectangle as the
          // whole-image steps make them.
          const TBitmap32 kept = s.m.RenderImage();
          s.m.SetEffectRect(TRect{1, 1, 30, 20});
          TBitmap32 inRect = pic;
          ASSERT_TRUE(s.m.OnPaint(inRect, {}));
          SetRenderStrips(false);
          TBitmap32 wholeImg = pic, wholeRect = pic;
          s.m.SetEffectRect(TRect{});
          ASSERT_TRUE(s.m.OnPaint(wholeImg, {}));
          EXPECT_TRUE(SamePixels(kept, s.m.RenderImage()));
          s.m.SetEffectRect(TRect{1, 1, 30, 20});
          ASSERT_TRUE(s.m.OnPaint(wholeRect, {}));
          EXPECT_TRUE(SamePixels(inRect, wholeRect)) << "effect rectangle, size " << pic.Width();
          s.m.SetEffectRect(TRect{});
          SetRenderStrips(true, sizes.strip, sizes.band);
          s.m.SetAlpha(100);
          TRenderContext once;
          once.KeepRender = false;
          img = pic;
          ASSERT_TRUE(s.m.OnPaint(img, once));
          EXPECT_TRUE(SamePixels(img, PlainRender(s.plain, pic, 100))) << "not kept, size " << pic.Width();
          s.m.SetAlpha(70);
        }
    }
  SetRenderStrips(true);
  SetThreadPoolSerial(false);
}

TEST(PipelineStrips, ARenderCancelledInAStripLeavesTheBuffersFitForTheNext) {
  SetRenderStrips(true, 1, 1);
  vxtest::TestRender r;
  StripStacks s(StripRoads());
  const TBitmap32 pic = vxtest::TestPicture(40, 30);
  for (int stopAt : {0, 3, 10, 11}) {
    auto* e = static_cast<TestEffect*>(s.m.GetEffect(stopAt));
    const auto paint = e->Paint;
    std::atomic<int> calls{0};
    e->Paint = [&](TBitmap32& b) {
      paint(b);
      if (++calls == 2) r.Stop = true;  // in the second strip or band
    };
    TBitmap32 img = vxtest::TestPicture(40, 30, 120);
    r.Stop = false;
    EXPECT_FALSE(s.m.OnPaint(img, r.Context())) << stopAt;
    e->Paint = paint;
    r.Stop = false;
    img = pic;
    ASSERT_TRUE(s.m.OnPaint(img, r.Context()));
    EXPECT_TRUE(SamePixels(img, PlainRender(s.plain, pic, 100))) << stopAt;
  }
  SetRenderStrips(true);
}

TEST(PipelineStrips, AnEffectThatBreaksItsReachIsRefused) {
  SetRenderStrips(true, 1, 1);
  for (int reach : {0, 2}) {
    TEffectsManager m;
    auto* e = AddTest(m, 255, [](TBitmap32& b) { b.SetSize(b.Width(), b.Height() + 1); });
    e->Reach = reach;
    TBitmap32 img = vxtest::TestPicture(20, 40);
    EXPECT_THROW(m.OnPaint(img, {}), std::logic_error) << reach;
  }
  SetRenderStrips(true);
}

namespace {

void SetKey(TImageEffect& e, const std::string& key, TParamValue v, int index = 0) {
  const TEffectParam* p = e.Descriptor().Find(key);
  ASSERT_NE(p, nullptr) << key;
  p->Set(e, v, index);
}

struct KindCase {
  TEffTypes kind;
  std::vector<std::pair<std::string, TParamValue>> keys;
};

}  // namespace

// Every kind that declares a reach, drawn strip by strip in the smallest
// strips and bands, at full and partial strength, with and without a
// blend, on an opaque and a translucent photo: the bytes of the same stack
// drawn on the whole image.
TEST(PipelineStrips, KindsWithAReachGiveTheWholeImageBytes) {
  const KindCase cases[] = {
      {eftBCSEffect, {{"B", int32_t(30)}, {"C", int32_t(-20)}, {"S", int32_t(40)}}},
      {eftHSLEffect, {{"H", int32_t(40)}, {"S", int32_t(-30)}, {"L", int32_t(10)}}},
      {eftGrayScaleEffect, {}},
      {eftNegativeEffect, {}},
      {eftEmbossEffect, {}},
      {eftMonochromeEffect, {}},
      {eftFlipHEffect, {}},
      {eftLightnessEffect, {}},
      {eftDarknessEffect, {}},
      {eftRotateChannelEffect, {}},
      {eftBlurEffect, {{"Amount", int32_t(1)}, {"BlurAlpha", int32_t(100)}}},
      {eftBlurEffect, {{"Amount", int32_t(3)}, {"BlurAlpha", int32_t(60)}}},
      {eftBlurEffect, {{"Amount", int32_t(0)}, {"BlurAlpha", int32_t(60)}}},
      {eftCurvesEffect, {}},
      {eftLevelsEffect, {{"InputMinValues", int32_t(30)}}},
      {eftSharpen_Effect, {}},
      {eftHighPass_Effect, {}},
      {eftColorize_Effect, {}},
      {eftColorize_Effect, {{"RenderOperaton", int32_t(ielStereoEven)}}},
      {eftToning_Effect, {{"EffType", int32_t(0)}, {"RenderOperaton", int32_t(16)}}},
      {eftToning_Effect, {{"EffType", int32_t(0)}, {"RenderOperaton", int32_t(ielStereoOdd)}}},
  };
  const TBitmap32 pictures[] = {vxtest::TestPicture(45, 37), vxtest::TestPicture(23, 41, 150),
                                vxtest::TestPicture(16, 3)};
  for (const KindCase& c : cases) {
    TEffectsManager m;
    for (const auto& [strength, blend] : {std::pair{255, 0}, {120, 0}, {255, int(ielOverlay)}, {180, int(ielStereoOdd)}}) {
      std::unique_ptr<TImageEffect> e = CreateEffect(c.kind);
      for (const auto& [key, value] : c.keys) SetKey(*e, key, value);
      e->MasterAlpha = strength;
      e->BlendingMode = blend;
      m.AppendEffect(std::move(e));
    }
    for (const TBitmap32& pic : pictures)
      for (bool serial : {false, true}) {
        SetThreadPoolSerial(serial);
        TBitmap32 whole = pic, strips = pic;
        SetRenderStrips(false);
        m.OnPaint(whole, {});
        SetRenderStrips(true, 1, 1);
        m.OnPaint(strips, {});
        EXPECT_TRUE(SamePixels(strips, whole)) << EffTypeToStr(c.kind) << " " << pic.Width() << "x" << pic.Height();
      }
  }
  SetRenderStrips(true);
  SetThreadPoolSerial(false);
}
