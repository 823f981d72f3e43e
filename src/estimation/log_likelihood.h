// What a fit maximises: the log-likelihood of a model's free values over the data's missing-data
// patterns, and its gradient, worked out through the model's matrices; and the same as an
// objective the search minimises, in each value's own units.
#ifndef LDSGEN_LOG_LIKELIHOOD_H_
#define LDSGEN_LOG_LIKELIHOOD_H_

#include <vector>

#include "fit_problem.h"
#include "objective.h"

namespace ldsgen {

/// The log-likelihood of the whole model, every group's summed, at values of the centred data
/// (centred_values()); -infinity where some implied covariance matrix is not positive definite.
double log_likelihood(const FitProblem& problem, const std::vector<double>& values);

/// The log-likelihood's derivatives by the free values, worked out through the model's matrices
/// (its gradient), and the log-likelihood itself in `log_likelihood`.
std::vector<double> gradient(const Structure& structure, const Patterns& data,
                             const std::vector<double>& values, double* log_likelihood);
/// The derivatives by the free values of a function of a group's implied moments whose
/// derivatives by the means are `by_mean` and by the covariances `by_cov` (as
/// Patterns::log_likelihood() gives them), those held where they are: the log-likelihood's
/// gradient is this at its own derivatives, and its Hessian takes the moments' curvature from
/// this one's differences.
std::vector<double> moments_gradient(const Structure& structure, const std::vector<double>& values,
                                     const std::vector<double>& by_mean,
                                     const std::vector<double>& by_cov);
/// The same for the whole model, every group's summed, of the centred data.
std::vector<double> gradient(const FitProblem& problem, const std::vector<double>& values,
                             double* log_likelihood);

/// Of each free value, the size a change of it is measured in: for a mean its variable's
/// standard deviation, for a variance or covariance the product of its variables', for a
/// regression or a loading the ratio of the effect's standard deviation to the cause's, all as
/// the model implies them at `values`.
std::vector<double> value_units(const FitProblem& problem, const std::vector<double>& values);

/// Minus the log-likelihood a case, of values measured in `units` (a point z stands for the
/// values z times the units): in these units the search sees the same problem whatever the
/// data's units.
class FitObjective : public Objective {
 public:
  FitObjective(const FitProblem& problem, std::vector<double> units);
  double value(const std::vector<double>& z) const override;
  std::vector<double> gradient(const std::vector<double>& z) const override;
  /// The values a point stands for, and the point that stands for values.
  std::vector<double> values(const std::vector<double>& z) const;
  std::vector<double> point(const std::vector<double>& values) const;

 private:
  const FitProblem& problem_;
  std::vector<double> units_;
  double cases_;
};

}  // namespace ldsgen

#endif  // LDSGEN_LOG_LIKELIHOOD_H_
