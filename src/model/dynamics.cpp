#include "dynamics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "moments.h"
#include "numbers.h"
#include "parameters.h"

namespace ldsgen {

namespace {

// The factors' coefficients in one level: the level is their sum, so its mean and variance
// follow from theirs.
using Coefficients = std::array<double, 4>;

double mean_of(const Coefficients& a, const Estimates& e) {
  double sum = 0;
  for (std::size_t f = 0; f < 4; ++f)
    if (a[f] != 0) sum += a[f] * e.mean[f].value_or(0);
  return sum;
}

// The implied standard deviation, if every covariance it takes is known; NaN where the implied
// variance is negative, which estimates that are not positive definite can give.
std::optional<double> sd_of(const Coefficients& a, const Estimates& e) {
  double sum = 0;
  for (std::size_t f = 0; f < 4; ++f) {
    for (std::size_t g = 0; g < 4; ++g) {
      if (a[f] == 0 || a[g] == 0) continue;
      if (!e.cov[f][g]) return std::nullopt;
      sum += a[f] * a[g] * *e.cov[f][g];
    }
  }
  return sum < 0 ? std::nan("") : std::sqrt(sum);
}

// A proportional change or coupling of variable v at occasion i: the occasion's own where they
// differ, the last one past them.
double at_occasion(const std::array<std::optional<double>, 2>& value,
                   const std::array<std::vector<double>, 2>& by_occasion, int v, std::int64_t i) {
  const std::vector<double>& own = by_occasion[static_cast<std::size_t>(v)];
  if (own.empty()) return value[static_cast<std::size_t>(v)].value_or(0);
  return own[static_cast<std::size_t>(
      std::min<std::int64_t>(i, static_cast<std::int64_t>(own.size())) - 1)];
}

// The last occasion's, which hold from then on: what the words on the equilibrium describe.
double last(const std::array<std::optional<double>, 2>& value,
            const std::array<std::vector<double>, 2>& by_occasion, int v) {
  return at_occasion(value, by_occasion, v, std::numeric_limits<std::int64_t>::max());
}

}  // namespace

std::string dynamics_count_problem(std::int64_t occasions) {
  if (occasions <= kMostDynamicsOccasions) return "";
  return "the expected levels are worked out for at most " +
         std::to_string(kMostDynamicsOccasions) + " occasions, not " + std::to_string(occasions);
}

Trajectory trajectory(const Model& m, const Estimates& e, std::int64_t occasions) {
  const bool bivariate = m.kind == ModelKind::Bivariate;
  const int variables = bivariate ? 2 : 1;
  // level t+1 = level t + change t, where change t = slope + beta * level t + coupling * the
  // other level t + change coupling * the other's change t-1
  Coefficients a[2] = {{1, 0, 0, 0}, {0, 0, 1, 0}}, change[2] = {};
  double beta[2], coupling[2], change_coupling[2];
  Trajectory t;
  bool bands[2] = {true, true};
  for (std::int64_t i = 1; i <= occasions; ++i) {
    for (int v = 0; v < variables; ++v) {
      const auto k = static_cast<std::size_t>(v);
      t.mean[k].push_back(mean_of(a[v], e));
      const std::optional<double> sd = bands[v] ? sd_of(a[v], e) : std::nullopt;
      bands[v] = sd.has_value();
      if (sd) t.sd[k].push_back(*sd);
    }
    for (int v = 0; v < 2; ++v) {
      beta[v] = m.proportional(v == 1) ? at_occasion(e.beta, e.beta_by_occasion, v, i) : 0;
      coupling[v] =
          m.coupled_into(v == 1) ? at_occasion(e.coupling, e.coupling_by_occasion, v, i) : 0;
      // The first change has none before it.
      change_coupling[v] =
          m.change_coupled_into(v == 1) && i > 1
              ? at_occasion(e.change_coupling, e.change_coupling_by_occasion, v, i - 1)
              : 0;
    }
    Coefficients next[2];
    for (int v = 0; v < variables; ++v) {
      for (std::size_t f = 0; f < 4; ++f)
        next[v][f] =
            beta[v] * a[v][f] + coupling[v] * a[1 - v][f] + change_coupling[v] * change[1 - v][f];
      if (m.slope(v == 1)) next[v][v == 1 ? kSx : kSy] += 1;
    }
    for (int v = 0; v < variables; ++v) {
      change[v] = next[v];
      for (std::size_t f = 0; f < 4; ++f) a[v][f] += next[v][f];
    }
  }
  for (int v = 0; v < 2; ++v)
    if (!bands[v]) t.sd[static_cast<std::size_t>(v)].clear();
  return t;
}

namespace {

// A number for reading in a sentence: at most 3 significant digits.
std::string short_number(double v) {
  if (v == 0) return "0";  // never -0
  if (!std::isfinite(v)) return significant(v);
  const double scale = power_of_ten(decimal_exponent(std::fabs(v)) - 2);
  return significant(std::round(v / scale) * scale);
}

std::string approach(double r, const char* settle, const char* away) {
  std::string words = std::fabs(r) < 1 ? settle : std::fabs(r) > 1 ? away : "";
  if (std::fabs(r) == 1)
    return "oscillates around it with the same size, neither settling nor "
           "moving away";
  return words + (r < 0 ? ", oscillating" : " steadily");
}

}  // namespace

// Two variables' expected change from the last occasion's values: B times the levels plus the
// slopes' means, B = [[by, gy], [gx, bx]].
System system_of(const Model& m, const Estimates& e) {
  return {
      m.proportional(false) ? last(e.beta, e.beta_by_occasion, 0) : 0,
      m.proportional(true) ? last(e.beta, e.beta_by_occasion, 1) : 0,
      m.coupled_into(false) ? last(e.coupling, e.coupling_by_occasion, 0) : 0,
      m.coupled_into(true) ? last(e.coupling, e.coupling_by_occasion, 1) : 0,
      m.slope(false) ? e.mean[kSy].value_or(0) : 0,
      m.slope(true) ? e.mean[kSx].value_or(0) : 0,
      m.change_coupled_into(false) ? last(e.change_coupling, e.change_coupling_by_occasion, 0) : 0,
      m.change_coupled_into(true) ? last(e.change_coupling, e.change_coupling_by_occasion, 1) : 0};
}

namespace {

// With the changes coupled, the state is the levels and the changes before them:
// [l(t+1); d(t)] = [[I + B, C], [B, C]] [l(t); d(t-1)] plus the slopes, C the change couplings.
// Its eigenvalues say whether and how the levels settle.
// The largest size of the transition's eigenvalues, and whether it turns or flips the levels.
std::pair<double, bool> transition_size(const System& b) {
  const std::vector<double> transition = {1 + b.by, b.gy,     0,    b.cy,  //
                                          b.gx,     1 + b.bx, b.cx, 0,     //
                                          b.by,     b.gy,     0,    b.cy,  //
                                          b.gx,     b.bx,     b.cx, 0};
  double size = 0;
  bool oscillating = false;
  for (const std::complex<double>& l : eigenvalues(transition, 4)) {
    size = std::max(size, std::abs(l));
    oscillating = oscillating || std::fabs(l.imag()) > 1e-12 || l.real() < 0;
  }
  return {size, oscillating};
}

// Whether a number's 95% interval, where it has a standard error, holds a boundary: the data
// can't tell on which side of it the number is.
bool untold(double value, const std::optional<double>& se, double boundary) {
  return se && std::fabs(value - boundary) <= 1.959963984540054 * *se;
}

std::string changes_coupled_regime(const System& b, const std::string& at,
                                   const std::optional<double>& se) {
  const auto [size, oscillating] = transition_size(b);
  const std::string how = oscillating ? ", oscillating." : " steadily.";
  std::string words =
      "With the changes coupled, the transition from one occasion to the next, of the levels and "
      "the changes before them, has eigenvalues of size at most " +
      short_number(size) + (se ? " (SE " + short_number(*se) + ")" : "") + ": the levels ";
  if (b.det() == 0) return words + "have no single equilibrium.";
  if (untold(size, se, 1))
    return words + "may settle towards the equilibrium" + at +
           " or move away from it: the data cannot tell.";
  words += size < 1   ? "settle towards the equilibrium" + at + how
           : size > 1 ? "move away from the equilibrium" + at + how
                      : "neither settle nor move away from the equilibrium" + at + ".";
  return words;
}

}  // namespace

namespace {

// A standard error beside what it is of, where the values carry one.
std::string se_of(const std::optional<double>& se) {
  return se ? ", SE " + short_number(*se) : "";
}

}  // namespace

Settling settling(const Model& m, const Estimates& e) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  Settling s{{none, none}, {none, none}};
  const double slope_y = m.slope(false) ? e.mean[kSy].value_or(0) : 0;
  if (m.kind == ModelKind::Univariate) {
    const double beta = m.proportional(false) ? last(e.beta, e.beta_by_occasion, 0) : 0;
    if (beta != 0) s.equilibrium[0] = -slope_y / beta;
    s.eigenvalue[0] = beta;
    return s;
  }
  const System b = system_of(m, e);
  if (b.det() != 0) s.equilibrium = {b.ey(), b.ex()};
  if (m.change_coupled_into(false) || m.change_coupled_into(true)) {
    s.eigenvalue[0] = transition_size(b).first;
    s.transition = true;
    return s;
  }
  const double trace = b.by + b.bx, disc = trace * trace / 4 - b.det();
  s.complex = disc < 0;
  s.eigenvalue =
      s.complex ? std::array<double, 2>{trace / 2, std::sqrt(-disc)}
                : std::array<double, 2>{trace / 2 + std::sqrt(disc), trace / 2 - std::sqrt(disc)};
  return s;
}

std::string regime(const Model& m, const Estimates& e) {
  const std::string& y = m.y_name;
  const double slope_y = m.slope(false) ? e.mean[kSy].value_or(0) : 0;
  const Settling s = settling(m, e);
  if (m.kind == ModelKind::Univariate) {
    const double beta = s.eigenvalue[0];
    if (beta == 0) {
      if (slope_y == 0) return "The expected level of " + y + " stays at its initial level.";
      return "The expected level of " + y + " changes by " + short_number(slope_y) +
             " each occasion: a straight line.";
    }
    return "The expected level of " + y + " has its equilibrium at " +
           short_number(s.equilibrium[0]) + se_of(e.equilibrium_se[0]) +
           (m.slope(false) ? " (minus the slope's mean over the proportional change)"
                           : " (with proportional change alone, the level where it is 0)") +
           (untold(beta, e.eigenvalue_se[0], 0) || untold(beta, e.eigenvalue_se[0], -2)
                ? ": the data cannot tell whether it moves towards it or away from it (the "
                  "proportional change's 95% interval holds " +
                      std::string(untold(beta, e.eigenvalue_se[0], 0) ? "0" : "-2") + ")."
                : " and " + approach(1 + beta, "moves towards it", "moves away from it") + ".");
  }
  // Two variables: the expected change is B times the levels plus the slopes' means, so the
  // levels at t+1 are I + B times those at t plus the slopes' means.
  const System b = system_of(m, e);
  const double det = b.det();
  std::string words = "The change matrix B has ";
  std::string at;
  if (det != 0)
    at = " (" + y + " " + short_number(s.equilibrium[0]) + se_of(e.equilibrium_se[0]) +
         (e.equilibrium_se[0] ? "; " : ", ") + m.x_name + " " + short_number(s.equilibrium[1]) +
         se_of(e.equilibrium_se[1]) + ")";
  if (m.change_coupled_into(false) || m.change_coupled_into(true))
    return changes_coupled_regime(b, at, e.eigenvalue_se[0]);
  const std::string transition =
      ", and the transition matrix I + B, from one occasion to the next, ";
  if (s.complex) {
    const double re = s.eigenvalue[0], im = s.eigenvalue[1];
    const double modulus = std::sqrt((1 + re) * (1 + re) + im * im);
    words += "complex eigenvalues " + short_number(re) + " \u00b1 " + short_number(im) + "i" +
             (e.eigenvalue_se[0] ? " (SE " + short_number(*e.eigenvalue_se[0]) + " and " +
                                       short_number(e.eigenvalue_se[1].value_or(0)) + ")"
                                 : "") +
             transition + "has complex eigenvalues of size " + short_number(modulus) +
             ": the levels spiral ";
    if (untold(re, e.eigenvalue_se[0], 0))
      return words + "around the equilibrium" + at +
             ", and the data cannot tell whether towards it or away from it (the real part's "
             "95% interval holds 0).";
    words += modulus < 1   ? "towards the equilibrium" + at + ", oscillating as they settle."
             : modulus > 1 ? "away from the equilibrium" + at + ", oscillating ever more."
                           : "around the equilibrium" + at + " without settling.";
    return words;
  }
  const double m1 = s.eigenvalue[0], m2 = s.eigenvalue[1];
  const double l1 = 1 + m1, l2 = 1 + m2;
  auto paren = [](const std::optional<double>& se) {
    return se ? " (SE " + short_number(*se) + ")" : "";
  };
  words += "eigenvalues " + short_number(m1) + paren(e.eigenvalue_se[0]) + " and " +
           short_number(m2) + paren(e.eigenvalue_se[1]) + transition + "has " + short_number(l1) +
           " and " + short_number(l2) + ": ";
  const bool in1 = std::fabs(l1) < 1, in2 = std::fabs(l2) < 1;
  const bool out1 = std::fabs(l1) > 1, out2 = std::fabs(l2) > 1;
  const bool flips = l1 < 0 || l2 < 0;
  if (det != 0 && (untold(m1, e.eigenvalue_se[0], 0) || untold(m2, e.eigenvalue_se[1], 0))) {
    words += "the data cannot tell whether the levels settle towards the equilibrium" + at +
             " or move away from it (an eigenvalue's 95% interval holds 0).";
  } else if (det == 0) {
    // One eigenvalue of B is 0: the other says what happens along its own direction.
    const double other = 1 + (m1 == 0 ? m2 : m1);
    const char* osc = other < 0 ? ", oscillating" : "";
    words +=
        "there is no single equilibrium; along one direction the levels keep the change "
        "they have, and along the other they ";
    words += std::fabs(other) < 1   ? std::string("settle") + osc + "."
             : std::fabs(other) > 1 ? std::string("grow without bound") + osc + "."
                                    : std::string("keep it too.");
  } else if (in1 && in2) {
    words += "the levels settle towards the equilibrium" + at +
             (flips ? ", oscillating." : " steadily.");
  } else if (out1 && out2) {
    words += "the levels move away from the equilibrium" + at +
             (flips ? ", oscillating." : " steadily.");
  } else if ((in1 && out2) || (out1 && in2)) {
    words += "a saddle: the levels approach the equilibrium" + at +
             " along one direction and move away from it along the other.";
  } else {
    words += "along one direction the levels neither settle nor move away from the equilibrium" +
             at + ".";
  }
  return words;
}

std::string covariance_warning(const Model& m, const Estimates& e) {
  // Positive definite when every pivot of its Cholesky factorization is positive.
  std::vector<std::size_t> present;
  std::vector<Term> factors;
  for (const Parameter& p : parameters(m)) {
    if (p.kind != ParameterKind::Variance || p.label != 0) continue;
    present.push_back(factor_index(p.to));
    factors.push_back(p.to);
  }
  const std::size_t n = present.size();
  std::vector<double> a(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const std::optional<double>& c = e.cov[present[i]][present[j]];
      if (!c) return "";
      a[i * n + j] = *c;
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t p = 0; p < k; ++p) a[k * n + k] -= a[k * n + p] * a[k * n + p];
    if (!(a[k * n + k] > 0)) {
      return "the estimated covariance matrix of the initial levels and slopes is not positive "
             "definite (" +
             term_words(m, factors[k]) +
             " has no variance of its own left): the bands are left out where an implied "
             "variance is negative";
    }
    a[k * n + k] = std::sqrt(a[k * n + k]);
    for (std::size_t i = k + 1; i < n; ++i) {
      for (std::size_t p = 0; p < k; ++p) a[i * n + k] -= a[i * n + p] * a[k * n + p];
      a[i * n + k] /= a[k * n + k];
    }
  }
  return "";
}

namespace {

// A cell of the table: empty for a value past what a number holds, as for one not known.
std::string cell(double value) {
  return std::isfinite(value) ? significant(value) : "";
}

}  // namespace

std::string trajectory_csv(const Model& m, const Trajectory& t) {
  return trajectory_csv(m, {{"", &t}});
}

std::string trajectory_csv(const Model& m, const std::vector<GroupTrajectory>& groups) {
  const bool bivariate = m.kind == ModelKind::Bivariate;
  std::string csv = "occasion";
  for (const GroupTrajectory& g : groups) {
    for (const std::string& stem : bivariate ? std::vector<std::string>{m.y_name, m.x_name}
                                             : std::vector<std::string>{m.y_name}) {
      const std::string name = g.name.empty() ? stem : stem + "_" + g.name;
      csv += "," + name + "," + name + "_lower," + name + "_upper";
    }
  }
  csv += "\n";
  for (std::size_t i = 0; i < groups.front().t->mean[0].size(); ++i) {
    csv += std::to_string(i + 1);
    for (const GroupTrajectory& g : groups) {
      const Trajectory& t = *g.t;
      for (std::size_t v = 0; v < (bivariate ? 2u : 1u); ++v) {
        const double mean = t.mean[v][i];
        csv += "," + cell(mean);
        if (t.sd[v].empty() || std::isnan(t.sd[v][i])) {
          csv += ",,";
        } else {
          csv += "," + cell(mean - t.sd[v][i]) + "," + cell(mean + t.sd[v][i]);
        }
      }
    }
    csv += "\n";
  }
  return csv;
}

}  // namespace ldsgen
