// The standardized solution, as lavaan's standardizedSolution() gives it: every free value of a
// statement scaled by the model-implied standard deviations of the variables it joins, each
// group by its own implied moments, with standard errors by the delta method.
#ifndef LDSGEN_STANDARDIZED_H_
#define LDSGEN_STANDARDIZED_H_

#include <vector>

#include "fit_problem.h"
#include "inference.h"

namespace ldsgen {

/// A statement's value standardized (lavaan's std.lv and std.all) and their standard errors.
/// std_lv scales by the latent variables' implied standard deviations alone, std_all by every
/// variable's (the covariates' are their data's, at which the model holds them): a regression
/// or a loading times its cause's and over its effect's, a mean over its variable's, a variance
/// over its variable's implied variance (a residual variance becomes the part unexplained), and
/// a covariance over the square roots of the two variables' own variance parameters (the
/// residuals' correlation). A number that can't be worked out (a variance not above 0) is NaN.
struct StandardizedRow {
  double std_lv, std_all, se_lv, se_all;
};

/// One row for each of statement_rows(model, problem, estimates, ...), in its order. `estimates`
/// are the raw data's (the means' standardized values depend on the raw means), `covariance`
/// their covariance matrix (estimate_covariance(), or a robust one); the standard errors are the
/// delta method's, J V J' with J the standardized values' derivatives by the free values by
/// central differences, and NaN where the covariance matrix is empty.
std::vector<StandardizedRow> standardized(const FitProblem& problem,
                                          const std::vector<double>& estimates,
                                          const Covariance& covariance);

}  // namespace ldsgen

#endif  // LDSGEN_STANDARDIZED_H_
