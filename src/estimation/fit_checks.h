// What a fit must say of its data and estimates before and after it: data it can't fit, cases
// it left out, estimates that are not admissible; and the names of its free values.
#ifndef LDSGEN_FIT_CHECKS_H_
#define LDSGEN_FIT_CHECKS_H_

#include <string>
#include <vector>

#include "fit_problem.h"

namespace ldsgen {

/// The name of one of the model's free values: its R name, with its occasion where it is free
/// at each (resvar_y3) and its group where it is free in each (beta_y_girls).
std::string value_name(const Model& model, const FitProblem& problem, std::size_t value);

/// What the user must know of the data fitted: the cases left out (lacking a covariate's value,
/// or of a group code none given, or every value), a group without cases.
std::vector<std::string> data_warnings(const Model& model, const FitProblem& problem);

/// Why the data can't be fitted: no cases, a variable without values, no more cases than
/// variables, a covariate that does not vary, values too large for the sums;
/// empty when they can.
std::string data_problem(const Model& model, const FitProblem& problem);

/// What the user must know of the estimates: variances below 0, or else latent variables whose
/// implied covariance matrix is not positive definite (as lavaan warns).
std::vector<std::string> estimate_warnings(const Model& model, const FitProblem& problem,
                                           const std::vector<double>& estimates);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_CHECKS_H_
