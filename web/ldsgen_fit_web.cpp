// The page's estimator: the core's fit, in a WebAssembly module of its own that the page loads
// only when the user first fits, called from its own worker. The data file is read here a block
// at a time, as the console reads it; the file never leaves the computer.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data_values.h"
#include "fit.h"
#include "fit_outcome.h"
#include "json.h"
#include "model_options.h"
#include "request.h"

namespace {

// The fit under way: its model, the data as they come in, and the reader that takes them.
struct Fitting {
  ldsgen::Model model;
  std::unique_ptr<ldsgen::FitProblem> problem;
  std::unique_ptr<ldsgen::CaseReader> cases;
} g_fitting;

std::string g_result;

// A number as the page shows it, and as the tables keep it; empty where there is none.
std::string shown(double v, const char* format) {
  if (!std::isfinite(v)) return "";
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

extern "C" {

/// Starts a fit of the model of these answers. Returns JSON: why the answers can't be fitted
/// (empty when they can).
EMSCRIPTEN_KEEPALIVE const char* ldsgen_fit_begin(int model, const char* occasions_field,
                                                  const char* model_options) {
  ldsgen::Model variant;
  std::string problem = ldsgen::set_model_option_lines(&variant, model_options);
  const ldsgen::Verdict v =
      ldsgen::judge({std::nullopt, model == 1 ? "1" : "0", std::nullopt, occasions_field, variant},
                    ldsgen::Given::kFields);
  if (problem.empty()) problem = v.first();
  g_fitting = {};
  if (problem.empty()) {
    g_fitting.model = v.chosen;
    g_fitting.problem = std::make_unique<ldsgen::FitProblem>(v.chosen, v.occasions.value);
    ldsgen::FitProblem* p = g_fitting.problem.get();
    g_fitting.cases =
        std::make_unique<ldsgen::CaseReader>(g_fitting.model, v.occasions.value, p->columns,
                                             [p](const std::vector<double>& row) { p->add(row); });
  }
  ldsgen::Json json;
  json.key("problem").string(problem);
  g_result = json.done();
  return g_result.c_str();
}

/// The data file's next block of text.
EMSCRIPTEN_KEEPALIVE void ldsgen_fit_text(const char* block) {
  if (g_fitting.cases) g_fitting.cases->text(block);
}

/// Fits the model to the data read. Returns JSON: why the file can't be read, or the outcome:
/// whether it converged, the cases, the measures, the rows (name, estimate, standard error,
/// meaning), the warnings, the tables and the figure.
EMSCRIPTEN_KEEPALIVE const char* ldsgen_fit_end() {
  ldsgen::Json json;
  std::string problem = g_fitting.cases ? g_fitting.cases->end() : "no fit was begun";
  ldsgen::FitOutcome o;
  // Data no fit can be made of are refused as a file that can't be read is.
  if (problem.empty()) o = ldsgen::fit_outcome(g_fitting.model, g_fitting.problem.get(), true);
  if (problem.empty()) problem = o.refused;
  json.key("problem").string(problem);
  if (problem.empty()) {
    json.key("converged").number(o.converged);
    json.key("cases").number(static_cast<std::uint64_t>(o.cases));
    std::vector<std::string> measures;
    for (const auto& [name, value] : o.measures) {
      measures.push_back(name);
      measures.push_back(shown(value, "%.8g"));
    }
    json.key("measures").strings(measures);
    std::vector<std::string> rows;
    for (const ldsgen::FitOutcome::Row& r : o.rows) {
      for (const std::string& cell : {r.name, shown(r.estimate, "%.6g"), shown(r.se, "%.4g"),
                                      shown(r.estimate / r.se, "%.3f"), r.meaning})
        rows.push_back(cell);
    }
    json.key("rows").strings(rows);
    json.key("warnings").strings(o.warnings);
    json.key("estimates").string(o.estimates_csv);
    json.key("measuresCsv").string(o.measures_csv);
    json.key("svg").string(o.svg);
  }
  g_fitting = {};
  g_result = json.done();
  return g_result.c_str();
}

}  // extern "C"
