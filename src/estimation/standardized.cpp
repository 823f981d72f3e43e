#include "standardized.h"

#include <cmath>

#include "derivatives.h"
#include "log_likelihood.h"
#include "model_matrices.h"

namespace ldsgen {

namespace {

// Every statement's std.lv, then every statement's std.all, at these free values.
std::vector<double> standardized_values(const FitProblem& problem,
                                        const std::vector<double>& estimates) {
  std::vector<double> lv, all;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const Structure& s = problem.groups[g];
    const std::vector<double> values = group_values(problem, g, estimates);
    const ModelMatrices m = model_matrices(s, values);
    auto value = [&](const Path& p) {
      return p.free < 0 ? p.fixed : values[static_cast<std::size_t>(p.free)];
    };
    // Each variable's own variance parameter (its residual's, where it has causes).
    std::vector<double> own(static_cast<std::size_t>(s.variables), NAN);
    for (const Path& p : s.paths)
      if (p.kind == Path::kCovariance && p.to_index == p.from_index)
        own[static_cast<std::size_t>(p.to_index)] = value(p);
    // A variable's implied variance and its own variance parameter's square root, or 1 where the
    // scaling leaves it (a measured variable in std.lv); NaN where the variance is not above 0.
    for (const bool measured_too : {false, true}) {
      std::vector<double>& out = measured_too ? all : lv;
      auto kept = [&](std::int64_t v) { return !measured_too && v < s.measured; };
      auto variance = [&](std::int64_t v) {
        const double implied = m.covariance(v, v);
        return kept(v) ? 1 : implied > 0 ? implied : NAN;
      };
      auto deviation = [&](std::int64_t v) { return std::sqrt(variance(v)); };
      auto own_deviation = [&](std::int64_t v) {
        const double variance = std::fabs(own[static_cast<std::size_t>(v)]);
        return kept(v) ? 1 : variance > 0 ? std::sqrt(variance) : NAN;
      };
      for (const Path& p : s.paths) {
        if (p.free < 0) continue;
        const double x = value(p);
        if (p.kind == Path::kRegression)
          out.push_back(x * deviation(p.from_index) / deviation(p.to_index));
        else if (p.kind == Path::kMean)
          out.push_back(x / deviation(p.to_index));
        else if (p.to_index == p.from_index)
          out.push_back(x / variance(p.to_index));  // 1 and no error for a cause's variance
        else
          out.push_back(x / (own_deviation(p.to_index) * own_deviation(p.from_index)));
      }
    }
  }
  lv.insert(lv.end(), all.begin(), all.end());
  return lv;
}

}  // namespace

std::vector<StandardizedRow> standardized(const FitProblem& problem,
                                          const std::vector<double>& estimates,
                                          const Covariance& covariance) {
  const std::vector<double> values = standardized_values(problem, estimates);
  // Steps of a hundred-thousandth of each value's own unit: small beside its standard error in
  // any units, large beside the rounding of the standardized values.
  std::vector<double> steps = value_units(problem, estimates);
  for (double& step : steps) step *= 1e-5;
  const std::vector<double> variances = delta_method(
      central_differences(
          [&](const std::vector<double>& at) { return standardized_values(problem, at); },
          estimates, steps),
      covariance);
  const std::size_t n = values.size() / 2;
  std::vector<StandardizedRow> rows;
  for (std::size_t k = 0; k < n; ++k)
    rows.push_back(
        {values[k], values[n + k], std::sqrt(variances[k]), std::sqrt(variances[n + k])});
  return rows;
}

}  // namespace ldsgen
