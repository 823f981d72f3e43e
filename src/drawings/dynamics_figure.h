// The figure of what a change model says about change: the expected trajectories with their
// bands, and for two variables the field of expected changes under them, with the nullclines
// and the equilibrium.
#ifndef LDSGEN_DYNAMICS_FIGURE_H_
#define LDSGEN_DYNAMICS_FIGURE_H_

#include <string>
#include <vector>

#include "dynamics.h"
#include "mplus_output.h"

namespace ldsgen {

/// The figure: the expected trajectories, and for two variables the vector field under them.
std::string dynamics_svg(const Model& model, const Estimates& values, const Trajectory& t);

/// A group's values and trajectory, and the name it goes by.
struct GroupDynamics {
  std::string name;
  const Estimates* values;
  const Trajectory* t;
};
/// The figure of several groups' change: each group's expected levels in a colour of its own on
/// one plot, and each group's words on where they settle. (A field of change a group would
/// crowd it; the figure of one group has one.)
std::string dynamics_svg(const Model& model, const std::vector<GroupDynamics>& groups);

/// The table and the figure of each group's change over that many occasions, the groups named
/// as scripts name them (in lower case); the figure only when `figure`.
struct GroupsDrawn {
  std::string csv, svg;
};
GroupsDrawn draw_groups(const Model& model, const std::vector<GroupResults>& groups,
                        std::int64_t occasions, bool figure);

/// The figure of the change a fit's estimates say, each group's values (one where the model has
/// no groups) over that many levels, every group's on one plot where there are groups.
std::string fitted_dynamics_svg(const Model& model, const std::vector<Estimates>& each,
                                std::int64_t levels);

}  // namespace ldsgen

#endif  // LDSGEN_DYNAMICS_FIGURE_H_
