// What --fit writes to files: the estimates as lavaan's parameterEstimates() lists them, and the
// fit measures by lavaan's names, both as CSV.
#ifndef LDSGEN_FIT_REPORT_H_
#define LDSGEN_FIT_REPORT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fit.h"

namespace ldsgen {

constexpr char kEstimatesHead[] = "lhs,op,rhs,group,label,estimate,se,z,p";
constexpr char kMeasuresHead[] = "measure,value";

/// A number in 10 significant digits, as the report and the tables give it ("nan" where none).
std::string ten_digits(double v);

/// The name of one of the model's free values: its R name, with its occasion where it is free
/// at each (resvar_y3) and its group where it is free in each (beta_y_girls).
std::string value_name(const Model& model, const FitProblem& problem, std::size_t value);

/// A row for every statement of a free parameter, as the R script states it (statements
/// sharing a label each have theirs), a group's after another's: lhs, op and rhs in lower case
/// (=~ ~ ~~ ~1), the group's code (empty: no groups), the label (value_name()), the estimate,
/// its standard error, z and the two-sided p; the last three empty without standard errors.
std::string estimates_csv(const Model& model, const FitProblem& problem,
                          const std::vector<double>& estimates, const std::vector<double>& se);

/// What the user must know of the data fitted: the cases left out (lacking a covariate's value,
/// or of a group code none given, or every value), a group without cases.
std::vector<std::string> data_warnings(const Model& model, const FitProblem& problem);

/// Why the data can't be fitted: no cases, a variable without values, no more cases than
/// variables, a covariate that does not vary, values too large for the sums;
/// empty when they can.
std::string data_problem(const Model& model, const FitProblem& problem);

/// What the user must know of the estimates: variances below 0, or else latent variables whose
/// implied covariance matrix is not positive definite (as lavaan warns).
std::vector<std::string> estimate_warnings(const Model& model, const FitProblem& problem,
                                           const std::vector<double>& estimates);

/// A row for every measure: name, value.
std::string measures_csv(const std::vector<std::pair<std::string, double>>& measures);

/// Whether a file that starts so is one of these tables, which --fit may write over.
bool is_estimates_csv(std::string_view start);
bool is_measures_csv(std::string_view start);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_REPORT_H_
