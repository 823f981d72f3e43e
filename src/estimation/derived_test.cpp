#include "derived.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit_checks.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// The equilibrium's standard error is the delta method's: for one variable, -slope / beta has
// the gradient (-1 / beta, slope / beta^2).
TEST(Derived, TheEquilibriumsStandardErrorIsTheDeltaMethods) {
  const Model m;
  const FitProblem problem = problem_of(m, 4, {});
  std::vector<double> values = typical_values(problem.groups.front());
  const double slope = value(m, problem, &values, "mean_sy") = 2;
  const double beta = value(m, problem, &values, "beta_y") = -0.25;
  // Independent estimates, each of variance 0.01 but beta's 0.0004.
  const std::size_t n = values.size();
  Covariance covariance{n, std::vector<double>(n * n, 0)};
  for (std::size_t k = 0; k < n; ++k)
    covariance.values[k * n + k] = value_name(m, problem, k) == "beta_y" ? 0.0004 : 0.01;
  const std::vector<Derived> rows = derived(m, problem, values, covariance);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "equilibrium_y");
  EXPECT_NEAR(rows[0].value, 8, 1e-12);
  const double se = std::sqrt(0.01 / (beta * beta) + 0.0004 * std::pow(slope / (beta * beta), 2));
  EXPECT_NEAR(rows[0].se, se, 1e-6 * se);
  EXPECT_TRUE(std::isnan(derived(m, problem, values, {})[0].se));
  const Estimates e = fitted_estimates(m, problem, values, covariance).front();
  ASSERT_TRUE(e.equilibrium_se[0]);
  EXPECT_NEAR(*e.equilibrium_se[0], se, 1e-6 * se);
  // Named after the variable, as the estimates are (beta_dep, mean_sdep).
  Model named;
  named.y_name = "dep";
  const FitProblem of_dep = problem_of(named, 4, {});
  EXPECT_EQ(derived(named, of_dep, typical_values(of_dep.groups.front()), {})[0].name,
            "equilibrium_dep");
}

// Two variables: the equilibrium of each, then the change matrix's eigenvalues, real or a
// complex pair's parts.
TEST(Derived, TwoVariablesHaveTheirEigenvalues) {
  const Model m(ModelKind::Bivariate);
  const FitProblem problem = problem_of(m, 4, {});
  std::vector<double> values = typical_values(problem.groups.front());
  value(m, problem, &values, "beta_y") = -0.2;
  value(m, problem, &values, "beta_x") = -0.3;
  const struct {
    double y_to_x, x_to_y;
    const char* names;
  } cases[] = {{0.05, 0.1, "equilibrium_y equilibrium_x eigenvalue_1 eigenvalue_2 "},
               {-0.2, 0.3, "equilibrium_y equilibrium_x eigenvalue_real eigenvalue_imaginary "}};
  for (const auto& c : cases) {
    value(m, problem, &values, "coupling_y_to_x") = c.y_to_x;
    value(m, problem, &values, "coupling_x_to_y") = c.x_to_y;
    std::string names;
    for (const Derived& d : derived(m, problem, values, {})) names += d.name + " ";
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
}  // namespace ldsgen::testing
