#include "robust.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <map>

#include "log_likelihood.h"

namespace ldsgen {

namespace {

using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;
using Index = Eigen::Index;

// The moments of k measured variables as the scores take them: the means, then the covariance
// matrix's lower triangle column by column, each covariance once.
struct Layout {
  Index k;
  Index size() const { return k + k * (k + 1) / 2; }
  // Of the covariance of i and j, i >= j.
  Index at(Index i, Index j) const { return k + j * k - j * (j - 1) / 2 + (i - j); }
  // From the means and the whole matrix row by row (implied_matrices()).
  std::vector<double> from_matrices(const std::vector<double>& m) const {
    return moment_vector(m, k);
  }
};

// The sum over the cases of their scores' outer products, the scores of the log-likelihood by
// the moments (Layout) at given means and covariances: Sigma_o^-1 (y - mu)_o for the means and,
// z that, z z' - Sigma_o^-1 for the covariances (half of it on the diagonal), over the variables
// a case has.
class ScoreSums {
 public:
  ScoreSums(const std::vector<double>& matrices, Layout layout)
      : layout_(layout),
        mean_(Eigen::Map<const Vector>(matrices.data(), layout.k)),
        sigma_(Eigen::Map<const Matrix>(matrices.data() + layout.k, layout.k, layout.k)),
        sum_(Matrix::Zero(layout.size(), layout.size())),
        block_(layout.size(), kBlock) {}

  void add(const std::vector<double>& y) {
    std::vector<bool> has(y.size());
    std::vector<Index> present;
    for (std::size_t v = 0; v < y.size(); ++v) {
      has[v] = !std::isnan(y[v]);
      if (has[v]) present.push_back(static_cast<Index>(v));
    }
    const auto n = static_cast<Index>(present.size());
    auto found = inverses_.find(has);
    if (found == inverses_.end()) {
      Matrix block(n, n);
      for (Index a = 0; a < n; ++a)
        for (Index b = 0; b < n; ++b)
          block(a, b) =
              sigma_(present[static_cast<std::size_t>(a)], present[static_cast<std::size_t>(b)]);
      found = inverses_.emplace(has, block.llt().solve(Matrix::Identity(n, n))).first;
    }
    const Matrix& inverse = found->second;
    Vector d(n);
    for (Index a = 0; a < n; ++a) {
      const Index v = present[static_cast<std::size_t>(a)];
      d(a) = y[static_cast<std::size_t>(v)] - mean_(v);
    }
    const Vector z = inverse * d;
    auto score = block_.col(filled_);
    score.setZero();
    for (Index a = 0; a < n; ++a) {
      const Index va = present[static_cast<std::size_t>(a)];
      score(va) = z(a);
      for (Index b = 0; b <= a; ++b) {
        const double w = z(a) * z(b) - inverse(a, b);
        score(layout_.at(va, present[static_cast<std::size_t>(b)])) = a == b ? w / 2 : w;
      }
    }
    // The outer products a block of cases at a time: one product of matrices costs a fraction
    // of as many of vectors.
    if (++filled_ == kBlock) add_block();
  }

  Matrix sum() {
    if (filled_ > 0) add_block();
    return sum_.selfadjointView<Eigen::Lower>();
  }

 private:
  static constexpr Index kBlock = 64;
  void add_block() {
    sum_.selfadjointView<Eigen::Lower>().rankUpdate(block_.leftCols(filled_));
    filled_ = 0;
  }
  Layout layout_;
  Vector mean_;
  Matrix sigma_;
  Matrix sum_;
  Matrix block_;  // the scores of cases not yet in the sum, a column a case
  Index filled_ = 0;
  std::map<std::vector<bool>, Matrix> inverses_;  // of each pattern's covariances
};

// Minus the Hessian of the data's log-likelihood by the moments (Layout) at `matrices`: the
// observed information of the unrestricted model, in closed form.
Matrix information(const Patterns& data, const std::vector<double>& matrices, Layout layout) {
  const std::vector<double> h = data.information(matrices);
  return Eigen::Map<const Matrix>(h.data(), layout.size(), layout.size());
}

// The rows and columns `at` of a matrix.
Matrix select(const Matrix& m, const std::vector<Index>& at) {
  const auto n = static_cast<Index>(at.size());
  Matrix out(n, n);
  for (Index i = 0; i < n; ++i)
    for (Index j = 0; j < n; ++j)
      out(i, j) = m(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(j)]);
  return out;
}

// tr(A^-1 B): the scores' outer products measured by the curvature, the count of the moments
// where the data are normal.
double trace(const Matrix& a, const Matrix& b) {
  const Eigen::LLT<Matrix> llt(a);
  return llt.info() == Eigen::Success ? llt.solve(b).trace() : NAN;
}

// lavaan's CFI and TLI of a statistic and the baseline model's, each statistic's expectation
// under its model its degrees of freedom times `c` (`c_null`).
double cfi(double x2, double df, double x2_null, double df_null, double c = 1, double c_null = 1) {
  const double t1 = std::max(x2 - c * df, 0.0);
  const double t2 = std::max({x2 - c * df, x2_null - c_null * df_null, 0.0});
  if (std::isnan(t1 + t2)) return NAN;
  return t1 == 0 && t2 == 0 ? 1 : 1 - t1 / t2;
}

double tli(double x2, double df, double x2_null, double df_null, double c = 1, double c_null = 1) {
  const double t1 = (x2 - c * df) * df_null, t2 = (x2_null - c_null * df_null) * df;
  if (std::isnan(t1 + t2)) return NAN;
  return df > 0 && t2 != 0 ? 1 - t1 / t2 : 1;
}

// A case's information on the moments (Layout) where every value is observed, at `matrices`:
// Sigma^-1 for the means and, for two covariances, half the trace of Sigma^-1 dSigma Sigma^-1
// dSigma', a covariance off the diagonal moving two entries.
Matrix complete_information(const std::vector<double>& matrices, Layout layout) {
  const Index k = layout.k;
  const Eigen::Map<const Matrix> sigma(matrices.data() + k, k, k);
  const Matrix w = sigma.llt().solve(Matrix::Identity(k, k));
  Matrix out = Matrix::Zero(layout.size(), layout.size());
  out.topLeftCorner(k, k) = w;
  auto entries = [](Index i, Index j) {
    return i == j ? std::vector<std::pair<Index, Index>>{{i, j}}
                  : std::vector<std::pair<Index, Index>>{{i, j}, {j, i}};
  };
  for (Index j = 0; j < k; ++j)
    for (Index i = j; i < k; ++i)
      for (Index l = 0; l < k; ++l)
        for (Index m = l; m < k; ++m) {
          double sum = 0;
          for (const auto& [p, q] : entries(i, j))
            for (const auto& [r, t] : entries(m, l)) sum += w(q, r) * w(t, p);
          out(layout.at(i, j), layout.at(m, l)) = sum / 2;
        }
  return out;
}

// The complete-data ML discrepancy of moments `model` from moments `data`: log|Sigma| +
// tr(S Sigma^-1) - log|S| - k + (m - mu)' Sigma^-1 (m - mu).
double discrepancy(const std::vector<double>& model, const std::vector<double>& data, Index k) {
  const Eigen::Map<const Vector> mu(model.data(), k), m(data.data(), k);
  const Eigen::Map<const Matrix> sigma(model.data() + k, k, k), s(data.data() + k, k, k);
  const Eigen::LLT<Matrix> ls(sigma), ld(s);
  const Vector d = m - mu;
  const double log_sigma = 2 * Matrix(ls.matrixL()).diagonal().array().log().sum();
  const double log_s = 2 * Matrix(ld.matrixL()).diagonal().array().log().sum();
  return log_sigma + ls.solve(s).trace() - log_s - static_cast<double>(k) + d.dot(ls.solve(d));
}

// A bound of RMSEA's 90% interval as lavaan finds it: from the non-centrality at which the
// chi-square is the 95th (lower) or 5th (upper) percentile, 0 where none is.
double rmsea_bound(double x2, double df, double n, double groups, double percentile, double c = 1) {
  if (!std::isfinite(x2) || !std::isfinite(df)) return NAN;
  const double most = percentile > 0.5 ? x2 : std::max(n, 4 * x2);
  if (df < 1 || chi_square_cdf(x2, df) < percentile || chi_square_cdf(x2, df, most) > percentile)
    return 0;
  double lo = 0, hi = most;
  for (int i = 0; i < 200 && hi - lo > 1e-12 * std::max(1.0, hi); ++i) {
    const double mid = (lo + hi) / 2;
    (chi_square_cdf(x2, df, mid) > percentile ? lo : hi) = mid;
  }
  return std::sqrt(c * (lo + hi) / 2 / (n * df) * groups);
}

}  // namespace

std::vector<std::pair<std::string, double>> RobustFit::named() const {
  return {{"chisq.scaled", chisq_scaled},
          {"df.scaled", df_scaled},
          {"pvalue.scaled", pvalue_scaled},
          {"chisq.scaling.factor", chisq_scaling_factor},
          {"baseline.chisq.scaled", baseline_chisq_scaled},
          {"baseline.chisq.scaling.factor", baseline_chisq_scaling_factor},
          {"cfi.scaled", cfi_scaled},
          {"tli.scaled", tli_scaled},
          {"cfi.robust", cfi_robust},
          {"tli.robust", tli_robust},
          {"rmsea.scaled", rmsea_scaled},
          {"rmsea.ci.lower.scaled", rmsea_ci_lower_scaled},
          {"rmsea.ci.upper.scaled", rmsea_ci_upper_scaled},
          {"rmsea.robust", rmsea_robust},
          {"rmsea.ci.lower.robust", rmsea_ci_lower_robust},
          {"rmsea.ci.upper.robust", rmsea_ci_upper_robust}};
}

RobustFit robust_fit(const FitProblem& problem, const FitResult& fitted, const FitMeasures& ml,
                     const CaseSource& cases, const Covariance& given,
                     const std::vector<Saturated>* shared) {
  const FitData& data = *problem.data;
  const std::size_t groups = problem.groups.size();
  const Structure& first = problem.groups.front();
  const Layout layout{static_cast<Index>(first.measured)};
  const Index k = layout.k, kx = static_cast<Index>(first.covariates);
  // The data are kept about their centres: so are the moments the scores are taken at.
  const std::vector<double> centred = centred_values(problem, fitted.values);
  // Each group's moments three ways: the model's, the unrestricted model's (EM) and the
  // independence model's (each variable's own mean and variance, the covariates' their own).
  std::vector<ScoreSums> model, unrestricted, independence;
  std::vector<std::vector<double>> implied, saturated, baseline;
  double ll1 = 0, ll0 = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    const Patterns& p = problem.patterns(g);
    implied.push_back(implied_matrices(problem.groups[g], group_values(problem, g, centred)));
    model.emplace_back(implied.back(), layout);
    const Saturated h1 = shared ? (*shared)[g] : p.saturated();
    saturated.push_back(h1.moments);
    unrestricted.emplace_back(h1.moments, layout);
    ll1 += h1.log_likelihood;
    ll0 += p.independence();
    std::vector<double> own(static_cast<std::size_t>(k + k * k), 0);
    for (Index i = 0; i < k; ++i) {
      own[static_cast<std::size_t>(i)] = p.moments(i).first;
      own[static_cast<std::size_t>(k + i * k + i)] = p.moments(i).second;
      if (i < k - kx) continue;
      for (Index j = k - kx; j < k; ++j)
        own[static_cast<std::size_t>(k + i * k + j)] = p.covariance(i, j);
    }
    baseline.push_back(own);
    independence.emplace_back(own, layout);
  }
  // Every case again, where the first pass put it.
  cases([&](const std::vector<double>& values) {
    const int g = data.group_of(values);
    if (g < 0) return;
    const std::vector<double> y = data.centred(values);
    const auto at = static_cast<std::size_t>(g);
    if (!problem.patterns(at).takes(y)) return;
    model[at].add(y);
    unrestricted[at].add(y);
    independence[at].add(y);
  });

  // The moments the model frees: those of the covariates alone are fixed at the data's. The
  // independence model frees the others' means and variances.
  std::vector<Index> free, own;
  for (Index j = 0; j < k; ++j)
    for (Index i = j; i < k; ++i)
      if (j < k - kx) free.push_back(layout.at(i, j));
  for (Index i = 0; i < k - kx; ++i) free.push_back(i);
  std::sort(free.begin(), free.end());
  for (Index i = 0; i < k - kx; ++i)
    for (const Index m : {i, layout.at(i, i)})
      own.push_back(std::lower_bound(free.begin(), free.end(), m) - free.begin());
  const auto nf = static_cast<Index>(free.size());
  auto kept = [&](const Matrix& m) { return select(m, free); };

  // Of each group, over the free moments: the moments' derivatives by the free values (D), the
  // unrestricted model's observed information (A) and its scores' outer products (B), all
  // summed over the cases.
  const auto p = static_cast<Index>(centred.size());
  std::vector<double> steps = value_units(problem, centred);
  for (double& step : steps) step *= 1e-4;
  std::vector<Matrix> d, a, b;
  for (std::size_t g = 0; g < groups; ++g) {
    auto moments = [&](const std::vector<double>& at) {
      return layout.from_matrices(
          implied_matrices(problem.groups[g], group_values(problem, g, at)));
    };
    const std::vector<std::vector<double>> rows = central_differences(moments, centred, steps);
    d.emplace_back(nf, p);
    for (Index i = 0; i < nf; ++i)
      for (Index j = 0; j < p; ++j)
        d.back()(i, j) = rows[static_cast<std::size_t>(free[static_cast<std::size_t>(i)])]
                             [static_cast<std::size_t>(j)];
    a.push_back(kept(information(problem.patterns(g), saturated[g], layout)));
    b.push_back(kept(unrestricted[g].sum()));
  }

  RobustFit out;
  // The model's: the sandwich H^-1 (sum of s s') H^-1 of the centred estimates (the 1/N of
  // (1/N) E^-1 B0 E^-1 and of E and B0 cancel), the scores by the free values D' s.
  const Covariance bread = given.empty() ? centred_covariance(problem, fitted.values) : given;
  double trace_h0 = NAN;
  if (!bread.empty()) {
    const Eigen::Map<const Matrix> h_inverse(bread.values.data(), p, p);
    Matrix meat = Matrix::Zero(p, p);
    for (std::size_t g = 0; g < groups; ++g) meat += d[g].transpose() * kept(model[g].sum()) * d[g];
    const Matrix sandwich = h_inverse * meat * h_inverse;
    out.centred = {static_cast<std::size_t>(p),
                   {sandwich.data(), sandwich.data() + sandwich.size()}};
    out.covariance = raw_covariance(problem, fitted.values, out.centred);
    out.se = standard_errors(out.covariance);
    trace_h0 = (meat * h_inverse).trace();
  }
  // The unrestricted and independence models': tr(A^-1 B) over their free moments.
  double trace_h1 = 0, trace_baseline = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    trace_h1 += trace(a[g], b[g]);
    const Matrix base = kept(information(problem.patterns(g), baseline[g], layout));
    trace_baseline += trace(select(base, own), select(kept(independence[g].sum()), own));
  }

  // The scaled chi-squares: each over its scaling factor, the traces less the model's, a degree
  // of freedom; a negative factor is none.
  const double n = static_cast<double>(problem.cases()), gs = static_cast<double>(groups);
  const double df = ml.df, chisq = ml.chisq;
  const double ky = static_cast<double>(k - kx), kxd = static_cast<double>(kx);
  const double df0 = gs * (ky * (ky - 1) / 2 + ky * kxd);
  const double chisq0 = std::max(0.0, 2 * (ll1 - ll0));
  auto factor = [](double t, double d) { return d > 0 && t / d >= 0 ? t / d : NAN; };
  const double ugamma = trace_h1 - trace_h0;
  const double c = factor(ugamma, df), c0 = factor(trace_h1 - trace_baseline, df0);
  out.chisq_scaling_factor = c;
  out.chisq_scaled = df == 0 ? chisq : chisq / c;
  out.df_scaled = df;
  out.pvalue_scaled = df > 0 ? 1 - chi_square_cdf(out.chisq_scaled, df) : NAN;
  out.baseline_chisq_scaling_factor = c0;
  out.baseline_chisq_scaled = chisq0 / c0;
  out.cfi_scaled = cfi(out.chisq_scaled, df, out.baseline_chisq_scaled, df0);
  out.tli_scaled = tli(out.chisq_scaled, df, out.baseline_chisq_scaled, df0);
  // lavaan's scaled RMSEA: the ML chi-square with the traces for its degrees of freedom.
  const double df2 = df > 0 && ugamma != 0 ? ugamma : NAN;
  out.rmsea_scaled = df2 > 0   ? std::sqrt(std::max(chisq / df2 - 1, 0.0) / n) * std::sqrt(gs)
                     : df2 < 0 ? 0
                               : NAN;
  out.rmsea_ci_lower_scaled = rmsea_bound(chisq, df2, n, gs, 0.95);
  out.rmsea_ci_upper_scaled = rmsea_bound(chisq, df2, n, gs, 0.05);

  // Zhang and Savalei's corrected statistics for missing data (lavaan's lav_fit_fiml_corrected,
  // as MLR takes it): the complete-data chi-squares at the unrestricted model's EM moments, their
  // expectations tr(U A^-1 C A^-1 U A^-1 B A^-1), U = A - A D (D' A D)^-1 D' A, C the complete
  // data's information there; the groups side by side.
  if (!(df > 0 && std::isfinite(chisq))) return out;
  const auto size = nf * static_cast<Index>(groups), nb = static_cast<Index>(own.size());
  Matrix all_a = Matrix::Zero(size, size), a_inverse = all_a, all_b = all_a, complete = all_a;
  Matrix all_d(size, p), base_d = Matrix::Zero(size, nb * static_cast<Index>(groups));
  double xx3 = 0, xx3_null = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    const Index at = nf * static_cast<Index>(g);
    const double cases = static_cast<double>(problem.patterns(g).cases());
    all_a.block(at, at, nf, nf) = a[g];
    a_inverse.block(at, at, nf, nf) = a[g].llt().solve(Matrix::Identity(nf, nf));
    all_b.block(at, at, nf, nf) = b[g];
    complete.block(at, at, nf, nf) = cases * kept(complete_information(saturated[g], layout));
    all_d.middleRows(at, nf) = d[g];
    for (Index t = 0; t < nb; ++t)
      base_d(at + own[static_cast<std::size_t>(t)], nb * static_cast<Index>(g) + t) = 1;
    xx3 += cases * discrepancy(implied[g], saturated[g], k);
    xx3_null += cases * discrepancy(baseline[g], saturated[g], k);
  }
  const Matrix gamma = a_inverse * all_b * a_inverse, middle = a_inverse * complete * a_inverse;
  auto expected = [&](const Matrix& delta) {
    const Matrix ad = all_a * delta;
    const Matrix u = all_a - ad * (delta.transpose() * ad).llt().solve(ad.transpose());
    return (u * middle * u * gamma).trace();
  };
  const double c3 = factor(expected(all_d), df), c3_null = factor(expected(base_d), df0);
  out.cfi_robust = cfi(xx3, df, xx3_null, df0, c3, c3_null);
  out.tli_robust = tli(xx3, df, xx3_null, df0, c3, c3_null);
  out.rmsea_robust = std::sqrt(std::max(xx3 / n / df - c3 / n, 0.0)) * std::sqrt(gs);
  out.rmsea_ci_lower_robust = rmsea_bound(xx3 / c3, df, n, gs, 0.95, c3);
  out.rmsea_ci_upper_robust = rmsea_bound(xx3 / c3, df, n, gs, 0.05, c3);
  return out;
}

}  // namespace ldsgen
