// What the benchmarks of the program's own code share: the Qt application
// (on the offscreen platform unless another one is chosen) and a photo with
// a gradient and a fine pattern.
#pragma once

#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "platform/Bitmap32.h"

namespace vxbench {

inline QApplication& OffscreenApp() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

inline vx::TBitmap32 GradientPhoto(int w, int h) {
  vx::TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Bits()[size_t(y) * size_t(w) + size_t(x)] =
          0xFF000000u | (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | uint32_t((x ^ y) & 0xFF);
  return b;
}

}  // namespace vxbench
