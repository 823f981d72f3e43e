#include "fit_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>

#include "fit_outcome.h"
#include "fit_run.h"
#include "model_options.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// Cases of one variable at 5 occasions (levels from 10 give or take 2, slopes 2 give or take a
// half, proportional change -0.2, each value give or take a half), in two groups by turns, the
// same way every time.
FitProblem grouped_problem(const Model& m) {
  std::uint32_t state = 7;
  auto r = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) / 16777216.0 - 0.5;
  };
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 400; ++i) {
    double level = 10 + 4 * r();
    const double slope = 2 + r();
    std::vector<double> row;
    for (int j = 0; j < 5; ++j) {
      row.push_back(level + r());
      level += slope - 0.2 * level;
    }
    row.push_back(1 + i % 2);
    rows.push_back(row);
  }
  return problem_of(m, 5, rows);
}

Model grouped() {
  return with_options({{"columns", "y1 y2 y3 y4 y5 sex"},
                       {"groups", "sex"},
                       {"group-codes", "1=girls 2=boys"},
                       {"equal", "beta-y"}});
}

FitOptions drawn() {
  FitOptions o;
  o.diagram = true;
  return o;
}

// Stars at p < .05, .01 and .001 of the two-sided z test; a value without a standard error has
// none, a value that rounds to zero no sign, and no value is no text.
TEST(FitDiagram, StarsSayHowSignificant) {
  const struct {
    double value, se;
    const char* text;
  } cases[] = {
      {0.5, 0.1, "0.500***"},   {-0.33, 0.1, "-0.330***"},  // z 3.3: p .00097
      {0.32, 0.1, "0.320**"},                               // p .0014
      {0.26, 0.1, "0.260**"},   {0.25, 0.1, "0.250*"},      // p .0093 and .0124
      {-1.97, 1, "-1.970*"},    {1.95, 1, "1.950"},         // p .0488 and .0512
      {12.3456, NAN, "12.346"}, {1, 0, "1.000"},           {-0.0004, 0.1, "0.000"}, {NAN, 0.1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(starred(c.value, c.se), c.text) << c.value;
}

// The fit's diagram: each group's drawing under its name, every free path with its statement's
// estimate and stars, a value held equal across the groups the same on each of its paths, no
// Mplus label, and what the values are under it all.
TEST(FitDiagram, DrawsEachGroupsEstimates) {
  const Model m = grouped();
  const FitProblem problem = grouped_problem(m);
  const FitOutcome o = fit_outcome(m, problem, drawn());
  ASSERT_TRUE(o.converged);
  const std::string& svg = o.diagram;
  EXPECT_LT(svg.find(">Group girls (1)</text>"), svg.find(">Group boys (2)</text>"));
  std::string beta;
  for (const StatementRow& row : o.statements)
    if (row.label == "beta_y") beta = ">" + starred(row.estimate, row.se) + "</text>";
  EXPECT_EQ(count(svg, beta), 8) << beta;  // four paths in each group
  // In each group four changes, five residual variances, the initial level's and slope's means,
  // variances and covariance.
  EXPECT_EQ(count(svg, "class=\"label estimate\""), 2 * 14);
  EXPECT_EQ(count(svg, "class=\"label free\""), 0);
  EXPECT_FALSE(std::regex_search(svg, std::regex("class=\"label[^>]*>[^<]*\\(")));
  EXPECT_NE(svg.find(">Estimates of the ML fit; * p &lt; .05, ** p &lt; .01, *** p &lt; .001 "
                     "(two-sided z tests); fixed values as fixed.</text>"),
            std::string::npos);
  // The page takes it with the rest.
  FitRun run;
  run.status = FitRun::kFitted;
  run.outcome = o;
  EXPECT_NE(fit_json(run).find("\"diagram\":\"<?xml"), std::string::npos);
}

// With --standardized the values are std.all and its standard error's stars; the estimator is
// named.
TEST(FitDiagram, SaysWhatTheValuesAre) {
  Model m;
  ASSERT_EQ(set_model_option(&m, "estimator", "mlr"), "");
  StatementRow beta{"dy1", "~", "ly1", "", "beta_y", -0.2, 0.01, 0};
  beta.std_all = -0.61;
  beta.se_std = 0.3;
  const std::vector<DiagramValues> values = diagram_values(m, {beta}, true);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].title, "");
  EXPECT_EQ(values[0].by_statement.at("dy1 ~ ly1"), "-0.610*");
  EXPECT_EQ(diagram_values(m, {beta}, false)[0].by_statement.at("dy1 ~ ly1"), "-0.200***");
  const std::string svg = fit_diagram(m, 3, {beta}, true);
  EXPECT_NE(svg.find(">-0.610*</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Standardized estimates (std.all) of the MLR fit; "), std::string::npos);
}

// A fit that did not converge, or data that were refused, draw nothing: estimates short of the
// maximum would be taken for the fit's.
TEST(FitDiagram, NoneWithoutConvergence) {
  const Model m = grouped();
  FitOptions few = drawn();
  few.search.max_iterations = 3;
  const FitOutcome stopped = fit_outcome(m, grouped_problem(m), few);
  EXPECT_FALSE(stopped.converged);
  EXPECT_EQ(stopped.diagram, "");
  const FitOutcome refused = fit_outcome(m, problem_of(m, 5, {}), drawn());
  EXPECT_NE(refused.refused, "");
  EXPECT_EQ(refused.diagram, "");
}

}  // namespace
}  // namespace ldsgen::testing
