#include "parameters.h"

#include <gtest/gtest.h>

#include "model_checks.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

std::string names(const std::vector<Parameter>& table) {
  std::string text;
  for (const Parameter& p : table)
    text += (text.empty() ? "" : " ") + (p.label ? std::to_string(p.label) + ":" : "") +
            (p.key.empty() ? p.r_name : p.key);
  return text;
}

// A part a variant drops takes its rows with it; labels keep their numbers; the order is the
// page's: each variable's means and proportional change, the couplings, the variances and
// covariances, the residuals.
TEST(Parameters, EachVariantHasItsRowsInThePagesOrder) {
  const struct {
    Model model;
    const char* rows;
  } cases[] = {
      {Model(), "mean-y0 mean-sy 1:beta-y var-y0 var-sy cov-y0-sy 2:resvar_y"},
      {with_options({{"change", "none"}}), "mean-y0 var-y0 2:resvar_y"},
      {with_options({{"y-change", "constant"}, {"coupling", "x-to-y"}}, ModelKind::Bivariate),
       "mean-y0 mean-sy mean-x0 mean-sx 2:beta-x 4:coupling-x-to-y var-y0 var-sy cov-y0-sy "
       "var-x0 var-sx cov-x0-sx cov-y0-x0 cov-y0-sx cov-sy-x0 cov-sy-sx 5:resvar_y 6:resvar_x "
       "7:rescov_yx"},
      {with_options({{"change", "proportional"}, {"coupling", "y-to-x"}}, ModelKind::Bivariate),
       "mean-y0 1:beta-y mean-x0 2:beta-x 3:coupling-y-to-x var-y0 var-x0 cov-y0-x0 5:resvar_y "
       "6:resvar_x 7:rescov_yx"},
      // Change couplings come after the levels' and take the numbers after the residuals'.
      {with_options({{"change", "none"}, {"coupling", "none"}, {"change-coupling", "both"}},
                    ModelKind::Bivariate),
       "mean-y0 mean-x0 8:change-coupling-y-to-x 9:change-coupling-x-to-y var-y0 var-x0 cov-y0-x0 "
       "5:resvar_y 6:resvar_x 7:rescov_yx"},
      {with_options({{"change-coupling", "x-to-y"}}, ModelKind::Univariate),
       "mean-y0 mean-sy 1:beta-y var-y0 var-sy cov-y0-sy 2:resvar_y"},
  };
  for (const auto& c : cases) {
    const Model& m = c.model;
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(names(parameters(m)), c.rows);
    EXPECT_EQ(free_parameters(m, 5), static_cast<std::int64_t>(parameters(m).size()));
  }
}

// Free residual variances count once an occasion, counted by hand from the model: the univariate
// dual model's 2 means, 2 variances and a covariance, its proportional change and 5 residual
// variances; the bivariate's 4 means, 2 proportional changes, 2 couplings, 10 variances and
// covariances, 4 + 4 residual variances and their covariance.
TEST(Parameters, FreeResidualsCountOnceAnOccasion) {
  EXPECT_EQ(free_parameters(with_options({{"residuals", "free"}}), 5), 11);
  EXPECT_EQ(free_parameters(with_options({{"residuals", "free"}}, ModelKind::Bivariate), 4), 27);
  EXPECT_EQ(free_parameters(with_options({{"residuals", "equal"}}, ModelKind::Bivariate), 4), 21);
}

// A covariate's effect on each initial level and slope: a row each, after the factors' variances,
// counted in the free parameters; the effects take no starting value.
TEST(Parameters, CovariatesHaveAnEffectOnEveryFactor) {
  Model m(ModelKind::Bivariate);
  m.y_name = "anx";
  m.x_change = Change::Proportional;
  m.covariates = {"Age", "sex"};
  std::string effects;
  for (const Parameter& p : parameters(m))
    if (p.from.role == Role::Covariate) effects += p.r_name + " " + p.symbol + "; ";
  EXPECT_EQ(effects,
            "anx0_on_age κanx0,Age; sanx_on_age κsanx,Age; x0_on_age κx0,Age; "
            "anx0_on_sex κanx0,sex; sanx_on_sex κsanx,sex; x0_on_sex κx0,sex; ");
  // 3 intercepts, 2 proportional changes, 2 couplings, 6 residual (co)variances of the 3
  // factors, 3 of the measures, 6 effects.
  EXPECT_EQ(free_parameters(m, 4), 22);
  // Regressed on the covariates, the initial levels' and slopes' means and variances are
  // intercepts and residual variances.
  const std::vector<Parameter> table = parameters(m);
  std::string words;
  for (const char* key : {"mean-y0", "var-sy", "cov-y0-x0"})
    words += by_key(table, key)->meaning + "; ";
  EXPECT_EQ(words,
            "the intercept of the initial level of anx; the residual variance of the slope of "
            "anx; the residual covariance of the initial level of anx and the initial level of "
            "x; ");
  EXPECT_EQ(start_names(m).back(),
            "mean-y0, mean-sy, mean-x0, var-y0, var-sy, var-x0 (the means and variances of the "
            "initial levels and slopes)");
}

// Every name of a row: the R name says which way a coupling goes, two stems longer than a
// letter are parted, and the drawing's symbol and the words agree with them.
TEST(Parameters, EveryNameOfARow) {
  const struct {
    const char *y, *x, *key, *r_name, *former, *symbol, *meaning;
  } cases[] = {
      {"y", "x", "coupling-y-to-x", "coupling_y_to_x", "gamma_yx", "γyx",
       "the coupling from y to x"},
      {"anx", "dep", "coupling-x-to-y", "coupling_dep_to_anx", "gamma_dep_anx", "γdep,anx",
       "the coupling from dep to anx"},
      {"anx", "dep", "beta-x", "beta_dep", "", "βdep", "the proportional change of dep"},
      // The initial levels' and slopes' R names are made of the variables' names, as every
      // other R name is; the letters' names they had before still find them.
      {"anx", "dep", "cov-sy-x0", "cov_sanx_dep0", "cov_sy_x0", "φsanx,dep0",
       "the covariance of the slope of anx and the initial level of dep"},
      {"anx", "dep", "mean-y0", "mean_anx0", "mean_y0", "μanx0",
       "the mean of the initial level of anx"},
      {"anx", "dep", "var-sx", "var_sdep", "var_sx", "φsdep", "the variance of the slope of dep"},
      {"y", "x", "mean-sx", "mean_sx", "", "μsx", "the mean of the slope of x"},
      {"anx", "dep", "rescov_anx_dep", "rescov_anx_dep", "", "σanx,dep",
       "the residual covariance of anx and dep"},
      {"y", "x", "resvar_x", "resvar_x", "", "σ²x", "the residual variance of x"},
      {"anx", "dep", "change-coupling-y-to-x", "change_coupling_anx_to_dep", "", "ξanx,dep",
       "the change-to-change coupling from anx to dep"},
      {"y", "x", "9", "change_coupling_x_to_y", "", "ξxy",
       "the change-to-change coupling from x to y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Model m = with_options({{"y-name", c.y}, {"x-name", c.x}, {"change-coupling", "both"}},
                                 ModelKind::Bivariate);
    const std::vector<Parameter> table = parameters(m);
    const Parameter* p = by_name(table, c.key);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->r_name, c.r_name);
    EXPECT_EQ(p->former_r_name, c.former);
    EXPECT_EQ(p->symbol, c.symbol);
    EXPECT_EQ(p->meaning, c.meaning);
    if (*c.former) {
      EXPECT_EQ(by_name(table, c.former), p);
    }
  }
}

// A label's number finds its row in the model's kind: 2 is x's proportional change in the
// bivariate model and y's residual variance in the univariate one.
TEST(Parameters, NamesFindTheirRows) {
  const Model uni, bi(ModelKind::Bivariate);
  const std::vector<Parameter> u = parameters(uni), b = parameters(bi);
  EXPECT_EQ(by_name(u, "2")->r_name, "resvar_y");
  EXPECT_EQ(by_name(b, "2")->r_name, "beta_x");
  EXPECT_EQ(by_name(b, "7")->r_name, "rescov_yx");
  EXPECT_EQ(&parameter(b, Labelled::CouplingXToY), by_name(b, "4"));
  EXPECT_EQ(&parameter(u, Labelled::ResidualY), by_name(u, "2"));
  EXPECT_EQ(label_number(bi, Labelled::ResidualY), 5);
  EXPECT_EQ(label_number(uni, Labelled::ResidualY), 2);
  for (const char* none : {"8", "0", "", "beta_x", "cov-x0-sx", "gamma"})
    EXPECT_EQ(by_name(u, none), nullptr) << none;
  EXPECT_EQ(by_key(b, "resvar_y"), nullptr);
  EXPECT_EQ(by_key(b, "var-sx")->symbol, "φsx");
}

TEST(Parameters, TermsAreNamedAsTheScriptsNameThem) {
  const Model m = with_options({{"y-name", "anx"}}, ModelKind::Bivariate);
  const struct {
    Term term;
    std::int64_t occasion;
    const char *name, *words;
  } cases[] = {
      {{Role::Observed, Variable::Y}, 3, "anx3", ""},
      {{Role::Level, Variable::X}, 12, "lx12", ""},
      {{Role::Difference, Variable::Y}, 1, "danx1", ""},
      {{Role::Initial, Variable::X}, 0, "x0", "the initial level of x"},
      {{Role::Slope, Variable::Y}, 0, "sanx", "the slope of anx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(term_name(m, c.term, c.occasion), c.name);
    if (*c.words) {
      EXPECT_EQ(term_words(m, c.term), c.words);
    }
  }
}

}  // namespace
}  // namespace ldsgen::testing
