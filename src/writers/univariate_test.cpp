#include "univariate.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "lavaan_writer.h"
#include "script.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

TEST(Univariate, WholeScriptForThreeOccasions) {
  Outcome r = run("out.inp\n0\nd.dat\n3\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.script, golden("univariate_3.inp"));
}

TEST(Univariate, SmallestOccasionCount) {
  struct Case {
    const char* n;
    std::string body;
  } cases[] = {
      {"2",
       "!For the variable y\n!Oberved variables and latent level\nly1 by y1 @1;\nly2 by y2 @1;\n"
       "!Autoregressive part\nly2 on ly1 @1;\n!Difference score on latent level\n"
       "dy1 by ly2 @1;\n!Auto-porpotion of difference score on level\n"
       "! add the starting values after *\ndy1 on ly1 * (1);\n"
       "!Model relationship between slope and ds\nsy by dy1 @1;\ny0 by ly1 @1;\n"
       "! Set the means and variance to be 0\n[y1@0]; [ly1@0]; [dy1@0]; ly1@0; dy1@0;\n"
       "[y2@0]; [ly2@0];ly2@0;\n"
       "[y0 sy];\ny0 sy;\n!Set all residuals to be equal\ny1* (2);\ny2* (2);\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Outcome r = run(std::string("s 0 d ") + c.n);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(model_body(r.script), c.body);
  }
}

// Counts the body's lines by their shape: the name before the first digit and what follows the
// last digit.
std::map<std::string, int> shapes(const std::string& body) {
  std::map<std::string, int> count;
  for (const std::string& line : lines(body)) {
    std::string shape;
    for (char c : line) {
      if (c >= '0' && c <= '9') {
        if (shape.empty() || shape.back() != '#') shape += '#';
      } else {
        shape += c;
      }
    }
    ++count[shape];
  }
  return count;
}

TEST(Univariate, LargeCountsGrowEachLoopByItsRange) {
  const int n = 5000;
  Outcome r = run("s 0 d " + std::to_string(n));
  ASSERT_EQ(r.status, 0);
  std::map<std::string, int> count = shapes(model_body(r.script));
  EXPECT_EQ(count["ly# by y# @#;"], n);
  EXPECT_EQ(count["ly# on ly# @#;"], n - 1);
  EXPECT_EQ(count["dy# by ly# @#;"], n - 1);
  EXPECT_EQ(count["dy# on ly# * (#);"], n - 1);
  EXPECT_EQ(count["sy by dy# @#;"], n - 1);
  EXPECT_EQ(count["[y#@#]; [ly#@#]; [dy#@#]; ly#@#; dy#@#;"], n - 1);
  EXPECT_EQ(count["[y#@#]; [ly#@#];ly#@#;"], 1);
  EXPECT_EQ(count["y#* (#);"], n);
  // Labels, neighbours and the last occasion, checked at the far end.
  const std::string body = model_body(r.script);
  EXPECT_NE(body.find("ly5000 on ly4999 @1;\n"), std::string::npos);
  EXPECT_NE(body.find("dy4999 by ly5000 @1;\n"), std::string::npos);
  EXPECT_NE(body.find("dy4999 on ly4999 * (1);\n"), std::string::npos);
  EXPECT_NE(body.find("[y4999@0]; [ly4999@0]; [dy4999@0]; ly4999@0; dy4999@0;\n"
                      "[y5000@0]; [ly5000@0];ly5000@0;\n"),
            std::string::npos);
  // Label 2 belongs to the residuals alone.
  EXPECT_EQ(body.find("(2)"), body.find("\ny1* (2);") + 5);
}

// Occasions at times 0, 1, 3: a level at every unit, the one at 2 a phantom with no measurement
// of its own, the measured variables named by occasion and the levels by unit.
TEST(Univariate, PhantomLevelsBetweenOccasionsUnequallySpaced) {
  Model m;
  m.times = {0, 1, 3};
  const std::string script = script_of(m, 3);
  for (const char* part :
       {"ly1 by y1 @1;\nly2 by y2 @1;\nly4 by y3 @1;\n"
        "!Phantom levels, which no occasion measures: ly3\nly3 by y1@0;\n!Autoregressive part\n",
        "ly4 on ly3 @1;\n", "dy3 on ly3 * (1);\n",
        "[y2@0]; [ly2@0]; [dy2@0]; ly2@0; dy2@0;\n[ly3@0]; [dy3@0]; ly3@0; dy3@0;\n"
        "[y3@0]; [ly4@0];ly4@0;\n",
        "y3* (2);\nOUTPUT:"})
    EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
  EXPECT_EQ(script.find("ly5"), std::string::npos);
}

TEST(Univariate, LargestCountStopsAtTheFirstFailedWrite) {
  Outcome r = run("s 0 d 2147483647", 1 << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.script.size(), std::size_t{1} << 20);
  EXPECT_NE(r.errors.find("\nldsgen: cannot write script file 's': "), std::string::npos);
  EXPECT_FALSE(r.committed);
}

// The web page writes a script at once; it must be the one the dialogue writes piece by piece.
TEST(WholeScript, EqualsTheDialoguesScript) {
  for (ModelKind kind : {ModelKind::Univariate, ModelKind::Bivariate}) {
    StringSink out;
    ScriptWriter w(out);
    write_script(w, kind, "\"C:\\My Data\\w.dat\"", 5);
    w.flush();
    const int code = kind == ModelKind::Bivariate;
    EXPECT_EQ(out.str(), run("s " + std::to_string(code) + " \"C:\\My Data\\w.dat\" 5").script);
  }
}

// Several indicators: the first's loading 1 and intercept 0, the others' loadings labelled and
// started, their intercepts held equal (strong) or free at each occasion (weak), a residual
// variance each; the phantom levels defined by the first; both scripts.
TEST(Univariate, SeveralIndicatorsOfEachLevel) {
  const struct {
    const char* invariance;
    std::vector<std::string> mplus, r;
  } cases[] = {
      {"strong",
       {"y1a y1b y1c y2a y2b y2c y3a y3b y3c ;", "ly1 by y1a @1;", "ly1 by y1b*0.8 (3);",
        "ly3 by y2c* (4);", "ly2 by y1a@0;", "[y1a@0]; [ly1@0]; [dy1@0]; ly1@0; dy1@0;",
        "[y1b] (5);", "[y3c*-1] (6);", "y3a* (2);y3b* (7);y3c* (8);"},
       {"ly1 =~ loading_yb*y1b + start(0.8)*y1b", "ly2 =~ 0*y1a", "y3b ~ intercept_yb*1",
        "y1c ~ intercept_yc*1 + start(-1)*1", "y2c ~~ resvar_yc*y2c"}},
      {"weak",
       {"[y1b];", "[y3c*-1];"},
       {"y3b ~ intercept_yb3*1", "y2c ~ intercept_yc2*1 + start(-1)*1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.invariance);
    const Model m = with_options({{"indicators", "3"},
                                  {"invariance", c.invariance},
                                  {"times", "0 2 3"},
                                  {"start", "3=0.8"},
                                  {"start", "intercept_yc=-1"}});
    for (bool r : {false, true}) {
      StringSink sink;
      ScriptWriter w(sink);
      if (r) write_lavaan_script(w, m, "d.dat", 3);
      if (!r) write_script(w, m, "d.dat", 3);
      w.flush();
      for (const std::string& line : r ? c.r : c.mplus)
        EXPECT_TRUE(has_line(sink.str(), line)) << line << "\n" << sink.str();
    }
  }
  // The bivariate model's indicators of y and x don't covary: their levels carry the relation.
  for (bool r : {false, true}) {
    StringSink sink;
    ScriptWriter w(sink);
    const Model bi = with_options({{"indicators", "2"}}, ModelKind::Bivariate);
    if (r) write_lavaan_script(w, bi, "d.dat", 3);
    if (!r) write_script(w, bi, "d.dat", 3);
    w.flush();
    EXPECT_EQ(sink.str().find(r ? "rescov" : " with x1"), std::string::npos);
    EXPECT_TRUE(has_line(sink.str(), r ? "x3b ~~ resvar_xb*x3b" : "x3a* (6);x3b* (15);"));
  }
}

}  // namespace
}  // namespace ldsgen::testing
