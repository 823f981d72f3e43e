// A fit's outcome as the tables --fit writes: the estimates as lavaan's parameterEstimates()
// lists them, the fit measures by lavaan's names, the parameters as a paper's table lists them,
// all as CSV. Every number in ten significant digits; a cell without a number is empty.
#ifndef LDSGEN_FIT_TABLES_H_
#define LDSGEN_FIT_TABLES_H_

#include <string>
#include <string_view>

#include "fit_outcome.h"

namespace ldsgen {

constexpr char kEstimatesHead[] = "lhs,op,rhs,group,label,estimate,se,z,p";
constexpr char kMeasuresHead[] = "measure,value";
constexpr char kParametersHead[] = "parameter,group,estimate,se,z,p,ci.lower,ci.upper";

/// A row for every statement: lhs, op, rhs, group, label, the estimate, its standard error, z
/// and the two-sided p (the last three empty without standard errors), the interval's bounds,
/// and where asked std.lv, std.all and std.all's standard error.
std::string estimates_csv(const FitOutcome& outcome);

/// A row for every parameter, one held equal by several statements once, then the numbers worked
/// out from them, as a paper's table lists them: its R name, group, estimate, standard error, z,
/// p, the interval's bounds, where asked std.lv, std.all and std.all's standard error, and its
/// meaning.
std::string parameters_csv(const FitOutcome& outcome);

/// A row for every measure: name, value.
std::string measures_csv(const FitOutcome& outcome);

/// Whether a file that starts so is one of these tables, which --fit may write over.
bool is_estimates_csv(std::string_view start);
bool is_measures_csv(std::string_view start);
bool is_parameters_csv(std::string_view start);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_TABLES_H_
