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

}  // namespace ldsgen

#endif  // LDSGEN_GROUPS_H_
