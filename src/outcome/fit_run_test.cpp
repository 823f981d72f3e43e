#include "fit_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "data_file.h"
#include "fit_report.h"
#include "model_options.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// A data file held in memory, handed over in blocks of `block` bytes; it fails (as a disk that
// fails) on read number `fails`, if any, and counts how often it is read.
class TextSource : public DataSource {
 public:
  TextSource(std::string text, std::size_t block, int fails = 0)
      : text_(std::move(text)), block_(block), fails_(fails) {}
  bool read(const std::function<bool(std::string_view)>& take, std::string* error) override {
    if (++reads == fails_) {
      *error = "cannot read 'data.dat': Input/output error";
      return false;
    }
    for (std::size_t at = 0; at < text_.size(); at += block_)
      if (!take(std::string_view(text_).substr(at, block_))) return true;
    return true;
  }
  int reads = 0;

 private:
  std::string text_;
  std::size_t block_;
  int fails_;
};

// Cases of one variable at 3 occasions, a level and a slope each, the same way every time, and
// an age where `aged`; the first line a header where `header` names the columns.
std::string cases(int n, const std::string& header = "", bool aged = false) {
  std::uint32_t state = 5;
  auto r = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
  };
  std::string text = header.empty() ? "" : header + "\n";
  for (int i = 0; i < n; ++i) {
    const double level = 10 + 4 * r(), slope = 2 + r();
    for (int t = 0; t < 3; ++t)
      text += std::to_string(level + t * slope + r()) + (t < 2 ? " " : "");
    if (aged || !header.empty()) text += " " + std::to_string(20 + 10 * r());
    text += "\n";
  }
  return text;
}

// Cases enough to fill more than the beginning the check reads.
std::string past_the_beginning() {
  std::string text;
  while (text.size() <= kDataBytes) text += cases(500);
  return text;
}

FitRequest request(const char* occasions, const Model& variant = Model()) {
  FitRequest q;
  q.answers = {std::nullopt, "0", std::nullopt, occasions, variant};
  return q;
}

// Every way a run ends, with what it says, the same for the console and the page: the page's
// JSON holds the problem in the console's words, and the outcome's rows and measures as objects.
TEST(FitRun, EndsEachWayAndSaysWhy) {
  const Model aged = with_options({{"covariates", "age"}});
  const struct {
    const char* name;
    FitRequest q;
    std::string text;
    int fails;
    FitRun::Status status;
    const char* problem;  // the start of run.problem
    const char* json;     // in the page's JSON
  } runs[] = {
      {"answers refused", request("1"), cases(50), 0, FitRun::kAnswers, "", "\"problem\":\""},
      {"unreadable", request("3"), cases(50), 1, FitRun::kUnread,
       "cannot read 'data.dat': Input/output error", "Input/output error"},
      {"unreadable on the second pass", request("3"), cases(50), 2, FitRun::kUnread,
       "cannot read 'data.dat'", "cannot read"},
      {"no values", request("3"), " , \n\n", 0, FitRun::kRefused, "the data file holds no values",
       "\"problem\":\"the data file holds no values\""},
      {"read wrongly", request("3"), "1 2 3\n4 5\n6 7 8\n9 10 11 12\n", 0, FitRun::kRefused,
       "not fitted: the file would be read wrongly",
       "\"problem\":\"the file would be read wrongly: line 2 has 2 values"},
      // (Past the beginning the check reads, where the reader finds it.)
      {"a case cut short", request("3"), past_the_beginning() + "1 2\n", 0, FitRun::kRefused,
       "the data file's last case has 2 of its 3 values", "last case"},
      {"too few cases", request("3"), cases(2), 0, FitRun::kRefused, "2 cases are too few",
       "too few"},
      {"fitted", request("3"), cases(200), 0, FitRun::kFitted, "",
       "\"rows\":[{\"name\":\"mean_y0\",\"estimate\":\""},
      {"a header names the covariate's column", request("3", aged), cases(200, "y1 y2 y3 age"), 0,
       FitRun::kFitted, "",
       "\"measures\":[{\"name\":\"Cases\",\"value\":\"200\"},{\"name\":\"Log-likelihood\","},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "fitted") {
      // Robust ML reads the cases again from the source, to the same fit.
      FitRequest robust = c.q;
      ASSERT_EQ(set_model_option(&robust.answers.variant, "estimator", "mlr"), "");
      TextSource again(c.text, 1000);
      const FitRun mlr = run_fit(robust, again);
      EXPECT_EQ(again.reads, 3);
      EXPECT_FALSE(mlr.outcome.robust_measures.empty());
      // The page's measures are the report's, in words, robust ML's among them.
      const std::string json = fit_json(mlr);
      for (const auto& [name, value] : measures_in_words(mlr.outcome))
        EXPECT_NE(json.find("{\"name\":\"" + name + "\",\"value\":\"" + value + "\"}"),
                  std::string::npos)
            << name << " " << value << "\n"
            << json;
      EXPECT_NE(json.find("\"name\":\"Robust Comparative Fit Index (CFI)\""), std::string::npos);
    }
    TextSource source(c.text, 1000, c.fails);
    const FitRun run = run_fit(c.q, source);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.problem.substr(0, std::string(c.problem).size()), c.problem) << run.problem;
    const std::string json = fit_json(run);
    EXPECT_NE(json.find(c.json), std::string::npos) << json;
    EXPECT_EQ(json.find("\"rows\"") != std::string::npos, c.status == FitRun::kFitted);
  }
}

// The file is read twice, its beginning to check it, then whole, however its blocks come: one
// larger than the beginning the check takes, or a byte at a time. The columns read are named
// with their places in the file.
TEST(FitRun, ReadsTheFileAgainWhateverItsBlocks) {
  const Model aged = with_options({{"covariates", "age"}});
  std::string big = cases(200, "y1 y2 y3 age");
  while (big.size() <= kDataBytes) big += cases(200, "", true);
  for (const auto& [text, block] :
       {std::pair{big, big.size()}, std::pair{cases(60), std::size_t{1}}}) {
    TextSource source(text, block);
    const FitRun run = run_fit(request("3", text == big ? aged : Model()), source);
    EXPECT_EQ(source.reads, 2);
    ASSERT_EQ(run.status, FitRun::kFitted) << run.problem;
    EXPECT_EQ(run.read.size(), text == big ? 4u : 3u);
    EXPECT_EQ(run.at.front(), 1u);
    EXPECT_EQ(run.at.back(), run.read.size());
    EXPECT_GT(run.outcome.cases, 0);
  }
}

}  // namespace
}  // namespace ldsgen::testing
