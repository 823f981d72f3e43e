#include "standardized.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "fit_checks.h"
#include "statements.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

struct Expected {
  const char *lhs, *op, *rhs;
  double std_lv, std_all;
};

// Every row's standardized values beside its statement, found by lhs, op and rhs.
void expect_rows(const Model& m, const FitProblem& problem, const std::vector<double>& values,
                 const std::vector<Expected>& expected) {
  const std::vector<StatementRow> statements = statement_rows(m, problem, values, {});
  const std::vector<StandardizedRow> rows = standardized(problem, values, {});
  ASSERT_EQ(rows.size(), statements.size());
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.lhs) + " " + e.op + " " + e.rhs);
    std::size_t hits = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (statements[k].lhs != e.lhs || statements[k].op != e.op || statements[k].rhs != e.rhs)
        continue;
      ++hits;
      EXPECT_NEAR(rows[k].std_lv, e.std_lv, 1e-12);
      EXPECT_NEAR(rows[k].std_all, e.std_all, 1e-12);
      // No covariance matrix, no standard errors.
      EXPECT_TRUE(std::isnan(rows[k].se_lv));
      EXPECT_TRUE(std::isnan(rows[k].se_all));
    }
    EXPECT_EQ(hits, 1u);
  }
}

// The univariate dual change model at 3 occasions, whose implied variances follow by hand from
// ly1 = y0, dy1 = sy - 0.2 ly1, ly2 = 0.8 y0 + sy, dy2 = 0.8 sy - 0.16 y0, ly3 = 0.64 y0 + 1.8 sy,
// with var y0 4, var sy 1 and their covariance 0.6: var dy1 = 0.92, var ly2 = 4.52,
// var dy2 = 0.5888, var ly3 = 6.2608, and each measured one the residual's 0.5 more. std.lv leaves
// the measured variables' residual variances as they are.
TEST(Standardized, TheUnivariateModelsValuesAreWorkedByHand) {
  const Model m;
  const FitProblem problem = problem_of(m, 3, {{1, 2, 3}, {2, 3, 5}, {0, 1, 1}, {1, 1, 1}});
  std::vector<double> values = typical_values(problem.groups.front());
  for (const auto& [name, v] : {std::pair{"mean_y0", 10.0},
                                {"mean_sy", 2.0},
                                {"var_y0", 4.0},
                                {"var_sy", 1.0},
                                {"cov_y0_sy", 0.6},
                                {"beta_y", -0.2},
                                {"resvar_y", 0.5}})
    value(m, problem, &values, name) = v;
  const double dy1 = -0.2 * 2 / std::sqrt(0.92), dy2 = -0.2 * std::sqrt(4.52 / 0.5888);
  expect_rows(m, problem, values,
              {{"y0", "~1", "", 5, 5},
               {"sy", "~1", "", 2, 2},
               {"dy1", "~", "ly1", dy1, dy1},
               {"dy2", "~", "ly2", dy2, dy2},
               {"y0", "~~", "y0", 1, 1},
               {"sy", "~~", "sy", 1, 1},
               {"sy", "~~", "y0", 0.3, 0.3},
               {"y1", "~~", "y1", 0.5, 0.5 / 4.5},
               {"y2", "~~", "y2", 0.5, 0.5 / 5.02},
               {"y3", "~~", "y3", 0.5, 0.5 / 6.7608}});
}

// A covariance is scaled by the two variables' own variance parameters, not their total
// variances: the residuals' correlation of y and x, the initial level's and slope's beyond a
// covariate. The covariate's standard deviation is its data's (1.25 the variance of 4, 1, 2, 3),
// the initial level's b^2 1.25 + 4.
TEST(Standardized, CovariancesAreCorrelationsOfTheirOwnParts) {
  const Model both(ModelKind::Bivariate);
  const FitProblem bivariate = problem_of(both, 2, {{1, 2, 3, 4}, {2, 3, 5, 1}, {0, 1, 1, 2}});
  std::vector<double> values = typical_values(bivariate.groups.front());
  value(both, bivariate, &values, "resvar_y") = 0.5;
  value(both, bivariate, &values, "resvar_x") = 0.4;
  value(both, bivariate, &values, "rescov_yx") = 0.15;
  value(both, bivariate, &values, "var_y0") = 4;
  value(both, bivariate, &values, "var_x0") = 2;
  value(both, bivariate, &values, "cov_y0_x0") = 1;
  const double r = 0.15 / std::sqrt(0.5 * 0.4), r0 = 1 / std::sqrt(8.0);
  expect_rows(
      both, bivariate, values,
      {{"y1", "~~", "x1", 0.15, r}, {"y2", "~~", "x2", 0.15, r}, {"y0", "~~", "x0", r0, r0}});

  const Model given = with_options({{"columns", "y1 y2 y3 age"}, {"covariates", "age"}});
  const FitProblem problem =
      problem_of(given, 3, {{1, 2, 3, 4}, {2, 3, 5, 1}, {0, 1, 1, 2}, {1, 1, 1, 3}});
  values = typical_values(problem.groups.front());
  value(given, problem, &values, "var_y0") = 4;
  value(given, problem, &values, "var_sy") = 1;
  value(given, problem, &values, "cov_y0_sy") = 0.6;
  value(given, problem, &values, "y0_on_age") = 2;
  value(given, problem, &values, "sy_on_age") = 0;
  const double y0 = std::sqrt(4 * 1.25 + 4);
  expect_rows(given, problem, values,
              {{"y0", "~", "age", 2 / y0, 2 * std::sqrt(1.25) / y0},
               {"sy", "~~", "y0", 0.3, 0.3},
               {"y0", "~~", "y0", 4 / (y0 * y0), 4 / (y0 * y0)}});
}

// The standard errors are the delta method's: the correlation c / sqrt(a b) of the initial level
// and slope has the gradient (1, -c / 2a, -c / 2b) / sqrt(a b) by its covariance and variances,
// the slope's standardized mean m / sqrt(b) has (1, -m / 2b) / sqrt(b); with the estimates
// independent, each variance its own.
TEST(Standardized, StandardErrorsAreTheDeltaMethods) {
  const Model m;
  const FitProblem problem = problem_of(m, 3, {{1, 2, 3}, {2, 3, 5}, {0, 1, 1}, {1, 1, 1}});
  std::vector<double> values = typical_values(problem.groups.front());
  const double a = value(m, problem, &values, "var_y0") = 4;
  const double b = value(m, problem, &values, "var_sy") = 1.5;
  const double c = value(m, problem, &values, "cov_y0_sy") = 0.6;
  const double mean = value(m, problem, &values, "mean_sy") = 2;
  const std::size_t n = values.size();
  Covariance covariance{n, std::vector<double>(n * n, 0)};
  const std::map<std::string, double> variances = {
      {"var_y0", 0.04}, {"var_sy", 0.09}, {"cov_y0_sy", 0.01}, {"mean_sy", 0.0025}};
  for (std::size_t k = 0; k < n; ++k) {
    const auto it = variances.find(value_name(m, problem, k));
    covariance.values[k * n + k] = it == variances.end() ? 1 : it->second;
  }
  const std::vector<StatementRow> statements = statement_rows(m, problem, values, {});
  const std::vector<StandardizedRow> rows = standardized(problem, values, covariance);
  const double ab = a * b;
  const double correlation =
      std::sqrt((0.01 + 0.04 * std::pow(c / (2 * a), 2) + 0.09 * std::pow(c / (2 * b), 2)) / ab);
  const double standard_mean = std::sqrt((0.0025 + 0.09 * std::pow(mean / (2 * b), 2)) / b);
  const struct {
    const char *lhs, *op;
    double se;
  } cases[] = {{"sy", "~~", correlation}, {"sy", "~1", standard_mean}};
  for (const auto& e : cases)
    for (std::size_t k = 0; k < rows.size(); ++k)
      if (statements[k].lhs == e.lhs && statements[k].op == e.op && statements[k].rhs != "sy") {
        SCOPED_TRACE(e.op);
        EXPECT_NEAR(rows[k].se_all, e.se, 1e-8 * e.se);
        EXPECT_NEAR(rows[k].se_lv, e.se, 1e-8 * e.se);
      }
}

}  // namespace
}  // namespace ldsgen::testing
