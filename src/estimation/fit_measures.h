// How well a fitted model fits, as lavaan measures it: against the unrestricted model (every
// mean and covariance free, found by EM over the missing-data patterns) and the independence
// model (each variable's own mean and variance).
#ifndef LDSGEN_FIT_MEASURES_H_
#define LDSGEN_FIT_MEASURES_H_

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fit.h"

namespace ldsgen {

/// The measures lavaan's fitMeasures() gives, NaN where there is none.
struct FitMeasures {
  double logl = NAN, npar = NAN, aic = NAN, bic = NAN, bic2 = NAN, chisq = NAN, df = NAN,
         pvalue = NAN, rmsea = NAN, rmsea_ci_lower = NAN, rmsea_ci_upper = NAN, cfi = NAN,
         tli = NAN, srmr = NAN;
  /// By lavaan's names, in lavaan's order: logl npar aic bic bic2 chisq df pvalue rmsea
  /// rmsea.ci.lower rmsea.ci.upper cfi tli srmr.
  std::vector<std::pair<std::string, double>> named() const;
};

/// The unrestricted model of each group of the data (Patterns::saturated()): it depends on the
/// data alone, so that models fitted to the same data can share it.
std::vector<Saturated> saturated_models(const FitData& data);
/// The same found for `found_for` (saturated_models() of it), given for the same cases kept
/// about the centres of `data` (read for a model that can't take the others): the means moved
/// as the cases were, in place of a second EM.
std::vector<Saturated> saturated_models(const FitData& data, const std::vector<Saturated>& found,
                                        const FitData& found_for);

/// The measures of a fit. Where the unrestricted model can't be found, or its EM stops at its
/// limit, those that compare with it (chi-square, its p, RMSEA and its interval, CFI, TLI and
/// SRMR) are NaN, and why is added to `warnings`. `saturated`, where given, is
/// saturated_models() of the problem's data, found once for every model fitted to them; else
/// the unrestricted model is found here.
FitMeasures fit_measures(const FitProblem& problem, const FitResult& fitted,
                         std::vector<std::string>* warnings = nullptr,
                         const std::vector<Saturated>* saturated = nullptr);

/// P(X <= x) for X chi-square with `df` degrees of freedom and non-centrality `lambda`.
double chi_square_cdf(double x, double df, double lambda = 0);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_MEASURES_H_
