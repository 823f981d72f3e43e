#include "intervals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ldsgen {
namespace {

// R's qnorm() at probabilities in both tails and about the median, across Acklam's break at
// 0.02425 and far into the lower tail.
TEST(Intervals, TheNormalQuantileIsRs) {
  const struct {
    double p, q;
  } cases[] = {
      {1e-300, -37.047096299361201},  {1e-20, -9.2623400897984052},   {1e-10, -6.3613409024040557},
      {1e-05, -4.2648907939228256},   {0.001, -3.0902323061678132},   {0.01, -2.3263478740408408},
      {0.02425, -1.9729610513118845}, {0.025, -1.9599639845400538},   {0.05, -1.6448536269514726},
      {0.1, -1.2815515655446008},     {0.3, -0.52440051270804067},    {0.5, 0},
      {0.7, 0.52440051270804067},     {0.9, 1.2815515655446008},      {0.95, 1.6448536269514715},
      {0.975, 1.9599639845400536},    {0.97575, 1.9729610513118847},  {0.995, 2.5758293035488999},
      {0.999, 3.0902323061678132},    {1 - 1e-10, 6.3613408896974208}};
  for (const auto& c : cases) EXPECT_NEAR(normal_quantile(c.p), c.q, 1e-12 * std::fabs(c.q)) << c.p;
  EXPECT_EQ(normal_quantile(0), -INFINITY);
  EXPECT_EQ(normal_quantile(1), INFINITY);
  for (double p : {-0.1, 1.5, double(NAN)}) EXPECT_TRUE(std::isnan(normal_quantile(p))) << p;
}

// lavaan's bounds, est + qnorm((1 - level) / 2) * se and est + qnorm((1 + level) / 2) * se, with
// R's quantiles; NaN bounds without a standard error.
TEST(Intervals, WaldIntervalsAreLavaans) {
  const struct {
    double level, q;
  } cases[] = {{0.5, 0.67448975019608171}, {0.8, 1.2815515655446008},  {0.9, 1.6448536269514715},
               {0.95, 1.9599639845400536}, {0.99, 2.5758293035488999}, {0.999, 3.2905267314919255}};
  for (const auto& c : cases) {
    const Interval i = wald_interval(-2.5, 0.4, c.level);
    EXPECT_NEAR(i.lower, -2.5 - c.q * 0.4, 1e-13) << c.level;
    EXPECT_NEAR(i.upper, -2.5 + c.q * 0.4, 1e-13) << c.level;
  }
  const Interval none = wald_interval(1, NAN, 0.95);
  EXPECT_TRUE(std::isnan(none.lower));
  EXPECT_TRUE(std::isnan(none.upper));
}

}  // namespace
}  // namespace ldsgen
