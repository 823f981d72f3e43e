// Fitting a model to data by full-information maximum likelihood: the data as patterns of
// missing values (patterns.h), a group at a time, the log-likelihood summed over the groups
// and found at its maximum by a quasi-Newton search, the standard errors from its curvature.
#ifndef LDSGEN_FIT_H_
#define LDSGEN_FIT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "moments.h"
#include "patterns.h"

namespace ldsgen {

/// A model and the data it is fitted to, a group at a time (one group where the model has
/// none): each group's structure and data, and where each of the group's free values stands
/// among the model's, those held equal across the groups shared by all.
struct FitProblem {
  FitProblem(const Model& model, std::int64_t occasions);
  /// The columns a case gives add(): the measured variables, then the group column if any.
  std::vector<std::string> columns;
  /// Adds a case, its values of `columns` (NaN where missing): to its group's data, or left
  /// out where its group code is none given, it lacks a covariate's value or every value.
  void add(const std::vector<double>& values);
  /// Fixes the covariates' means and covariances at each group's own, once the cases are in.
  void take_covariates();
  std::int64_t cases() const;
  std::int64_t left_out() const;

  std::int64_t occasions;
  std::vector<Structure> groups;
  std::vector<Patterns> data;
  /// Of each group's free values, the model's that it is.
  std::vector<std::vector<std::size_t>> place;
  /// Of each of the model's free values, its group's number (or -1: shared by all) and its
  /// number among that group's (the first group's, where shared).
  std::vector<int> group;
  std::vector<std::size_t> local;
  /// The groups' codes as numbers.
  std::vector<double> codes;
  std::int64_t no_group = 0;  // cases whose group code is none given
  std::int64_t empty = 0;     // cases lacking every value of the measured variables
  /// Of each group, how many of its cases have each measured variable.
  std::vector<std::vector<std::int64_t>> observed;
  /// The largest size of a value added.
  double largest = 0;
  /// Of y and x, the value their data are kept about (0 where they are not): the fit searches the
  /// data less it, where the changes' dependence on the levels would otherwise tie the slopes'
  /// means to the proportional changes through a mean of, say, 1e8, a valley the search can't
  /// follow. The centred data's model is the raw data's with the initial levels' means (and
  /// the indicators' intercepts) less the centre and the slopes' means plus the levels' effects
  /// on the changes at it (raw_values()).
  double centre[2] = {0, 0};
  /// Whether the model is the same for y's (x's) data shifted, its means taking the shift: not
  /// where a level drives a change that has no free mean to absorb it (a proportional change
  /// without a slope).
  bool shiftable[2] = {false, false};
  bool has_centre[2] = {false, false};
  /// Of each measured variable, which of y (0) and x (1) it measures; -1 for a covariate.
  std::vector<int> variable_of;
};

struct FitResult {
  bool converged = false;
  double log_likelihood = 0;   // given the covariates
  std::vector<double> values;  // the free values, in the structure's order
  int iterations = 0;
};

/// Values to start from: the proportional changes and couplings 0, the initial levels' means at
/// the first occasion's and their variances half its, the slopes' means at the mean change an
/// occasion, the residual variances half the first occasion's variance.
std::vector<double> starting_values(const Structure& structure, const Patterns& data);
std::vector<double> starting_values(const FitProblem& problem);

/// The free values of the model fitted to the raw data that are `centred`'s for the data about
/// their centres (FitProblem::centre), and back. Every value the fit takes or gives is the raw
/// data's but the gradient's, which is the centred data's.
std::vector<double> raw_values(const FitProblem& problem, const std::vector<double>& centred);
std::vector<double> centred_values(const FitProblem& problem, const std::vector<double>& raw);

/// The values of the free parameters that maximise the log-likelihood, from `start`.
FitResult fit(const FitProblem& problem, std::vector<double> start);

/// `start` with the starting values the model was given (--start: by label, R name, former R
/// name or key) in place of its own where there are some.
std::vector<double> given_starts(const FitProblem& problem, std::vector<double> start);

/// The best of the fits from `start` and from `random` more starts about it (each value moved
/// at random, the same way every time); how many reached the best log-likelihood, of all
/// 1 + `random`, in `reached`.
FitResult best_fit(const FitProblem& problem, const std::vector<double>& start, int random,
                   int* reached);

/// One group's values among the model's.
std::vector<double> group_values(const FitProblem& problem, std::size_t group,
                                 const std::vector<double>& values);

/// The log-likelihood's derivatives by the free values, worked out through the model's matrices
/// (its gradient), and the log-likelihood itself in `log_likelihood`.
std::vector<double> gradient(const Structure& structure, const Patterns& data,
                             const std::vector<double>& values, double* log_likelihood);
/// The same for the whole model, every group's summed, of the centred data (centred_values()).
std::vector<double> gradient(const FitProblem& problem, const std::vector<double>& values,
                             double* log_likelihood);

/// The standard errors of the estimates from the observed information, the Hessian of minus the
/// log-likelihood at them (as lavaan computes them with full-information ML); empty where the
/// information is not positive definite, so that some estimate is not determined.
std::vector<double> standard_errors(const FitProblem& problem,
                                    const std::vector<double>& estimates);
/// The estimates' covariance matrix behind them, row by row; empty where they are none.
std::vector<double> estimate_covariance(const FitProblem& problem,
                                        const std::vector<double>& estimates);
/// The same of the estimates for the data about their centres (centred_values()), which a
/// quantity that the centre moves by a constant (an equilibrium) takes its standard error from:
/// the raw estimates' covariances of a slope's mean are its centred ones and those of the
/// proportional change times the centre squared, 1e16 at a centre of 1e8, which leave nothing
/// of the centred ones at the numbers' precision.
std::vector<double> centred_covariance(const FitProblem& problem,
                                       const std::vector<double>& estimates);
/// The raw estimates' covariances from the centred ones, by the map's Jacobian, J V J'.
std::vector<double> raw_covariance(const FitProblem& problem, const std::vector<double>& estimates,
                                   const std::vector<double>& centred);
/// The standard errors a covariance matrix gives.
std::vector<double> standard_errors(const std::vector<double>& covariance);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_H_
