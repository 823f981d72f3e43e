#include "lavaan_writer.h"

#include <gtest/gtest.h>

#include "model.h"
#include "model_options.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

std::string r_script(const Model& model, std::string_view data, std::int64_t n,
                     bool header = false) {
  StringSink sink;
  ScriptWriter w(sink);
  write_lavaan_script(w, model, data, n, header);
  w.flush();
  return sink.str();
}

TEST(LavaanWriter, MatchesTheReviewedGoldens) {
  EXPECT_EQ(r_script(ModelKind::Univariate, "d.dat", 3), golden("univariate_3.R"));
  EXPECT_EQ(r_script(ModelKind::Bivariate, "d.dat", 3), golden("bivariate_3.R"));
}

// Robust ML and the standardized solution are asked for in both scripts only where given: the
// default scripts are the reviewed goldens above, byte for byte.
TEST(Scripts, AskForRobustMLAndTheStandardizedSolutionOnlyWhereGiven) {
  const struct {
    std::vector<std::pair<const char*, const char*>> options;
    std::vector<std::string> mplus, r;
  } cases[] = {
      {{{"estimator", "mlr"}},
       {" ANALYSIS: TYPE=MEANSTRUCTURE;", " ESTIMATOR = MLR;", " ITERATIONS = 8000;",
        "OUTPUT:  TECH1 TECH4;"},
       {"fit <- lavaan(model, data = data, meanstructure = TRUE, missing = \"fiml\", estimator = "
        "\"MLR\")",
        "summary(fit, fit.measures = TRUE)"}},
      {{{"standardized", ""}},
       {" ANALYSIS: TYPE=MEANSTRUCTURE;", " ITERATIONS = 8000;",
        "OUTPUT:  TECH1 TECH4 STANDARDIZED CINTERVAL;"},
       {"fit <- lavaan(model, data = data, meanstructure = TRUE, missing = \"fiml\")",
        "summary(fit, fit.measures = TRUE, standardized = TRUE, ci = TRUE)"}},
      {{{"estimator", "mlr"},
        {"groups", "sex"},
        {"group-codes", "1 2"},
        {"columns", "y1 y2 y3 sex"}},
       {" ESTIMATOR = MLR;"},
       {"              missing = \"fiml\", estimator = \"MLR\")"}},
      {{{"estimator", "ml"}, {"standardized", "no"}, {"ci", "0.9"}},
       {"OUTPUT:  TECH1 TECH4;"},
       {"summary(fit, fit.measures = TRUE)"}},
  };
  for (const auto& c : cases) {
    Model m;
    for (const auto& [name, value] : c.options) ASSERT_EQ(set_model_option(&m, name, value), "");
    SCOPED_TRACE(describe(m));
    const std::string mplus = script_of(m, 3), r = r_script(m, "d.dat", 3);
    for (const std::string& line : c.mplus) EXPECT_TRUE(has_line(mplus, line)) << line;
    for (const std::string& line : c.r) EXPECT_TRUE(has_line(r, line)) << line << "\n" << r;
    const bool robust = m.estimator == Estimator::MLR;
    EXPECT_EQ(count(mplus, "MLR"), robust ? 1 : 0);
    EXPECT_EQ(count(r, "MLR"), robust ? 1 : 0);
  }
  // What can't be asked for is refused in words.
  Model m;
  EXPECT_EQ(set_model_option(&m, "estimator", "wls"), "unknown estimator 'wls': ml or mlr");
  EXPECT_EQ(set_model_option(&m, "standardized", "maybe"),
            "--standardized takes no value, or yes or no: not 'maybe'");
  for (const char* level : {"0", "1", "95", "x", "-0.5"})
    EXPECT_EQ(set_model_option(&m, "ci", level),
              std::string("the confidence level '") + level +
                  "' is not a number between 0 and 1, such as 0.95");
  EXPECT_EQ(m.ci_level, 0.95);
}

// A data path as R string literals: the typed quotes go, backslashes and quotes are escaped, and
// a long path is broken between whole characters.
TEST(LavaanWriter, DataPathsBecomeRStrings) {
  const struct {
    std::string name;
    std::size_t width;
    std::vector<std::string> strings;
  } cases[] = {
      {"d.dat", 60, {"\"d.dat\""}},
      {"\"C:\\My Data\\w.dat\"", 60, {"\"C:\\\\My Data\\\\w.dat\""}},
      {"it's \"here\".dat", 60, {"\"it's \\\"here\\\".dat\""}},
      {"abcdef", 5, {"\"abc\"", "\"def\""}},
      {"a\\b", 4, {"\"a\"", "\"\\\\\"", "\"b\""}},
      // Only ASCII is written, so the script means the same in every locale: a character as
      // \u{...}, whole within a literal; a byte that is no UTF-8 as \x..., in a literal of its
      // own, as R refuses the two kinds of escape in one literal.
      {"ü/é", 60, {"\"\\u{fc}/\\u{e9}\""}},
      {"ü/é", 10, {"\"\\u{fc}/\"", "\"\\u{e9}\""}},
      {"予測.dat", 60, {"\"\\u{4e88}\\u{6e2c}.dat\""}},
      {"\xF0\x9F\x98\x80", 60, {"\"\\U{1f600}\""}},
      // GBK's 0x81 0x5C would end a literal after the 0x81 were it written as it is.
      {"AA\x81\\,system('x'))#", 60, {"\"AA\"", "\"\\x81\"", "\"\\\\,system('x'))#\""}},
      {"\xA4\\\x83\\é", 60, {"\"\\xa4\"", "\"\\\\\"", "\"\\x83\"", "\"\\\\\\u{e9}\""}},
      {"\xC3", 60, {"\"\\xc3\""}},                    // a character cut short
      {"\xED\xA0\x80", 60, {"\"\\xed\\xa0\\x80\""}},  // a surrogate is no UTF-8
      {"a\tb\x7F", 60, {"\"a\\u{9}b\\u{7f}\""}},      // control characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r_strings(c.name, c.width), c.strings);
  }
}

// Within 80 columns, whatever the names, the count Mplus allows them and the data path.
TEST(LavaanWriter, LinesStayWithin80Columns) {
  const struct {
    const char *y, *x;
    std::int64_t most;  // the last count whose names fit in 8 characters
  } cases[] = {{"anxiet", "depres", 9}, {"anxie", "depre", 99}, {"an", "de", 99999}};
  const std::string path = "\"/" + std::string(150, 'p') + "/\\\"d.dat\\\"\"";
  for (const auto& c : cases) {
    Model m = with_options({{"y-name", c.y}, {"x-name", c.x}}, ModelKind::Bivariate);
    ASSERT_EQ(add_start(&m, "3=-0.1234567890123"), "");
    ASSERT_EQ(model_count_problem(m, c.most), "");
    const std::string text = r_script(m, path, c.most);
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
      ASSERT_LE(end - begin, 80u) << text.substr(begin, end - begin);
  }
}

// Labels name their meaning, a starting value is a term of its own, and the zeros the Mplus
// script fixes are fixed here too.
TEST(LavaanWriter, StatesEveryParameterOfTheVariant) {
  Model m(ModelKind::Bivariate);
  m.y_name = "anx";
  m.x_name = "dep";
  m.x_change = Change::Proportional;
  m.coupling = Coupling::YToX;
  m.starts[3] = "0.1";
  const std::string text = r_script(m, "d.dat", 3);
  for (const char* line :
       {"\nddep1 ~ coupling_anx_to_dep*lanx1 + start(0.1)*lanx1\n", "\nddep1 ~~ 0*ddep2\n",
        "\nanx1 ~~ rescov_anx_dep*dep1\n", "\nanx0 ~~ cov_anx0_sanx*sanx\n",
        "\ndep0 ~~ cov_sanx_dep0*sanx\n", "\nanx0 ~ mean_anx0*1\n", "\nsanx ~~ var_sanx*sanx\n",
        "\ncolumns <- c(\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  for (const char* absent : {"sdep", "coupling_dep_to_anx"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_TRUE(is_ldsgen_lavaan(text.substr(0, 100)));
  EXPECT_FALSE(is_ldsgen_lavaan("library(lavaan)\n"));
}

TEST(LavaanWriter, ChangeCouplingsReachTheNextOccasion) {
  Model m(ModelKind::Bivariate);
  m.change_coupling = Coupling::YToX;
  m.starts[8] = "0.2";
  const std::string text = r_script(m, "d.dat", 4);
  for (const char* line : {"\ndx2 ~ change_coupling_y_to_x*dy1 + start(0.2)*dy1\n",
                           "\ndx3 ~ change_coupling_y_to_x*dy2 + start(0.2)*dy2\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  for (const char* absent : {"dx4 ~ change", "dx1 ~ change", "change_coupling_x_to_y"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

// A phantom level is a latent variable by a loading fixed at 0, and has no measurement's mean.
TEST(LavaanWriter, PhantomLevelsBetweenOccasionsUnequallySpaced) {
  Model m;
  m.times = {0, 1, 3};
  const std::string r = r_script(m, "d.dat", 3);
  for (const char* part : {"\nly4 =~ 1*y3\n", "\nly3 =~ 0*y1\n", "\nly3 ~ 0*1; dy3 ~ 0*1\n",
                           "\ny3 ~ 0*1; ly4 ~ 0*1\n", "\nly4 ~ 1*ly3\n"})
    EXPECT_NE(r.find(part), std::string::npos) << part << "\n" << r;
  // A variable that does not change has no difference scores, phantom or not.
  m.y_change = Change::None;
  const std::string still = r_script(m, "d.dat", 3);
  for (const char* part : {"\nly3 ~ 0*1\nly3 ~~ 0*ly3\n", "\ny2 ~ 0*1; ly2 ~ 0*1\n"})
    EXPECT_NE(still.find(part), std::string::npos) << part << "\n" << still;
}

// Covariates: each effect labelled, on a line of its own; the model's text, between single
// quotes, has none of its own.
TEST(LavaanWriter, CovariatesPredictTheInitialLevelsAndSlopes) {
  Model m;
  m.columns = {"id", "y1", "y2", "y3", "Age", "sex"};
  m.covariates = {"Age", "sex"};
  const std::string text = r_script(m, "d.dat", 3);
  for (const char* line : {"\ny0 ~ y0_on_age*age\n", "\nsy ~ sy_on_sex*sex\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  const std::size_t begin = text.find("model <- '") + 10, end = text.find("'", begin);
  EXPECT_EQ(text.substr(end, 3), "'\n\n");
  EXPECT_NE(text.substr(begin, end - begin).find("sy ~ sy_on_sex*sex"), std::string::npos);
}

// A file with a header is read by its names (in lower case, as the model's), or by --columns
// where they are given; NA is missing as R writes it, and a numeric code compared as a number.
TEST(LavaanWriter, AHeaderNamesTheColumns) {
  const struct {
    Model model;
    std::vector<const char*> lines, absent;
  } cases[] = {
      {Model(),
       {"na.strings = c(\".\", \"NA\"))\n", "\nnames(data) <- tolower(names(data))\n",
        "stop(\"the data file's header line names no column \", absent[1], call. = FALSE)",
        "\nline <- which(grepl(\"[^[:space:]]\", text))[-1]\n", "\", not a number\", call"},
       {"remove any header line", "value == "}},
      {with_options({{"columns", "id y1 y2 y3"}, {"missing", "-999"}}),
       {"na.strings = \"NA\", col.names = columns)\n", "\n  value[which(value == -999)] <- NA\n"},
       {"tolower", "header = FALSE"}},
  };
  for (const auto& c : cases) {
    const std::string text = r_script(c.model, "d.csv", 3, true);
    EXPECT_NE(text.find("read.table(text = text, header = TRUE"), std::string::npos);
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line;
    for (const char* line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << line;
  }
}

// Free residual variances: a label of each occasion's own (a shared one would hold them equal),
// each taking the starting value of the residuals' label; the covariance stays held equal.
TEST(LavaanWriter, FreeResidualsHaveALabelEach) {
  Model m(ModelKind::Bivariate);
  m.residuals = Residuals::Free;
  m.starts[5] = "0.5";
  const std::string text = r_script(m, "d.dat", 3);
  for (const char* line :
       {"\ny1 ~~ resvar_y1*y1 + start(0.5)*y1\n", "\ny3 ~~ resvar_y3*y3 + start(0.5)*y3\n",
        "\nx2 ~~ resvar_x2*x2\n", "\ny3 ~~ rescov_yx*x3\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("resvar_y*"), std::string::npos);
}

}  // namespace
}  // namespace ldsgen::testing
