#include "fit.h"

#include <algorithm>
#include <cmath>

#include "log_likelihood.h"

namespace ldsgen {

namespace {

// The search, of the centred data from centred values, in each value's own units at the start.
FitResult search(const FitProblem& problem, const std::vector<double>& start,
                 const SearchOptions& options) {
  const FitObjective objective(problem, value_units(problem, start));
  std::vector<double> x = objective.point(start);
  FitResult r;
  r.summary = minimize(objective, &x, options);
  if (r.summary.reason == SearchSummary::kNotFiniteStart) return r;
  r.converged = r.summary.converged();
  r.values = objective.values(x);
  // Of the data given the covariates, as lavaan gives it.
  r.log_likelihood =
      -r.summary.final_value * static_cast<double>(std::max<std::int64_t>(problem.cases(), 1));
  for (const Patterns& d : problem.data->groups) r.log_likelihood -= d.given();
  return r;
}

}  // namespace

FitResult fit(const FitProblem& problem, const std::vector<double>& start,
              const SearchOptions& options) {
  FitResult r = search(problem, centred_values(problem, start), options);
  if (!r.values.empty()) r.values = raw_values(problem, r.values);
  return r;
}

FitResult best_fit(const FitProblem& problem, const std::vector<double>& raw, int random,
                   StartCounts* counts, const SearchOptions& options) {
  // Moved about the centred start, so that a slope's mean moves by its own size there.
  const std::vector<double> start = centred_values(problem, raw);
  std::vector<FitResult> fits = {search(problem, start, options)};
  // A generator whose numbers are the same on every platform (unlike the standard library's
  // distributions), so that a run can be repeated.
  std::uint64_t state = 20261214;
  auto uniform = [&state] {  // in [-1, 1)
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 4503599627370496.0 - 1;
  };
  const Structure& s = problem.groups.front();
  for (int r = 0; r < random; ++r) {
    std::vector<double> moved = start;
    for (std::size_t k = 0; k < moved.size(); ++k) {
      // A variance moved by a factor between a half and two, staying positive; any other value
      // by up to half its size, and at least a fifth of a unit about 0.
      const double u = uniform();
      moved[k] = s.table[s.rows[problem.local[k]]].kind == ParameterKind::Variance
                     ? moved[k] * std::pow(2.0, u)
                     : moved[k] + u * (std::fabs(moved[k]) / 2 + 0.2);
    }
    fits.push_back(search(problem, moved, options));
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < fits.size(); ++k)
    if (fits[k].converged &&
        (!fits[best].converged || fits[k].log_likelihood > fits[best].log_likelihood))
      best = k;
  *counts = {};
  for (const FitResult& f : fits) {
    counts->reached += f.converged && fits[best].converged &&
                       std::fabs(f.log_likelihood - fits[best].log_likelihood) <=
                           1e-6 * std::max(1.0, std::fabs(fits[best].log_likelihood));
    counts->not_started += f.values.empty();
    counts->not_converged += !f.values.empty() && !f.converged;
  }
  FitResult r = fits[best];
  if (!r.values.empty()) r.values = raw_values(problem, r.values);
  return r;
}

std::string not_converged(const FitResult& fitted) {
  return fitted.converged ? "" : fitted.summary.message();
}

}  // namespace ldsgen
