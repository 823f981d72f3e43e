// The figure of what a fit says about change, from its estimates in full rather than a
// printout's few decimals.
#ifndef LDSGEN_FIT_FIGURE_H_
#define LDSGEN_FIT_FIGURE_H_

#include <string>
#include <vector>

#include "estimates.h"
#include "fit.h"

namespace ldsgen {

/// Each group's values of the keys the dynamics take; where covariates predict the initial
/// levels and slopes, their means are those of a case at the covariates' means in its group.
std::vector<Estimates> fitted_estimates(const FitProblem& problem,
                                        const std::vector<double>& values);

/// The figure of the expected change, every group's on one plot where there are groups.
std::string fit_dynamics_svg(const Model& model, const FitProblem& problem,
                             const std::vector<double>& values);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_FIGURE_H_
