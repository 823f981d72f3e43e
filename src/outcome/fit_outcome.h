// Everything a fit gives its user, worked out once for every front end: the fit measures, the
// estimates with their standard errors and meanings, what they say about change, the warnings
// and the figure, as typed values that the renderers (fit_tables.h) write out.
#ifndef LDSGEN_FIT_OUTCOME_H_
#define LDSGEN_FIT_OUTCOME_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fit_measures.h"
#include "fit_problem.h"
#include "robust.h"
#include "search.h"
#include "statements.h"

namespace ldsgen {

/// How a fit is made and what it draws.
struct FitOptions {
  bool figure = false;    // the figure of the change the estimates say
  bool diagram = false;   // the path diagram with the estimates
  int random_starts = 0;  // more starts about the data's, the best kept
  SearchOptions search;   // limits, tolerances, and a stop callback for a page or a thread
  /// The cases again, for robust ML's second pass (--estimator=mlr); without them the standard
  /// errors and the test are ML's.
  CaseSource cases;
  /// Each group's unrestricted model, found once for models fitted to the same data
  /// (saturated_models()); without it each fit finds its own.
  std::shared_ptr<const std::vector<Saturated>> saturated;
  /// Only what a comparison shows and tests: the log-likelihood, the measures (robust ML's too),
  /// the estimates and their standard errors, and the warnings, exactly as a whole fit's; no
  /// derived numbers, statements, standardized values, figure nor diagram.
  bool comparing = false;
};

/// A free value, or a number worked out from them: its name (value_name()), estimate, standard
/// error (NaN where there is none) and meaning; its Wald interval at the model's level, and where
/// asked its standardized values (NaN where none: a number worked out from the values, a value
/// held equal across groups, whose standardized values differ by group).
struct ResultRow {
  /// Where a paper's table puts it.
  enum Section {
    kMeans,       // the initial levels' and slopes' means (intercepts, with covariates)
    kChange,      // proportional changes and couplings
    kCovariates,  // the covariates' effects
    kIndicators,  // loadings and intercepts of the indicators past the first
    kVariances,   // the initial levels' and slopes' variances and covariances
    kResiduals,   // the measured variables' residual variances and covariances
    kDerived,     // what the estimates say about change: equilibrium, eigenvalues
  } section = kDerived;
  std::string name;
  double estimate = NAN, se = NAN;
  std::string meaning;
  double ci_lower = NAN, ci_upper = NAN;
  double std_lv = NAN, std_all = NAN, se_std = NAN;
  std::string group;  // the group whose value it is; empty where shared or without groups
};

struct FitOutcome {
  /// Why the data can't be fitted (no cases, a variable without values, too few cases, ...);
  /// where it is said, there is nothing else but the warnings.
  std::string refused;
  bool converged = false;
  /// Why the search stopped where it did not converge, in words.
  std::string stopped;
  double log_likelihood = 0;
  std::size_t free = 0;
  std::int64_t cases = 0;
  /// The cases left out and why ("2 cases with every value missing left out"), the missing-data
  /// patterns the cases fall into, and the search's iterations.
  std::vector<std::string> left_out;
  std::size_t patterns = 0;
  int iterations = 0;
  /// lavaan's measures; none where the fit did not converge. With robust ML, the scaled and
  /// robust ones too (by lavaan's names, after the others).
  std::optional<FitMeasures> measures;
  std::vector<std::pair<std::string, double>> robust_measures;
  /// What the results were asked for: the model's estimator, standardized values, the level of
  /// the intervals.
  Estimator estimator = Estimator::ML;
  bool standardized = false;
  double ci_level = 0.95;
  /// The estimates, then the equilibrium and eigenvalues.
  std::vector<ResultRow> rows;
  /// The estimates a statement each, as lavaan's parameterEstimates() lists them; none where the
  /// fit did not converge.
  std::vector<StatementRow> statements;
  /// What the user must know: cases left out, negative variances, no convergence.
  std::vector<std::string> warnings;
  /// With random starts, how many reached the best log-likelihood: "7 of 11 starts reached the
  /// best log-likelihood".
  std::string starts;
  /// The figure of the change the estimates say (empty without convergence, or not asked for).
  std::string svg;
  /// The path diagram with the estimates (fit_diagram.h; empty without convergence, or not asked
  /// for).
  std::string diagram;
};

/// Fits the model to the data of `problem` from the data's start, with the model's starting
/// values in place of its own where given, and from more starts about it, the best kept.
FitOutcome fit_outcome(const Model& model, const FitProblem& problem, const FitOptions& options);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_OUTCOME_H_
