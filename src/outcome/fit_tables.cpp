/*
 * Turns a fit's outcome into three CSV tables as text: the statements, the parameters and the
 * measures. estimates_csv and parameters_csv build their rows' numbers through one shared cell
 * helper, so both tables write z, p, the interval and the standardized values alike. The is_*_csv
 * checks compare a file's start with each table's head.
 */
#include "fit_tables.h"

#include <cmath>

#include "formats.h"

namespace ldsgen {

namespace {

// A cell of a table: empty where there is no number.
std::string number(double v) {
  // NaN or infinite values become empty cells rather than text such as "nan".
  return std::isfinite(v) ? ten_digits(v) : "";
}

// z and its two-sided p, the interval, and the standardized values where asked, as cells.
std::string inference_cells(double estimate, double se, double lower, double upper,
                            bool standardized, double std_lv, double std_all, double se_std) {
  // A NaN standard error makes z NaN, so the z and p cells both come out empty.
  const double z = estimate / se;
  // p = erfc(|z|/√2) is the two-sided normal p; for example, z = 1.96 gives about 0.05. The cells
  // follow the head's order: estimate, se, z, p, then the interval.
  std::string cells = number(estimate) + "," + number(se) + "," + number(z) + "," +
                      number(std::erfc(std::fabs(z) / std::sqrt(2.0))) + "," + number(lower) + "," +
                      number(upper);
  if (standardized) cells += "," + number(std_lv) + "," + number(std_all) + "," + number(se_std);
  return cells;
}

// A text cell: in quotes, a quote in it doubled, since words hold commas.
std::string quoted(const std::string& text) {
  std::string cell = "\"";
  // Each quote is doubled, so He said "x" becomes "He said ""x""" and a comma in the words stays
  // inside one cell.
  for (char c : text) cell += c == '"' ? "\"\"" : std::string(1, c);
  return cell + "\"";
}

constexpr char kStandardizedHead[] = ",std.lv,std.all,se.std";

bool starts_with(std::string_view text, std::string_view head) {
  // Empty text counts as a match, so an empty file passes every is_*_csv check.
  return text.empty() || text.substr(0, head.size()) == head;
}

}  // namespace

std::string estimates_csv(const FitOutcome& o) {
  // The head's columns follow the order of the cells each row appends, and the standardized
  // columns appear only when the outcome asks for them.
  std::string csv = std::string(kEstimatesHead) + ",ci.lower,ci.upper" +
                    (o.standardized ? kStandardizedHead : "") + "\n";
  for (const StatementRow& r : o.statements)
    csv += r.lhs + "," + r.op + "," + r.rhs + "," + r.group + "," + r.label + "," +
           inference_cells(r.estimate, r.se, r.ci_lower, r.ci_upper, o.standardized, r.std_lv,
                           r.std_all, r.se_std) +
           "\n";
  return csv;
}

std::string parameters_csv(const FitOutcome& o) {
  std::string csv =
      std::string(kParametersHead) + (o.standardized ? kStandardizedHead : "") + ",meaning\n";
  for (const ResultRow& r : o.rows)
    csv += r.name + "," + r.group + "," +
           inference_cells(r.estimate, r.se, r.ci_lower, r.ci_upper, o.standardized, r.std_lv,
                           r.std_all, r.se_std) +
           "," + quoted(r.meaning) + "\n";
  return csv;
}

std::string measures_csv(const FitOutcome& o) {
  std::string csv = std::string(kMeasuresHead) + "\n";
  // Without measures only the head is written, followed by any robust measures.
  if (o.measures)
    for (const auto& [name, value] : o.measures->named()) csv += name + "," + number(value) + "\n";
  for (const auto& [name, value] : o.robust_measures) csv += name + "," + number(value) + "\n";
  return csv;
}

bool is_estimates_csv(std::string_view start) {
  return starts_with(start, kEstimatesHead);
}

bool is_measures_csv(std::string_view start) {
  return starts_with(start, kMeasuresHead);
}

bool is_parameters_csv(std::string_view start) {
  return starts_with(start, kParametersHead);
}

}  // namespace ldsgen
