/*
 * Supplies the engine tests with an effect they can script, private folders, file helpers that
 * throw on failure and reproducible pictures. TestEffect passes painting on to its Paint function
 * and records the call, and its XML methods let the base class handle the common keys before
 * adding Param. TempDir ties a folder to the life of an object, so files in it must not be needed
 * after that object is gone.
 */
#include "EngineFakes.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "effects/ProjectFile.h"

namespace vxtest {

TestEffect::TestEffect(vx::TEffTypes kind, std::function<void(vx::TBitmap32&)> paint) : Paint(std::move(paint)) {
  EFType = kind;
  Name = vx::EffTypeCaption(kind);
}

// One descriptor shared by all instances and fixed to eftNegativeEffect; the kind given to the
// constructor sets only EFType and Name.
const vx::TEffectDescriptor& TestEffect::Descriptor() const {
  static const vx::TEffectDescriptor d = vx::DescribeKind(vx::eftNegativeEffect, "TestEffect");
  return d;
}

// The render counters are left out, so a copy counts its own renders. From an effect of another
// class only the common part is taken.
void TestEffect::CopyFrom(const vx::TImageEffect* e) {
  vx::TImageEffect::CopyFrom(e);
  if (auto* s = dynamic_cast<const TestEffect*>(e)) {
    Param = s->Param;
    Paint = s->Paint;
    Reach = s->Reach;
  }
}

void TestEffect::OnPaint32(vx::TBitmap32& b, const vx::TRenderContext& context) {
  ++PaintCalls;
  LastPreviewWidth = context.PreviewWidth;
  if (Paint) Paint(b);
}

void TestEffect::SaveToXML(vx::TProjectFile& x, vx::TElementDocXML* root) {
  vx::TElementDocXML* el = SaveCommonKeys(x, root);
  x.WriteInteger(el, "Param", Param);
}

void TestEffect::LoadFromXML(vx::TProjectFile& x, vx::TElementDocXML* root) {
  vx::TElementDocXML* el = LoadCommonKeys(x, root);
  Param = x.ReadInt32(el, "Param", 0);
}

void InvertColours(vx::TBitmap32& b) {
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] ^= 0x00FFFFFFu;
}

void FillWith(vx::TBitmap32& b, vx::TColor32 c) {
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = c;
}

// The process id separates test programs running at once, the counter separates folders within
// one. A folder left by an earlier process with the same id is cleared first.
TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::string base = std::string(VELVIX_TEST_TMP) + "/effects-" + std::to_string(getpid()) + "-" +
                     std::to_string(counter.fetch_add(1));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  path_ = base + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code does not throw on a file system error, which would end the
  // program if it escaped a destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // For an empty file this sets the fail bit of s, but str() still returns the correct empty
  // string.
  s << f.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// The casts wrap modulo 256, so red at (7, 0) is 259 - 256 = 3.
vx::TBitmap32 TestPicture(int w, int h, uint8_t alpha) {
  vx::TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Pixel(x, y) = vx::Color32(uint8_t(x * 37 + y * 11), uint8_t(x * 5 + y * 53 + 7), uint8_t(x * y + 91), alpha);
  return b;
}

}  // namespace vxtest
