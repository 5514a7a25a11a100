// A benchmark of ours beside its peer from another library, run alternately
// in the same iterations so that the load of the machine falls on both
// alike.  The benchmark's time is ours (manual time); the counters give the
// peer's mean time and the ratio ours / peer (below 1: we are faster).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace vxbench {

// prepare() runs untimed before each side (e.g. restoring the input), then
// ours() and peer() are timed in turn.
template <class Prepare, class Ours, class Peer>
void RunBesidePeer(benchmark::State& state, Prepare prepare, Ours ours, Peer peer) {
  using Clock = std::chrono::steady_clock;
  double oursTotal = 0, peerTotal = 0;
  for (auto _ : state) {
    prepare();
    auto t0 = Clock::now();
    ours();
    benchmark::ClobberMemory();
    const double a = std::chrono::duration<double>(Clock::now() - t0).count();
    prepare();
    t0 = Clock::now();
    peer();
    benchmark::ClobberMemory();
    const double b = std::chrono::duration<double>(Clock::now() - t0).count();
    oursTotal += a;
    peerTotal += b;
    state.SetIterationTime(a);
  }
  const double n = double(state.iterations());
  if (n > 0 && peerTotal > 0) {
    state.counters["peer_ms"] = 1000.0 * peerTotal / n;
    state.counters["ratio"] = oursTotal / peerTotal;
  }
}

}  // namespace vxbench
