// The page's estimator: the core's fit, in a WebAssembly module of its own that the page loads
// only when the user first fits, called from its own worker. The data file is read here a block
// at a time, as the console reads it; the file never leaves the computer.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data_file.h"
#include "data_values.h"
#include "fit.h"
#include "fit_outcome.h"
#include "json.h"
#include "model_options.h"
#include "request.h"
#include "words.h"

namespace {

// The fit under way: its model, the data as they come in, and the reader that takes them.
struct Fitting {
  ldsgen::Request request;  // the answers, judged again where a header names the columns
  bool header_columns = false;
  ldsgen::Model model;
  std::int64_t occasions = 0;
  std::unique_ptr<ldsgen::FitProblem> problem;
  std::unique_ptr<ldsgen::CaseReader> cases;
  bool begun = false;                 // the first block was checked
  std::string refused;                // why the file is not fitted, as the console says it
  std::vector<std::string> warnings;  // the check's, as the console gives them
  std::vector<std::string> header;    // the names of the file's header line; empty if none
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
  g_fitting = {};
  ldsgen::Model variant;
  std::string problem = ldsgen::set_model_option_lines(&variant, model_options);
  g_fitting.request = {std::nullopt, model == 1 ? "1" : "0", std::nullopt, occasions_field,
                       variant};
  // As the console: with a header and no columns named, the header names the columns that
  // covariates, groups and an ID are found in; the answers are judged again with them.
  g_fitting.header_columns =
      variant.columns.empty() &&
      (!variant.covariates.empty() || !variant.groups.empty() || !variant.id.empty());
  if (problem.empty() && !g_fitting.header_columns)
    problem = ldsgen::judge(g_fitting.request, ldsgen::Given::kFields).first();
  if (!problem.empty()) g_fitting = {};
  ldsgen::Json json;
  json.key("problem").string(problem);
  g_result = json.done();
  return g_result.c_str();
}

namespace {

// The file's first block, checked for the fit as the console checks the file; the reader made
// for the model it then is. False, with the reason in g_fitting.refused, where it is refused.
bool first_block(std::string_view text, bool last) {
  Fitting& f = g_fitting;
  ldsgen::DataBeginning beginning;
  beginning.status = ldsgen::DataBeginning::kRead;
  beginning.text = std::string(text.substr(0, ldsgen::kDataBytes));
  beginning.whole = last && text.size() <= ldsgen::kDataBytes;
  if (beginning.text.find_first_not_of(" \t\r\n,") == std::string::npos) {
    f.refused = "the data file holds no values";
    return false;
  }
  ldsgen::Verdict v = ldsgen::judge(f.request, ldsgen::Given::kFields);
  if (f.header_columns) {
    const ldsgen::DataSample sample =
        ldsgen::check_data(beginning, v.chosen, v.occasions.value, ldsgen::DataUse::kFit);
    if (sample.header) {
      for (const ldsgen::ProposedColumn& c :
           ldsgen::propose_columns(sample, v.chosen, v.occasions.value))
        f.request.variant.columns.push_back(c.name);
      v = ldsgen::judge(f.request, ldsgen::Given::kFields);
    }
  }
  f.refused = v.first();
  if (!f.refused.empty()) return false;
  f.model = v.chosen;
  f.occasions = v.occasions.value;
  const ldsgen::DataSample sample =
      ldsgen::check_data(beginning, f.model, f.occasions, ldsgen::DataUse::kFit);
  // The header's names as the check and the reader read them.
  if (sample.header) f.header = sample.rows.front();
  f.warnings = sample.warnings;
  if (!sample.misread.empty()) {
    // The console's lines in its order: why, its warnings, its advice.
    std::vector<std::string> why = sample.misread;
    for (const std::string& warning : sample.warnings) why.push_back("warning: " + warning);
    for (const std::string& advice : ldsgen::column_options(sample, f.model, f.occasions))
      why.push_back(advice);
    f.refused = "the file would be read wrongly";
    for (std::size_t k = 0; k < why.size(); ++k) f.refused += (k == 0 ? ": " : "; ") + why[k];
    return false;
  }
  f.problem = std::make_unique<ldsgen::FitProblem>(f.model, f.occasions);
  ldsgen::FitProblem* p = f.problem.get();
  f.cases = std::make_unique<ldsgen::CaseReader>(
      f.model, f.occasions, p->columns, [p](const std::vector<double>& row) { p->add(row); });
  return true;
}

}  // namespace

/// The data file's next block, `size` bytes as the file holds them (a NUL among them), `last`
/// where the file ends with it. Returns 0 once the file is refused, so that the rest need not
/// be read.
EMSCRIPTEN_KEEPALIVE int ldsgen_fit_text(const char* block, std::size_t size, int last) {
  const std::string_view text(block, size);
  if (!g_fitting.begun) {
    g_fitting.begun = true;
    if (!g_fitting.request.occasions || !first_block(text, last != 0)) return 0;
  }
  if (!g_fitting.cases) return 0;
  return g_fitting.cases->text(text) ? 1 : 0;
}

/// Fits the model to the data read. Returns JSON: why the file can't be read, or the outcome:
/// whether it converged, the cases, the measures, the rows (name, estimate, standard error,
/// meaning), the warnings, the tables and the figure.
EMSCRIPTEN_KEEPALIVE const char* ldsgen_fit_end() {
  ldsgen::Json json;
  std::string problem = !g_fitting.refused.empty() ? g_fitting.refused
                        : !g_fitting.cases         ? "no fit was begun"
                                                   : g_fitting.cases->end();
  ldsgen::FitOutcome o;
  // Data no fit can be made of are refused as a file that can't be read is.
  if (problem.empty()) o = ldsgen::fit_outcome(g_fitting.model, g_fitting.problem.get(), true);
  if (problem.empty()) problem = o.refused;
  json.key("problem").string(ldsgen::printable(problem));
  if (problem.empty()) {
    // What was read: each of the model's columns and its place in the file, as the reader
    // places it (by --columns, else by the header's names, else in the model's order).
    const ldsgen::Model& m = g_fitting.model;
    std::vector<std::string> read, at;
    for (std::size_t k = 0; k < g_fitting.problem->columns.size(); ++k) {
      const std::string& name = g_fitting.problem->columns[k];
      const std::vector<std::string>& named = !m.columns.empty() ? m.columns : g_fitting.header;
      std::size_t place = k;
      if (!named.empty()) {
        place = 0;
        while (place < named.size() && !ldsgen::same_name(named[place], name)) ++place;
      }
      read.push_back(name);
      at.push_back(std::to_string(place + 1));
    }
    json.key("read").strings(read);
    json.key("at").strings(at);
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
    // The warnings as the console gives them.
    std::vector<std::string> warnings;
    for (const std::string& w : g_fitting.warnings) warnings.push_back(ldsgen::printable(w));
    for (const std::string& w : o.warnings) warnings.push_back(ldsgen::printable(w));
    json.key("warnings").strings(warnings);
    json.key("estimates").string(o.estimates_csv);
    json.key("measuresCsv").string(o.measures_csv);
    json.key("svg").string(o.svg);
  }
  g_fitting = {};
  g_result = json.done();
  return g_result.c_str();
}

}  // extern "C"
