#include "log_likelihood.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

#include "model_matrices.h"

namespace ldsgen {

double log_likelihood(const FitProblem& problem, const std::vector<double>& values) {
  double total = 0;
  for (std::size_t g = 0; g < problem.groups.size(); ++g)
    total += problem.patterns(g).log_likelihood(
        implied_matrices(problem.groups[g], group_values(problem, g, values)));
  return total;
}

namespace {

// The derivatives by the free values of a function of the implied moments whose derivatives by
// them are `by_mean` and `by_cov` (the matrix row by row), at the model's matrices.
std::vector<double> chain(const Structure& s, const ModelMatrices& matrices, std::size_t size,
                          const std::vector<double>& by_mean, const std::vector<double>& by_cov) {
  // The implied means B m and covariances B S B' of every variable, B = (I - A)^-1.
  const Eigen::MatrixXd &b = matrices.total, &sigma = matrices.covariance;
  const Eigen::VectorXd& mu = matrices.mean;
  const Eigen::Index k = static_cast<Eigen::Index>(s.measured);
  const Eigen::Map<const Eigen::VectorXd> g_mean(by_mean.data(), k);
  const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>
      g_cov(by_cov.data(), k, k);
  const Eigen::MatrixXd g = (g_cov + g_cov.transpose()) / 2;  // taken as symmetric
  const Eigen::MatrixXd bk = b.topRows(k);  // each variable's effect on the measured ones
  std::vector<double> grad(size, 0);
  for (const Path& p : s.paths) {
    if (p.free < 0) continue;
    const Eigen::VectorXd u = bk.col(p.from_index);
    double d = 0;
    if (p.kind == Path::kRegression) {
      // dB = B E B: the means move by B e_to m_from, the covariances by u w' + w u'.
      const Eigen::VectorXd ut = bk.col(p.to_index), w = sigma.col(p.from_index).head(k);
      d = g_mean.dot(ut) * mu(p.from_index) + 2 * ut.dot(g * w);
    } else if (p.kind == Path::kCovariance) {
      const Eigen::VectorXd ut = bk.col(p.to_index);
      d = p.to_index == p.from_index ? ut.dot(g * ut) : 2 * ut.dot(g * u);
    } else {
      d = g_mean.dot(bk.col(p.to_index));
    }
    grad[static_cast<std::size_t>(p.free)] += d;
  }
  return grad;
}

}  // namespace

std::vector<double> gradient(const Structure& s, const Patterns& data,
                             const std::vector<double>& values, double* log_likelihood) {
  const ModelMatrices matrices = model_matrices(s, values);
  std::vector<double> by_mean, by_cov;
  *log_likelihood = data.log_likelihood(measured_moments(matrices, s.measured), &by_mean, &by_cov);
  return chain(s, matrices, values.size(), by_mean, by_cov);
}

std::vector<double> moments_gradient(const Structure& s, const std::vector<double>& values,
                                     const std::vector<double>& by_mean,
                                     const std::vector<double>& by_cov) {
  return chain(s, model_matrices(s, values), values.size(), by_mean, by_cov);
}

std::vector<double> gradient(const FitProblem& problem, const std::vector<double>& values,
                             double* log_likelihood) {
  std::vector<double> total(values.size(), 0);
  *log_likelihood = 0;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    double ll = 0;
    const std::vector<double> d =
        gradient(problem.groups[g], problem.patterns(g), group_values(problem, g, values), &ll);
    *log_likelihood += ll;
    for (std::size_t k = 0; k < d.size(); ++k) total[problem.place[g][k]] += d[k];
  }
  return total;
}

// In these units the search and the difference steps see the same problem whatever the data's
// units: a mean of grams next to a variance of grams squared differ by a factor of a million,
// their changes in these units not at all.
std::vector<double> value_units(const FitProblem& problem, const std::vector<double>& values) {
  std::vector<double> out(values.size(), 0);
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const Structure& s = problem.groups[g];
    const ModelMatrices m = model_matrices(s, group_values(problem, g, values));
    // A variable the model gives no spread (a phantom, or one at a variance of 0) takes the
    // measured ones' typical spread.
    const double typical = std::sqrt(m.covariance.diagonal().head(s.measured).mean());
    auto deviation = [&](std::int64_t v) {
      const double variance = m.covariance(v, v);
      return variance > 0 ? std::sqrt(variance) : typical;
    };
    for (const Path& p : s.paths) {
      if (p.free < 0) continue;
      const double scale =
          p.kind == Path::kRegression   ? deviation(p.to_index) / deviation(p.from_index)
          : p.kind == Path::kCovariance ? deviation(p.to_index) * deviation(p.from_index)
                                        : deviation(p.to_index);
      double& at = out[problem.place[g][static_cast<std::size_t>(p.free)]];
      if (at == 0) at = scale;
    }
  }
  for (double& scale : out)
    if (!(scale > 0 && std::isfinite(scale))) scale = 1;
  return out;
}

FitObjective::FitObjective(const FitProblem& problem, std::vector<double> units)
    : problem_(problem),
      units_(std::move(units)),
      cases_(static_cast<double>(std::max<std::int64_t>(problem.cases(), 1))) {}

std::vector<double> FitObjective::values(const std::vector<double>& z) const {
  std::vector<double> v(z.size());
  for (std::size_t i = 0; i < z.size(); ++i) v[i] = z[i] * units_[i];
  return v;
}

std::vector<double> FitObjective::point(const std::vector<double>& values) const {
  std::vector<double> z(values.size());
  for (std::size_t i = 0; i < z.size(); ++i) z[i] = values[i] / units_[i];
  return z;
}

double FitObjective::value(const std::vector<double>& z) const {
  const double ll = log_likelihood(problem_, values(z));
  return std::isfinite(ll) ? -ll / cases_ : std::numeric_limits<double>::infinity();
}

std::vector<double> FitObjective::gradient(const std::vector<double>& z) const {
  double ll = 0;
  std::vector<double> g = ldsgen::gradient(problem_, values(z), &ll);
  for (std::size_t k = 0; k < g.size(); ++k) g[k] = -g[k] * units_[k] / cases_;
  return g;
}

}  // namespace ldsgen
