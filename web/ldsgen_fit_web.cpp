// The page's estimator: the core's fit, in a WebAssembly module of its own that the page loads
// only when the user first fits, called from its own worker. The core reads the data file from
// the worker a block at a time, as the console reads it, and as often as it needs; the file never
// leaves the computer.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "compare.h"
#include "fit_run.h"
#include "model_options.h"

// The worker's file from `offset`, at most `size` bytes into `into`: how many (0 at its end), or
// -1 where the browser can't read it.
EM_JS(int, ldsgen_read_block, (double offset, int size, char* into),
      { return Module.readBlock(offset, size, into); });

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

}  // extern "C"
