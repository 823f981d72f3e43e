// The one way from a planned study to its power, for every front end: the model and its
// population values, the question (values to detect, or a restricted variant to reject), the
// numbers of cases and the missing data expected, then the power of each test at each number and
// the smallest number that reaches the target.
#ifndef LDSGEN_POWER_RUN_H_
#define LDSGEN_POWER_RUN_H_

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fit_run.h"
#include "power.h"
#include "request.h"

namespace ldsgen {

struct PowerRequest {
  /// The model (its kind, the count of occasions and its options), judged as the front end
  /// gives them.
  Request answers;
  Given given = Given::kArguments;
  /// The population's values by name: those of a fit's table (where the model has no value of
  /// that name, a number worked out from the values, passed over), then those typed, the later
  /// winning.
  std::vector<std::pair<std::string, double>> table, values;
  /// The values to detect, by name; or the options that make the restricted variant, NAME and
  /// VALUE.
  std::vector<std::string> test;
  std::vector<std::pair<std::string, std::string>> against;
  std::vector<std::int64_t> cases;
  MissingDesign design;
  /// The name of the data file whose missing-data patterns are the design, as the output names
  /// it, where one is read.
  std::string patterns_file;
  double alpha = 0.05, target = 0.8;
  /// Monte Carlo besides: data sets drawn a number of cases, their seeds from `seed`, fitted on
  /// `jobs` threads (the numbers the same whatever their count).
  std::int64_t replications = 0;
  std::uint64_t seed = 1;
  int jobs = 1;
  /// The fits' searches: limits, and a stop for a page.
  SearchOptions search;
  /// Told after each replication how many of all (replications times numbers of cases) are
  /// done, one call at a time whatever the jobs: for a page's progress bar. The numbers do not
  /// hang on it.
  std::function<void(std::int64_t done, std::int64_t all)> progress;
  /// For a page that shares the replications among several workers: this run draws only those
  /// whose index leaves `part` over when divided by `parts`, and hands them back unsummed
  /// (PowerRun::replicated) instead of the Monte Carlo rows.
  int part = 0, parts = 1;
  /// The replications every part handed back, joined in any order: summed up as though drawn
  /// here, to the same numbers.
  std::string replicated;
};

/// The power of one test at one number of cases.
struct PowerRow {
  std::int64_t cases = 0;
  std::string method;  // "analytic"
  std::string test;    // "lrt", "wald:KEY"
  double power = NAN;
  double se = NAN;         // Monte Carlo's standard error of the power
  double converged = NAN;  // Monte Carlo's share of replications that converged
  /// Of a Wald test's value over the replications that converged: the mean estimate and its
  /// bias, the estimates' standard deviation, the mean standard error and the share of 95%
  /// intervals that hold the population's value.
  double mean = NAN, bias = NAN, sd = NAN, mean_se = NAN, coverage = NAN;
};

/// One test: its name, its degrees of freedom, its noncentrality a case and the smallest number
/// of cases that reaches the target (0: none does).
struct PowerTest {
  std::string name, words;
  double df = 0, per_case = NAN;
  std::int64_t smallest = 0;
};

struct PowerRun {
  /// Why nothing can be planned: the answers, the population or the question refused.
  std::string problem;
  Model model;
  std::int64_t occasions = 0;
  /// The values the population was given no value for, at their defaults.
  std::vector<std::string> defaults;
  MissingDesign design;
  std::string patterns_file;
  std::size_t patterns = 0;
  double rare = 0;  // the share of the cases in patterns too rare to weigh, left out
  std::vector<PowerTest> tests;
  std::vector<PowerRow> rows;
  std::vector<std::string> warnings;
  double alpha = 0.05, target = 0.8;
  std::int64_t replications = 0;
  std::uint64_t seed = 1;
  /// A part's replications, unsummed, exactly, for the run that sums up every part's.
  std::string replicated;
};

/// The plan; with `patterns`, the design is the missing-data patterns of that data file, read as
/// a fit reads it for the same model.
PowerRun run_power(const PowerRequest& request, DataSource* patterns = nullptr);

/// The numbers of cases "100 200 300", "100,200" or FROM:TO:STEP ("100:1000:50"). Why they
/// can't be read goes to `problem`.
std::vector<std::int64_t> read_cases(std::string_view text, std::string* problem);

/// The run as a person reads it: the design, a table of power by number of cases with a column a
/// test, and for each test the smallest number of cases that reaches the target in a sentence.
std::string power_report(const PowerRun& run);

/// The power curves over the numbers of cases: analytic, with Monte Carlo's points and
/// intervals where there are, the target and where each test reaches it.
std::string power_figure(const PowerRun& run);

/// The run as the page takes it, JSON: `problem` (empty where planned), and where planned the
/// tests, the rows as objects with their numbers as the report gives them, the sentences of the
/// smallest numbers of cases, the warnings, the report, the CSV and the figure.
std::string power_json(const PowerRun& run);

constexpr char kPowerHead[] = "cases,method,test,power,se,converged";
/// A row a number of cases, method and test.
std::string power_csv(const PowerRun& run);
bool is_power_csv(std::string_view start);

}  // namespace ldsgen

#endif  // LDSGEN_POWER_RUN_H_
