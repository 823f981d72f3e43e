/*
 * Groups cases by which of the model's variables they have, and keeps for each group a count, the
 * sums, and the raw sums of products. From those numbers alone it gives the normal log-likelihood
 * of implied means and covariances, with its gradient, and pooled moments and covariances. It also
 * fits the saturated model by EM and gives two baseline likelihoods. Every case must be added
 * before the other methods are called. log_likelihood() caches each pattern's mean and scatter
 * until that pattern's count changes. An implied vector holds the means first, then the covariance
 * matrix row by row.
 */
#include "patterns.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace ldsgen {

// A case that lacks any of the last required_ values is only counted in left_out_. With required_
// zero the loop starts at size() and checks nothing. Every case that is stored therefore has those
// values, and given() relies on that.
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
  // A case with no value at all is dropped and is not counted in cases_. In the test, four rows
  // give three cases.
  if (present.empty()) return;
  // Cases with the same mask share one Pattern. Its present list, in ascending variable order, is
  // set by its first case and is the same for every later case.
  Pattern& p = patterns_[has];
  const std::size_t k = present.size();
  if (p.present.empty()) {
    p.present = present;
    p.sum.assign(k, 0);
    p.products.assign(k * k, 0);
  }
  p.count += 1;
  // The products are kept raw and uncentred, row-major k by k. Means and scatter later come from
  // count, sum and products alone.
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

// The total sums, over the patterns, -count/2 (k log 2π + log|Σ| + tr(Σ⁻¹S) + d'Σ⁻¹d). Σ is the
// implied covariance of the pattern's present variables, S is its scatter about its own mean, and
// d is its mean less the implied one. This equals the sum of each case's own normal density.
double Patterns::log_likelihood(const std::vector<double>& implied, std::vector<double>* d_mean,
                                std::vector<double>* d_cov) const {
  const auto all = static_cast<std::size_t>(variables_);
  // The gradients start at zero, and each pattern adds only to the entries of its present
  // variables. A variable that no pattern has gets zero.
  if (d_mean) d_mean->assign(all, 0);
  if (d_cov) d_cov->assign(all * all, 0);
  constexpr double kLog2Pi = 1.8378770664093454836;
  double total = 0;
  Eigen::MatrixXd sigma;
  Eigen::VectorXd difference;
  for (const auto& [has, p] : patterns_) {
    const std::size_t k = p.present.size();
    // Mean and scatter are recomputed only after cases were added. The scatter divides by count,
    // giving the ML covariance. Example: the test's two complete cases, (1,2) and (2,0), give a
    // first mean of 1.5 and a first variance of (1+4)/2 − 2.25 = 0.25.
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
      // Means sit at [0, all). The covariance of va and vb sits at all + va·all + vb.
      difference(static_cast<Eigen::Index>(a)) = p.mean[a] - implied[va];
      for (std::size_t b = 0; b < k; ++b)
        sigma(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) =
            implied[all + va * all + static_cast<std::size_t>(p.present[b])];
    }
    const Eigen::LLT<Eigen::MatrixXd> llt(sigma);
    // If Σ is not positive definite, the method returns −∞ at once, and the gradients hold only
    // the earlier patterns. The test's covariance of 3 with variances 1 and 4 gives 1·4 − 9 < 0.
    if (llt.info() != Eigen::Success) return -std::numeric_limits<double>::infinity();
    // The pattern's own covariances about its mean, then the distance of its mean.
    const Eigen::Map<const Eigen::MatrixXd> scatter(p.scatter.data(), n, n);
    // log|Σ| is 2 Σ log Lᵢᵢ, taken from the Cholesky factor's diagonal.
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

// Count, sum and sum of squares are pooled over every pattern that has the variable, and the ML
// variance is returned. For the test's values 1, 3 and 2 the mean is 2 and the variance is 14/3 −
// 4 = 2/3.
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
  // With fewer than two cases the result is mean 0 and variance 1. The floor of 1e-6 keeps
  // log(variance) finite in independence().
  if (count < 2) return {0, 1};
  const double mean = sum / count;
  return {mean, std::max(squares / count - mean * mean, 1e-6)};
}

double Patterns::covariance(std::int64_t a, std::int64_t b) const {
  double count = 0, sum_a = 0, sum_b = 0, products = 0;
  for (const auto& entry : patterns_) {
    const Pattern& p = entry.second;
    // at() returns the variable's position in present, or k when the pattern lacks it.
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
  // The result is the ML covariance over the cases that have both variables, about those cases'
  // own means. It is zero when no case has both.
  return count > 0 ? products / count - sum_a / count * (sum_b / count) : 0;
}

namespace {

// Means and a covariance matrix as implied_matrices() lays them out (the matrix is symmetric:
// its rows are its columns).
std::vector<double> implied(const Eigen::VectorXd& mu, const Eigen::MatrixXd& cov) {
  // Eigen stores the matrix column by column. Because the matrix is symmetric, this matches the
  // row-major layout that log_likelihood() reads.
  std::vector<double> out(mu.data(), mu.data() + mu.size());
  out.insert(out.end(), cov.data(), cov.data() + cov.size());
  return out;
}

}  // namespace

// Fits the unrestricted means and covariances by expectation-maximisation. It starts from the
// pooled means and variances with zero covariances and stops when the log-likelihood settles.
Saturated Patterns::saturated() const {
  const auto k = static_cast<Eigen::Index>(variables_);
  Eigen::VectorXd mean(k);
  Eigen::MatrixXd sigma = Eigen::MatrixXd::Zero(k, k);
  for (Eigen::Index v = 0; v < k; ++v) std::tie(mean(v), sigma(v, v)) = moments(v);
  double last = log_likelihood(implied(mean, sigma));
  const double n = static_cast<double>(cases_);
  // Each pass computes expected complete-data sums (E step) and then ML estimates from them (M
  // step). It stops when the change is below 1e-12 of |log-likelihood|, or below 1e-12 outright
  // when that is under 1, or after 100000 passes.
  for (int iteration = 0; iteration < 100000; ++iteration) {
    // The expected sums of the values and of their products, given each pattern's values.
    Eigen::VectorXd t1 = Eigen::VectorXd::Zero(k);
    Eigen::MatrixXd t2 = Eigen::MatrixXd::Zero(k, k);
    for (const auto& [has, p] : patterns_) {
      std::vector<Eigen::Index> o, m;
      // o and m come out in ascending order. o therefore lines up with p.present, and p.sum and
      // p.products can be indexed by position in o.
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
      // Summed over the pattern's cases, E[x_m x_o'] = Σ(c + B x_o) x_o' = c·sum' + B·P.
      const Eigen::MatrixXd mo_products = c * sum.transpose() + b * products;
      // Summed over the cases, E[x_m x_m'] = n(cc' + C) + c(B·sum)' + (B·sum)c' + B P B'. Here C
      // adds the spread that the observed values leave unexplained.
      const Eigen::MatrixXd mm_products = p.count * (c * c.transpose() + conditional) +
                                          c * bsum.transpose() + bsum * c.transpose() +
                                          b * products * b.transpose();
      for (Eigen::Index a = 0; a < nm; ++a) {
        const Eigen::Index va = m[static_cast<std::size_t>(a)];
        // Summed over the cases, E[x_m] is n·c + B·sum. Together with the observed block, every
        // entry of e1 and e2 is written.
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
    // The M step divides by cases_. It counts every stored case, since each one lies in exactly
    // one pattern.
    mean = t1 / n;
    sigma = t2 / n - mean * mean.transpose();
    const double now = log_likelihood(implied(mean, sigma));
    const bool done = std::fabs(now - last) < 1e-12 * std::max(1.0, std::fabs(now));
    last = now;
    if (done) break;
  }
  // Returns the log-likelihood and implied vector of the final estimates, or of the last pass if
  // the pass limit is reached.
  return {last, implied(mean, sigma), true, 0};
}

// Gives the log-likelihood of the required variables at their ML estimates: −N/2 (r(log 2π + 1) +
// log det S). The 1 is tr(S⁻¹S)/r. Since add() keeps only cases having these variables,
// covariance() here spans all cases_.
double Patterns::given() const {
  constexpr double kLog2Pi = 1.8378770664093454836;
  // Every case has them: their covariances are those of all the cases.
  const std::int64_t first = variables_ - required_;
  Eigen::MatrixXd together(required_, required_);
  for (std::int64_t a = 0; a < required_; ++a)
    for (std::int64_t b = 0; b < required_; ++b) together(a, b) = covariance(first + a, first + b);
  // With no required variables the loops above run zero times and the term is 0.
  if (required_ == 0) return 0;
  return -static_cast<double>(cases_) / 2 *
         (static_cast<double>(required_) * (kLog2Pi + 1) + std::log(together.determinant()));
}

double Patterns::independence() const {
  constexpr double kLog2Pi = 1.8378770664093454836;
  // The baseline keeps the required variables' joint likelihood and adds every other variable as
  // independent of all the rest.
  double total = given();
  const std::int64_t first = variables_ - required_;
  for (std::int64_t v = 0; v < first; ++v) {
    double count = 0;
    for (const auto& [has, p] : patterns_)
      if (has[static_cast<std::size_t>(v)]) count += p.count;
    const double variance = moments(v).second;
    // This is the univariate normal log-likelihood at the ML mean and variance: −n/2 (log 2π + log
    // s² + 1).
    total += -count / 2 * (kLog2Pi + std::log(variance) + 1);
  }
  return total;
}

}  // namespace ldsgen
