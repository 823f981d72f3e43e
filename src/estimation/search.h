// The quasi-Newton search for an objective's minimum (objective.h): BFGS on the inverse of the
// Hessian from the identity, each step backed off by halves until the objective falls enough.
// Its options say when it stops; its summary says why it did, in words a user reads.
#ifndef LDSGEN_SEARCH_H_
#define LDSGEN_SEARCH_H_

#include <functional>
#include <string>
#include <vector>

#include "objective.h"

namespace ldsgen {

struct SearchOptions {
  int max_iterations = 2000;
  /// Converged where the gradient's largest absolute value falls below this.
  double gradient_tolerance = 1e-9;
  /// Where no step lowers the objective, it is at its minimum to the precision of the numbers
  /// if the gradient's largest absolute value is below this...
  double stall_gradient_tolerance = 1e-6;
  /// ...or if the fall a Newton step would still find is below this times max(1, |value|).
  double stall_relative_rise = 1e-10;
  /// Halvings of the step, from a whole one, before no step is said to lower the objective.
  int line_search_halvings = 60;
  /// The share of the fall the gradient promises that a step must reach (Armijo's condition).
  double armijo = 1e-4;
  /// The curvature along a step below which the inverse Hessian is left as it is.
  double curvature_floor = 1e-14;
  /// Asked once an iteration: the search ends when it returns true (a page's Stop, a thread's
  /// cancellation). None: the search runs to its end.
  std::function<bool()> stop;
};

struct SearchSummary {
  enum StopReason {
    kConverged,        // the gradient is near 0
    kNoStepAtMaximum,  // no step lowers the objective, which is at its minimum as far as known
    kStalled,          // no step lowers the objective, though its gradient is not near 0
    kIterationLimit,   // max_iterations reached
    kStopped,          // SearchOptions::stop said so
    kNotFiniteStart,   // the objective is not finite where the search starts
  };
  StopReason reason = kNotFiniteStart;
  /// Whether the search ended at a minimum: kConverged or kNoStepAtMaximum.
  bool converged() const { return reason == kConverged || reason == kNoStepAtMaximum; }
  int iterations = 0;
  int value_evaluations = 0;
  int gradient_evaluations = 0;
  /// The objective where the search ended.
  double final_value = 0;
  /// The gradient's largest absolute value where the search ended; NaN without a gradient.
  double largest_gradient = 0;
  /// Why the search stopped, in plain words ("the search reached its limit of 2000 iterations").
  std::string message() const;
};

/// Minimises the objective from *x, leaving in *x the point where the search ended (the start,
/// unchanged, where the objective is not finite there).
SearchSummary minimize(const Objective& objective, std::vector<double>* x,
                       const SearchOptions& options = SearchOptions());

}  // namespace ldsgen

#endif  // LDSGEN_SEARCH_H_
