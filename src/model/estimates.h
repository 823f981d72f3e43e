// Values of the parameters that say how a model changes: typed, read from Mplus's output, or
// (to come) fitted. The readers fill them, the dynamics draw from them.
#ifndef LDSGEN_ESTIMATES_H_
#define LDSGEN_ESTIMATES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model.h"
#include "parameters.h"

namespace ldsgen {

/// The initial levels and slopes, as the values index them.
enum Factor { kY0 = 0, kSy = 1, kX0 = 2, kSx = 3 };

/// Values of the parameters that say how the model changes, each known or not.
struct Estimates {
  std::array<std::optional<double>, 4> mean;  // by Factor
  std::array<std::optional<double>, 2> beta;  // proportional change of y, of x
  /// The couplings into y's change (from x's level) and into x's change (from y's level).
  std::array<std::optional<double>, 2> coupling;
  /// The change-to-change couplings into y's change (from x's change at the occasion before)
  /// and into x's.
  std::array<std::optional<double>, 2> change_coupling;
  std::array<std::array<std::optional<double>, 4>, 4> cov;  // kept symmetric
  /// Each occasion's own proportional changes and couplings (from occasion 1; a change coupling
  /// by the occasion of the change it comes from), where an output gives ones that differ; empty
  /// where the one above holds for all. Past the last, it holds.
  std::array<std::vector<double>, 2> beta_by_occasion, coupling_by_occasion,
      change_coupling_by_occasion;
  /// Where a fit gives them, the standard errors of what the dynamics say: the equilibrium of y
  /// and x, and the change matrix's two eigenvalues (or the real and imaginary parts of a
  /// complex pair).
  std::array<std::optional<double>, 2> equilibrium_se, eigenvalue_se;
};

/// The most occasions the dynamics are worked out for: a table and a figure of more would
/// only take memory.
constexpr std::int64_t kMostDynamicsOccasions = 100000;

/// A factor's place in Estimates: an initial level or slope.
std::size_t factor_index(Term factor);

/// The keys of the values a model has, in the order a page shows them: mean-y0, mean-sy, beta-y,
/// (mean-x0, mean-sx, beta-x, coupling-y-to-x, coupling-x-to-y,) var-y0, cov-y0-sy, ...
std::vector<std::string> estimate_keys(const Model& model);
/// What a key's value is, in words: "the mean of the initial level of y".
std::string estimate_meaning(const Model& model, std::string_view key);
/// The meanings of some keys as one list in words: "the mean of the initial level of y and the
/// proportional change of y".
std::string meanings(const Model& model, const std::vector<std::string>& keys);
/// The values the model's starting values give: a proportional change or a coupling whose label
/// has one. Pairs of a key and the value as typed.
std::vector<std::pair<std::string, std::string>> starting_estimates(const Model& model);
/// Sets a value by its key. Why it is refused; empty when it is taken.
std::string set_estimate(Estimates* values, std::string_view key, std::string_view value);
/// Sets the value of a row of the table that has a key (a fit's, in full).
void set_estimate(Estimates* values, const Parameter& row, double value);
/// The value of a key, if known.
std::optional<double> estimate(const Estimates& values, std::string_view key);

/// The keys of the values the expected levels need and lack: means, proportional changes and
/// couplings. (Without variances the levels are drawn without bands.)
std::vector<std::string> missing_estimates(const Model& model, const Estimates& values);

}  // namespace ldsgen

#endif  // LDSGEN_ESTIMATES_H_
