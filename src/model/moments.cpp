#include "moments.h"

#include <Eigen/Dense>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "derivatives.h"
#include "model_matrices.h"

namespace ldsgen {

namespace {

Path fixed_path(Term to, std::int64_t i, Term from, std::int64_t j) {
  return {Path::kRegression, to, from, i, j, 1, -1};
}

bool is_factor(Role role) {
  return role == Role::Initial || role == Role::Slope;
}

// The paths of one free value: a proportional change or coupling at every occasion that has a
// difference score (a change coupling from the second), a residual at its occasion or at all, a
// mean or (co)variance of factors.
void add_free_paths(std::vector<Path>* paths, const Model& m, const Parameter& p, int free,
                    std::int64_t occasion, std::int64_t n, std::int64_t levels) {
  if (p.kind == ParameterKind::Loading) {
    // An indicator on its level at every occasion.
    for (std::int64_t i = 1; i <= n; ++i)
      paths->push_back(
          {Path::kRegression, p.to, {Role::Level, p.to.variable}, i, level_of(m, i), 0, free});
  } else if (p.kind == ParameterKind::Mean && p.to.role == Role::Observed) {
    // An indicator's intercept, at its occasion or at all.
    for (std::int64_t i = 1; i <= n; ++i)
      if (occasion == 0 || occasion == i)
        paths->push_back({Path::kMean, p.to, p.to, i, i, 0, free});
  } else if (p.from.role == Role::Covariate) {
    paths->push_back({Path::kRegression, p.to, p.from, 0, 0, 0, free});
  } else if (p.kind == ParameterKind::Regression) {
    // A change predicts the other's at the next level, a level the change at its own.
    const std::int64_t lag = p.from.role == Role::Difference ? 1 : 0;
    for (std::int64_t i = 1; i + lag < levels; ++i)
      paths->push_back({Path::kRegression, p.to, p.from, i + lag, i, 0, free});
  } else if (p.kind == ParameterKind::Mean) {
    paths->push_back({Path::kMean, p.to, p.to, 0, 0, 0, free});
  } else if (is_factor(p.to.role)) {
    paths->push_back({Path::kCovariance, p.to, p.from, 0, 0, 0, free});
  } else {
    for (std::int64_t i = 1; i <= n; ++i)
      if (occasion == 0 || occasion == i)
        paths->push_back({Path::kCovariance, p.to, p.from, i, i, 0, free});
  }
}

}  // namespace

Structure::Structure(const Model& m, std::int64_t n, bool with_covariates) : table(parameters(m)) {
  auto add = [&](std::size_t row, std::int64_t occasion) {
    rows.push_back(row);
    occasions.push_back(occasion);
  };
  for (std::size_t r = 0; r < table.size(); ++r) {
    // The covariates are taken as given: their effects are found from the covariances of the
    // measured variables with them whenever the initial levels and slopes are found at all.
    if (table[r].from.role == Role::Covariate && !with_covariates) continue;
    if (!table[r].each_occasion) add(r, 0);
    for (std::int64_t i = 1; table[r].each_occasion && i <= n; ++i) add(r, i);
  }
  const bool bivariate = m.kind == ModelKind::Bivariate;
  measured = (bivariate ? 2 * n : n) * m.indicators;
  levels = level_count(m, n);
  for (Variable v : {Variable::Y, Variable::X}) {
    if (v == Variable::X && !bivariate) break;
    const bool x = v == Variable::X;
    const Term observed{Role::Observed, v}, level{Role::Level, v}, difference{Role::Difference, v};
    // The first indicator's loading is 1; the others' are free parameters.
    for (std::int64_t i = 1; i <= n; ++i)
      paths.push_back(fixed_path(observed, i, level, level_of(m, i)));
    for (std::int64_t k = 2; k <= levels; ++k) paths.push_back(fixed_path(level, k, level, k - 1));
    if (m.differences(x))
      for (std::int64_t k = 1; k < levels; ++k)
        paths.push_back(fixed_path(level, k + 1, difference, k));
    if (m.slope(x))
      for (std::int64_t k = 1; k < levels; ++k)
        paths.push_back(fixed_path(difference, k, {Role::Slope, v}, 0));
    paths.push_back(fixed_path(level, 1, {Role::Initial, v}, 0));
  }
  for (std::size_t k = 0; k < rows.size(); ++k)
    add_free_paths(&paths, m, table[rows[k]], static_cast<int>(k), occasions[k], n, levels);
  // The covariates' means and covariances, as the data have them.
  if (with_covariates) covariates = static_cast<std::int64_t>(m.covariates.size());
  for (std::size_t c = 0; c < static_cast<std::size_t>(covariates); ++c) {
    const Term covariate{Role::Covariate, Variable::Y, c};
    paths.push_back({Path::kMean, covariate, covariate, 0, 0, 0, -1});
    for (std::size_t d = 0; d <= c; ++d)
      paths.push_back(
          {Path::kCovariance, covariate, {Role::Covariate, Variable::Y, d}, 0, 0, 0, -1});
  }
  measured += covariates;
  // Each variable's place: the measured ones first, in order (the first paths name them), then
  // each latent one as a path first names it.
  std::map<std::tuple<Role, Variable, std::size_t, int, std::int64_t>, std::int64_t> index;
  auto at = [&](Term t, std::int64_t i) {
    const auto key = std::make_tuple(t.role, t.variable, t.covariate, t.indicator, i);
    return index.emplace(key, index.size()).first->second;
  };
  for (Role measure : {Role::Observed, Role::Covariate})
    for (const Path& p : paths)
      if (p.to.role == measure) at(p.to, p.to_occasion);
  for (Path& p : paths) {
    p.to_index = at(p.to, p.to_occasion);
    p.from_index = at(p.from, p.from_occasion);
  }
  variables = static_cast<std::int64_t>(index.size());
  order = causal_order(paths, variables);
}

std::vector<std::int64_t> causal_order(const std::vector<Path>& paths, std::int64_t variables) {
  const auto count = static_cast<std::size_t>(variables);
  std::vector<std::vector<std::int64_t>> effects(count);
  std::vector<int> causes(count, 0);
  std::set<std::pair<std::int64_t, std::int64_t>> seen;
  for (const Path& p : paths) {
    if (p.kind != Path::kRegression || !seen.insert({p.to_index, p.from_index}).second) continue;
    effects[static_cast<std::size_t>(p.from_index)].push_back(p.to_index);
    ++causes[static_cast<std::size_t>(p.to_index)];
  }
  std::vector<std::int64_t> order;
  for (std::size_t v = 0; v < count; ++v)
    if (causes[v] == 0) order.push_back(static_cast<std::int64_t>(v));
  for (std::size_t at = 0; at < order.size(); ++at)
    for (std::int64_t effect : effects[static_cast<std::size_t>(order[at])])
      if (--causes[static_cast<std::size_t>(effect)] == 0) order.push_back(effect);
  if (order.size() != count) order.clear();
  return order;
}

std::vector<double> implied_matrices(const Structure& s, const std::vector<double>& values) {
  return measured_moments(model_matrices(s, values), s.measured);
}

std::vector<std::string> measured_names(const Model& m, const Structure& s) {
  std::vector<std::string> names(static_cast<std::size_t>(s.measured));
  for (const Path& p : s.paths)
    for (const auto& [t, i, at] : {std::tuple{p.to, p.to_occasion, p.to_index},
                                   std::tuple{p.from, p.from_occasion, p.from_index}})
      if (t.role == Role::Observed || t.role == Role::Covariate)
        names[static_cast<std::size_t>(at)] =
            term_name(m, t, i) + (t.role == Role::Observed ? indicator_letter(m, t.indicator) : "");
  return names;
}

ModelMatrices model_matrices(const Structure& s, const std::vector<double>& values) {
  const auto count = static_cast<Eigen::Index>(s.variables);
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(count, count), sym = a;
  Eigen::VectorXd mean = Eigen::VectorXd::Zero(count);
  for (const Path& p : s.paths) {
    const double value = p.free < 0 ? p.fixed : values[static_cast<std::size_t>(p.free)];
    const Eigen::Index to = p.to_index, from = p.from_index;
    if (p.kind == Path::kRegression) {
      a(to, from) = value;
    } else if (p.kind == Path::kCovariance) {
      sym(to, from) = sym(from, to) = value;
    } else {
      mean(to) = value;
    }
  }
  ModelMatrices m;
  if (s.order.empty()) {
    m.total = (Eigen::MatrixXd::Identity(count, count) - a).partialPivLu().inverse();
    m.covariance = m.total * sym * m.total.transpose();
    m.mean = m.total * mean;
    return m;
  }
  // With the variables in causal order, x = A x + e is worked out a variable at a time from its
  // causes, which are few: B = I + A B row by row, the covariances of each variable with all
  // from its causes' and from its own e's with all (B S), the means likewise. A model has a few
  // paths a variable, so this costs paths times variables where dense products of the whole
  // matrices cost their cube, and it is what makes hundreds of fits quick in the page, whose
  // WebAssembly has no vector arithmetic for Eigen's products.
  std::vector<std::vector<Eigen::Index>> causes(static_cast<std::size_t>(count));
  for (Eigen::Index to = 0; to < count; ++to)
    for (Eigen::Index from = 0; from < count; ++from)
      if (a(to, from) != 0) causes[static_cast<std::size_t>(to)].push_back(from);
  using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  RowMajor total = RowMajor::Identity(count, count);
  for (std::int64_t v : s.order)
    for (Eigen::Index u : causes[static_cast<std::size_t>(v)])
      total.row(v) += a(v, u) * total.row(u);
  // B S, column by column from S's few entries: each variable's covariances with the e's.
  Eigen::MatrixXd with_e = Eigen::MatrixXd::Zero(count, count);
  for (Eigen::Index t = 0; t < count; ++t)
    for (Eigen::Index v = 0; v < count; ++v)
      if (sym(t, v) != 0) with_e.col(v) += sym(t, v) * total.col(t);
  RowMajor covariance(count, count);
  m.mean = mean;
  for (std::int64_t v : s.order) {
    covariance.row(v) = with_e.col(v).transpose();
    for (Eigen::Index u : causes[static_cast<std::size_t>(v)]) {
      covariance.row(v) += a(v, u) * covariance.row(u);
      m.mean(v) += a(v, u) * m.mean(u);
    }
  }
  m.total = total;
  m.covariance = covariance;
  return m;
}

std::vector<double> measured_moments(const ModelMatrices& m, std::int64_t measured) {
  const auto k = static_cast<Eigen::Index>(measured);
  std::vector<double> out(m.mean.data(), m.mean.data() + k);
  // The lower triangle, mirrored: the matrix is symmetric but for rounding.
  for (Eigen::Index i = 0; i < k; ++i)
    for (Eigen::Index j = 0; j < k; ++j)
      out.push_back(m.covariance(std::max(i, j), std::min(i, j)));
  return out;
}

std::vector<double> implied_moments(const Structure& s, const std::vector<double>& values) {
  const ModelMatrices m = model_matrices(s, values);
  const Eigen::Index k = static_cast<Eigen::Index>(s.measured);
  std::vector<double> moments(m.mean.data(), m.mean.data() + k);
  for (Eigen::Index j = 0; j < k; ++j)
    for (Eigen::Index i = j; i < k; ++i) moments.push_back(m.covariance(i, j));
  return moments;
}

std::vector<double> typical_values(const Structure& s) {
  std::uint32_t state = 20261213;
  auto uniform = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  std::vector<double> values;
  for (std::size_t r : s.rows) {
    const Parameter& p = s.table[r];
    const double u = uniform();
    switch (p.kind) {
      case ParameterKind::Mean:
        values.push_back(2 + u);
        break;
      case ParameterKind::Variance:
        values.push_back(1 + 0.5 * u);
        break;
      case ParameterKind::Covariance:
        values.push_back(0.1 + 0.2 * u);
        break;
      case ParameterKind::Loading:
        values.push_back(0.8 + 0.4 * u);
        break;
      default:
        values.push_back(p.labelled == Labelled::BetaY || p.labelled == Labelled::BetaX
                             ? -0.1 - 0.2 * u
                             : 0.05 + 0.1 * u);
        break;
    }
  }
  return values;
}

bool identified(const Model& model, std::int64_t occasions) {
  const Structure s(model, occasions);
  const std::vector<double> values = typical_values(s);
  const auto free = static_cast<Eigen::Index>(values.size());
  const auto moments = static_cast<Eigen::Index>(s.measured + s.measured * (s.measured + 1) / 2);
  if (free > moments) return false;
  // Central differences: their error is far below the threshold a missing direction falls under.
  const std::vector<std::vector<double>> slopes =
      central_differences([&](const std::vector<double>& at) { return implied_moments(s, at); },
                          values, std::vector<double>(values.size(), 1e-5));
  Eigen::MatrixXd jacobian(moments, free);
  for (Eigen::Index i = 0; i < moments; ++i)
    for (Eigen::Index k = 0; k < free; ++k)
      jacobian(i, k) = slopes[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(jacobian);
  qr.setThreshold(1e-7);
  return qr.rank() == free;
}

std::vector<std::complex<double>> eigenvalues(const std::vector<double>& rows, std::size_t size) {
  const auto n = static_cast<Eigen::Index>(size);
  Eigen::MatrixXd m(n, n);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < n; ++j) m(i, j) = rows[static_cast<std::size_t>(i * n + j)];
  const Eigen::VectorXcd values = Eigen::EigenSolver<Eigen::MatrixXd>(m, false).eigenvalues();
  return {values.data(), values.data() + n};
}

}  // namespace ldsgen
