// Derivatives of a function of many numbers by central differences: the one way the model's
// identification, the estimates' curvature and the delta method take them.
#ifndef LDSGEN_DERIVATIVES_H_
#define LDSGEN_DERIVATIVES_H_

#include <functional>
#include <vector>

namespace ldsgen {

/// The derivatives of `f` at `x` by central differences, a row for each of f's numbers and a
/// column for each of x's: (f(x + h e_j) - f(x - h e_j)) / (the two points' difference), h
/// `steps[j]`. Dividing by the difference of the numbers stepped to, not 2h, keeps the rounding
/// of x + h out of the slope.
std::vector<std::vector<double>> central_differences(
    const std::function<std::vector<double>(const std::vector<double>&)>& f,
    const std::vector<double>& x, const std::vector<double>& steps);

}  // namespace ldsgen

#endif  // LDSGEN_DERIVATIVES_H_
