// The estimates a statement each, as lavaan's parameterEstimates() lists them: a parameter held
// equal by a label is a row in each statement that carries it.
#ifndef LDSGEN_STATEMENTS_H_
#define LDSGEN_STATEMENTS_H_

#include <cmath>
#include <string>
#include <vector>

#include "fit_problem.h"

namespace ldsgen {

/// A statement of a free parameter as the R script states it (statements sharing a label each
/// have theirs): lhs, op and rhs in lower case (=~ ~ ~~ ~1), the group's code (empty: no groups),
/// the label (the value's name), the estimate and its standard error (NaN where none), and which
/// of the model's free values it is. The interval and the standardized values are the outcome's
/// to fill in (NaN where not asked for).
struct StatementRow {
  std::string lhs, op, rhs, group, label;
  double estimate, se;
  std::size_t value;
  double ci_lower = NAN, ci_upper = NAN;
  double std_lv = NAN, std_all = NAN, se_std = NAN;
};

/// A row for every statement of a free parameter (StatementRow), a group's after another's; the
/// standard errors NaN where `se` is empty.
std::vector<StatementRow> statement_rows(const Model& model, const FitProblem& problem,
                                         const std::vector<double>& estimates,
                                         const std::vector<double>& se);

}  // namespace ldsgen

#endif  // LDSGEN_STATEMENTS_H_
