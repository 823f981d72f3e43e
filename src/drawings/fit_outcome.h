// Everything a fit gives its user, worked out once for the console and the page: the fit
// measures, the estimates with their standard errors and meanings, what they say about change,
// the warnings, the tables and the figure.
#ifndef LDSGEN_FIT_OUTCOME_H_
#define LDSGEN_FIT_OUTCOME_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fit.h"

namespace ldsgen {

struct FitOutcome {
  /// Why the data can't be fitted (no cases, a variable without values, too few cases, ...);
  /// where it is said, there is nothing else but the warnings.
  std::string refused;
  bool converged = false;
  double log_likelihood = 0;
  std::size_t free = 0;
  std::int64_t cases = 0;
  /// lavaan's measures by its names; none where the fit did not converge.
  std::vector<std::pair<std::string, double>> measures;
  /// The estimates (by value_name()), then the equilibrium and eigenvalues; a standard error is
  /// NaN where there is none.
  struct Row {
    std::string name;
    double estimate, se;
    std::string meaning;
  };
  std::vector<Row> rows;
  /// What the user must know: cases left out, negative variances, no convergence.
  std::vector<std::string> warnings;
  /// With random starts, how many reached the best log-likelihood: "7 of 11 starts reached the
  /// best log-likelihood".
  std::string starts;
  /// The tables as CSV, and the figure of the change the estimates say (empty without
  /// convergence, or without `figure`).
  std::string estimates_csv, measures_csv, svg;
};

/// Fits the model to the data `problem` holds (every case added) from the data's start, with
/// the model's starting values in place of its own where given, and from `random_starts` more
/// about it, the best kept.
FitOutcome fit_outcome(const Model& model, FitProblem* problem, bool figure, int random_starts = 0);

/// The report as the console prints it: the log-likelihood, the count of free values and of
/// cases (and of the starts that reached the best), the measures, then a line for each row
/// (name, estimate, standard error, meaning); first, where the fit did not converge, that the
/// values are not estimates.
std::string fit_report(const FitOutcome& outcome);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_OUTCOME_H_
