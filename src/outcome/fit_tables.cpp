#include "fit_tables.h"

#include <cmath>

#include "formats.h"

namespace ldsgen {

namespace {

// A cell of a table: empty where there is no number.
std::string number(double v) {
  return std::isfinite(v) ? ten_digits(v) : "";
}

bool starts_with(std::string_view text, std::string_view head) {
  return text.empty() || text.substr(0, head.size()) == head;
}

}  // namespace

std::string fit_report(const FitOutcome& o) {
  std::string report =
      o.converged ? ""
                  : "The fit did not converge: the values below are where the search stopped, "
                    "not estimates.\n";
  report += "log-likelihood " + ten_digits(o.log_likelihood) + "\nfree parameters " +
            std::to_string(o.free) + "\ncases " + std::to_string(o.cases) + "\n";
  if (!o.starts.empty()) report += o.starts + "\n";
  if (o.measures)
    for (const auto& [measure, value] : o.measures->named())
      report += measure + " " + ten_digits(value) + "\n";
  report += "estimates (R name, estimate, standard error, meaning):\n";
  for (const ResultRow& row : o.rows)
    report += row.name + " " + ten_digits(row.estimate) + " " + ten_digits(row.se) + " " +
              row.meaning + "\n";
  return report;
}

std::string estimates_csv(const FitOutcome& o) {
  std::string csv = std::string(kEstimatesHead) + "\n";
  for (const StatementRow& r : o.statements) {
    const double z = r.estimate / r.se;
    csv += r.lhs + "," + r.op + "," + r.rhs + "," + r.group + "," + r.label + "," +
           number(r.estimate) + "," + number(r.se) + "," + number(z) + "," +
           number(std::erfc(std::fabs(z) / std::sqrt(2.0))) + "\n";
  }
  return csv;
}

std::string measures_csv(const FitOutcome& o) {
  std::string csv = std::string(kMeasuresHead) + "\n";
  if (o.measures)
    for (const auto& [name, value] : o.measures->named()) csv += name + "," + number(value) + "\n";
  return csv;
}

bool is_estimates_csv(std::string_view start) {
  return starts_with(start, kEstimatesHead);
}

bool is_measures_csv(std::string_view start) {
  return starts_with(start, kMeasuresHead);
}

}  // namespace ldsgen
