/*
 * Splits an integer range into chunks that pool workers and the calling thread claim from one
 * shared atomic counter. ParallelFor sizes the chunks and builds a Job, and Pool::Run queues it,
 * wakes the workers, works on it too and then sleeps until the done count reaches the chunk count.
 * Workers hold the job through a shared_ptr, so it may outlive the call that made it. The row-band
 * functions only turn a cost per row into a grain or a number of bands and then go through
 * ParallelFor.
 */
#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vx {
namespace {

struct Job {
  // Points at the caller's function object, which lives only until Run returns. A worker that
  // still holds the job later finds no chunk left and so never touches it.
  const RangeFn* fn = nullptr;
  int begin = 0, end = 0, chunk = 1, chunks = 0;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex m;
  std::condition_variable cv;
  // The first exception a chunk raised; the chunks after it are skipped (but
  // counted), and the caller rethrows it once every chunk is accounted for.
  std::atomic<bool> failed{false};
  std::exception_ptr error;

  // Takes and runs chunks until none are left; returns when this thread
  // can take no more work from the job.
  void Work() {
    for (;;) {
      // Each chunk number is handed out once. The counter keeps rising past chunks, which is how
      // Loop recognises an exhausted job.
      int c = next.fetch_add(1);
      if (c >= chunks) return;
      int lo = begin + c * chunk;
      int hi = std::min(end, lo + chunk);
      if (!failed.load()) {
        try {
          (*fn)(lo, hi);
        } catch (...) {
          std::lock_guard<std::mutex> g(m);
          if (!error) error = std::current_exception();
          failed.store(true);
        }
      }
      if (done.fetch_add(1) + 1 == chunks) {
        // Taking the mutex keeps this signal from falling between the waiter's check of done and
        // its going to sleep.
        std::lock_guard<std::mutex> g(m);
        cv.notify_all();
      }
    }
  }
};

class Pool {
 public:
  Pool() {
    unsigned n = std::thread::hardware_concurrency();
    if (n == 0) n = 1;
    n = std::min(n, 64u);
    // Starts at 1 because the caller counts as a thread: 8 hardware threads give 7 workers.
    for (unsigned i = 1; i < n; ++i) workers_.emplace_back([this] { Loop(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
  }
  int Size() const { return static_cast<int>(workers_.size()) + 1; }

  void Run(const std::shared_ptr<Job>& job) {
    {
      std::lock_guard<std::mutex> g(m_);
      queue_.push_back(job);
    }
    cv_.notify_all();
    job->Work();
    std::unique_lock<std::mutex> l(job->m);
    job->cv.wait(l, [&] { return job->done.load() == job->chunks; });
    if (job->error) std::rethrow_exception(job->error);
  }

 private:
  void Loop() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return stop_ || !queue_.empty(); });
        // Stopping wins over queued jobs; a caller inside Run still finishes the chunks of its own
        // job.
        if (stop_) return;
        job = queue_.front();
        // A job stays queued until every chunk has been taken, so several
        // workers join it; the first worker to find it exhausted drops it.
        if (job->next.load() >= job->chunks) {
          queue_.pop_front();
          continue;
        }
      }
      job->Work();
      std::lock_guard<std::mutex> g(m_);
      // Another worker may have dropped the job already, so only a matching front entry is
      // removed.
      if (!queue_.empty() && queue_.front() == job) queue_.pop_front();
    }
  }

  std::vector<std::thread> workers_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
};

std::atomic<bool> g_serial{false};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int ThreadPoolSize() { return g_serial.load() ? 1 : ThePool().Size(); }

void SetThreadPoolSerial(bool serial) { g_serial.store(serial); }

void ParallelFor(int begin, int end, int grain, const RangeFn& fn) {
  if (end <= begin) return;
  int n = end - begin;
  grain = std::max(1, grain);
  int threads = ThreadPoolSize();
  if (threads <= 1 || n <= grain) {
    fn(begin, end);
    return;
  }
  int chunks = std::min(n / grain, threads * 4);
  chunks = std::max(chunks, 1);
  auto job = std::make_shared<Job>();
  job->fn = &fn;
  job->begin = begin;
  job->end = end;
  job->chunk = (n + chunks - 1) / chunks;
  // Counted again because the chunk size was rounded up. With n = 10, grain 1 and 2 threads, 8
  // chunks give a size of 2, and only 5 of those are needed; chunk 6 would start at 12, past the
  // end.
  job->chunks = (n + job->chunk - 1) / job->chunk;
  ThePool().Run(job);
}

int RowBandRows(int64_t costPerRow) {
  return int(std::max<int64_t>(1, kRowBandWork / std::max<int64_t>(1, costPerRow)));
}

void ForEachRowBand(int begin, int end, int64_t costPerRow, const RangeFn& fn, bool parallel) {
  if (!parallel) {
    if (begin < end) fn(begin, end);
    return;
  }
  ParallelFor(begin, end, RowBandRows(costPerRow), fn);
}

int RowBandCount(int rows, int64_t costPerRow, int maxBands) {
  if (rows <= 0) return 1;
  const int per = RowBandRows(costPerRow);
  return std::clamp((rows + per - 1) / per, 1, std::max(1, maxBands));
}

void ForEachCountedRowBand(int begin, int end, int bands, const BandFn& fn) {
  // 64-bit so that rows * k cannot overflow. Ten rows in 4 bands split at 0, 2, 5, 7 and 10; with
  // fewer rows than bands some calls get an empty range.
  const int64_t rows = std::max(0, end - begin);
  bands = std::max(1, bands);
  ParallelFor(0, bands, 1, [&](int lo, int hi) {
    for (int k = lo; k < hi; ++k)
      fn(k, begin + int(rows * k / bands), begin + int(rows * (k + 1) / bands));
  });
}

}  // namespace vx
