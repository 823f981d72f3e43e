#include "inference.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "log_likelihood.h"

namespace ldsgen {

namespace {

Covariance from_matrix(const Eigen::MatrixXd& m) {
  return {static_cast<std::size_t>(m.rows()), {m.data(), m.data() + m.size()}};
}

}  // namespace

std::vector<double> delta_method(const std::vector<std::vector<double>>& jacobian,
                                 const Covariance& covariance) {
  std::vector<double> variances;
  for (const std::vector<double>& row : jacobian) {
    double variance = covariance.empty() ? NAN : 0;
    for (std::size_t i = 0; i < covariance.size; ++i)
      for (std::size_t j = 0; j < covariance.size; ++j)
        variance += row[i] * row[j] * covariance(i, j);
    variances.push_back(variance);
  }
  return variances;
}

Covariance centred_covariance(const FitProblem& problem, const std::vector<double>& raw) {
  const std::vector<double> estimates = centred_values(problem, raw);
  const auto size = static_cast<Eigen::Index>(estimates.size());
  // The Hessian of minus the log-likelihood: central differences of its gradient, made
  // symmetric. Each step is a ten-thousandth of its value's own unit (value_units()), a small
  // part of its standard error in any units.
  std::vector<double> steps = value_units(problem, estimates);
  for (double& step : steps) step *= 1e-4;
  auto slope = [&](const std::vector<double>& at) {
    double ll = 0;
    return gradient(problem, at, &ll);
  };
  const std::vector<std::vector<double>> slopes = central_differences(slope, estimates, steps);
  Eigen::MatrixXd hessian(size, size);
  for (Eigen::Index i = 0; i < size; ++i)
    for (Eigen::Index j = 0; j < size; ++j)
      hessian(i, j) = -slopes[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
  hessian = (hessian + hessian.transpose()).eval() / 2;
  const Eigen::LLT<Eigen::MatrixXd> llt(hessian);
  if (llt.info() != Eigen::Success || !std::isfinite(log_likelihood(problem, estimates))) return {};
  return from_matrix(llt.solve(Eigen::MatrixXd::Identity(size, size)));
}

Covariance raw_covariance(const FitProblem& problem, const std::vector<double>& raw,
                          const Covariance& centred) {
  if (centred.empty()) return {};
  const std::vector<double> estimates = centred_values(problem, raw);
  const auto size = static_cast<Eigen::Index>(estimates.size());
  // The map is linear in each value (a slope's mean moves by the changes' values times the
  // centre): its Jacobian by a difference of one, or of the value's own size where a step of
  // one would be lost in its digits (a variance of 1e18).
  std::vector<double> steps;
  for (double v : estimates) steps.push_back(std::max(1.0, std::fabs(v)) / 2);
  const std::vector<std::vector<double>> map = central_differences(
      [&](const std::vector<double>& at) { return raw_values(problem, at); }, estimates, steps);
  Eigen::MatrixXd jacobian = Eigen::MatrixXd::Identity(size, size);
  for (Eigen::Index i = 0; i < size; ++i)
    for (Eigen::Index j = 0; j < size; ++j)
      if (i != j) jacobian(i, j) = map[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  const Eigen::Map<const Eigen::MatrixXd> v(centred.values.data(), size, size);
  return from_matrix(jacobian * v * jacobian.transpose());
}

std::vector<double> standard_errors(const Covariance& covariance) {
  std::vector<double> se;
  for (std::size_t i = 0; i < covariance.size; ++i) se.push_back(std::sqrt(covariance(i, i)));
  return se;
}

Covariance estimate_covariance(const FitProblem& problem, const std::vector<double>& estimates) {
  return raw_covariance(problem, estimates, centred_covariance(problem, estimates));
}

std::vector<double> standard_errors(const FitProblem& problem,
                                    const std::vector<double>& estimates) {
  return standard_errors(estimate_covariance(problem, estimates));
}

}  // namespace ldsgen
