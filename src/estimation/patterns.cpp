#include "patterns.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace ldsgen {

namespace {

// ln(2 pi), of every normal density.
constexpr double kLog2Pi = 1.8378770664093454836;

}  // namespace

bool Patterns::takes(const std::vector<double>& values) const {
  const auto required = values.end() - static_cast<std::ptrdiff_t>(required_);
  return std::none_of(required, values.end(), [](double v) { return std::isnan(v); }) &&
         !std::all_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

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
  if (p.present.empty()) p.present = present;
  p.count += 1;
  ++cases_;
  if (p.sum.empty()) {
    for (int v : present) p.rows.push_back(values[static_cast<std::size_t>(v)]);
    if (p.count < static_cast<double>(k)) return;
    // As many cases as variables: from here on their sums take no more room than they.
    std::vector<double> shift, scatter;
    summary(p, &shift, &scatter);
    p.centre.assign(p.rows.begin(), p.rows.begin() + static_cast<std::ptrdiff_t>(k));
    p.sum.resize(k);
    p.products.resize(k * k);
    for (std::size_t a = 0; a < k; ++a) {
      p.sum[a] = p.count * shift[a];
      for (std::size_t b = 0; b < k; ++b)
        p.products[a * k + b] = scatter[a * k + b] + p.count * shift[a] * shift[b];
    }
    p.rows = std::vector<double>();
    return;
  }
  for (std::size_t a = 0; a < k; ++a) {
    const double da = values[static_cast<std::size_t>(present[a])] - p.centre[a];
    p.sum[a] += da;
    for (std::size_t b = 0; b < k; ++b)
      p.products[a * k + b] += da * (values[static_cast<std::size_t>(present[b])] - p.centre[b]);
  }
}

void Patterns::add_moments(const std::vector<bool>& has, double count,
                           const std::vector<double>& mean, const std::vector<double>& covariance) {
  Pattern& p = patterns_[has];
  for (std::size_t v = 0; v < has.size(); ++v)
    if (has[v]) p.present.push_back(static_cast<int>(v));
  p.count = count;
  cases_ += static_cast<std::int64_t>(std::llround(count));
  // Kept about their mean, as sums of many cases are.
  p.centre = mean;
  p.sum.assign(mean.size(), 0.0);
  p.products = covariance;
  for (double& c : p.products) c *= count;
}

std::map<std::vector<bool>, double> Patterns::counts() const {
  std::map<std::vector<bool>, double> out;
  for (const auto& [has, p] : patterns_) out[has] = p.count;
  return out;
}

Patterns Patterns::moved(const std::vector<double>& by) const {
  Patterns out = *this;
  for (auto& entry : out.patterns_) {
    Pattern& p = entry.second;
    const std::size_t k = p.present.size();
    std::vector<double>& values = p.sum.empty() ? p.rows : p.centre;
    for (std::size_t at = 0; at < values.size(); ++at)
      values[at] += by[static_cast<std::size_t>(p.present[at % k])];
  }
  return out;
}

void Patterns::summary(const Pattern& p, std::vector<double>* shift, std::vector<double>* scatter) {
  const std::size_t k = p.present.size();
  shift->assign(k, 0);
  scatter->assign(k * k, 0);
  if (!p.sum.empty()) {
    for (std::size_t a = 0; a < k; ++a) (*shift)[a] = p.sum[a] / p.count;
    for (std::size_t a = 0; a < k; ++a)
      for (std::size_t b = 0; b < k; ++b)
        (*scatter)[a * k + b] = p.products[a * k + b] - p.sum[a] * (*shift)[b];
    return;
  }
  const std::size_t n = p.rows.size() / k;
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t a = 0; a < k; ++a) (*shift)[a] += (p.rows[c * k + a] - p.rows[a]) / p.count;
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t a = 0; a < k; ++a)
      for (std::size_t b = 0; b < k; ++b)
        (*scatter)[a * k + b] += (p.rows[c * k + a] - p.rows[a] - (*shift)[a]) *
                                 (p.rows[c * k + b] - p.rows[b] - (*shift)[b]);
}

double Patterns::log_likelihood(const std::vector<double>& implied) const {
  return log_likelihood(implied, nullptr, nullptr);
}

double Patterns::log_likelihood(const std::vector<double>& implied, std::vector<double>* d_mean,
                                std::vector<double>* d_cov) const {
  const auto all = static_cast<std::size_t>(variables_);
  if (d_mean) d_mean->assign(all, 0);
  if (d_cov) d_cov->assign(all * all, 0);
  double total = 0;
  Eigen::MatrixXd sigma, products, inverse;
  Eigen::VectorXd mu, by_mean;
  std::vector<double> shift, scatter;
  for (const auto& entry : patterns_) {
    const Pattern& p = entry.second;
    const std::size_t k = p.present.size();
    const auto n = static_cast<Eigen::Index>(k);
    sigma.resize(n, n);
    mu.resize(n);
    for (std::size_t a = 0; a < k; ++a) {
      const auto va = static_cast<std::size_t>(p.present[a]);
      mu(static_cast<Eigen::Index>(a)) = implied[va];
      for (std::size_t b = 0; b < k; ++b)
        sigma(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) =
            implied[all + va * all + static_cast<std::size_t>(p.present[b])];
    }
    const Eigen::LLT<Eigen::MatrixXd> llt(sigma);
    if (llt.info() != Eigen::Success) return -std::numeric_limits<double>::infinity();
    const double log_det = 2 * llt.matrixLLT().diagonal().array().log().sum();
    // The cases' squared distances from the implied means, summed: from their values where the
    // pattern keeps them, else from its sums of squares and products and the distance of its
    // mean. Both are about the cases' own values, never a square of a large mean subtracted.
    double distance = 0;
    if (p.sum.empty()) {
      const Eigen::MatrixXd values = Eigen::Map<const Eigen::MatrixXd>(
          p.rows.data(), n, static_cast<Eigen::Index>(p.rows.size() / k));
      const Eigen::MatrixXd from = values.colwise() - mu;
      distance = llt.matrixL().solve(from).squaredNorm();
      if (d_mean) {
        const Eigen::MatrixXd solved = llt.solve(from);
        by_mean = solved.rowwise().sum();
        products = solved * solved.transpose();
        inverse = llt.solve(Eigen::MatrixXd::Identity(n, n));
      }
    } else {
      // The mean's distance: the centre's, which is exact, and the mean's from the centre.
      summary(p, &shift, &scatter);
      const Eigen::VectorXd d = Eigen::Map<const Eigen::VectorXd>(p.centre.data(), n) - mu +
                                Eigen::Map<const Eigen::VectorXd>(shift.data(), n);
      const Eigen::MatrixXd spread =
          Eigen::Map<const Eigen::MatrixXd>(scatter.data(), n, n) + p.count * d * d.transpose();
      distance = llt.solve(spread).trace();
      if (d_mean) {
        inverse = llt.solve(Eigen::MatrixXd::Identity(n, n));
        by_mean = p.count * (inverse * d);
        products = inverse * spread * inverse;
      }
    }
    total += -p.count / 2 * (static_cast<double>(k) * kLog2Pi + log_det) - distance / 2;
    if (!d_mean) continue;
    // By the means: Sigma^-1 times the distances; by the covariances: half of Sigma^-1 W
    // Sigma^-1 - n Sigma^-1, W the sum of the distances' products.
    const Eigen::MatrixXd by_cov = (products - p.count * inverse) / 2;
    for (std::size_t a = 0; a < k; ++a) {
      const auto va = static_cast<std::size_t>(p.present[a]);
      (*d_mean)[va] += by_mean(static_cast<Eigen::Index>(a));
      for (std::size_t b = 0; b < k; ++b)
        (*d_cov)[va * all + static_cast<std::size_t>(p.present[b])] +=
            by_cov(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b));
    }
  }
  return total;
}

std::vector<double> moment_vector(const std::vector<double>& implied, std::int64_t variables) {
  const auto k = static_cast<std::size_t>(variables);
  std::vector<double> out(implied.begin(), implied.begin() + variables);
  for (std::size_t j = 0; j < k; ++j)
    for (std::size_t i = j; i < k; ++i) out.push_back(implied[k + i * k + j]);
  return out;
}

std::vector<double> Patterns::information(const std::vector<double>& implied) const {
  const auto k = static_cast<Eigen::Index>(variables_);
  const Eigen::Index size = k + k * (k + 1) / 2;
  auto place = [k](Eigen::Index i, Eigen::Index j) {  // of the covariance of i and j, i >= j
    return k + j * k - j * (j - 1) / 2 + (i - j);
  };
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(size, size);
  std::vector<double> shift, scatter;
  for (const auto& entry : patterns_) {
    const Pattern& p = entry.second;
    const auto n = static_cast<Eigen::Index>(p.present.size());
    auto at = [&](Eigen::Index a) {
      return static_cast<Eigen::Index>(p.present[static_cast<std::size_t>(a)]);
    };
    Eigen::MatrixXd sigma(n, n);
    Eigen::VectorXd mu(n);
    for (Eigen::Index a = 0; a < n; ++a) {
      mu(a) = implied[static_cast<std::size_t>(at(a))];
      for (Eigen::Index b = 0; b < n; ++b)
        sigma(a, b) = implied[static_cast<std::size_t>(k + at(a) * k + at(b))];
    }
    const Eigen::LLT<Eigen::MatrixXd> llt(sigma);
    if (llt.info() != Eigen::Success)
      return std::vector<double>(static_cast<std::size_t>(size * size), NAN);
    // The cases' summed distances from the implied means (s) and the sum of their products (W),
    // about the cases' own values as log_likelihood() takes them.
    Eigen::VectorXd s;
    Eigen::MatrixXd w;
    if (p.sum.empty()) {
      const Eigen::MatrixXd from =
          Eigen::Map<const Eigen::MatrixXd>(p.rows.data(), n,
                                            static_cast<Eigen::Index>(p.rows.size()) / n)
              .colwise() -
          mu;
      s = from.rowwise().sum();
      w = from * from.transpose();
    } else {
      summary(p, &shift, &scatter);
      const Eigen::VectorXd d = Eigen::Map<const Eigen::VectorXd>(p.centre.data(), n) - mu +
                                Eigen::Map<const Eigen::VectorXd>(shift.data(), n);
      s = p.count * d;
      w = Eigen::Map<const Eigen::MatrixXd>(scatter.data(), n, n) + p.count * d * d.transpose();
    }
    // With V = Sigma^-1, z = V s and M = V W V, minus the second derivatives are: by two means
    // n V; by a mean a and a covariance moved by E, (V E z)_a; by two covariances moved by E
    // and F, tr(M E V F) - n/2 tr(V E V F). A covariance off the diagonal moves two entries.
    const Eigen::MatrixXd v = llt.solve(Eigen::MatrixXd::Identity(n, n));
    const Eigen::VectorXd z = v * s;
    const Eigen::MatrixXd m = v * w * v;
    std::vector<std::array<Eigen::Index, 2>> pairs;  // the pattern's covariances, (i, j) i >= j
    for (Eigen::Index j = 0; j < n; ++j)
      for (Eigen::Index i = j; i < n; ++i) pairs.push_back({i, j});
    for (Eigen::Index a = 0; a < n; ++a) {
      for (Eigen::Index b = 0; b < n; ++b) out(at(a), at(b)) += p.count * v(a, b);
      for (const auto& [i, j] : pairs) {
        const double by = i == j ? v(a, i) * z(i) : v(a, i) * z(j) + v(a, j) * z(i);
        out(at(a), place(at(i), at(j))) += by;
        out(place(at(i), at(j)), at(a)) += by;
      }
    }
    // tr(A E B F) for E the entry (q, r) and F the entry (t, u): A(u, q) B(r, t).
    auto both = [&](Eigen::Index q, Eigen::Index r, Eigen::Index t, Eigen::Index u) {
      return m(u, q) * v(r, t) - p.count / 2 * v(u, q) * v(r, t);
    };
    for (const auto& [i, j] : pairs)
      for (const auto& [t, u] : pairs) {
        double sum = both(i, j, t, u);
        if (i != j) sum += both(j, i, t, u);
        if (t != u) sum += both(i, j, u, t);
        if (i != j && t != u) sum += both(j, i, u, t);
        out(place(at(i), at(j)), place(at(t), at(u))) += sum;
      }
  }
  return {out.data(), out.data() + out.size()};
}

namespace {

// The moments of two variables over the cases that have both, pooled from each pattern's about
// its own means (Chan's formula): the count, the means and the sum of products about them.
std::array<double, 4> pool(const std::vector<std::array<double, 4>>& parts) {
  double count = 0, mean_a = 0, mean_b = 0, sum = 0;
  for (const auto& [n, ma, mb, product] : parts) {
    count += n;
    mean_a += n * ma;
    mean_b += n * mb;
  }
  if (count == 0) return {0, 0, 0, 0};
  mean_a /= count;
  mean_b /= count;
  for (const auto& [n, ma, mb, product] : parts) sum += product + n * (ma - mean_a) * (mb - mean_b);
  return {count, mean_a, mean_b, sum};
}

}  // namespace

std::vector<std::array<double, 4>> Patterns::parts(std::int64_t a, std::int64_t b) const {
  std::vector<std::array<double, 4>> out;
  for (const auto& entry : patterns_) {
    const Pattern& p = entry.second;
    const auto at = [&](std::int64_t v) {
      return static_cast<std::size_t>(std::find(p.present.begin(), p.present.end(), v) -
                                      p.present.begin());
    };
    const std::size_t i = at(a), j = at(b), k = p.present.size();
    if (i == k || j == k) continue;
    if (!p.sum.empty()) {
      out.push_back({p.count, p.centre[i] + p.sum[i] / p.count, p.centre[j] + p.sum[j] / p.count,
                     p.products[i * k + j] - p.sum[i] * p.sum[j] / p.count});
      continue;
    }
    // About the first case, then about the mean.
    const std::size_t n = p.rows.size() / k;
    double si = 0, sj = 0, product = 0;
    for (std::size_t c = 0; c < n; ++c) {
      si += (p.rows[c * k + i] - p.rows[i]) / p.count;
      sj += (p.rows[c * k + j] - p.rows[j]) / p.count;
    }
    for (std::size_t c = 0; c < n; ++c)
      product += (p.rows[c * k + i] - p.rows[i] - si) * (p.rows[c * k + j] - p.rows[j] - sj);
    out.push_back({p.count, p.rows[i] + si, p.rows[j] + sj, product});
  }
  return out;
}

std::pair<double, double> Patterns::moments(std::int64_t variable) const {
  const auto [count, mean, same, sum] = pool(parts(variable, variable));
  if (count < 2) return {0, 1};
  const double variance = sum / count;
  // A constant has no spread to start from.
  return {mean, variance > 0 ? variance : 1e-6};
}

double Patterns::covariance(std::int64_t a, std::int64_t b) const {
  const auto [count, mean_a, mean_b, sum] = pool(parts(a, b));
  return count > 0 ? sum / count : 0;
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

Saturated Patterns::saturated() const {
  const auto k = static_cast<Eigen::Index>(variables_);
  Eigen::VectorXd mean(k);
  Eigen::MatrixXd sigma = Eigen::MatrixXd::Zero(k, k);
  for (Eigen::Index v = 0; v < k; ++v) std::tie(mean(v), sigma(v, v)) = moments(v);
  // Each pattern's missing variables, once.
  std::vector<std::vector<Eigen::Index>> missing;
  for (const auto& [has, p] : patterns_) {
    missing.emplace_back();
    for (Eigen::Index v = 0; v < k; ++v)
      if (!has[static_cast<std::size_t>(v)]) missing.back().push_back(v);
  }
  const double n = static_cast<double>(cases_);
  Saturated out;
  std::vector<double> pattern_shift, pattern_scatter;
  double last = std::numeric_limits<double>::infinity();  // the step before
  while (out.iterations < 500) {
    ++out.iterations;
    // The expected sums of the values' distances from the current means and of their
    // products, given each pattern's values (about the current means, which are near the
    // data's, so that no large mean is squared).
    Eigen::VectorXd t1 = Eigen::VectorXd::Zero(k);
    Eigen::MatrixXd t2 = Eigen::MatrixXd::Zero(k, k);
    std::size_t at = 0;
    for (const auto& entry : patterns_) {
      const Pattern& p = entry.second;
      const std::vector<Eigen::Index>& m = missing[at++];
      const auto no = static_cast<Eigen::Index>(p.present.size());
      const auto nm = static_cast<Eigen::Index>(m.size());
      summary(p, &pattern_shift, &pattern_scatter);
      const Eigen::Map<const Eigen::MatrixXd> scatter(pattern_scatter.data(), no, no);
      Eigen::VectorXd d_o(no);
      for (Eigen::Index a = 0; a < no; ++a)
        d_o(a) = (p.sum.empty() ? p.rows : p.centre)[static_cast<std::size_t>(a)] -
                 mean(p.present[static_cast<std::size_t>(a)]) +
                 pattern_shift[static_cast<std::size_t>(a)];
      Eigen::MatrixXd within_oo = scatter + p.count * d_o * d_o.transpose();
      for (Eigen::Index a = 0; a < no; ++a) {
        const Eigen::Index va = p.present[static_cast<std::size_t>(a)];
        t1(va) += p.count * d_o(a);
        for (Eigen::Index b = 0; b < no; ++b)
          t2(va, p.present[static_cast<std::size_t>(b)]) += within_oo(a, b);
      }
      if (m.empty()) continue;
      Eigen::MatrixXd soo(no, no), som(no, nm), smm(nm, nm);
      for (Eigen::Index a = 0; a < no; ++a) {
        const Eigen::Index va = p.present[static_cast<std::size_t>(a)];
        for (Eigen::Index b = 0; b < no; ++b)
          soo(a, b) = sigma(va, p.present[static_cast<std::size_t>(b)]);
        for (Eigen::Index b = 0; b < nm; ++b) som(a, b) = sigma(va, m[static_cast<std::size_t>(b)]);
      }
      for (Eigen::Index a = 0; a < nm; ++a)
        for (Eigen::Index b = 0; b < nm; ++b)
          smm(a, b) = sigma(m[static_cast<std::size_t>(a)], m[static_cast<std::size_t>(b)]);
      // The missing ones' expectation is their mean plus B times the observed ones' distance
      // from theirs; their covariance given the observed ones is C.
      const Eigen::MatrixXd b = soo.llt().solve(som).transpose();
      const Eigen::MatrixXd conditional = smm - b * som;
      const Eigen::VectorXd d_m = b * d_o;
      const Eigen::MatrixXd mo = b * within_oo;
      const Eigen::MatrixXd mm = mo * b.transpose() + p.count * conditional;
      for (Eigen::Index a = 0; a < nm; ++a) {
        const Eigen::Index va = m[static_cast<std::size_t>(a)];
        t1(va) += p.count * d_m(a);
        for (Eigen::Index c = 0; c < no; ++c) {
          const Eigen::Index vc = p.present[static_cast<std::size_t>(c)];
          t2(va, vc) += mo(a, c);
          t2(vc, va) += mo(a, c);
        }
        for (Eigen::Index c = 0; c < nm; ++c) t2(va, m[static_cast<std::size_t>(c)]) += mm(a, c);
      }
    }
    const Eigen::VectorXd shift = t1 / n;
    const Eigen::MatrixXd next = t2 / n - shift * shift.transpose();
    // Converged where no mean or covariance moves by 1e-5 of its variables' standard
    // deviations (lavaan's tolerance, in the data's own units) and the steps still to come do
    // not add up to more: EM's steps shrink by a constant rate, which with much missing shrinks
    // them so slowly that a small step can lie far from the maximum.
    double moved = 0;
    for (Eigen::Index a = 0; a < k; ++a) {
      moved = std::max(moved, std::fabs(shift(a)) / std::sqrt(next(a, a)));
      for (Eigen::Index b = 0; b <= a; ++b)
        moved = std::max(moved,
                         std::fabs(next(a, b) - sigma(a, b)) / std::sqrt(next(a, a) * next(b, b)));
    }
    mean += shift;
    sigma = next;
    const double rate = moved / last;
    last = moved;
    if (moved < 1e-5 && rate < 1 && moved * rate / (1 - rate) < 1e-5) {
      out.converged = true;
      break;
    }
  }
  out.moments = implied(mean, sigma);
  out.log_likelihood = log_likelihood(out.moments);
  return out;
}

double Patterns::given() const {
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

}  // namespace ldsgen
