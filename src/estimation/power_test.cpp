#include "power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit_measures.h"
#include "moments.h"

namespace ldsgen::testing {
namespace {

Model bivariate() {
  return Model(ModelKind::Bivariate);
}

// The shares a design gives its patterns, by hand: dropout leaves the occasions up to the last
// one a case stays for (both variables alike); values missing at random make every pattern but
// the empty one, as likely as their counts of missing values make them.
TEST(Power, DesignsGiveTheirPatternsTheirShares) {
  const PatternShares dropout = design_shares(bivariate(), 3, {0, 0.2, {}});
  ASSERT_EQ(dropout.size(), 3u);
  EXPECT_NEAR(dropout.at({true, false, false, true, false, false}), 0.2, 1e-15);
  EXPECT_NEAR(dropout.at({true, true, false, true, true, false}), 0.16, 1e-15);
  EXPECT_NEAR(dropout.at({true, true, true, true, true, true}), 0.64, 1e-15);

  const PatternShares half = design_shares(Model(ModelKind::Univariate), 3, {0.5, 0, {}});
  ASSERT_EQ(half.size(), 7u);  // the empty pattern is left out, as a fit leaves such cases out
  for (const auto& entry : half) EXPECT_NEAR(entry.second, 1.0 / 7, 1e-15);

  const PatternShares none = design_shares(bivariate(), 4, {});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.begin()->second, 1);

  // Many variables, rarely missing: the rarest patterns are left out, the rest still sum to 1.
  Model indicators = bivariate();
  indicators.indicators = 3;
  double left_out = 0;
  const PatternShares rare = design_shares(indicators, 8, {0.01, 0.1, {}}, &left_out);
  double total = 0;
  for (const auto& entry : rare) total += entry.second;
  EXPECT_NEAR(total, 1, 1e-12);
  EXPECT_LE(rare.size(), 2001u);
  EXPECT_GT(left_out, 1e-6);
  EXPECT_LT(left_out, 0.05);
  design_shares(bivariate(), 3, {0.5, 0.2, {}}, &left_out);
  EXPECT_NEAR(left_out, 0, 1e-15);
}

// A data file's patterns in the shares of their cases.
TEST(Power, AFilesPatternsWeighByTheirCases) {
  FitData data;
  data.groups.assign(2, Patterns(2));
  data.groups[0].add({1, 2});
  data.groups[0].add({1, NAN});
  data.groups[1].add({3, 4});
  data.groups[1].add({5, 1});
  const PatternShares shares = data_shares(data);
  EXPECT_DOUBLE_EQ(shares.at({true, true}), 0.75);
  EXPECT_DOUBLE_EQ(shares.at({true, false}), 0.25);
}

// Values by every name a table or a user gives them, the rest at their defaults.
TEST(Power, ThePopulationTakesItsValuesByAnyName) {
  struct Case {
    std::vector<std::pair<std::string, double>> given;
    std::string name;  // a value it sets
    double value;
  };
  const std::vector<Case> cases = {
      {{{"coupling_x_to_y", 0.1}}, "coupling_x_to_y", 0.1},
      {{{"coupling-x-to-y", 0.2}}, "coupling_x_to_y", 0.2},
      {{{"cov_y0_sy", 0.3}}, "cov_y0_sy", 0.3},
      {{{"var-sy", 2}}, "var_sy", 2},
      {{{"mean_y0", 5}, {"mean_y0", 6}}, "mean_y0", 6},  // the later wins
      {{}, "var_y0", 1},                                 // defaults
      {{}, "cov_y0_sy", 0},
      {{}, "beta_y", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    std::vector<std::string> defaults;
    const std::vector<double> values =
        population_values(bivariate(), 4, c.given, &problem, &defaults);
    ASSERT_EQ(problem, "");
    const std::vector<std::size_t> at = values_named(bivariate(), 4, c.name);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(values[at[0]], c.value);
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), c.name), c.given.empty() ? 1 : 0);
  }
  // A residual variance free at each occasion: its R name sets every occasion's.
  Model free = Model(ModelKind::Univariate);
  free.residuals = Residuals::Free;
  EXPECT_EQ(values_named(free, 4, "resvar_y").size(), 4u);
  EXPECT_EQ(values_named(free, 4, "resvar_y2").size(), 1u);

  std::string problem;
  std::vector<std::string> defaults;
  EXPECT_TRUE(population_values(bivariate(), 4, {{"gamma", 1}}, &problem, &defaults).empty());
  EXPECT_NE(problem.find("no parameter named 'gamma'"), std::string::npos) << problem;
  EXPECT_NE(problem.find("coupling_x_to_y"), std::string::npos) << problem;
}

TEST(Power, APopulationWithoutCovariancesIsRefused) {
  std::string problem;
  std::vector<std::string> defaults;
  const Model m(ModelKind::Univariate);
  std::vector<double> values = population_values(m, 3, {}, &problem, &defaults);
  EXPECT_EQ(population_problem(m, 3, values), "");
  values = population_values(m, 3, {{"var_y0", -4}}, &problem, &defaults);
  EXPECT_NE(population_problem(m, 3, values).find("not positive definite"), std::string::npos);
}

// The chi-square's tail: its critical values are the tables'; power is the level without an
// effect and grows with it.
TEST(Power, ChiSquarePowerIsTheNoncentralTail) {
  EXPECT_NEAR(chi_square_critical(1, 0.05), 3.841458821, 1e-8);
  EXPECT_NEAR(chi_square_critical(3, 0.01), 11.34486673, 1e-7);
  EXPECT_NEAR(chi_square_critical(1, 1e-6), 23.92812698, 1e-6);
  EXPECT_NEAR(chi_square_power(0, 2, 0.05), 0.05, 1e-12);
  // A Wald z test: P(|Z + 2.8| > 1.96), about 0.80.
  EXPECT_NEAR(chi_square_power(2.8 * 2.8, 1, 0.05), 0.7995569, 1e-6);
  EXPECT_TRUE(std::isnan(chi_square_power(NAN, 1, 0.05)));
}

// The smallest number of cases reaches the target and one fewer does not; without an effect,
// or with one too small for any study, there is none.
TEST(Power, TheSmallestNumberOfCasesIsFoundExactly) {
  const double per_case[] = {0.5, 0.0375922, 1e-3, 7.84};
  for (double f : per_case) {
    SCOPED_TRACE(f);
    const std::int64_t n = smallest_cases(f, 1, 0.05, 0.8);
    ASSERT_GT(n, 0);
    EXPECT_GE(chi_square_power(static_cast<double>(n) * f, 1, 0.05), 0.8);
    if (n > 1) {
      EXPECT_LT(chi_square_power(static_cast<double>(n - 1) * f, 1, 0.05), 0.8);
    }
  }
  EXPECT_EQ(smallest_cases(0, 1, 0.05, 0.8), 0);
  EXPECT_EQ(smallest_cases(NAN, 1, 0.05, 0.8), 0);
  EXPECT_EQ(smallest_cases(1e-15, 1, 0.05, 0.8), 0);
}

// The noncentralities of a population that has the effect and one that has not; a Wald test of
// a value with no information about it has none.
TEST(Power, TheNoncentralityIsTheEffectsSizeACase) {
  std::string problem;
  std::vector<std::string> defaults;
  const Model m = bivariate();
  const std::vector<double> values = population_values(
      m, 4, {{"coupling_x_to_y", 0.1}, {"beta_y", -0.2}, {"resvar_y", 0.5}, {"resvar_x", 0.5}},
      &problem, &defaults);
  const auto coupling = values_named(m, 4, "coupling_x_to_y");
  const auto other = values_named(m, 4, "coupling_y_to_x");
  const PatternShares shares = design_shares(m, 4, {0.1, 0, {}});
  const Noncentrality found = tested_noncentrality(m, 4, values, shares, coupling);
  EXPECT_EQ(found.problem, "");
  EXPECT_EQ(found.df, 1);
  EXPECT_GT(found.lrt, 0);
  ASSERT_EQ(found.wald.size(), 1u);
  // Near each other for one value: both measure the same distance.
  EXPECT_NEAR(found.wald[0] / found.lrt, 1, 0.1);
  const Noncentrality none = tested_noncentrality(m, 4, values, shares, other);
  EXPECT_NEAR(none.lrt, 0, 1e-9);
  EXPECT_NEAR(none.wald[0], 0, 1e-12);

  Model one_way = m;
  one_way.coupling = Coupling::YToX;
  const Noncentrality against = against_noncentrality(m, 4, values, shares, one_way);
  EXPECT_EQ(against.df, 1);
  EXPECT_NEAR(against.lrt / found.lrt, 1, 1e-5);

  // A search stopped before it converged gives no noncentrality, and says why.
  SearchOptions once;
  once.max_iterations = 1;
  for (const Noncentrality& stopped :
       {tested_noncentrality(m, 4, values, shares, coupling, once),
        against_noncentrality(m, 4, values, shares, one_way, once)}) {
    EXPECT_TRUE(std::isnan(stopped.lrt));
    EXPECT_NE(stopped.problem.find("did not converge"), std::string::npos) << stopped.problem;
  }
  // Values the moments do not determine (dual change at 2 occasions): no Wald test.
  const Model two(ModelKind::Univariate);
  ASSERT_FALSE(identified(two, 2));
  const std::vector<double> at = population_values(two, 2, {{"beta_y", 0.1}}, &problem, &defaults);
  const Noncentrality singular =
      tested_noncentrality(two, 2, at, design_shares(two, 2, {}), values_named(two, 2, "beta_y"));
  EXPECT_TRUE(std::isnan(singular.wald[0]));
}

// The draws: uniform within (0, 1), normal with mean 0 and variance 1, a stream a seed; the data
// drawn have the population's moments and the design's missing values.
TEST(Power, DrawsArePopulationsSamples) {
  RandomStream random(replication_seed(7, 100, 3));
  double sum = 0, squares = 0, least = 1, most = 0;
  for (int k = 0; k < 20000; ++k) {
    const double u = random.uniform(), z = random.normal();
    least = std::min(least, u);
    most = std::max(most, u);
    sum += z;
    squares += z * z;
  }
  EXPECT_GT(least, 0);
  EXPECT_LT(most, 1);
  EXPECT_NEAR(sum / 20000, 0, 0.03);
  EXPECT_NEAR(squares / 20000, 1, 0.04);
  EXPECT_NE(replication_seed(7, 100, 3), replication_seed(7, 100, 4));
  EXPECT_NE(replication_seed(7, 100, 3), replication_seed(7, 101, 3));
  EXPECT_NE(replication_seed(7, 100, 3), replication_seed(8, 100, 3));

  const Model m(ModelKind::Univariate);
  std::string problem;
  std::vector<std::string> defaults;
  const std::vector<double> values =
      population_values(m, 3, {{"mean_y0", 1e4}, {"beta_y", -0.2}}, &problem, &defaults);
  const auto data = drawn_data(m, 3, values, {0.1, 0.2, {}}, 20000, &random);
  const Patterns& cases = data->groups.front();
  EXPECT_FALSE(data->has_centre[0]);
  // Of 20000 cases, those with the last value: 0.8 of 0.8 stay to the third occasion, 0.9 of
  // them have it.
  EXPECT_NEAR(static_cast<double>(data->observed[0][2]) / 20000, 0.576, 0.015);
  const std::vector<double> implied = implied_matrices(Structure(m, 3), values);
  for (std::int64_t v = 0; v < 3; ++v) {
    EXPECT_NEAR(cases.moments(v).first, implied[static_cast<std::size_t>(v)], 0.05);
    EXPECT_NEAR(cases.moments(v).second, implied[static_cast<std::size_t>(3 + 4 * v)], 0.1);
  }
}

// A replication's fits: the model's from the population, the restricted one's statistic.
TEST(Power, AReplicationFitsTheModelAndItsRestriction) {
  const Model m(ModelKind::Univariate);
  std::string problem;
  std::vector<std::string> defaults;
  const std::vector<double> values =
      population_values(m, 4, {{"beta_y", -0.3}, {"resvar_y", 0.3}}, &problem, &defaults);
  RandomStream random(3);
  const auto data = drawn_data(m, 4, values, {}, 400, &random);
  const auto beta = values_named(m, 4, "beta_y");
  const Replication held = replicate(m, 4, values, data, beta, nullptr);
  ASSERT_TRUE(held.converged);
  ASSERT_TRUE(held.restricted_converged);
  EXPECT_NEAR(held.estimate[0], -0.3, 0.15);
  EXPECT_GT(held.se[0], 0);
  EXPECT_GT(held.chi_square, 3.84);
  Model proportional = m;
  proportional.y_change = Change::Constant;
  const Replication against = replicate(m, 4, values, data, {}, &proportional);
  EXPECT_TRUE(against.restricted_converged);
  EXPECT_NEAR(against.chi_square, held.chi_square, 1e-3 * held.chi_square);
  SearchOptions once;
  once.max_iterations = 1;
  EXPECT_FALSE(replicate(m, 4, values, data, beta, nullptr, once).converged);
  // Two occasions do not determine dual change: no standard errors, not counted as converged.
  const std::vector<double> two = population_values(m, 2, {}, &problem, &defaults);
  EXPECT_FALSE(replicate(m, 2, two, drawn_data(m, 2, two, {}, 100, &random),
                         values_named(m, 2, "beta_y"), nullptr)
                   .converged);
}

}  // namespace
}  // namespace ldsgen::testing
