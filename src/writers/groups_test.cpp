#include "groups.h"

#include <gtest/gtest.h>

#include "lavaan_writer.h"
#include "model.h"
#include "script.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

Model grouped(ModelKind kind, std::vector<std::string> equal) {
  Model m(kind);
  m.columns = {"sex", "y1", "y2", "y3", "x1", "x2", "x3"};
  m.group_column = "sex";
  m.groups = {{"1", "girls"}, {"2", "boys"}};
  m.equal = std::move(equal);
  return m;
}

template <typename Write>
std::string written(Write write) {
  StringSink sink;
  ScriptWriter w(sink);
  write(w);
  w.flush();
  return sink.str();
}

// What a group's section restates, and with which label: a parameter free in each group with
// the group's own, one held equal not at all (the whole model's label holds in every group), the
// initial levels' means freed in every group, and those the whole model does not label shared.
TEST(Groups, EachGroupLabelsWhatIsFreeInIt) {
  const struct {
    ModelKind kind;
    std::vector<std::string> equal;
    Residuals residuals;
    std::vector<std::string> present, absent;
  } cases[] = {
      {ModelKind::Univariate,
       {},
       Residuals::Equal,
       {" GROUPING IS sex (1=girls 2=boys);", "dy1 on ly1 *;", "y3*;",
        "MODEL girls:", "dy2 on ly2 (101);", "y3 (102);", "[y0 sy];", "y0 sy;",
        "MODEL boys:", "dy2 on ly2 (201);", "y3 (202);"},
       {"dy1 on ly1 * (1);"}},
      {ModelKind::Univariate,
       {"1", "mean-y0", "var-sy"},
       Residuals::Equal,
       {"dy1 on ly1 * (1);", "y3 (102);", "y3 (202);", "[sy];", "[y0] (10);", "y0;", "sy (11);"},
       {"dy2 on ly2 (101);"}},
      // Free at each occasion and held equal: a label an occasion, shared by the groups.
      {ModelKind::Univariate,
       {"resvar_y", "cov-y0-sy"},
       Residuals::Free,
       {"y0 WITH sy (10);", "y1 (11);", "y3 (13);"},
       {"y3 (102);", "y3 (202);"}},
      // A change-to-change coupling free in each group.
      {ModelKind::Bivariate,
       {"beta-y"},
       Residuals::Equal,
       {"dx2 on dy1 (108);", "dx2 on dy1 (208);", "dy2 on dx1 (109);"},
       {"dx2 on dy1*(8);"}},
      {ModelKind::Bivariate,
       {"change"},
       Residuals::Equal,
       {"dy1 on ly1 * (1);", "dx1 on ly1*(3);", "y2 with x2 (107);", "y2 with x2 (207);",
        "[y0 x0 sy sx];"},
       {"dx1 on ly1 (103);"}},
  };
  for (const auto& c : cases) {
    Model m = grouped(c.kind, c.equal);
    m.residuals = c.residuals;
    if (c.kind == ModelKind::Bivariate) m.change_coupling = Coupling::Both;
    const std::string script = written([&](ScriptWriter& w) { write_script(w, m, "d.dat", 3); });
    SCOPED_TRACE(script);
    for (const std::string& line : c.present) EXPECT_TRUE(has_line(script, line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(has_line(script, line)) << line;
  }
}

// lavaan gives one label to every group: a parameter free in each group has a label each, one
// held equal one label, and the initial levels' and slopes' rows a label only when held equal.
TEST(Groups, TheRScriptLabelsEachGroup) {
  Model m = grouped(ModelKind::Univariate, {"mean-y0", "resvar_y"});
  m.covariates = {"x1"};
  m.factor_starts["mean-y0"] = "20";
  const std::string script =
      written([&](ScriptWriter& w) { write_lavaan_script(w, m, "d.dat", 3); });
  for (const char* line :
       {"dy1 ~ c(beta_y_girls, beta_y_boys)*ly1", "y0 ~ mean_y0*1 + start(20)*1", "sy ~ 1",
        "y0 ~~ y0", "y0 ~ c(y0_on_x1_girls, y0_on_x1_boys)*x1", "y2 ~~ resvar_y*y2",
        "data <- data[which(data$sex %in% c(1, 2)), ]",
        "data$sex <- factor(data$sex, levels = c(1, 2),", "  labels = c(\"girls\", \"boys\"))",
        "fit <- lavaan(model, data = data, group = \"sex\", meanstructure = TRUE,"})
    EXPECT_TRUE(has_line(script, line)) << line;
}

}  // namespace
}  // namespace ldsgen::testing
