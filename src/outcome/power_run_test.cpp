#include "power_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "formats.h"
#include "svg.h"

namespace ldsgen::testing {
namespace {

PowerRequest bivariate() {
  PowerRequest q;
  q.answers.model = "bivariate";
  q.answers.occasions = "4";
  q.values = {{"coupling_x_to_y", 0.1}, {"beta_y", -0.2}, {"resvar_y", 0.5}, {"resvar_x", 0.5}};
  q.test = {"coupling_x_to_y"};
  q.cases = {300, 100};
  return q;
}

TEST(PowerRun, NumbersOfCasesAsTyped) {
  struct Case {
    const char* text;
    std::vector<std::int64_t> cases;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"100 200,300", {100, 200, 300}, ""},
      {" 100:300:100 50", {100, 200, 300, 50}, ""},
      {"5:5:1 ", {5}, ""},
      {"0", {}, "'0' is not a number of cases"},
      {"1.5", {}, "'1.5' is not"},
      {"100:50:10", {}, "'100:50:10' is not"},
      {"1:1000000:1", {}, "is not"},  // more numbers than a table shows
      {"100:200", {}, "FROM:TO:STEP"},
      {"", {}, "give the numbers of cases"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    EXPECT_EQ(read_cases(c.text, &problem), c.cases);
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

// What can't be planned is said, whichever part of the request it is in.
TEST(PowerRun, RefusesWhatCannotBePlanned) {
  struct Case {
    const char* what;
    void (*change)(PowerRequest*);
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"model", [](PowerRequest* q) { q->answers.model = "trivariate"; }, "wrong model"},
      {"alpha", [](PowerRequest* q) { q->alpha = 1; }, "--alpha"},
      {"target", [](PowerRequest* q) { q->target = 0; }, "--target"},
      {"rate", [](PowerRequest* q) { q->design.rate = 1; }, "--missing-rate"},
      {"dropout", [](PowerRequest* q) { q->design.dropout = -0.1; }, "--dropout"},
      {"cases", [](PowerRequest* q) { q->cases.clear(); }, "--cases"},
      {"no question", [](PowerRequest* q) { q->test.clear(); }, "say what the study is to detect"},
      {"two questions",
       [](PowerRequest* q) {
         q->against = {{"coupling", "none"}};
       },
       "one of them"},
      {"groups",
       [](PowerRequest* q) {
         q->answers.variant.group_column = "g";
         q->answers.variant.groups = {{"1", "a"}, {"2", "b"}};
         q->answers.variant.columns = {"y1", "y2", "y3", "y4", "x1", "x2", "x3", "x4", "g"};
       },
       "one group without covariates"},
      {"name",
       [](PowerRequest* q) {
         q->values.push_back({"gamma", 1});
       },
       "named 'gamma'"},
      {"population",
       [](PowerRequest* q) {
         q->values.push_back({"var_y0", -3});
       },
       "not positive definite"},
      {"tested", [](PowerRequest* q) { q->test = {"delta"}; }, "'delta' to test"},
      {"against option",
       [](PowerRequest* q) {
         q->test.clear();
         q->against = {{"coupling", "sideways"}};
       },
       "sideways"},
      {"no restriction",
       [](PowerRequest* q) {
         q->test.clear();
         q->against = {{"coupling", "both"}};
       },
       "not a restriction"},
      // Fewer free values, but a coupling the population lacks: no test of the one against
      // the other.
      {"not nested",
       [](PowerRequest* q) {
         q->answers.variant.coupling = Coupling::XToY;
         q->values = {{"beta_y", -0.2}};
         q->test.clear();
         q->against = {{"coupling", "y-to-x"}, {"y-change", "constant"}};
       },
       "not nested in the population's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PowerRequest q = bivariate();
    c.change(&q);
    const PowerRun run = run_power(q);
    EXPECT_NE(run.problem.find(c.problem), std::string::npos) << run.problem;
    EXPECT_TRUE(run.rows.empty());
  }
}

// A plan: a row a number of cases (in order) and test; the report names the design, the
// defaults, each test and the fewest cases that reach the target; the CSV has the same numbers.
TEST(PowerRun, PlansAStudy) {
  PowerRequest q = bivariate();
  q.test = {"coupling_x_to_y", "beta_y"};
  q.design = {0.1, 0.1, {}};
  // A fit's table: its numbers worked out from the values passed over, the typed values winning.
  q.table = {{"equilibrium_y", 3}, {"beta_y", 0.5}, {"var_sy", 0.5}};
  const PowerRun run = run_power(q);
  ASSERT_EQ(run.problem, "");
  ASSERT_EQ(run.tests.size(), 3u);
  EXPECT_EQ(run.tests[0].name, "lrt");
  EXPECT_EQ(run.tests[0].df, 2);
  EXPECT_EQ(run.tests[1].name, "wald:coupling_x_to_y");
  ASSERT_EQ(run.rows.size(), 6u);
  EXPECT_EQ(run.rows[0].cases, 100);
  EXPECT_EQ(std::count(run.defaults.begin(), run.defaults.end(), "var_sy"), 0);
  EXPECT_EQ(run.rows[3].cases, 300);
  EXPECT_LT(run.rows[1].power, run.rows[4].power);
  const std::string report = power_report(run);
  for (const char* part : {"each value missing at random with probability 0.1",
                           "10% of the cases still there lost", "At their defaults", "var_y0",
                           "the likelihood-ratio test of coupling_x_to_y, beta_y at 0 (df 2",
                           "wald:coupling_x_to_y", "Cases", "reaches power 0.8."})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
  for (std::size_t at = 0, end; at < report.size(); at = end + 1) {
    end = report.find('\n', at);
    EXPECT_LT(end - at, 100u) << report.substr(at, end - at);
  }
  // The figure marks where each test reaches the target, and has no Monte Carlo to show.
  const std::string svg = power_figure(run);
  EXPECT_NE(svg.find("target reached at " + std::to_string(run.tests[0].smallest) + " cases"),
            std::string::npos);
  EXPECT_EQ(svg.find("monte-carlo"), std::string::npos);
  const std::string csv = power_csv(run);
  EXPECT_TRUE(is_power_csv(csv));
  EXPECT_EQ(csv.find("cases,method,test,power,se,converged\n100,analytic,lrt,0."), 0u) << csv;
  EXPECT_NE(csv.find("\n300,analytic,wald:beta_y,"), std::string::npos) << csv;

  // More patterns than can be weighed: the commonest stand for all, and it is said.
  PowerRequest many = bivariate();
  many.answers.variant.indicators = 3;
  many.answers.occasions = "3";
  many.design = {0.1, 0, {}};
  const PowerRun approximate = run_power(many);
  ASSERT_EQ(approximate.warnings.size(), 1u);
  EXPECT_NE(approximate.warnings[0].find("power is approximate"), std::string::npos);
  EXPECT_NE(power_report(approximate).find("of the cases, left out"), std::string::npos);

  // Against a restricted variant; a value with no effect can't be detected by any number.
  PowerRequest against = bivariate();
  against.test.clear();
  against.against = {{"coupling", "y-to-x"}};
  against.values.push_back({"coupling_y_to_x", 0});
  const PowerRun one_way = run_power(against);
  ASSERT_EQ(one_way.problem, "");
  EXPECT_NE(power_report(one_way).find("against coupling=y-to-x"), std::string::npos);
  PowerRequest nothing = bivariate();
  nothing.test = {"coupling_y_to_x"};
  EXPECT_NE(power_report(run_power(nothing)).find("No number of cases lets"), std::string::npos);

  // Without the information to determine the values, the Wald test has no power to show.
  PowerRequest two = bivariate();
  two.answers.model = "univariate";
  two.answers.occasions = "2";
  two.values = {{"beta_y", 0.1}};
  two.test = {"beta_y"};
  const PowerRun singular = run_power(two);
  ASSERT_EQ(singular.problem, "");
  ASSERT_FALSE(singular.warnings.empty());
  EXPECT_NE(singular.warnings.back().find("singular"), std::string::npos);
  EXPECT_NE(power_csv(singular).find("wald:beta_y,,,"), std::string::npos);

  // A restricted fit stopped before it converged is said, and its test has no power.
  PowerRequest stopped = bivariate();
  stopped.search.max_iterations = 1;
  const PowerRun early = run_power(stopped);
  ASSERT_EQ(early.warnings.size(), 1u);
  EXPECT_NE(early.warnings[0].find("did not converge"), std::string::npos);
  EXPECT_EQ(early.tests[0].smallest, 0);
}

// Monte Carlo: the same numbers whatever the number of jobs; power near the analytic; a row a
// number of cases and test, after the analytic rows; the report's table of them.
TEST(PowerRun, MonteCarloIsTheSameOnAnyNumberOfJobs) {
  PowerRequest q;
  q.answers.model = "univariate";
  q.answers.occasions = "4";
  q.values = {{"beta_y", -0.3}, {"resvar_y", 0.3}};
  q.test = {"beta_y"};
  q.cases = {60};
  q.design.rate = 0.1;
  q.replications = 40;
  q.seed = 5;
  q.jobs = 1;
  const PowerRun one = run_power(q);
  q.jobs = 3;
  const PowerRun three = run_power(q);
  ASSERT_EQ(one.rows.size(), 4u);
  EXPECT_EQ(power_csv(one), power_csv(three));
  const PowerRow& wald = one.rows[3];
  EXPECT_EQ(wald.method, "monte-carlo");
  EXPECT_EQ(wald.test, "wald:beta_y");
  EXPECT_EQ(wald.converged, 1);
  EXPECT_NEAR(wald.power, one.rows[1].power, 4 * wald.se + 0.02);
  EXPECT_NEAR(wald.bias, wald.mean + 0.3, 1e-12);
  EXPECT_GT(wald.coverage, 0.8);
  EXPECT_TRUE(std::isnan(one.rows[2].mean));
  const std::string report = power_report(one);
  for (const char* part :
       {"Monte Carlo power: 40 data sets a number of cases (seed 5)", "Mean SE", "wald:beta_y"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
  // The figure: a curve a test about the one number of cases, Monte Carlo's points on them.
  const std::string svg = power_figure(one);
  auto count = [&svg](const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(part); at != std::string::npos; at = svg.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("class=\"curve\""), 2u);
  EXPECT_EQ(count("class=\"monte-carlo\""), 2u);
  EXPECT_EQ(count(">target 0.8<"), 1u);
  EXPECT_NE(svg.find("Monte Carlo, with their 95% intervals"), std::string::npos);
  // The next plan may write over it: it is a drawing of ldsgen's.
  EXPECT_TRUE(is_ldsgen_svg(svg.substr(0, kSvgStart)));
  // A seed of its own gives numbers of its own; a stop asked for ends the draws.
  q.seed = 6;
  EXPECT_NE(power_csv(run_power(q)), power_csv(one));
  q.search.stop = [] { return true; };
  const PowerRun stopped = run_power(q);
  EXPECT_EQ(stopped.rows.back().converged, 0);
  EXPECT_TRUE(std::isnan(stopped.rows.back().power));
  q.replications = -1;
  EXPECT_NE(run_power(q).problem.find("--replications"), std::string::npos);
}

// A data file held in memory, read whole each time.
class Text : public DataSource {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}
  bool read(const std::function<bool(std::string_view)>& take, std::string*) override {
    take(text_);
    return true;
  }

 private:
  std::string text_;
};

// The design from a data file: its patterns in the shares of its cases, for the analytic power
// and for the cases Monte Carlo draws; a file that can't be read for the model, or a design given
// both ways, refused.
TEST(PowerRun, TheDesignMayBeADataFilesPatterns) {
  PowerRequest q;
  q.answers.model = "univariate";
  q.answers.occasions = "3";
  q.values = {{"beta_y", -0.3}, {"resvar_y", 0.3}};
  q.test = {"beta_y"};
  q.cases = {200};
  q.patterns_file = "waves.dat";
  Text file("1 2 3\n2 . 4\n3 4 .\n2 3 4\n");
  PowerRun run = run_power(q, &file);
  ASSERT_EQ(run.problem, "");
  ASSERT_EQ(run.design.patterns.size(), 3u);
  EXPECT_DOUBLE_EQ(run.design.patterns.at({true, true, true}), 0.5);
  EXPECT_NE(power_report(run).find("the missing-data patterns of waves.dat, in their shares (3 "),
            std::string::npos);
  // Fewer cases have every value than in a complete design: less power.
  PowerRequest complete = q;
  EXPECT_LT(run.rows[1].power, run_power(complete).rows[1].power);
  // The cases drawn fall into those patterns.
  RandomStream random(4);
  const auto drawn =
      drawn_data(run.model, 3, std::vector<double>(7, 0.5), run.design, 4000, &random);
  const PatternShares shares = data_shares(*drawn);
  ASSERT_EQ(shares.size(), 3u);
  EXPECT_NEAR(shares.at({true, false, true}), 0.25, 0.03);

  q.design.rate = 0.1;
  EXPECT_NE(run_power(q, &file).problem.find("not both"), std::string::npos);
  q.design.rate = 0;
  Text wrong("1 2 3 4\n5 6 7 8\n");
  EXPECT_NE(run_power(q, &wrong).problem.find("the missing-data patterns of 'waves.dat' can't be "
                                              "read: not fitted: the file would be read wrongly; "),
            std::string::npos)
      << run_power(q, &wrong).problem;
}

// The progress is told once a replication, counting up to all of them over every number of
// cases, one call at a time on any number of jobs; the numbers are those of a run untold.
TEST(PowerRun, TellsItsProgressAReplicationAtATime) {
  PowerRequest q = bivariate();
  q.cases = {80, 40};
  q.replications = 6;
  q.jobs = 3;
  const std::string untold = power_csv(run_power(q));
  std::vector<std::int64_t> told;
  q.progress = [&told](std::int64_t done, std::int64_t all) {
    EXPECT_EQ(all, 12);
    told.push_back(done);
  };
  EXPECT_EQ(power_csv(run_power(q)), untold);
  std::vector<std::int64_t> counted(12);
  for (std::size_t k = 0; k < counted.size(); ++k) counted[k] = static_cast<std::int64_t>(k) + 1;
  EXPECT_EQ(told, counted);
}

// A page shares the replications among its workers: each part draws its share and hands it
// back exactly, and the parts' replications joined in any order sum up to the numbers of one run
// drawing them all; parts missing, doubled or misread are refused, not summed.
TEST(PowerRun, PartsOfTheReplicationsSumUpToTheWhole) {
  PowerRequest q = bivariate();
  q.cases = {80, 40};
  q.design.rate = 0.1;
  q.replications = 7;
  q.seed = 3;
  // Fits stopped short leave replications that did not converge, which are handed back too.
  q.search.max_iterations = 4;
  const PowerRun short_of = run_power(q);
  ASSERT_LT(short_of.rows.back().converged, 1);
  std::vector<std::string> parts;
  q.parts = 3;
  for (q.part = 0; q.part < q.parts; ++q.part) parts.push_back(run_power(q).replicated);
  q.part = 0;
  q.parts = 1;
  q.replicated = parts[1] + parts[2] + parts[0];
  EXPECT_EQ(power_csv(run_power(q)), power_csv(short_of));
  q.replicated.clear();
  q.search = SearchOptions();
  parts.clear();

  const std::string whole = power_csv(run_power(q));
  q.parts = 3;
  for (q.part = 0; q.part < q.parts; ++q.part) {
    std::vector<std::int64_t> told;
    q.progress = [&told](std::int64_t done, std::int64_t all) { told.push_back(all - done); };
    const PowerRun part = run_power(q);
    ASSERT_EQ(part.problem, "");
    EXPECT_EQ(told.size(), q.part == 0 ? 6u : 4u);  // 3, 2 and 2 replications of each number
    EXPECT_EQ(told.back(), 0);
    // A part gives no Monte Carlo rows of its own, only the analytic ones.
    EXPECT_TRUE(std::all_of(part.rows.begin(), part.rows.end(),
                            [](const PowerRow& r) { return r.method == "analytic"; }));
    parts.push_back(part.replicated);
  }
  q.progress = nullptr;
  q.part = 0;
  q.parts = 1;
  q.replicated = parts[2] + parts[0] + parts[1];
  const PowerRun summed = run_power(q);
  ASSERT_EQ(summed.problem, "");
  EXPECT_EQ(power_csv(summed), whole);
  EXPECT_NE(power_json(summed).find("monte-carlo"), std::string::npos);

  std::string misread = parts[0];
  misread[misread.find(' ', misread.find(' ') + 1) + 8] = 'x';  // a number's digit
  const struct {
    std::string text, problem;
  } wrong[] = {{parts[0] + parts[1], "not all there"},
               {parts[0] + parts[0] + parts[1] + parts[2], "can't be read back"},
               {misread + parts[1] + parts[2], "can't be read back"},
               {"40 99 1 1 0\n", "can't be read back"}};
  for (const auto& w : wrong) {
    q.replicated = w.text;
    EXPECT_NE(run_power(q).problem.find(w.problem), std::string::npos) << w.text;
  }
  q.replicated.clear();
  q.parts = 2;
  q.part = 2;
  EXPECT_NE(run_power(q).problem.find("one of their parts"), std::string::npos);
}

// The page's JSON holds what the console says: the report, the CSV and the figure whole, the
// rows' numbers as the report shows them (empty where there are none), the sentences and the
// warnings; a refused plan only why.
TEST(PowerRun, JsonForThePage) {
  PowerRequest q = bivariate();
  q.cases = {100};
  q.replications = 4;
  q.jobs = 1;
  const PowerRun run = run_power(q);
  const std::string json = power_json(run);
  auto quoted = [](std::string text) {
    std::string out;
    for (char c : text)
      out += c == '\n' ? std::string("\\u000a") : c == '"' ? "\\\"" : std::string(1, c);
    return out;
  };
  const std::vector<std::string> parts = {
      "{\"problem\":\"\",\"tests\":[{\"name\":\"lrt\",\"words\":\"the likelihood-ratio test of "
      "coupling_x_to_y at 0\",\"df\":\"1\",\"smallest\":" +
          std::to_string(run.tests[0].smallest) + "},{\"name\":\"wald:coupling_x_to_y\"",
      "{\"cases\":100,\"method\":\"analytic\",\"test\":\"lrt\",\"power\":\"" +
          readable(run.rows[0].power) + "\",\"se\":\"\",\"converged\":\"\",\"mean\":\"\"",
      "{\"cases\":100,\"method\":\"monte-carlo\",\"test\":\"wald:coupling_x_to_y\",\"power\":\"" +
          readable(run.rows[3].power) + "\",\"se\":\"" + readable(run.rows[3].se) +
          "\",\"converged\":\"1.000\",\"mean\":\"" + readable(run.rows[3].mean) + "\",\"bias\":\"" +
          readable(run.rows[3].bias) + "\",\"sd\":\"" + readable(run.rows[3].sd) +
          "\",\"meanSe\":\"" + readable(run.rows[3].mean_se) + "\",\"coverage\":\"" +
          readable(run.rows[3].coverage) + "\"}",
      "\"replications\":4,\"smallest\":[\"With " + std::to_string(run.tests[0].smallest) +
          " cases the likelihood-ratio test of coupling_x_to_y at 0 reaches power 0.8.\",",
      "\"warnings\":[],\"report\":\"" + quoted(power_report(run)) + "\"",
      "\"csv\":\"" + quoted(power_csv(run)) + "\"",
      "\"svg\":\"" + quoted(power_figure(run)) + "\",\"replicated\":\"\"}",
  };
  for (const std::string& part : parts)
    EXPECT_NE(json.find(part), std::string::npos) << part.substr(0, 200);
  q.alpha = 2;
  EXPECT_EQ(power_json(run_power(q)),
            "{\"problem\":\"--alpha must lie between 0 and 1, such as 0.05\"}");
}

}  // namespace
}  // namespace ldsgen::testing
