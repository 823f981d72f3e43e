// Feeds arbitrary bytes to the readers of files ldsgen did not write: as the beginning of a data
// file, checked against both models; as a whole data file, read in two blocks and fitted; and as
// an Mplus output, whose dynamics are then worked out and drawn. Nothing may crash or hang, and
// the figures must hold no number that is not one. Its seeds: the golden files, the small data
// files of tests/fuzz/data (three values a case, whose numbers reach the fit: complete, missing,
// in other units, degenerate) and tests/fuzz/regressions, inputs that once crashed it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data_file.h"
#include "data_values.h"
#include "dynamics_figure.h"
#include "fit_outcome.h"
#include "mplus_output.h"
#include "numbers.h"

namespace {

// Whether an SVG's tags hold a number that is not one (nan, inf); the texts between them may name a
// variable "nan".
bool holds_a_non_number(const std::string& svg) {
  std::string tags;
  for (std::size_t at = 0, end; (end = svg.find('>', at)) != std::string::npos;
       at = svg.find('<', end)) {
    tags.append(svg, at, end + 1 - at);
  }
  return tags.find("nan") != std::string::npos || tags.find("inf") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    // Three occasions a case, a block ending anywhere.
    const ldsgen::Model model;
    ldsgen::FitDataReader data(model, 3);
    ldsgen::CaseReader cases(model, 3, data.columns(),
                             [&](const std::vector<double>& row) { data.add(row); });
    cases.text(std::string_view(text).substr(0, size / 2));
    cases.text(std::string_view(text).substr(size / 2));
    ldsgen::FitOptions figure;
    figure.figure = true;
    if (cases.end().empty() &&
        holds_a_non_number(
            ldsgen::fit_outcome(model, ldsgen::FitProblem(model, 3, data.finish()), figure).svg))
      std::abort();
  }
  for (const ldsgen::ModelKind kind :
       {ldsgen::ModelKind::Univariate, ldsgen::ModelKind::Bivariate}) {
    ldsgen::DataBeginning beginning;
    beginning.status = ldsgen::DataBeginning::kRead;
    beginning.text = text;
    beginning.whole = size % 2 == 0;
    const ldsgen::Model model(kind);
    const ldsgen::DataSample sample = ldsgen::check_data(beginning, model, 4);
    if (ldsgen::propose_columns(sample, model, 4).size() < sample.columns) std::abort();
  }
  const ldsgen::MplusResults r = ldsgen::read_mplus_output(text);
  if (r.error.empty()) {
    // Few occasions: the count is the output's own, which the console caps before this.
    const std::int64_t n = std::min<std::int64_t>(r.occasions, 60);
    const ldsgen::Trajectory t = ldsgen::trajectory(r.model, r.values, n);
    if (holds_a_non_number(ldsgen::dynamics_svg(r.model, r.values, t))) std::abort();
    // Every cell of the table is empty or a number as printf writes it (read back, it is written
    // the same).
    const std::string csv = ldsgen::trajectory_csv(r.model, t);
    for (std::size_t at = csv.find('\n') + 1, end;
         (end = csv.find_first_of(",\n", at)) != std::string::npos; at = end + 1) {
      const std::string cell = csv.substr(at, end - at);
      double v = 0;
      if (!cell.empty() && (!ldsgen::read_number(cell, &v) || ldsgen::significant(v) != cell))
        std::abort();
    }
  }
  return 0;
}
