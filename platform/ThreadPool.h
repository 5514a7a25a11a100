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
#include <cstdint>
#include <functional>

namespace vx {

using RangeFn = std::function<void(int lo, int hi)>;

void ParallelFor(int begin, int end, int grain, const RangeFn& fn);

// ---------------------------------------------------------------- rows
//
// How rows of pixel work are split over the pool, in one place.  costPerRow
// is the work of one row in pixel steps: the row's width for one light pass
// per pixel, a multiple of it for heavier work per pixel (a band of several
// pixel rows counts all of them).  A band holds at least kRowBandWork steps,
// so small images run inline on the caller.

inline constexpr int64_t kRowBandWork = 65536;
// The fewest rows a band holds.
int RowBandRows(int64_t costPerRow);

// fn(lo, hi) on disjoint bands of rows that together cover [begin, end).
// With parallel false, one call over all rows on the caller's thread (for
// callbacks that keep state from row to row).
void ForEachRowBand(int begin, int end, int64_t costPerRow, const RangeFn& fn, bool parallel = true);

// For passes that add into one partial result per band and combine the
// results afterwards (exact sums only, so the split never shows):
// RowBandCount gives the number of bands (at most maxBands, at least 1) and
// ForEachCountedRowBand calls fn(band, lo, hi) for each band 0 .. bands - 1,
// band k covering rows begin + rows * k / bands up to the next one.
inline constexpr int kMaxCountedRowBands = 64;
int RowBandCount(int rows, int64_t costPerRow, int maxBands = kMaxCountedRowBands);
using BandFn = std::function<void(int band, int lo, int hi)>;
void ForEachCountedRowBand(int begin, int end, int bands, const BandFn& fn);

// Number of threads that take part (workers plus the caller).
int ThreadPoolSize();

// For tests: run everything inline (1) or restore the default (0).
void SetThreadPoolSerial(bool serial);

}  // namespace vx
