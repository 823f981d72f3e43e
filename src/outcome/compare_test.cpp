#include "compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "formats.h"
#include "json.h"
#include "model_options.h"
#include "svg.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// A data file held in memory, handed over in blocks; it fails on read number `fails`, if any.
class TextSource : public DataSource {
 public:
  explicit TextSource(std::string text, int fails = 0) : text_(std::move(text)), fails_(fails) {}
  bool read(const std::function<bool(std::string_view)>& take, std::string* error) override {
    if (++reads == fails_) {
      *error = "cannot read 'data.dat': Input/output error";
      return false;
    }
    for (std::size_t at = 0; at < text_.size(); at += 4096)
      if (!take(std::string_view(text_).substr(at, 4096))) return true;
    return true;
  }
  int reads = 0;

 private:
  std::string text_;
  int fails_;
};

// Cases of a dual change model of y (and a second variable x, driven by y's level, where
// `bivariate`), at `n` occasions, about a tenth of the values missing; the same every time.
std::string cases(int count, int n, bool bivariate = false) {
  std::uint32_t state = 11;
  auto r = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
  };
  std::string text;
  for (int i = 0; i < count; ++i) {
    double y = 10 + 4 * r(), sy = 2 + r(), x = 5 + 3 * r(), sx = 1 + r();
    std::string ys, xs;
    for (int t = 0; t < n; ++t) {
      ys += (r() < -0.4 ? std::string(".") : std::to_string(y + r())) + " ";
      xs += std::to_string(x + r()) + " ";
      const double dy = sy - 0.2 * y, dx = sx - 0.3 * x + 0.1 * y;
      y += dy;
      x += dx;
    }
    text += ys + (bivariate ? xs : "") + "\n";
  }
  return text;
}

CompareRequest request(const char* model, const char* occasions, const char* vary,
                       std::vector<std::pair<std::string, std::string>> options = {}) {
  CompareRequest q;
  Model variant;
  set_model_options(&variant, options);  // a refusal is the comparison's to say
  q.fit.answers = {std::nullopt, model, std::nullopt, occasions, variant};
  q.options = std::move(options);
  q.vary = vary;
  return q;
}

TEST(Compare, Grid) {
  const struct {
    const char* options;
    std::size_t count;
    const char* first;  // the first and the last variant's settings, "name=value ..."
    const char* last;
    const char* problem;
  } cases[] = {
      {"coupling", 4, "coupling=both", "coupling=none", ""},
      {"coupling,change", 16, "coupling=both change=dual", "coupling=none change=none", ""},
      {"y-change x-change", 16, "y-change=dual x-change=dual", "y-change=none x-change=none", ""},
      {"change-coupling", 4, "change-coupling=none", "change-coupling=x-to-y", ""},
      {"residuals,invariance", 4, "residuals=equal invariance=strong",
       "residuals=free invariance=weak", ""},
      {"equal", 3, "equal=none", "equal=all", ""},
      {"coupling,coupling", 0, "", "", "--compare names 'coupling' twice"},
      {"change,y-change", 0, "", "", "--compare names 'y-change' twice"},
      {"x-change,change", 0, "", "", "--compare names 'change' twice"},
      {"indicators", 0, "", "", "--compare varies change, y-change"},
      {" , ", 0, "", "", "--compare names the options to vary"},
  };
  auto words = [](const Settings& s) {
    std::string w;
    for (const auto& [name, value] : s) w += (w.empty() ? "" : " ") + name + "=" + value;
    return w;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::string problem;
    const std::vector<Settings> grid = compare_grid(c.options, &problem);
    EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem);
    ASSERT_EQ(grid.size(), c.count);
    if (grid.empty()) continue;
    EXPECT_EQ(words(grid.front()), c.first);
    EXPECT_EQ(words(grid.back()), c.last);
  }
}

// A list of variants: a line each, every variant with a setting of each option any line names.
TEST(Compare, ListedVariants) {
  const struct {
    const char* text;
    std::size_t count;
    const char* first;  // the first and the last variant's settings, "name=value ..."
    const char* last;
    const char* problem;
  } lists[] = {
      {"coupling=none\n--coupling=both change=dual\n\n# a note\ncoupling=y-to-x # the one\n", 3,
       "coupling=none change=as given", "coupling=y-to-x change=as given", ""},
      {"residuals=free", 1, "residuals=free", "residuals=free", ""},
      {"coupling", 0, "", "", "the variants' line 1: 'coupling' is not NAME=VALUE"},
      {"\n\nindicators=2", 0, "", "", "the variants' line 3: 'indicators=2' is not NAME=VALUE"},
      {"coupling=none --coupling=both", 0, "", "",
       "the variants' line 1: 'coupling' is named twice"},
      {"\n  # nothing\n", 0, "", "", "the list of variants names none"},
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const std::vector<Settings> listed = listed_variants(c.text, &problem);
    EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem);
    ASSERT_EQ(listed.size(), c.count);
    if (listed.empty()) continue;
    auto words = [](const Settings& s) {
      std::string w;
      for (const auto& [name, value] : s) w += (w.empty() ? "" : " ") + name + "=" + value;
      return w;
    };
    EXPECT_EQ(words(listed.front()), c.first);
    EXPECT_EQ(words(listed.back()), c.last);
  }
  // A setting left as given keeps the option as given.
  CompareRequest q = request("0", "4", "", {{"residuals", "free"}});
  q.variants = "change=none\nchange=dual residuals=equal\nchange=dual\n";
  TextSource source(cases(300, 4));
  const Comparison listed = run_compare(q, source);
  ASSERT_EQ(listed.variants.size(), 3u);
  EXPECT_EQ(listed.variants[0].name, "change none, residuals as given");
  EXPECT_EQ(listed.variants[1].name, "change dual, residuals equal");
  EXPECT_EQ(listed.variants[2].name, "change dual");
  EXPECT_EQ(listed.variants[2].model.residuals, Residuals::Free);
  EXPECT_EQ(listed.variants[1].model.residuals, Residuals::Equal);
  ASSERT_EQ(listed.tests.size(), 2u);
  EXPECT_EQ(listed.tests[0].restricted, 0u);
  EXPECT_EQ(listed.tests[0].general, 2u);
  EXPECT_EQ(listed.tests[1].restricted, 1u);
  EXPECT_EQ(listed.tests[1].general, 2u);
}

// Every variant fitted from the one reading is the fit of it alone, whatever the number of jobs;
// the nesting found from the paths gives the tests, directly nested ones by default.
TEST(Compare, FitsEachVariantAsAFitAlone) {
  const std::string data = cases(300, 4);
  CompareRequest q = request("0", "4", "change,residuals");
  TextSource one_source(data);
  const Comparison one = run_compare(q, one_source);
  EXPECT_EQ(one_source.reads, 2);  // its beginning, then whole: once for all the variants
  q.jobs = 3;
  TextSource three_source(data);
  const Comparison three = run_compare(q, three_source);
  ASSERT_EQ(one.run.status, FitRun::kFitted) << one.run.problem;
  ASSERT_EQ(one.variants.size(), 8u);
  ASSERT_EQ(three.variants.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) {
    const ComparedVariant& v = one.variants[k];
    SCOPED_TRACE(v.name);
    EXPECT_TRUE(v.fitted());
    EXPECT_EQ(v.outcome.log_likelihood, three.variants[k].outcome.log_likelihood);
    FitRequest alone = q.fit;
    ASSERT_EQ(set_model_options(&alone.answers.variant, v.settings), "");
    TextSource source(data);
    const FitRun run = run_fit(alone, source);
    EXPECT_NEAR(v.outcome.log_likelihood, run.outcome.log_likelihood, 1e-7);
    EXPECT_EQ(v.npar, run.outcome.free);
  }
  EXPECT_EQ(one.variants[0].name, "change dual, residuals equal");
  EXPECT_EQ(one.variants[1].name, "residuals free");
  EXPECT_EQ(one.variants[2].name, "change proportional");
  EXPECT_EQ(tests_csv(one), tests_csv(three));
  EXPECT_EQ(comparison_csv(one), comparison_csv(three));
  // Directly nested: no change in constant and in proportional change, not in dual change; the
  // residuals equal in free.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (const NestedTest& t : one.tests) {
    pairs.emplace_back(t.restricted, t.general);
    EXPECT_NEAR(t.test.chisq,
                2 * (one.variants[t.general].outcome.log_likelihood -
                     one.variants[t.restricted].outcome.log_likelihood),
                1e-9);
    EXPECT_EQ(t.test.df, one.variants[t.general].npar - one.variants[t.restricted].npar);
  }
  const std::vector<std::pair<std::size_t, std::size_t>> direct = {{0, 1}, {2, 0}, {2, 3}, {4, 0},
                                                                   {4, 5}, {6, 2}, {6, 4}, {6, 7},
                                                                   {3, 1}, {5, 1}, {7, 3}, {7, 5}};
  for (const auto& pair : direct)
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), pair), pairs.end())
        << pair.first << " in " << pair.second;
  EXPECT_EQ(pairs.size(), direct.size());
  q.all_tests = true;
  TextSource all_source(data);
  EXPECT_EQ(run_compare(q, all_source).tests.size(), direct.size() + 7u);

  const std::string csv = comparison_csv(one);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "variant,change,residuals,npar,logl,aic,bic,bic2,chisq,df,pvalue,rmsea,"
            "rmsea.ci.lower,rmsea.ci.upper,cfi,tli,srmr,delta.aic,delta.bic,weight.aic,"
            "weight.bic,converged");
  EXPECT_EQ(count(csv, ",TRUE\n"), 8);
  const std::string tests = tests_csv(one);
  EXPECT_EQ(tests.substr(0, tests.find('\n')), kTestsHead);
  // The tests' numbers in full, as the other tables give them, not a figure's coordinates.
  const NestedTest& first = one.tests.front();
  const std::string row = tests.substr(tests.find('\n') + 1);
  EXPECT_NE(row.find("," + ten_digits(first.test.chisq) + "," + ten_digits(first.test.df) + "," +
                     ten_digits(first.test.pvalue) + "\n"),
            std::string::npos)
      << row;
  EXPECT_TRUE(is_comparison_csv(csv) && is_tests_csv(tests));
  EXPECT_FALSE(is_comparison_csv(tests) || is_tests_csv(csv));
  const std::string report = comparison_report(one, "data.dat");
  for (const std::string& line : lines(report)) EXPECT_LT(line.size(), 100u) << line;
  EXPECT_EQ(count(report, "best by"), 1);
  EXPECT_NE(report.find("directly nested"), std::string::npos);
  // The figure: a dot and a ring a variant, an arrow a test; a drawing ldsgen made.
  const std::string svg = comparison_svg(one);
  EXPECT_TRUE(is_ldsgen_svg(svg));
  EXPECT_EQ(count(svg, "class=\"bic\""), 8);
  EXPECT_EQ(count(svg, "class=\"aic\""), 8);
  EXPECT_EQ(count(svg, "one-headed nested"), static_cast<int>(one.tests.size()));
  double weights = 0;
  for (const ComparedVariant& v : one.variants) weights += v.weight_aic;
  EXPECT_NEAR(weights, 1, 1e-12);
}

// Combinations that can't be fitted together are left out and said; a variant not identified
// or not converged keeps its row without numbers; with robust ML the tests are scaled.
TEST(Compare, LeavesOutAndMarks) {
  const std::string bivariate = cases(300, 4, true);
  TextSource source(bivariate);
  const Comparison left =
      run_compare(request("1", "4", "y-change,change-coupling", {{"coupling", "none"}}), source);
  ASSERT_EQ(left.run.status, FitRun::kFitted) << left.run.problem;
  EXPECT_EQ(left.variants.size() + left.left_out.size(), 16u);
  ASSERT_FALSE(left.left_out.empty());
  EXPECT_NE(left.left_out.front().find("y-change none, change-coupling both: "), std::string::npos)
      << left.left_out.front();

  TextSource two(cases(300, 2));
  const Comparison unidentified = run_compare(request("0", "2", "change"), two);
  ASSERT_EQ(unidentified.run.status, FitRun::kFitted);
  EXPECT_FALSE(unidentified.variants[0].identified);
  EXPECT_NE(comparison_report(unidentified, "d").find("not identified"), std::string::npos);
  EXPECT_NE(comparison_csv(unidentified).find(",FALSE\n"), std::string::npos);
  EXPECT_NE(comparison_svg(unidentified).find("change dual (not fitted)"), std::string::npos);

  CompareRequest stopped = request("0", "4", "residuals");
  stopped.fit_options.search.max_iterations = 1;
  TextSource four(cases(300, 4));
  const Comparison unconverged = run_compare(stopped, four);
  const std::string report = comparison_report(unconverged, "d");
  EXPECT_EQ(count(report, "not converged"), 2);
  EXPECT_NE(report.find("No variant is nested"), std::string::npos);
  EXPECT_EQ(tests_csv(unconverged), std::string(kTestsHead) + "\n");

  TextSource robust_source(bivariate);
  const Comparison robust =
      run_compare(request("1", "4", "coupling", {{"estimator", "mlr"}}), robust_source);
  EXPECT_EQ(robust_source.reads, 2 + 4);  // and once again for each variant
  ASSERT_TRUE(robust.scaled);
  ASSERT_FALSE(robust.tests.empty());
  for (const NestedTest& t : robust.tests) {
    SCOPED_TRACE(std::to_string(t.restricted) + " in " + std::to_string(t.general));
    EXPECT_GT(t.test.scaling, 0);
    EXPECT_NE(t.test.chisq, 2 * (robust.variants[t.general].outcome.log_likelihood -
                                 robust.variants[t.restricted].outcome.log_likelihood));
  }
  EXPECT_NE(tests_csv(robust).find("pvalue,scaling\n"), std::string::npos);
  EXPECT_NE(comparison_report(robust, "d").find("Satorra-Bentler"), std::string::npos);
}

// What the table shows and the tests take of each variant (its measures, robust ML's among them
// the scaling factor, its warnings) is what a fit of it alone gives, though the comparison
// finds the unrestricted model once for all and leaves out what it doesn't show.
TEST(Compare, EachVariantMeasuresAsAFitAlone) {
  const struct {
    const char* model;
    bool bivariate;
    const char* vary;
    std::vector<std::pair<std::string, std::string>> options;
  } runs[] = {
      {"0", false, "change", {}},
      {"1", true, "coupling", {{"estimator", "mlr"}}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.vary);
    const std::string data = cases(300, 4, run.bivariate);
    CompareRequest q = request(run.model, "4", run.vary, run.options);
    q.jobs = 2;
    TextSource source(data);
    const Comparison c = run_compare(q, source);
    ASSERT_EQ(c.run.status, FitRun::kFitted) << c.run.problem;
    ASSERT_EQ(c.variants.size(), 4u);
    // Equal within rounding (the fit alone keeps its data about centres of its own), or both
    // empty.
    auto same = [](const std::vector<std::pair<std::string, double>>& a,
                   const std::vector<std::pair<std::string, double>>& b) {
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_TRUE(std::fabs(a[k].second - b[k].second) <=
                        1e-7 * std::max(1.0, std::fabs(b[k].second)) ||
                    (std::isnan(a[k].second) && std::isnan(b[k].second)))
            << a[k].first << " " << a[k].second << " alone " << b[k].second;
    };
    for (const ComparedVariant& v : c.variants) {
      SCOPED_TRACE(v.name);
      ASSERT_TRUE(v.fitted());
      FitRequest alone = q.fit;
      ASSERT_EQ(set_model_options(&alone.answers.variant, v.settings), "");
      TextSource own(data);
      const FitRun fit = run_fit(alone, own);
      ASSERT_TRUE(fit.outcome.measures);
      same(v.outcome.measures->named(), fit.outcome.measures->named());
      same(v.outcome.robust_measures, fit.outcome.robust_measures);
      EXPECT_EQ(v.outcome.robust_measures.empty(), !c.scaled);
      EXPECT_EQ(v.outcome.warnings, fit.outcome.warnings);
    }
    // The tests' file keeps their numbers to ten digits, as the table of variants does.
    ASSERT_FALSE(c.tests.empty());
    for (const NestedTest& t : c.tests)
      EXPECT_NE(tests_csv(c).find("\"," + ten_digits(t.test.chisq) + "," + ten_digits(t.test.df) +
                                  "," + ten_digits(t.test.pvalue)),
                std::string::npos)
          << tests_csv(c);
  }
}

// A comparison ends where a fit would, and says why in the same words.
TEST(Compare, EndsAsAFitWould) {
  const std::string data = cases(300, 3);
  const struct {
    const char* name;
    CompareRequest q;
    std::string text;
    int fails;
    FitRun::Status status;
    const char* problem;
  } runs[] = {
      {"grid refused", request("0", "3", "sideways"), data, 0, FitRun::kAnswers,
       "--compare varies"},
      {"every variant's options refused", request("0", "3", "change", {{"ci", "2"}}), data, 0,
       FitRun::kAnswers, ""},
      {"every variant's answers refused", request("0", "1", "change"), data, 0, FitRun::kAnswers,
       ""},
      {"unreadable", request("0", "3", "change"), data, 1, FitRun::kUnread, "cannot read"},
      {"unreadable on a second pass", request("0", "3", "change", {{"estimator", "mlr"}}), data, 3,
       FitRun::kUnread, "cannot read"},
      {"too few cases", request("0", "3", "change"), cases(2, 3), 0, FitRun::kRefused, ""},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.name);
    TextSource source(c.text, c.fails);
    const Comparison compared = run_compare(c.q, source);
    EXPECT_EQ(compared.run.status, c.status);
    EXPECT_FALSE(compared.run.problem.empty());
    EXPECT_EQ(compared.run.problem.substr(0, std::string(c.problem).size()), c.problem)
        << compared.run.problem;
    EXPECT_TRUE(compared.left_out.empty());
  }
  // What stops a fit on a thread (memory run out) stops the comparison once every thread ends.
  CompareRequest thrown = request("0", "3", "change");
  thrown.jobs = 2;
  thrown.fit_options.search.stop = []() -> bool { throw std::runtime_error("stopped"); };
  TextSource source(data);
  EXPECT_THROW(run_compare(thrown, source), std::runtime_error);
}

// The page shows what the console shows: each row's cells and mark as the report has them, the
// tests, both CSVs and the figure as saved; where there is no comparison, why, as a fit says it.
TEST(Compare, JsonShowsWhatTheReportShows) {
  const std::string bivariate = cases(300, 4, true);
  const struct {
    const char* name;
    CompareRequest q;
    std::string text;
    const char* has;
  } runs[] = {
      {"ML", request("1", "4", "coupling"), bivariate, "\"estimator\":\"ML\""},
      {"robust ML", request("1", "4", "coupling", {{"estimator", "mlr"}}), bivariate,
       "\"testsHead\":[\"restricted\",\"general\",\"chisq diff\",\"df diff\",\"p\",\"scaling\"]"},
      {"not identified", request("0", "2", "change"), cases(300, 2),
       "\"mark\":\"not identified\",\"fitted\":0"},
      {"not read", request("0", "3", "change"), "", "\"problem\":\"the data file"},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.name);
    TextSource source(c.text);
    const Comparison compared = run_compare(c.q, source);
    const std::string json = comparison_json(compared);
    EXPECT_NE(json.find(c.has), std::string::npos) << json;
    if (compared.run.status != FitRun::kFitted) {
      EXPECT_EQ(json, fit_json(compared.run));
      continue;
    }
    const std::string report = comparison_report(compared, "d");
    // The cases fitted, though the first variant was not.
    std::int64_t cases = 0;
    for (const ComparedVariant& v : compared.variants) cases = std::max(cases, v.outcome.cases);
    EXPECT_NE(json.find("\"cases\":" + std::to_string(cases) + ","), std::string::npos);
    EXPECT_GT(cases, 0);
    for (std::size_t k = 0; k < compared.variants.size(); ++k) {
      const ComparedVariant& v = compared.variants[k];
      const FitMeasures m = v.fitted() ? *v.outcome.measures : FitMeasures();
      // Its cells in the report's decimals, in the table's order, its mark where it has one.
      Json row;
      row.key("cells").strings(
          std::vector<std::string>{std::to_string(k + 1), v.name, std::to_string(v.npar),
                                   v.fitted() ? in_decimals(m.logl, 3) : std::string(),
                                   v.fitted() ? in_decimals(m.aic, 3) : std::string()});
      std::string start = row.done();
      start.resize(start.size() - 2);
      EXPECT_NE(json.find(start), std::string::npos) << start << "\n" << json;
      if (compared.best_bic == k) {
        EXPECT_NE(json.find("\"mark\":\"best by BIC"), std::string::npos);
      }
      if (v.fitted()) {
        EXPECT_NE(report.find(in_decimals(m.aic, 3)), std::string::npos);
      }
    }
    for (const auto& [key, text] : {std::pair{"comparisonCsv", comparison_csv(compared)},
                                    {"testsCsv", tests_csv(compared)},
                                    {"svg", comparison_svg(compared)}}) {
      Json saved;
      saved.key(key).string(text);
      std::string part = saved.done();
      part = part.substr(1, part.size() - 2);
      EXPECT_NE(json.find(part), std::string::npos) << key;
    }
    EXPECT_EQ(count(json, "\"restricted\":"), static_cast<int>(compared.tests.size()));
  }
}

}  // namespace
}  // namespace ldsgen::testing
