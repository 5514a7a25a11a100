/*
 * Joins a processor test, made once per process, with a switch that can change at run time.
 */
#include "platform/CpuFeatures.h"

#include <atomic>

namespace vx {
namespace {

// Relaxed access suffices because the flag publishes no other data.
std::atomic<bool> gPlainOnly{false};

bool HaveAvx2() {
  static const bool have = [] {
    __builtin_cpu_init();
    return bool(__builtin_cpu_supports("avx2"));
  }();
  return have;
}

}  // namespace

bool UseAvx2() { return HaveAvx2() && !gPlainOnly.load(std::memory_order_relaxed); }

void SetPlainKernelsOnly(bool plain) { gPlainOnly.store(plain, std::memory_order_relaxed); }

}  // namespace vx
