// Test doubles for the engine: what a render is given, a test effect that
// counts its renders, and a private temporary folder per test.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"
#include "effects/RenderContext.h"
#include "platform/Bitmap32.h"

namespace vxtest {

// What a test render is given: the preview width pixel lengths refer to,
// the photo a preview is made from, a cancel flag and the status that
// collects failures.
struct TestRender {
  int Preview = 0;
  vx::TBitmap32 Photo;
  std::atomic<bool> Stop{false};
  vx::TRenderStatus Status;
  const vx::TResourceLoader* Resources = nullptr;

  vx::TRenderContext Context() {
    vx::TRenderContext c;
    c.PreviewWidth = Preview;
    c.Cancel = &Stop;
    c.Resources = Resources;
    c.Status = &Status;
    return c;
  }
  const vx::TBitmap32* PhotoOrNull() const { return Photo.Empty() ? nullptr : &Photo; }
};

// An effect whose rendering is a function of the test; counts its renders.
// Saves and loads one key "Param" besides the common keys; its element is
// the class name of its kind.
class TestEffect : public vx::TImageEffect {
 public:
  explicit TestEffect(vx::TEffTypes kind = vx::eftNegativeEffect,
                      std::function<void(vx::TBitmap32&)> paint = nullptr);
  std::function<void(vx::TBitmap32&)> Paint;
  int Param = 0;
  // Counted and set from every thread that paints a strip of the effect.
  std::atomic<int> PaintCalls{0};
  std::atomic<int> LastPreviewWidth{-1};  // the context's preview width at the last render
  // What StripReach gives (-1: the whole image); Paint must then keep to it.
  int Reach = -1;
  // No rows: the key "Param" is saved and loaded by hand.
  const vx::TEffectDescriptor& Descriptor() const override;
  void CopyFrom(const vx::TImageEffect* e) override;
  void Init(const vx::TPoint&) override {}
  void OnPaint32(vx::TBitmap32& b, const vx::TRenderContext& context) override;
  int StripReach(const vx::TPoint&, const vx::TRenderContext&) const override { return Reach; }
  void SaveToXML(vx::TProjectFile& x, vx::TElementDocXML* root) override;
  void LoadFromXML(vx::TProjectFile& x, vx::TElementDocXML* root) override;
};

// Paint functions.
void InvertColours(vx::TBitmap32& b);           // R, G, B -> 255 - value; alpha kept
void FillWith(vx::TBitmap32& b, vx::TColor32 c);  // every pixel

// A fresh folder under VELVIX_TEST_TMP for one test, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // With a trailing '/'.
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Whole-file helpers.
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);

// A small deterministic picture: every pixel differs from its neighbours.
vx::TBitmap32 TestPicture(int w, int h, uint8_t alpha = 255);

}  // namespace vxtest
