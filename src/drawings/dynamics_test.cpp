#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "dynamics_figure.h"
#include "numbers.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

Estimates typed(std::initializer_list<std::pair<const char*, const char*>> values) {
  Estimates e;
  for (const auto& [key, value] : values) EXPECT_EQ(set_estimate(&e, key, value), "") << key;
  return e;
}

// Without proportional change the levels are straight lines, and their variance grows as the
// slope's variance times the squared distance from the start.
TEST(Dynamics, WithoutProportionalChangeTheLevelsAreStraightLines) {
  const Estimates e = typed({{"mean-y0", "10"},
                             {"mean-sy", "1.5"},
                             {"var-y0", "4"},
                             {"var-sy", "0.25"},
                             {"cov-y0-sy", "0.3"}});
  const Trajectory t = trajectory(with_options({{"change", "constant"}}), e, 6);
  ASSERT_EQ(t.mean[0].size(), 6u);
  ASSERT_EQ(t.sd[0].size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(t.mean[0][i], 10 + 1.5 * i);
    EXPECT_NEAR(t.sd[0][i], std::sqrt(4 + 0.25 * i * i + 2 * 0.3 * i), 1e-12);
  }
}

// With proportional change the mean goes to the equilibrium -slope/beta geometrically.
TEST(Dynamics, ProportionalChangeApproachesItsEquilibrium) {
  const Estimates e = typed({{"mean-y0", "4"}, {"mean-sy", "2"}, {"beta-y", "-0.2"}});
  const Trajectory t = trajectory(Model(), e, 30);
  for (int i = 0; i < 30; ++i)
    EXPECT_NEAR(t.mean[0][i], 10 + (4 - 10) * std::pow(0.8, i), 1e-9) << i;
  EXPECT_TRUE(t.sd[0].empty());  // no variances: no band
}

// Two variables that are not coupled change each as on its own; coupled, they settle where the
// expected change of both is 0.
TEST(Dynamics, TwoVariables) {
  const Model none = with_options({{"coupling", "none"}}, ModelKind::Bivariate);
  Estimates e = typed({{"mean-y0", "4"},
                       {"mean-sy", "2"},
                       {"beta-y", "-0.2"},
                       {"mean-x0", "1"},
                       {"mean-sx", "3"},
                       {"beta-x", "-0.5"}});
  const Trajectory apart = trajectory(none, e, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(apart.mean[0][i], 10 - 6 * std::pow(0.8, i), 1e-9);
    EXPECT_NEAR(apart.mean[1][i], 6 - 5 * std::pow(0.5, i), 1e-9);
  }
  const Model both(ModelKind::Bivariate);
  EXPECT_EQ(set_estimate(&e, "coupling-x-to-y", "0.1"), "");
  EXPECT_EQ(set_estimate(&e, "coupling-y-to-x", "0.05"), "");
  const Trajectory coupled = trajectory(both, e, 400);
  // 0 = 2 - 0.2 y + 0.1 x and 0 = 3 - 0.5 x + 0.05 y
  const double y = (2 + 0.1 * 6) / (0.2 - 0.1 * 0.1), x = (3 + 0.05 * y) / 0.5;
  EXPECT_NEAR(coupled.mean[0].back(), y, 1e-9);
  EXPECT_NEAR(coupled.mean[1].back(), x, 1e-9);
  EXPECT_NE(regime(both, e).find("(y 13.7, x 7.37)"), std::string::npos) << regime(both, e);
  EXPECT_NEAR(y, 13.684, 1e-3);
  EXPECT_NEAR(x, 7.368, 1e-3);
  // The numbers the words rest on, and a fit's standard errors beside them.
  const Settling s = settling(both, e);
  EXPECT_NEAR(s.equilibrium[0], y, 1e-9);
  EXPECT_NEAR(s.eigenvalue[0] + s.eigenvalue[1], -0.7, 1e-12);
  EXPECT_NEAR(s.eigenvalue[0] * s.eigenvalue[1], 0.1 - 0.005, 1e-12);
  EXPECT_GT(s.eigenvalue[0], s.eigenvalue[1]);
  e.equilibrium_se = {0.41, 0.2};
  e.eigenvalue_se = {0.03, 0.02};
  const std::string words = regime(both, e);
  EXPECT_NE(words.find("(y 13.7, SE 0.41; x 7.37, SE 0.2)"), std::string::npos) << words;
  EXPECT_NE(words.find("eigenvalues -0.184 (SE 0.03) and -0.516 (SE 0.02)"), std::string::npos)
      << words;
  Estimates one = typed({{"mean-sy", "2"}, {"beta-y", "-0.2"}});
  one.equilibrium_se[0] = 0.5;
  EXPECT_NE(regime(Model(), one).find("equilibrium at 10, SE 0.5 ("), std::string::npos);
  // With the changes coupled, the size the words give, that of the larger transition.
  const Settling coupled_changes =
      settling(with_options({{"change-coupling", "y-to-x"}}, ModelKind::Bivariate), e);
  EXPECT_TRUE(coupled_changes.transition);
  EXPECT_GT(coupled_changes.eigenvalue[0], 0);
  EXPECT_TRUE(std::isnan(coupled_changes.eigenvalue[1]));
}

// Where a number's 95% interval holds the boundary between settling and moving away, the words
// say that the data cannot tell, not what the point estimate says.
TEST(Dynamics, WhatTheDataCannotTellIsSaid) {
  const Model uni, bi(ModelKind::Bivariate);
  const Model changes = with_options({{"change-coupling", "both"}}, ModelKind::Bivariate);
  using Values = std::vector<std::pair<const char*, const char*>>;
  const Values couplings = {{"mean-sy", "2"},           {"beta-y", "-0.2"},
                            {"mean-sx", "3"},           {"beta-x", "-0.5"},
                            {"coupling-x-to-y", "0.1"}, {"coupling-y-to-x", "0.05"}};
  Values spiral = couplings;
  spiral[4].second = "-0.5";
  spiral[5].second = "0.5";
  Values changing = couplings;
  changing.insert(changing.end(),
                  {{"change-coupling-y-to-x", "0.3"}, {"change-coupling-x-to-y", "-0.4"}});
  const struct {
    const Model& model;
    Values values;
    std::array<double, 2> se;
    const char* says;
  } cases[] = {
      {uni,
       {{"mean-sy", "2"}, {"beta-y", "0.023"}},
       {0.017, 0},
       "(minus the slope's mean over the proportional change): the data cannot tell whether it "
       "moves towards it or away from it (the proportional change's 95% interval holds 0)."},
      {uni, {{"mean-sy", "2"}, {"beta-y", "0.05"}}, {0.017, 0}, "moves away from it steadily."},
      {uni, {{"mean-sy", "2"}, {"beta-y", "-1.95"}}, {0.1, 0}, "95% interval holds -2)."},
      {bi,
       couplings,
       {0.2, 0.02},
       "the data cannot tell whether the levels settle towards the equilibrium (y 13.7, x 7.37) or "
       "move away from it (an eigenvalue's 95% interval holds 0)."},
      {bi, couplings, {0.03, 0.02}, "the levels settle towards the equilibrium"},
      {bi,
       spiral,
       {0.25, 0.1},
       "), and the data cannot tell whether towards it or away from it (the real part's 95% "
       "interval holds 0)."},
      {changes,
       changing,
       {0.5, 0},
       "(SE 0.5): the levels may settle towards the equilibrium (y 13.7, x 7.37) or move away "
       "from it: the data cannot tell."},
      {changes, changing, {0.01, 0}, "(SE 0.01): the levels settle towards the equilibrium"},
  };
  for (const auto& c : cases) {
    Estimates e;
    for (const auto& [key, value] : c.values) EXPECT_EQ(set_estimate(&e, key, value), "");
    e.eigenvalue_se = {c.se[0], c.se[1]};
    const std::string words = regime(c.model, e);
    EXPECT_NE(words.find(c.says), std::string::npos) << words;
  }
}

// A change passes to the other's next change: the levels follow the second-order recursion, and
// the words come from the eigenvalues of the transition of levels and changes together.
TEST(Dynamics, ChangesCoupledToTheOthersNextChange) {
  const Model m = with_options({{"change-coupling", "both"}}, ModelKind::Bivariate);
  const Estimates e = typed({{"mean-y0", "4"},
                             {"mean-sy", "2"},
                             {"beta-y", "-0.2"},
                             {"mean-x0", "1"},
                             {"mean-sx", "3"},
                             {"beta-x", "-0.5"},
                             {"coupling-y-to-x", "0.1"},
                             {"coupling-x-to-y", "0.05"},
                             {"change-coupling-y-to-x", "0.3"},
                             {"change-coupling-x-to-y", "-0.4"}});
  const Trajectory t = trajectory(m, e, 40);
  double y = 4, x = 1, dy = 0, dx = 0;
  for (int i = 0; i < 40; ++i) {
    EXPECT_NEAR(t.mean[0][i], y, 1e-9) << i;
    EXPECT_NEAR(t.mean[1][i], x, 1e-9) << i;
    const double cy = 2 - 0.2 * y + 0.05 * x - 0.4 * dx, cx = 3 - 0.5 * x + 0.1 * y + 0.3 * dy;
    y += cy;
    x += cx;
    dy = cy;
    dx = cx;
  }
  // Where the changes are 0: -0.2 y + 0.05 x = -2, 0.1 y - 0.5 x = -3.
  const std::string words = regime(m, e);
  EXPECT_NE(words.find("eigenvalues of size at most"), std::string::npos) << words;
  EXPECT_NE(words.find("settle towards the equilibrium (y 12.1, x 8.42), oscillating."),
            std::string::npos)
      << words;
  EXPECT_NEAR(t.mean[0].back(), 12.105, 1e-2);
}

TEST(Dynamics, SaysWhereAndHowTheLevelsSettle) {
  const Model uni, bi(ModelKind::Bivariate);
  // Two variables' slope means, proportional changes and couplings (into y, into x).
  using Values = std::vector<std::pair<const char*, const char*>>;
  auto two = [](const char* sy, const char* by, const char* sx, const char* bx, const char* gy,
                const char* gx) {
    return Values{{"mean-sy", sy}, {"beta-y", by},          {"mean-sx", sx},
                  {"beta-x", bx},  {"coupling-x-to-y", gy}, {"coupling-y-to-x", gx}};
  };
  const struct {
    const Model& model;
    std::vector<std::pair<const char*, const char*>> values;
    const char* says;
  } cases[] = {
      {uni,
       {{"mean-sy", "2"}, {"beta-y", "-0.2"}},
       "has its equilibrium at 10 (minus the slope's mean over the proportional change) and moves "
       "towards it steadily."},
      {uni,
       {{"mean-sy", "2"}, {"beta-y", "-1.5"}},
       "at 1.33 (minus the slope's mean over the "
       "proportional change) and moves towards it, "
       "oscillating."},
      {uni,
       {{"mean-sy", "2"}, {"beta-y", "0.1"}},
       "at -20 (minus the slope's mean over the "
       "proportional change) and moves away from it "
       "steadily."},
      {uni, {{"mean-sy", "1"}, {"beta-y", "-2.5"}}, "moves away from it, oscillating."},
      // Proportional change alone has no slope to speak of.
      {with_options({{"change", "proportional"}}),
       {{"beta-y", "-0.2"}},
       "has its equilibrium at 0 (with proportional change alone, the level where it is 0) and "
       "moves towards it steadily."},
      {uni, {{"mean-sy", "1"}, {"beta-y", "-2"}}, "oscillates around it with the same size"},
      {uni, {{"mean-sy", "2"}, {"beta-y", "0"}}, "changes by 2 each occasion: a straight line."},
      {uni, {{"mean-sy", "0"}, {"beta-y", "0"}}, "stays at its initial level."},
      {bi, two("2", "-0.2", "3", "-0.5", "0", "0"),
       "The change matrix B has eigenvalues -0.2 and -0.5, and the transition matrix I + B, from "
       "one occasion to the next, has 0.8 and 0.5: the levels settle towards the equilibrium "
       "(y 10, x 6) steadily."},
      {bi, two("1", "-0.2", "1", "-0.2", "-0.5", "0.5"),
       "complex eigenvalues of size 0.943: the levels spiral towards the equilibrium"},
      {bi, two("1", "0.1", "1", "-0.5", "0", "0"),
       "a saddle: the levels approach the equilibrium (y -10, x 2) along one direction"},
      {bi, two("1", "0.1", "1", "0.2", "0", "0"), "move away from the equilibrium"},
      {bi, two("1", "-2", "1", "-0.5", "0", "0"),
       "has 0.5 and -1: along one direction the levels neither settle nor move away"},
      // A singular change matrix: the other direction still says what the levels do.
      {bi, two("1", "-0.1", "1", "-0.1", "0.1", "0.1"),
       "B has eigenvalues 0 and -0.2, and the transition matrix I + B, from one occasion to the "
       "next, has 1 and 0.8: there is no single equilibrium; along one direction the levels keep "
       "the change they have, and along the other they settle."},
      {bi, two("1", "0.05", "1", "0.1", "0.05", "0.1"),
       "B has eigenvalues 0.15 and 0, and the transition matrix I + B, from one occasion to the "
       "next, has 1.15 and 1: there is no single equilibrium; along one direction the levels keep "
       "the change they have, and along the other they grow without bound."},
      {bi, two("1", "-1.5", "1", "-1.5", "1.5", "1.5"),
       "and along the other they grow without bound, oscillating."},
      {bi, two("1", "-1", "1", "-1", "1", "1"), "and along the other they keep it too."},
      {bi, two("1", "-0.2", "1", "-0.2", "-0.5", "0.5"),
       "B has complex eigenvalues -0.2 \u00b1 0.5i, and the transition matrix I + B, from one "
       "occasion to the next, has complex eigenvalues of size 0.943"},
  };
  for (const auto& c : cases) {
    Estimates e;
    for (const auto& [key, value] : c.values) EXPECT_EQ(set_estimate(&e, key, value), "");
    const std::string words = regime(c.model, e);
    EXPECT_NE(words.find(c.says), std::string::npos) << words;
  }
}

// Estimates that are not positive definite are said to be so, and a level whose implied
// variance is negative gets no band (empty cells), never one of width 0.
TEST(Dynamics, ANegativeImpliedVarianceGetsNoBand) {
  const Model constant = with_options({{"change", "constant"}});
  const Estimates wrong = typed({{"mean-y0", "10"},
                                 {"mean-sy", "1"},
                                 {"var-y0", "1"},
                                 {"var-sy", "-0.4"},
                                 {"cov-y0-sy", "0"}});
  EXPECT_EQ(covariance_warning(constant, wrong),
            "the estimated covariance matrix of the initial levels and slopes is not positive "
            "definite (the slope of y has no variance of its own left): the bands are left out "
            "where an implied variance is negative");
  // var(level at occasion i) = 1 - 0.4 (i - 1)^2: positive at occasions 1 and 2 only.
  const Trajectory t = trajectory(constant, wrong, 4);
  EXPECT_EQ(trajectory_csv(constant, t),
            "occasion,y,y_lower,y_upper\n1,10,9,11\n2,11,10.2254,11.7746\n3,12,,\n4,13,,\n");
  const std::string svg = dynamics_svg(constant, wrong, t);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_NE(svg.find("class=\"band y\""), std::string::npos);
  // Positive definite, or not all known: nothing to say.
  EXPECT_EQ(covariance_warning(constant,
                               typed({{"var-y0", "1"}, {"var-sy", "0.4"}, {"cov-y0-sy", "0.1"}})),
            "");
  EXPECT_EQ(covariance_warning(constant, typed({{"var-y0", "1"}, {"var-sy", "-0.4"}})), "");
  EXPECT_NE(
      covariance_warning(constant, typed({{"var-y0", "1"}, {"var-sy", "1"}, {"cov-y0-sy", "1"}})),
      "");
}

// Levels near 1e7 that change by little: their axis's ticks, counted as multiples of a step of
// 0.2, once fell back on themselves by rounding and were added until memory ran out.
TEST(Dynamics, AnAxisFarFromZeroEnds) {
  const Model constant = with_options({{"change", "constant"}});
  for (const char* start : {"10000030.254044158", "10000000", "10000030.2", "123456789.01"}) {
    SCOPED_TRACE(start);
    const Estimates e = typed({{"mean-y0", start}, {"mean-sy", "0.5"}});
    const std::string svg = dynamics_svg(constant, e, trajectory(constant, e, 4));
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_LT(svg.size(), 100000u);
  }
}

TEST(Dynamics, TheTableHasTheStemsAndSixSignificantDigits) {
  const Model m = with_options({{"y-name", "anx"}, {"x-name", "dep"}}, ModelKind::Bivariate);
  Estimates e = typed({{"mean-y0", "10"},
                       {"mean-sy", "1"},
                       {"beta-y", "-0.1"},
                       {"mean-x0", "1"},
                       {"mean-sx", "0.3"},
                       {"beta-x", "-0.3"},
                       {"coupling-x-to-y", "0.2"},
                       {"coupling-y-to-x", "0.05"}});
  const std::string csv = trajectory_csv(m, trajectory(m, e, 3));
  EXPECT_EQ(csv,
            "occasion,anx,anx_lower,anx_upper,dep,dep_lower,dep_upper\n"
            "1,10,,,1,,\n"
            "2,10.2,,,1.5,,\n"
            "3,10.48,,,1.86,,\n");
  EXPECT_EQ(significant(1.0 / 3), "0.333333");
  // A level or band past what a number holds is an empty cell, as one not known is: the table
  // holds only numbers.
  Trajectory far;
  far.mean[0] = {1, 1e308, HUGE_VAL};
  far.sd[0] = {1, 1e308, 1};
  EXPECT_EQ(trajectory_csv(Model(), far),
            "occasion,y,y_lower,y_upper\n1,1,0,2\n2,1e+308,0,\n3,,,\n");
}

// The hand-made format writes what printf's %.6g writes, for every power of ten in range and
// numbers on either side of one.
TEST(Dynamics, SignificantDigitsAsPrintfWritesThem) {
  std::vector<double> values = {0.0,         1.0,          -1.0,   0.1,     123456.0, 1234567.0,
                                0.000123456, 0.0000123456, 1e-300, -2.5e12, 99.99999, 999999.4,
                                3.14159265,  -0.2,         10.48,  1e6,     100000.0};
  for (int e = -40; e <= 40; ++e)
    for (double m : {1.0, 9.999994, 9.999996, 1.000004, 4.2})
      values.push_back(m * std::pow(10.0, e));
  for (double v : values) {
    char want[40];
    std::snprintf(want, sizeof want, "%.6g", v);
    EXPECT_EQ(significant(v), want) << v;
  }
}

// Starting values of the proportional changes and couplings fill their values; the residuals'
// labels give none.
TEST(Dynamics, StartingValuesGiveValues) {
  const Model m = with_options({{"start", "1=-0.2"}, {"start", "3=0.1"}, {"start", "5=0.5"}},
                               ModelKind::Bivariate);
  EXPECT_EQ(starting_estimates(m), (std::vector<std::pair<std::string, std::string>>{
                                       {"beta-y", "-0.2"}, {"coupling-y-to-x", "0.1"}}));
}

TEST(Dynamics, ValuesAreNumbersByTheirKeys) {
  Estimates e;
  EXPECT_EQ(set_estimate(&e, "mean-z0", "1"), "no value 'mean-z0'");
  EXPECT_EQ(set_estimate(&e, "beta-y", "-0.2x"),
            "the value '-0.2x' of beta-y is not a number such as -0.25");
  EXPECT_EQ(set_estimate(&e, "cov-y0-sy", "-1.5E-2"), "");
  EXPECT_EQ(e.cov[kSy][kY0], -0.015);
  const Model m =
      with_options({{"y-change", "proportional"}, {"coupling", "y-to-x"}}, ModelKind::Bivariate);
  EXPECT_EQ(estimate_keys(m),
            (std::vector<std::string>{"mean-y0", "beta-y", "mean-x0", "mean-sx", "beta-x",
                                      "coupling-y-to-x", "var-y0", "var-x0", "var-sx", "cov-x0-sx",
                                      "cov-y0-x0", "cov-y0-sx"}));
  EXPECT_EQ(meanings(m, {"mean-y0", "coupling-y-to-x", "cov-y0-sx"}),
            "the mean of the initial level of y, the coupling from y to x and the covariance of "
            "the initial level of y and the slope of x");
  EXPECT_EQ(missing_estimates(m, typed({{"mean-y0", "1"}, {"beta-y", "0"}})),
            (std::vector<std::string>{"mean-x0", "mean-sx", "beta-x", "coupling-y-to-x"}));
}

// The figure: valid as SVG 1.1 elements go, its title names it, and no label is crossed by a
// line, for both models, explosive values and long counts included.
// Two variables that settle, coupled both ways, with every variance and covariance known.
Estimates calm() {
  return typed({{"mean-y0", "10"},
                {"mean-sy", "1"},
                {"beta-y", "-0.2"},
                {"mean-x0", "5"},
                {"mean-sx", "1"},
                {"beta-x", "-0.3"},
                {"coupling-x-to-y", "0.1"},
                {"coupling-y-to-x", "0.05"},
                {"var-y0", "4"},
                {"var-sy", "1"},
                {"cov-y0-sy", "0.5"},
                {"var-x0", "2"},
                {"var-sx", "0.5"},
                {"cov-x0-sx", "0.2"},
                {"cov-y0-x0", "1"},
                {"cov-y0-sx", "0.1"},
                {"cov-sy-x0", "0.1"},
                {"cov-sy-sx", "0.1"}});
}

// The figure reads near the nullclines: every arrowhead is in proportion to its arrow, points of
// almost no change are dots, the nullclines and the equilibrium are drawn; the bands lie under
// both lines, each line is named where it ends, and the occasions start at the first.
TEST(Dynamics, TheFigureReadsWhereChangeIsSmall) {
  const Model bi(ModelKind::Bivariate);
  const Estimates e = calm();
  const std::string svg = dynamics_svg(bi, e, trajectory(bi, e, 40));
  const std::regex shaft(
      "<path class=\"field\" d=\"M ([-0-9.]+) ([-0-9.]+) L ([-0-9.]+) ([-0-9.]+)\"");
  const std::regex head(
      "<path class=\"field head\" d=\"M ([-0-9.]+) ([-0-9.]+) L ([-0-9.]+) ([-0-9.]+) L "
      "([-0-9.]+) ([-0-9.]+) Z\"");
  std::vector<std::string> shafts, heads;
  for (const std::string& line : lines(svg)) {
    std::smatch m;
    if (std::regex_search(line, m, shaft)) {
      const double length =
          std::hypot(std::stod(m[3]) - std::stod(m[1]), std::stod(m[4]) - std::stod(m[2]));
      shafts.push_back(line);
      // The head that follows is at most about half the shaft (0.35 of the arrow, rounded).
      EXPECT_GT(length, 0.9) << line;
    }
    if (std::regex_search(line, m, head)) {
      heads.push_back(line);
      const double width =
          std::hypot(std::stod(m[5]) - std::stod(m[3]), std::stod(m[6]) - std::stod(m[4]));
      EXPECT_LE(width, 5.5) << line;
    }
  }
  EXPECT_EQ(shafts.size(), heads.size());
  EXPECT_GT(heads.size(), 100u);
  EXPECT_EQ(svg.find("marker-end"), std::string::npos);
  EXPECT_NE(svg.find("class=\"still\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"nullcline x\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"nullcline y\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"equilibrium\""), std::string::npos);
  EXPECT_LT(svg.find("class=\"band x\""), svg.find("class=\"mean y\""));
  EXPECT_NE(svg.find(">y</text>"), std::string::npos);
  EXPECT_NE(svg.find(">x</text>"), std::string::npos);
  EXPECT_NE(
      svg.find("<text class=\"label tick\" x=\"80\" y=\"348\" text-anchor=\"middle\">1</text>"),
      std::string::npos)
      << svg.substr(0, 3000);
  // Lines that end together have their names moved apart.
  const Estimates same = typed({{"mean-y0", "5"},
                                {"mean-sy", "1"},
                                {"beta-y", "-0.2"},
                                {"mean-x0", "5"},
                                {"mean-sx", "1"},
                                {"beta-x", "-0.2"},
                                {"coupling-x-to-y", "0"},
                                {"coupling-y-to-x", "0"}});
  std::vector<Box> names;
  for (const Box& b : boxes(dynamics_svg(bi, same, trajectory(bi, same, 5))))
    if (b.what.find("end-name") != std::string::npos) names.push_back(b);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].bottom <= names[1].top || names[1].bottom <= names[0].top)
      << names[0].what << names[1].what;
}

TEST(Dynamics, NoLabelOfTheFigureIsCrossed) {
  const Model uni, bi(ModelKind::Bivariate);
  const Estimates calm = ldsgen::testing::calm();
  const Estimates wild = [&] {
    Estimates w = calm;
    EXPECT_EQ(set_estimate(&w, "beta-y", "0.9"), "");
    return w;
  }();
  // Levels that start at their equilibrium stay there: a range of nothing but rounding.
  const Estimates still = typed({{"mean-y0", "10"},
                                 {"mean-sy", "2"},
                                 {"beta-y", "-0.2"},
                                 {"mean-x0", "0"},
                                 {"mean-sx", "0"},
                                 {"beta-x", "-0.3"},
                                 {"coupling-x-to-y", "0"},
                                 {"coupling-y-to-x", "0"}});
  const std::regex path("<path class=\"[a-z -]+\" d=\"([^\"]+)\"");
  for (const Model* m : {&uni, &bi}) {
    for (const Estimates* e : {&calm, &wild, &still}) {
      for (int n : {2, 5, 40, 5000}) {
        SCOPED_TRACE(std::to_string(n));
        const std::string svg = dynamics_svg(*m, *e, trajectory(*m, *e, n));
        EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
        EXPECT_NE(svg.find("<title>Expected change of "), std::string::npos);
        EXPECT_EQ(svg.find("nan"), std::string::npos);
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        std::vector<Box> labels;
        for (const Box& b : boxes(svg))
          if (b.what.find("class=\"label") != std::string::npos) labels.push_back(b);
        EXPECT_GT(labels.size(), 6u);
        for (const std::string& line : lines(svg)) {
          std::smatch d;
          if (!std::regex_search(line, d, path)) continue;
          for (const Segment& s : segments(d[1]))
            for (const Box& b : labels) EXPECT_FALSE(meets(s, b)) << b.what << "\n" << line;
        }
      }
    }
  }
}

// Groups: a set of columns each, named by the group; one plot with each group's lines in a
// colour of its own, named at their ends apart from each other, and each group's words.
TEST(Dynamics, EachGroupHasItsColumnsAndLines) {
  const Model bi(ModelKind::Bivariate);
  const Estimates girls = calm();
  Estimates boys = calm(), same = calm();
  EXPECT_EQ(set_estimate(&boys, "beta-y", "-0.5"), "");
  const Trajectory tg = trajectory(bi, girls, 4), tb = trajectory(bi, boys, 4),
                   ts = trajectory(bi, same, 4);
  const std::string csv = trajectory_csv(bi, {{"girls", &tg}, {"boys", &tb}});
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "occasion,y_girls,y_girls_lower,y_girls_upper,x_girls,x_girls_lower,x_girls_upper,"
            "y_boys,y_boys_lower,y_boys_upper,x_boys,x_boys_lower,x_boys_upper");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
  // Three groups, two of them alike: six lines whose names must not overlap.
  const std::string svg =
      dynamics_svg(bi, {{"girls", &girls, &tg}, {"boys", &boys, &tb}, {"others", &same, &ts}});
  EXPECT_EQ(count(svg, "<path class=\"mean "), 6);
  EXPECT_EQ(count(svg, "class=\"label end-name\""), 6);
  for (const char* text :
       {">y girls<", ">x boys<", ">girls: the blue lines<", ">boys: the brown lines<",
        "Expected change of y and x in girls, boys and others over 4 occasions"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  std::vector<Box> names;
  for (const Box& b : boxes(svg))
    if (b.what.find("end-name") != std::string::npos) names.push_back(b);
  // As an output's groups come, named in lower case: one variable, no variances, no bands.
  const Model uni;
  const GroupsDrawn drawn =
      draw_groups(uni,
                  {{"GIRLS", typed({{"mean-y0", "10"}, {"mean-sy", "1"}, {"beta-y", "-0.2"}}), {}},
                   {"BOYS", typed({{"mean-y0", "12"}, {"mean-sy", "1"}, {"beta-y", "-0.1"}}), {}}},
                  3, true);
  EXPECT_EQ(drawn.csv.substr(0, drawn.csv.find('\n')),
            "occasion,y_girls,y_girls_lower,y_girls_upper,y_boys,y_boys_lower,y_boys_upper");
  for (const char* text : {">Lines: the expected level of y<", ">No bands: the variances",
                           ">boys: The expected level of y"})
    EXPECT_NE(drawn.svg.find(text), std::string::npos) << text;
  EXPECT_EQ(draw_groups(uni, {{"A", typed({{"mean-y0", "1"}}), {}}}, 2, false).svg, "");
  // A group whose levels grow past what is drawn: the figure stops there and says so.
  const std::string wild =
      draw_groups(uni, {{"A", typed({{"mean-y0", "1"}, {"beta-y", "3"}}), {}}}, 40, true).svg;
  EXPECT_NE(wild.find("are not drawn: the levels grow past 10^12"), std::string::npos);
  for (std::size_t a = 0; a < names.size(); ++a)
    for (std::size_t b = a + 1; b < names.size(); ++b)
      EXPECT_FALSE(names[a].bottom > names[b].top && names[b].bottom > names[a].top)
          << names[a].what << " " << names[b].what;
}

}  // namespace
}  // namespace ldsgen::testing
