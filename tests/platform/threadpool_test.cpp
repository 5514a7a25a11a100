#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vx {
namespace {

TEST(ThreadPool, CoversEveryIndexOnce) {
  for (int n : {0, 1, 7, 1000, 12345}) {
    std::vector<std::atomic<int>> hits(n);
    ParallelFor(0, n, 3, [&](int lo, int hi) {
      for (int i = lo; i < hi; ++i) hits[i].fetch_add(1);
    });
    for (int i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << n << " " << i;
  }
}

TEST(ThreadPool, NestedAndConcurrentCallersFinish) {
  std::atomic<long> sum{0};
  auto work = [&] {
    for (int rep = 0; rep < 20; ++rep)
      ParallelFor(0, 64, 1, [&](int lo, int hi) {
        for (int i = lo; i < hi; ++i)
          ParallelFor(0, 10, 1, [&](int a, int b) { sum.fetch_add(b - a); });
      });
  };
  std::thread t1(work), t2(work);
  work();
  t1.join();
  t2.join();
  EXPECT_EQ(sum.load(), 3L * 20 * 64 * 10);
}

}  // namespace
}  // namespace vx
