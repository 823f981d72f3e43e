#include "patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ldsgen::testing {
namespace {

// The log-likelihood is the normal density's, summed over the cases a pattern at a time: a case
// lacking a value counts by the values it has; a case lacking all counts nothing.
TEST(Patterns, TheLogLikelihoodIsTheNormalDensitysOverThePatterns) {
  Patterns data(2);
  for (const std::vector<double>& row :
       std::vector<std::vector<double>>{{1, 2}, {3, NAN}, {NAN, NAN}, {2, 0}})
    data.add(row);
  EXPECT_EQ(data.cases(), 3);
  // Means 2 and 1, variances 1 and 4, covariance 0: each value's own density.
  const std::vector<double> implied = {2, 1, 1, 0, 0, 4};
  auto density = [](double x, double mean, double variance) {
    const double pi = std::acos(-1.0);
    return -0.5 * (std::log(2 * pi * variance) + (x - mean) * (x - mean) / variance);
  };
  const double expected =
      density(1, 2, 1) + density(2, 1, 4) + density(3, 2, 1) + density(2, 2, 1) + density(0, 1, 4);
  EXPECT_NEAR(data.log_likelihood(implied), expected, 1e-12);
  // Covariances no distribution has: no likelihood.
  EXPECT_EQ(data.log_likelihood({2, 1, 1, 3, 3, 4}), -INFINITY);
  const auto [mean, variance] = data.moments(0);
  EXPECT_DOUBLE_EQ(mean, 2);
  EXPECT_DOUBLE_EQ(variance, 2.0 / 3);
}

// A file shifted by a large constant holds the same information about spread: its moments and
// its likelihood about shifted means are the unshifted file's (the sums are kept about the
// cases' own centre, not from zero). Patterns of many cases and of fewer cases than variables
// alike.
TEST(Patterns, AShiftedFileHasTheSameSpreadAndLikelihood) {
  const double shifts[] = {1e4, 1e7, 1e8};
  for (double shift : shifts) {
    SCOPED_TRACE(shift);
    Patterns plain(3), shifted(3);
    std::uint32_t state = 5;
    auto uniform = [&] {
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    };
    for (int c = 0; c < 50; ++c) {
      const double a = 2 * uniform(), b = a + uniform(), d = b + uniform();
      // Two cases lack the first value: a pattern of fewer cases than variables.
      const std::vector<double> row = {c % 25 == 3 ? NAN : a, c % 5 == 1 ? NAN : b, d};
      plain.add(row);
      shifted.add({row[0] + shift, row[1] + shift, row[2] + shift});
    }
    // The values themselves are rounded at the shift's last digit.
    const double rounding = 1e-9 + 1e-15 * shift;
    for (std::int64_t v = 0; v < 3; ++v) {
      EXPECT_NEAR(shifted.moments(v).first - shift, plain.moments(v).first, 1e-12 * shift);
      EXPECT_NEAR(shifted.moments(v).second, plain.moments(v).second, rounding);
      for (std::int64_t w = 0; w < 3; ++w)
        EXPECT_NEAR(shifted.covariance(v, w), plain.covariance(v, w), rounding) << v << w;
    }
    std::vector<double> implied = {0.1, -0.1, 0, 1.5, 0.5, 0.4, 0.5, 1.2, 0.9, 0.4, 0.9, 1.6};
    const double ll = plain.log_likelihood(implied);
    for (std::size_t v = 0; v < 3; ++v) implied[v] += shift;
    EXPECT_NEAR(shifted.log_likelihood(implied), ll, 1e-9 * std::fabs(ll));
    const Saturated a = plain.saturated(), b = shifted.saturated();
    EXPECT_TRUE(a.converged && b.converged);
    EXPECT_NEAR(a.log_likelihood, b.log_likelihood, 1e-8 * std::fabs(ll));
  }
}

}  // namespace
}  // namespace ldsgen::testing
