/*
 * Checks the bivariate script through run, which takes the program's input text, and through
 * script_of on a Model. It compares a whole script against a golden file. It then checks the
 * couplings and residuals after x's change block, free residuals, covariates and change-to-change
 * couplings. It also checks that the change blocks match the univariate ones, that wide variable
 * lists wrap, and that the largest count stops at a failed write.
 */
#include "bivariate.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ldsgen::testing {
namespace {

TEST(Bivariate, WholeScriptForTwoOccasions) {
  // The answers are given one per line: the script's name, 1 for the bivariate model, the data
  // file and 2 occasions. These are the same answers the "s 1 d" commands below give on one line.
  Outcome r = run("out.inp\n1\nd.dat\n2\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.script, golden("bivariate_2.inp"));
}

// Everything after the x change block: couplings and residuals.
std::string tail(const std::string& script) {
  const std::string body = model_body(script);
  // The tail starts at the blank line before the first coupling comment, so every script passed
  // here must have a level coupling.
  return body.substr(body.find("\n\n!coupling"));
}

TEST(Bivariate, CouplingAndResidualsAtSmallCounts) {
  struct Case {
    const char* n;
    std::string tail;
    const char* last_y;
    const char* last_x;
  } cases[] = {
      {"3",
       "\n\n!coupling from y to x\ndx1 on ly1*(3);\ndx2 on ly2*(3);\n"
       "\n!coupling from x to y\ndy1 on lx1*(4);\ndy2 on lx2*(4);\n"
       "[y0 x0 sy sx];\ny0 x0 sy sx;\n!Set all residuals to be equal\n"
       "y1* (5);x1* (6);\ny2* (5);x2* (6);\ny3* (5);x3* (6);\n! Set the correlated residuals\n"
       "y1 with x1* (7);\ny2 with x2* (7);\ny3 with x3* (7);\n",
       "[y3@0]; [ly3@0];ly3@0;\n", "[x3@0]; [lx3@0];lx3@0;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Outcome r = run(std::string("s 1 d ") + c.n);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(tail(r.script), c.tail);
    const std::string body = model_body(r.script);
    // The zeroed last level of y must come just before the x comment, and x's just before the
    // couplings' blank line. No univariate means line may remain.
    EXPECT_NE(body.find(std::string(c.last_y) + "!beginning the codes for x variables\n"),
              std::string::npos);
    EXPECT_NE(body.find(std::string(c.last_x) + "\n!coupling"), std::string::npos);
    EXPECT_EQ(body.find("[y0 sy];"), std::string::npos);
  }
}

// Free residual variances lose their labels, and take the starting value of the labels they had;
// the residual covariance keeps its label.
TEST(Bivariate, FreeResidualsHaveNoLabel) {
  Model m(ModelKind::Bivariate);
  m.residuals = Residuals::Free;
  // Giving starts[6] shows up as x's free residual start 0.4 while y's stays bare, so index 6 is
  // x's residual start here.
  m.starts[6] = "0.4";
  EXPECT_EQ(tail(script_of(m, 2)).substr(tail(script_of(m, 2)).find("!Set the residuals")),
            "!Set the residuals free at each occasion\n"
            "y1*;x1*0.4;\n"
            "y2*;x2*0.4;\n"
            "! Set the correlated residuals\n"
            "y1 with x1* (7);\n"
            "y2 with x2* (7);\n");
  Model u(ModelKind::Univariate);
  u.residuals = Residuals::Free;
  const std::string script = script_of(u, 3);
  // A univariate model with free residuals writes one unlabelled variance per occasion, just
  // before OUTPUT:.
  EXPECT_NE(script.find("free at each occasion\ny1*;\ny2*;\ny3*;\nOUTPUT:"), std::string::npos);
}

// Covariates follow the model's variables in USEVARIABLE and predict each variable's initial
// level and slope, whose means and variances become intercepts and residual variances.
TEST(Bivariate, CovariatesPredictEveryInitialLevelAndSlope) {
  Model m(ModelKind::Bivariate);
  m.x_change = Change::Proportional;
  // The covariates are among the columns. Since x's change is proportional, x has no slope, so y0,
  // sy and x0 are predicted and sx is not.
  m.columns = {"y1", "y2", "x1", "x2", "age", "sex"};
  m.covariates = {"age", "sex"};
  const std::string script = script_of(m, 2);
  for (const char* part :
       {" USEVARIABLE ARE \ny1 y2 \nx1 x2 \nage sex ;\n",
        "[y0 x0 sy];\ny0 x0 sy;\n!The covariates' effects on the initial "
        "levels and slopes\ny0 sy x0 ON age sex;\n!The residual covariances of the "
        "initial levels and slopes\ny0 WITH sy x0;\nsy WITH x0;\n!Set all "
        "residuals"})
    EXPECT_NE(script.find(part), std::string::npos) << part << script;
}

// A change predicts the other's at the next occasion: one statement fewer than the couplings of
// levels, each with its label and starting value.
TEST(Bivariate, ChangeCouplingsReachTheNextOccasion) {
  Model m(ModelKind::Bivariate);
  m.change_coupling = Coupling::Both;
  // starts[9] sets the start of the x-to-y change coupling, labelled 9, while the y-to-x one keeps
  // label 8 with no start.
  m.starts[9] = "-0.1";
  const std::string script = script_of(m, 4);
  EXPECT_NE(script.find("dy3 on lx3*(4);\n\n!change-to-change coupling from y to x\n"
                        "dx2 on dy1*(8);\ndx3 on dy2*(8);\n\n"
                        "!change-to-change coupling from x to y\n"
                        "dy2 on dx1*-0.1(9);\ndy3 on dx2*-0.1(9);\n[y0 x0 sy sx];"),
            std::string::npos)
      << script;
}

TEST(Bivariate, ChangeBlocksAreTheUnivariateOnes) {
  const std::string uni = model_body(run("s 0 d 7").script);
  const std::string y_block = uni.substr(0, uni.find("[y0 sy];"));
  const std::string body = model_body(run("s 1 d 7").script);
  // rfind at 0 requires the bivariate body to begin with the univariate body up to its means line,
  // followed by the x comment and x's own block.
  EXPECT_EQ(body.rfind(y_block + "!beginning the codes for x variables\n!For the variable x\n", 0),
            0u);
  EXPECT_NE(body.find("dx6 on lx6 * (2);\n"), std::string::npos);
  EXPECT_NE(body.find("\n !Set the means and variance to be 0\n[x1@0];"), std::string::npos);
}

TEST(Bivariate, WideFrameWrapsBothVariables) {
  const std::vector<std::string> script = lines(run("s 1 d 30").script);
  // The frame's y names wrap after y24 onto a second line. x's names follow on their own two
  // lines, the last one closing the list with a semicolon, and USEVARIABLE comes next.
  EXPECT_EQ(script.at(9),
            "y1 y2 y3 y4 y5 y6 y7 y8 y9 y10 y11 y12 y13 y14 y15 y16 y17 y18 y19 "
            "y20 y21 y22 y23 y24 ");
  EXPECT_EQ(script.at(10), "y25 y26 y27 y28 y29 y30 ");
  EXPECT_EQ(script.at(11).rfind("x1 x2 ", 0), 0u);
  EXPECT_EQ(script.at(12), "x25 x26 x27 x28 x29 x30 ;");
  EXPECT_EQ(script.at(13), " USEVARIABLE ARE ");
}

TEST(Bivariate, LargestCountStopsAtTheFirstFailedWrite) {
  // The second argument limits the output to a mebibyte, so the write fails there. The status is
  // then 1, the script holds exactly that many bytes, an error names the file, and nothing is
  // committed.
  Outcome r = run("s 1 d 2147483647", 1 << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.script.size(), std::size_t{1} << 20);
  EXPECT_NE(r.errors.find("\nldsgen: cannot write script file 's': "), std::string::npos);
  EXPECT_FALSE(r.committed);
}

}  // namespace
}  // namespace ldsgen::testing
