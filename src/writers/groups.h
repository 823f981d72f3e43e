// What a model fitted in groups adds to the Mplus script: the GROUPING statement and a MODEL
// section for each group, which frees in that group what is not held equal across the groups.
#ifndef LDSGEN_GROUPS_H_
#define LDSGEN_GROUPS_H_

#include <cstdint>
#include <string>

#include "model.h"
#include "parameters.h"
#include "piece_writer.h"

namespace ldsgen {

/// " GROUPING IS sex (1=girls 2=boys);", where the model has groups.
void write_grouping(ScriptWriter& w, const Model& model);

/// A "MODEL girls:" section for each group, where the model has groups: each parameter free in
/// each group restated with the group's own label, the initial levels' and slopes' means freed in
/// every group (Mplus would fix them at 0 in the first), and labels shared by all groups for the
/// rows held equal that the whole model does not label.
void write_group_sections(ScriptWriter& w, const Model& model, std::int64_t occasions);

/// Calls body(a, i, b, j) for each statement of a labelled row, a_i with or on b_j: dy1 ON ly1
/// ... for a proportional change, dx2 ON dy1 ... for a change-to-change coupling, y1 ... for a
/// residual variance (b_j the same), y1 WITH x1 ... for the residual covariance.
template <typename Body>
void for_each_statement(ScriptWriter& w, const Model& m, const Parameter& p, std::int64_t occasions,
                        Body body) {
  const VariableNames to(p.to.variable == Variable::X ? m.x_name : m.y_name);
  const VariableNames from(p.from.variable == Variable::X ? m.x_name : m.y_name);
  const std::int64_t levels = level_count(m, occasions);
  if (p.kind != ParameterKind::Regression) {
    for_each_line(w, 1, occasions, [&](const Index& i) { body(to.stem, i, from.stem, i); });
  } else if (p.from.role == Role::Level) {
    for_each_line(w, 1, levels - 1, [&](const Index& i) { body(to.difference, i, from.level, i); });
  } else {
    for_each_line(w, 1, levels - 2,
                  [&](const Index& i) { body(to.difference, i + 1, from.difference, i); });
  }
}

}  // namespace ldsgen

#endif  // LDSGEN_GROUPS_H_
