/*
 * Builds the Jacobian numerically by stepping one input at a time up and down from x and writing
 * each output's slope into that input's column.
 */
#include "derivatives.h"

namespace ldsgen {

std::vector<std::vector<double>> central_differences(
    const std::function<std::vector<double>(const std::vector<double>&)>& f,
    const std::vector<double>& x, const std::vector<double>& steps) {
  std::vector<std::vector<double>> jacobian;
  for (std::size_t j = 0; j < x.size(); ++j) {
    std::vector<double> up = x, down = x;
    up[j] += steps[j];
    down[j] -= steps[j];
    const double h = up[j] - down[j];
    const std::vector<double> hi = f(up), lo = f(down);
    // Rows are sized by f's output on the first column, and later calls leave them as they are; an
    // empty x returns an empty matrix.
    jacobian.resize(hi.size(), std::vector<double>(x.size(), 0));
    for (std::size_t i = 0; i < hi.size(); ++i) jacobian[i][j] = (hi[i] - lo[i]) / h;
  }
  return jacobian;
}

}  // namespace ldsgen
