/*
 * Checks the readers against tables of cases, each with its text, the values expected and a part
 * of the problem message. A case expects no message when its problem is empty, and otherwise only
 * needs that part to appear, so the rest of the wording can change. The cases cover both header
 * styles a fit writes, skipped rows, grouped estimates, an unknown header, empty text and badly
 * formed settings.
 */
#include "population_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ldsgen::testing {
namespace {

using Values = std::vector<std::pair<std::string, double>>;

// The tables --fit writes, read back by their name and estimate columns; rows without either
// (fixed statements, a number missing) left out; meanings with commas and quotes read whole.
TEST(PopulationTable, ReadsTheTablesAFitWrites) {
  struct Case {
    const char* text;
    Values values;
    const char* problem;  // a part of it; "" for none
  };
  // The first case has a quoted meaning holding a comma and doubled quotes, which must stay one
  // field, and a row with no estimate, which is left out; the second finds names in the label
  // column, so the unlabelled row is left out.
  const std::vector<Case> cases = {
      {"parameter,group,estimate,se,z,p,ci.lower,ci.upper,meaning\n"
       "beta_y,,-0.2,0.1,,,,,\"the change, \"\"proportional\"\"\"\r\n"
       "equilibrium_y,,,,,,,,\"none\"\n",
       {{"beta_y", -0.2}},
       ""},
      {"lhs,op,rhs,group,label,estimate,se,z,p,ci.lower,ci.upper\n"
       "y0,~1,,,mean_y0,1.5,0.2,,,,\n"
       "ly2,~,ly1,,,1,,,,,\n"
       "dy1,~,ly1,,beta_y,0.3,0.1,,,,",
       {{"mean_y0", 1.5}, {"beta_y", 0.3}},
       ""},
      {"parameter,group,estimate\nbeta_y,girls,0.1\n", {}, "estimates of groups ('girls')"},
      {"name,value\nbeta_y,0.1\n", {}, "not a table of parameters or estimates"},
      {"", {}, "not a table of parameters or estimates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    EXPECT_EQ(read_population_table(c.text, &problem), c.values);
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST(PopulationTable, ReadsValuesAsTyped) {
  struct Case {
    const char* text;
    Values values;
    const char* problem;
  };
  // The first case expects 1e-1 to read as 0.1; "beta_y=" fails in read_pairs before any number is
  // read.
  const std::vector<Case> cases = {
      {"beta_y=-0.2,coupling_x_to_y=1e-1", {{"beta_y", -0.2}, {"coupling_x_to_y", 0.1}}, ""},
      {"beta_y", {}, "'beta_y' is not NAME=VALUE"},
      {"=1", {}, "'=1' is not NAME=VALUE"},
      {"beta_y=", {}, "is not NAME=VALUE"},
      {"beta_y=big", {}, "'beta_y=big' does not give a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    EXPECT_EQ(read_settings(c.text, &problem), c.values);
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace ldsgen::testing
