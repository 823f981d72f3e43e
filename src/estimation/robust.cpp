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
  // From the means and the whole matrix row by row (implied_matrices()), and back.
  std::vector<double> from_matrices(const std::vector<double>& m) const {
    std::vector<double> out(m.begin(), m.begin() + k);
    out.resize(static_cast<std::size_t>(size()));
    for (Index j = 0; j < k; ++j)
      for (Index i = j; i < k; ++i)
        out[static_cast<std::size_t>(at(i, j))] = m[static_cast<std::size_t>(k + i * k + j)];
    return out;
  }
  std::vector<double> to_matrices(const std::vector<double>& v) const {
    std::vector<double> out(v.begin(), v.begin() + k);
    out.resize(static_cast<std::size_t>(k + k * k));
    for (Index j = 0; j < k; ++j)
      for (Index i = j; i < k; ++i)
        out[static_cast<std::size_t>(k + i * k + j)] =
            out[static_cast<std::size_t>(k + j * k + i)] = v[static_cast<std::size_t>(at(i, j))];
    return out;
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
        sum_(Matrix::Zero(layout.size(), layout.size())) {}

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
    Vector score = Vector::Zero(layout_.size());
    for (Index a = 0; a < n; ++a) {
      const Index va = present[static_cast<std::size_t>(a)];
      score(va) = z(a);
      for (Index b = 0; b <= a; ++b) {
        const double w = z(a) * z(b) - inverse(a, b);
        score(layout_.at(va, present[static_cast<std::size_t>(b)])) = a == b ? w / 2 : w;
      }
    }
    sum_.selfadjointView<Eigen::Lower>().rankUpdate(score);
  }

  Matrix sum() const { return sum_.selfadjointView<Eigen::Lower>(); }

 private:
  Layout layout_;
  Vector mean_;
  Matrix sigma_;
  Matrix sum_;
  std::map<std::vector<bool>, Matrix> inverses_;  // of each pattern's covariances
};

// Minus the Hessian of the data's log-likelihood by the moments (Layout) at `matrices`: the
// observed information of the unrestricted model, by central differences of its gradient, each
// step a ten-thousandth of its moment's standard deviations.
Matrix information(const Patterns& data, const std::vector<double>& matrices, Layout layout) {
  const Index k = layout.k;
  const std::vector<double> at = layout.from_matrices(matrices);
  auto sd = [&](Index i) { return std::sqrt(matrices[static_cast<std::size_t>(k + i * k + i)]); };
  std::vector<double> steps(at.size());
  for (Index i = 0; i < k; ++i) {
    steps[static_cast<std::size_t>(i)] = 1e-4 * sd(i);
    for (Index j = 0; j <= i; ++j)
      steps[static_cast<std::size_t>(layout.at(i, j))] = 1e-4 * sd(i) * sd(j);
  }
  auto slope = [&](const std::vector<double>& v) {
    std::vector<double> by_mean, by_cov;
    data.log_likelihood(layout.to_matrices(v), &by_mean, &by_cov);
    std::vector<double> out(by_mean);
    out.resize(at.size());
    for (Index j = 0; j < k; ++j)
      for (Index i = j; i < k; ++i)
        out[static_cast<std::size_t>(layout.at(i, j))] =
            i == j ? by_cov[static_cast<std::size_t>(i * k + i)]
                   : by_cov[static_cast<std::size_t>(i * k + j)] +
                         by_cov[static_cast<std::size_t>(j * k + i)];
    return out;
  };
  const std::vector<std::vector<double>> rows = central_differences(slope, at, steps);
  const Index size = layout.size();
  Matrix h(size, size);
  for (Index i = 0; i < size; ++i)
    for (Index j = 0; j < size; ++j)
      h(i, j) = -rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  return (h + h.transpose()) / 2;
}

// tr(A^-1 B) over the moments `kept`: the sum of the scores' outer products measured by the
// curvature, which is the count of those moments where the data are normal.
double trace(const Matrix& a, const Matrix& b, const std::vector<Index>& kept) {
  const auto n = static_cast<Index>(kept.size());
  Matrix as(n, n), bs(n, n);
  for (Index i = 0; i < n; ++i)
    for (Index j = 0; j < n; ++j) {
      as(i, j) = a(kept[static_cast<std::size_t>(i)], kept[static_cast<std::size_t>(j)]);
      bs(i, j) = b(kept[static_cast<std::size_t>(i)], kept[static_cast<std::size_t>(j)]);
    }
  const Eigen::LLT<Matrix> llt(as);
  return llt.info() == Eigen::Success ? llt.solve(bs).trace() : NAN;
}

// lavaan's CFI and TLI of a statistic and the baseline model's.
double cfi(double x2, double df, double x2_null, double df_null) {
  const double t1 = std::max(x2 - df, 0.0), t2 = std::max({x2 - df, x2_null - df_null, 0.0});
  if (std::isnan(t1 + t2)) return NAN;
  return t1 == 0 && t2 == 0 ? 1 : 1 - t1 / t2;
}

double tli(double x2, double df, double x2_null, double df_null) {
  const double t1 = (x2 - df) * df_null, t2 = (x2_null - df_null) * df;
  if (std::isnan(t1 + t2)) return NAN;
  return df > 0 && t2 != 0 ? 1 - t1 / t2 : 1;
}

// A bound of RMSEA's 90% interval as lavaan finds it: from the non-centrality at which the
// chi-square is the 95th (lower) or 5th (upper) percentile, 0 where none is.
double rmsea_bound(double x2, double df, double n, double groups, double percentile) {
  if (!std::isfinite(x2) || !std::isfinite(df)) return NAN;
  const double most = percentile > 0.5 ? x2 : std::max(n, 4 * x2);
  if (df < 1 || chi_square_cdf(x2, df) < percentile || chi_square_cdf(x2, df, most) > percentile)
    return 0;
  double lo = 0, hi = most;
  for (int i = 0; i < 200 && hi - lo > 1e-12 * std::max(1.0, hi); ++i) {
    const double mid = (lo + hi) / 2;
    (chi_square_cdf(x2, df, mid) > percentile ? lo : hi) = mid;
  }
  return std::sqrt((lo + hi) / 2 / (n * df) * groups);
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
                     const CaseSource& cases) {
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
  std::vector<std::vector<double>> saturated, baseline;
  double ll1 = 0, ll0 = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    const Patterns& p = problem.patterns(g);
    model.emplace_back(implied_matrices(problem.groups[g], group_values(problem, g, centred)),
                       layout);
    const Saturated h1 = p.saturated();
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

  RobustFit out;
  // The model's: the sandwich H^-1 (sum of s s') H^-1 of the centred estimates (the 1/N of
  // (1/N) E^-1 B0 E^-1 and of E and B0 cancel), the scores by the free values D' s through the
  // moments' derivatives D.
  const Covariance bread = centred_covariance(problem, fitted.values);
  double trace_h0 = NAN;
  if (!bread.empty()) {
    const auto p = static_cast<Index>(centred.size());
    const Eigen::Map<const Matrix> h_inverse(bread.values.data(), p, p);
    std::vector<double> steps = value_units(problem, centred);
    for (double& step : steps) step *= 1e-4;
    Matrix meat = Matrix::Zero(p, p);
    for (std::size_t g = 0; g < groups; ++g) {
      const std::vector<std::vector<double>> rows = central_differences(
          [&](const std::vector<double>& at) {
            return layout.from_matrices(
                implied_matrices(problem.groups[g], group_values(problem, g, at)));
          },
          centred, steps);
      Matrix d(layout.size(), p);
      for (Index i = 0; i < layout.size(); ++i)
        for (Index j = 0; j < p; ++j)
          d(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      meat += d.transpose() * model[g].sum() * d;
    }
    const Matrix sandwich = h_inverse * meat * h_inverse;
    out.covariance = raw_covariance(
        problem, fitted.values,
        {static_cast<std::size_t>(p), {sandwich.data(), sandwich.data() + sandwich.size()}});
    out.se = standard_errors(out.covariance);
    trace_h0 = (meat * h_inverse).trace();
  }
  // The unrestricted and independence models': tr(A^-1 B) over their free moments, those of the
  // covariates alone (fixed) left out.
  std::vector<Index> free, own;
  for (Index i = 0; i < k; ++i) {
    if (i < k - kx) {
      free.push_back(i);
      own.push_back(i);
      own.push_back(layout.at(i, i));
    }
    for (Index j = 0; j <= i; ++j)
      if (j < k - kx) free.push_back(layout.at(i, j));
  }
  std::sort(free.begin(), free.end());
  double trace_h1 = 0, trace_baseline = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    const Patterns& p = problem.patterns(g);
    trace_h1 += trace(information(p, saturated[g], layout), unrestricted[g].sum(), free);
    trace_baseline += trace(information(p, baseline[g], layout), independence[g].sum(), own);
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
  return out;
}

}  // namespace ldsgen
