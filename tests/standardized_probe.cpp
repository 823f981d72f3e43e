// For the R check of the standardized solution and the intervals (sem/standardized.R), until the
// console shows them: fits as `ldsgen --fit` does and prints a line per statement, lavaan's
//   lhs op rhs group label est se std.lv std.all se.std ci.lower ci.upper std.ci.lower
//   std.ci.upper se.std.lv
// with an empty rhs or group as "-" and the intervals at LEVEL.
// Usage: standardized_probe LEVEL LDSGEN_OPTIONS... (with --fit's -m, -n, -d and model options).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "data_values.h"
#include "fit_run.h"
#include "inference.h"
#include "intervals.h"
#include "standardized.h"
#include "statements.h"

namespace {

class TextSource : public ldsgen::DataSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  bool read(const std::function<bool(std::string_view)>& block, std::string*) override {
    block(text_);
    return true;
  }

 private:
  std::string text_;
};

std::string shown(const std::string& s) {
  return s.empty() ? "-" : s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: standardized_probe LEVEL LDSGEN_OPTIONS...\n";
    return 2;
  }
  const double level = std::stod(argv[1]);
  const ldsgen::CommandLine line = ldsgen::read_command_line({argv + 2, argv + argc});
  if (!line.error.empty() || !line.data) {
    std::cerr << "standardized_probe: " << line.error << "\n";
    return 2;
  }
  std::ifstream file(*line.data, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  TextSource source(text.str());
  const ldsgen::FitRequest request{
      {std::nullopt, line.model, std::nullopt, line.occasions, line.variant},
      ldsgen::Given::kArguments,
      {}};
  const ldsgen::FitRun run = ldsgen::run_fit(request, source);
  if (run.status != ldsgen::FitRun::kFitted || !run.outcome.converged) {
    std::cerr << "standardized_probe: not fitted: " << run.problem << "\n";
    return 1;
  }
  // The data again, as the fit read them, for the problem the estimates are of.
  ldsgen::FitDataReader data(run.model, run.occasions);
  ldsgen::CaseReader cases(run.model, run.occasions, data.columns(),
                           [&](const std::vector<double>& row) { data.add(row); });
  cases.text(text.str());
  cases.end();
  const ldsgen::FitProblem problem(run.model, run.occasions, data.finish());
  std::vector<double> estimates;
  for (std::size_t k = 0; k < run.outcome.free; ++k)
    estimates.push_back(run.outcome.rows[k].estimate);
  const ldsgen::Covariance covariance = ldsgen::estimate_covariance(problem, estimates);
  const std::vector<ldsgen::StatementRow> rows =
      ldsgen::statement_rows(run.model, problem, estimates, ldsgen::standard_errors(covariance));
  const std::vector<ldsgen::StandardizedRow> std_rows =
      ldsgen::standardized(problem, estimates, covariance);
  if (rows.size() != std_rows.size()) {
    std::cerr << "standardized_probe: " << rows.size() << " statements, " << std_rows.size()
              << " standardized\n";
    return 1;
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const ldsgen::StatementRow& r = rows[k];
    const ldsgen::StandardizedRow& s = std_rows[k];
    const ldsgen::Interval raw = ldsgen::wald_interval(r.estimate, r.se, level);
    const ldsgen::Interval all = ldsgen::wald_interval(s.std_all, s.se_all, level);
    std::printf("%s %s %s %s %s %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g\n",
                r.lhs.c_str(), r.op.c_str(), shown(r.rhs).c_str(), shown(r.group).c_str(),
                shown(r.label).c_str(), r.estimate, r.se, s.std_lv, s.std_all, s.se_all, raw.lower,
                raw.upper, all.lower, all.upper, s.se_lv);
  }
  return 0;
}
