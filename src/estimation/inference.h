// What the data say of the estimates' precision: the observed information (the curvature of the
// log-likelihood at its maximum), the estimates' covariance matrix and standard errors, and the
// delta method for numbers worked out from the estimates.
#ifndef LDSGEN_INFERENCE_H_
#define LDSGEN_INFERENCE_H_

#include <cstddef>
#include <vector>

#include "derivatives.h"
#include "fit_problem.h"

namespace ldsgen {

/// A symmetric matrix of the free values' covariances, row by row; empty where there is none.
struct Covariance {
  std::size_t size = 0;
  std::vector<double> values;
  bool empty() const { return values.empty(); }
  double operator()(std::size_t i, std::size_t j) const { return values[i * size + j]; }
};

/// The variances of numbers whose derivatives by the free values are `jacobian`'s rows, by the
/// delta method (J V J'); NaN without a covariance matrix.
std::vector<double> delta_method(const std::vector<std::vector<double>>& jacobian,
                                 const Covariance& covariance);

/// The covariance matrix of the estimates for the data about their centres (centred_values()),
/// from the observed information, the Hessian of minus the log-likelihood at them (as lavaan
/// takes it with full-information ML); empty where it is not positive definite, so that some
/// estimate is not determined. A quantity that the centre moves by a constant (an equilibrium)
/// takes its standard error from it: the raw estimates' covariances of a slope's mean are its
/// centred ones and those of the proportional change times the centre squared, 1e16 at a
/// centre of 1e8, which leave nothing of the centred ones at the numbers' precision.
Covariance centred_covariance(const FitProblem& problem, const std::vector<double>& estimates);
/// The raw estimates' covariances from the centred ones, by the map's Jacobian, J V J'.
Covariance raw_covariance(const FitProblem& problem, const std::vector<double>& estimates,
                          const Covariance& centred);
/// The standard errors a covariance matrix gives; empty where it is.
std::vector<double> standard_errors(const Covariance& covariance);

/// The raw estimates' covariance matrix and standard errors, by way of the centred ones.
Covariance estimate_covariance(const FitProblem& problem, const std::vector<double>& estimates);
std::vector<double> standard_errors(const FitProblem& problem,
                                    const std::vector<double>& estimates);

}  // namespace ldsgen

#endif  // LDSGEN_INFERENCE_H_
