// What a change model says about change: from the values of its parameters (typed, or read from
// Mplus's output), the expected level of each variable over the occasions, with bands of one
// implied standard deviation, where the levels settle and how, and for two variables the field
// of expected changes.
#ifndef LDSGEN_DYNAMICS_H_
#define LDSGEN_DYNAMICS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estimates.h"
#include "model.h"

namespace ldsgen {

/// Why the dynamics can't be worked out for this many occasions; empty when they can.
std::string dynamics_count_problem(std::int64_t occasions);

/// The expected levels of y (and x) at occasions 1..N, and one implied standard deviation of
/// each where the variances it takes are known.
struct Trajectory {
  std::array<std::vector<double>, 2> mean;
  /// Empty when unknown; NaN at an occasion whose implied variance is negative.
  std::array<std::vector<double>, 2> sd;
};
Trajectory trajectory(const Model& model, const Estimates& values, std::int64_t occasions);

/// Two variables' expected change from the last occasion's values: B times the levels plus the
/// slopes' means, B = [[by, gy], [gx, bx]], plus the change couplings (cy into y's change, cx
/// into x's) times the other's change before.
struct System {
  double by, bx, gy, gx, sy, sx, cy, cx;
  double det() const { return by * bx - gy * gx; }
  /// Where the expected change is 0 (B e = -slopes); only where det() is not 0.
  double ey() const { return -(bx * sy - gy * sx) / det(); }
  double ex() const { return -(by * sx - gx * sy) / det(); }
};
System system_of(const Model& model, const Estimates& values);

/// Where the expected levels settle, and how, in words; from the eigenvalues of the change
/// matrix for two variables. Standard errors the values carry are said beside what they are of,
/// and where a 95% interval holds the boundary between settling and moving away (0 for a
/// proportional change or an eigenvalue's real part, 1 for a size), that the data cannot tell.
std::string regime(const Model& model, const Estimates& values);

/// What the regime's words rest on, each a function of the values: the equilibrium of y (and x),
/// then the eigenvalues of the change matrix (y's proportional change alone; for two variables
/// both, or the real and imaginary parts of a complex pair; where the changes are coupled, the
/// largest size of the eigenvalues of the transition of the levels and the changes before them,
/// which the words take from a larger matrix, and NaN). NaN where there is none: no single
/// equilibrium.
struct Settling {
  std::array<double, 2> equilibrium, eigenvalue;
  bool complex = false;
  bool transition = false;  // the changes coupled
};
Settling settling(const Model& model, const Estimates& values);

/// What to know of the covariances given: that they are not positive definite, so that some
/// implied variances may be negative and their bands are left out; empty when nothing is amiss
/// or some are unknown.
std::string covariance_warning(const Model& model, const Estimates& values);

/// The trajectory table: occasion, then each variable's mean, lower and upper, in 6 significant
/// digits, lower and upper empty where the variances are unknown or the implied one negative.
std::string trajectory_csv(const Model& model, const Trajectory& t);

/// A group's trajectory and the name its columns and lines go by.
struct GroupTrajectory {
  std::string name;  // empty for a model without groups
  const Trajectory* t;
};
/// The table of several groups' trajectories, a set of columns each, named y_girls,
/// y_girls_lower ...; all of as many occasions.
std::string trajectory_csv(const Model& model, const std::vector<GroupTrajectory>& groups);

}  // namespace ldsgen

#endif  // LDSGEN_DYNAMICS_H_
