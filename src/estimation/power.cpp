/*
 * Turns a model and the population values it is given into what planning a study needs.
 * design_shares expands a missing-data design into pattern shares, and population_data gives each
 * pattern's cases exactly the population's moments. The two noncentrality functions fit those data
 * at kReferenceCases cases and divide the test statistics by the case count, and the chi-square
 * helpers turn that per-case noncentrality into power or a smallest number of cases. For
 * simulation, drawn_data draws normal cases from a RandomStream, and replicate fits each draw
 * twice: freely and restricted, through held_maximum and HeldObjective or through a restricted
 * model.
 */
#include "power.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "fit.h"
#include "fit_checks.h"
#include "fit_measures.h"
#include "inference.h"
#include "log_likelihood.h"
#include "search.h"

namespace ldsgen {

namespace {

// The cases the population's data are made of: the noncentrality a case is the same at any
// number, and at this one each pattern's share of them is a whole number of cases within a
// millionth.
constexpr double kReferenceCases = 1e6;

// The most patterns a design keeps: values missing at random give a number of patterns that
// doubles with each variable, most too rare to weigh, and each costs every evaluation of the fit.
// The rarest are left out until this many remain.
constexpr std::size_t kMostPatterns = 2000;

// Of each measured variable, its occasion (from 1).
std::vector<std::int64_t> occasions_of(const Structure& s) {
  // A variable that no path to an Observed node reaches keeps 0, so design_shares counts it as
  // present at every dropout stage. Where several paths end at one variable, the last one's
  // occasion wins.
  std::vector<std::int64_t> of(static_cast<std::size_t>(s.measured), 0);
  for (const Path& p : s.paths)
    if (p.to.role == Role::Observed) of[static_cast<std::size_t>(p.to_index)] = p.to_occasion;
  return of;
}

// Adds the patterns in which each of the variables from `at` on that a case still has is missing
// with probability `rate`.
void add_missing(const std::vector<bool>& there, std::size_t at, double rate, double share,
                 double rarest, std::vector<bool>* has, PatternShares* out) {
  // Pruning: a branch whose share is below `rarest` is dropped whole. Recursion also stops once
  // `out` holds more than kMostPatterns entries, which makes design_shares retry with a larger
  // cutoff.
  if (share < rarest || out->size() > kMostPatterns) return;
  if (at == there.size()) {
    // A leaf stores its pattern unless no variable is present, since design_shares counts those
    // cases in `empty`. The same pattern reached from different dropout stages accumulates through
    // +=.
    if (std::find(has->begin(), has->end(), true) != has->end()) (*out)[*has] += share;
    return;
  }
  (*has)[at] = there[at];
  // First branch: the value is kept. A variable the case is already absent for copies false and
  // leaves the share unchanged; a present one multiplies the share by 1 - rate.
  add_missing(there, at + 1, rate, there[at] ? share * (1 - rate) : share, rarest, has, out);
  // Example: two present variables, rate 0.1, share 1 give {1,1} 0.81, {1,0} 0.09 and {0,1} 0.09;
  // the 0.01 of {0,0} is not stored.
  if (!there[at] || rate <= 0) return;
  (*has)[at] = false;
  add_missing(there, at + 1, rate, share * rate, rarest, has, out);
}

// The objective with some of its coordinates held where they are.
class HeldObjective : public Objective {
 public:
  // `at` is the whole point and `held` is parallel to it. value and gradient take only the free
  // coordinates, in their order.
  HeldObjective(const Objective& whole, std::vector<double> at, std::vector<bool> held)
      : whole_(whole), at_(std::move(at)), held_(std::move(held)) {}
  double value(const std::vector<double>& x) const override { return whole_.value(full(x)); }
  std::vector<double> gradient(const std::vector<double>& x) const override {
    // The whole objective's gradient at the full point, with the held coordinates dropped, so the
    // search moves only the free ones.
    const std::vector<double> g = whole_.gradient(full(x));
    std::vector<double> out;
    for (std::size_t k = 0; k < g.size(); ++k)
      if (!held_[k]) out.push_back(g[k]);
    return out;
  }
  // `x` must have one entry for each false in held_; held entries keep at_'s values.
  std::vector<double> full(const std::vector<double>& x) const {
    std::vector<double> out = at_;
    std::size_t next = 0;
    for (std::size_t k = 0; k < out.size(); ++k)
      if (!held_[k]) out[k] = x[next++];
    return out;
  }
  // The free coordinates of at_, used as the search's starting point.
  std::vector<double> free() const {
    std::vector<double> out;
    for (std::size_t k = 0; k < at_.size(); ++k)
      if (!held_[k]) out.push_back(at_[k]);
    return out;
  }

 private:
  // Kept by reference, so the objective passed in must outlive this object.
  const Objective& whole_;
  std::vector<double> at_;
  std::vector<bool> held_;
};

// Counts the free values of the problem; against_noncentrality takes the difference of two counts
// as degrees of freedom.
double free_count(const FitProblem& problem) {
  return static_cast<double>(problem.group.size());
}

// The maximum of the log-likelihood with the `held` values at those of `start` (raw values);
// NaN where the search does not converge, why in `stopped`.
double held_maximum(const FitProblem& problem, const std::vector<double>& start,
                    const std::vector<bool>& held, const SearchOptions& options,
                    std::string* stopped) {
  // The raw start is centred and put in the objective's units; the held coordinates then stay at
  // the point those give.
  const std::vector<double> centred = centred_values(problem, start);
  const FitObjective objective(problem, value_units(problem, centred));
  const HeldObjective restricted(objective, objective.point(centred), held);
  std::vector<double> x = restricted.free();
  const SearchSummary summary = minimize(restricted, &x, options);
  if (!summary.converged()) {
    *stopped = summary.message();
    return NAN;
  }
  // The search minimises a per-case objective, so its minimum is negated and scaled by the cases,
  // and each group's given() term is subtracted.
  double log_likelihood = -summary.final_value * static_cast<double>(problem.cases());
  for (const Patterns& d : problem.data->groups) log_likelihood -= d.given();
  return log_likelihood;
}

}  // namespace

PatternShares design_shares(const Model& model, std::int64_t occasions, const MissingDesign& design,
                            double* left_out) {
  // Patterns taken from a data file are returned as they are, unpruned, with nothing left out.
  if (!design.patterns.empty()) {
    if (left_out) *left_out = 0;
    return design.patterns;
  }
  const Structure s(model, occasions);
  const std::vector<std::int64_t> at = occasions_of(s);
  PatternShares out;
  std::vector<bool> has(at.size());
  double empty = 0;
  // The cutoff starts at 1e-12 and rises tenfold until at most kMostPatterns patterns remain. Each
  // pass rebuilds `out` and `empty` from scratch.
  for (double rarest = 1e-12;; rarest *= 10) {
    out.clear();
    empty = 0;
    // The last occasion a case is there for, and its share: dropping out after each occasion
    // with the dropout's probability, or staying to the end.
    for (std::int64_t last = 1; last <= occasions; ++last) {
      // Example: dropout 0.2 over 3 occasions gives last 1 a share of 0.2, last 2 a share of 0.8 ×
      // 0.2 = 0.16 and last 3 a share of 0.64, summing to 1.
      const double share = std::pow(1 - design.dropout, static_cast<double>(last - 1)) *
                           (last < occasions ? design.dropout : 1.0);
      std::vector<bool> there(at.size());
      // Variables measured after the case's last occasion are absent.
      for (std::size_t v = 0; v < at.size(); ++v) there[v] = at[v] <= last;
      const auto present = std::count(there.begin(), there.end(), true);
      // The chance that every value still present goes missing is rate^present, so a stage with
      // nothing present counts its whole share.
      empty += share * std::pow(design.rate, static_cast<double>(present));
      add_missing(there, 0, design.rate, share, rarest, &has, &out);
    }
    if (out.size() <= kMostPatterns) break;
  }
  // The cases lacking every value are left out as a fit leaves them out; the rare patterns as
  // too rare to weigh, and said.
  double total = 0;
  for (const auto& entry : out) total += entry.second;
  for (auto& entry : out) entry.second /= total;
  // `total` is the share kept before normalising, so what pruning dropped is 1 - total - empty.
  // Example: total 0.97 and empty 0.02 give 0.01. The max keeps rounding from going below 0.
  if (left_out) *left_out = std::max(0.0, 1 - total - empty);
  return out;
}

// Patterns of every group are merged by their has-vector, and counts are divided by the total so
// the shares sum to 1.
PatternShares data_shares(const FitData& data) {
  PatternShares out;
  double total = 0;
  for (const Patterns& group : data.groups)
    for (const auto& [has, count] : group.counts()) {
      out[has] += count;
      total += count;
    }
  for (auto& entry : out) entry.second /= total;
  return out;
}

std::vector<std::size_t> values_named(const Model& model, std::int64_t occasions,
                                      const std::string& name) {
  // Built without data, only to list the free values and their parameter rows.
  const FitProblem shape(model, occasions, nullptr);
  const Structure& s = shape.groups.front();
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < shape.group.size(); ++k)
    if (value_name(model, shape, k) == name) return {k};
  std::string dashed = name;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  // Otherwise the parameter table is searched by the name and then by its dashed form. Every free
  // value on the matched row is returned, several where the row is free at each occasion. A null
  // row matches no address, so the result is empty.
  const Parameter* row = by_name(s.table, name);
  if (row == nullptr) row = by_name(s.table, dashed);
  for (std::size_t k = 0; k < shape.group.size(); ++k)
    if (row == &s.table[s.rows[shape.local[k]]]) out.push_back(k);
  return out;
}

std::vector<double> population_values(const Model& model, std::int64_t occasions,
                                      const std::vector<std::pair<std::string, double>>& given,
                                      std::string* problem, std::vector<std::string>* defaults) {
  const FitProblem shape(model, occasions, nullptr);
  const Structure& s = shape.groups.front();
  std::vector<double> values(shape.group.size());
  std::vector<bool> set(values.size(), false);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const ParameterKind kind = s.table[s.rows[shape.local[k]]].kind;
    // Default: 1 for variances and loadings, 0 for every other kind.
    values[k] = kind == ParameterKind::Variance || kind == ParameterKind::Loading ? 1 : 0;
  }
  for (const auto& [name, value] : given) {
    const std::vector<std::size_t> named = values_named(model, occasions, name);
    // An unknown name stops the whole call with an empty vector, and `problem` lists every value
    // name the model has.
    if (named.empty()) {
      std::string names;
      for (std::size_t k = 0; k < values.size(); ++k)
        names += (k ? ", " : "") + value_name(model, shape, k);
      *problem = "the model has no parameter named '" + name + "': its values are " + names;
      return {};
    }
    for (std::size_t k : named) {
      values[k] = value;
      set[k] = true;
    }
  }
  // Values no given name set are named in `defaults`.
  for (std::size_t k = 0; k < values.size(); ++k)
    if (!set[k]) defaults->push_back(value_name(model, shape, k));
  return values;
}

std::string population_problem(const Model& model, std::int64_t occasions,
                               const std::vector<double>& values) {
  const Structure s(model, occasions);
  const std::vector<double> m = implied_matrices(s, values);
  const auto k = static_cast<Eigen::Index>(s.measured);
  // The implied moments hold the k means first, then the covariances as a column-major k×k block.
  const Eigen::MatrixXd sigma = Eigen::Map<const Eigen::MatrixXd>(m.data() + k, k, k);
  // A successful Cholesky factorisation means positive definite; allFinite also rejects NaN or
  // infinite entries. An empty string means the values are usable.
  if (sigma.llt().info() == Eigen::Success && sigma.allFinite()) return "";
  return "the covariances these values imply for the measured variables are not positive "
         "definite: no population has them (give the variances larger values, or the "
         "covariances and effects smaller ones)";
}

std::shared_ptr<const FitData> population_data(const Model& model, std::int64_t occasions,
                                               const std::vector<double>& values,
                                               const PatternShares& shares, double cases) {
  const Structure s(model, occasions);
  const std::vector<double> m = implied_matrices(s, values);
  const auto k = static_cast<std::size_t>(s.measured);
  FitData data;
  data.columns = measured_names(model, s);
  data.groups.assign(1, Patterns(s.measured));
  data.observed.assign(1, std::vector<std::int64_t>(k, 0));
  for (const auto& [has, share] : shares) {
    // Example: a share of 4e-7 at 1e6 cases rounds to 0 and is skipped. A pattern's cases are a
    // whole number of cases.
    const double count = std::round(share * cases);
    if (count == 0) continue;
    std::vector<std::size_t> present;
    for (std::size_t v = 0; v < k; ++v)
      if (has[v]) present.push_back(v);
    std::vector<double> mean, covariance;
    for (std::size_t a : present) {
      mean.push_back(m[a]);
      // The sub-block of present variables, taken pair by pair in their order.
      for (std::size_t b : present) covariance.push_back(m[k + a * k + b]);
      // Counts, for each variable, the cases that have it.
      data.observed[0][a] += static_cast<std::int64_t>(count);
    }
    data.groups[0].add_moments(has, count, mean, covariance);
  }
  return std::make_shared<const FitData>(std::move(data));
}

Noncentrality tested_noncentrality(const Model& model, std::int64_t occasions,
                                   const std::vector<double>& values, const PatternShares& shares,
                                   const std::vector<std::size_t>& tested,
                                   const SearchOptions& options) {
  const FitProblem problem(model, occasions,
                           population_data(model, occasions, values, shares, kReferenceCases));
  // The case count the problem reads back, after rounding, rather than kReferenceCases itself.
  const double cases = static_cast<double>(problem.cases());
  Noncentrality out;
  out.df = static_cast<double>(tested.size());
  // The population's own values fit its data best; held at 0, the rest move to fit them as
  // well as they can.
  const double whole = log_likelihood(problem, centred_values(problem, values));
  std::vector<double> start = values;
  std::vector<bool> held(values.size(), false);
  for (std::size_t k : tested) {
    start[k] = 0;
    held[k] = true;
  }
  std::string stopped;
  const double restricted = held_maximum(problem, start, held, options, &stopped);
  if (stopped.empty())
    out.lrt = std::max(0.0, 2 * (whole - restricted) / cases);
  else
    out.problem = "the model with the tested values at 0 did not converge: " + stopped;
  const Covariance covariance = estimate_covariance(problem, values);
  for (std::size_t k : tested)
    out.wald.push_back(covariance.empty() ? NAN
                                          : values[k] * values[k] / (covariance(k, k) * cases));
  return out;
}

Noncentrality against_noncentrality(const Model& model, std::int64_t occasions,
                                    const std::vector<double>& values, const PatternShares& shares,
                                    const Model& restricted, const SearchOptions& options) {
  const auto data = population_data(model, occasions, values, shares, kReferenceCases);
  // Both problems read the same population data, so their log-likelihoods compare.
  const FitProblem problem(model, occasions, data), variant(restricted, occasions, data);
  const double cases = static_cast<double>(problem.cases());
  Noncentrality out;
  out.df = free_count(problem) - free_count(variant);
  const double whole = log_likelihood(problem, centred_values(problem, values));
  // The restricted model starts from its own starting values, not from the population's.
  const FitResult fitted = fit(variant, starting_values(variant), options);
  if (fitted.converged)
    out.lrt = std::max(0.0, 2 * (whole - fitted.log_likelihood) / cases);
  else
    out.problem = "the restricted model did not converge: " + not_converged(fitted);
  return out;
}

double RandomStream::uniform() {
  // SplitMix64: every seed gives a stream of its own, the same on every platform.
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // z >> 11 keeps 53 bits, and adding 0.5 before dividing by 2^53 keeps the result strictly inside
  // (0, 1), so log(uniform()) in normal() stays finite.
  return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
}

double RandomStream::normal() {
  // Box and Muller's: one of the pair, so that a stream's numbers don't hang on a kept second.
  const double pi = std::acos(-1.0);
  // Each call draws two uniforms, so a stream's position depends only on how many draws came
  // before.
  return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * pi * uniform());
}

std::uint64_t replication_seed(std::uint64_t seed, std::int64_t cases, std::int64_t replication) {
  // Cases and replication index are each scaled by a constant and xored into the study seed; the
  // first draw of that stream, scaled to the 64-bit range, is the seed.
  RandomStream mixed(seed ^ (static_cast<std::uint64_t>(cases) * 0xD1B54A32D192ED03ULL) ^
                     (static_cast<std::uint64_t>(replication) * 0x8CB92BA72F3D8DD7ULL));
  return static_cast<std::uint64_t>(mixed.uniform() * 18446744073709551615.0);
}

std::shared_ptr<const FitData> drawn_data(const Model& model, std::int64_t occasions,
                                          const std::vector<double>& values,
                                          const MissingDesign& design, std::int64_t cases,
                                          RandomStream* random) {
  const Structure s(model, occasions);
  const std::vector<double> m = implied_matrices(s, values);
  const auto k = static_cast<Eigen::Index>(s.measured);
  // The lower Cholesky factor L. y = Lz then has the implied covariances, which must be positive
  // definite, as population_problem checks.
  const Eigen::MatrixXd root =
      Eigen::Map<const Eigen::MatrixXd>(m.data() + k, k, k).llt().matrixL();
  const std::vector<std::int64_t> at = occasions_of(s);
  FitDataReader reader(model, occasions);
  Eigen::VectorXd z(k);
  std::vector<double> row(static_cast<std::size_t>(k));
  for (std::int64_t c = 0; c < cases; ++c) {
    for (Eigen::Index v = 0; v < k; ++v) z(v) = random->normal();
    const Eigen::VectorXd y = root * z;
    // The last occasion the case is there for; or the case's pattern, drawn in the shares.
    std::int64_t last = 1;
    const std::vector<bool>* has = nullptr;
    if (design.patterns.empty()) {
      while (last < occasions && random->uniform() >= design.dropout) ++last;
    } else {
      double u = random->uniform();
      // u is walked down the cumulative shares. If rounding leaves u ≥ 0 past the end, the last
      // pattern is kept.
      for (const auto& [pattern, share] : design.patterns) {
        has = &pattern;
        if ((u -= share) < 0) break;
      }
    }
    for (std::size_t v = 0; v < row.size(); ++v) {
      // Under dropout the rate's uniform is drawn only for variables still present, by
      // short-circuit, so the number of draws per case varies.
      const bool missing = has ? !(*has)[v] : at[v] > last || random->uniform() < design.rate;
      row[v] = missing ? NAN : m[v] + y(static_cast<Eigen::Index>(v));
    }
    reader.add(row);
  }
  // Kept as drawn, not about a centre: a value held at 0 is then at 0 in the population's terms
  // (a mean about a centre is another number).
  auto data = std::make_shared<FitData>(*reader.finish());
  std::vector<double> by(row.size(), 0);
  for (std::size_t v = 0; v < by.size(); ++v) {
    const int of = data->variable_of[v];
    if (of >= 0) by[v] = data->centre[static_cast<std::size_t>(of)];
  }
  for (Patterns& p : data->groups) p = p.moved(by);
  data->centre = {0, 0};
  data->has_centre = {false, false};
  return data;
}

Replication replicate(const Model& model, std::int64_t occasions, const std::vector<double>& values,
                      const std::shared_ptr<const FitData>& data,
                      const std::vector<std::size_t>& tested, const Model* restricted,
                      const SearchOptions& options) {
  Replication out;
  const FitProblem problem(model, occasions, data);
  // Fits from the population's values; a failed fit or missing standard errors leave `converged`
  // false and nothing else set.
  const FitResult fitted = fit(problem, values, options);
  if (!fitted.converged) return out;
  const std::vector<double> se = standard_errors(problem, fitted.values);
  if (se.empty()) return out;
  out.converged = true;
  for (std::size_t k : tested) {
    out.estimate.push_back(fitted.values[k]);
    out.se.push_back(se[k]);
  }
  double maximum = NAN;
  std::string stopped;
  if (restricted) {
    const FitProblem variant(*restricted, occasions, data);
    const FitResult r = fit(variant, starting_values(variant), options);
    if (r.converged) maximum = r.log_likelihood;
  } else {
    // Without a restricted model, the tested values are held at 0 and the rest start from the
    // fitted estimates.
    std::vector<double> start = fitted.values;
    std::vector<bool> held(start.size(), false);
    for (std::size_t k : tested) {
      start[k] = 0;
      held[k] = true;
    }
    maximum = held_maximum(problem, start, held, options, &stopped);
  }
  // held_maximum and the unconverged restricted fit both leave NaN, which marks the restricted fit
  // as failed.
  out.restricted_converged = !std::isnan(maximum);
  if (out.restricted_converged)
    out.chi_square = std::max(0.0, 2 * (fitted.log_likelihood - maximum));
  return out;
}

double chi_square_critical(double df, double alpha) {
  // hi is doubled until its cdf reaches 1 - alpha. Then at most 200 halvings run, until the
  // interval is within 1e-13 of hi. Example: df 1 and alpha 0.05 end near 3.84.
  double lo = 0, hi = std::max(10.0, 4 * df);
  while (chi_square_cdf(hi, df) < 1 - alpha) hi *= 2;
  for (int i = 0; i < 200 && hi - lo > 1e-13 * hi; ++i) {
    const double mid = (lo + hi) / 2;
    (chi_square_cdf(mid, df) < 1 - alpha ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

double chi_square_power(double noncentrality, double df, double alpha) {
  // A NaN noncentrality, from a failed fit, passes through as NaN power.
  if (std::isnan(noncentrality)) return NAN;
  return 1 - chi_square_cdf(chi_square_critical(df, alpha), df, noncentrality);
}

std::int64_t smallest_cases(double per_case, double df, double alpha, double target) {
  // Zero, negative or NaN noncentrality gives 0, since no number of cases reaches the target.
  if (!(per_case > 0)) return 0;
  const double critical = chi_square_critical(df, alpha);
  auto power = [&](double n) { return 1 - chi_square_cdf(critical, df, n * per_case); };
  double lo = 0, hi = 1;
  // Doubles until the target is reached. Past 1e12 cases it gives up with 0.
  while (power(hi) < target) {
    if (hi > 1e12) return 0;
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 0.5) {
    const double mid = (lo + hi) / 2;
    (power(mid) < target ? lo : hi) = mid;
  }
  // After bisection to within half a case, steps up from ceil(lo) to the first whole n that
  // reaches the target. Example: per_case 0.01, df 1, alpha 0.05 and target 0.8 need noncentrality
  // near 7.85, so about 785 cases.
  auto n = static_cast<std::int64_t>(std::ceil(lo));
  while (power(static_cast<double>(n)) < target) ++n;
  return n;
}

}  // namespace ldsgen
