// What a fit's estimates say about change, from the estimates in full rather than a printout's
// few decimals: each group's values of the keys the dynamics take, and the equilibrium and the
// eigenvalues with their standard errors by the delta method.
#ifndef LDSGEN_DERIVED_H_
#define LDSGEN_DERIVED_H_

#include <string>
#include <vector>

#include "estimates.h"
#include "fit_problem.h"
#include "inference.h"

namespace ldsgen {

/// Each group's values of the keys the dynamics take; where covariates predict the initial
/// levels and slopes, their means are those of a case at the covariates' means in its group.
/// With the estimates' covariance matrix about the data's centres (centred_covariance()),
/// also the standard errors of the equilibrium and the eigenvalues, by the delta method.
std::vector<Estimates> fitted_estimates(const Model& model, const FitProblem& problem,
                                        const std::vector<double>& values,
                                        const Covariance& covariance = {});

/// A number the dynamics rest on (the equilibrium, an eigenvalue of the change matrix), with
/// its standard error by the delta method (NaN without one).
struct Derived {
  std::string name, meaning;
  double value, se;
};
/// Every group's, named as the estimates are: equilibrium_y, eigenvalue_1_girls. Here `values`
/// are the raw data's estimates, `covariance` their covariances about the data's centres
/// (centred_covariance()).
std::vector<Derived> derived(const Model& model, const FitProblem& problem,
                             const std::vector<double>& values, const Covariance& covariance);

}  // namespace ldsgen

#endif  // LDSGEN_DERIVED_H_
