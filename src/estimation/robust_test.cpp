#include "robust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives.h"
#include "fit_measures.h"
#include "log_likelihood.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// Cases drawn about the means and covariances the model implies at its typical values: normal,
// or with heavy tails (each case's distance from the means stretched by sqrt(5 / chi2(5)), a
// t with 5 degrees of freedom); `more` the covariates' and group code's values after them.
std::vector<std::vector<double>> draw(const Model& m, std::int64_t occasions, int cases, bool heavy,
                                      unsigned seed, double shift = 0,
                                      const std::vector<double>& more = {}) {
  const Structure s(m, occasions);
  const std::vector<double> implied = implied_matrices(s, typical_values(s));
  const auto k = static_cast<std::size_t>(s.measured);
  const std::vector<double> l = cholesky_of_implied(implied, k);
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  std::chi_squared_distribution<double> chi2(5);
  std::vector<std::vector<double>> rows;
  for (int n = 0; n < cases; ++n) {
    std::vector<double> z(k);
    for (double& v : z) v = normal(random);
    const double stretch = heavy ? std::sqrt(3 / chi2(random)) : 1;
    std::vector<double> row(k, 0);
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = 0; j <= i; ++j) row[i] += l[i * k + j] * z[j];
      row[i] = implied[i] + shift + stretch * row[i];
    }
    row.insert(row.end(), more.begin(), more.end());
    rows.push_back(row);
  }
  return rows;
}

struct Robust {
  FitMeasures ml;
  std::vector<double> ml_se;
  RobustFit robust;
};

// The fit of the rows and robust ML's numbers, the rows read again for the scores.
Robust robust_of(const Model& m, std::int64_t occasions,
                 const std::vector<std::vector<double>>& rows) {
  const FitProblem problem = problem_of(m, occasions, rows);
  const FitResult r = fit(problem, starting_values(problem));
  EXPECT_TRUE(r.converged);
  Robust out;
  out.ml = fit_measures(problem, r);
  out.ml_se = standard_errors(problem, r.values);
  out.robust = robust_fit(problem, r, out.ml, [&](const auto& each) {
    for (const std::vector<double>& row : rows) each(row);
  });
  return out;
}

// On normal data the sandwich is the inverse information and the chi-square needs no scaling;
// with heavy tails the variances' standard errors and the chi-square grow.
TEST(Robust, GrowsWithTheTailsAlone) {
  struct Case {
    Model model;
    bool heavy;
    double factor_low, factor_high;  // the scaling factor's bounds
    double se_low, se_high;          // the robust standard errors' over the ML ones
  };
  const Model bivariate(ModelKind::Bivariate);
  for (const Case& c :
       {Case{Model(), false, 0.9, 1.1, 0.85, 1.15}, Case{bivariate, false, 0.9, 1.1, 0.85, 1.15},
        Case{Model(), true, 1.4, 10, 0.85, 10}, Case{bivariate, true, 1.4, 10, 0.85, 10}}) {
    SCOPED_TRACE(describe(c.model) + (c.heavy ? " heavy" : " normal"));
    const Robust r = robust_of(c.model, 5, draw(c.model, 5, 3000, c.heavy, 7));
    EXPECT_GT(r.robust.chisq_scaling_factor, c.factor_low);
    EXPECT_LT(r.robust.chisq_scaling_factor, c.factor_high);
    EXPECT_NEAR(r.robust.chisq_scaled, r.ml.chisq / r.robust.chisq_scaling_factor, 1e-9);
    ASSERT_EQ(r.robust.se.size(), r.ml_se.size());
    double largest = 0;
    for (std::size_t k = 0; k < r.ml_se.size(); ++k) {
      const double ratio = r.robust.se[k] / r.ml_se[k];
      EXPECT_GT(ratio, c.se_low) << k;
      EXPECT_LT(ratio, c.se_high) << k;
      largest = std::max(largest, ratio);
    }
    if (c.heavy) {
      EXPECT_GT(largest, 1.4);
    }
    // The measures lavaan adds: a model that holds has a CFI near 1 and an RMSEA near 0 however
    // the data are spread; their intervals hold them.
    for (double cfi : {r.robust.cfi_scaled, r.robust.cfi_robust}) EXPECT_GT(cfi, 0.99);
    for (double tli : {r.robust.tli_scaled, r.robust.tli_robust}) EXPECT_GT(tli, 0.99);
    EXPECT_LE(r.robust.rmsea_ci_lower_scaled, r.robust.rmsea_scaled);
    EXPECT_GE(r.robust.rmsea_ci_upper_scaled, r.robust.rmsea_scaled);
    EXPECT_LE(r.robust.rmsea_ci_lower_robust, r.robust.rmsea_robust);
    EXPECT_GE(r.robust.rmsea_ci_upper_robust, r.robust.rmsea_robust);
    EXPECT_LT(r.robust.rmsea_ci_upper_robust, 0.05);
    EXPECT_GT(r.robust.baseline_chisq_scaled, 100 * r.robust.chisq_scaled);
  }
}

// The second reading takes the cases the first took: a case lacking every value, one whose
// group code is none given and one lacking its covariate change nothing; and values missing at
// random and the data kept about their centre (a mean of 1e6) change what they should alone.
TEST(Robust, ReadsTheCasesTheFitRead) {
  const Model m = with_options({{"groups", "sex"},
                                {"group-codes", "1=girls 2=boys"},
                                {"covariates", "age"},
                                {"equal", "resvar-y"}});
  std::vector<std::vector<double>> rows;
  for (double code : {1, 2})
    for (std::vector<double> row : draw(Model(), 5, 600, true, 11 + static_cast<int>(code))) {
      row.push_back(40 + std::fmod(row[0] * 37, 10));
      row.push_back(code);
      rows.push_back(row);
    }
  const Robust plain = robust_of(m, 5, rows);
  std::vector<std::vector<double>> more = rows;
  more.push_back({NAN, NAN, NAN, NAN, NAN, NAN, 1});
  more.push_back({1, 2, 3, 4, 5, 40, 3});
  more.push_back({1, 2, 3, 4, 5, NAN, 2});
  const Robust left_out = robust_of(m, 5, more);

  ASSERT_EQ(plain.robust.se.size(), left_out.robust.se.size());
  for (std::size_t k = 0; k < plain.robust.se.size(); ++k)
    EXPECT_NEAR(left_out.robust.se[k], plain.robust.se[k], 1e-12 * plain.robust.se[k]) << k;
  EXPECT_NEAR(left_out.robust.chisq_scaled, plain.robust.chisq_scaled, 1e-12);

  // Shifted by a million, the model's means move and nothing else: but the slope's mean, which
  // moves by the proportional change times the shift, and so takes its standard error.
  const std::vector<std::vector<double>> normal = draw(Model(), 5, 800, false, 5);
  std::vector<std::vector<double>> far = normal;
  for (std::vector<double>& row : far)
    for (double& v : row) v += 1e6;
  const Robust near_zero = robust_of(Model(), 5, normal), shifted = robust_of(Model(), 5, far);
  const FitProblem shape(Model(), 5, nullptr);
  std::vector<double> at(shape.group.size());
  const std::size_t slope = &value(Model(), shape, &at, "mean_sy") - at.data();
  const std::size_t beta = &value(Model(), shape, &at, "beta_y") - at.data();
  for (std::size_t k = 0; k < near_zero.robust.se.size(); ++k) {
    const double expected = k == slope ? 1e6 * near_zero.robust.se[beta] : near_zero.robust.se[k];
    EXPECT_NEAR(shifted.robust.se[k], expected, 1e-4 * expected) << k;
  }
  EXPECT_NEAR(shifted.robust.chisq_scaling_factor, near_zero.robust.chisq_scaling_factor, 1e-6);
}

// A model the data can't determine has no sandwich, and no scaled chi-square nor measure (the
// baseline model's stand apart); the names are lavaan's.
TEST(Robust, NoneWhereTheInformationIsSingular) {
  const Robust r = robust_of(Model(), 2, draw(Model(), 2, 300, false, 3));
  EXPECT_TRUE(r.robust.covariance.empty());
  EXPECT_TRUE(r.robust.se.empty());
  const auto named = r.robust.named();
  ASSERT_EQ(named.size(), 16u);
  EXPECT_EQ(named.front().first, "chisq.scaled");
  EXPECT_EQ(named.back().first, "rmsea.ci.upper.robust");
  for (const auto& [name, value] : named)
    if (name.rfind("baseline.", 0) != 0 && name != "df.scaled") {
      EXPECT_TRUE(std::isnan(value)) << name;
    }
}

// The observed information through the moments (their closed-form information, their
// derivatives and curvature by the values) is the Hessian of minus the log-likelihood as central
// differences of its gradient take it, at the estimates of models of every shape: one variable
// and two, indicators, groups with a covariate and a value held equal; with values missing.
TEST(Robust, TheInformationThroughTheMomentsIsTheHessian) {
  struct Case {
    Model model;
    bool groups;
  };
  const Model grouped = with_options({{"groups", "sex"},
                                      {"group-codes", "1=girls 2=boys"},
                                      {"covariates", "age"},
                                      {"equal", "beta-y"}});
  for (const Case& c : {Case{Model(), false}, Case{Model(ModelKind::Bivariate), false},
                        Case{with_options({{"indicators", "2"}}), false}, Case{grouped, true}}) {
    SCOPED_TRACE(describe(c.model));
    std::vector<std::vector<double>> rows;
    for (double code : {1, 2}) {
      const Model& shape = c.groups ? Model() : c.model;
      for (std::vector<double> row : draw(shape, 4, 400, true, 3 + static_cast<int>(code))) {
        row[static_cast<std::size_t>(code) % row.size()] = NAN;
        if (c.groups) {
          row.push_back(40 + std::fmod(std::fabs(row[0]) * 37, 10));
          row.push_back(code);
        }
        rows.push_back(row);
      }
    }
    const FitProblem problem = problem_of(c.model, 4, rows);
    const FitResult r = fit(problem, starting_values(problem));
    ASSERT_TRUE(r.converged);
    const Covariance closed = centred_covariance(problem, r.values);
    ASSERT_FALSE(closed.empty());
    // The Hessian by differences of the gradient, steps a millionth of each value's unit.
    const std::vector<double> at = centred_values(problem, r.values);
    std::vector<double> steps = value_units(problem, at);
    for (double& step : steps) step *= 1e-6;
    const std::vector<std::vector<double>> slopes = central_differences(
        [&](const std::vector<double>& x) {
          double ll = 0;
          return gradient(problem, x, &ll);
        },
        at, steps);
    const std::size_t p = at.size();
    ASSERT_EQ(closed.size, p);
    // The closed form's inverse times the differences' Hessian is the identity.
    for (std::size_t i = 0; i < p; ++i)
      for (std::size_t j = 0; j < p; ++j) {
        double product = 0;
        for (std::size_t t = 0; t < p; ++t)
          product += closed(i, t) * -(slopes[t][j] + slopes[j][t]) / 2;
        EXPECT_NEAR(product, i == j ? 1 : 0, 1e-5 * std::sqrt(closed(i, i) / closed(j, j)))
            << i << " " << j;
      }
  }
}

}  // namespace
}  // namespace ldsgen::testing
