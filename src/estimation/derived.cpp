/*
 * Turns a fit's values into each group's Estimates and into rows for the equilibrium and the
 * eigenvalues. group_estimates() is the shared step: it takes one group's values, keeps the keyed
 * ones of the first occasion, and adds each covariate's effect into its factor's mean. settling()
 * turns those into the numbers of interest. settling_errors() varies the centred values through
 * that same chain by central differences and passes the slopes and the covariance to
 * delta_method(). fitted_estimates() and derived() call it only when a covariance is given.
 */
#include "derived.h"

#include <cmath>

#include "dynamics.h"
#include "inference.h"

namespace ldsgen {

namespace {

// One group's values of the keys the dynamics take.
Estimates group_estimates(const FitProblem& problem, std::size_t g,
                          const std::vector<double>& values) {
  const Structure& s = problem.groups[g];
  const std::vector<double> own = group_values(problem, g, values);
  Estimates e;
  for (std::size_t k = 0; k < own.size(); ++k) {
    const Parameter& p = s.table[s.rows[k]];
    // Only keyed parameters at occasion 0 are set, so a parameter repeated over occasions gives
    // its first one.
    if (!p.key.empty() && s.occasions[k] == 0) set_estimate(&e, p, own[k]);
  }
  // A covariate's effect moves its factor's mean to that of a case at the covariate's mean.
  for (std::size_t k = 0; k < own.size(); ++k) {
    const Parameter& p = s.table[s.rows[k]];
    if (p.from.role != Role::Covariate) continue;
    // The covariate's column is counted from the end of the measured variables: with 10 measured,
    // 2 of them covariates, covariate 1 is column 9. Its effect times that column's mean in the
    // group's data is added to the factor's mean.
    const std::int64_t at = s.measured - s.covariates + static_cast<std::int64_t>(p.from.covariate);
    *e.mean[factor_index(p.to)] += own[k] * problem.patterns(g).moments(at).first;
  }
  return e;
}

// The numbers settling() gives: the equilibrium, then the eigenvalues.
std::vector<double> numbers_of(const Settling& s) {
  // This order is what derived() and fitted_estimates() index se and the names by: two equilibria,
  // then two eigenvalues.
  return {s.equilibrium[0], s.equilibrium[1], s.eigenvalue[0], s.eigenvalue[1]};
}

// Their standard errors by the delta method, through the estimates' covariance matrix, both
// about the data's centres, which move an equilibrium by a constant and leave its slopes.
std::vector<double> settling_errors(const Model& m, const FitProblem& problem, std::size_t g,
                                    const std::vector<double>& raw, const Covariance& covariance) {
  // The differences are taken about the centred values, matching a covariance taken about the same
  // centres.
  const std::vector<double> values = centred_values(problem, raw);
  std::vector<double> steps;
  // Each step is relative to its value, and at least 1e-6 for values under 1: a value of 250 gets
  // 2.5e-4.
  for (double v : values) steps.push_back(1e-6 * std::max(1.0, std::fabs(v)));
  auto numbers = [&](const std::vector<double>& at) {
    return numbers_of(settling(m, group_estimates(problem, g, at)));
  };
  const std::vector<std::vector<double>> slopes = central_differences(numbers, values, steps);
  std::vector<double> se = delta_method(slopes, covariance);
  // delta_method() gives variances, so their roots are the standard errors; a non-finite one is
  // later turned into an empty optional by known().
  for (double& s : se) s = std::sqrt(s);
  return se;
}

std::optional<double> known(double se) {
  return std::isfinite(se) ? std::optional<double>(se) : std::nullopt;
}

}  // namespace

std::vector<Estimates> fitted_estimates(const Model& m, const FitProblem& problem,
                                        const std::vector<double>& values,
                                        const Covariance& covariance) {
  std::vector<Estimates> each;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    each.push_back(group_estimates(problem, g, values));
    // Without a covariance, the standard-error fields keep Estimates' defaults.
    if (covariance.empty()) continue;
    const std::vector<double> se = settling_errors(m, problem, g, values, covariance);
    each.back().equilibrium_se = {known(se[0]), known(se[1])};
    each.back().eigenvalue_se = {known(se[2]), known(se[3])};
  }
  return each;
}

std::vector<Derived> derived(const Model& m, const FitProblem& problem,
                             const std::vector<double>& values, const Covariance& covariance) {
  std::vector<Derived> rows;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    // A suffix is added only when the model has groups, giving names such as "eigenvalue_1_girls".
    const std::string group = m.groups.empty() ? "" : "_" + m.groups[g].name;
    const Settling settled = settling(m, group_estimates(problem, g, values));
    const bool complex = settled.complex;
    const std::vector<double> numbers = numbers_of(settled);
    // Stays NaN when there is no covariance.
    std::vector<double> se(4, NAN);
    if (!covariance.empty()) se = settling_errors(m, problem, g, values, covariance);
    const std::string at_means =
        problem.groups[g].covariates > 0 ? " (of a case at the covariates' means)" : "";
    std::vector<std::pair<std::string, std::string>> named = {
        {"equilibrium_" + m.y_name, "the equilibrium of " + m.y_name + at_means},
        {"equilibrium_" + m.x_name, "the equilibrium of " + m.x_name + at_means}};
    // A transition has a single eigenvalue number. The empty fourth entry keeps named the same
    // length as numbers.
    if (settled.transition) {
      named.emplace_back("eigenvalue_size",
                         "the largest size of the eigenvalues of the transition, of the levels "
                         "and the changes before them, from one occasion to the next");
      named.emplace_back("", "");
    } else if (complex) {
      named.emplace_back("eigenvalue_real",
                         "the real part of the change matrix's complex eigenvalues");
      named.emplace_back("eigenvalue_imaginary",
                         "the imaginary part of the change matrix's complex eigenvalues");
    } else {
      named.emplace_back("eigenvalue_1", "an eigenvalue of the change matrix");
      named.emplace_back("eigenvalue_2", "the other eigenvalue of the change matrix");
    }
    // One variable's only eigenvalue is its proportional change, an estimate already.
    const std::size_t count = m.kind == ModelKind::Univariate ? 1 : 4;
    // Non-finite numbers are dropped, so a group can give fewer rows. A univariate model gives
    // only its one equilibrium.
    for (std::size_t q = 0; q < count; ++q)
      if (std::isfinite(numbers[q]))
        rows.push_back({named[q].first + group, named[q].second, numbers[q], se[q]});
  }
  return rows;
}

}  // namespace ldsgen
