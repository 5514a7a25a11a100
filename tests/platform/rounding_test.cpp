/*
 * Checks the rounding helpers against fixed tables, where ties, signs and out-of-range input
 * matter most.
 */
#include "platform/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

// 255.0 * 50 / 100 is 127.5 and goes to the even 128, as does 128.5. Too large a value saturates;
// NaN gives 0.
TEST(Rounding, HalfEvenTable) {
  struct Case { double in; int out; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {127.5, 128}, {128.5, 128},
      {0.49999999, 0}, {255.0 * 50 / 100, 128}, {-2.6, -3}, {1e300, 2147483647}, {NAN, 0}};
  for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, TruncTowardZero) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(NAN), 0);
}

// The last row's product exceeds 32 bits; a zero divisor gives -1.
TEST(Rounding, MulDivHalvesAwayFromZero) {
  struct Case { int a, b, c, out; } cases[] = {
      {1, 1, 2, 1},   {-1, 1, 2, -1}, {3, 1, 2, 2},  {5, 1, 4, 1}, {6, 1, 4, 2},
      {-6, 1, 4, -2}, {6, 1, -4, -2}, {7, 0, 3, 0},  {1, 1, 0, -1},
      {2000000000, 2, 4, 1000000000}};
  for (auto c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
}  // namespace vx
