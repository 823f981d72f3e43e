#include "patterns.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace ldsgen::testing
