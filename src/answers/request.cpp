/*
 * Turns one Request into a Verdict. Each given answer is checked by the field rules or by the
 * argument rules. The model's options are judged only once the model is known, and their fit to
 * the count only once a count is also taken. first() then reports refusals in the order of the
 * questions.
 */
#include "request.h"

#include "model_checks.h"

namespace ldsgen {

// The list runs script, model, data, count, then options, so a refused script name hides every
// later refusal.
std::string Verdict::first() const {
  for (const std::string* problem :
       {&script.problem, &model, &data.problem, &occasions.problem, &options})
    if (!problem->empty()) return *problem;
  return "";
}

Verdict judge(const Request& r, Given given) {
  Verdict v;
  auto file_name = [&](const std::string& text, FileRole role) {
    return given == Given::kFields ? file_name_field(text, role) : file_name_argument(text, role);
  };
  if (r.script) v.script = file_name(*r.script, FileRole::kScript);
  if (r.data) {
    v.data = file_name(*r.data, FileRole::kData);
    if (v.data.problem.empty()) v.data_warnings = data_name_warnings(v.data.name);
  }
  if (r.occasions) v.occasions = occasions_field(*r.occasions);
  v.chosen = r.variant;
  const std::optional<ModelKind> kind = r.model ? model_argument(*r.model) : std::nullopt;
  if (r.model && !kind) {
    v.model = "wrong model '" + printable(*r.model) +
              "': only univariate (uni, 0) and bivariate (bi, 1) can be accepted";
  } else if (kind) {
    v.chosen.kind = *kind;
    v.options = model_problem(v.chosen);
    if (r.occasions && v.occasions.problem.empty()) {
      // v.options holds one message, so the count check runs only when the options themselves
      // passed; the count warnings are gathered either way.
      if (v.options.empty()) v.options = model_count_problem(v.chosen, v.occasions.value);
      v.count_warnings = occasions_warnings(v.chosen, v.occasions.value);
    }
  }
  return v;
}

}  // namespace ldsgen
