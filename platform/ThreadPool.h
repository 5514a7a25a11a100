// One process-wide pool of worker threads for splitting pixel work over rows.
//
// ParallelFor(begin, end, grain, fn) calls fn(lo, hi) on disjoint sub-ranges
// that together cover [begin, end), and returns when all are done.  The
// calling thread works on the range too, so a call made from a pool worker,
// from the thumbnail thread or from the GUI thread never waits on itself.
// Ranges shorter than `grain` (or a pool of one thread) run inline.  When a
// chunk raises an exception, the chunks not yet started are skipped and the
// first exception reaches the caller after every running chunk has ended
// (never a worker thread's end).  The
// split never changes results: every routine that uses it writes disjoint
// rows and reads only inputs that no chunk writes.
#pragma once

#include <cstddef>
#include <functional>

namespace vx {

using RangeFn = std::function<void(int lo, int hi)>;

void ParallelFor(int begin, int end, int grain, const RangeFn& fn);

// Number of threads that take part (workers plus the caller).
int ThreadPoolSize();

// For tests: run everything inline (1) or restore the default (0).
void SetThreadPoolSerial(bool serial);

}  // namespace vx
