#include "fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "numbers.h"

namespace ldsgen {

void Patterns::add(const std::vector<double>& values) {
  for (std::size_t v = values.size() - static_cast<std::size_t>(required_); v < values.size(); ++v)
    if (std::isnan(values[v])) {
      ++left_out_;
      return;
    }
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
  return log_likelihood(implied, nullptr, nullptr);
}

double Patterns::log_likelihood(const std::vector<double>& implied, std::vector<double>* d_mean,
                                std::vector<double>* d_cov) const {
  const auto all = static_cast<std::size_t>(variables_);
  if (d_mean) d_mean->assign(all, 0);
  if (d_cov) d_cov->assign(all * all, 0);
  constexpr double kLog2Pi = 1.8378770664093454836;
  double total = 0;
  Eigen::MatrixXd sigma;
  Eigen::VectorXd difference;
  for (const auto& [has, p] : patterns_) {
    const std::size_t k = p.present.size();
    if (p.counted != p.count) {
      p.mean.resize(k);
      p.scatter.resize(k * k);
      for (std::size_t a = 0; a < k; ++a) p.mean[a] = p.sum[a] / p.count;
      for (std::size_t a = 0; a < k; ++a)
        for (std::size_t b = 0; b < k; ++b)
          p.scatter[a * k + b] = p.products[a * k + b] / p.count - p.mean[a] * p.mean[b];
      p.counted = p.count;
    }
    const auto n = static_cast<Eigen::Index>(k);
    sigma.resize(n, n);
    difference.resize(n);
    for (std::size_t a = 0; a < k; ++a) {
      const auto va = static_cast<std::size_t>(p.present[a]);
      difference(static_cast<Eigen::Index>(a)) = p.mean[a] - implied[va];
      for (std::size_t b = 0; b < k; ++b)
        sigma(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) =
            implied[all + va * all + static_cast<std::size_t>(p.present[b])];
    }
    const Eigen::LLT<Eigen::MatrixXd> llt(sigma);
    if (llt.info() != Eigen::Success) return -std::numeric_limits<double>::infinity();
    // The pattern's own covariances about its mean, then the distance of its mean.
    const Eigen::Map<const Eigen::MatrixXd> scatter(p.scatter.data(), n, n);
    const double log_det = 2 * llt.matrixLLT().diagonal().array().log().sum();
    const double trace = llt.solve(scatter).trace();
    const Eigen::VectorXd solved = llt.solve(difference);
    const double distance = difference.dot(solved);
    total += -p.count / 2 * (static_cast<double>(k) * kLog2Pi + log_det + trace + distance);
    if (!d_mean) continue;
    // By the means: n Sigma^-1 d; by the covariances: n/2 Sigma^-1 (S + d d') Sigma^-1 - n/2
    // Sigma^-1.
    const Eigen::MatrixXd inverse = llt.solve(Eigen::MatrixXd::Identity(n, n));
    const Eigen::MatrixXd by_cov =
        p.count / 2 *
        (inverse * (scatter + difference * difference.transpose()) * inverse - inverse);
    for (std::size_t a = 0; a < k; ++a) {
      const auto va = static_cast<std::size_t>(p.present[a]);
      (*d_mean)[va] += p.count * solved(static_cast<Eigen::Index>(a));
      for (std::size_t b = 0; b < k; ++b)
        (*d_cov)[va * all + static_cast<std::size_t>(p.present[b])] +=
            by_cov(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b));
    }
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

double Patterns::covariance(std::int64_t a, std::int64_t b) const {
  double count = 0, sum_a = 0, sum_b = 0, products = 0;
  for (const auto& entry : patterns_) {
    const Pattern& p = entry.second;
    const auto at = [&](std::int64_t v) {
      return static_cast<std::size_t>(std::find(p.present.begin(), p.present.end(), v) -
                                      p.present.begin());
    };
    const std::size_t i = at(a), j = at(b), k = p.present.size();
    if (i == k || j == k) continue;
    count += p.count;
    sum_a += p.sum[i];
    sum_b += p.sum[j];
    products += p.products[i * k + j];
  }
  return count > 0 ? products / count - sum_a / count * (sum_b / count) : 0;
}

namespace {

// Means and a covariance matrix as implied_matrices() lays them out (the matrix is symmetric:
// its rows are its columns).
std::vector<double> implied(const Eigen::VectorXd& mu, const Eigen::MatrixXd& cov) {
  std::vector<double> out(mu.data(), mu.data() + mu.size());
  out.insert(out.end(), cov.data(), cov.data() + cov.size());
  return out;
}

}  // namespace

std::pair<double, std::vector<double>> Patterns::saturated() const {
  const auto k = static_cast<Eigen::Index>(variables_);
  Eigen::VectorXd mean(k);
  Eigen::MatrixXd sigma = Eigen::MatrixXd::Zero(k, k);
  for (Eigen::Index v = 0; v < k; ++v) std::tie(mean(v), sigma(v, v)) = moments(v);
  double last = log_likelihood(implied(mean, sigma));
  const double n = static_cast<double>(cases_);
  for (int iteration = 0; iteration < 100000; ++iteration) {
    // The expected sums of the values and of their products, given each pattern's values.
    Eigen::VectorXd t1 = Eigen::VectorXd::Zero(k);
    Eigen::MatrixXd t2 = Eigen::MatrixXd::Zero(k, k);
    for (const auto& [has, p] : patterns_) {
      std::vector<Eigen::Index> o, m;
      for (Eigen::Index v = 0; v < k; ++v) (has[static_cast<std::size_t>(v)] ? o : m).push_back(v);
      const auto no = static_cast<Eigen::Index>(o.size()), nm = static_cast<Eigen::Index>(m.size());
      Eigen::VectorXd sum(no);
      Eigen::MatrixXd products(no, no);
      for (Eigen::Index a = 0; a < no; ++a) {
        sum(a) = p.sum[static_cast<std::size_t>(a)];
        for (Eigen::Index b = 0; b < no; ++b)
          products(a, b) = p.products[static_cast<std::size_t>(a * no + b)];
      }
      // A pattern with every value: its sums are what they are.
      if (m.empty()) {
        t1 += sum;
        t2 += products;
        continue;
      }
      Eigen::MatrixXd soo(no, no), smo(nm, no), smm(nm, nm);
      Eigen::VectorXd mo(no), mm(nm);
      for (Eigen::Index a = 0; a < no; ++a) {
        mo(a) = mean(o[static_cast<std::size_t>(a)]);
        for (Eigen::Index b = 0; b < no; ++b)
          soo(a, b) = sigma(o[static_cast<std::size_t>(a)], o[static_cast<std::size_t>(b)]);
      }
      for (Eigen::Index a = 0; a < nm; ++a) {
        mm(a) = mean(m[static_cast<std::size_t>(a)]);
        for (Eigen::Index b = 0; b < no; ++b)
          smo(a, b) = sigma(m[static_cast<std::size_t>(a)], o[static_cast<std::size_t>(b)]);
        for (Eigen::Index b = 0; b < nm; ++b)
          smm(a, b) = sigma(m[static_cast<std::size_t>(a)], m[static_cast<std::size_t>(b)]);
      }
      // The missing ones' expectation is c + B x_O, their covariance given x_O is C.
      const Eigen::MatrixXd b = soo.llt().solve(smo.transpose()).transpose();
      const Eigen::VectorXd c = mm - b * mo;
      const Eigen::MatrixXd conditional = smm - b * smo.transpose();
      const Eigen::VectorXd bsum = b * sum;
      Eigen::VectorXd e1(k);
      Eigen::MatrixXd e2(k, k);
      for (Eigen::Index a = 0; a < no; ++a) {
        e1(o[static_cast<std::size_t>(a)]) = sum(a);
        for (Eigen::Index d = 0; d < no; ++d)
          e2(o[static_cast<std::size_t>(a)], o[static_cast<std::size_t>(d)]) = products(a, d);
      }
      const Eigen::MatrixXd mo_products = c * sum.transpose() + b * products;
      const Eigen::MatrixXd mm_products = p.count * (c * c.transpose() + conditional) +
                                          c * bsum.transpose() + bsum * c.transpose() +
                                          b * products * b.transpose();
      for (Eigen::Index a = 0; a < nm; ++a) {
        const Eigen::Index va = m[static_cast<std::size_t>(a)];
        e1(va) = p.count * c(a) + bsum(a);
        for (Eigen::Index d = 0; d < no; ++d) {
          e2(va, o[static_cast<std::size_t>(d)]) = e2(o[static_cast<std::size_t>(d)], va) =
              mo_products(a, d);
        }
        for (Eigen::Index d = 0; d < nm; ++d)
          e2(va, m[static_cast<std::size_t>(d)]) = mm_products(a, d);
      }
      t1 += e1;
      t2 += e2;
    }
    mean = t1 / n;
    sigma = t2 / n - mean * mean.transpose();
    const double now = log_likelihood(implied(mean, sigma));
    const bool done = std::fabs(now - last) < 1e-12 * std::max(1.0, std::fabs(now));
    last = now;
    if (done) break;
  }
  return {last, implied(mean, sigma)};
}

double Patterns::given() const {
  constexpr double kLog2Pi = 1.8378770664093454836;
  // Every case has them: their covariances are those of all the cases.
  const std::int64_t first = variables_ - required_;
  Eigen::MatrixXd together(required_, required_);
  for (std::int64_t a = 0; a < required_; ++a)
    for (std::int64_t b = 0; b < required_; ++b) together(a, b) = covariance(first + a, first + b);
  if (required_ == 0) return 0;
  return -static_cast<double>(cases_) / 2 *
         (static_cast<double>(required_) * (kLog2Pi + 1) + std::log(together.determinant()));
}

double Patterns::independence() const {
  constexpr double kLog2Pi = 1.8378770664093454836;
  double total = given();
  const std::int64_t first = variables_ - required_;
  for (std::int64_t v = 0; v < first; ++v) {
    double count = 0;
    for (const auto& [has, p] : patterns_)
      if (has[static_cast<std::size_t>(v)]) count += p.count;
    const double variance = moments(v).second;
    total += -count / 2 * (kLog2Pi + std::log(variance) + 1);
  }
  return total;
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

FitProblem::FitProblem(const Model& m, std::int64_t n) : occasions(n) {
  const std::size_t count = std::max<std::size_t>(m.groups.size(), 1);
  groups.assign(count, Structure(m, n, true));
  const Structure& s = groups.front();
  data.assign(count, Patterns(s.measured, s.covariates));
  columns = measured_names(m, s);
  if (!m.groups.empty()) columns.push_back(m.group_column);
  for (const Model::Group& g : m.groups) {
    double code = 0;
    read_number(g.code, &code);
    codes.push_back(code);
  }
  // A value held equal across the groups is the model's once; any other, once a group.
  std::vector<std::size_t> shared(s.rows.size());
  place.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
      const bool equal = m.groups.empty() || held_equal(m, s.table[s.rows[k]]);
      if (g > 0 && equal) {
        place[g].push_back(shared[k]);
        continue;
      }
      shared[k] = group.size();
      place[g].push_back(group.size());
      group.push_back(equal ? -1 : static_cast<int>(g));
      local.push_back(k);
    }
  }
}

void FitProblem::add(const std::vector<double>& values) {
  if (codes.empty()) return data.front().add(values);
  const auto at = std::find(codes.begin(), codes.end(), values.back());
  if (at == codes.end()) {
    ++no_group;
    return;
  }
  data[static_cast<std::size_t>(at - codes.begin())].add({values.begin(), values.end() - 1});
}

void FitProblem::take_covariates() {
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (Path& p : groups[g].paths)
      if (p.to.role == Role::Covariate && p.kind != Path::kRegression)
        p.fixed = p.kind == Path::kMean ? data[g].moments(p.to_index).first
                                        : data[g].covariance(p.to_index, p.from_index);
}

std::int64_t FitProblem::cases() const {
  std::int64_t n = 0;
  for (const Patterns& d : data) n += d.cases();
  return n;
}

std::int64_t FitProblem::left_out() const {
  std::int64_t n = no_group;
  for (const Patterns& d : data) n += d.left_out();
  return n;
}

std::vector<double> group_values(const FitProblem& problem, std::size_t g,
                                 const std::vector<double>& values) {
  std::vector<double> out;
  for (std::size_t at : problem.place[g]) out.push_back(values[at]);
  return out;
}

std::vector<double> starting_values(const FitProblem& problem) {
  std::vector<std::vector<double>> each;
  for (std::size_t g = 0; g < problem.groups.size(); ++g)
    each.push_back(starting_values(problem.groups[g], problem.data[g]));
  std::vector<double> start;
  for (std::size_t k = 0; k < problem.group.size(); ++k)
    start.push_back(
        each[static_cast<std::size_t>(std::max(problem.group[k], 0))][problem.local[k]]);
  return start;
}

std::vector<double> gradient(const FitProblem& problem, const std::vector<double>& values,
                             double* log_likelihood) {
  std::vector<double> total(values.size(), 0);
  *log_likelihood = 0;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    double ll = 0;
    const std::vector<double> d =
        gradient(problem.groups[g], problem.data[g], group_values(problem, g, values), &ll);
    *log_likelihood += ll;
    for (std::size_t k = 0; k < d.size(); ++k) total[problem.place[g][k]] += d[k];
  }
  return total;
}

namespace {

// The log-likelihood of the whole model: every group's, summed.
double log_likelihood(const FitProblem& problem, const std::vector<double>& values) {
  double total = 0;
  for (std::size_t g = 0; g < problem.groups.size(); ++g)
    total += problem.data[g].log_likelihood(
        implied_matrices(problem.groups[g], group_values(problem, g, values)));
  return total;
}

}  // namespace

FitResult fit(const FitProblem& problem, std::vector<double> x) {
  const auto n = static_cast<Eigen::Index>(x.size());
  const double cases = static_cast<double>(std::max<std::int64_t>(problem.cases(), 1));
  // The search minimises minus the log-likelihood a case.
  auto f = [&](const std::vector<double>& v) {
    const double ll = log_likelihood(problem, v);
    return std::isfinite(ll) ? -ll / cases : std::numeric_limits<double>::infinity();
  };
  // The gradient of minus the log-likelihood a case, through the model's matrices.
  auto slope = [&](const std::vector<double>& v) {
    double ll = 0;
    const std::vector<double> up = gradient(problem, v, &ll);
    Eigen::VectorXd g(n);
    for (Eigen::Index i = 0; i < n; ++i) g(i) = -up[static_cast<std::size_t>(i)] / cases;
    return g;
  };
  FitResult r;
  double fx = f(x);
  if (!std::isfinite(fx)) return r;
  Eigen::VectorXd g = slope(x);
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Identity(n, n);  // of the Hessian, by BFGS
  for (r.iterations = 0; r.iterations < 2000; ++r.iterations) {
    if (g.cwiseAbs().maxCoeff() < 1e-9) {
      r.converged = true;
      break;
    }
    // Downhill: the curvature is updated only where it stays positive definite.
    const Eigen::VectorXd direction = -inverse * g;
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
      // No step lowers it: at the precision of the numbers, this is the maximum if the
      // gradient is small there, or if the rise a Newton step would still find is (which
      // takes the scale of each value into account: an age's effect has a gradient forty
      // times its intercept's).
      r.converged = g.cwiseAbs().maxCoeff() < 1e-6 || g.dot(inverse * g) < 1e-12;
      break;
    }
    const Eigen::VectorXd g_next = slope(y);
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
  // Of the data given the covariates, as lavaan gives it.
  r.log_likelihood = -fx * cases;
  for (const Patterns& d : problem.data) r.log_likelihood -= d.given();
  return r;
}

std::vector<double> gradient(const Structure& s, const Patterns& data,
                             const std::vector<double>& values, double* log_likelihood) {
  // The model's matrices: regressions and loadings A, covariances S, means m; B = (I - A)^-1;
  // the implied means B m and covariances B S B' of every variable.
  const auto count = static_cast<Eigen::Index>(s.variables);
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(count, count), sym = a;
  Eigen::VectorXd m = Eigen::VectorXd::Zero(count);
  for (const Path& p : s.paths) {
    const double value = p.free < 0 ? p.fixed : values[static_cast<std::size_t>(p.free)];
    if (p.kind == Path::kRegression) a(p.to_index, p.from_index) = value;
    if (p.kind == Path::kCovariance)
      sym(p.to_index, p.from_index) = sym(p.from_index, p.to_index) = value;
    if (p.kind == Path::kMean) m(p.to_index) = value;
  }
  const Eigen::MatrixXd b = (Eigen::MatrixXd::Identity(count, count) - a).partialPivLu().inverse();
  const Eigen::MatrixXd sigma = b * sym * b.transpose();
  const Eigen::VectorXd mu = b * m;
  const Eigen::Index k = static_cast<Eigen::Index>(s.measured);
  std::vector<double> implied(mu.data(), mu.data() + k);
  for (Eigen::Index i = 0; i < k; ++i)
    for (Eigen::Index j = 0; j < k; ++j) implied.push_back(sigma(i, j));
  std::vector<double> by_mean, by_cov;
  *log_likelihood = data.log_likelihood(implied, &by_mean, &by_cov);
  const Eigen::Map<const Eigen::VectorXd> g_mean(by_mean.data(), k);
  const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>
      g_cov(by_cov.data(), k, k);
  const Eigen::MatrixXd g = (g_cov + g_cov.transpose()) / 2;  // taken as symmetric
  const Eigen::MatrixXd bk = b.topRows(k);  // each variable's effect on the measured ones
  std::vector<double> grad(values.size(), 0);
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

std::vector<double> estimate_covariance(const FitProblem& problem,
                                        const std::vector<double>& estimates) {
  const std::size_t n = estimates.size();
  const auto size = static_cast<Eigen::Index>(n);
  // The Hessian of minus the log-likelihood: central differences of its gradient, made
  // symmetric.
  Eigen::MatrixXd hessian(size, size);
  double ll = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double h = 1e-5 * std::max(1.0, std::fabs(estimates[i]));
    std::vector<double> up = estimates, down = estimates;
    up[i] += h;
    down[i] -= h;
    const std::vector<double> gu = gradient(problem, up, &ll), gd = gradient(problem, down, &ll);
    for (std::size_t j = 0; j < n; ++j)
      hessian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
          -(gu[j] - gd[j]) / (2 * h);
  }
  hessian = (hessian + hessian.transpose()).eval() / 2;
  const Eigen::LLT<Eigen::MatrixXd> llt(hessian);
  if (llt.info() != Eigen::Success || !std::isfinite(log_likelihood(problem, estimates))) return {};
  const Eigen::MatrixXd covariance = llt.solve(Eigen::MatrixXd::Identity(size, size));
  return {covariance.data(), covariance.data() + covariance.size()};
}

std::vector<double> standard_errors(const FitProblem& problem,
                                    const std::vector<double>& estimates) {
  return standard_errors(estimate_covariance(problem, estimates));
}

std::vector<double> standard_errors(const std::vector<double>& covariance) {
  std::size_t n = 0;
  while (n * n < covariance.size()) ++n;
  std::vector<double> se;
  for (std::size_t i = 0; i < n; ++i) se.push_back(std::sqrt(covariance[i * n + i]));
  return se;
}

}  // namespace ldsgen
