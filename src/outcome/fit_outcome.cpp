#include "fit_outcome.h"

#include <cmath>

#include "derived.h"
#include "dynamics_figure.h"
#include "fit.h"
#include "fit_checks.h"
#include "inference.h"
#include "model_checks.h"
#include "words.h"

namespace ldsgen {

namespace {

// A variable as the R script names it: in lower case, an indicator by its letter.
std::string r_term(const Model& m, Term t, std::int64_t occasion) {
  return lower_case(term_name(m, t, occasion) +
                    (t.role == Role::Observed ? indicator_letter(m, t.indicator) : ""));
}

// Where lavaan puts a variable when it lists a covariance: in the order the R script first
// defines them, y's levels, difference scores, slope and initial level, then x's.
int order(Term t) {
  const int rank = t.role == Role::Level        ? 1
                   : t.role == Role::Difference ? 2
                   : t.role == Role::Slope      ? 3
                   : t.role == Role::Initial    ? 4
                                                : 0;
  return (t.variable == Variable::X ? 10 : 0) + rank;
}

}  // namespace

std::vector<StatementRow> statement_rows(const Model& m, const FitProblem& problem,
                                         const std::vector<double>& estimates,
                                         const std::vector<double>& se) {
  std::vector<StatementRow> rows;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const std::string group = m.groups.empty() ? "" : m.groups[g].code;
    for (const Path& p : problem.groups[g].paths) {
      if (p.free < 0) continue;
      const std::size_t k = problem.place[g][static_cast<std::size_t>(p.free)];
      std::string lhs = r_term(m, p.to, p.to_occasion), op,
                  rhs = r_term(m, p.from, p.from_occasion);
      if (p.kind == Path::kMean) {
        op = "~1";
        rhs.clear();
      } else if (p.kind == Path::kCovariance) {
        op = "~~";
        if (order(p.from) < order(p.to)) std::swap(lhs, rhs);
      } else if (p.to.role == Role::Observed) {
        op = "=~";  // a loading: the level measured by the indicator
        std::swap(lhs, rhs);
      } else {
        op = "~";
      }
      rows.push_back(
          {lhs, op, rhs, group, value_name(m, problem, k), estimates[k], se.empty() ? NAN : se[k]});
    }
  }
  return rows;
}

FitOutcome fit_outcome(const Model& m, const FitProblem& problem, const FitOptions& options) {
  FitOutcome o;
  // A model the data can't determine is said before its estimates, which are then arbitrary.
  o.warnings = occasions_warnings(m, static_cast<std::int32_t>(problem.occasions));
  for (const std::string& w : data_warnings(m, problem)) o.warnings.push_back(w);
  o.cases = problem.cases();
  o.refused = data_problem(m, problem);
  if (!o.refused.empty()) return o;
  StartCounts counts;
  const FitResult r = best_fit(problem, given_starts(problem, starting_values(problem)),
                               options.random_starts, &counts, options.search);
  if (options.random_starts > 0) {
    o.starts = std::to_string(counts.reached) + " of " + std::to_string(options.random_starts + 1) +
               " starts reached the best log-likelihood";
    // The others' reasons, which the best alone would lose.
    if (counts.not_started > 0)
      o.starts += "; " + std::to_string(counts.not_started) +
                  " could not start, the covariances they imply not being positive definite";
    if (counts.not_converged > 0)
      o.starts += "; " + std::to_string(counts.not_converged) + " did not converge";
  }
  if (r.values.empty()) {
    o.refused =
        "the fit can't start: the log-likelihood at the starting values is not finite (the "
        "covariances they imply are not positive definite); give other starting values";
    return o;
  }
  o.converged = r.converged;
  o.stopped = not_converged(r);
  o.log_likelihood = r.log_likelihood;
  o.free = r.values.size();
  // The estimates' covariances about the data's centres give the derived numbers theirs.
  const Covariance covariance = r.converged ? centred_covariance(problem, r.values) : Covariance();
  const std::vector<double> se = standard_errors(raw_covariance(problem, r.values, covariance));
  const Structure& s = problem.groups.front();
  for (std::size_t k = 0; k < r.values.size(); ++k)
    o.rows.push_back({value_name(m, problem, k), r.values[k], se.empty() ? NAN : se[k],
                      s.table[s.rows[problem.local[k]]].meaning});
  // What they say about change, its standard errors by the delta method.
  for (const Derived& d : derived(m, problem, r.values, covariance))
    o.rows.push_back({d.name, d.value, d.se, d.meaning});
  for (const std::string& w : estimate_warnings(m, problem, r.values)) o.warnings.push_back(w);
  if (!r.converged) {
    o.warnings.push_back("the fit did not converge: " + o.stopped);
    return o;
  }
  if (covariance.empty())
    o.warnings.push_back(
        "the standard errors could not be computed: the information matrix is not positive "
        "definite, which may be a symptom that the model is not identified");
  o.measures = fit_measures(problem, r, &o.warnings);
  o.statements = statement_rows(m, problem, r.values, se);
  if (options.figure)
    o.svg = fitted_dynamics_svg(m, fitted_estimates(m, problem, r.values, covariance),
                                problem.groups.front().levels);
  return o;
}

}  // namespace ldsgen
