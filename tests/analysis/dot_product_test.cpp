// The periodicity measure's dot products: every way this CPU has of taking them gives the same
// sums, so no reading depends on the CPU's registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "periodicity.h"

namespace {

std::int64_t PlainSum(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b,
                      int offset, int n) {
  std::int64_t sum = 0;
  for (int i = 0; i < n; ++i)
    sum += std::int32_t{a[static_cast<std::size_t>(i)]} * b[static_cast<std::size_t>(offset + i)];
  return sum;
}

}  // namespace

// Lengths around each way's step (8, 16, 32 samples) and up to a core, unaligned starts, and
// samples at the extremes, where a pair of products nearly fills 32 bits.
TEST(DotProduct, EveryWayOfTheCpuGivesThePlainSum) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> sample(-32767, 32767);
  std::vector<std::int16_t> a(3700), b(3700), loud(3700, 32767), quiet(3700, -32767);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<std::int16_t>(sample(rng));
    b[i] = static_cast<std::int16_t>(sample(rng));
  }
  const struct {
    const char* name;
    const std::vector<std::int16_t>& x;
    const std::vector<std::int16_t>& y;
  } pairs[] = {{"random", a, b}, {"both at +32767", loud, loud}, {"+32767 by -32767", loud, quiet}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    for (const int n : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 100, 1791, 3584}) {
      for (const int offset : {0, 1, 3}) {
        const std::int64_t expected = PlainSum(p.x, p.y, offset, n);
        for (int way = 0; way < DotProductWayCount(); ++way)
          EXPECT_EQ(DotProductBy(way, p.x.data(), p.y.data() + offset, n), expected)
              << "way " << way << ", " << n << " samples from " << offset;
      }
    }
  }
}
