#include "nesting.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "fit_measures.h"

namespace ldsgen {

namespace {

// A variable of the model at an occasion, as both models name it.
using Variable = std::tuple<int, int, std::size_t, int, std::int64_t>;
// A path by its group, kind and the variables it joins (a covariance's in one order).
using PathKey = std::tuple<std::size_t, int, Variable, Variable>;

Variable variable(const Term& t, std::int64_t occasion) {
  return {static_cast<int>(t.role), static_cast<int>(t.variable), t.covariate, t.indicator,
          occasion};
}

// A path's value: the model's free value it is, or (free -1) the value it is fixed at.
struct Value {
  int free = -1;
  double fixed = 0;
};

struct Paths {
  std::map<PathKey, Value> values;
  std::set<Variable> variables;
};

Paths paths_of(const FitProblem& problem) {
  Paths out;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    for (const Path& p : problem.groups[g].paths) {
      Variable to = variable(p.to, p.to_occasion), from = variable(p.from, p.from_occasion);
      out.variables.insert(to);
      if (p.kind == Path::kMean) {
        from = to;
      } else {
        out.variables.insert(from);
      }
      if (p.kind == Path::kCovariance && from < to) std::swap(to, from);
      Value v;
      if (p.free >= 0) {
        v.free = static_cast<int>(problem.place[g][static_cast<std::size_t>(p.free)]);
      } else {
        v.fixed = p.fixed;
      }
      out.values[{g, static_cast<int>(p.kind), to, from}] = v;
    }
  }
  return out;
}

}  // namespace

bool nested(const FitProblem& restricted, const FitProblem& general) {
  if (restricted.group.size() >= general.group.size() ||
      restricted.groups.size() != general.groups.size())
    return false;
  const Paths r = paths_of(restricted), g = paths_of(general);
  // What each of the general model's free values is in the restricted one: one of its free
  // values, or a fixed value; the same everywhere it stands.
  std::vector<std::optional<Value>> image(general.group.size());
  auto matches = [&](const Value& in_general, const Value& in_restricted) {
    if (in_general.free < 0)
      return in_restricted.free < 0 && in_restricted.fixed == in_general.fixed;
    std::optional<Value>& is = image[static_cast<std::size_t>(in_general.free)];
    if (!is) is = in_restricted;
    return is->free == in_restricted.free &&
           (in_restricted.free >= 0 || is->fixed == in_restricted.fixed);
  };
  for (const auto& [key, value] : g.values) {
    const auto in_r = r.values.find(key);
    if (in_r != r.values.end()) {
      if (!matches(value, in_r->second)) return false;
      continue;
    }
    const bool joins_nothing = std::get<1>(key) == Path::kRegression && value.free < 0 &&
                               r.variables.count(std::get<3>(key)) == 0;
    if (!joins_nothing && !matches(value, Value{})) return false;
  }
  return std::all_of(r.values.begin(), r.values.end(), [&](const auto& path) {
    return g.values.count(path.first) != 0 || (path.second.free < 0 && path.second.fixed == 0);
  });
}

DifferenceTest likelihood_ratio(double chisq0, double df0, double chisq1, double df1) {
  DifferenceTest t;
  t.chisq = chisq0 - chisq1;
  t.df = df0 - df1;
  t.pvalue = 1 - chi_square_cdf(t.chisq, t.df);
  return t;
}

DifferenceTest scaled_difference(double chisq0, double df0, double scaling0, double chisq1,
                                 double df1, double scaling1) {
  if (df1 == 0) scaling1 = 1;
  DifferenceTest t;
  t.df = df0 - df1;
  t.scaling = (df0 * scaling0 - df1 * scaling1) / t.df;
  if (t.scaling < 0) {
    t.negative = true;
    t.scaling = NAN;
    return t;
  }
  t.chisq = (chisq0 - chisq1) / t.scaling;
  t.pvalue = 1 - chi_square_cdf(t.chisq, t.df);
  return t;
}

std::vector<double> weights(const std::vector<double>& criteria) {
  double least = INFINITY, sum = 0;
  for (double c : criteria)
    if (std::isfinite(c)) least = std::min(least, c);
  std::vector<double> w(criteria.size(), NAN);
  for (std::size_t k = 0; k < criteria.size(); ++k)
    if (std::isfinite(criteria[k])) sum += w[k] = std::exp(-(criteria[k] - least) / 2);
  for (double& v : w) v /= sum;
  return w;
}

}  // namespace ldsgen
