// A function to minimise over a vector of doubles, apart from the search that minimises it
// (search.h): the estimator says what it minimises, the search how.
#ifndef LDSGEN_OBJECTIVE_H_
#define LDSGEN_OBJECTIVE_H_

#include <vector>

namespace ldsgen {

/// What a search minimises. Its members are const, so that one objective can be evaluated from
/// several threads at once.
class Objective {
 public:
  virtual ~Objective() = default;
  /// The value at x; +infinity where it is not defined.
  virtual double value(const std::vector<double>& x) const = 0;
  /// The gradient at x (same size as x); called only where value(x) is finite.
  virtual std::vector<double> gradient(const std::vector<double>& x) const = 0;
};

}  // namespace ldsgen

#endif  // LDSGEN_OBJECTIVE_H_
