/*
 * Runs a fit and gathers what it says into a FitOutcome, which fit_report then prints as text.
 * fit_outcome takes the covariates into the problem before any check or fit reads it. It returns
 * early when the data are refused or the starting values give no finite log-likelihood. Otherwise
 * it searches from the given starts plus random ones and collects estimates with standard errors,
 * derived quantities and warnings. Fit measures, CSVs and the figure are filled only for a
 * converged fit, so an early return leaves them empty.
 */
#include "fit_outcome.h"

#include <cmath>

#include "fit_figure.h"
#include "fit_measures.h"
#include "fit_report.h"
#include "model_checks.h"

namespace ldsgen {

FitOutcome fit_outcome(const Model& m, FitProblem* problem, bool figure, int random_starts) {
  FitOutcome o;
  problem->take_covariates();
  // A model the data can't determine is said before its estimates, which are then arbitrary.
  o.warnings = occasions_warnings(m, static_cast<std::int32_t>(problem->occasions));
  for (const std::string& w : data_warnings(m, *problem)) o.warnings.push_back(w);
  o.cases = problem->cases();
  o.refused = data_problem(m, *problem);
  if (!o.refused.empty()) return o;
  // best_fit counts here how many starts reached the best log-likelihood.
  int reached = 0;
  const FitResult r = best_fit(*problem, given_starts(*problem, starting_values(*problem)),
                               random_starts, &reached);
  // The given start counts too, so 3 random starts read as "n of 4".
  if (random_starts > 0)
    o.starts = std::to_string(reached) + " of " + std::to_string(random_starts + 1) +
               " starts reached the best log-likelihood";
  // Empty values are how best_fit reports that no start gave a finite log-likelihood.
  if (r.values.empty()) {
    o.refused =
        "the fit can't start: the log-likelihood at the starting values is not finite (the "
        "covariances they imply are not positive definite); give other starting values";
    return o;
  }
  o.converged = r.converged;
  o.log_likelihood = r.log_likelihood;
  o.free = r.values.size();
  // The estimates' covariances about the data's centres give the derived numbers theirs.
  const std::vector<double> covariance =
      r.converged ? centred_covariance(*problem, r.values) : std::vector<double>();
  const std::vector<double> se = standard_errors(raw_covariance(*problem, r.values, covariance));
  const Structure& s = problem->groups.front();
  // Each free value's meaning comes from the first group's table, reached through its local row
  // index.
  for (std::size_t k = 0; k < r.values.size(); ++k)
    o.rows.push_back({value_name(m, *problem, k), r.values[k], se.empty() ? NAN : se[k],
                      s.table[s.rows[problem->local[k]]].meaning});
  // What they say about change, its standard errors by the delta method.
  for (const Derived& d : derived(m, *problem, r.values, covariance))
    o.rows.push_back({d.name, d.value, d.se, d.meaning});
  for (const std::string& w : estimate_warnings(m, *problem, r.values)) o.warnings.push_back(w);
  // Returning here leaves measures, both CSVs and the figure empty, while the rows and warnings so
  // far are kept.
  if (!r.converged) {
    o.warnings.push_back("the fit did not converge");
    return o;
  }
  if (covariance.empty())
    o.warnings.push_back(
        "the standard errors could not be computed: the information matrix is not positive "
        "definite, which may be a symptom that the model is not identified");
  o.measures = fit_measures(*problem, r, &o.warnings);
  o.estimates_csv = estimates_csv(m, *problem, r.values, se);
  o.measures_csv = measures_csv(o.measures);
  if (figure) o.svg = fit_dynamics_svg(m, *problem, r.values, covariance);
  return o;
}

std::string fit_report(const FitOutcome& o) {
  // The warning banner leads the report so that an unconverged search is not read as estimates.
  std::string report =
      o.converged ? ""
                  : "The fit did not converge: the values below are where the search stopped, "
                    "not estimates.\n";
  report += "log-likelihood " + ten_digits(o.log_likelihood) + "\nfree parameters " +
            std::to_string(o.free) + "\ncases " + std::to_string(o.cases) + "\n";
  if (!o.starts.empty()) report += o.starts + "\n";
  // Measures are printed only for a converged fit, since only then are they filled.
  for (const auto& [measure, value] : o.measures)
    report += measure + " " + ten_digits(value) + "\n";
  report += "estimates (R name, estimate, standard error, meaning):\n";
  for (const FitOutcome::Row& row : o.rows)
    report += row.name + " " + ten_digits(row.estimate) + " " + ten_digits(row.se) + " " +
              row.meaning + "\n";
  return report;
}

}  // namespace ldsgen
