#include "fit_measures.h"

#include <Eigen/Dense>
#include <cmath>
#include <mutex>
#include <string>

namespace ldsgen {

namespace {

// log Γ(a). std::lgamma sets the C library's signgam, one for every thread: fits on threads (a
// comparison's variants) take it in turn.
double log_gamma(double a) {
  static std::mutex one_at_a_time;
  const std::lock_guard<std::mutex> lock(one_at_a_time);
  return std::lgamma(a);
}

// The regularized lower incomplete gamma function P(a, x): by its series below a + 1, by its
// continued fraction above.
double gamma_p(double a, double x) {
  if (x <= 0) return 0;
  const double log_front = a * std::log(x) - x - log_gamma(a);
  if (x < a + 1) {
    double term = 1 / a, sum = term;
    for (int n = 1; n < 100000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++n) {
      term *= x / (a + n);
      sum += term;
    }
    return sum * std::exp(log_front);
  }
  // Lentz's method for the continued fraction of Q(a, x).
  const double tiny = 1e-300;
  double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
  for (int i = 1; i < 100000; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1) < 1e-16) break;
  }
  return 1 - std::exp(log_front) * h;
}

// Whether the unrestricted covariances (after the means in `moments`) are singular to the
// precision of the numbers: a column that repeats another leaves an EM that converges, on a
// matrix whose likelihood is a matter of rounding. Judged on their correlations, in any units.
bool singular(const std::vector<double>& moments, std::int64_t variables) {
  const auto k = static_cast<Eigen::Index>(variables);
  const Eigen::Map<const Eigen::MatrixXd> sigma(moments.data() + k, k, k);
  const Eigen::VectorXd scale = sigma.diagonal().cwiseSqrt().cwiseInverse();
  const Eigen::MatrixXd correlation = scale.asDiagonal() * sigma * scale.asDiagonal();
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(correlation, Eigen::EigenvaluesOnly);
  return !(eigen.eigenvalues().minCoeff() > 1e-8);
}

}  // namespace

namespace {

// P(X <= x) for X chi-square with `df` degrees of freedom, at one x and df and any
// non-centrality: the central terms of its Poisson mixture, each a function of its index alone,
// are worked out once for every non-centrality a search for one tries.
class ChiSquareAt {
 public:
  ChiSquareAt(double x, double df) : x_(x), df_(df) {}
  double cdf(double lambda) {
    if (lambda <= 0) return gamma_p(df_ / 2, x_ / 2);
    if (lambda > 1e4) {
      // Sankaran's approximation: within 1e-7 of the sum below at such non-centralities, whose
      // terms, and their incomplete gammas' terms, grow with its root (minutes at 1e9).
      const double k = df_, l = lambda;
      const double h = 1 - 2.0 / 3 * (k + l) * (k + 3 * l) / ((k + 2 * l) * (k + 2 * l));
      const double p = (k + 2 * l) / ((k + l) * (k + l)), m = (h - 1) * (1 - 3 * h);
      const double z = (std::pow(x_ / (k + l), h) - (1 + h * p * (h - 1 - (2 - h) * m * p / 2))) /
                       (h * std::sqrt(2 * p) * (1 + m * p / 2));
      return std::erfc(-z / std::sqrt(2.0)) / 2;
    }
    // A mixture of central chi-squares with Poisson weights, summed out from its largest term.
    const double half = lambda / 2;
    const auto peak = static_cast<int>(half);
    double sum = 0;
    for (int j = peak; j < peak + 100000; ++j) {
      const double w = std::exp(-half + j * std::log(half) - term(j).log_factorial);
      sum += w * term(j).central;
      if (w < 1e-17 && j > peak + 10) break;
    }
    for (int j = peak - 1; j >= 0; --j) {
      const double w = std::exp(-half + j * std::log(half) - term(j).log_factorial);
      sum += w * term(j).central;
      if (w < 1e-17) break;
    }
    return sum;
  }

 private:
  struct Term {
    double log_factorial = NAN, central = NAN;  // log j!, P(a central chi-square <= x), df + 2j
  };
  const Term& term(int j) {
    const auto at = static_cast<std::size_t>(j);
    if (at >= terms_.size()) terms_.resize(at + 1);
    Term& t = terms_[at];
    if (std::isnan(t.log_factorial)) {
      t.log_factorial = log_gamma(j + 1.0);
      t.central = gamma_p(df_ / 2 + j, x_ / 2);
    }
    return t;
  }
  double x_, df_;
  std::vector<Term> terms_;
};

}  // namespace

double chi_square_cdf(double x, double df, double lambda) {
  return ChiSquareAt(x, df).cdf(lambda);
}

std::vector<std::pair<std::string, double>> FitMeasures::named() const {
  return {{"logl", logl},
          {"npar", npar},
          {"aic", aic},
          {"bic", bic},
          {"bic2", bic2},
          {"chisq", chisq},
          {"df", df},
          {"pvalue", pvalue},
          {"rmsea", rmsea},
          {"rmsea.ci.lower", rmsea_ci_lower},
          {"rmsea.ci.upper", rmsea_ci_upper},
          {"cfi", cfi},
          {"tli", tli},
          {"srmr", srmr}};
}

std::vector<Saturated> saturated_models(const FitData& data) {
  std::vector<Saturated> out;
  for (const Patterns& p : data.groups) out.push_back(p.saturated());
  return out;
}

std::vector<Saturated> saturated_models(const FitData& data, const std::vector<Saturated>& found,
                                        const FitData& found_for) {
  auto centre = [](const FitData& d, int of) {
    const auto v = static_cast<std::size_t>(of);
    return d.has_centre[v] ? d.centre[v] : 0.0;
  };
  std::vector<Saturated> out = found;
  for (Saturated& s : out)
    for (std::size_t v = 0; v < data.variable_of.size(); ++v)
      if (const int of = data.variable_of[v]; of >= 0)
        s.moments[v] += centre(found_for, of) - centre(data, of);
  return out;
}

FitMeasures fit_measures(const FitProblem& problem, const FitResult& fitted,
                         std::vector<std::string>* warnings,
                         const std::vector<Saturated>* saturated) {
  const double n = static_cast<double>(problem.cases());
  const double groups = static_cast<double>(problem.groups.size());
  const double p = static_cast<double>(fitted.values.size());
  const double ll = fitted.log_likelihood;
  // Each group's means and covariances, but for the covariates' own, which are given; the
  // independence model frees each variable's mean and variance, the covariates' aside.
  const Structure& first = problem.groups.front();
  const double k = static_cast<double>(first.measured), kx = static_cast<double>(first.covariates);
  const double ky = k - kx;
  const double df = groups * (k + k * (k + 1) / 2 - kx - kx * (kx + 1) / 2) - p;
  const double df0 = groups * (ky * (ky - 1) / 2 + ky * kx);
  double ll1 = 0, ll0 = 0, srmr = 0;
  // The data are kept about their centres: so are the implied moments they are measured against.
  const std::vector<double> centred = centred_values(problem, fitted.values);
  int stopped = 0;  // the EM's limit, where it stopped there in some group
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const Patterns& data = problem.patterns(g);
    const Saturated unrestricted = saturated ? (*saturated)[g] : data.saturated();
    const double most = unrestricted.log_likelihood;
    const std::vector<double>& h1 = unrestricted.moments;
    if (!unrestricted.converged) stopped = unrestricted.iterations;
    if (singular(h1, first.measured)) ll1 = NAN;
    ll1 += most - data.given();
    ll0 += data.independence() - data.given();
    // SRMR (Bentler's, as lavaan gives it): the residuals of the unrestricted means and
    // covariances from the implied, each over the unrestricted standard deviations, their root
    // mean square; the groups' weighed by their cases.
    const std::vector<double> implied =
        implied_matrices(problem.groups[g], group_values(problem, g, centred));
    const auto m = static_cast<std::size_t>(first.measured);
    double squares = 0;
    for (std::size_t i = 0; i < m; ++i) {
      const double si = std::sqrt(h1[m + i * m + i]);
      squares += std::pow((h1[i] - implied[i]) / si, 2);
      for (std::size_t j = 0; j <= i; ++j) {
        const double sj = std::sqrt(h1[m + j * m + j]);
        squares += std::pow((h1[m + i * m + j] - implied[m + i * m + j]) / (si * sj), 2);
      }
    }
    srmr += static_cast<double>(data.cases()) / n * std::sqrt(squares / (k * (k + 1) / 2 + k));
  }
  // The unrestricted model is at least as likely as any other: where its maximum was not found
  // (the sample covariances singular) or falls below the model's beyond rounding, there is
  // nothing to measure the model against, and a chi-square of 0 would call the fit perfect.
  const bool found = std::isfinite(ll1) && std::isfinite(srmr);
  const bool against = found && ll1 >= ll - 1e-6 * std::max(1.0, std::fabs(ll));
  if (!against && warnings)
    warnings->push_back(
        std::string(found ? "the unrestricted model (every mean and covariance free) was found "
                            "less likely than the model, which it can't be: its search failed"
                          : "the unrestricted model (every mean and covariance free) could not "
                            "be fitted: the sample covariance matrix is singular (a column that "
                            "repeats another, or too few cases for the variables)") +
        ": the chi-square and the measures compared with it are left empty");
  const double chisq = against ? std::max(0.0, 2 * (ll1 - ll)) : NAN;
  const double chisq0 = std::max(0.0, 2 * (ll1 - ll0));
  const double pvalue = df > 0 && against ? 1 - chi_square_cdf(chisq, df) : NAN;
  // RMSEA and its 90% interval: the non-centralities at which the chi-square found is the 95th
  // and the 5th percentile; with groups, lavaan's times the root of their count.
  auto rmsea_of = [&](double lambda) {
    return std::sqrt(std::max(0.0, lambda) / (n * df)) * std::sqrt(groups);
  };
  ChiSquareAt at_chisq(chisq, df);
  auto noncentrality = [&](double percentile) {
    if (df <= 0 || at_chisq.cdf(0) < percentile) return 0.0;
    double lo = 0, hi = std::max(10.0, chisq);
    while (at_chisq.cdf(hi) > percentile) hi *= 2;
    for (int i = 0; i < 200 && hi - lo > 1e-12 * std::max(1.0, hi); ++i) {
      const double mid = (lo + hi) / 2;
      (at_chisq.cdf(mid) > percentile ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
  };
  // As lavaan has them where the model has as many parameters as the data have moments (df 0:
  // it fits exactly) or more (df below 0: it is not identified, and has no chi-square).
  const double rmsea = !against ? NAN : df > 0 ? rmsea_of(chisq - df) : 0;
  const double d = std::max(chisq - df, 0.0), d0 = std::max(chisq0 - df0, 0.0);
  const double cfi = df < 0 || !against ? NAN : std::max(d, d0) > 0 ? 1 - d / std::max(d, d0) : 1;
  const double tli = !against            ? NAN
                     : df == 0           ? 1
                     : df > 0 && df0 > 0 ? (chisq0 / df0 - chisq / df) / (chisq0 / df0 - 1)
                                         : NAN;
  const double exact = df == 0 && against ? 0 : NAN;
  FitMeasures out;
  out.logl = ll;
  out.npar = p;
  out.aic = -2 * ll + 2 * p;
  out.bic = -2 * ll + p * std::log(n);
  out.bic2 = -2 * ll + p * std::log((n + 2) / 24);
  out.df = df;
  // Without the unrestricted model's maximum, no chi-square nor anything built on it.
  if (!stopped) {
    out.chisq = df < 0 ? NAN : chisq;
    out.pvalue = pvalue;
    out.rmsea = rmsea;
    out.rmsea_ci_lower = df > 0 && against ? rmsea_of(noncentrality(0.95)) : exact;
    out.rmsea_ci_upper = df > 0 && against ? rmsea_of(noncentrality(0.05)) : exact;
    out.cfi = cfi;
    out.tli = tli;
    out.srmr = against ? srmr : NAN;
  }
  if (stopped && warnings)
    warnings->push_back("the unrestricted model's EM stopped at its limit of " +
                        std::to_string(stopped) +
                        " iterations without converging: the chi-square and the measures built "
                        "on it are left out");
  return out;
}

}  // namespace ldsgen
