#include "fit.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

namespace ldsgen {

void Patterns::add(const std::vector<double>& values) {
  std::vector<bool> has(values.size());
  std::vector<int> present;
  for (std::size_t v = 0; v < values.size(); ++v) {
    has[v] = !std::isnan(values[v]);
    if (has[v]) present.push_back(static_cast<int>(v));
  }
  if (present.empty()) return;
  Pattern& p = patterns_[has];
  const std::size_t k = present.size();
  if (p.present.empty()) {
    p.present = present;
    p.sum.assign(k, 0);
    p.products.assign(k * k, 0);
  }
  p.count += 1;
  for (std::size_t a = 0; a < k; ++a) {
    const double x = values[static_cast<std::size_t>(present[a])];
    p.sum[a] += x;
    for (std::size_t b = 0; b < k; ++b)
      p.products[a * k + b] += x * values[static_cast<std::size_t>(present[b])];
  }
  ++cases_;
}

double Patterns::log_likelihood(const std::vector<double>& implied) const {
  const auto all = static_cast<std::size_t>(variables_);
  constexpr double kLog2Pi = 1.8378770664093454836;
  double total = 0;
  for (const auto& [has, p] : patterns_) {
    const auto k = static_cast<Eigen::Index>(p.present.size());
    Eigen::MatrixXd sigma(k, k), products(k, k);
    Eigen::VectorXd difference(k);
    for (Eigen::Index a = 0; a < k; ++a) {
      const auto va = static_cast<std::size_t>(p.present[static_cast<std::size_t>(a)]);
      difference(a) = p.sum[static_cast<std::size_t>(a)] / p.count - implied[va];
      for (Eigen::Index b = 0; b < k; ++b) {
        const auto vb = static_cast<std::size_t>(p.present[static_cast<std::size_t>(b)]);
        sigma(a, b) = implied[all + va * all + vb];
        products(a, b) = p.products[static_cast<std::size_t>(a * k + b)] / p.count;
      }
    }
    const Eigen::LLT<Eigen::MatrixXd> llt(sigma);
    if (llt.info() != Eigen::Success) return -std::numeric_limits<double>::infinity();
    // The pattern's own covariances about its mean, then the distance of its mean.
    const Eigen::VectorXd mean = difference;
    Eigen::VectorXd sample_mean(k);
    for (Eigen::Index a = 0; a < k; ++a)
      sample_mean(a) = p.sum[static_cast<std::size_t>(a)] / p.count;
    const Eigen::MatrixXd scatter = products - sample_mean * sample_mean.transpose();
    const double log_det = 2 * llt.matrixL().toDenseMatrix().diagonal().array().log().sum();
    const double trace = llt.solve(scatter).trace();
    const double distance = mean.dot(llt.solve(mean));
    total += -p.count / 2 * (static_cast<double>(k) * kLog2Pi + log_det + trace + distance);
  }
  return total;
}

std::pair<double, double> Patterns::moments(std::int64_t variable) const {
  double count = 0, sum = 0, squares = 0;
  for (const auto& [has, p] : patterns_) {
    const std::size_t k = p.present.size();
    for (std::size_t a = 0; a < k; ++a) {
      if (p.present[a] != variable) continue;
      count += p.count;
      sum += p.sum[a];
      squares += p.products[a * k + a];
    }
  }
  if (count < 2) return {0, 1};
  const double mean = sum / count;
  return {mean, std::max(squares / count - mean * mean, 1e-6)};
}

std::vector<double> starting_values(const Structure& s, const Patterns& data) {
  // Each variable's first measurement, where the data say where its levels start.
  std::pair<double, double> first[2] = {{0, 1}, {0, 1}};
  for (const Path& p : s.paths)
    if (p.to.role == Role::Observed && p.to_occasion == 1 && p.to.indicator == 0 && p.free < 0)
      first[static_cast<int>(p.to.variable)] = data.moments(p.to_index);
  std::vector<double> start;
  for (std::size_t k = 0; k < s.rows.size(); ++k) {
    const Parameter& p = s.table[s.rows[k]];
    const auto& [mean, variance] = first[static_cast<int>(p.to.variable)];
    double value = 0;
    if (p.kind == ParameterKind::Loading) value = 1;
    if (p.kind == ParameterKind::Mean && p.to.role == Role::Initial) value = mean;
    if (p.kind == ParameterKind::Variance)
      value = p.to.role == Role::Slope ? variance / 10 : variance / 2;
    start.push_back(value);
  }
  return start;
}

FitResult fit(const Structure& s, const Patterns& data, std::vector<double> x) {
  const auto n = static_cast<Eigen::Index>(x.size());
  const double cases = static_cast<double>(std::max<std::int64_t>(data.cases(), 1));
  // The search minimises minus the log-likelihood a case.
  auto f = [&](const std::vector<double>& v) {
    const double ll = data.log_likelihood(implied_matrices(s, v));
    return std::isfinite(ll) ? -ll / cases : std::numeric_limits<double>::infinity();
  };
  auto gradient = [&](const std::vector<double>& v) {
    Eigen::VectorXd g(n);
    for (Eigen::Index i = 0; i < n; ++i) {
      std::vector<double> up = v, down = v;
      const double h = 1e-6 * std::max(1.0, std::fabs(v[static_cast<std::size_t>(i)]));
      up[static_cast<std::size_t>(i)] += h;
      down[static_cast<std::size_t>(i)] -= h;
      g(i) = (f(up) - f(down)) / (2 * h);
    }
    return g;
  };
  FitResult r;
  double fx = f(x);
  if (!std::isfinite(fx)) return r;
  Eigen::VectorXd g = gradient(x);
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Identity(n, n);  // of the Hessian, by BFGS
  for (r.iterations = 0; r.iterations < 2000; ++r.iterations) {
    if (g.cwiseAbs().maxCoeff() < 1e-9) {
      r.converged = true;
      break;
    }
    Eigen::VectorXd direction = -inverse * g;
    if (direction.dot(g) >= 0) {  // not downhill: start the curvature anew
      inverse.setIdentity();
      direction = -g;
    }
    // Back from a whole step until the objective falls enough.
    double step = 1, next = 0;
    std::vector<double> y(x);
    for (int tries = 0; tries < 60; ++tries, step /= 2) {
      for (Eigen::Index i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] + step * direction(i);
      next = f(y);
      if (next <= fx + 1e-4 * step * direction.dot(g)) break;
    }
    if (!(next < fx)) {
      // No step lowers it: at the precision of the numbers, this is the maximum, if the
      // gradient is small there.
      r.converged = g.cwiseAbs().maxCoeff() < 1e-6;
      break;
    }
    const Eigen::VectorXd g_next = gradient(y);
    const Eigen::VectorXd sk = step * direction, yk = g_next - g;
    const double sy = sk.dot(yk);
    if (sy > 1e-14) {
      const Eigen::MatrixXd i_n = Eigen::MatrixXd::Identity(n, n);
      const Eigen::MatrixXd rho = i_n - sk * yk.transpose() / sy;
      inverse = rho * inverse * rho.transpose() + sk * sk.transpose() / sy;
    }
    x = y;
    fx = next;
    g = g_next;
  }
  r.values = x;
  r.log_likelihood = -fx * cases;
  return r;
}

std::vector<double> standard_errors(const Structure& s, const Patterns& data,
                                    const std::vector<double>& estimates) {
  const std::size_t n = estimates.size();
  auto f = [&](const std::vector<double>& v) {
    return -data.log_likelihood(implied_matrices(s, v));
  };
  // Second central differences, each step small against its value.
  std::vector<double> h(n);
  for (std::size_t i = 0; i < n; ++i) h[i] = 1e-4 * std::max(1.0, std::fabs(estimates[i]));
  const double centre = f(estimates);
  Eigen::MatrixXd hessian(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      auto at = [&](double a, double b) {
        std::vector<double> v = estimates;
        v[i] += a * h[i];
        v[j] += b * h[j];
        return f(v);
      };
      const double value =
          i == j ? (at(1, 0) - 2 * centre + at(-1, 0)) / (h[i] * h[i])
                 : (at(1, 1) - at(1, -1) - at(-1, 1) + at(-1, -1)) / (4 * h[i] * h[j]);
      hessian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = value;
      hessian(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(i)) = value;
    }
  }
  const Eigen::LLT<Eigen::MatrixXd> llt(hessian);
  if (llt.info() != Eigen::Success || !std::isfinite(centre)) return {};
  const Eigen::MatrixXd covariance = llt.solve(
      Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n)));
  std::vector<double> se;
  for (Eigen::Index i = 0; i < covariance.rows(); ++i) se.push_back(std::sqrt(covariance(i, i)));
  return se;
}

}  // namespace ldsgen
