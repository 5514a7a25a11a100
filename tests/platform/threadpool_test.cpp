#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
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

TEST(ThreadPool, AnExceptionOfAChunkReachesTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  // The exception raised by the first chunk (whichever thread runs it), and
  // by a worker (when the pool has any: the caller's own chunks wait until a
  // worker has joined).
  for (bool onWorker : {false, true}) {
    if (onWorker && ThreadPoolSize() < 2) continue;
    std::atomic<bool> workerJoined{false};
    std::atomic<int> running{0};
    bool thrown = false;
    try {
      ParallelFor(0, 64, 1, [&](int lo, int) {
        ++running;
        const bool mine = std::this_thread::get_id() == caller;
        if (!mine) workerJoined = true;
        if (onWorker ? !mine : lo == 0) {
          --running;
          throw std::runtime_error("chunk failed");
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!workerJoined && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        --running;
      });
    } catch (const std::runtime_error& e) {
      thrown = true;
      EXPECT_STREQ(e.what(), "chunk failed");
    }
    EXPECT_TRUE(thrown) << onWorker;
    EXPECT_EQ(running.load(), 0) << "a chunk still ran after the call returned";
  }
  // The pool keeps working afterwards.
  std::vector<std::atomic<int>> hits(1000);
  ParallelFor(0, 1000, 1, [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i) ++hits[size_t(i)];
  });
  for (const auto& h : hits) EXPECT_EQ(h.load(), 1);
}

}  // namespace
}  // namespace vx
