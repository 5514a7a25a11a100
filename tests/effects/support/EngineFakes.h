// Test doubles for the engine: a main window link, a preset gallery, a test
// effect that counts its renders, and a private temporary folder per test.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"
#include "effects/MainWindowLink.h"
#include "platform/Bitmap32.h"

namespace vxtest {

// A main window with plain fields.  Installs itself as the link for its
// lifetime (and restores the previous link afterwards).
class FakeMainWindow : public vx::IMainWindowLink {
 public:
  FakeMainWindow();
  ~FakeMainWindow() override;
  FakeMainWindow(const FakeMainWindow&) = delete;
  FakeMainWindow& operator=(const FakeMainWindow&) = delete;

  int Preview = 0;
  vx::TBitmap32 Photo;
  vx::TBitmap32 NoCropPhoto;
  bool FirstShow = true;
  int Angle = 0;
  vx::TFloatRect Location{};
  int B = 0, C = 0, S = 0;
  vx::IPresetGallery* GalleryPtr = nullptr;
  std::string Category;
  std::atomic<bool> Stop{false};
  int ProcessMessagesCalls = 0;
  std::function<void()> OnProcessMessages;

  int PreviewWidth() const override { return Preview; }
  const vx::TBitmap32* OriginalBitmap() const override { return Photo.Empty() ? nullptr : &Photo; }
  const vx::TBitmap32* OriginalNoCropBitmap() const override { return NoCropPhoto.Empty() ? nullptr : &NoCropPhoto; }
  bool EditorFirstShow() const override { return FirstShow; }
  int RotateAngle() const override { return Angle; }
  vx::TFloatRect EditorLocation() const override { return Location; }
  int EditorB() const override { return B; }
  int EditorC() const override { return C; }
  int EditorS() const override { return S; }
  vx::IPresetGallery* Gallery() override { return GalleryPtr; }
  std::string ShownCategory() const override { return Category; }
  bool StopFlag() const override { return Stop.load(); }
  void ProcessMessages() override {
    ++ProcessMessagesCalls;
    if (OnProcessMessages) OnProcessMessages();
  }

 private:
  vx::IMainWindowLink* previous_;
};

class FakeGallery : public vx::IPresetGallery {
 public:
  struct Item {
    std::string FileName;
    int State = 0;
    vx::TBitmap32 Thumb;
  };
  std::vector<Item> Items;
  int ThumbW = 0, ThumbH = 0;
  int Selected = -1;
  int LockDepth = 0;
  int ClearCalls = 0;

  void ClearItems(int w, int h) override {
    Items.clear();
    ThumbW = w;
    ThumbH = h;
    ++ClearCalls;
  }
  void AddItem(const std::string& f, const vx::TBitmap32& t) override { Items.push_back({f, 0, t}); }
  int ItemCount() const override { return int(Items.size()); }
  int ItemState(int i) const override { return Items.at(size_t(i)).State; }
  void SetItemState(int i, int s) override { Items.at(size_t(i)).State = s; }
  std::string ItemFileName(int i) const override { return Items.at(size_t(i)).FileName; }
  void SetThumbnail(int i, const vx::TBitmap32& t) override { Items.at(size_t(i)).Thumb = t; }
  void SelectItem(int i) override { Selected = i; }
  void LockPainting(bool locked) override { LockDepth += locked ? 1 : -1; }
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
  int PaintCalls = 0;
  // No rows: the key "Param" is saved and loaded by hand.
  const vx::TEffectDescriptor& Descriptor() const override;
  void CopyFrom(const vx::TImageEffect* e) override;
  void Init(const vx::TPoint&) override {}
  void OnPaint32(vx::TBitmap32& b) override;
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
