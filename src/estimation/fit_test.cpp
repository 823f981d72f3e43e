#include "fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fit_checks.h"
#include "fit_measures.h"
#include "fit_outcome.h"
#include "fit_tables.h"
#include "inference.h"
#include "log_likelihood.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// Data whose means and covariances are exactly those a model implies at some values are fitted
// by those values: 2k cases, the implied means plus and minus the columns of the covariance
// matrix's Cholesky factor times the square root of k.
TEST(Fit, FindsTheValuesThatImplyTheData) {
  std::vector<Model> models = {
      Model(), Model(ModelKind::Bivariate), with_options({{"indicators", "2"}}),
      with_options({{"times", "0 1 3 4"}}), with_options({{"residuals", "free"}})};
  for (const Model& m : models) {
    SCOPED_TRACE(describe(m));
    const std::int64_t n = m.times.empty() ? 5 : 4;
    const FitProblem shape(m, n, nullptr);
    const Structure& s = shape.groups.front();
    FitDataReader reader(m, n);
    const std::vector<double> truth = typical_values(s);
    const std::vector<double> implied = implied_matrices(s, truth);
    const auto k = static_cast<std::size_t>(s.measured);
    const std::vector<double> l = cholesky_of_implied(implied, k);
    for (std::size_t j = 0; j < k; ++j) {
      for (double sign : {-1.0, 1.0}) {
        std::vector<double> row(k);
        for (std::size_t i = 0; i < k; ++i)
          row[i] = implied[i] + sign * std::sqrt(static_cast<double>(k)) * l[i * k + j];
        reader.add(row);
      }
    }
    const FitProblem problem(m, n, reader.finish());
    const Patterns& data = problem.patterns(0);
    // The gradient through the model's matrices is the log-likelihood's slope, away from the
    // maximum.
    std::vector<double> away = truth;
    for (double& v : away) v *= 1.1;
    double ll = 0;
    const std::vector<double> slope = gradient(s, data, away, &ll);
    EXPECT_NEAR(ll, data.log_likelihood(implied_matrices(s, away)), 1e-9 * std::fabs(ll));
    for (std::size_t v = 0; v < away.size(); ++v) {
      std::vector<double> up = away, down = away;
      up[v] += 1e-6;
      down[v] -= 1e-6;
      const double numeric = (data.log_likelihood(implied_matrices(s, up)) -
                              data.log_likelihood(implied_matrices(s, down))) /
                             2e-6;
      EXPECT_NEAR(slope[v], numeric, 1e-5 * std::max(1.0, std::fabs(numeric))) << v;
    }
    // From the values themselves the search stops at once.
    EXPECT_TRUE(fit(problem, truth).converged);
    const FitResult r = fit(problem, starting_values(problem));
    ASSERT_TRUE(r.converged);
    ASSERT_EQ(r.values.size(), truth.size());
    for (std::size_t v = 0; v < truth.size(); ++v) EXPECT_NEAR(r.values[v], truth[v], 1e-5) << v;
    // The model implies the data exactly: it fits them as well as the unrestricted model does.
    std::map<std::string, double> measures;
    for (const auto& [name, value] : fit_measures(problem, r).named()) measures[name] = value;
    EXPECT_NEAR(measures["chisq"], 0, 1e-5);
    EXPECT_NEAR(measures["rmsea"], 0, 1e-3);
    EXPECT_NEAR(measures["cfi"], 1, 1e-9);
    EXPECT_NEAR(measures["srmr"], 0, 1e-4);
    EXPECT_NEAR(measures["aic"], -2 * r.log_likelihood + 2 * static_cast<double>(truth.size()),
                1e-9);
  }
}

// The chi-square distribution, central and not, as R's pchisq() gives it.
TEST(Fit, ChiSquareProbabilitiesAreRs) {
  const struct {
    double x, df, lambda, p;
  } cases[] = {{3.84, 1, 0, 0.949956478751295},
               {10, 5, 3, 0.717236846431143},
               {150, 100, 0, 0.999096067957646},
               {0.5, 3, 40, 8.25804337447904e-10},
               {0, 4, 0, 0},
               // A large non-centrality (a chi-square of thousands of units, on data far from
               // the model): Sankaran's approximation, which R's own sum matches to 2e-8 here
               // and which, summed term by term, took minutes to find the RMSEA's interval.
               {1e5 + 300, 10, 1e5, 0.677158194361},
               {2e4 + 100, 5, 2e4, 0.632690586186},
               {1e9, 5, 1e9, 0.499974768675}};
  for (const auto& c : cases)
    EXPECT_NEAR(chi_square_cdf(c.x, c.df, c.lambda), c.p,
                c.lambda > 1e4 ? 1e-6 : 1e-12 + 1e-9 * c.p)
        << c.x;
}

// The table of estimates has a row for every statement, named as lavaan lists it: a
// covariance's variables in the order the R script defines them, a loading from its level.
TEST(Fit, TheTableOfEstimatesIsLavaans) {
  const Model m = with_options({{"indicators", "2"}}, ModelKind::Bivariate);
  const FitProblem s(m, 3, FitDataReader(m, 3).finish());
  const std::vector<double> values(s.group.size(), 0.5);
  auto estimates_csv = [&](const std::vector<double>& se) {
    FitOutcome o;
    o.statements = statement_rows(m, s, values, se);
    return ldsgen::estimates_csv(o);
  };
  const std::string with = estimates_csv(std::vector<double>(values.size(), 0.25));
  for (const char* row : {"lhs,op,rhs,group,label,estimate,se,z,p,ci.lower,ci.upper",
                          "sy,~~,y0,,cov_y0_sy,0.5,0.25,2,"
                          "0.0455002639,,",
                          "y0,~~,sx,,cov_y0_sx,0.5,0.25,2,0.0455002639,,",
                          "ly3,=~,y3b,,loading_yb,0.5,0.25,2,0.0455002639,,",
                          "x2b,~1,,,intercept_xb,0.5,0.25,2,0.0455002639,,",
                          "dy2,~,ly2,,beta_y,0.5,0.25,2,0.0455002639,,"})
    EXPECT_TRUE(has_line(with, row)) << row << "\n" << with;
  // Two statements of beta_y, each its row; without standard errors, no z or p.
  EXPECT_EQ(count(with, ",beta_y,"), 2);
  EXPECT_TRUE(has_line(estimates_csv({}), "dy1,~,ly1,,beta_y,0.5,,,,,"));
  FitOutcome measured;
  measured.measures = FitMeasures();
  measured.measures->logl = -12.5;
  const std::string measures = measures_csv(measured);
  EXPECT_EQ(measures.substr(0, measures.find('\n', 20) + 1), "measure,value\nlogl,-12.5\n");
  EXPECT_TRUE(has_line(measures, "pvalue,"));
  EXPECT_TRUE(is_estimates_csv("lhs,op,rhs,group,label,estimate,se,z,p\ny0"));
  EXPECT_FALSE(is_measures_csv("my notes"));
}

// The unrestricted model's maximum, by EM over patterns with missing values, is where the
// log-likelihood is flat; standard errors where the covariances are no distribution's are none.
TEST(Fit, TheUnrestrictedModelIsWhereTheDataAreMostLikely) {
  Patterns data(3);
  std::uint32_t state = 11;
  auto uniform = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0 - 0.5;
  };
  for (int c = 0; c < 60; ++c) {
    const double a = uniform(), b = a + uniform(), d = b - a + uniform();
    data.add({a, c % 3 == 0 ? NAN : b, c % 4 == 1 ? NAN : d});
  }
  const Saturated h1 = data.saturated();
  ASSERT_TRUE(h1.converged);
  const double ll = h1.log_likelihood;
  const std::vector<double>& implied = h1.moments;
  std::vector<double> by_mean, by_cov;
  EXPECT_DOUBLE_EQ(data.log_likelihood(implied, &by_mean, &by_cov), ll);
  // Flat to EM's tolerance (no mean or covariance moving by 1e-5 of the standard deviations).
  for (double d : by_mean) EXPECT_NEAR(d, 0, 0.05);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      EXPECT_NEAR(by_cov[i * 3 + j] + by_cov[j * 3 + i], 0, 0.05) << i << j;
  EXPECT_GT(ll, data.independence());
  // A variance below 0: no likelihood, no standard errors.
  const FitProblem three = problem_of(Model(), 3, {{1, 2, 3}, {2, 2, 5}});
  const Structure& s = three.groups.front();
  std::vector<double> values = typical_values(s);
  for (std::size_t k = 0; k < values.size(); ++k)
    if (s.table[s.rows[k]].kind == ParameterKind::Variance) values[k] = -5;
  EXPECT_TRUE(standard_errors(three, values).empty());
  // Each said, as the estimates of a model that does not describe the data.
  const std::vector<std::string> said = estimate_warnings(Model(), three, values);
  ASSERT_FALSE(said.empty());
  EXPECT_NE(said.front().find("is below 0 (-5): the model does not describe these data"),
            std::string::npos)
      << said.front();
}

// Cases of the univariate model at 5 occasions, as the dual change model makes them (the
// proportional change `beta`), about a tenth of the values missing.
std::vector<std::vector<double>> simulated(int cases, double beta) {
  std::uint32_t state = 20261214;
  auto uniform = [&] {
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state >> 8) + 0.5) / 16777216.0;
  };
  auto normal = [&] {
    const double u = uniform(), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  };
  std::vector<std::vector<double>> rows;
  for (int c = 0; c < cases; ++c) {
    double level = 10 + 2 * normal();
    const double slope = 1 + 0.5 * normal() + 0.2 * (level - 10);
    std::vector<double> row;
    for (int t = 0; t < 5; ++t) {
      if (t > 0) level += beta * level + slope;
      row.push_back(uniform() < 0.1 ? NAN : level + 0.7 * normal());
    }
    rows.push_back(row);
  }
  return rows;
}

// The fit is equivariant to the data's units: in units a thousandth to a million times the
// first, the estimates rescale (means by the factor, variances and covariances by its square,
// changes and loadings not at all), the log-likelihood moves by the number of values times the
// factor's logarithm and chi-square and the measures built on it stay; standard errors rescale
// as their estimates do. A file shifted (y by one amount, x by another) fits as the unshifted
// file does, but for the initial levels' means, which shift, and the slopes' means, which take
// the levels' effects on the changes at the shift (-beta c_y - gamma c_x), their standard errors
// by the same map; the dual change models too, whose proportional change and slope mean a shift
// of 1e8 makes a valley the search can't follow unless the data are kept about a centre.
TEST(Fit, TheFitIsEquivariantToUnitsAndShifts) {
  const struct {
    const char* change;
    ModelKind kind;
    double scale, shift_y, shift_x;
    const char* times = "";
  } cases[] = {{"dual", ModelKind::Univariate, 1e-3, 0, 0},
               {"dual", ModelKind::Univariate, 1e3, 0, 0},
               {"dual", ModelKind::Univariate, 1e6, 0, 0},
               {"dual", ModelKind::Univariate, 1e-6, 0, 0},
               {"dual", ModelKind::Univariate, 1e9, 0, 0},
               {"constant", ModelKind::Univariate, 1, 1e8, 0},
               {"constant", ModelKind::Univariate, 1e-3, 0, 0},
               {"dual", ModelKind::Univariate, 1, 1e8, 0},
               {"dual", ModelKind::Bivariate, 1, 1e8, -3e7},
               {"dual", ModelKind::Univariate, 1, -1e8, 0, "0 1 2 4 5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.change) + " " + std::to_string(c.scale) + " " +
                 std::to_string(c.shift_y) + " " + std::to_string(c.shift_x));
    const Model m = *c.times ? with_options({{"change", c.change}, {"times", c.times}}, c.kind)
                             : with_options({{"change", c.change}}, c.kind);
    const bool two = c.kind == ModelKind::Bivariate;
    auto rows = simulated(400, std::string(c.change) == "dual" ? -0.1 : 0);
    if (two) {  // x: another case's y, and some of this case's
      const auto others = simulated(401, -0.2);
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t t = 0; t < 5; ++t) rows[r].push_back(others[r + 1][t] + 0.3 * rows[r][t]);
    }
    FitDataReader one_data(m, 5), other_data(m, 5);
    double values = 0;
    for (const std::vector<double>& row : rows) {
      std::vector<double> moved;
      for (std::size_t k = 0; k < row.size(); ++k) {
        moved.push_back(row[k] * c.scale + (k < 5 ? c.shift_y : c.shift_x));
        values += std::isnan(row[k]) ? 0 : 1;
      }
      one_data.add(row);
      other_data.add(moved);
    }
    const FitProblem one(m, 5, one_data.finish()), other(m, 5, other_data.finish());
    const FitResult a = fit(one, starting_values(one)), b = fit(other, starting_values(other));
    ASSERT_TRUE(a.converged);
    ASSERT_TRUE(b.converged);
    EXPECT_NEAR(b.log_likelihood - a.log_likelihood, -values * std::log(c.scale),
                1e-9 * std::fabs(a.log_likelihood));
    const Covariance cov_a = estimate_covariance(one, a.values);
    const std::vector<double> se_b = standard_errors(other, b.values);
    const std::vector<double> se_a = standard_errors(cov_a);
    ASSERT_EQ(se_a.size(), a.values.size());
    ASSERT_EQ(se_b.size(), a.values.size());
    const Structure& s = one.groups.front();
    const double shift[2] = {c.shift_y, c.shift_x};
    for (std::size_t k = 0; k < a.values.size(); ++k) {
      const Parameter& p = s.table[s.rows[k]];
      const double factor =
          p.kind == ParameterKind::Mean ? c.scale
          : p.kind == ParameterKind::Variance || p.kind == ParameterKind::Covariance
              ? c.scale * c.scale
              : 1;
      const auto v = static_cast<std::size_t>(p.to.variable);
      double moved = p.kind == ParameterKind::Mean && p.to.role == Role::Initial ? shift[v] : 0;
      // A slope's mean: less each level's effect on the changes times the level's shift (the
      // shifted fit's, which a shift of 1e8 makes the mean depend on to 1e8 times the search's
      // precision); its variance by the same linear map of the unshifted estimates' covariances.
      std::vector<double> map(a.values.size(), 0);
      map[k] = 1;
      if (p.kind == ParameterKind::Mean && p.to.role == Role::Slope)
        for (std::size_t j = 0; j < a.values.size(); ++j) {
          const Parameter& q = s.table[s.rows[j]];
          if (q.kind == ParameterKind::Regression && q.to.role == Role::Difference &&
              q.to.variable == p.to.variable && q.from.role == Role::Level) {
            moved -= b.values[j] * shift[static_cast<std::size_t>(q.from.variable)];
            map[j] = -shift[static_cast<std::size_t>(q.from.variable)];
          }
        }
      double variance = 0;
      for (std::size_t i = 0; i < map.size(); ++i)
        for (std::size_t j = 0; j < map.size(); ++j) variance += map[i] * cov_a(i, j) * map[j];
      EXPECT_NEAR((b.values[k] - moved) / factor, a.values[k],
                  1e-5 * std::max(1.0, std::fabs(a.values[k])))
          << k;
      EXPECT_NEAR(se_b[k] / factor / std::sqrt(variance), 1, 1e-4) << k;
    }
    // The equilibria shift with the data, their standard errors and the eigenvalues stay: of
    // the estimates about the data's centres, where at 1e8 the raw ones' covariances leave
    // nothing of them.
    const FitOutcome oa = fit_outcome(m, one, {}), ob = fit_outcome(m, other, {});
    ASSERT_EQ(oa.rows.size(), ob.rows.size());
    for (std::size_t k = a.values.size(); k < oa.rows.size(); ++k) {
      const ResultRow &ra = oa.rows[k], &rb = ob.rows[k];
      const double moved = ra.name == "equilibrium_y"   ? c.shift_y
                           : ra.name == "equilibrium_x" ? c.shift_x
                                                        : 0;
      EXPECT_NEAR((rb.estimate - moved) / c.scale, ra.estimate,
                  1e-5 * std::max(1.0, std::fabs(ra.estimate)))
          << ra.name;
      EXPECT_NEAR(rb.se / c.scale / ra.se, 1, 1e-4) << ra.name;
    }
    std::map<std::string, double> ma, mb;
    for (const auto& [name, value] : fit_measures(one, a).named()) ma[name] = value;
    for (const auto& [name, value] : fit_measures(other, b).named()) mb[name] = value;
    EXPECT_GT(ma["chisq"], 1);
    for (const char* name : {"chisq", "pvalue", "rmsea", "cfi", "tli", "srmr"})
      EXPECT_NEAR(mb[name], ma[name], 1e-6 * std::fabs(ma[name]) + 1e-9) << name;
  }
}

// The data are read once and shared: fits of two models over them, each on its own thread while
// the other runs, give what each gives alone. The proportional change without a slope can't take
// the data's centre (read for the dual model): it takes them back at their own values.
TEST(Fit, FitsShareTheirDataAcrossThreads) {
  const Model dual, proportional = with_options({{"change", "proportional"}});
  const auto rows = simulated(400, -0.1);
  FitDataReader reader(dual, 5);
  for (const std::vector<double>& row : rows) reader.add(row);
  const std::shared_ptr<const FitData> data = reader.finish();
  ASSERT_TRUE(data->has_centre[0]);
  const FitProblem a(dual, 5, data), b(proportional, 5, data);
  EXPECT_EQ(b.centre[0], 0);
  FitResult ra, rb;
  std::thread one([&] { ra = fit(a, starting_values(a)); });
  std::thread other([&] { rb = fit(b, starting_values(b)); });
  one.join();
  other.join();
  const FitProblem own = problem_of(proportional, 5, rows);
  for (const auto& [shared, alone] :
       {std::pair{ra, fit(a, starting_values(a))}, std::pair{rb, fit(own, starting_values(own))}}) {
    ASSERT_TRUE(shared.converged && alone.converged);
    EXPECT_NEAR(shared.log_likelihood, alone.log_likelihood,
                1e-9 * std::fabs(alone.log_likelihood));
    ASSERT_EQ(shared.values.size(), alone.values.size());
    for (std::size_t k = 0; k < alone.values.size(); ++k)
      EXPECT_NEAR(shared.values[k], alone.values[k],
                  1e-6 * std::max(1.0, std::fabs(alone.values[k])));
  }
}

// A variable's data are kept about a centre only where the model is the same for them shifted,
// every mean the shift moves free to take it: not a proportional change's without a slope, nor
// a level's that drives such a change (its coupling), nor where a slope's mean is held equal
// across groups whose proportional changes are not, which would move it by a different amount
// in each. Indicators' intercepts, phantom levels and covariates take the shift. (The
// univariate model's x, which has no data, is shifted by nothing.)
TEST(Fit, OnlyTheDataAShiftLeavesTheModelOfAreCentred) {
  const struct {
    Model model;
    bool y, x;
  } cases[] = {
      {Model(), true, true},
      {Model(ModelKind::Bivariate), true, true},
      {with_options({{"change", "constant"}}), true, true},
      {with_options({{"change", "proportional"}}), false, true},
      {with_options({{"indicators", "2"}}, ModelKind::Bivariate), true, true},
      {with_options({{"times", "0 1 3 4"}}), true, true},
      {with_options({{"columns", "y1 y2 y3 age"}, {"covariates", "age"}}), true, true},
      {with_options({{"y-change", "proportional"}, {"coupling", "none"}}, ModelKind::Bivariate),
       false, true},
      {with_options({{"y-change", "proportional"}, {"coupling", "x-to-y"}}, ModelKind::Bivariate),
       false, false},
      {with_options({{"x-change", "proportional"}, {"coupling", "x-to-y"}}, ModelKind::Bivariate),
       true, false},
      {with_options({{"groups", "sex"}, {"group-codes", "1=girls 2=boys"}, {"equal", "beta-y"}}),
       true, true},
      {with_options({{"groups", "sex"}, {"group-codes", "1=girls 2=boys"}, {"equal", "mean-sy"}}),
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.model));
    const std::array<bool, 2> shifted = shiftable(c.model, 3);
    EXPECT_EQ(shifted[0], c.y);
    EXPECT_EQ(shifted[1], c.x);
  }
  // The centre is the first value of its variable, whatever the occasion or group.
  const FitProblem problem =
      problem_of(with_options({{"columns", "y1 y2 y3 age"}, {"covariates", "age"}}), 3,
                 {{NAN, NAN, 7, 1}, {3, 4, 5, 2}, {5, 4, 5, 0}});
  EXPECT_EQ(problem.centre[0], 7);
  EXPECT_EQ(problem.patterns(0).moments(0).first, 4 - 7);
  EXPECT_EQ(problem.patterns(0).moments(3).first, 1);
}

// The unrestricted model's EM stops at its limit where the data leave a variable's moments
// nearly undetermined (the second variable observed in 3 cases of 600, each then its own
// pattern): it says that it did not converge, and the measures that need its maximum are left
// out, in words.
TEST(Fit, AnUnrestrictedModelThatDoesNotConvergeIsSaid) {
  const Model constant = with_options({{"change", "constant"}});
  FitDataReader reader(constant, 3);
  std::uint32_t state = 3;
  auto uniform = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
  };
  for (int c = 0; c < 600; ++c) {
    const double a = uniform();
    reader.add({a, c % 200 == 0 ? a + 0.001 * uniform() : NAN, a + uniform()});
  }
  const FitProblem problem(constant, 3, reader.finish());
  const Saturated h1 = problem.patterns(0).saturated();
  EXPECT_FALSE(h1.converged);
  EXPECT_EQ(h1.iterations, 500);
  const FitResult r = fit(problem, starting_values(problem));
  std::vector<std::string> warnings;
  std::map<std::string, double> measures;
  for (const auto& [name, value] : fit_measures(problem, r, &warnings).named())
    measures[name] = value;
  for (const char* name :
       {"chisq", "pvalue", "rmsea", "rmsea.ci.lower", "rmsea.ci.upper", "cfi", "tli", "srmr"})
    EXPECT_TRUE(std::isnan(measures[name])) << name;
  EXPECT_EQ(measures["df"], 3);
  EXPECT_FALSE(std::isnan(measures["aic"]));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "the unrestricted model's EM stopped at its limit of 500 iterations "
                          "without converging: the chi-square and the measures built on it are "
                          "left out"}));
}

// With groups, a value held equal is the model's once and any other once a group; a case goes
// to its group by its code, and one of no group given or without its covariate is left out.
TEST(Fit, GroupsShareOnlyWhatIsHeldEqual) {
  const Model m = with_options({{"columns", "y1 y2 y3 age sex"},
                                {"covariates", "age"},
                                {"groups", "sex"},
                                {"group-codes", "1=girls 2=boys 4=others"},
                                {"equal", "beta-y"}});
  const FitProblem problem = problem_of(
      m, 3,
      {{1, 2, 3, 40, 1}, {2, 3, 4, 50, 1}, {1, 2, 3, 30, 2}, {1, 2, 3, NAN, 2}, {1, 2, 3, 9, 3}});
  EXPECT_EQ(problem.data->columns, (std::vector<std::string>{"y1", "y2", "y3", "age", "sex"}));
  const std::size_t own = problem.groups.front().rows.size();
  ASSERT_EQ(problem.group.size(), 3 * own - 2);
  std::size_t shared = 0;
  for (std::size_t k = 0; k < problem.group.size(); ++k) {
    if (problem.group[k] >= 0) continue;
    ++shared;
    EXPECT_EQ(value_name(m, problem, k), "beta_y");
    EXPECT_EQ(problem.place[0][problem.local[k]], problem.place[2][problem.local[k]]);
  }
  EXPECT_EQ(shared, 1u);
  EXPECT_EQ(value_name(m, problem, problem.place[1][0]), "mean_y0_boys");
  EXPECT_EQ(problem.patterns(0).cases(), 2);
  EXPECT_EQ(problem.patterns(1).cases(), 1);
  EXPECT_EQ(problem.data->left_out(), 2);
  EXPECT_EQ(
      data_warnings(m, problem),
      (std::vector<std::string>{"1 case lacking a covariate's value left out, as Mplus leaves them",
                                "1 case whose sex is none of the codes given left out",
                                "the group others has no cases: its estimates are none"}));
  // The covariate's mean and variance are each group's own.
  for (const Path& p : problem.groups[0].paths) {
    if (p.to.role == Role::Covariate && p.kind != Path::kRegression) {
      EXPECT_DOUBLE_EQ(p.fixed, p.kind == Path::kMean ? 45 : 25);
    }
  }
}

}  // namespace
}  // namespace ldsgen::testing
