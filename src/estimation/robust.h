// Robust maximum likelihood (lavaan's estimator "MLR" with full-information ML): the estimates
// are the ML ones, their covariances the sandwich of the observed information about the cases'
// own scores (Huber-White), and the chi-square scaled by Yuan and Bentler's factor (Mplus's
// variant), with the fit measures built on it. The scores need every case again: the data keep
// only each missing-data pattern's sums, so the cases are read a second time.
#ifndef LDSGEN_ROBUST_H_
#define LDSGEN_ROBUST_H_

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fit.h"
#include "fit_measures.h"
#include "inference.h"

namespace ldsgen {

/// The cases again, as the data file gives them: `each` is handed every case's values of the
/// data's columns (FitData::columns, the group code last where there are groups), NaN where
/// missing.
using CaseSource = std::function<void(const std::function<void(const std::vector<double>&)>& each)>;

/// What robust ML adds to a fit, NaN where there is none (as the ML measures are NaN where the
/// unrestricted model is not found).
struct RobustFit {
  /// The sandwich (1/N) E^-1 B0 E^-1 of the raw estimates (as raw_covariance() gives the ML
  /// one), E the observed information and B0 the first-order one, the cases' scores' outer
  /// products, a case; empty where E is not positive definite.
  Covariance covariance;
  /// The same of the estimates about the data's centres (as centred_covariance() gives the ML
  /// one), which the numbers worked out from them take their standard errors from.
  Covariance centred;
  std::vector<double> se;  // its standard errors
  /// The Yuan-Bentler scaled chi-square (lavaan's "yuan.bentler.mplus") and its scaling factor,
  /// the baseline (independence) model's, and the measures lavaan's fitMeasures() adds under
  /// MLR: scaled ones from the scaled chi-squares, robust ones (Zhang and Savalei's, for
  /// missing data) from the corrected statistics.
  double chisq_scaled = NAN, df_scaled = NAN, pvalue_scaled = NAN, chisq_scaling_factor = NAN,
         baseline_chisq_scaled = NAN, baseline_chisq_scaling_factor = NAN, cfi_scaled = NAN,
         tli_scaled = NAN, cfi_robust = NAN, tli_robust = NAN, rmsea_scaled = NAN,
         rmsea_ci_lower_scaled = NAN, rmsea_ci_upper_scaled = NAN, rmsea_robust = NAN,
         rmsea_ci_lower_robust = NAN, rmsea_ci_upper_robust = NAN;
  /// By lavaan's fitMeasures() names, in its order: chisq.scaled df.scaled pvalue.scaled
  /// chisq.scaling.factor baseline.chisq.scaled baseline.chisq.scaling.factor cfi.scaled
  /// tli.scaled cfi.robust tli.robust rmsea.scaled rmsea.ci.lower.scaled rmsea.ci.upper.scaled
  /// rmsea.robust rmsea.ci.lower.robust rmsea.ci.upper.robust.
  std::vector<std::pair<std::string, double>> named() const;
};

/// Robust ML's covariances and measures of a fit whose ML measures are `ml`, the cases read
/// again from `cases` (the file the problem's data were read from: the same cases are left out).
/// `bread` is the ML covariance of the centred estimates (centred_covariance()) where the caller
/// has it already, worked out again where not; `saturated`, as fit_measures() takes it.
RobustFit robust_fit(const FitProblem& problem, const FitResult& fitted, const FitMeasures& ml,
                     const CaseSource& cases, const Covariance& bread = {},
                     const std::vector<Saturated>* saturated = nullptr);

}  // namespace ldsgen

#endif  // LDSGEN_ROBUST_H_
