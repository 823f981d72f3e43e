#include "fit_problem.h"

#include <algorithm>
#include <cmath>

#include "numbers.h"

namespace ldsgen {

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

// The data as `model` takes them: where they were kept about a centre the model can't take (read
// for another model), moved back to their own values.
std::shared_ptr<const FitData> as_model_takes(std::shared_ptr<const FitData> data,
                                              const std::array<bool, 2>& shiftable,
                                              const std::vector<int>& variable_of) {
  if ((!data->has_centre[0] || shiftable[0]) && (!data->has_centre[1] || shiftable[1])) return data;
  auto own = std::make_shared<FitData>(*data);
  std::vector<double> by(variable_of.size(), 0);
  for (std::size_t v = 0; v < by.size(); ++v) {
    const int of = variable_of[v];
    if (of >= 0 && own->has_centre[static_cast<std::size_t>(of)] &&
        !shiftable[static_cast<std::size_t>(of)])
      by[v] = own->centre[static_cast<std::size_t>(of)];
  }
  for (Patterns& p : own->groups) p = p.moved(by);
  for (std::size_t v = 0; v < 2; ++v)
    if (!shiftable[v]) {
      own->centre[v] = 0;
      own->has_centre[v] = false;
    }
  return own;
}

// Of each measured variable, which of y (0) and x (1) it measures; -1 for a covariate.
std::vector<int> variables_of(const Structure& s) {
  std::vector<int> of(static_cast<std::size_t>(s.measured), -1);
  for (const Path& p : s.paths)
    if (p.to.role == Role::Observed)
      of[static_cast<std::size_t>(p.to_index)] = static_cast<int>(p.to.variable);
  return of;
}

}  // namespace

std::int64_t FitData::cases() const {
  std::int64_t n = 0;
  for (const Patterns& d : groups) n += d.cases();
  return n;
}

int FitData::group_of(const std::vector<double>& values) const {
  const auto end = values.begin() + static_cast<std::ptrdiff_t>(variable_of.size());
  if (std::all_of(values.begin(), end, [](double v) { return std::isnan(v); })) return kEmpty;
  if (codes.empty()) return 0;
  const auto at = std::find(codes.begin(), codes.end(), values.back());
  return at == codes.end() ? kNoGroup : static_cast<int>(at - codes.begin());
}

std::vector<double> FitData::centred(const std::vector<double>& values) const {
  std::vector<double> out(values.begin(),
                          values.begin() + static_cast<std::ptrdiff_t>(variable_of.size()));
  for (std::size_t v = 0; v < out.size(); ++v) {
    const int of = variable_of[v];
    if (of >= 0 && has_centre[static_cast<std::size_t>(of)])
      out[v] -= centre[static_cast<std::size_t>(of)];
  }
  return out;
}

std::int64_t FitData::left_out() const {
  std::int64_t n = no_group + empty;
  for (const Patterns& d : groups) n += d.left_out();
  return n;
}

FitDataReader::FitDataReader(const Model& m, std::int64_t n) {
  const std::size_t count = std::max<std::size_t>(m.groups.size(), 1);
  const Structure s(m, n, true);
  data_.groups.assign(count, Patterns(s.measured, s.covariates));
  data_.observed.assign(count, std::vector<std::int64_t>(static_cast<std::size_t>(s.measured)));
  data_.columns = measured_names(m, s);
  if (!m.groups.empty()) data_.columns.push_back(m.group_column);
  for (const Model::Group& g : m.groups) {
    double code = 0;
    read_number(g.code, &code);
    data_.codes.push_back(code);
  }
  data_.variable_of = variables_of(s);
  centred_ = shiftable(m, n);
}

void FitDataReader::add(const std::vector<double>& values) {
  const int g = data_.group_of(values);
  if (g == FitData::kEmpty) ++data_.empty;
  if (g == FitData::kNoGroup) ++data_.no_group;
  if (g < 0) return;
  // The first value of each variable that may be shifted is its centre.
  const std::size_t measured = data_.variable_of.size();
  for (std::size_t v = 0; v < measured; ++v) {
    const int of = data_.variable_of[v];
    if (of < 0 || !centred_[static_cast<std::size_t>(of)] || !std::isfinite(values[v])) continue;
    const auto at = static_cast<std::size_t>(of);
    if (!data_.has_centre[at]) {
      data_.centre[at] = values[v];
      data_.has_centre[at] = true;
    }
  }
  Patterns& patterns = data_.groups[static_cast<std::size_t>(g)];
  const std::vector<double> centred = data_.centred(values);
  const bool taken = patterns.takes(centred);
  patterns.add(centred);  // one lacking a covariate's value is left out, and counted
  if (!taken) return;
  for (std::size_t v = 0; v < measured; ++v) {
    if (std::isnan(values[v])) continue;
    ++data_.observed[static_cast<std::size_t>(g)][v];
    data_.largest = std::max(data_.largest, std::fabs(values[v]));
  }
}

std::shared_ptr<const FitData> FitDataReader::finish() {
  return std::make_shared<const FitData>(std::move(data_));
}

FitProblem::FitProblem(const Model& m, std::int64_t n, std::shared_ptr<const FitData> given)
    : occasions(n) {
  const std::size_t count = std::max<std::size_t>(m.groups.size(), 1);
  groups.assign(count, Structure(m, n, true));
  const Structure& s = groups.front();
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
  // Whether each variable's data may be kept about a centre: at values that differ from one
  // another (and from group to group), as estimates do.
  const std::vector<double> typical = typical_values(s);
  std::vector<double> values;
  for (std::size_t k = 0; k < group.size(); ++k)
    values.push_back(typical[local[k]] + 0.01 * static_cast<double>(k));
  for (std::size_t v = 0; v < 2; ++v) {
    const double unit[2] = {v == 0 ? 1.0 : 0.0, v == 1 ? 1.0 : 0.0};
    bool same = false;
    shifts(*this, values, unit, &same);
    shiftable[v] = same;
  }
  if (!given) return;  // the model's shape alone
  data = as_model_takes(std::move(given), shiftable, variables_of(s));
  centre = data->centre;
  // The covariates' means and covariances are each group's own.
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (Path& p : groups[g].paths)
      if (p.to.role == Role::Covariate && p.kind != Path::kRegression)
        p.fixed = p.kind == Path::kMean ? patterns(g).moments(p.to_index).first
                                        : patterns(g).covariance(p.to_index, p.from_index);
}

std::array<bool, 2> shiftable(const Model& m, std::int64_t n) {
  return FitProblem(m, n, nullptr).shiftable;
}

std::vector<double> group_values(const FitProblem& problem, std::size_t g,
                                 const std::vector<double>& values) {
  std::vector<double> out;
  for (std::size_t at : problem.place[g]) out.push_back(values[at]);
  return out;
}

std::vector<double> raw_values(const FitProblem& problem, const std::vector<double>& centred) {
  bool same = true;
  const std::vector<double> by = shifts(problem, centred, problem.centre.data(), &same);
  std::vector<double> raw = centred;
  for (std::size_t k = 0; k < raw.size(); ++k) raw[k] += by[k];
  return raw;
}

// The shifts depend on the regressions alone, which the centre leaves as they are.
std::vector<double> centred_values(const FitProblem& problem, const std::vector<double>& raw) {
  bool same = true;
  const std::vector<double> by = shifts(problem, raw, problem.centre.data(), &same);
  std::vector<double> centred = raw;
  for (std::size_t k = 0; k < centred.size(); ++k) centred[k] -= by[k];
  return centred;
}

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

std::vector<double> starting_values(const FitProblem& problem) {
  std::vector<std::vector<double>> each;
  for (std::size_t g = 0; g < problem.groups.size(); ++g)
    each.push_back(starting_values(problem.groups[g], problem.patterns(g)));
  std::vector<double> start;
  for (std::size_t k = 0; k < problem.group.size(); ++k)
    start.push_back(
        each[static_cast<std::size_t>(std::max(problem.group[k], 0))][problem.local[k]]);
  return raw_values(problem, start);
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

}  // namespace ldsgen
