// A model and the data it is fitted to. The data are read once into patterns (FitData), which
// are read-only from then on and shared: any number of fits, of one model or of several, may
// take them at once, on threads. A FitProblem is one model over them, a group at a time.
#ifndef LDSGEN_FIT_PROBLEM_H_
#define LDSGEN_FIT_PROBLEM_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "moments.h"
#include "patterns.h"

namespace ldsgen {

/// The cases of a data file as a fit takes them, a group at a time, and what was left out.
struct FitData {
  /// The columns a case gives: the measured variables, then the group column if any.
  std::vector<std::string> columns;
  /// Each group's cases (one group where the model has none).
  std::vector<Patterns> groups;
  /// The groups' codes as numbers.
  std::vector<double> codes;
  std::int64_t no_group = 0;  // cases whose group code is none given
  std::int64_t empty = 0;     // cases lacking every value of the measured variables
  /// Of each group, how many of its cases have each measured variable.
  std::vector<std::vector<std::int64_t>> observed;
  /// The largest size of a value read.
  double largest = 0;
  /// Of y and x, the value their data are kept about (0 where they are not): the first value
  /// of the variable, where the model the data were read for is the same for them shifted
  /// (FitProblem::centre).
  std::array<double, 2> centre = {0, 0};
  std::array<bool, 2> has_centre = {false, false};
  /// Of each measured variable, which of y (0) and x (1) it measures; -1 for a covariate.
  std::vector<int> variable_of;

  /// Where a case goes, given its values of `columns` (NaN where missing): its group's number,
  /// or kEmpty where it lacks every value of the measured variables, kNoGroup where its group
  /// code is none given. The one rule for every pass over a file, so that a second pass takes
  /// the cases the first took.
  static constexpr int kEmpty = -1, kNoGroup = -2;
  int group_of(const std::vector<double>& values) const;
  /// A case's values of the measured variables about the centres its data are kept about.
  std::vector<double> centred(const std::vector<double>& values) const;

  std::int64_t cases() const;
  std::int64_t left_out() const;
};

/// Takes a file's cases one by one and gives the data once they are all in.
class FitDataReader {
 public:
  FitDataReader(const Model& model, std::int64_t occasions);
  /// The columns a case gives add().
  const std::vector<std::string>& columns() const { return data_.columns; }
  std::int64_t cases() const { return data_.cases(); }
  /// Adds a case, its values of columns() (NaN where missing): to its group's data, or left out
  /// where its group code is none given, it lacks a covariate's value or every value.
  void add(const std::vector<double>& values);
  /// The data, read-only from here on; the reader is spent.
  std::shared_ptr<const FitData> finish();

 private:
  FitData data_;
  std::array<bool, 2> centred_ = {false, false};
};

/// One model over shared data, a group at a time: each group's structure, and where each of
/// the group's free values stands among the model's, those held equal across the groups shared
/// by all. The covariates' means and covariances are fixed at each group's own.
struct FitProblem {
  FitProblem(const Model& model, std::int64_t occasions, std::shared_ptr<const FitData> data);

  std::int64_t occasions;
  std::vector<Structure> groups;
  std::shared_ptr<const FitData> data;
  /// Of each group's free values, the model's that it is.
  std::vector<std::vector<std::size_t>> place;
  /// Of each of the model's free values, its group's number (or -1: shared by all) and its
  /// number among that group's (the first group's, where shared).
  std::vector<int> group;
  std::vector<std::size_t> local;
  /// Whether the model is the same for y's (x's) data shifted, its means taking the shift: not
  /// where a level drives a change that has no free mean to absorb it (a proportional change
  /// without a slope).
  std::array<bool, 2> shiftable = {false, false};
  /// Of y and x, the value the data are kept about: the fit searches the data less it, where the
  /// changes' dependence on the levels would otherwise tie the slopes' means to the proportional
  /// changes through a mean of, say, 1e8, a valley the search can't follow. The centred data's
  /// model is the raw data's with the initial levels' means (and the indicators' intercepts)
  /// less the centre and the slopes' means plus the levels' effects on the changes at it
  /// (raw_values()).
  std::array<double, 2> centre = {0, 0};

  const Patterns& patterns(std::size_t group) const { return data->groups[group]; }
  std::int64_t cases() const { return data->cases(); }
};

/// Of y and x, whether the model is the same for their data shifted (FitProblem::shiftable).
std::array<bool, 2> shiftable(const Model& model, std::int64_t occasions);

/// One group's values among the model's.
std::vector<double> group_values(const FitProblem& problem, std::size_t group,
                                 const std::vector<double>& values);

/// The free values of the model fitted to the raw data that are `centred`'s for the data about
/// their centres (FitProblem::centre), and back. Every value the fit takes or gives is the raw
/// data's but the gradient's, which is the centred data's.
std::vector<double> raw_values(const FitProblem& problem, const std::vector<double>& centred);
std::vector<double> centred_values(const FitProblem& problem, const std::vector<double>& raw);

/// Values to start from: the proportional changes and couplings 0, the initial levels' means at
/// the first occasion's and their variances half its, the slopes' means at the mean change an
/// occasion, the residual variances half the first occasion's variance.
std::vector<double> starting_values(const Structure& structure, const Patterns& data);
std::vector<double> starting_values(const FitProblem& problem);

/// `start` with the starting values the model was given (--start: by label, R name, former R
/// name or key) in place of its own where there are some.
std::vector<double> given_starts(const FitProblem& problem, std::vector<double> start);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_PROBLEM_H_
