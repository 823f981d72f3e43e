// Fitting a model to data by full-information maximum likelihood: the cases grouped by which of
// the measured variables they lack, the log-likelihood summed over those patterns from each
// pattern's means and cross-products, and its maximum found by a quasi-Newton search.
#ifndef LDSGEN_FIT_H_
#define LDSGEN_FIT_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "moments.h"

namespace ldsgen {

/// The data in a form that costs memory by missing-data pattern, not by case: for each pattern
/// (which measured variables a case has), the count of its cases and the sums of their values and
/// of their products.
class Patterns {
 public:
  /// Cases must have the last `required` variables (the covariates, which are conditioned on).
  explicit Patterns(std::int64_t variables, std::int64_t required = 0)
      : variables_(variables), required_(required) {}
  /// Adds a case: a value for each measured variable, NaN where it is missing. A case missing
  /// every value adds nothing; one missing a required value is left out, and counted.
  void add(const std::vector<double>& values);
  std::int64_t cases() const { return cases_; }
  std::int64_t left_out() const { return left_out_; }
  /// The mean and variance of one measured variable over the cases that have it; 0 and 1 where
  /// fewer than two do.
  std::pair<double, double> moments(std::int64_t variable) const;
  /// The covariance of two variables about their means, over every case (of the required ones,
  /// which every case has).
  double covariance(std::int64_t a, std::int64_t b) const;

  /// The log-likelihood of the data under these implied means and covariances (`implied` as
  /// implied_matrices() gives them); -infinity where a pattern's covariances are not positive
  /// definite.
  double log_likelihood(const std::vector<double>& implied) const;
  /// The same, with its derivatives by the implied means (`mean`, one a variable) and by the
  /// implied covariances (`covariance`, the matrix row by row, each entry taken alone).
  double log_likelihood(const std::vector<double>& implied, std::vector<double>* mean,
                        std::vector<double>* covariance) const;

  /// The unrestricted model at its maximum, every mean and covariance free, found by EM: its
  /// log-likelihood and its means and covariances (as implied_matrices() lays them out).
  std::pair<double, std::vector<double>> saturated() const;
  /// The independence model's maximum: each variable's own mean and variance, from the cases
  /// that have it; the required ones together, at their own means and covariances.
  double independence() const;
  /// The log-likelihood of the required ones alone at their own means and covariances: what the
  /// others' log-likelihood given them leaves out.
  double given() const;

 private:
  struct Pattern {
    std::vector<int> present;  // the measured variables the cases have
    double count = 0;
    std::vector<double> sum, products;  // over the present ones; products row by row
    // The cases' mean and their covariances about it, once the cases are all in.
    mutable std::vector<double> mean, scatter;
    mutable double counted = 0;  // the count they are of
  };
  std::int64_t variables_, required_;
  std::int64_t cases_ = 0, left_out_ = 0;
  std::map<std::vector<bool>, Pattern> patterns_;
};

/// A model and the data it is fitted to, a group at a time (one group where the model has
/// none): each group's structure and data, and where each of the group's free values stands
/// among the model's, those held equal across the groups shared by all.
struct FitProblem {
  FitProblem(const Model& model, std::int64_t occasions);
  /// The columns a case gives add(): the measured variables, then the group column if any.
  std::vector<std::string> columns;
  /// Adds a case, its values of `columns` (NaN where missing): to its group's data, or left
  /// out where its group code is none given or it lacks a covariate's value.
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

/// The values of the free parameters that maximise the log-likelihood, from `start`.
FitResult fit(const FitProblem& problem, std::vector<double> start);

/// One group's values among the model's.
std::vector<double> group_values(const FitProblem& problem, std::size_t group,
                                 const std::vector<double>& values);

/// The log-likelihood's derivatives by the free values, worked out through the model's matrices
/// (its gradient), and the log-likelihood itself in `log_likelihood`.
std::vector<double> gradient(const Structure& structure, const Patterns& data,
                             const std::vector<double>& values, double* log_likelihood);
/// The same for the whole model, every group's summed.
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
/// The standard errors a covariance matrix gives.
std::vector<double> standard_errors(const std::vector<double>& covariance);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_H_
