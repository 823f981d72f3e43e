// Wald confidence intervals, as lavaan's parameterEstimates(level =) gives them: the estimate
// plus and less the normal quantile at (1 + level) / 2 times its standard error.
#ifndef LDSGEN_INTERVALS_H_
#define LDSGEN_INTERVALS_H_

namespace ldsgen {

/// The standard normal distribution's quantile at probability `p` (R's qnorm), within 1e-12
/// relative of R's from 1e-300 to 1 - 1e-10: -infinity at 0, infinity at 1, NaN outside [0, 1].
double normal_quantile(double p);

struct Interval {
  double lower, upper;
};

/// The Wald interval at `level` (0.95: 95%), estimate -/+ qnorm((1 + level) / 2) * se; NaN
/// bounds where the standard error is NaN. A level outside (0, 1) is the caller's to refuse:
/// it gives no interval (NaN bounds, or infinite ones at 1).
Interval wald_interval(double estimate, double se, double level);

}  // namespace ldsgen

#endif  // LDSGEN_INTERVALS_H_
