// The figure of what a change model says about change: the expected trajectories with their
// bands, and for two variables the field of expected changes under them, with the nullclines
// and the equilibrium.
#ifndef LDSGEN_DYNAMICS_FIGURE_H_
#define LDSGEN_DYNAMICS_FIGURE_H_

#include <string>

#include "dynamics.h"

namespace ldsgen {

/// The figure: the expected trajectories, and for two variables the vector field under them.
std::string dynamics_svg(const Model& model, const Estimates& values, const Trajectory& t);

}  // namespace ldsgen

#endif  // LDSGEN_DYNAMICS_FIGURE_H_
