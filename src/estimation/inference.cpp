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
  // The Hessian of minus the log-likelihood through the moments, of each group: D' H D - the
  // moments' curvature weighted by the log-likelihood's slopes by them, H the observed
  // information by the moments (closed form), D their derivatives by the values and the
  // curvature the derivatives of D' g, g held (central differences of cheap functions of the
  // model's matrices, each step a ten-thousandth of its value's own unit, value_units()).
  std::vector<double> steps = value_units(problem, estimates);
  for (double& step : steps) step *= 1e-4;
  Eigen::MatrixXd hessian = Eigen::MatrixXd::Zero(size, size);
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const Structure& s = problem.groups[g];
    const Patterns& data = problem.patterns(g);
    const std::vector<double> implied = implied_matrices(s, group_values(problem, g, estimates));
    std::vector<double> by_mean, by_cov;
    data.log_likelihood(implied, &by_mean, &by_cov);
    const std::vector<double> h = data.information(implied);
    const auto moments = static_cast<Eigen::Index>(std::sqrt(static_cast<double>(h.size())));
    auto moments_at = [&](const std::vector<double>& at) {
      return moment_vector(implied_matrices(s, group_values(problem, g, at)), s.measured);
    };
    auto slopes_at = [&](const std::vector<double>& at) {
      const std::vector<double> own =
          moments_gradient(s, group_values(problem, g, at), by_mean, by_cov);
      std::vector<double> out(at.size(), 0);
      for (std::size_t k = 0; k < own.size(); ++k) out[problem.place[g][k]] += own[k];
      return out;
    };
    const std::vector<std::vector<double>> d = central_differences(moments_at, estimates, steps);
    const std::vector<std::vector<double>> curvature =
        central_differences(slopes_at, estimates, steps);
    Eigen::MatrixXd jacobian(moments, size);
    for (Eigen::Index i = 0; i < moments; ++i)
      for (Eigen::Index j = 0; j < size; ++j)
        jacobian(i, j) = d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    hessian += jacobian.transpose() *
               Eigen::Map<const Eigen::MatrixXd>(h.data(), moments, moments) * jacobian;
    for (Eigen::Index i = 0; i < size; ++i)
      for (Eigen::Index j = 0; j < size; ++j)
        hessian(i, j) -= curvature[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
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
