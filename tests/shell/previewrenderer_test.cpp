// The preview thread: only the newest request is delivered, a superseded
// render stops between effects and is never shown, the stack is copied when
// the request is made, stopping during a render ends cleanly, and the kept
// render travels with the result.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "effects/EffectsManager.h"
#include "shell/PreviewRenderer.h"
#include "support/RenderGate.h"
#include "support/TestApp.h"

namespace vx {
namespace {

QApplication& App() { return testsupport::OwnedTestApp(); }

// The gate the first effect of a stack may wait at, and how often each
// fill value's effect ran.
struct TGate : testsupport::TRenderGate {
  std::mutex m;
  std::vector<int> runs = std::vector<int>(256, 0);
  void Ran(int value) {
    std::lock_guard<std::mutex> lock(m);
    ++runs[size_t(value)];
  }
  int Runs(int value) {
    std::lock_guard<std::mutex> lock(m);
    return runs[size_t(value)];
  }
};

// Fills the picture with one grey value; with a gate it first waits there.
class TFillEffect : public TImageEffect {
 public:
  TFillEffect(int value, std::shared_ptr<TGate> gate, bool wait) : value_(value), gate_(std::move(gate)), wait_(wait) {
    EFType = eftNegativeEffect;
    Name = "Fill";
  }
  const TEffectDescriptor& Descriptor() const override {
    static const TEffectDescriptor d = DescribeKind(eftNegativeEffect, "TFillEffect");
    return d;
  }
  std::unique_ptr<TImageEffect> Clone() const override {
    auto c = std::make_unique<TFillEffect>(value_, gate_, wait_);
    c->Enabled = Enabled;
    c->MasterAlpha = MasterAlpha;
    c->BlendingMode = BlendingMode;
    return c;
  }
  void Init(const TPoint&) override {}
  void OnPaint32(TBitmap32& b, const TRenderContext&) override {
    if (wait_) gate_->Enter();
    gate_->Ran(value_);
    b.Clear(Color32(uint8_t(value_), uint8_t(value_), uint8_t(value_), 255));
  }

 private:
  int value_;
  std::shared_ptr<TGate> gate_;
  bool wait_;
};

TBitmap32 Source() {
  TBitmap32 b(48, 32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Pixel(x, y) = Color32(uint8_t(x * 5), uint8_t(y * 7), 90, 255);
  return b;
}

bool AllOf(const TBitmap32& b, TColor32 c) {
  if (b.Empty()) return false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != c) return false;
  return true;
}

TColor32 Grey(int v) { return Color32(uint8_t(v), uint8_t(v), uint8_t(v), 255); }

struct TDelivered {
  uint64_t Generation;
  TBitmap32 Image;
  TBitmap32 Kept;
};

class PreviewRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    gate = std::make_shared<TGate>();
    r = std::make_unique<TPreviewRenderer>();
    r->OnResult = [this](TPreviewResult& res) {
      delivered.push_back({res.Generation, res.Image, res.Stack->RenderImage()});
    };
    r->AfterRenderForTesting = [this](uint64_t g, bool cancelled) {
      std::lock_guard<std::mutex> lock(gate->m);
      ended.push_back({g, cancelled});
    };
  }
  // A stack of fill effects; `waitFirst`: the first waits at the gate.
  void Stack(TEffectsManager& m, std::initializer_list<int> values, bool waitFirst) {
    bool first = true;
    for (int v : values) {
      m.AppendEffect(std::make_unique<TFillEffect>(v, gate, waitFirst && first));
      first = false;
    }
  }
  std::shared_ptr<TGate> gate;
  std::unique_ptr<TPreviewRenderer> r;
  std::vector<TDelivered> delivered;
  std::vector<std::pair<uint64_t, bool>> ended;
};

TEST_F(PreviewRenderer, ANewerRequestCancelsTheOneUnderWayBetweenEffectsAndOnlyItIsShown) {
  TEffectsManager first, second;
  Stack(first, {10, 20}, true);  // held at the gate in its first effect
  Stack(second, {30}, false);
  const uint64_t g1 = r->Request(Source(), first, 48);
  gate->WaitEntered(1);
  EXPECT_TRUE(r->Pending());
  const uint64_t g2 = r->Request(Source(), second, 48);
  EXPECT_GT(g2, g1);
  gate->Open();
  r->WaitIdle();
  EXPECT_FALSE(r->Pending());
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].Generation, g2);
  EXPECT_TRUE(AllOf(delivered[0].Image, Grey(30)));
  // The superseded render finished the effect it was in and stopped before
  // the next one.
  EXPECT_EQ(gate->Runs(10), 1);
  EXPECT_EQ(gate->Runs(20), 0);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0], (std::pair<uint64_t, bool>{g1, true}));
  EXPECT_EQ(ended[1], (std::pair<uint64_t, bool>{g2, false}));
  // The late queued signal finds nothing more to deliver.
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(PreviewRenderer, RequestsMadeFasterThanRendersDeliverTheLastWithTheStackAsItWasAtItsRequest) {
  gate->Open();
  TEffectsManager m;
  std::vector<uint64_t> gens;
  for (int v = 1; v <= 20; ++v) {
    m.Clear();
    Stack(m, {v}, false);
    m.SetAlpha(100);
    gens.push_back(r->Request(Source(), m, 48));
  }
  // The window edits its stack right after: the render has its own copy.
  m.Clear();
  Stack(m, {99}, false);
  r->WaitIdle();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].Generation, gens.back());
  EXPECT_TRUE(AllOf(delivered[0].Image, Grey(20)));
  EXPECT_EQ(gate->Runs(99), 0);
  // The result's stack holds the effects-only render for strength redraws.
  EXPECT_TRUE(AllOf(delivered[0].Kept, Grey(20)));
  // Queued signals of earlier renders deliver nothing older afterwards.
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(PreviewRenderer, ResultsArriveThroughTheEventLoopOnTheGuiThread) {
  gate->Open();
  TEffectsManager m;
  Stack(m, {40}, false);
  const std::thread::id gui = std::this_thread::get_id();
  std::thread::id seen;
  r->OnResult = [&](TPreviewResult& res) {
    seen = std::this_thread::get_id();
    delivered.push_back({res.Generation, res.Image, {}});
  };
  r->Request(Source(), m, 48);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (delivered.empty() && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(seen, gui);
  EXPECT_TRUE(AllOf(delivered[0].Image, Grey(40)));
  EXPECT_FALSE(r->Pending());
}

TEST_F(PreviewRenderer, StopDuringARenderEndsCleanlyAndDeliversNothing) {
  TEffectsManager m;
  Stack(m, {50, 60}, true);
  r->Request(Source(), m, 48);
  gate->WaitEntered(1);
  // The effect under way ends a moment after the stop began.
  std::thread opener([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate->Open();
  });
  r->Stop();
  opener.join();
  EXPECT_TRUE(r->isFinished());
  EXPECT_FALSE(r->Pending());
  EXPECT_EQ(gate->Runs(60), 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(delivered.empty());
  // Later requests and waits do nothing.
  r->Request(Source(), m, 48);
  r->WaitIdle();
  EXPECT_TRUE(delivered.empty());
}

TEST_F(PreviewRenderer, KeptRenderScopeSetsTheRenderAsideForAnotherRender) {
  gate->Open();
  TEffectsManager m;
  Stack(m, {70}, false);
  TBitmap32 preview = Source();
  m.OnPaint(preview, {});
  {
    TKeptRenderScope keep(m);
    TBitmap32 big(96, 64);
    m.OnPaint(big, {});
    EXPECT_EQ(m.RenderImage().Width(), 96);
  }
  EXPECT_EQ(m.RenderImage().Width(), 48);
  EXPECT_TRUE(AllOf(m.RenderImage(), Grey(70)));
}

}  // namespace
}  // namespace vx
