/*
 * Tests of the Mplus output reader, run on outputs built here rather than real ones: row and block
 * print lines in Mplus's column layout, output lays out a whole MODEL RESULTS section for a Model
 * and Estimates, and grouped joins several such sections under Group lines. Each test reads such a
 * text, often after replacing one row, through read_mplus_output or an OutputReader fed in blocks,
 * and checks the model, occasions, keys and values read, or the exact refusal. Values come from
 * values(), where each estimate differs from the others, so a value read from the wrong row fails
 * a comparison. Because tests edit these texts by searching for exact substrings, any change to
 * the layout here must be matched in those searches.
 */
#include "mplus_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "dynamics.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// Only ASCII a to z are raised; every other byte, including a multibyte one, passes unchanged.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// One row as Mplus prints it: a name and four numbers, S.E. 0.000 and 999.000 for a fixed one.
std::string row(const std::string& name, double estimate, bool fixed = false) {
  // The columns are %-8s, then two spaces and four %10.3f fields, so row("ly1", -0.215) gives "
  // LY1" and eleven spaces before "-0.215": the searches in later tests, such as "    LY1
  // -0.215", depend on this spacing.
  char text[120];
  // A fixed row prints S.E. 0.000 and 999.000 for the other two columns; a free one prints S.E.
  // 0.05, estimate/0.05 and P 0.000, so -0.215 gives -4.300.
  std::snprintf(text, sizeof text, "    %-8s  %10.3f %10.3f %10.3f %10.3f\n", upper(name).c_str(),
                estimate, fixed ? 0.0 : 0.05, fixed ? 999.0 : estimate / 0.05, fixed ? 999.0 : 0.0);
  return text;
}

// block("y0", "WITH") gives "\n Y0       WITH\n", the spacing the tests that insert rows before a
// WITH block search for.
std::string block(const std::string& of, const char* op) {
  char text[60];
  std::snprintf(text, sizeof text, "\n %-8s %s\n", upper(of).c_str(), op);
  return text;
}

// What Mplus prints of a script ldsgen wrote, fitted with these values: the MODEL RESULTS
// section in its layout, between other sections. The standardized section after it holds other
// values, so that reading it by mistake shows.
std::string output(const Model& m, const Estimates& e, int n, bool groups = false) {
  // A model without Bivariate kind gets only the y rows; the x stem is then never printed.
  const bool bi = m.kind == ModelKind::Bivariate;
  std::string out =
      "Mplus VERSION 8.10\nMUTHEN & MUTHEN\n\nINPUT INSTRUCTIONS\n\n  TITLE: x\n\n"
      "THE MODEL ESTIMATION TERMINATED NORMALLY\n\n\n\nMODEL RESULTS\n\n"
      "                                                    Two-Tailed\n"
      "                    Estimate       S.E.  Est./S.E.    P-Value\n";
  // The single Group MALE line is there only for the latent-class test, which renames it.
  if (groups) out += "\nGroup MALE\n";
  const std::string stems[2] = {m.y_name, m.x_name};
  // Per variable: each level l<stem><i> loads on its observed <stem><i>, the initial level <stem>0
  // on the first level, and the slope, when the model has one, on the changes d<stem>1 to
  // d<stem>(n-1).
  for (int v = 0; v < (bi ? 2 : 1); ++v) {
    const std::string& s = stems[v];
    for (int i = 1; i <= n; ++i)
      out += block("l" + s + std::to_string(i), "BY") + row(s + std::to_string(i), 1, true);
    out += block(s + "0", "BY") + row("l" + s + "1", 1, true);
    if (m.slope(v == 1)) {
      out += block("s" + s, "BY");
      for (int i = 1; i < n; ++i) out += row("d" + s + std::to_string(i), 1, true);
    }
  }
  // Change i is regressed on its own level i, on the other variable's level i when coupled, and on
  // the other's change i-1 from i = 2 on, so change 1 has no change-coupling row.
  for (int v = 0; v < (bi ? 2 : 1); ++v) {
    const std::string& s = stems[v];
    for (int i = 1; i < n; ++i) {
      out += block("d" + s + std::to_string(i), "ON");
      if (m.proportional(v == 1)) out += row("l" + s + std::to_string(i), *e.beta[v]);
      if (m.coupled_into(v == 1))
        out += row("l" + stems[1 - v] + std::to_string(i), *e.coupling[v]);
      if (m.change_coupled_into(v == 1) && i > 1)
        out += row("d" + stems[1 - v] + std::to_string(i - 1), *e.change_coupling[v]);
    }
  }
  // The lambda takes a factor index 0 to 3: an even one is stem+"0" (y0, x0), an odd one is
  // "s"+stem (sy, sx), and f / 2 picks the stem.
  const char* factors[4] = {"0", "s", "0", "s"};
  auto name = [&](int f) {
    return f % 2 == 0 ? stems[f / 2] + factors[f] : factors[f] + stems[f / 2];
  };
  std::vector<int> present = {kY0};
  if (m.slope(false)) present.push_back(kSy);
  if (bi) present.push_back(kX0);
  if (bi && m.slope(true)) present.push_back(kSx);
  // Each factor but the last gets a WITH block naming the later ones; the last has none left to
  // name, so no empty block is printed for it.
  for (std::size_t a = 0; a < present.size(); ++a) {
    if (a + 1 == present.size()) break;
    out += block(name(present[a]), "WITH");
    for (std::size_t b = a + 1; b < present.size(); ++b)
      if (e.cov[present[a]][present[b]])
        out += row(name(present[b]), *e.cov[present[a]][present[b]]);
  }
  // A residual covariance of the first observed variables, a WITH row that names no latent level
  // or slope.
  if (bi) out += block(stems[0] + "1", "WITH") + row(stems[1] + "1", 0.1);
  out += "\n Means\n";
  for (int f : present) out += row(name(f), *e.mean[f]);
  // Intercepts and residual variances of observed variables and levels follow Means and Variances,
  // as rows the dynamics don't use and that a test may star.
  out += "\n Intercepts\n" + row(stems[0] + "1", 0, true) + row("d" + stems[0] + "1", 0, true);
  out += "\n Variances\n";
  for (int f : present)
    if (e.cov[f][f]) out += row(name(f), *e.cov[f][f]);
  out += "\n Residual Variances\n" + row(stems[0] + "1", 0.5) + row("l" + stems[0] + "1", 0, true);
  out += "\n New/Additional Parameters\n" + row("extra", 7.5);
  // The standardized and TECH4 sections repeat Y0's mean and DY1 ON LY1 with other numbers (4.321,
  // -0.987, 99), so a reader that goes on past MODEL RESULTS reads values the tests would not
  // expect.
  out += "\n\nSTANDARDIZED MODEL RESULTS\n\n\nSTDYX Standardization\n\n Means\n" +
         row(name(kY0), 4.321) + "\n Variances\n" + row(name(kY0), 1) +
         block("d" + stems[0] + "1", "ON") + row("l" + stems[0] + "1", -0.987) +
         "\n\nQUALITY OF NUMERICAL RESULTS\n\n"
         "TECHNICAL 4 OUTPUT\n\n     ESTIMATES DERIVED FROM THE MODEL\n\n Means\n" +
         row(name(kY0), 99);
  return out;
}

// Values unlike each other, so that any read from the wrong row shows.
Estimates values() {
  Estimates e;
  // Indexed as the factors are: y0, sy, x0, sx.
  const double means[4] = {10.25, 2.125, 5.375, 1.75};
  for (int f = 0; f < 4; ++f) e.mean[f] = means[f];
  // Index 0 is y's, 1 is x's, for beta and both couplings.
  e.beta = {-0.215, -0.335};
  e.coupling = {0.115, 0.055};
  e.change_coupling = {-0.125, 0.185};
  // Symmetric, so cov[f][g] and cov[g][f] agree whichever half the reader fills.
  const double cov[4][4] = {{4.5, 0.65, 1.25, 0.35},
                            {0.65, 1.125, 0.45, 0.15},
                            {1.25, 0.45, 2.75, 0.25},
                            {0.35, 0.15, 0.25, 0.875}};
  for (int f = 0; f < 4; ++f)
    for (int g = 0; g < 4; ++g) e.cov[f][g] = cov[f][g];
  return e;
}

// Every variant's output gives back the model, the count and every value it holds.
TEST(MplusOutput, ReadsTheModelAndItsValuesFromModelResults) {
  // Four univariate change kinds, each with four couplings of a bivariate model, then renamed
  // stems and three change couplings: 4 × 5 + 1 + 3 = 24 models.
  std::vector<Model> models;
  for (const char* change : {"dual", "proportional", "constant", "none"}) {
    models.push_back(with_options({{"change", change}}));
    for (const char* coupling : {"both", "y-to-x", "x-to-y", "none"})
      models.push_back(
          with_options({{"y-change", change}, {"x-change", "dual"}, {"coupling", coupling}},
                       ModelKind::Bivariate));
  }
  models.push_back(with_options({{"y-name", "anx"}, {"x-name", "sleep"}}, ModelKind::Bivariate));
  for (const char* changes : {"both", "y-to-x", "x-to-y"})
    models.push_back(
        with_options({{"change-coupling", changes}, {"coupling", "none"}}, ModelKind::Bivariate));
  // The trace names the stem and the enums as numbers, so a failure shows which of the 24 models
  // failed.
  for (const Model& m : models) {
    SCOPED_TRACE(m.y_name + " " + std::to_string(static_cast<int>(m.y_change)) + " " +
                 std::to_string(static_cast<int>(m.coupling)) + " " +
                 std::to_string(static_cast<int>(m.kind)));
    const MplusResults r = read_mplus_output(output(m, values(), 12));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.occasions, 12);
    EXPECT_EQ(r.model.kind, m.kind);
    EXPECT_EQ(r.model.y_name, m.y_name);
    EXPECT_EQ(r.model.y_change, m.y_change);
    if (m.kind == ModelKind::Bivariate) {
      EXPECT_EQ(r.model.x_name, m.x_name);
      EXPECT_EQ(r.model.x_change, m.x_change);
      EXPECT_EQ(r.model.coupling, m.coupling);
      EXPECT_EQ(r.model.change_coupling, m.change_coupling);
    }
    // The keys must come back in estimate_keys order, not merely as the same set.
    EXPECT_EQ(r.read, estimate_keys(m));
    for (const std::string& key : estimate_keys(m))
      EXPECT_EQ(estimate(r.values, key), estimate(values(), key)) << key;
  }
}

// Only the first occurrence is replaced; a text not found fails the calling test.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// An output with groups: each group's MODEL RESULTS after its "Group" line.
struct Part {
  const char* name;
  Model model;
  Estimates values;
};
std::string grouped(const std::vector<Part>& parts) {
  std::string out;
  for (const Part& p : parts) {
    // Each group is laid out with 4 occasions, without its own Group line.
    const std::string whole = output(p.model, p.values, 4);
    // 8 is the length of "P-Value\n", so begin is just past the column headings and end just
    // before the standardized section.
    const std::size_t begin = whole.find("P-Value\n") + 8, end = whole.find("\n\nSTANDARDIZED");
    // The text before the results is taken from the first group only, so it appears once.
    if (out.empty()) out = whole.substr(0, begin);
    out += "\nGroup " + std::string(p.name) + "\n" + whole.substr(begin, end - begin);
  }
  return out + "\n\nSTANDARDIZED MODEL RESULTS\n";
}

// Each group's values are read as a model's own: the first's are the model's.
TEST(MplusOutput, ReadsEachGroupsValues) {
  const Model m(ModelKind::Bivariate);
  Estimates boys = values();
  boys.beta = {-0.1, -0.4};
  boys.mean[kY0] = 12.5;
  // GIRLS comes first, so its values are the ones expected in r.values.
  const MplusResults r = read_mplus_output(grouped({{"GIRLS", m, values()}, {"BOYS", m, boys}}));
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.groups.size(), 2u);
  EXPECT_EQ(r.groups[0].name, "GIRLS");
  EXPECT_EQ(r.groups[1].name, "BOYS");
  EXPECT_EQ(r.occasions, 4);
  EXPECT_EQ(r.values.beta, values().beta);
  EXPECT_EQ(r.groups[0].values.beta, values().beta);
  EXPECT_EQ(r.groups[1].values.beta, boys.beta);
  EXPECT_EQ(r.groups[1].values.mean[kY0], 12.5);
  // The covariances are left unchanged in boys, so only beta and the y0 mean tell the groups
  // apart.
  EXPECT_EQ(r.groups[1].values.cov, values().cov);
}

TEST(MplusOutput, RefusesWhatIsNotOneModelsWholeResults) {
  const Model m;
  const std::string whole = output(m, values(), 4);
  const struct {
    std::string what, text, error;
  } cases[] = {
      {"cut short", whole.substr(0, whole.find(" Variances")),
       "it ends inside its MODEL RESULTS section: the output is cut short"},
      {"latent classes", replaced(output(m, values(), 4, true), "Group MALE", "Latent Class 1"),
       "its results have latent classes (Latent Class ...): the dynamics are of one model, or of "
       "groups"},
      {"a group without its levels",
       replaced(grouped({{"GIRLS", m, values()}}), "\n\nSTANDARDIZED",
                "\nGroup BOYS\n Y0       BY\n    LY1  1.000 0.0 999.0 999.0\n\nSTANDARDIZED"),
       "in group BOYS: its results have no latent levels ly1, ly2 ...: it is not the output of a "
       "script ldsgen wrote"},
      {"too many groups",
       [&] {
         std::string many = whole.substr(0, whole.find("P-Value\n") + 8);
         for (int g = 0; g <= 101; ++g) many += "Group G" + std::to_string(g) + "\n";
         return many + "END\n";
       }(),
       "line 117: more than 100 groups"},
      {"groups of two models",
       grouped({{"GIRLS", m, values()}, {"BOYS", Model(ModelKind::Bivariate), values()}}),
       "group BOYS has a model other than group GIRLS's: the dynamics of groups are of one model"},
      {"no results", "Mplus VERSION 8.10\n*** ERROR in MODEL command\n",
       "it has no MODEL RESULTS section: Mplus gives one when the model is estimated"},
      {"another model",
       "MODEL RESULTS\n\n F        BY\n    A1        1.000 0.000 999.000 999.000\n"
       "\n Means\n    F         0.500 0.1 5.0 0.0\nEND\n",
       "its results are not of a latent difference score model ldsgen wrote: no initial level "
       "loads on a first level (Y0 BY LY1)"},
      {"three initial levels",
       "MODEL RESULTS\n\n Y0       BY\n    LY1       1.000 0.0 999.0 999.0\n"
       "\n X0       BY\n    LX1       1.000 0.0 999.0 999.0\n"
       "\n Z0       BY\n    LZ1       1.000 0.0 999.0 999.0\nEND\n",
       "line 10: a third initial level, Z0: the results are not of a latent difference score model "
       "ldsgen wrote"},
      {"no levels",
       "MODEL RESULTS\n\n Y0       BY\n    LY1       1.000 0.000 999.000 999.000\n"
       "\n Means\n    Y0        0.500 0.1 5.0 0.0\nEND\n",
       "its results have no latent levels ly1, ly2 ...: it is not the output of a script ldsgen "
       "wrote"},
  };
  // Each error is compared whole, so a changed wording fails here.
  for (const auto& c : cases) EXPECT_EQ(read_mplus_output(c.text).error, c.error) << c.what;
}

// A value the dynamics use that can't be read refuses the output with its line and row, never
// a smaller model; one they don't use is passed over, and the rows after it are still read.
TEST(MplusOutput, RefusesAnEstimateItCantReadAndPassesOverOnesItDoesNotUse) {
  const Model m(ModelKind::Bivariate);
  const std::string whole = output(m, values(), 5);
  // The 1-based line of the first occurrence of text, counted as the newlines before it plus one.
  auto line_of = [&](const std::string& text) {
    return std::to_string(std::count(whole.begin(), whole.begin() + whole.find(text), '\n') + 1);
  };
  const struct {
    std::string row, as, error;
  } refused[] = {
      {"    LY1           -0.215", "    LY1       *********",
       "DY1 ON LY1 can't be read: Mplus printed stars for a value too wide for its column"},
      {"    LX1            0.115", "    LX1         1e400",
       "DY1 ON LX1 can't be read: '1e400' is not a finite number"},
      {"    SY             1.125", "    SY         Infinity",
       "the variance of SY can't be read: 'Infinity' is not a finite number"},
      {"    Y0            10.250", "    Y0              NaN",
       "the mean of Y0 can't be read: 'NaN' is not a finite number"},
      {"    SX             0.250", "    SX        *********",
       "X0 WITH SX can't be read: Mplus printed stars for a value too wide for its column"},
  };
  // Each case replaces one value the dynamics use; the error must name its line and its row as
  // printed, not just report it missing.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.as);
    EXPECT_EQ(read_mplus_output(replaced(whole, c.row, c.as)).error,
              "line " + line_of(c.row) + ": " + c.error);
  }
  // Stars in rows the dynamics don't use: an intercept, a residual variance, a loading.
  std::string starred = replaced(whole, "    Y1             0.000", "    Y1        *********");
  starred = replaced(starred, "    Y1             0.500", "    Y1        *********");
  // Stars are put even in the S.E. and later columns of EXTRA; the row must still be passed over.
  starred = replaced(starred, "    EXTRA          7.500", "    EXTRA     ********* *** *");
  const MplusResults r = read_mplus_output(starred);
  EXPECT_EQ(r.error, "");
  // All keys are still read, in order, so rows after the starred ones were not dropped.
  EXPECT_EQ(r.read, estimate_keys(m));
}

// With covariates, Mplus gives the initial levels' and slopes' intercepts and residual variances
// where it gave their means and variances: they are read as those, and said to be.
TEST(MplusOutput, ReadsInterceptsAndResidualVariancesWhereCovariatesPredict) {
  const Model m(ModelKind::Univariate);
  const std::string whole = output(m, values(), 5);
  // Only the header above Y0 is renamed, so the block holding Y0 and SY reads as Intercepts, and
  // Y0's variance is moved likewise below.
  std::string text = replaced(whole, " Means\n    Y0 ", " Intercepts\n    Y0 ");
  text = replaced(text, " Variances\n    Y0 ", " Residual Variances\n    Y0 ");
  const MplusResults plain = read_mplus_output(whole), conditional = read_mplus_output(text);
  ASSERT_EQ(conditional.error, "");
  // The same keys and printed values as the plain output: only the note tells them apart.
  EXPECT_EQ(conditional.read, plain.read);
  EXPECT_EQ(conditional.printed, plain.printed);
  EXPECT_TRUE(plain.notes.empty());
  ASSERT_EQ(conditional.notes.size(), 1u);
  EXPECT_NE(conditional.notes[0].find("covariates are all 0"), std::string::npos);
}

// The covariates' effects (Y0 ON AGE) are read, and --at draws the change of cases at the
// values given: each mean is its intercept plus the effects times the values.
TEST(MplusOutput, DrawsTheChangeAtTheCovariatesValuesGiven) {
  const Model m(ModelKind::Univariate);
  std::string text = replaced(output(m, values(), 5), " Means\n    Y0 ", " Intercepts\n    Y0 ");
  // The effects are inserted just before the Y0 WITH block, as Y0 ON and SY ON blocks, each with
  // an age row and a sex row.
  text = replaced(text, "\n Y0       WITH",
                  "\n Y0       ON\n" + row("age", 0.5) + row("sex", -2) + "\n SY       ON\n" +
                      row("age", 0.25) + row("sex", 1) + "\n Y0       WITH");
  MplusResults r = read_mplus_output(text);
  ASSERT_EQ(r.error, "");
  // Two covariates on each of two factors.
  ASSERT_EQ(r.effects.size(), 4u);
  // "Sex" is given in mixed case yet matches, as effects are kept in lower case.
  EXPECT_EQ(take_covariates_at(&r, "age=40,Sex=1"), "");
  // 10.25 + 0.5 × 40 − 2 × 1 = 28.25, and below, 2.125 + 0.25 × 40 + 1 × 1 = 13.125.
  EXPECT_DOUBLE_EQ(*r.values.mean[kY0], 10.25 + 0.5 * 40 - 2);
  EXPECT_DOUBLE_EQ(*r.values.mean[kSy], 2.125 + 0.25 * 40 + 1);
  EXPECT_EQ(r.notes.back(),
            "covariates predict the initial levels and slopes: the change drawn is of cases with "
            "age 40 and sex 1 (any other covariate at 0)");
  const struct {
    const char *at, *refusal;
  } refused[] = {
      {"income=3", "the output has no covariate 'income'"},
      {"age", "the covariate value 'age' is not NAME=NUMBER (age=40)"},
      {"age=old", "the covariate value 'age=old' is not NAME=NUMBER (age=40)"},
      {"age=1 age=2", "the covariate 'age' is given twice"},
      {" , ", "--at gives no covariate values: NAME=NUMBER, such as age=40"},
  };
  // Each refused list is tried on a fresh read, and the means must stay as read, so a refusal
  // changes no values.
  for (const auto& c : refused) {
    MplusResults again = read_mplus_output(text);
    EXPECT_EQ(take_covariates_at(&again, c.at), c.refusal);
    EXPECT_EQ(again.values.mean, read_mplus_output(text).values.mean) << c.at;
  }
  // Without ON rows for covariates, any list is refused.
  MplusResults none = read_mplus_output(output(m, values(), 5));
  EXPECT_NE(take_covariates_at(&none, "age=1").find("has no covariates"), std::string::npos);
}

// Names read from an output are names ldsgen could have written: what else would reach a
// spreadsheet's header or a terminal is refused with its line.
TEST(MplusOutput, RefusesNamesNoVariableCouldHave) {
  // A formula start, a comma, a terminal escape sequence, and a seven-letter stem whose level name
  // L<stem>1 takes nine characters.
  for (const std::string& stem : {std::string("=HYPER(1)"), std::string("a,b"),
                                  std::string("x\x1b[2J"), std::string("toolong")}) {
    std::string text = output(Model(), values(), 3);
    // Every " Y0 " and " LY1 " is renamed; a replacement can't contain the text searched for, so
    // the loops end.
    for (std::size_t at; (at = text.find(" Y0 ")) != std::string::npos;)
      text.replace(at, 4, " " + stem + "0 ");
    for (std::size_t at; (at = text.find(" LY1 ")) != std::string::npos;)
      text.replace(at, 5, " L" + stem + "1 ");
    const MplusResults r = read_mplus_output(text);
    EXPECT_NE(r.error.find("names no variable ldsgen would"), std::string::npos) << r.error;
    // rfind at position 0 checks the error starts with "line ".
    EXPECT_EQ(r.error.rfind("line ", 0), 0u) << r.error;
  }
}

// Later occasions' own proportional changes and couplings are used, and said.
TEST(MplusOutput, ReadsEachOccasionsOwnChange) {
  const Model m(ModelKind::Bivariate);
  std::string text = output(m, values(), 5);
  // Searching from DY3's block on changes only the first -0.215 after it, the proportional change
  // of change 3.
  const std::size_t dy3 = text.find(" DY3      ON");
  text = text.substr(0, dy3) + replaced(text.substr(dy3), "-0.215", "-0.400");
  const MplusResults r = read_mplus_output(text);
  ASSERT_EQ(r.error, "");
  // Four changes for five occasions; the couplings are all the same, so their by-occasion list is
  // left empty.
  EXPECT_EQ(r.values.beta_by_occasion[0], (std::vector<double>{-0.215, -0.215, -0.4, -0.215}));
  EXPECT_TRUE(r.values.coupling_by_occasion[0].empty());
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("the proportional change of y differs by occasion (from -0.4 to "
                            "-0.215)"),
            std::string::npos)
      << r.notes[0];
  // The expected levels differ from those of one value for all from occasion 4 on.
  const Trajectory own = trajectory(r.model, r.values, 7);
  const Trajectory one = trajectory(r.model, values(), 7);
  // Change 3 produces level 4, so the means agree at indexes 0 to 2 and differ from index 3 on.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(own.mean[0][i] == one.mean[0][i], i < 3) << i;
}

// What an output holds costs nothing more than the model needs: rows no variable of it has and
// level names without end are passed over.
TEST(MplusOutput, KeepsWhatTheModelNeedsWhateverTheOutputHolds) {
  OutputReader reader;
  reader.text(output(Model(), values(), 5));
  const std::size_t needed = reader.kept();
  OutputReader flooded;
  std::string text = output(Model(), values(), 5);
  std::string more = " Means\n";
  // Twenty thousand mean rows of variables no model has, then as many BY blocks whose names are
  // shaped like levels, all before the real Means block.
  for (int k = 0; k < 20000; ++k) more += "    F" + std::to_string(k) + "  1.0 0.1 10.0 0.0\n";
  for (int k = 0; k < 20000; ++k) more += " L" + std::to_string(k) + "X1 BY\n    A 1.0\n";
  text.insert(text.find(" Means"), more);
  flooded.text(text);
  // A small constant allowance over the plain output, whatever the number of inserted rows.
  EXPECT_LE(flooded.kept(), needed + 8);
  EXPECT_EQ(flooded.end().error, "");
}

// An output read in blocks of any size, line ends CR LF or not, reads the same.
TEST(MplusOutput, ReadsInBlocks) {
  const Model m = with_options({{"coupling", "y-to-x"}}, ModelKind::Bivariate);
  std::string text = output(m, values(), 6);
  std::string crlf;
  // CR LF line ends throughout, so with blocks of 1 or 7 a CR and its LF often arrive in different
  // calls.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (std::size_t size : {1u, 7u, 4096u}) {
    OutputReader reader;
    for (std::size_t at = 0; at < crlf.size(); at += size)
      reader.text(std::string_view(crlf).substr(at, size));
    const MplusResults r = reader.end();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.read, estimate_keys(m));
    // With y-to-x coupling only the coupling into x is read, x's value 0.055.
    EXPECT_EQ(r.values.coupling[1], 0.055);
  }
}

// The output the console and page tests open, kept equal to the one made here.
// The outputs the console and page tests open, kept equal to those made here.
TEST(MplusOutput, TheTestsOutputFilesAreCurrent) {
  for (const auto& [name, m] :
       {std::pair{"univariate_5.out", Model()}, {"bivariate_5.out", Model(ModelKind::Bivariate)}}) {
    const std::string text = output(m, values(), 5);
    // With LDSGEN_WRITE_GOLDEN set, the files are rewritten first, in binary so line ends stay \n,
    // and the comparison then passes.
    if (std::getenv("LDSGEN_WRITE_GOLDEN"))
      std::ofstream(std::string(LDSGEN_GOLDEN_DIR) + "/" + name, std::ios::binary) << text;
    EXPECT_EQ(golden(name), text);
  }
}

}  // namespace
}  // namespace ldsgen::testing
