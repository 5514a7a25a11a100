#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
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

TEST(RowBands, BandsCoverTheRowsOnceAndSmallWorkStaysOnTheCaller) {
  // {begin, end, cost per row}: the first runs inline (all rows hold less
  // work than one band), the others are split.
  struct Case {
    int begin, end;
    int64_t cost;
    bool inlineOnly;
  };
  for (const Case& c : {Case{3, 40, 100, true}, Case{-5, 3000, 100, false}, Case{0, 517, 65536 * 4, false}}) {
    std::vector<std::atomic<int>> hits(size_t(c.end - c.begin));
    std::atomic<int> calls{0};
    ForEachRowBand(c.begin, c.end, c.cost, [&](int lo, int hi) {
      ++calls;
      for (int y = lo; y < hi; ++y) ++hits[size_t(y - c.begin)];
    });
    for (const auto& h : hits) ASSERT_EQ(h.load(), 1) << c.begin << ".." << c.end;
    if (c.inlineOnly) {
      EXPECT_EQ(calls.load(), 1);
    }
  }
  // Not parallel: one call over all rows, on the caller's thread.
  const auto caller = std::this_thread::get_id();
  std::vector<std::pair<int, int>> seen;
  ForEachRowBand(0, 100000, 1000, [&](int lo, int hi) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    seen.emplace_back(lo, hi);
  }, false);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 100000}}));
  ForEachRowBand(5, 5, 1, [&](int, int) { ADD_FAILURE() << "no rows, no call"; }, false);
}

TEST(RowBands, CountedBandsSplitRowsInOrderWithinTheirLimit) {
  EXPECT_EQ(RowBandCount(0, 100), 1);
  EXPECT_EQ(RowBandCount(10, 100), 1);            // 10 rows of 100 fit one band
  EXPECT_EQ(RowBandCount(4000, 4000), 64);        // limited to the default
  EXPECT_EQ(RowBandCount(4000, 4000, 16), 16);    // or the caller's limit
  EXPECT_EQ(RowBandCount(100, 65536 * 2), 64);    // one row is more than a band
  EXPECT_EQ(RowBandCount(33, 65536 / 16), 3);     // 16 rows a band: 16 + 16 + 1
  std::mutex m;
  std::vector<std::pair<int, int>> bands(7);
  ForEachCountedRowBand(10, 45, 7, [&](int band, int lo, int hi) {
    std::lock_guard<std::mutex> g(m);
    bands[size_t(band)] = {lo, hi};
  });
  EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{10, 15}, {15, 20}, {20, 25}, {25, 30}, {30, 35}, {35, 40},
                                                     {40, 45}}));
}

}  // namespace
}  // namespace vx
