#include "fit_outcome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "fit.h"
#include "fit_checks.h"
#include "fit_measures.h"
#include "fit_report.h"
#include "fit_tables.h"
#include "model_options.h"
#include "test_support.h"
#include "words.h"

namespace ldsgen::testing {
namespace {

// Cases of one variable at 5 occasions: levels from 10 give or take 2, slopes 2 give or take a
// half, proportional change -0.2, each value give or take a half; then `more` (the covariate's,
// the group's) if any. Drawn the same way every time.
std::vector<std::vector<double>> simulated(int cases, const std::vector<double>& more = {}) {
  std::uint32_t state = 7;
  auto r = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) / 16777216.0 - 0.5;
  };
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < cases; ++i) {
    double level = 10 + 4 * r();
    const double slope = 2 + r();
    std::vector<double> row;
    for (int j = 0; j < 5; ++j) {
      row.push_back(level + r());
      level += slope - 0.2 * level;
    }
    row.insert(row.end(), more.begin(), more.end());
    rows.push_back(row);
  }
  return rows;
}

void simulate(FitDataReader* data, int cases, const std::vector<double>& more = {}) {
  for (const std::vector<double>& row : simulated(cases, more)) data->add(row);
}

FitOptions figured() {
  FitOptions o;
  o.figure = true;
  return o;
}

FitOptions starts(int random) {
  FitOptions o;
  o.random_starts = random;
  return o;
}

// The outcome of a fit of the model to the data read.
FitOutcome outcome_of(const Model& m, FitDataReader* data, const FitOptions& options = {}) {
  return fit_outcome(m, FitProblem(m, 5, data->finish()), options);
}

// Data no fit can be made of are refused, saying why, with nothing else but the warnings.
TEST(FitOutcome, RefusesDataItCannotFit) {
  const double none = NAN;
  const Model uni,
      aged = with_options({{"covariates", "age"}}),
      grouped = with_options(
          {{"groups", "sex"}, {"group-codes", "1=girls 2=boys"}, {"covariates", "age"}});
  Model negative;
  ASSERT_EQ(add_start(&negative, "var-y0=-4"), "");
  const struct {
    const Model& model;
    std::function<void(FitDataReader*)> add;
    const char* refused;
  } cases[] = {
      {uni, [](FitDataReader*) {}, "there are no cases to fit: none has a value of the model's"},
      {uni,
       [&](FitDataReader* p) {
         for (int i = 0; i < 3; ++i) p->add(std::vector<double>(5, none));
       },
       "there are no cases to fit"},
      {uni,
       [&](FitDataReader* p) {
         for (std::vector<double> row : simulated(300)) {
           row[2] = none;
           p->add(row);
         }
       },
       "the column y3 has no values: every case lacks it"},
      {uni,
       [&](FitDataReader* p) {
         for (std::vector<double> row : simulated(300)) {
           row[2] = p->cases() == 7 ? 1 : none;
           p->add(row);
         }
       },
       "the column y3 has one value: it can't vary"},
      {uni,
       [&](FitDataReader* p) {
         simulate(p, 300);
         p->add({1e160, 1, 1, 1, 1});
       },
       "a value of 1e+160 is too large to fit"},
      {uni, [](FitDataReader* p) { simulate(p, 5); },
       "5 cases are too few to fit 5 variables: their sample covariance matrix is singular"},
      {aged, [](FitDataReader* p) { simulate(p, 300, {40}); },
       "the covariate age does not vary: the model's change can't be conditioned on it"},
      // (No girls: a group without cases is said among the warnings.)
      {grouped,
       [](FitDataReader* p) {
         simulate(p, 100, {40, 2});
       },
       "the covariate age does not vary in the group boys"},
      {negative, [](FitDataReader* p) { simulate(p, 300); },
       "the fit can't start: the log-likelihood at the starting values is not finite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    FitDataReader data(c.model, 5);
    c.add(&data);
    const FitOutcome o = outcome_of(c.model, &data, figured());
    EXPECT_EQ(o.refused.substr(0, std::string(c.refused).size()), c.refused) << o.refused;
    EXPECT_TRUE(o.rows.empty() && !o.measures && o.svg.empty() && o.statements.empty());
  }
}

// What a fit says beside its estimates: the cases left out, the starts, a fit that did not
// converge, an unrestricted model it can't be measured against.
TEST(FitOutcome, SaysWhatTheFitIs) {
  const Model uni;
  FitDataReader data(uni, 5);
  simulate(&data, 300);
  for (int i = 0; i < 2; ++i) data.add(std::vector<double>(5, NAN));
  const FitOutcome o = outcome_of(uni, &data, starts(3));
  ASSERT_TRUE(o.converged && o.refused.empty());
  EXPECT_EQ(o.cases, 300);
  EXPECT_EQ(o.warnings, std::vector<std::string>{"2 cases with every value missing left out"});
  EXPECT_EQ(o.starts.substr(1), " of 4 starts reached the best log-likelihood");
  const std::string report = fit_report(o, uni, 5, "d.dat");
  EXPECT_EQ(report.find("The univariate model of y at 5 occasions\n"), 0u) << report;
  EXPECT_NE(report.find("\nData: d.dat, 300 cases in 1 missing-data pattern; 2 cases with every "
                        "value missing left out\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\nRandom starts: " + o.starts + "\n"), std::string::npos) << report;
  // Given starting values lead to the same maximum.
  Model started;
  ASSERT_EQ(add_start(&started, "beta-y=-0.6"), "");
  ASSERT_EQ(add_start(&started, "mean_sy=5"), "");
  FitDataReader again(started, 5);
  simulate(&again, 300);
  const FitOutcome same = outcome_of(started, &again);
  EXPECT_NEAR(same.log_likelihood, o.log_likelihood, 1e-6 * std::fabs(o.log_likelihood));
  // Data that never vary: the values where the search stopped are said not to be estimates.
  FitDataReader constant(uni, 5);
  for (int i = 0; i < 8; ++i) constant.add(std::vector<double>(5, 1));
  const FitOutcome stopped = outcome_of(uni, &constant);
  EXPECT_FALSE(stopped.converged);
  const std::string said = fit_report(stopped, uni, 5, "d.dat");
  EXPECT_EQ(said.substr(0, said.find('\n')),
            "The fit did not converge: the values below are where the search stopped, not "
            "estimates.");
  // Nor are its measures given: a search that stopped is no maximum to measure.
  EXPECT_TRUE(measures_in_words(stopped).empty());
  // A column that repeats another: no unrestricted model, nothing measured against it.
  FitDataReader twice(uni, 5);
  for (std::vector<double> row : simulated(300)) {
    row[4] = row[3];
    twice.add(row);
  }
  const FitOutcome repeated = outcome_of(uni, &twice);
  ASSERT_TRUE(repeated.measures);
  std::string empty;
  for (const auto& [name, value] : repeated.measures->named())
    if (std::isnan(value)) empty += name + " ";
  EXPECT_EQ(empty, "chisq pvalue rmsea rmsea.ci.lower rmsea.ci.upper cfi tli srmr ");
  // The report says so in words, the page's measures leave them empty.
  const std::string report_of_repeated = fit_report(repeated, uni, 5, "d.dat");
  for (const char* line : {"  Chi-square against the unrestricted model               none",
                           "  Root mean square error of approximation (RMSEA)         none",
                           "  Comparative Fit Index (CFI)                             none"})
    EXPECT_TRUE(has_line(report_of_repeated, line)) << line << "\n" << report_of_repeated;
  for (const auto& [name, value] : measures_in_words(repeated))
    EXPECT_EQ(value.empty(), name.find("criterion") == std::string::npos &&
                                 name.find("BIC") == std::string::npos &&
                                 name != "Log-likelihood" && name != "Free parameters")
        << name;
  EXPECT_NE(repeated.warnings.back().find("the unrestricted model (every mean and covariance "
                                          "free) could not be fitted"),
            std::string::npos)
      << repeated.warnings.back();
}

// Why a fit did not converge, or why some of its starts did not, is said in words: the search's
// own reason, never a bare "did not converge".
TEST(FitOutcome, SaysWhyItDidNotConverge) {
  const Model uni;
  Model below;
  ASSERT_EQ(add_start(&below, "var-y0=-1"), "");
  auto limited = [](int iterations) {
    FitOptions o;
    o.search.max_iterations = iterations;
    return o;
  };
  FitOptions stopped, starts, few = limited(3);
  few.random_starts = 2;
  stopped.search.stop = [] { return true; };
  starts.random_starts = 10;
  const struct {
    const Model& model;
    bool constant;
    FitOptions options;
    const char* said;
  } cases[] = {
      {uni,
       true,
       {},
       "the fit did not converge: the search stalled: no step lowered the objective"},
      {uni, false, limited(3),
       "the fit did not converge: the search reached its limit of 3 "
       "iterations"},
      {uni, false, stopped, "the fit did not converge: the search was stopped"},
      {uni, false, few, "0 of 3 starts reached the best log-likelihood; 3 did not converge"},
      {below, false, starts,
       "could not start, the covariances they imply not being positive "
       "definite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    FitDataReader data(c.model, 5);
    if (c.constant) {
      for (int i = 0; i < 8; ++i) data.add(std::vector<double>(5, 1));
    } else {
      simulate(&data, 300);
    }
    const FitOutcome o = outcome_of(c.model, &data, c.options);
    std::string said = o.starts;
    for (const std::string& w : o.warnings) said += "\n" + w;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// The intervals at the model's level, and the standardized values where asked: in the estimates'
// table a statement each, in the parameters' table a parameter each (one held equal across the
// groups once, its standardized values, which differ by group, left empty).
TEST(FitOutcome, GivesIntervalsAndTheStandardizedSolution) {
  Model m = with_options({{"groups", "sex"},
                          {"group-codes", "1=girls 2=boys"},
                          {"columns", "y1 y2 y3 y4 y5 sex"},
                          {"equal", "beta-y"}});
  ASSERT_EQ(set_model_option(&m, "ci", "0.9"), "");
  ASSERT_EQ(set_model_option(&m, "standardized", ""), "");
  FitDataReader data(m, 5);
  int k = 0;
  for (std::vector<double> row : simulated(400)) {
    row.push_back(1 + k++ % 2);
    data.add(row);
  }
  const FitOutcome o = outcome_of(m, &data);
  ASSERT_TRUE(o.converged);
  for (const ResultRow& r : o.rows) {
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(r.ci_upper - r.estimate, 1.6448536269514722 * r.se, 1e-9 * r.se);
    EXPECT_NEAR(r.estimate - r.ci_lower, 1.6448536269514722 * r.se, 1e-9 * r.se);
    const bool scaled = r.name.find("equilibrium") != 0 && r.name != "beta_y";
    EXPECT_EQ(std::isfinite(r.std_all), scaled);
  }
  const std::string parameters = parameters_csv(o), estimates = estimates_csv(o);
  EXPECT_EQ(parameters.substr(0, parameters.find('\n')),
            "parameter,group,estimate,se,z,p,ci.lower,ci.upper,std.lv,std.all,se.std,meaning");
  EXPECT_EQ(count(parameters, "\nbeta_y,,"), 1);
  EXPECT_EQ(count(estimates, ",beta_y,"), 8);  // four statements in each group
  EXPECT_EQ(count(parameters, "\nmean_y0_boys,boys,"), 1);
  EXPECT_TRUE(is_parameters_csv(parameters) && !is_parameters_csv(estimates));
  EXPECT_NE(estimates.find("\ny0,~1,,1,mean_y0_girls,"), std::string::npos);
  EXPECT_EQ(estimates.substr(0, estimates.find('\n')),
            "lhs,op,rhs,group,label,estimate,se,z,p,ci.lower,ci.upper,std.lv,std.all,se.std");
}

// The report a person reads: the model in words, the data, the estimator, the measures by name
// (the robust ones with MLR), the parameters grouped as a paper groups them (intercepts and
// residual variances with covariates), the standardized column where asked; under 100 columns.
TEST(FitOutcome, TheReportIsForAPerson) {
  const struct {
    std::vector<std::pair<const char*, const char*>> options;
    std::vector<std::string> lines;
  } cases[] = {
      {{},
       {"The univariate model of y at 5 occasions", "  residual variances equal over time",
        "Estimator: ML (maximum likelihood), missing values by full information",
        "Means of the initial levels and slopes", "Change and couplings",
        "What the estimates say about change"}},
      {{{"covariates", "age"},
        {"columns", "y1 y2 y3 y4 y5 age"},
        {"standardized", ""},
        {"ci", "0.9"},
        {"residuals", "free"}},
       {"  covariates age, predicting every initial level and slope",
        "  residual variances free at each occasion",
        "Intercepts of the initial levels and slopes (their means where the covariates are 0)",
        "Effects of the covariates"}},
      {{{"estimator", "mlr"}, {"times", "0 1 2 4 5"}},
       {"The univariate model of y at 5 occasions (times 0 1 2 4 5)",
        "Estimator: MLR (robust maximum likelihood), missing values by full information"}},
      {{{"indicators", "2"}},
       {"  2 indicators a level, loadings and intercepts equal over time",
        "Loadings and intercepts of the indicators"}},
  };
  for (const auto& c : cases) {
    Model m;
    for (const auto& [name, value] : c.options) ASSERT_EQ(set_model_option(&m, name, value), "");
    SCOPED_TRACE(describe(m));
    FitDataReader data(m, 5);
    std::uint32_t state = 3;
    std::vector<std::vector<double>> rows;
    for (std::vector<double> row : simulated(300)) {
      state = state * 1664525u + 1013904223u;
      if (!m.covariates.empty()) row.push_back(30 + (state >> 24) / 16.0);
      if (m.indicators == 2) {  // a second indicator of each level beside the first
        std::vector<double> both;
        for (double v : row) {
          state = state * 1664525u + 1013904223u;
          both.insert(both.end(), {v, 2 + 0.8 * v + (state >> 24) / 256.0});
        }
        row = both;
      }
      data.add(row);
      rows.push_back(row);
    }
    // The cases again, for robust ML's second pass.
    FitOptions options;
    options.cases = [&](const std::function<void(const std::vector<double>&)>& each) {
      for (const std::vector<double>& row : rows) each(row);
    };
    const FitOutcome o = outcome_of(m, &data, options);
    ASSERT_TRUE(o.converged);
    const std::string report = fit_report(o, m, 5, "d.dat");
    for (const std::string& line : c.lines)
      EXPECT_TRUE(has_line(report, line)) << line << "\n" << report;
    for (const std::string& line : lines(report)) EXPECT_LT(line.size(), 100u) << line;
    EXPECT_EQ(report.find("Std.all") != std::string::npos, m.standardized);
    EXPECT_EQ(report.find(m.ci_level == 0.9 ? "90% interval" : "95% interval") != std::string::npos,
              true);
    EXPECT_EQ(report.find("Scaled chi-square (Yuan-Bentler)") != std::string::npos,
              m.estimator == Estimator::MLR);
  }
  // Two variables, coupled, with groups: the couplings and the groups in words.
  const Model two = with_options({{"coupling", "y-to-x"},
                                  {"change-coupling", "x-to-y"},
                                  {"groups", "sex"},
                                  {"group-codes", "1=girls 2=boys"},
                                  {"columns", "y1 y2 y3 x1 x2 x3 sex"},
                                  {"equal", "change"},
                                  {"indicators", "1"}},
                                 ModelKind::Bivariate);
  const std::string words = model_in_words(two, 3);
  for (const char* line : {"The bivariate model of y and x at 3 occasions",
                           "  coupling (a level to the other's change): from y to x; "
                           "change-to-change coupling: from x "
                           "to y",
                           "  groups by sex: girls (1), boys (2); held equal: change"})
    EXPECT_TRUE(has_line(words, line)) << line << "\n" << words;
  const Model other =
      with_options({{"coupling", "x-to-y"}, {"y-change", "proportional"}, {"x-change", "constant"}},
                   ModelKind::Bivariate);
  for (const char* line : {"  y: proportional change only", "  x: constant change only (a slope)",
                           "  coupling (a level to the other's change): from x to y; "
                           "change-to-change coupling: none"})
    EXPECT_TRUE(has_line(model_in_words(other, 4), line)) << line << "\n"
                                                          << model_in_words(other, 4);
  Model weak = with_options({{"indicators", "2"}, {"invariance", "weak"}, {"change", "none"}});
  EXPECT_TRUE(has_line(model_in_words(weak, 3), "  2 indicators a level, loadings equal over time"))
      << model_in_words(weak, 3);
  EXPECT_TRUE(has_line(model_in_words(weak, 3), "  y: no change"));
}

// Data measured in small units: their variances and covariances are below 0.001, and the report
// shows them in their own digits rather than as 0.000 (estimate, SE, z and bounds alike), still
// under 100 columns.
TEST(FitOutcome, TheReportShowsSmallNumbers) {
  const Model uni;
  FitDataReader data(uni, 5);
  for (std::vector<double> row : simulated(300)) {
    for (double& v : row) v /= 100;
    data.add(row);
  }
  const FitOutcome o = outcome_of(uni, &data);
  ASSERT_TRUE(o.converged);
  const std::string report = fit_report(o, uni, 5, "d.dat");
  std::size_t small = 0;
  bool table = false;
  for (const std::string& line : lines(report)) {
    EXPECT_LT(line.size(), 100u) << line;
    table = table || line.find("  Parameters") == 0;
    if (!table) continue;
    for (std::string_view cell : split(line, " ")) {
      EXPECT_TRUE(cell != "0.000" && cell != "-0.000") << line << "\n" << report;
      small += cell.find("0.000") == 0 || cell.find("e-0") != std::string::npos;
    }
  }
  EXPECT_GT(small, 5u) << report;
}

// A comparison's fit gives exactly what a whole fit gives of what the comparison shows and
// tests (the log-likelihood, the measures, robust ML's scaling, the estimates, the warnings),
// with the unrestricted model found once for all or by itself; nothing else.
TEST(FitOutcome, ComparingKeepsWhatTheTableShows) {
  const struct {
    std::vector<std::pair<const char*, const char*>> options;
    bool missing;  // every seventh value missing
  } cases[] = {
      {{}, false},
      {{{"estimator", "mlr"}}, true},
      {{{"standardized", ""}, {"residuals", "free"}}, true},
  };
  for (const auto& c : cases) {
    Model m;
    for (const auto& [name, value] : c.options) ASSERT_EQ(set_model_option(&m, name, value), "");
    SCOPED_TRACE(describe(m));
    FitDataReader data(m, 5);
    std::vector<std::vector<double>> rows = simulated(300);
    for (std::size_t k = 0; c.missing && k < rows.size(); ++k) rows[k][k % 5] = NAN;
    for (const std::vector<double>& row : rows) data.add(row);
    const FitProblem problem(m, 5, data.finish());
    FitOptions whole;
    whole.figure = whole.diagram = true;
    whole.cases = [&](const std::function<void(const std::vector<double>&)>& each) {
      for (const std::vector<double>& row : rows) each(row);
    };
    FitOptions alone = whole, shared = whole;
    alone.comparing = shared.comparing = true;
    shared.saturated =
        std::make_shared<const std::vector<Saturated>>(saturated_models(*problem.data));
    const FitOutcome full = fit_outcome(m, problem, whole);
    ASSERT_TRUE(full.converged && full.measures);
    EXPECT_FALSE(full.statements.empty() || full.svg.empty() || full.diagram.empty());
    for (const FitOptions& options : {alone, shared}) {
      const FitOutcome o = fit_outcome(m, problem, options);
      EXPECT_EQ(o.converged, full.converged);
      EXPECT_EQ(o.log_likelihood, full.log_likelihood);
      ASSERT_TRUE(o.measures);
      // Equal, or both empty (NaN).
      auto same = [](const std::vector<std::pair<std::string, double>>& a,
                     const std::vector<std::pair<std::string, double>>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
          EXPECT_TRUE(a[k].second == b[k].second ||
                      (std::isnan(a[k].second) && std::isnan(b[k].second)))
              << a[k].first;
      };
      same(o.measures->named(), full.measures->named());
      same(o.robust_measures, full.robust_measures);
      EXPECT_EQ(o.robust_measures.empty(), m.estimator != Estimator::MLR);
      EXPECT_EQ(o.warnings, full.warnings);
      // The free values with their standard errors; no derived numbers, nor anything drawn.
      ASSERT_EQ(o.rows.size(), o.free);
      for (std::size_t k = 0; k < o.free; ++k) {
        EXPECT_EQ(o.rows[k].estimate, full.rows[k].estimate);
        EXPECT_EQ(o.rows[k].se, full.rows[k].se);
      }
      EXPECT_GT(full.rows.size(), o.free);
      EXPECT_TRUE(o.statements.empty() && o.svg.empty() && o.diagram.empty());
    }
  }
}

// An unrestricted model found less likely than the model, which its maximum can't be, is nothing
// to measure the model against: its search failed.
TEST(FitOutcome, AnUnrestrictedModelBelowTheModelMeasuresNothing) {
  const Model uni;
  FitDataReader data(uni, 5);
  simulate(&data, 300);
  const FitProblem problem(uni, 5, data.finish());
  FitResult r = fit(problem, starting_values(problem));
  ASSERT_TRUE(r.converged);
  std::vector<std::string> why;
  EXPECT_FALSE(std::isnan(fit_measures(problem, r, &why).chisq));
  EXPECT_TRUE(why.empty());
  r.log_likelihood += 50;
  const FitMeasures measures = fit_measures(problem, r, &why);
  EXPECT_TRUE(std::isnan(measures.chisq) && std::isnan(measures.cfi));
  ASSERT_EQ(why.size(), 1u);
  EXPECT_NE(why[0].find("was found less likely than the model"), std::string::npos) << why[0];
}

// Latent variables whose covariances are not positive definite (a correlation of the initial
// level and slope beyond 1) are warned of, as lavaan warns, in the group they are in.
TEST(FitOutcome, InadmissibleLatentCovariancesAreWarned) {
  for (const Model& m :
       {Model(), with_options({{"groups", "sex"}, {"group-codes", "1=girls 2=boys"}})}) {
    const FitProblem problem = problem_of(m, 5, {});
    const std::vector<double> typical = typical_values(problem.groups.front());
    std::vector<double> values;
    for (std::size_t k : problem.local) values.push_back(typical[k]);
    EXPECT_EQ(estimate_warnings(m, problem, values), std::vector<std::string>());
    const std::string suffix = m.groups.empty() ? "" : "_boys";
    const double var_y0 = value(m, problem, &values, "var_y0" + suffix),
                 var_sy = value(m, problem, &values, "var_sy" + suffix);
    value(m, problem, &values, "cov_y0_sy" + suffix) = 1.017 * std::sqrt(var_y0 * var_sy);
    const std::vector<std::string> warnings = estimate_warnings(m, problem, values);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find("the covariance matrix of the latent variables is not positive "
                               "definite" +
                               std::string(m.groups.empty() ? ": some" : " in the group boys:")),
              0u)
        << warnings[0];
    // A variance below 0 is said instead, as lavaan says it.
    value(m, problem, &values, "var_sy" + suffix) = -0.1;
    EXPECT_EQ(estimate_warnings(m, problem, values).size(), 1u);
  }
}

}  // namespace
}  // namespace ldsgen::testing
