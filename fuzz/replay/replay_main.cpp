// Replays every file of the given folders (or the given files) through the
// fuzz entry point, so the kept corpus runs as an ordinary regression test.
//
// Bounds for hostile inputs, when set in the environment (the optimised
// build's corpus tests set both):
//   VELVIX_REPLAY_MAX_SECONDS  one input that takes longer fails the replay
//   VELVIX_REPLAY_MAX_RSS_MB   a peak resident memory above it fails it
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static double g_maxSeconds = 0;
static bool g_tooSlow = false;

static void RunOne(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto start = std::chrono::steady_clock::now();
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (g_maxSeconds > 0 && took > g_maxSeconds) {
    std::printf("%s took %.1f s (at most %.1f s)\n", p.string().c_str(), took, g_maxSeconds);
    g_tooSlow = true;
  }
}

int main(int argc, char** argv) {
  if (const char* s = std::getenv("VELVIX_REPLAY_MAX_SECONDS")) g_maxSeconds = std::atof(s);
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      std::vector<std::filesystem::path> files;
      for (auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (auto& f : files) { RunOne(f); ++count; }
    } else {
      RunOne(p);
      ++count;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  if (const char* m = std::getenv("VELVIX_REPLAY_MAX_RSS_MB")) {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    const long peakMb = ru.ru_maxrss / 1024, limit = std::atol(m);
    if (limit > 0 && peakMb > limit) {
      std::printf("peak memory %ld MB (at most %ld MB)\n", peakMb, limit);
      return 1;
    }
  }
  return g_tooSlow ? 1 : 0;
}
