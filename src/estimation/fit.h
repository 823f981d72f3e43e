// Fitting a model to data by full-information maximum likelihood: the log-likelihood
// (log_likelihood.h) found at its maximum by the search (search.h), from the data's start and
// from random starts about it.
#ifndef LDSGEN_FIT_H_
#define LDSGEN_FIT_H_

#include <string>
#include <vector>

#include "fit_problem.h"
#include "search.h"

namespace ldsgen {

struct FitResult {
  bool converged = false;
  double log_likelihood = 0;   // given the covariates
  std::vector<double> values;  // the free values, in the structure's order; none without a start
  SearchSummary summary;       // why the search stopped
};

/// The values of the free parameters that maximise the log-likelihood, from `start`.
FitResult fit(const FitProblem& problem, const std::vector<double>& start,
              const SearchOptions& options = {});

/// Of the starts of a fit, how many reached the best log-likelihood, how many could not start
/// (the covariances they imply not positive definite) and how many did not converge.
struct StartCounts {
  int reached = 0, not_started = 0, not_converged = 0;
};

/// The best of the fits from `start` and from `random` more starts about it (each value moved
/// at random, the same way every time); what became of all 1 + `random` in `counts`.
FitResult best_fit(const FitProblem& problem, const std::vector<double>& start, int random,
                   StartCounts* counts, const SearchOptions& options = {});

/// Why a fit that did not converge stopped, in words; empty where it converged.
std::string not_converged(const FitResult& fitted);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_H_
