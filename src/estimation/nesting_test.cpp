#include "nesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model_options.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

Model model_of(ModelKind kind, const Options& options) {
  Model m(kind);
  EXPECT_EQ(set_model_options(&m, options), "");
  return m;
}

struct NestingCase {
  ModelKind kind;
  Options restricted, general;
  bool nested;
};

// Nesting is read from the paths: a change kind without a slope or a proportional change is the
// one with them fixed at zero, one coupling is both with the other at zero, values equal over
// the occasions or the groups are values free in each held equal; names play no part, and two
// models neither of which fixes the other's values are not nested.
TEST(Nesting, IsDecidedFromThePaths) {
  const ModelKind uni = ModelKind::Univariate, bi = ModelKind::Bivariate;
  const std::vector<NestingCase> cases = {
      {uni, {{"change", "none"}}, {{"change", "constant"}}, true},
      {uni, {{"change", "none"}}, {{"change", "proportional"}}, true},
      {uni, {{"change", "none"}}, {{"change", "dual"}}, true},
      {uni, {{"change", "constant"}}, {{"change", "dual"}}, true},
      {uni, {{"change", "proportional"}}, {{"change", "dual"}}, true},
      {uni, {{"change", "constant"}}, {{"change", "proportional"}}, false},
      {uni, {{"change", "proportional"}}, {{"change", "constant"}}, false},
      {uni, {{"change", "dual"}}, {{"change", "none"}}, false},
      {uni, {{"change", "dual"}}, {{"change", "dual"}}, false},
      {uni, {{"residuals", "equal"}}, {{"residuals", "free"}}, true},
      {uni, {{"residuals", "free"}}, {{"residuals", "equal"}}, false},
      {uni, {{"residuals", "free"}, {"change", "constant"}}, {{"residuals", "equal"}}, false},
      {uni, {{"indicators", "2"}}, {{"indicators", "2"}, {"invariance", "weak"}}, true},
      {uni, {{"y-name", "anx"}, {"change", "none"}}, {{"change", "dual"}}, true},
      {bi, {{"coupling", "none"}}, {{"coupling", "y-to-x"}}, true},
      {bi, {{"coupling", "y-to-x"}}, {{"coupling", "both"}}, true},
      {bi, {{"coupling", "none"}}, {{"coupling", "both"}}, true},
      {bi, {{"coupling", "y-to-x"}}, {{"coupling", "x-to-y"}}, false},
      {bi, {{"coupling", "both"}}, {{"coupling", "none"}}, false},
      {bi, {{"change-coupling", "none"}}, {{"change-coupling", "y-to-x"}}, true},
      {bi, {{"y-change", "none"}, {"coupling", "none"}}, {{"coupling", "none"}}, true},
      {bi, {{"y-change", "constant"}}, {{"x-change", "constant"}}, false},
      {uni,
       {{"groups", "g"}, {"group-codes", "1 2"}, {"equal", "all"}},
       {{"groups", "g"}, {"group-codes", "1 2"}},
       true},
      {uni,
       {{"groups", "g"}, {"group-codes", "1 2"}, {"equal", "all"}},
       {{"groups", "g"}, {"group-codes", "1 2"}, {"equal", "change"}},
       true},
      {uni,
       {{"groups", "g"}, {"group-codes", "1 2"}, {"equal", "change"}},
       {{"groups", "g"}, {"group-codes", "1 2"}, {"equal", "all"}},
       false},
      {uni, {{"change", "none"}}, {{"groups", "g"}, {"group-codes", "1 2"}}, false},
  };
  for (const NestingCase& c : cases) {
    const Model r = model_of(c.kind, c.restricted), g = model_of(c.kind, c.general);
    SCOPED_TRACE(describe(r) + " in " + describe(g));
    EXPECT_EQ(nested(FitProblem(r, 4, nullptr), FitProblem(g, 4, nullptr)), c.nested);
  }
}

// The tests against values lavaan's anova() gives: the plain difference, and the scaled one of
// the note's example (-2 log-likelihoods 5212 and 5166, scaling factors 1.450 and 1.546 over
// 39 and 47 parameters of 44 moments), a general model of no degrees of freedom scaled by 1,
// and a negative scaling factor, which leaves no test.
TEST(Nesting, DifferenceTests) {
  const DifferenceTest plain = likelihood_ratio(20.5, 6, 12.25, 4);
  EXPECT_DOUBLE_EQ(plain.chisq, 8.25);
  EXPECT_DOUBLE_EQ(plain.df, 2);
  EXPECT_NEAR(plain.pvalue, std::exp(-8.25 / 2), 1e-12);  // chi-square of 2 df
  EXPECT_TRUE(std::isnan(plain.scaling));

  // T = 2 (L1 - L0) = 46 of 8 df: cd = (d0 c0 - d1 c1) / 8 with d0 - d1 = 8.
  const DifferenceTest sb = scaled_difference(46 + 10, 13, 1.450, 10, 5, 1.546);
  EXPECT_NEAR(sb.scaling, (13 * 1.450 - 5 * 1.546) / 8, 1e-12);
  EXPECT_NEAR(sb.chisq, 46 / sb.scaling, 1e-12);
  EXPECT_DOUBLE_EQ(sb.df, 8);
  EXPECT_GT(sb.pvalue, 0);
  EXPECT_LT(sb.pvalue, 1e-3);

  const DifferenceTest saturated = scaled_difference(9, 3, 1.2, 0, 0, NAN);
  EXPECT_NEAR(saturated.scaling, 1.2, 1e-12);
  EXPECT_NEAR(saturated.chisq, 7.5, 1e-12);

  const DifferenceTest negative = scaled_difference(30, 6, 0.5, 10, 5, 1.9);
  EXPECT_TRUE(negative.negative);
  EXPECT_TRUE(std::isnan(negative.chisq));
  EXPECT_TRUE(std::isnan(negative.pvalue));
  EXPECT_TRUE(std::isnan(negative.scaling));
}

TEST(Nesting, Weights) {
  struct Case {
    std::vector<double> criteria, weights;
  };
  const double e = std::exp(-1.0);
  const std::vector<Case> cases = {
      {{100, 102}, {1 / (1 + e), e / (1 + e)}},
      {{7, 7, 7, 7}, {0.25, 0.25, 0.25, 0.25}},
      {{NAN, 50, 52}, {NAN, 1 / (1 + e), e / (1 + e)}},
      {{NAN}, {NAN}},
  };
  for (const Case& c : cases) {
    const std::vector<double> w = weights(c.criteria);
    ASSERT_EQ(w.size(), c.weights.size());
    for (std::size_t k = 0; k < w.size(); ++k) {
      if (std::isnan(c.weights[k])) {
        EXPECT_TRUE(std::isnan(w[k]));
      } else {
        EXPECT_NEAR(w[k], c.weights[k], 1e-12);
      }
    }
  }
}

}  // namespace
}  // namespace ldsgen::testing
