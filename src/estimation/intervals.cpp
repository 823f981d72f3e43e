#include "intervals.h"

#include <cmath>
#include <cstddef>

namespace ldsgen {

namespace {

constexpr double kSqrtTwoPi = 2.50662827463100050242;

// Acklam's rational approximations of the lower half's quantile (relative error below 1.15e-9),
// in the tail below 0.02425 and in the central part up to 0.5: their numerators' and
// denominators' coefficients, the highest power's first.
constexpr double kTailAbove[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                 -2.400758277161838e+00, -2.549732539343734e+00,
                                 4.374664141464968e+00,  2.938163982698783e+00};
constexpr double kTailBelow[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                 2.445134137142996e+00, 3.754408661907416e+00, 1};
constexpr double kCentreAbove[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                   -2.759285104469687e+02, 1.383577518672690e+02,
                                   -3.066479806614716e+01, 2.506628277459239e+00};
constexpr double kCentreBelow[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                   -1.556989798598866e+02, 6.680131188771972e+01,
                                   -1.328068155288572e+01, 1};

template <std::size_t N>
double polynomial(const double (&coefficients)[N], double x) {
  double sum = 0;
  for (double c : coefficients) sum = sum * x + c;
  return sum;
}

double acklam(double p) {
  if (p < 0.02425) {
    const double q = std::sqrt(-2 * std::log(p));
    return polynomial(kTailAbove, q) / polynomial(kTailBelow, q);
  }
  const double q = p - 0.5;
  return q * polynomial(kCentreAbove, q * q) / polynomial(kCentreBelow, q * q);
}

}  // namespace

double normal_quantile(double p) {
  if (!(p >= 0 && p <= 1)) return NAN;
  if (p == 0) return -INFINITY;
  if (p == 1) return INFINITY;
  // The upper half by symmetry: 1 - p is exact there, and the lower tail's probabilities keep
  // their digits where the upper's are lost against 1.
  if (p > 0.5) return -normal_quantile(1 - p);
  // One step of Halley's method on the distribution function, computed by erfc without
  // cancellation below the median, takes Acklam's 1e-9 to the double's precision.
  const double x = acklam(p);
  const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
  const double u = e * kSqrtTwoPi * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

Interval wald_interval(double estimate, double se, double level) {
  // The quantile at (1 + level) / 2 as minus that at its complement, which keeps its digits for
  // levels near 1.
  const double half = -normal_quantile((1 - level) / 2) * se;
  return {estimate - half, estimate + half};
}

}  // namespace ldsgen
