#include "patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "derivatives.h"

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

// The observed information in closed form is minus the derivatives of the log-likelihood's
// gradient by the moments, taken here by central differences, at moments that are not the
// data's (so that the terms of the cases' distances count): complete data, patterns of fewer
// cases than variables (whose values are kept) and of many (whose sums are), one variable.
TEST(Patterns, TheInformationIsMinusTheGradientsDerivatives) {
  struct Case {
    std::int64_t variables;
    int cases;
    int missing_every;  // a value in so many is missing; 0 none
  };
  const Case table[] = {{3, 40, 0}, {3, 60, 7}, {4, 25, 3}, {1, 9, 4}, {5, 200, 5}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.variables);
    const auto k = static_cast<std::size_t>(c.variables);
    Patterns data(c.variables);
    std::uint32_t state = 11;
    auto uniform = [&] {
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    };
    int n = 0;
    for (int i = 0; i < c.cases; ++i) {
      std::vector<double> row(k);
      double walk = uniform();
      for (std::size_t v = 0; v < k; ++v) {
        walk += uniform();
        row[v] = c.missing_every > 0 && ++n % c.missing_every == 0 ? NAN : walk + 3;
      }
      data.add(row);
    }
    // Means off the data's by a half and covariances of a walk's, a little inflated.
    std::vector<double> implied(k + k * k);
    for (std::size_t a = 0; a < k; ++a) {
      implied[a] = 2.5 + 0.1 * static_cast<double>(a);
      for (std::size_t b = 0; b < k; ++b)
        implied[k + a * k + b] = (static_cast<double>(std::min(a, b)) + 1.3) / 10;
    }
    // The moments as the information lays them out, and the gradient by them.
    std::vector<std::pair<std::size_t, std::size_t>> covariances;
    for (std::size_t j = 0; j < k; ++j)
      for (std::size_t i = j; i < k; ++i) covariances.emplace_back(i, j);
    auto matrices = [&](const std::vector<double>& moments) {
      std::vector<double> out(moments.begin(), moments.begin() + static_cast<std::ptrdiff_t>(k));
      out.resize(k + k * k);
      for (std::size_t t = 0; t < covariances.size(); ++t) {
        const auto [i, j] = covariances[t];
        out[k + i * k + j] = out[k + j * k + i] = moments[k + t];
      }
      return out;
    };
    std::vector<double> at(implied.begin(), implied.begin() + static_cast<std::ptrdiff_t>(k));
    for (const auto& [i, j] : covariances) at.push_back(implied[k + i * k + j]);
    auto slope = [&](const std::vector<double>& moments) {
      std::vector<double> by_mean, by_cov;
      data.log_likelihood(matrices(moments), &by_mean, &by_cov);
      for (const auto& [i, j] : covariances)
        by_mean.push_back(i == j ? by_cov[i * k + i] : by_cov[i * k + j] + by_cov[j * k + i]);
      return by_mean;
    };
    const std::vector<std::vector<double>> rows =
        central_differences(slope, at, std::vector<double>(at.size(), 1e-6));
    const std::vector<double> information = data.information(implied);
    ASSERT_EQ(information.size(), at.size() * at.size());
    double largest = 0;
    for (const std::vector<double>& row : rows)
      for (double v : row) largest = std::max(largest, std::fabs(v));
    for (std::size_t i = 0; i < at.size(); ++i)
      for (std::size_t j = 0; j < at.size(); ++j)
        EXPECT_NEAR(information[i * at.size() + j], -rows[i][j], 1e-7 * largest) << i << " " << j;
  }
}

// Covariances no distribution has give no information, rather than some number.
TEST(Patterns, NoInformationWithoutADistribution) {
  Patterns data(2);
  data.add({1, 2});
  data.add({3, 1});
  for (double v : data.information({2, 1, 1, 3, 3, 4})) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
}  // namespace ldsgen::testing
