#include "path_diagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "fit_problem.h"
#include "model.h"
#include "script.h"
#include "statements.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

std::string script(int model, int n) {
  return script_of(static_cast<ModelKind>(model), n);
}

// A long data path is broken over lines; a line of it that looks like a command is still part
// of the path.
TEST(PathDiagram, TextInAQuotedPathIsNotACommand) {
  const std::string path = "\"/" + std::string(70, 'a') + "/model: y1 with y3;/d.dat\"";
  const std::string broken = run("s 0 " + path + " 3").script;
  ASSERT_NE(broken.find("\nmodel: y1 with y3"), std::string::npos) << broken;
  EXPECT_EQ(path_diagram(broken), path_diagram(script(0, 3)));
}

TEST(PathDiagram, MatchesTheReviewedGoldens) {
  for (int model : {0, 1}) {
    for (int n : {3, 8}) {
      const std::string name =
          std::string(model ? "bivariate" : "univariate") + "_" + std::to_string(n) + ".svg";
      SCOPED_TRACE(name);
      std::vector<std::string> unknown;
      EXPECT_EQ(path_diagram(script(model, n), &unknown), golden(name));
      EXPECT_TRUE(unknown.empty());
    }
  }
  Model constant;
  constant.y_change = Change::Constant;
  EXPECT_EQ(path_diagram(script_of(constant, 5)), golden("univariate_constant_5.svg"));
  Model one_way(ModelKind::Bivariate);
  one_way.coupling = Coupling::YToX;
  EXPECT_EQ(path_diagram(script_of(one_way, 5)), golden("bivariate_y-to-x_5.svg"));
}

// Squares, circles, arrows and labels are what the script declares for the occasions drawn:
// all of them up to 6, else 1, 2, 3, N-1 and N.
TEST(PathDiagram, DrawsWhatTheScriptDeclares) {
  for (int model : {0, 1}) {
    for (int n : {2, 3, 4, 5, 6, 7, 8, 50, 3000}) {
      SCOPED_TRACE(std::to_string(model) + " " + std::to_string(n));
      const std::string svg = path_diagram(script(model, n));
      const int vars = model + 1;
      const int o = n <= 6 ? n : 5;      // observed variables and levels drawn
      const int d = n <= 6 ? n - 1 : 3;  // difference scores drawn, and each path between steps
      EXPECT_EQ(count(svg, "class=\"observed\""), vars * o);
      EXPECT_EQ(count(svg, "class=\"latent\""), vars * (o + d + 2));
      EXPECT_EQ(count(svg, "class=\"one-headed"), vars * (o + 4 * d + 3) + model * 2 * d);
      // The variances, the residual covariances, and the covariances of the initial levels and
      // slopes that Mplus frees by default: 1 in the univariate model, 6 in the bivariate.
      const int assumed = model ? 6 : 1;
      EXPECT_EQ(count(svg, "class=\"two-headed"), vars * (o + 2) + model * o + assumed);
      EXPECT_EQ(count(svg, "class=\"label fixed\""), vars * (o + 3 * d + 1));
      EXPECT_EQ(count(svg, "class=\"label free\""),
                vars * (d + o + 4) + model * (2 * d + o) + assumed);
      EXPECT_EQ(count(svg, "not drawn; their paths repeat"), n > 6 ? 1 : 0);
    }
  }
}

TEST(PathDiagram, NoNodeOrLabelOverlapsAnother) {
  for (const Model& m : variants()) {
    for (int n : {2, 3, 4, 5, 6, 7, 8, 50}) {
      SCOPED_TRACE(describe(m) + " " + std::to_string(n));
      const std::vector<Box> all = boxes(path_diagram(script_of(m, n)));
      ASSERT_GT(all.size(), 10u);
      for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
          const Box &a = all[i], &b = all[j];
          const bool apart =
              a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
          EXPECT_TRUE(apart) << a.what << "\n" << b.what;
        }
      }
    }
  }
}

// No path of a drawing crosses a label.
void expect_no_label_crossed(const std::string& svg) {
  const std::regex path("<path class=\"[a-z -]+\" d=\"([^\"]+)\"");
  std::vector<Box> labels;
  for (const Box& b : boxes(svg))
    if (b.what.find("class=\"label") != std::string::npos) labels.push_back(b);
  for (const std::string& line : lines(svg)) {
    std::smatch d;
    if (!std::regex_search(line, d, path)) continue;
    for (const Segment& s : segments(d[1]))
      for (const Box& b : labels) EXPECT_FALSE(meets(s, b)) << b.what << "\n" << line;
  }
}

TEST(PathDiagram, NoLabelIsCrossedByAPath) {
  for (const Model& m : variants()) {
    for (int n : {2, 3, 5, 8}) {
      SCOPED_TRACE(describe(m) + " " + std::to_string(n));
      expect_no_label_crossed(path_diagram(script_of(m, n)));
    }
  }
}

// The values of every free statement of a model's script, `text` each (`wide` that of a mean, a
// variance or a covariance, which may be large), as a fit gives them: by the statement as the R
// script states it, a drawing for each group.
std::vector<DiagramValues> every_value(const Model& m, std::int64_t n, const std::string& text,
                                       const std::string& wide = "") {
  const FitProblem problem = problem_of(m, n, {});
  std::vector<DiagramValues> drawings(std::max<std::size_t>(1, m.groups.size()));
  for (const StatementRow& row :
       statement_rows(m, problem, std::vector<double>(problem.group.size()), {})) {
    std::size_t g = 0;
    while (g < m.groups.size() && m.groups[g].code != row.group) ++g;
    drawings[g].title = row.group.empty() ? "" : "Group " + row.group;
    drawings[g].by_statement[row.lhs + " " + row.op + (row.rhs.empty() ? "" : " " + row.rhs)] =
        wide.empty() || row.op == "~" || row.op == "=~" ? text : wide;
  }
  return drawings;
}

std::string drawn_with(const Model& m, std::int64_t n, const std::vector<DiagramValues>& values,
                       const std::string& note = "Estimates.") {
  DiagramReader reader;
  reader.text(script_of(m, n));
  reader.end();
  return reader.svg(values, note);
}

// With a fit's values, every free path of every variant finds its statement's value, and no
// Mplus label or name is left; values as wide as a fit prints overlap nothing, nor does a path
// cross them.
TEST(PathDiagram, AFitsValuesTakeEveryNamesPlaceClearOfTheRest) {
  std::vector<Model> models = variants();
  models.push_back(with_options({{"times", "0 1 2 4 6"}}, ModelKind::Bivariate));
  for (const Model& m : models) {
    for (int n : {2, 3, 5, 8}) {
      if (!m.times.empty() && n != 5) continue;
      SCOPED_TRACE(describe(m) + " " + std::to_string(n));
      // Effects are within a few units; means and variances may be hundreds.
      const std::string svg = drawn_with(m, n, every_value(m, n, "-1.234***", "-123.456***"));
      EXPECT_EQ(count(svg, "class=\"label free\""), 0);
      EXPECT_EQ(count(svg, "class=\"label estimate\""),
                count(path_diagram(script_of(m, n)), "class=\"label free\""));
      EXPECT_EQ(count(svg, "class=\"legend\""), 0);
      EXPECT_FALSE(std::regex_search(svg, std::regex("class=\"label[^>]*>[^<]*\\("))) << "a label";
      const std::vector<Box> all = boxes(svg);
      for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_GE(all[i].left, 0) << all[i].what;
        for (std::size_t j = i + 1; j < all.size(); ++j) {
          const Box &a = all[i], &b = all[j];
          EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
                      b.bottom <= a.top)
              << a.what << "\n"
              << b.what;
        }
      }
      expect_no_label_crossed(svg);
    }
  }
}

// Each value on its own path; a statement the fit did not give keeps its parameter's symbol
// (without a label's number); each group's drawing under its title, below the one before, the
// notes and then what the values are under them all.
TEST(PathDiagram, PrintsEachStatementsValueOnItsPath) {
  const Model uni;
  std::vector<DiagramValues> values = every_value(uni, 5, "0.5");
  values[0].by_statement["dy3 ~ ly3"] = "-0.203***";
  values[0].by_statement["sy ~~ y0"] = "0.018";  // lavaan's order
  values[0].by_statement.erase("y0 ~1");
  const std::string svg = drawn_with(uni, 5, values, "Estimates of the ML fit.");
  for (const char* label :
       {">-0.203***</text>", ">0.018</text>", "class=\"label free\" x=\"", ">μy0</text>",
        "<text class=\"note\" x=\"20\" y=\"", ">Estimates of the ML fit.</text>"})
    EXPECT_EQ(count(svg, label), 1) << label;
  EXPECT_NE(svg.find("<title>Path diagram of the univariate latent difference score model, 5 "
                     "occasions, with the fit's estimates</title>"),
            std::string::npos);

  // A free loading (of a script edited by hand) by its =~ statement.
  std::string text = script_of(uni, 3);
  text.insert(text.find("OUTPUT:"), "ly2 by y1*;\n");
  DiagramReader edited;
  edited.text(text);
  edited.end();
  EXPECT_EQ(count(edited.svg({{"", {{"ly2 =~ y1", "0.700**"}}}}, ""), ">0.700**</text>"), 1);

  Model grouped = with_options({{"columns", "y1 y2 y3 y4 y5 sex"},
                                {"groups", "sex"},
                                {"group-codes", "1=girls 2=boys"},
                                {"equal", "beta-y"}});
  values = every_value(grouped, 5, "1.5");
  values[1].by_statement["dy1 ~ ly1"] = "2.5**";
  values[1].by_statement["y0 ~1"] = "-1234.567***";
  const std::string both = drawn_with(grouped, 5, values);
  EXPECT_EQ(count(both, ">2.5**</text>"), 1);
  EXPECT_EQ(count(both, "<g transform=\"translate(0 "), 2);
  // Both drawings of one layout, made room for the widest value of either.
  auto nodes = [](const std::string& part) {
    std::string all;
    const std::regex node("<(circle|rect) class=\"(latent|observed)[^>]*>");
    for (auto m = std::sregex_iterator(part.begin(), part.end(), node); m != std::sregex_iterator();
         ++m)
      all += m->str() + "\n";
    return all;
  };
  const std::size_t second = both.rfind("<g transform");
  EXPECT_EQ(nodes(both.substr(0, second)), nodes(both.substr(second)));
  EXPECT_NE(nodes(both.substr(0, second)),
            nodes(drawn_with(grouped, 5, every_value(grouped, 5, "1.5"))));
  const std::size_t girls = both.find(">Group 1</text>"), boys = both.find(">Group 2</text>");
  EXPECT_LT(girls, boys);
  EXPECT_LT(boys, both.find(">2.5**</text>"));
  EXPECT_NE(both.find("Fitted in groups by sex: girls (1) and boys (2); each group's values are "
                      "drawn under its name."),
            std::string::npos);
  EXPECT_EQ(both.find("with its label in"), std::string::npos);
}

// Whether two segments cross (touching ends do not count).
bool cross(const Segment& a, const Segment& b) {
  auto side = [](const Segment& s, double x, double y) {
    return (s.x2 - s.x1) * (y - s.y1) - (s.y2 - s.y1) * (x - s.x1);
  };
  return side(a, b.x1, b.y1) * side(a, b.x2, b.y2) < 0 &&
         side(b, a.x1, a.y1) * side(b, a.x2, a.y2) < 0;
}

// A coupling runs from one variable's level to the other's difference score, which lies beyond
// that variable's chain of levels: it crosses that chain once, and no other level path.
TEST(PathDiagram, ACouplingCrossesOneLevelPath) {
  const std::regex path("<path class=\"one-headed ([a-z]+)\" d=\"([^\"]+)\"");
  int seen = 0;
  for (const Model& m : variants()) {
    if (m.kind != ModelKind::Bivariate) continue;
    for (int n : {2, 5, 8}) {
      SCOPED_TRACE(describe(m) + " " + std::to_string(n));
      std::vector<std::vector<Segment>> couplings;
      std::vector<Segment> levels;  // autoregressions and the paths into and out of differences
      for (const std::string& line : lines(path_diagram(script_of(m, n)))) {
        std::smatch d;
        if (!std::regex_search(line, d, path)) continue;
        if (d[1] == "coupling") couplings.push_back(segments(d[2]));
        if (d[1] == "regression") {
          for (const Segment& s : segments(d[2])) levels.push_back(s);
        }
      }
      for (const auto& coupling : couplings) {
        int crossed = 0;
        for (const Segment& level : levels)
          crossed += std::any_of(coupling.begin(), coupling.end(),
                                 [&](const Segment& c) { return cross(c, level); });
        EXPECT_EQ(crossed, 1);
        ++seen;
      }
    }
  }
  EXPECT_GT(seen, 500);
}

// Arrows of each kind: one for every statement the script makes of that kind (a statement of a
// list of names makes one for each), none for what it fixes at 0, and the covariances of the
// initial levels and slopes that Mplus frees unless the script says otherwise.
TEST(PathDiagram, DrawsAnArrowForEveryStatementOfEveryVariant) {
  for (const Model& m : variants()) {
    SCOPED_TRACE(describe(m));
    const std::string text = script_of(m, 5);
    int one = 0, two = 0;
    std::string model = text.substr(text.find("MODEL:") + 6);
    model = model.substr(0, model.find("OUTPUT:"));
    model = std::regex_replace(model, std::regex("![^\n]*"), "");
    std::istringstream statements(model);
    for (std::string st; std::getline(statements, st, ';');) {
      std::istringstream words(st);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.empty() || st.find("@0") != std::string::npos) continue;
      // Of several indicators only the first is drawn.
      if (std::regex_search(st, std::regex("[A-Za-z_][A-Za-z0-9_]*[0-9][b-i]\\b"))) continue;
      if (st.find(" ON ") != std::string::npos) {  // factors ON covariates: each on each
        const auto on = std::find(w.begin(), w.end(), "ON");
        one += static_cast<int>((on - w.begin()) * (w.end() - on - 1));
      } else if (st.find(" WITH ") != std::string::npos) {  // a factor with each named after it
        two += static_cast<int>(w.size()) - 2;
      } else if (st.find(" by ") != std::string::npos || st.find(" on ") != std::string::npos) {
        ++one;
      } else if (st.find(" with ") != std::string::npos) {
        ++two;
      } else if (w[0][0] == '[') {
        one += static_cast<int>(w.size());  // means: from the constant
      } else {
        two += static_cast<int>(std::count(st.begin(), st.end(), '*') > 0 ? 1 : w.size());
      }
    }
    const int factors = 1 + m.slope(false) + (m.kind == ModelKind::Bivariate) * (1 + m.slope(true));
    const std::string svg = path_diagram(text);
    // Mplus frees the factors' covariances by default, unless covariates make the script state
    // them.
    const int by_default = m.covariates.empty() ? factors * (factors - 1) / 2 : 0;
    EXPECT_EQ(count(svg, "class=\"one-headed"), one);
    EXPECT_EQ(count(svg, "class=\"two-headed"), two + by_default);
    EXPECT_EQ(count(svg, "free by default"), by_default);
  }
}

// Covariates are squares above y's initial level and slope (and again below x's), with an arrow
// to each; the legend names the effects, and the means and variances become intercepts and
// residual variances.
TEST(PathDiagram, DrawsTheCovariatesBesideTheFactorsTheyPredict) {
  Model m(ModelKind::Bivariate);
  m.columns = {"y1", "y2", "x1", "x2", "age", "sex"};
  m.covariates = {"age", "sex"};
  const std::string svg = path_diagram(script_of(m, 2));
  EXPECT_EQ(count(svg, "<rect class=\"observed\""), 4 + 2 * 2);
  EXPECT_EQ(count(svg, ">age</text>"), 2);
  for (const char* line :
       {"κsx,sex: effect of sex on the slope of x", "μy0: intercept of the initial level of y",
        "φsy: residual variance of the slope of y"})
    EXPECT_NE(svg.find(line), std::string::npos) << line;
  std::vector<std::string> unknown;
  path_diagram(script_of(m, 2), &unknown);
  EXPECT_TRUE(unknown.empty());
}

// Occasions unequally spaced: each measurement stands under the level it loads on, the phantom
// levels between them are dashed, and no label is crossed.
TEST(PathDiagram, PhantomLevelsAreDashedAndMeasurementsStandUnderTheirLevels) {
  for (ModelKind kind : {ModelKind::Univariate, ModelKind::Bivariate}) {
    Model m(kind);
    m.times = {0, 1, 3};
    const std::string svg = path_diagram(script_of(m, 3));
    EXPECT_EQ(count(svg, "class=\"latent phantom\""), kind == ModelKind::Bivariate ? 2 : 1);
    EXPECT_NE(svg.find("Dashed circles are phantom levels"), std::string::npos);
    std::map<std::string, double> x;
    for (const Box& b : boxes(svg)) {
      std::smatch name;
      const std::string after = svg.substr(svg.find(b.what) + b.what.size(), 200);
      if (std::regex_search(after, name, std::regex("^\\s*<text class=\"name\"[^>]*>([^<]+)<")))
        x[name[1]] = (b.left + b.right) / 2;
    }
    ASSERT_GT(x["y3"], 0);
    EXPECT_GT(x["y3"], x["ly3"]);
    EXPECT_DOUBLE_EQ(x["y3"], x["ly4"]);
    EXPECT_DOUBLE_EQ(x["y2"], x["ly2"]);
    expect_no_label_crossed(svg);
  }
}

// Groups: the legend names them, and a parameter the whole model leaves unlabelled, free in
// each group, is drawn with the first group's label; the groups' sections are no unknown
// statements.
TEST(PathDiagram, NamesTheGroupsAndDrawsTheFirstGroupsLabels) {
  Model m(ModelKind::Bivariate);
  m.columns = {"y1", "y2", "y3", "x1", "x2", "x3", "sex"};
  m.group_column = "sex";
  m.groups = {{"1", "girls"}, {"2", "boys"}};
  m.equal = {"beta-y", "mean-y0"};
  std::vector<std::string> unknown;
  const std::string svg = path_diagram(script_of(m, 3), &unknown);
  EXPECT_TRUE(unknown.empty());
  for (const char* line : {"βy (1): proportional change of y", "βx (102): proportional change of x",
                           "σyx (107): residual covariance of y and x",
                           "Fitted in groups by sex: girls (1) and boys (2); a parameter free in "
                           "each group is drawn with its label in girls."})
    EXPECT_NE(svg.find(line), std::string::npos) << line;
  expect_no_label_crossed(svg);
}

TEST(PathDiagram, TheLegendIsOptional) {
  const std::string script = script_of(ModelKind::Bivariate, 4);
  const std::string with = path_diagram(script), without = path_diagram(script, nullptr, false);
  EXPECT_GT(count(with, "class=\"legend\""), 10);
  EXPECT_EQ(count(without, "class=\"legend\""), 0);
  EXPECT_EQ(count(without, "class=\"label"), count(with, "class=\"label"));
}

TEST(PathDiagram, AnEditedScriptDrawsTheSameDiagram) {
  std::string edited = script(1, 4);
  auto replace_all = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = edited.find(from); at != std::string::npos;
         at = edited.find(from, at + to.size()))
      edited.replace(at, from.size(), to);
  };
  replace_all("Edit the analysis title here", "Reading and vocabulary, grades 1 to 4");
  replace_all("* (1)", "*-0.2 (1)");
  replace_all("*(3)", "*0.05 (3)");
  replace_all("y2* (5)", "y2*0.5 (5)");
  replace_all("sy by dy2 @1;", "sy by\n  dy2 @1;");  // a statement may run over lines
  // Starting values for the initial levels' and slopes' means and variances, each its own.
  replace_all("[y0 x0 sy sx];", "[y0*20 x0*10 sy*3 sx];");
  replace_all("y0 x0 sy sx;", "y0*15 x0*10 sy*1 sx*0.5;");
  replace_all("\n", "\r\n");
  std::vector<std::string> unknown;
  EXPECT_EQ(path_diagram(edited, &unknown), path_diagram(script(1, 4)));
  EXPECT_TRUE(unknown.empty());
}

TEST(PathDiagram, ReportsStatementsItDoesNotKnow) {
  std::string text = script(0, 3);
  text.insert(text.find("OUTPUT:"),
              "i s | y1@0 y2@1 y3@2;\nf BY y1-y3;\nly1 on ly2 on ly3;\nly1@0 on ly2;\ny0@ sy;\n"
              "ly1 ON age;\ny0 ON age-5;\ny0 ON agegroups;\ny0 ON age @;\n");
  std::vector<std::string> unknown;
  const std::string svg = path_diagram(text, &unknown);
  EXPECT_EQ(unknown, (std::vector<std::string>{
                         "i s | y1@0 y2@1 y3@2", "f BY y1-y3", "ly1 on ly2 on ly3", "ly1@0 on ly2",
                         "y0@ sy", "ly1 ON age", "y0 ON age-5", "y0 ON agegroups", "y0 ON age @"}));
  EXPECT_EQ(svg, path_diagram(script(0, 3)));
}

// Paths a user adds by hand are drawn and named by what they are, not by the models' meanings.
TEST(PathDiagram, NamesAddedPathsByTheirKind) {
  std::string text = script(0, 3);
  text.insert(text.find("OUTPUT:"),
              "sy on y0;\nly2 by y1*;\ny0 with sy (8);\nly1*;\n[ly1];\ndy1 on ly1@0;\n"
              "y0 with ly1 (a<b&c>\"d);\n");
  std::vector<std::string> unknown;
  const std::string svg = path_diagram(text, &unknown);
  EXPECT_TRUE(unknown.empty());
  for (const char* legend : {">b: regression<", ">λ: loading<", ">v: variance<", ">m: mean<",
                             ">φy0,sy (8): covariance of the initial level and the slope of y<"}) {
    EXPECT_NE(svg.find(legend), std::string::npos) << legend;
  }
  // A stated covariance of the initial level and the slope replaces the one Mplus would free.
  EXPECT_EQ(count(svg, "free by default"), 0);
  // A path fixed at 0 is no path: nothing more is drawn for it.
  EXPECT_EQ(count(svg, "βy (1)"), count(path_diagram(script(0, 3)), "βy (1)"));
}

}  // namespace
}  // namespace ldsgen::testing
