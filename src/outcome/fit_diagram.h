// The model's path diagram with what the fit found: each free path's estimate (std.all where the
// standardized solution is asked for) and its significance in place of its name, a drawing for
// each group.
#ifndef LDSGEN_FIT_DIAGRAM_H_
#define LDSGEN_FIT_DIAGRAM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"
#include "path_diagram.h"
#include "statements.h"

namespace ldsgen {

/// A value as the diagram prints it: in three decimals, with a star for p < .05, two for
/// p < .01, three for p < .001 (two-sided, z = value / se); without stars where there is no
/// standard error, empty where there is no value.
std::string starred(double value, double se);

/// The statements' values for each group's drawing (one without groups), by their statements:
/// std.all and its standard error where `standardized`, else the estimates.
std::vector<DiagramValues> diagram_values(const Model& model,
                                          const std::vector<StatementRow>& statements,
                                          bool standardized);

/// The diagram of the model's script at `occasions` with the statements' values, and the line
/// under it that says what they are.
std::string fit_diagram(const Model& model, std::int64_t occasions,
                        const std::vector<StatementRow>& statements, bool standardized);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_DIAGRAM_H_
