// The page's estimator: the core's fit, in a WebAssembly module of its own that the page loads
// only when the user first fits, called from its own worker. The core reads the data file from
// the worker a block at a time, as the console reads it, and as often as it needs; the file never
// leaves the computer.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "compare.h"
#include "fit_run.h"
#include "model_options.h"
#include "numbers.h"
#include "population_table.h"
#include "power_run.h"
#include "words.h"

// The worker's file from `offset`, at most `size` bytes into `into`: how many (0 at its end), or
// -1 where the browser can't read it.
EM_JS(int, ldsgen_read_block, (double offset, int size, char* into),
      { return Module.readBlock(offset, size, into); });

// How many replications of all a power analysis's Monte Carlo has done, for the page's bar.
EM_JS(void, ldsgen_power_progress, (double done, double all), { Module.powerProgress(done, all); });

namespace {

// The file the user picked, as the worker reads it.
class PageFile : public ldsgen::DataSource {
 public:
  bool read(const std::function<bool(std::string_view)>& take, std::string* error) override {
    std::string block(1 << 20, '\0');
    for (double at = 0;;) {
      const int n = ldsgen_read_block(at, static_cast<int>(block.size()), block.data());
      if (n < 0) {
        *error = "the browser could not read the data file: was it moved or changed?";
        return false;
      }
      if (n == 0 || !take(std::string_view(block.data(), static_cast<std::size_t>(n)))) return true;
      at += n;
    }
  }
};

std::string g_result;

}  // namespace

extern "C" {

/// Fits the model of these answers to the worker's file. Returns JSON: why it can't be fitted,
/// or the outcome (fit_json()).
EMSCRIPTEN_KEEPALIVE const char* ldsgen_fit(int model, const char* occasions_field,
                                            const char* model_options) {
  ldsgen::FitRequest request;
  request.given = ldsgen::Given::kFields;
  request.options.figure = true;
  request.options.diagram = true;
  const std::string problem =
      ldsgen::set_model_option_lines(&request.answers.variant, model_options);
  request.answers.model = model == 1 ? "1" : "0";
  request.answers.occasions = occasions_field;
  ldsgen::FitRun run;
  if (problem.empty()) {
    PageFile file;
    run = ldsgen::run_fit(request, file);
  } else {
    run.status = ldsgen::FitRun::kAnswers;
    run.problem = problem;
  }
  g_result = ldsgen::fit_json(run);
  return g_result.c_str();
}

/// Compares the variants of these answers that vary the options `vary` ("coupling,change"),
/// fitted to the worker's file one after another. Returns JSON: why they can't be compared, or
/// the comparison (comparison_json()).
EMSCRIPTEN_KEEPALIVE const char* ldsgen_compare(int model, const char* occasions_field,
                                                const char* model_options, const char* vary) {
  ldsgen::CompareRequest request;
  request.fit.given = ldsgen::Given::kFields;
  const std::string problem =
      ldsgen::set_model_option_lines(&request.fit.answers.variant, model_options);
  request.fit.answers.model = model == 1 ? "1" : "0";
  request.fit.answers.occasions = occasions_field;
  // Each variant's options are these with its settings in place of theirs.
  for (std::string_view lines = model_options; !lines.empty();) {
    const std::string_view line = lines.substr(0, lines.find('\n'));
    lines.remove_prefix(std::min(line.size() + 1, lines.size()));
    const std::size_t equals = std::min(line.find('='), line.size());
    if (!line.empty())
      request.options.emplace_back(line.substr(0, equals),
                                   line.substr(std::min(equals + 1, line.size())));
  }
  request.vary = vary;
  ldsgen::Comparison compared;
  if (problem.empty()) {
    PageFile file;
    compared = ldsgen::run_compare(request, file);
  } else {
    compared.run.status = ldsgen::FitRun::kAnswers;
    compared.run.problem = problem;
  }
  g_result = ldsgen::comparison_json(compared);
  return g_result.c_str();
}

/// Plans a study of the model of these answers from the Power section's fields, as
/// `ldsgen --power` takes them: the population's values typed (--set) and a fit's table of
/// estimates (--population, the text of its CSV; empty for none), the values to test or the
/// restricted model, the numbers of cases, the missing data, alpha and the target, the Monte
/// Carlo replications (0: analytic only) and their seed. The replications may be shared among
/// several workers: worker `part` of `parts` draws its share and hands it back unsummed (the
/// JSON's "replicated"); then one of them sums up every part's, joined (`replicated`), to the
/// numbers one worker drawing them all would give. Returns JSON (power_json()); the progress of
/// Monte Carlo goes to Module.powerProgress after each replication.
EMSCRIPTEN_KEEPALIVE const char* ldsgen_power(
    int model, const char* occasions_field, const char* model_options, const char* table,
    const char* set, const char* test, const char* against, const char* cases,
    const char* missing_rate, const char* dropout, const char* alpha, const char* target,
    const char* replications, const char* seed, int part, int parts, const char* replicated) {
  ldsgen::PowerRequest q;
  q.given = ldsgen::Given::kFields;
  q.answers.model = model == 1 ? "1" : "0";
  q.answers.occasions = occasions_field;
  std::string problem = ldsgen::set_model_option_lines(&q.answers.variant, model_options);
  // A field left empty takes the console's default; one that is no number is refused as the
  // console refuses it.
  auto number = [](std::string_view text, double otherwise) {
    const auto words = ldsgen::split(text, " \t");
    double value = otherwise;
    if (words.empty()) return value;
    return words.size() == 1 && ldsgen::read_number(words[0], &value) ? value : NAN;
  };
  auto blank = [](const char* text) { return ldsgen::split(text, " \t\r\n").empty(); };
  std::string why;
  if (problem.empty() && *table != '\0') {
    q.table = ldsgen::read_population_table(table, &why);
    if (!why.empty()) problem = "cannot read the population's values from the last fit: " + why;
  }
  if (problem.empty() && !blank(set)) {
    q.values = ldsgen::read_settings(set, &why);
    if (!why.empty()) problem = "population values: " + why;
  }
  for (std::string_view word : ldsgen::split(test, ", ")) q.test.emplace_back(word);
  if (problem.empty() && !blank(against)) {
    q.against = ldsgen::read_pairs(against, &why);
    if (!why.empty()) problem = "restricted model: " + why;
  }
  if (problem.empty()) {
    q.cases = ldsgen::read_cases(cases, &why);
    if (!why.empty()) problem = "numbers of cases: " + why;
  }
  q.design.rate = number(missing_rate, 0);
  q.design.dropout = number(dropout, 0);
  q.alpha = number(alpha, 0.05);
  q.target = number(target, 0.8);
  const double r = number(replications, 0), s = number(seed, 1);
  if (problem.empty() && !(r >= 0 && r <= 100000 && r == std::floor(r)))
    problem = "--replications takes a count from 1 to 100000";
  if (problem.empty() && !(s >= 0 && s < 1e15 && s == std::floor(s)))
    problem = "--seed takes a whole number from 0";
  ldsgen::PowerRun run;
  if (problem.empty()) {
    q.replications = static_cast<std::int64_t>(r);
    q.seed = static_cast<std::uint64_t>(s);
    q.part = part;
    q.parts = parts;
    q.replicated = replicated;
    q.progress = [](std::int64_t done, std::int64_t all) {
      ldsgen_power_progress(static_cast<double>(done), static_cast<double>(all));
    };
    run = ldsgen::run_power(q);
  } else {
    run.problem = problem;
  }
  g_result = ldsgen::power_json(run);
  return g_result.c_str();
}

}  // extern "C"
