#include "fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model_matrices.h"
#include "numbers.h"

namespace ldsgen {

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

namespace {

// What shifting y's data by c[0] and x's by c[1] adds to each free value for the model to stay
// the same: the shifted model's variables are the old ones moved by d (the observed values,
// levels and initial levels of y by c[0]; the differences and covariates not at all; a slope by
// what keeps its differences unmoved, less the levels' effects on them), so that its means move
// by (I - A) d. Where a variable that moves so has no free mean, or a mean held equal across the
// groups would move by a different amount in each, the shift is not the model's: `same` false.
std::vector<double> shifts(const FitProblem& problem, const std::vector<double>& values,
                           const double c[2], bool* same) {
  std::vector<double> out(values.size(), 0);
  std::vector<bool> set(values.size(), false);
  *same = true;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const Structure& s = problem.groups[g];
    const std::vector<double> own = group_values(problem, g, values);
    auto value = [&](const Path& p) {
      return p.free < 0 ? p.fixed : own[static_cast<std::size_t>(p.free)];
    };
    const auto n = static_cast<std::size_t>(s.variables);
    std::vector<Term> term(n, Term{Role::Covariate, Variable::Y});
    for (const Path& p : s.paths) {
      term[static_cast<std::size_t>(p.to_index)] = p.to;
      term[static_cast<std::size_t>(p.from_index)] = p.from;
    }
    std::vector<double> d(n, 0);
    for (std::size_t i = 0; i < n; ++i)
      if (term[i].role == Role::Observed || term[i].role == Role::Level ||
          term[i].role == Role::Initial)
        d[i] = c[static_cast<int>(term[i].variable)];
    // A slope moves by what its first difference needs to stay: less the levels' effects on it.
    for (std::size_t i = 0; i < n; ++i) {
      if (term[i].role != Role::Difference) continue;
      double levels = 0, slope = 0;
      std::int64_t at = -1;
      for (const Path& p : s.paths) {
        if (p.kind != Path::kRegression || static_cast<std::size_t>(p.to_index) != i) continue;
        if (p.from.role == Role::Slope) {
          slope += value(p);
          at = p.from_index;
        } else {
          levels += value(p) * d[static_cast<std::size_t>(p.from_index)];
        }
      }
      if (at >= 0 && slope != 0 && d[static_cast<std::size_t>(at)] == 0)
        d[static_cast<std::size_t>(at)] = -levels / slope;
    }
    // Each variable's mean moves by (I - A) d.
    std::vector<double> moved = d;
    for (const Path& p : s.paths)
      if (p.kind == Path::kRegression)
        moved[static_cast<std::size_t>(p.to_index)] -=
            value(p) * d[static_cast<std::size_t>(p.from_index)];
    const double size = std::fabs(c[0]) + std::fabs(c[1]);
    for (const Path& p : s.paths) {
      if (p.kind != Path::kMean || p.free < 0) continue;
      const std::size_t k = problem.place[g][static_cast<std::size_t>(p.free)];
      double& by = moved[static_cast<std::size_t>(p.to_index)];
      if (set[k] && std::fabs(out[k] - by) > 1e-12 * size) *same = false;
      out[k] = by;
      set[k] = true;
      by = 0;
    }
    for (double left : moved)
      if (std::fabs(left) > 1e-12 * size) *same = false;
  }
  return out;
}

}  // namespace

FitProblem::FitProblem(const Model& m, std::int64_t n) : occasions(n) {
  const std::size_t count = std::max<std::size_t>(m.groups.size(), 1);
  groups.assign(count, Structure(m, n, true));
  const Structure& s = groups.front();
  data.assign(count, Patterns(s.measured, s.covariates));
  observed.assign(count, std::vector<std::int64_t>(static_cast<std::size_t>(s.measured)));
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
  for (const Path& p : s.paths)
    if (p.to.role == Role::Observed) {
      variable_of.resize(static_cast<std::size_t>(s.measured), -1);
      variable_of[static_cast<std::size_t>(p.to_index)] = static_cast<int>(p.to.variable);
    }
  // Whether each variable's data may be kept about a centre: at values that differ from one
  // another (and from group to group), as estimates do.
  const std::vector<double> typical = typical_values(s);
  std::vector<double> values;
  for (std::size_t k = 0; k < group.size(); ++k)
    values.push_back(typical[local[k]] + 0.01 * static_cast<double>(k));
  for (int v = 0; v < 2; ++v) {
    const double unit[2] = {v == 0 ? 1.0 : 0.0, v == 1 ? 1.0 : 0.0};
    shifts(*this, values, unit, &shiftable[v]);
  }
}

void FitProblem::add(const std::vector<double>& values) {
  const auto measured = static_cast<std::size_t>(groups.front().measured);
  const auto end = values.begin() + static_cast<std::ptrdiff_t>(measured);
  if (std::all_of(values.begin(), end, [](double v) { return std::isnan(v); })) {
    ++empty;
    return;
  }
  std::size_t g = 0;
  if (!codes.empty()) {
    const auto at = std::find(codes.begin(), codes.end(), values.back());
    if (at == codes.end()) {
      ++no_group;
      return;
    }
    g = static_cast<std::size_t>(at - codes.begin());
  }
  // The first value of each variable that may be shifted is its centre.
  std::vector<double> centred(values.begin(), end);
  for (std::size_t v = 0; v < measured; ++v) {
    const int of = variable_of[v];
    if (of < 0 || !shiftable[of] || std::isnan(values[v])) continue;
    if (!has_centre[of] && std::isfinite(values[v])) {
      centre[of] = values[v];
      has_centre[of] = true;
    }
    centred[v] -= centre[of];
  }
  const std::int64_t before = data[g].cases();
  data[g].add(centred);
  if (data[g].cases() == before) return;  // lacking a covariate's value
  for (std::size_t v = 0; v < measured; ++v) {
    if (std::isnan(values[v])) continue;
    ++observed[g][v];
    largest = std::max(largest, std::fabs(values[v]));
  }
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
  std::int64_t n = no_group + empty;
  for (const Patterns& d : data) n += d.left_out();
  return n;
}

std::vector<double> group_values(const FitProblem& problem, std::size_t g,
                                 const std::vector<double>& values) {
  std::vector<double> out;
  for (std::size_t at : problem.place[g]) out.push_back(values[at]);
  return out;
}

std::vector<double> raw_values(const FitProblem& problem, const std::vector<double>& centred) {
  bool same = true;
  const std::vector<double> by = shifts(problem, centred, problem.centre, &same);
  std::vector<double> raw = centred;
  for (std::size_t k = 0; k < raw.size(); ++k) raw[k] += by[k];
  return raw;
}

// The shifts depend on the regressions alone, which the centre leaves as they are.
std::vector<double> centred_values(const FitProblem& problem, const std::vector<double>& raw) {
  bool same = true;
  const std::vector<double> by = shifts(problem, raw, problem.centre, &same);
  std::vector<double> centred = raw;
  for (std::size_t k = 0; k < centred.size(); ++k) centred[k] -= by[k];
  return centred;
}

std::vector<double> starting_values(const FitProblem& problem) {
  std::vector<std::vector<double>> each;
  for (std::size_t g = 0; g < problem.groups.size(); ++g)
    each.push_back(starting_values(problem.groups[g], problem.data[g]));
  std::vector<double> start;
  for (std::size_t k = 0; k < problem.group.size(); ++k)
    start.push_back(
        each[static_cast<std::size_t>(std::max(problem.group[k], 0))][problem.local[k]]);
  return raw_values(problem, start);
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

// Of each free value, the size a change of it is measured in: for a mean its variable's standard
// deviation, for a variance or covariance the product of its variables', for a regression or a
// loading the ratio of the effect's standard deviation to the cause's, all as the model implies
// them at `values`. In these units the search and the difference steps see the same problem
// whatever the data's units: a mean of grams next to a variance of grams squared differ by a
// factor of a million, their changes in these units not at all.
std::vector<double> scales(const FitProblem& problem, const std::vector<double>& values) {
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

}  // namespace

namespace {

// The search, of the centred data from centred values.
FitResult search(const FitProblem& problem, std::vector<double> start) {
  const auto n = static_cast<Eigen::Index>(start.size());
  // The search moves in each value's own units (scales()), from the starting values.
  const std::vector<double> unit = scales(problem, start);
  auto in_units = [&](const std::vector<double>& z) {
    std::vector<double> v(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) v[i] = z[i] * unit[i];
    return v;
  };
  std::vector<double> x(start.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = start[i] / unit[i];
  const double cases = static_cast<double>(std::max<std::int64_t>(problem.cases(), 1));
  // The search minimises minus the log-likelihood a case.
  auto f = [&](const std::vector<double>& z) {
    const double ll = log_likelihood(problem, in_units(z));
    return std::isfinite(ll) ? -ll / cases : std::numeric_limits<double>::infinity();
  };
  // The gradient of minus the log-likelihood a case, through the model's matrices.
  auto slope = [&](const std::vector<double>& z) {
    double ll = 0;
    const std::vector<double> up = gradient(problem, in_units(z), &ll);
    Eigen::VectorXd g(n);
    for (Eigen::Index i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      g(i) = -up[k] * unit[k] / cases;
    }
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
      // gradient is small there, or if the rise a Newton step would still find is, relative to
      // the objective (whose last digits a file far from zero, its means at 1e8 known to 1e-8,
      // leaves uncertain).
      r.converged = g.cwiseAbs().maxCoeff() < 1e-6 ||
                    g.dot(inverse * g) < 1e-10 * std::max(1.0, std::fabs(fx));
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
  r.values = in_units(x);
  // Of the data given the covariates, as lavaan gives it.
  r.log_likelihood = -fx * cases;
  for (const Patterns& d : problem.data) r.log_likelihood -= d.given();
  return r;
}

}  // namespace

FitResult fit(const FitProblem& problem, std::vector<double> start) {
  FitResult r = search(problem, centred_values(problem, start));
  if (!r.values.empty()) r.values = raw_values(problem, r.values);
  return r;
}

std::vector<double> given_starts(const FitProblem& problem, std::vector<double> start) {
  // A value not given keeps its own start about the centre, whatever a given proportional
  // change would make of it in the raw data's terms; a given one is the raw data's.
  std::vector<double> centred = centred_values(problem, start);
  std::vector<bool> given(start.size(), false);
  const Structure& s = problem.groups.front();
  for (std::size_t k = 0; k < start.size(); ++k) {
    const std::string& typed = s.table[s.rows[problem.local[k]]].start;
    double value = 0;
    if (!typed.empty() && read_number(typed, &value)) {
      start[k] = value;
      given[k] = true;
    }
  }
  const std::vector<double> typed = centred_values(problem, start);
  for (std::size_t k = 0; k < start.size(); ++k)
    if (given[k]) centred[k] = typed[k];
  return raw_values(problem, centred);
}

FitResult best_fit(const FitProblem& problem, const std::vector<double>& raw, int random,
                   int* reached) {
  // Moved about the centred start, so that a slope's mean moves by its own size there.
  const std::vector<double> start = centred_values(problem, raw);
  std::vector<FitResult> fits = {search(problem, start)};
  // A generator whose numbers are the same on every platform (unlike the standard library's
  // distributions), so that a run can be repeated.
  std::uint64_t state = 20261214;
  auto uniform = [&state] {  // in [-1, 1)
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 4503599627370496.0 - 1;
  };
  const Structure& s = problem.groups.front();
  for (int r = 0; r < random; ++r) {
    std::vector<double> moved = start;
    for (std::size_t k = 0; k < moved.size(); ++k) {
      // A variance moved by a factor between a half and two, staying positive; any other value
      // by up to half its size, and at least a fifth of a unit about 0.
      const double u = uniform();
      moved[k] = s.table[s.rows[problem.local[k]]].kind == ParameterKind::Variance
                     ? moved[k] * std::pow(2.0, u)
                     : moved[k] + u * (std::fabs(moved[k]) / 2 + 0.2);
    }
    fits.push_back(search(problem, moved));
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < fits.size(); ++k)
    if (fits[k].converged &&
        (!fits[best].converged || fits[k].log_likelihood > fits[best].log_likelihood))
      best = k;
  *reached = 0;
  for (const FitResult& f : fits)
    *reached += f.converged && fits[best].converged &&
                std::fabs(f.log_likelihood - fits[best].log_likelihood) <=
                    1e-6 * std::max(1.0, std::fabs(fits[best].log_likelihood));
  FitResult r = fits[best];
  if (!r.values.empty()) r.values = raw_values(problem, r.values);
  return r;
}

std::vector<double> gradient(const Structure& s, const Patterns& data,
                             const std::vector<double>& values, double* log_likelihood) {
  // The implied means B m and covariances B S B' of every variable, B = (I - A)^-1.
  const ModelMatrices matrices = model_matrices(s, values);
  const Eigen::MatrixXd &b = matrices.total, &sigma = matrices.covariance;
  const Eigen::VectorXd& mu = matrices.mean;
  const Eigen::Index k = static_cast<Eigen::Index>(s.measured);
  const std::vector<double> implied = measured_moments(matrices, s.measured);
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

std::vector<double> centred_covariance(const FitProblem& problem, const std::vector<double>& raw) {
  const std::vector<double> estimates = centred_values(problem, raw);
  const std::size_t n = estimates.size();
  const auto size = static_cast<Eigen::Index>(n);
  // The Hessian of minus the log-likelihood: central differences of its gradient, made
  // symmetric. Each step is a ten-thousandth of its value's own unit (scales()), a small part
  // of its standard error in any units, and exactly the difference of the numbers stepped to.
  const std::vector<double> unit = scales(problem, estimates);
  Eigen::MatrixXd hessian(size, size);
  double ll = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> up = estimates, down = estimates;
    up[i] += 1e-4 * unit[i];
    down[i] -= 1e-4 * unit[i];
    const double h = up[i] - down[i];
    const std::vector<double> gu = gradient(problem, up, &ll), gd = gradient(problem, down, &ll);
    for (std::size_t j = 0; j < n; ++j)
      hessian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = -(gu[j] - gd[j]) / h;
  }
  hessian = (hessian + hessian.transpose()).eval() / 2;
  const Eigen::LLT<Eigen::MatrixXd> llt(hessian);
  if (llt.info() != Eigen::Success || !std::isfinite(log_likelihood(problem, estimates))) return {};
  const Eigen::MatrixXd covariance = llt.solve(Eigen::MatrixXd::Identity(size, size));
  return {covariance.data(), covariance.data() + covariance.size()};
}

std::vector<double> raw_covariance(const FitProblem& problem, const std::vector<double>& raw,
                                   const std::vector<double>& centred) {
  if (centred.empty()) return {};
  const std::vector<double> estimates = centred_values(problem, raw);
  const std::size_t n = estimates.size();
  const auto size = static_cast<Eigen::Index>(n);
  // The map is linear in each value (a slope's mean moves by the changes' values times the
  // centre): its Jacobian by a difference of one.
  Eigen::MatrixXd jacobian = Eigen::MatrixXd::Identity(size, size);
  for (std::size_t j = 0; j < n; ++j) {
    std::vector<double> up = estimates, down = estimates;
    up[j] += 0.5;
    down[j] -= 0.5;
    const std::vector<double> a = raw_values(problem, up), b = raw_values(problem, down);
    for (std::size_t i = 0; i < n; ++i)
      if (i != j)
        jacobian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = a[i] - b[i];
  }
  const Eigen::Map<const Eigen::MatrixXd> v(centred.data(), size, size);
  const Eigen::MatrixXd covariance = jacobian * v * jacobian.transpose();
  return {covariance.data(), covariance.data() + covariance.size()};
}

std::vector<double> estimate_covariance(const FitProblem& problem,
                                        const std::vector<double>& estimates) {
  return raw_covariance(problem, estimates, centred_covariance(problem, estimates));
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
