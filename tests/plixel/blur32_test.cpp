#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "plixel/plixel.h"
#include "test_variants.h"

namespace {

// The blur written out plainly: the kernel step by step, every run through a
// separate buffer with clamped neighbour indices, columns gathered whole.
std::vector<double> ReferenceKernel(double sigma) {
  std::vector<double> w(100);
  for (int k = 0; k < 100; ++k) {
    const double x = k / sigma;
    w[k] = std::exp2(1.4426950408889634 * (-0.5 * (x * x)));
  }
  auto normalise = [&w] {
    double sum = 0;
    for (double x : w) sum += x;
    const double inv = 1.0 / (2 * sum - w[0]);
    for (double& x : w) x *= inv;
  };
  normalise();
  double dropped = 0;
  while (w.size() > 1) {
    dropped += 2 * w.back();
    w.pop_back();
    if (dropped >= 0.0009765625) break;
  }
  normalise();
  return w;
}

void ReferenceRun(std::vector<uint32_t>& run, const std::vector<double>& w) {
  const int n = int(run.size());
  std::vector<uint32_t> out(run.size());
  for (int i = 0; i < n; ++i) {
    uint32_t px = run[i] & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      auto c = [&](int j) { return double((run[j] >> shift) & 255); };
      double s = w[0] * c(i);
      for (int k = 1; k < int(w.size()); ++k)
        s += w[k] * (c(std::max(i - k, 0)) + c(std::min(i + k, n - 1)));
      const int v = std::clamp(int(std::trunc(s)), 0, 255);
      px |= uint32_t(v) << shift;
    }
    out[i] = px;
  }
  run = out;
}

void ReferenceBlur(std::vector<uint32_t>& img, int width, int height, double sigma) {
  const std::vector<double> w = ReferenceKernel(sigma);
  std::vector<uint32_t> run(width);
  for (int y = 0; y < height; ++y) {
    std::copy_n(img.begin() + size_t(y) * width, width, run.begin());
    ReferenceRun(run, w);
    std::copy(run.begin(), run.end(), img.begin() + size_t(y) * width);
  }
  run.resize(height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) run[y] = img[size_t(y) * width + x];
    ReferenceRun(run, w);
    for (int y = 0; y < height; ++y) img[size_t(y) * width + x] = run[y];
  }
}

std::vector<uint32_t> RandomImage(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> img(n);
  for (uint32_t& px : img) px = rng();
  return img;
}

// A smooth picture with noise: long runs of similar values, as in photos,
// where a wrong neighbour shows less than in pure noise but edges matter.
std::vector<uint32_t> PhotoLike(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> img(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int r = (x * 255 / std::max(width - 1, 1) + int(rng() % 9)) & 255;
      const int g = (y * 255 / std::max(height - 1, 1) + int(rng() % 9)) & 255;
      const int b = ((x + y) % 64 < 32 ? 230 : 20) + int(rng() % 5);
      img[size_t(y) * width + x] = uint32_t(rng() & 255) << 24 | r << 16 | g << 8 | b;
    }
  return img;
}

// Gradients and flat blocks without noise: long runs of one level and
// even ramps, whose sums fall on whole levels.
std::vector<uint32_t> Smooth(int width, int height) {
  std::vector<uint32_t> img(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int r = x * 255 / std::max(width - 1, 1);
      const int g = (x + y) % 64 < 32 ? 255 : 0;
      const int b = ((x / 8 + y / 8) & 1) ? 200 : 37;
      img[size_t(y) * width + x] = 0x80000000u | r << 16 | g << 8 | b;
    }
  return img;
}

TEST(Blur32Kernel, TrimmedSizes) {
  const struct {
    double sigma;
    size_t size;
  } cases[] = {{0.01, 1}, {0.5, 1}, {1.0, 3}, {2.0, 7}, {5.0, 16}, {50.0, 99}, {1000.0, 99}};
  for (auto c : cases) {
    const std::vector<double> w = ReferenceKernel(c.sigma);
    EXPECT_EQ(w.size(), c.size) << "sigma " << c.sigma;
    double total = w[0];
    for (size_t k = 1; k < w.size(); ++k) total += 2 * w[k];
    EXPECT_NEAR(total, 1.0, 1e-12);
  }
}

TEST(Blur32, MatchesPlainLoop) {
  const struct {
    int w, h;
    double sigma;
  } cases[] = {{1, 1, 1.0},
               {7, 1, 2.0},
               {1, 7, 2.0},
               {37, 23, 1.0},
               {23, 37, 5.0},
               {40, 33, 0.7},
               {17, 9, 50.0},
               {64, 48, 20.0},
               {16, 16, 3.3},
               {33, 5, 1e300},
               {5, 33, std::numeric_limits<double>::infinity()},
               {12, 10, 1e-300},
               // Runs longer than the library's working segment, with the kernel's
               // reach straddling the segment boundaries.
               {4097, 2, 10.0},
               {2, 4097, 10.0},
               {8300, 1, 50.0},
               {1, 8300, 50.0},
               {4096, 1, 2.0},
               // Tall enough for several strips of the one-sweep column pass,
               // over several bands of columns.
               {37, 150, 1.0},
               {70, 203, 5.0},
               {33, 530, 20.0},
               // Every kernel size taken from the pixels directly, over widths
               // off the 16-pixel vectors and heights below and above the reach.
               {17, 3, 0.8},
               {3, 17, 1.2},
               {31, 2, 1.2},
               {2, 31, 1.0},
               {47, 19, 1.1},
               {16, 4, 1.0},
               // Rows just long enough for blocks read straight from the row
               // between the two edges, or just too short.
               {33, 4, 0.8},
               {34, 5, 1.0},
               {35, 4, 1.2},
               {34, 3, 1.2},
               {67, 3, 1.0}};
  const std::vector<plixel_test::Variant> variants = plixel_test::Variants();
  uint32_t seed = 1;
  for (auto c : cases) {
    for (int kind = 0; kind < 3; ++kind) {
      const std::vector<uint32_t> input = kind == 0   ? RandomImage(size_t(c.w) * c.h, seed++)
                                          : kind == 1 ? PhotoLike(c.w, c.h, seed++)
                                                      : Smooth(c.w, c.h);
      std::vector<uint32_t> want = input;
      ReferenceBlur(want, c.w, c.h, c.sigma);
      for (const plixel_test::Variant& variant : variants) {
        std::vector<uint32_t> got = input;
        variant.blur(got.data(), uint32_t(c.w), uint32_t(c.h), c.sigma);
        size_t bad = 0;
        while (bad < got.size() && got[bad] == want[bad]) ++bad;
        EXPECT_EQ(bad, got.size())
            << variant.name << " " << c.w << "x" << c.h << " sigma " << c.sigma << " kind " << kind
            << ": first difference at pixel " << bad;
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i] >> 24, input[i] >> 24);
      }
    }
  }
}

// The passes over ranges, as a caller splits them over threads (run here
// one range after another, in a shuffled order, and also on threads), give
// blur32's bytes: ranges at and off the 16-column bands, ranges past the
// image, empty ones.
TEST(Blur32, PassesOverRangesGiveTheWholeBlur) {
  const struct {
    int w, h;
    double sigma;
    std::vector<uint32_t> rowCuts, columnCuts;  // range ends, from 0 up to past the image
  } cases[] = {
      {97, 61, 3.0, {0, 1, 30, 30, 61}, {0, 16, 17, 64, 96, 97}},
      {300, 40, 20.0, {0, 13, 40, 1000}, {0, 5, 37, 256, 299, 300, 5000}},
      {33, 150, 1.0, {0, 149, 150}, {0, 32, 33}},
      {50, 20, 0.8, {0, 7, 20}, {0, 1, 17, 49, 50}},
      {41, 33, 1.2, {0, 16, 33}, {0, 16, 20, 41}},
      {8, 8, 50.0, {0, 8}, {0, 3, 8}},
  };
  for (const auto& c : cases) {
    const std::vector<uint32_t> input = PhotoLike(c.w, c.h, uint32_t(c.w * 7 + c.h));
    std::vector<uint32_t> want = input;
    ReferenceBlur(want, c.w, c.h, c.sigma);
    for (const plixel_test::Variant& v : plixel_test::Variants()) {
      for (bool threaded : {false, true}) {
        std::vector<uint32_t> got = input;
        auto over = [&](const std::vector<uint32_t>& cuts, auto pass) {
          std::vector<std::thread> threads;
          for (size_t i = cuts.size() - 1; i > 0; --i) {  // last range first
            auto job = [&, i] { pass(got.data(), uint32_t(c.w), uint32_t(c.h), c.sigma, cuts[i - 1], cuts[i]); };
            if (threaded)
              threads.emplace_back(job);
            else
              job();
          }
          for (std::thread& t : threads) t.join();
        };
        over(c.rowCuts, v.rows);
        over(c.columnCuts, v.columns);
        EXPECT_EQ(got, want) << v.name << " " << c.w << "x" << c.h << " sigma " << c.sigma
                             << (threaded ? " on threads" : "");
      }
    }
  }
  // Nothing happens for what blur32 refuses, or for a reversed range.
  std::vector<uint32_t> img = RandomImage(64, 9);
  const std::vector<uint32_t> same = img;
  blur32_rows(img.data(), 8, 8, 0.0, 0, 8);
  blur32_columns(img.data(), 8, 8, -1.0, 0, 8);
  blur32_rows(img.data(), 8, 8, 2.0, 5, 2);
  blur32_columns(img.data(), 8, 8, 2.0, 8, 9);
  blur32_rows(nullptr, 8, 8, 2.0, 0, 8);
  EXPECT_EQ(img, same);
}

// Runs whose exact weighted sum lies a hair from a whole level, where a sum
// taken in lower precision could truncate the other way: found by search
// (levels a step or two around a base, so that the sum's excess over the
// base is small) and written side by side into a row, each the same in the
// three channels.  Flat runs, whose sums sit on whole levels too, are left
// out here; the uniform tests cover them.
std::vector<uint32_t> RunsOnTheEdgeOfALevel(const std::vector<double>& w, size_t wanted, size_t& found) {
  const int reach = int(w.size()) - 1;
  const int span = 2 * reach + 1;
  std::mt19937 rng(uint32_t(w.size()) * 7919u);
  std::vector<uint32_t> row;
  found = 0;
  for (int attempt = 0; attempt < 2000000 && found < wanted; ++attempt) {
    const int base = 6 + int(rng() % 244);
    std::vector<int> v(span);
    bool flat = true;
    for (int& x : v) x = base + int(rng() % 13) - 6;
    for (int t = 1; t <= reach; ++t) flat = flat && v[reach - t] + v[reach + t] == 2 * v[reach];
    double s = w[0] * v[reach];
    for (int t = 1; t <= reach; ++t) s += w[t] * (double(v[reach - t]) + double(v[reach + t]));
    if (flat || std::abs(s - std::round(s)) > 0x1p-15) continue;
    for (int x : v) row.push_back(0xFF000000u | uint32_t(x) * 0x010101u);
    ++found;
  }
  return row;
}

TEST(Blur32, SumsOnTheEdgeOfALevelMatchThePlainLoop) {
  for (double sigma : {1.4, 2.0, 5.0, 20.0}) {
    const std::vector<double> w = ReferenceKernel(sigma);
    size_t found = 0;
    const std::vector<uint32_t> row = RunsOnTheEdgeOfALevel(w, 40, found);
    ASSERT_GE(found, 10u) << "sigma " << sigma;  // the fixture must hold such runs
    const uint32_t n = uint32_t(row.size());
    std::vector<uint32_t> want = row;
    ReferenceBlur(want, int(n), 1, sigma);
    std::vector<uint32_t> wantColumn = row;
    ReferenceBlur(wantColumn, 1, int(n), sigma);
    for (const plixel_test::Variant& v : plixel_test::Variants()) {
      std::vector<uint32_t> got = row;
      v.blur(got.data(), n, 1, sigma);
      EXPECT_EQ(got, want) << v.name << " sigma " << sigma << " along the row";
      got = row;
      v.blur(got.data(), 1, n, sigma);
      EXPECT_EQ(got, wantColumn) << v.name << " sigma " << sigma << " down the column";
    }
  }
}

// Kernels of up to four weights, whose levels are taken from the pixels in
// fixed point and summed again only near a whole level: windows of
// 2 * reach + 1 pixels side by side, each centred on an output with the
// inputs wanted in each channel (its centre and the sums of its pairs of
// neighbours).  The inputs are every centre with flat neighbours, every
// (centre, pair) for two weights, and for more weights random inputs whose
// plain sum lies within 2^-9 of a whole level.
std::vector<uint32_t> WindowsOnTheEdgeOfALevel(const std::vector<double>& w) {
  const int reach = int(w.size()) - 1;
  std::vector<std::vector<int>> inputs;  // centre, then the pair sums at distances 1 .. reach
  for (int c = 0; c < 256; ++c) inputs.push_back(std::vector<int>(w.size(), 2 * c)), inputs.back()[0] = c;
  if (reach == 1) {
    for (int c = 0; c < 256; ++c)
      for (int a = 0; a <= 510; ++a) inputs.push_back({c, a});
  } else if (reach > 1) {
    std::mt19937 rng(uint32_t(w.size()));
    for (int attempt = 0; attempt < 3000000; ++attempt) {
      std::vector<int> in(w.size());
      in[0] = int(rng() % 256);
      for (int t = 1; t <= reach; ++t) in[t] = int(rng() % 511);
      double s = w[0] * in[0];
      for (int t = 1; t <= reach; ++t) s += w[t] * double(in[t]);
      if (std::abs(s - std::round(s)) < 0x1p-9) inputs.push_back(in);
    }
  }
  const int span = 2 * reach + 1;
  std::vector<uint32_t> row;
  for (size_t i = 0; i < inputs.size(); i += 3) {
    std::vector<uint32_t> win(span, 0x7F000000u);
    for (size_t ch = 0; ch < 3 && i + ch < inputs.size(); ++ch) {
      const std::vector<int>& in = inputs[i + ch];
      win[reach] |= uint32_t(in[0]) << (8 * ch);
      for (int t = 1; t <= reach; ++t) {
        const int lo = std::min(in[t], 255);
        win[reach - t] |= uint32_t(lo) << (8 * ch);
        win[reach + t] |= uint32_t(in[t] - lo) << (8 * ch);
      }
    }
    row.insert(row.end(), win.begin(), win.end());
  }
  return row;
}

TEST(Blur32, ShortKernelsMatchThePlainLoopOnTheEdgeOfALevel) {
  for (double sigma : {0.5, 0.8, 1.0, 1.2}) {
    const std::vector<double> w = ReferenceKernel(sigma);
    const std::vector<uint32_t> row = WindowsOnTheEdgeOfALevel(w);
    const uint32_t n = uint32_t(row.size());
    std::vector<uint32_t> wantRun = row;  // one pass along the run
    ReferenceRun(wantRun, w);
    std::vector<uint32_t> wantRow = row, wantColumn = row;
    ReferenceBlur(wantRow, int(n), 1, sigma);
    ReferenceBlur(wantColumn, 1, int(n), sigma);
    for (const plixel_test::Variant& v : plixel_test::Variants()) {
      std::vector<uint32_t> got = row;
      v.rows(got.data(), n, 1, sigma, 0, 1);
      EXPECT_EQ(got, wantRun) << v.name << " sigma " << sigma << " row pass";
      got = row;
      v.columns(got.data(), 1, n, sigma, 0, 1);
      EXPECT_EQ(got, wantRun) << v.name << " sigma " << sigma << " column pass";
      got = row;
      v.blur(got.data(), n, 1, sigma);
      EXPECT_EQ(got, wantRow) << v.name << " sigma " << sigma << " along the row";
      got = row;
      v.blur(got.data(), 1, n, sigma);
      EXPECT_EQ(got, wantColumn) << v.name << " sigma " << sigma << " down the column";
    }
  }
}

TEST(Blur32, ImpulseSpreadsOverTheKeptWeights) {
  // sigma 1 keeps the weights at distances 0, 1 and 2.
  std::vector<uint32_t> row(21, 0xFF000000u);
  row[10] = 0xFFFFFFFFu;
  blur32(row.data(), 21, 1, 1.0);
  for (int x = 0; x < 21; ++x) {
    const uint32_t rgb = row[x] & 0xFFFFFFu;
    if (std::abs(x - 10) <= 2)
      EXPECT_NE(rgb, 0u) << x;
    else
      EXPECT_EQ(rgb, 0u) << x;
    EXPECT_EQ(row[x] & 0xFFFFFFu, row[20 - x] & 0xFFFFFFu) << x;
    EXPECT_EQ(row[x] >> 24, 0xFFu);
  }
}

TEST(Blur32, UniformImageOnlyLosesRounding) {
  for (double sigma : {0.8, 1.0, 2.5, 7.0, 30.0, 80.0}) {
    std::vector<uint32_t> img(19 * 13, 0x40C8C8C8u);  // 200 in every channel
    blur32(img.data(), 19, 13, sigma);
    for (uint32_t px : img) {
      ASSERT_EQ(px, img[0]) << "sigma " << sigma;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int v = int((px >> shift) & 255);
        EXPECT_GE(v, 198) << "sigma " << sigma;
        EXPECT_LE(v, 200) << "sigma " << sigma;
      }
      EXPECT_EQ(px >> 24, 0x40u);
    }
  }
}

TEST(Blur32, SingleWeightKernelOnlyTruncates) {
  // A tiny sigma keeps only the centre weight.  It is exactly 1 when every
  // other weight underflows to 0; otherwise it is 1 only up to rounding, and
  // a channel can lose one level in each pass but never gain.
  const struct {
    double sigma;
    int maxLoss;
  } cases[] = {{1e-300, 0}, {0.01, 0}, {0.3, 2}, {0.5, 2}};
  for (auto c : cases) {
    const std::vector<uint32_t> input = RandomImage(31 * 7, 77);
    std::vector<uint32_t> img = input;
    blur32(img.data(), 31, 7, c.sigma);
    for (size_t i = 0; i < img.size(); ++i) {
      ASSERT_EQ(img[i] >> 24, input[i] >> 24);
      for (int shift = 0; shift <= 16; shift += 8) {
        const int loss = int((input[i] >> shift) & 255) - int((img[i] >> shift) & 255);
        ASSERT_GE(loss, 0) << "sigma " << c.sigma << " pixel " << i;
        ASSERT_LE(loss, c.maxLoss) << "sigma " << c.sigma << " pixel " << i;
      }
    }
  }
}

TEST(Blur32, NothingHappensForUndefinedSigmaOrEmptyImage) {
  const std::vector<uint32_t> input = RandomImage(64, 5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    uint32_t w, h;
    double sigma;
  } cases[] = {{8, 8, 0.0}, {8, 8, -0.0}, {8, 8, -1.0}, {8, 8, -inf},
               {8, 8, nan}, {0, 8, 2.0},  {8, 0, 2.0}};
  for (auto c : cases) {
    std::vector<uint32_t> img = input;
    blur32(img.data(), c.w, c.h, c.sigma);
    EXPECT_EQ(img, input) << c.w << "x" << c.h << " sigma " << c.sigma;
  }
  blur32(nullptr, 8, 8, 2.0);  // must simply return
}

TEST(Blur32, ConcurrentCallsOnSeparateImagesAgree) {
  const int w = 45, h = 30;
  const double sigmas[] = {1.0, 4.0, 12.0, 40.0};
  std::vector<std::vector<uint32_t>> want, got;
  for (int i = 0; i < 4; ++i) {
    want.push_back(RandomImage(size_t(w) * h, 300 + i));
    got.push_back(want.back());
    blur32(want.back().data(), w, h, sigmas[i]);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        std::vector<uint32_t> img = got[i];
        blur32(img.data(), w, h, sigmas[i]);
        if (round == 2) got[i] = img;
      }
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << "sigma " << sigmas[i];
}

}  // namespace
