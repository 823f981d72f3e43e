// The figure of a planned study's power: each test's power over the number of cases, analytic
// as a curve and Monte Carlo as points with their intervals, the target drawn across and the
// number of cases that reaches it marked.
#ifndef LDSGEN_POWER_FIGURE_H_
#define LDSGEN_POWER_FIGURE_H_

#include <string>
#include <vector>

namespace ldsgen {

/// One test's power: at each number of cases, and for Monte Carlo the interval about it.
struct PowerCurve {
  std::string name;  // "lrt", "wald:beta_y"
  std::string words;
  std::vector<double> cases, power;                    // the analytic curve, finely
  std::vector<double> points, estimate, lower, upper;  // Monte Carlo's, where there are
  double reached = 0;  // the fewest cases that reach the target; 0 for none
};

std::string power_svg(const std::string& title, const std::vector<PowerCurve>& curves,
                      double target);

}  // namespace ldsgen

#endif  // LDSGEN_POWER_FIGURE_H_
