// Which of two fitted models is nested in the other, decided from their paths, and the tests
// and weights a comparison of models gives: the likelihood-ratio test, its scaled difference for
// robust ML (Satorra and Bentler, 2001), and Akaike's and Schwarz's weights.
#ifndef LDSGEN_NESTING_H_
#define LDSGEN_NESTING_H_

#include <cmath>
#include <vector>

#include "fit_problem.h"

namespace ldsgen {

/// Whether `restricted` is `general` with some of its free values fixed (at zero, or at a value
/// the restricted model fixes) or held equal, and fewer free values: every path of either, in
/// each group, matched by its variables and occasions, never by names or counts alone. A path
/// one model lacks is fixed at zero there; a fixed loading from a variable the restricted model
/// lacks altogether (a slope) joins nothing.
bool nested(const FitProblem& restricted, const FitProblem& general);

/// A test of a restricted model against a general one: the chi-square difference, its degrees
/// of freedom and p; with robust ML the scaled difference and its scaling factor. NaN where
/// there is none (a negative scaling factor: `negative` says so).
struct DifferenceTest {
  double chisq = NAN, df = NAN, pvalue = NAN, scaling = NAN;
  bool negative = false;
};

/// The likelihood-ratio test from the two models' chi-squares and degrees of freedom, as
/// lavaan's anova() gives it for ML.
DifferenceTest likelihood_ratio(double chisq0, double df0, double chisq1, double df1);

/// The scaled difference of two robust chi-squares from the ML ones and their scaling factors
/// (Satorra and Bentler, 2001), as lavaan's anova() gives it for MLR: a general model of no
/// degrees of freedom is taken as scaled by 1; a negative scaling factor leaves no test.
DifferenceTest scaled_difference(double chisq0, double df0, double scaling0, double chisq1,
                                 double df1, double scaling1);

/// Akaike's (or Schwarz's) weights of models by their criteria: exp(-delta / 2) over its sum,
/// delta from the least; NaN for a model without a criterion.
std::vector<double> weights(const std::vector<double>& criteria);

}  // namespace ldsgen

#endif  // LDSGEN_NESTING_H_
