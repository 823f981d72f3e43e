/*
 * Turns a fit's free values into each group's estimates under the keys the dynamics drawings read,
 * and draws the expected change from them. fitted_estimates keeps each group's first-occasion
 * keyed values, adds each covariate effect times that covariate's mean in the group's data to the
 * mean of the factor it predicts, and prints every value to 17 significant digits.
 * fit_dynamics_svg draws one plot, or all groups on one when the model has groups.
 */
#include "fit_figure.h"

#include <cstdio>
#include <map>

#include "dynamics_figure.h"
#include "words.h"

namespace ldsgen {

std::vector<Estimates> fitted_estimates(const FitProblem& problem,
                                        const std::vector<double>& values) {
  std::vector<Estimates> each;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const Structure& s = problem.groups[g];
    const std::vector<double> own = group_values(problem, g, values);
    std::map<std::string, double> by_key;
    for (std::size_t k = 0; k < own.size(); ++k) {
      const Parameter& p = s.table[s.rows[k]];
      // Only occasion-0 rows are kept, so a key that recurs at later occasions takes its first
      // value, and rows with no key are dropped.
      if (!p.key.empty() && s.occasions[k] == 0) by_key[p.key] = own[k];
    }
    // A covariate's effect moves its factor's mean to that of a case at the covariate's mean.
    for (std::size_t k = 0; k < own.size(); ++k) {
      const Parameter& p = s.table[s.rows[k]];
      if (p.from.role != Role::Covariate) continue;
      // The covariates are the last columns of the measured ones: with 5 measured and 2
      // covariates, covariate 1 is column 5 - 2 + 1 = 4.
      const std::int64_t at =
          s.measured - s.covariates + static_cast<std::int64_t>(p.from.covariate);
      for (const Parameter& mean : s.table)
        if (mean.kind == ParameterKind::Mean && mean.to.role == p.to.role &&
            mean.to.variable == p.to.variable)
          by_key[mean.key] += own[k] * problem.data[g].moments(at).first;
    }
    Estimates e;
    for (const auto& [key, value] : by_key) {
      char text[32];
      // Seventeen significant digits are enough to read the same double back.
      std::snprintf(text, sizeof text, "%.17g", value);
      set_estimate(&e, key, text);
    }
    each.push_back(e);
  }
  return each;
}

std::string fit_dynamics_svg(const Model& m, const FitProblem& problem,
                             const std::vector<double>& values) {
  const std::vector<Estimates> each = fitted_estimates(problem, values);
  // (A fit is of far fewer levels than the dynamics can draw.)
  const std::int64_t levels = problem.groups.front().levels;
  if (m.groups.empty()) return dynamics_svg(m, each.front(), trajectory(m, each.front(), levels));
  std::vector<GroupResults> groups;
  // The figures are drawn from estimates alone, so each group is passed with no other results.
  for (std::size_t g = 0; g < each.size(); ++g) groups.push_back({m.groups[g].name, each[g], {}});
  return draw_groups(m, groups, levels, true).svg;
}

}  // namespace ldsgen
