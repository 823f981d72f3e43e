// The data as a fit takes them: the cases grouped by which measured variables they lack, each
// group of them kept as its count, sums and cross-products, and the log-likelihood of means
// and covariances summed over those patterns.
#ifndef LDSGEN_PATTERNS_H_
#define LDSGEN_PATTERNS_H_

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace ldsgen {

/// The unrestricted model at its maximum, as EM finds it.
struct Saturated {
  double log_likelihood = 0;
  std::vector<double> moments;  // means and covariances, as implied_matrices() lays them out
  bool converged = false;       // false where EM stopped at its limit of iterations
  int iterations = 0;
};

/// Means and covariances (as implied_matrices() lays them out, of `variables` variables) as
/// Patterns::information() takes them: the means, then the covariance matrix's lower triangle
/// column by column.
std::vector<double> moment_vector(const std::vector<double>& implied, std::int64_t variables);

/// The data in a form that costs memory by missing-data pattern, not by case: for each pattern
/// (which measured variables a case has), the count of its cases and their values' mean and
/// sums of squares and products about it; a pattern of fewer cases than variables keeps the
/// cases' values instead, which take less room.
class Patterns {
 public:
  /// Cases must have the last `required` variables (the covariates, which are conditioned on).
  explicit Patterns(std::int64_t variables, std::int64_t required = 0)
      : variables_(variables), required_(required) {}
  /// Adds a case: a value for each measured variable, NaN where it is missing. A case missing
  /// every value adds nothing; one missing a required value is left out, and counted.
  void add(const std::vector<double>& values);
  /// Adds `count` cases of one pattern (`has`: which measured variables they have) whose values
  /// have exactly these means and covariances (the present variables', covariances row by row,
  /// divided by the count): data as a population gives them, for planning a study.
  void add_moments(const std::vector<bool>& has, double count, const std::vector<double>& mean,
                   const std::vector<double>& covariance);
  /// Of each pattern (which measured variables its cases have), its count of cases.
  std::map<std::vector<bool>, double> counts() const;
  /// Whether add() keeps a case: it has every required value and some value.
  bool takes(const std::vector<double>& values) const;
  /// The same cases with each variable's values moved by `by` (one a variable), kept about the
  /// same centres moved, so that the sums about them stay as they were.
  Patterns moved(const std::vector<double>& by) const;
  std::int64_t cases() const { return cases_; }
  /// How many missing-data patterns the cases fall into.
  std::size_t pattern_count() const { return patterns_.size(); }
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
  /// Minus the Hessian of log_likelihood() at `implied`, its observed information, worked out in
  /// closed form pattern by pattern. Rows and columns are the moments as the scores and the
  /// sandwich take them: the means, then the covariance matrix's lower triangle column by column
  /// (the covariance of i and j, i >= j, at k + j k - j (j - 1) / 2 + i - j), a covariance off the
  /// diagonal moving both its entries. The matrix is square, row by row; NaN where some
  /// pattern's covariances are not positive definite.
  std::vector<double> information(const std::vector<double>& implied) const;

  /// The unrestricted model at its maximum, every mean and covariance free, found by EM within
  /// lavaan's bounds (500 iterations, no mean or covariance moving by 1e-5 of its variables'
  /// standard deviations, nor the steps still to come adding up to more).
  Saturated saturated() const;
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
    // Until the cases are as many as the variables, their values, case by case; then the first
    // case's values (the centre) and the sums of the cases' distances from it and of those
    // distances' products (row by row), which stay exact for values far from zero.
    std::vector<double> centre;
    std::vector<double> rows, sum, products;
  };
  /// How far a pattern's mean lies from its centre (its first case), and its cases' sums of squares
  /// and products about their mean, however it keeps them.
  static void summary(const Pattern& p, std::vector<double>* shift, std::vector<double>* scatter);
  /// Of each pattern with both variables: its count, their means, their sum of products about
  /// them.
  std::vector<std::array<double, 4>> parts(std::int64_t a, std::int64_t b) const;
  std::int64_t variables_, required_;
  std::int64_t cases_ = 0, left_out_ = 0;
  std::map<std::vector<bool>, Pattern> patterns_;
};

}  // namespace ldsgen

#endif  // LDSGEN_PATTERNS_H_
