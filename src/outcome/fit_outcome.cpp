/*
 * Works out everything a fit reports, in one pass whose order matters. It first adds warnings
 * about the occasions and the data, then returns early if the data are refused. Next it runs
 * best_fit over the given start and any random starts, describes how the starts fared, and fills
 * the summary fields. The estimates' covariance gives standard errors and Wald intervals for each
 * free value and each derived number; under MLR the robust sandwich replaces it. Without
 * convergence, or when only comparing, it returns before the statements, standardized values,
 * diagram and figure.
 */
#include "fit_outcome.h"

#include <cmath>

#include "derived.h"
#include "dynamics_figure.h"
#include "fit.h"
#include "fit_checks.h"
#include "fit_diagram.h"
#include "inference.h"
#include "intervals.h"
#include "model_checks.h"
#include "standardized.h"
#include "statements.h"

namespace ldsgen {

namespace {

// Where a paper's table puts a parameter.
ResultRow::Section section_of(const Parameter& p) {
  // Variances and covariances of measured variables count as residuals, and those of latent
  // variables as variances.
  const bool observed = p.to.role == Role::Observed;
  switch (p.kind) {
    case ParameterKind::Regression:
      return p.from.role == Role::Covariate ? ResultRow::kCovariates : ResultRow::kChange;
    case ParameterKind::Loading:
      return ResultRow::kIndicators;
    case ParameterKind::Mean:
      // A measured variable's mean is an indicator intercept.
      return observed ? ResultRow::kIndicators : ResultRow::kMeans;
    default:
      return observed ? ResultRow::kResiduals : ResultRow::kVariances;
  }
}

}  // namespace

FitOutcome fit_outcome(const Model& m, const FitProblem& problem, const FitOptions& options) {
  FitOutcome o;
  // A model the data can't determine is said before its estimates, which are then arbitrary.
  o.warnings = occasions_warnings(m, static_cast<std::int32_t>(problem.occasions));
  o.left_out = data_warnings(m, problem);
  for (const std::string& w : o.left_out) o.warnings.push_back(w);
  o.cases = problem.cases();
  // Patterns are summed over every group's data.
  for (const Patterns& p : problem.data->groups) o.patterns += p.pattern_count();
  o.refused = data_problem(m, problem);
  // A refusal keeps only the warnings, cases and patterns.
  if (!o.refused.empty()) return o;
  StartCounts counts;
  const FitResult r = best_fit(problem, given_starts(problem, starting_values(problem)),
                               options.random_starts, &counts, options.search);
  if (options.random_starts > 0) {
    // The total counts the given start too, so 10 random starts give, for example, "7 of 11".
    o.starts = std::to_string(counts.reached) + " of " + std::to_string(options.random_starts + 1) +
               " starts reached the best log-likelihood";
    // The others' reasons, which the best alone would lose.
    if (counts.not_started > 0)
      o.starts += "; " + std::to_string(counts.not_started) +
                  " could not start, the covariances they imply not being positive definite";
    if (counts.not_converged > 0)
      o.starts += "; " + std::to_string(counts.not_converged) + " did not converge";
  }
  // No values means no start had a finite log-likelihood.
  if (r.values.empty()) {
    o.refused =
        "the fit can't start: the log-likelihood at the starting values is not finite (the "
        "covariances they imply are not positive definite); give other starting values";
    return o;
  }
  o.estimator = m.estimator;
  o.standardized = m.standardized;
  o.ci_level = m.ci_level;
  o.converged = r.converged;
  o.iterations = r.summary.iterations;
  o.stopped = not_converged(r);
  o.log_likelihood = r.log_likelihood;
  o.free = r.values.size();
  // The estimates' covariances about the data's centres give the derived numbers theirs.
  Covariance covariance = r.converged ? centred_covariance(problem, r.values) : Covariance();
  Covariance raw = raw_covariance(problem, r.values, covariance);
  // The measures against the unrestricted model, said after the estimates' warnings.
  std::vector<std::string> measured;
  // measured collects the measures' warnings, which are appended only after the estimates'
  // warnings.
  if (r.converged) o.measures = fit_measures(problem, r, &measured, options.saturated.get());
  // Robust ML: the sandwich in place of the information's inverse, from a second pass over the
  // cases, and the scaled test.
  if (m.estimator == Estimator::MLR && r.converged && options.cases) {
    const RobustFit robust =
        robust_fit(problem, r, *o.measures, options.cases, covariance, options.saturated.get());
    // Both covariances are replaced, so the standard errors, derived numbers and standardized
    // values below all use the sandwich.
    covariance = robust.centred;
    raw = robust.covariance;
    o.robust_measures = robust.named();
  }
  const std::vector<double> se = standard_errors(raw);
  const Structure& s = problem.groups.front();
  for (std::size_t k = 0; k < r.values.size(); ++k) {
    ResultRow row;
    row.name = value_name(m, problem, k);
    row.estimate = r.values[k];
    // No covariance gives NaN here rather than an index into an empty vector.
    row.se = se.empty() ? NAN : se[k];
    // The meaning and section come from the first group's parameter table, through local[k].
    const Parameter& p = s.table[s.rows[problem.local[k]]];
    row.meaning = p.meaning;
    row.section = section_of(p);
    // A negative group marks a value held equal across groups, which is left without a group name.
    if (problem.group[k] >= 0 && !m.groups.empty())
      row.group = m.groups[static_cast<std::size_t>(problem.group[k])].name;
    o.rows.push_back(row);
  }
  // What they say about change, its standard errors by the delta method: not compared.
  const std::vector<Derived> said =
      options.comparing ? std::vector<Derived>() : derived(m, problem, r.values, covariance);
  for (const Derived& d : said) {
    ResultRow row;
    row.name = d.name;
    row.estimate = d.value;
    row.se = d.se;
    row.meaning = d.meaning;
    o.rows.push_back(row);
  }
  for (ResultRow& row : o.rows) {
    // Intervals are set for derived rows as well as free values.
    const Interval ci = wald_interval(row.estimate, row.se, m.ci_level);
    row.ci_lower = ci.lower;
    row.ci_upper = ci.upper;
  }
  for (const std::string& w : estimate_warnings(m, problem, r.values)) o.warnings.push_back(w);
  // A fit that did not converge keeps its rows and warnings, but has no statements, diagram or
  // figure.
  if (!r.converged) {
    o.warnings.push_back("the fit did not converge: " + o.stopped);
    return o;
  }
  // After convergence, an empty covariance means the information matrix could not be inverted.
  if (covariance.empty())
    o.warnings.push_back(
        "the standard errors could not be computed: the information matrix is not positive "
        "definite, which may be a symptom that the model is not identified");
  o.warnings.insert(o.warnings.end(), measured.begin(), measured.end());
  if (options.comparing) return o;
  o.statements = statement_rows(m, problem, r.values, se);
  const std::vector<StandardizedRow> scaled =
      m.standardized ? standardized(problem, r.values, raw) : std::vector<StandardizedRow>();
  for (std::size_t k = 0; k < o.statements.size(); ++k) {
    StatementRow& row = o.statements[k];
    const Interval ci = wald_interval(row.estimate, row.se, m.ci_level);
    row.ci_lower = ci.lower;
    row.ci_upper = ci.upper;
    if (scaled.empty()) continue;
    row.std_lv = scaled[k].std_lv;
    row.std_all = scaled[k].std_all;
    row.se_std = scaled[k].se_all;
    // A value's own row takes its first statement's; one held equal across groups has none.
    ResultRow& own = o.rows[row.value];
    // The first statement of a value wins, because later ones find std_all already set; with
    // groups, a shared value (group below zero) keeps NaN.
    if (std::isnan(own.std_all) && (m.groups.empty() || problem.group[row.value] >= 0)) {
      own.std_lv = row.std_lv;
      own.std_all = row.std_all;
      own.se_std = row.se_std;
    }
  }
  // The diagram shows std.all exactly when the model asks for standardized values.
  if (options.diagram) o.diagram = fit_diagram(m, problem.occasions, o.statements, m.standardized);
  if (options.figure) {
    const std::vector<Estimates> each = fitted_estimates(m, problem, r.values, covariance);
    // The figure is drawn on the first group's levels.
    o.svg = fitted_dynamics_svg(m, each, problem.groups.front().levels);
  }
  return o;
}

}  // namespace ldsgen
