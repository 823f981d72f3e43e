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

/// A row for every statement of a free parameter, as the R script states it (statements
/// sharing a label each have theirs): lhs, op and rhs in lower case (=~ ~ ~~ ~1), the group
/// (empty: one group), the label (the R name), the estimate, its standard error, z and the
/// two-sided p; the last three empty without standard errors.
std::string estimates_csv(const Model& model, const Structure& structure,
                          const std::vector<double>& estimates, const std::vector<double>& se);

/// A row for every measure: name, value.
std::string measures_csv(const std::vector<std::pair<std::string, double>>& measures);

/// Whether a file that starts so is one of these tables, which --fit may write over.
bool is_estimates_csv(std::string_view start);
bool is_measures_csv(std::string_view start);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_REPORT_H_
