#include "mplus_output.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "characters.h"
#include "lines.h"
#include "model_options.h"
#include "numbers.h"
#include "parameters.h"

namespace ldsgen {

namespace {

// The note on covariates, which says at which values the change is drawn.
const char kCovariatesNote[] =
    "covariates predict the initial levels and slopes: their intercepts and residual variances "
    "are taken, which draws the change of cases whose covariates are all 0";

// The words of a line of the output.
std::vector<std::string_view> words(std::string_view line) {
  return split(line, " \t\r");
}

// Whether a word stands where a row's estimate stands: a number, or what Mplus prints for a
// value it can't print (stars) or that is not one (Infinity, NaN). A block's headers ("Residual
// Variances") have none.
bool estimate_like(std::string_view w) {
  const char c = w.front();
  if (is_digit(c) || c == '-' || c == '+' || c == '.' || c == '*') return true;
  const std::string word = lower_case(w);
  return word.rfind("inf", 0) == 0 || word.rfind("nan", 0) == 0;
}

// A name split into its stem and its occasion: ly12 is ly and 12 (an occasion past 10^15 is
// read as that, far past any the dynamics take).
std::pair<std::string_view, std::int64_t> occasion_of(std::string_view name) {
  std::size_t stem = name.size();
  while (stem > 0 && is_digit(name[stem - 1])) --stem;
  std::int64_t k = 0;
  for (std::size_t i = stem; i < name.size() && k < 1000000000000000; ++i)
    k = k * 10 + (name[i] - '0');
  return {name.substr(0, stem), k};
}

// Levels of more stems than these are not of a model ldsgen wrote; they are not counted, so that
// an output naming ever new ones costs nothing more.
constexpr std::size_t kMostLevelStems = 8;
// The covariates' effects kept: far more than a model has, few enough to cost nothing.
constexpr std::size_t kMostEffects = 4096;
// The groups read: more than a study compares, few enough to cost little.
constexpr std::size_t kMostGroups = 100;

const char* const kFactors[] = {"y0", "sy", "x0", "sx"};

}  // namespace

void OutputReader::text(std::string_view block) {
  // An output's lines are short.
  split_lines(block, 1 << 16, &partial_, [this](std::string_view l) { line(l); });
}

std::size_t OutputReader::kept() const {
  auto size = [](const Part& part) {
    std::size_t n =
        part.stems.size() + part.levels.size() + part.values.size() + part.effects.size();
    for (const auto& variable : part.changes)
      for (const auto& rows : variable) n += rows.size();
    return n;
  };
  std::size_t n = size(part_);
  for (const Part& part : parts_) n += size(part);
  return n;
}

void OutputReader::refuse(const std::string& why) {
  if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + why;
}

void OutputReader::line(std::string_view text) {
  ++line_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (state_ == State::kBefore) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text == "MODEL RESULTS") state_ = State::kIn;
    return;
  }
  if (state_ == State::kAfter) return;
  const std::vector<std::string_view> w = words(text);
  if (w.empty()) return;
  // Results by group or class head each part with a line of its own, in the first column. A
  // group's results are read as a model's own; classes are not of a model ldsgen writes.
  if (w[0] == "Group") {
    if (parts_.size() >= kMostGroups)
      return refuse("more than " + std::to_string(kMostGroups) + " groups");
    if (!part_.group.empty()) parts_.push_back(std::exchange(part_, Part()));
    part_.group = w.size() > 1 ? std::string(w[1]) : "?";
    block_ = 0;
    return;
  }
  if (w.size() > 1 && w[0] == "Latent" && w[1] == "Class") {
    if (classes_.empty()) classes_ = "Latent Class";
    return;
  }
  // Else the section ends at the next line that begins in the first column.
  if (text.front() != ' ' && text.front() != '\t') {
    state_ = State::kAfter;
    return;
  }
  if (w.size() == 2 && (w[1] == "BY" || w[1] == "ON" || w[1] == "WITH")) {
    header(w[0], w[1]);
  } else if (w.size() == 1 && (w[0] == "Means" || w[0] == "Variances")) {
    block_ = w[0] == "Means" ? 'm' : 'v';
    conditional_block_ = false;
    shown_.clear();
  } else if ((w.size() == 1 && w[0] == "Intercepts") ||
             (w.size() == 2 && w[0] == "Residual" && w[1] == "Variances")) {
    // Where covariates predict the initial levels and slopes, Mplus gives their intercepts and
    // residual variances instead: their means and variances where the covariates are 0.
    block_ = w[0] == "Intercepts" ? 'm' : 'v';
    conditional_block_ = true;
    shown_.clear();
  } else if (w.size() >= 2 && estimate_like(w[1])) {
    // A row: read or passed over, but never the end of its block.
    if (block_ != 0) row(w[0], w[1]);
  } else {
    block_ = 0;  // a block not needed, or the section's header
  }
}

void OutputReader::header(std::string_view name, std::string_view op) {
  of_ = lower_case(name);
  shown_ = std::string(name);
  block_ = op == "BY" ? 'b' : op == "ON" ? 'o' : 'w';
  if (block_ != 'b') return;
  const auto [stem, k] = occasion_of(of_);
  if (stem.size() < 2 || stem.front() != 'l' || k == 0) return;
  for (auto& [level, last] : part_.levels) {
    if (level != stem) continue;
    last = std::max(last, k);
    return;
  }
  if (part_.levels.size() < kMostLevelStems) part_.levels.emplace_back(stem, k);
}

// The first row of a key is the one kept, as the first a block gives is the estimate.
void OutputReader::keep(const std::string& key, const Printed& value) {
  if (!this->value(key)) part_.values.emplace_back(key, value);
}

const OutputReader::Printed* OutputReader::value(const std::string& key) const {
  for (const auto& [k, v] : part_.values)
    if (k == key) return &v;
  return nullptr;
}

// The variable (0 y, 1 x) whose initial level (y0) or slope (sy) a name is; -1 for none.
int OutputReader::stem_of_factor(std::string_view name, bool* slope) const {
  for (std::size_t v = 0; v < part_.stems.size(); ++v) {
    const std::string& s = part_.stems[v];
    if (name.size() == s.size() + 1 && name.substr(0, s.size()) == s && name.back() == '0') {
      *slope = false;
      return static_cast<int>(v);
    }
    if (name.size() == s.size() + 1 && name.front() == 's' && name.substr(1) == s) {
      *slope = true;
      return static_cast<int>(v);
    }
  }
  return -1;
}

// The variable whose level (prefix 'l') or difference score ('d') a name is, with its occasion.
int OutputReader::stem_of(std::string_view name, char prefix, std::int64_t* occasion) const {
  if (name.empty() || name.front() != prefix) return -1;
  const auto [stem, k] = occasion_of(name.substr(1));
  for (std::size_t v = 0; v < part_.stems.size(); ++v) {
    if (stem != part_.stems[v] || k == 0) continue;
    *occasion = k;
    return static_cast<int>(v);
  }
  return -1;
}

void OutputReader::row(std::string_view printed, std::string_view estimate) {
  const std::string name = lower_case(printed);
  const char* op = block_ == 'b' ? " BY " : block_ == 'o' ? " ON " : " WITH ";
  const std::string row =
      shown_.empty() ? std::string(printed) : shown_ + op + std::string(printed);
  const Printed value{std::string(estimate), line_,
                      block_ == 'm'   ? "the mean of " + row
                      : block_ == 'v' ? "the variance of " + row
                                      : row};
  if (block_ == 'b') {
    // An initial level (y0) loads on its variable's first level (ly1): that names a variable.
    const std::size_t n = of_.size();
    if (n < 2 || of_.back() != '0' || is_digit(of_[n - 2]) ||
        name != "l" + of_.substr(0, n - 1) + "1")
      return;
    const std::string stem = of_.substr(0, n - 1);
    if (std::find(part_.stems.begin(), part_.stems.end(), stem) != part_.stems.end()) return;
    if (const std::string problem = stem_problem(stem); !problem.empty())
      return refuse("the initial level " + shown_ + " names no variable ldsgen would: " + problem);
    if (part_.stems.size() == 2)
      return refuse("a third initial level, " + shown_ +
                    ": the results are not of a latent difference score model ldsgen wrote");
    part_.stems.push_back(stem);
    return;
  }
  bool slope = false, other_slope = false;
  if (block_ == 'm' || block_ == 'v') {
    const int v = stem_of_factor(name, &slope);
    if (v < 0) return;
    const std::string key =
        std::string(block_ == 'm' ? "mean-" : "var-") + kFactors[2 * v + (slope ? 1 : 0)];
    if (!this->value(key)) part_.conditional = part_.conditional || conditional_block_;
    keep(key, value);
  } else if (block_ == 'w') {
    const int a = stem_of_factor(of_, &slope), b = stem_of_factor(name, &other_slope);
    if (a < 0 || b < 0) return;
    const int f = 2 * a + slope, g = 2 * b + other_slope;
    if (f == g) return;
    keep(std::string("cov-") + kFactors[std::min(f, g)] + "-" + kFactors[std::max(f, g)], value);
  } else if (block_ == 'o') {
    if (const int f = stem_of_factor(of_, &slope); f >= 0) {
      // A covariate's effect on an initial level or slope: Y0 ON AGE.
      if (part_.effects.size() < kMostEffects)
        part_.effects.push_back({static_cast<std::size_t>(2 * f + slope), {name, value}});
      return;
    }
    std::int64_t into = 0, from = 0;
    const int v = stem_of(of_, 'd', &into);
    int u = stem_of(name, 'l', &from), kind = u == v ? 0 : 1;
    // A change on the other's change at the occasion before: DX2 ON DY1.
    if (u < 0 && (u = stem_of(name, 'd', &from)) >= 0 && u != v && from + 1 == into) {
      kind = 2;
      into = from;
    }
    if (v < 0 || u < 0 || into != from || into > kMostDynamicsOccasions) return;
    std::vector<Printed>& rows = part_.changes[v][kind];
    if (rows.size() < static_cast<std::size_t>(into)) rows.resize(static_cast<std::size_t>(into));
    rows[static_cast<std::size_t>(into - 1)] = value;
  }
}

namespace {

// The estimate a row prints, or why it can't be used.
std::string read_estimate(const std::string& text, double* value) {
  if (read_number(text, value)) return "";
  if (text.find_first_not_of('*') == std::string::npos)
    return "Mplus printed stars for a value too wide for its column";
  return "'" + text + "' is not a finite number";
}

}  // namespace

MplusResults OutputReader::end() {
  if (!partial_.empty()) line(partial_);
  partial_.clear();
  MplusResults r;
  if (state_ == State::kBefore) {
    r.error = "it has no MODEL RESULTS section: Mplus gives one when the model is estimated";
    return r;
  }
  if (state_ == State::kIn) {
    r.error = "it ends inside its MODEL RESULTS section: the output is cut short";
    return r;
  }
  if (!classes_.empty()) {
    r.error = "its results have latent classes (" + classes_ +
              " ...): the dynamics are of one model, or of groups";
    return r;
  }
  if (!error_.empty()) {
    r.error = error_;
    return r;
  }
  if (parts_.empty() && part_.group.empty()) return results();
  // Each group's results as a model's own, the first's as the model's; every group must be of
  // one model.
  parts_.push_back(std::move(part_));
  for (Part& part : parts_) {
    part_ = std::move(part);
    MplusResults g = results();
    if (!g.error.empty()) {
      g.error = "in group " + part_.group + ": " + g.error;
      return g;
    }
    if (r.groups.empty()) {
      r = g;
    } else if (options_of(g.model) != options_of(r.model) || g.occasions != r.occasions) {
      r.error = "group " + part_.group + " has a model other than group " + r.groups[0].name +
                "'s: the dynamics of groups are of one model";
      return r;
    }
    r.groups.push_back({part_.group, g.values, g.effects});
  }
  return r;
}

MplusResults OutputReader::results() {
  MplusResults r;
  if (part_.stems.empty()) {
    r.error =
        "its results are not of a latent difference score model ldsgen wrote: no initial level "
        "loads on a first level (Y0 BY LY1)";
    return r;
  }
  if (part_.conditional) r.notes.push_back(kCovariatesNote);
  Model& m = r.model;
  m.kind = part_.stems.size() == 2 ? ModelKind::Bivariate : ModelKind::Univariate;
  m.y_name = part_.stems[0];
  if (part_.stems.size() == 2) m.x_name = part_.stems[1];
  // The model from the rows present at the first occasion.
  auto first = [&](int v, int from) {
    const std::vector<Printed>& rows = part_.changes[v][from];
    return !rows.empty() && !rows[0].text.empty();
  };
  bool coupled[2] = {false, false}, changes_coupled[2] = {false, false};
  for (int v = 0; v < static_cast<int>(part_.stems.size()); ++v) {
    const bool slope = value(std::string("mean-") + kFactors[2 * v + 1]) != nullptr,
               beta = first(v, 0);
    (v == 0 ? m.y_change : m.x_change) = slope && beta ? Change::Dual
                                         : beta        ? Change::Proportional
                                         : slope       ? Change::Constant
                                                       : Change::None;
    coupled[v] = first(v, 1);
    changes_coupled[v] = first(v, 2);
  }
  auto directions = [](const bool into[2]) {
    return into[0] && into[1] ? Coupling::Both
           : into[1]          ? Coupling::YToX
           : into[0]          ? Coupling::XToY
                              : Coupling::None;
  };
  m.coupling = directions(coupled);
  m.change_coupling = directions(changes_coupled);
  for (const auto& [level, last] : part_.levels)
    if (level == "l" + part_.stems[0]) r.occasions = last;
  if (r.occasions < 2) {
    r.error = "its results have no latent levels l" + part_.stems[0] + "1, l" + part_.stems[0] +
              "2 ...: it is not the output of a script ldsgen wrote";
    return r;
  }

  // Every value the dynamics use must be read: one that can't be is never left out, which would
  // make the model a smaller one.
  auto take = [&](const Printed& p, double* value) {
    const std::string why = read_estimate(p.text, value);
    if (!why.empty() && r.error.empty())
      r.error = "line " + std::to_string(p.line) + ": " + p.row + " can't be read: " + why;
    return why.empty();
  };
  for (const auto& [factor, effect] : part_.effects) {
    double number = 0;
    if (!take(effect.second, &number)) return r;
    r.effects.push_back({effect.first, factor, number});
  }
  for (const Parameter& parameter : parameters(m)) {
    const std::string& key = parameter.key;
    if (key.empty()) continue;  // the residuals, which the dynamics do not take
    const bool change = parameter.kind == ParameterKind::Regression;
    const Printed* found = value(key);
    if (!change && !found) continue;
    double number = 0;
    if (!change) {
      if (!take(*found, &number)) return r;
      set_estimate(&r.values, key, found->text);
      r.read.push_back(key);
      r.printed.push_back(found->text);
      continue;
    }
    // A proportional change or coupling, at each occasion it is given for.
    const int v = static_cast<int>(parameter.to.variable);
    const int from = parameter.from.role == Role::Difference            ? 2
                     : parameter.from.variable == parameter.to.variable ? 0
                                                                        : 1;
    std::vector<double> by_occasion;
    double last = 0;
    for (const Printed& p : part_.changes[v][from]) {
      if (!p.text.empty() && !take(p, &last)) return r;
      by_occasion.push_back(last);  // an occasion it is not given for keeps the last
    }
    set_estimate(&r.values, key, part_.changes[v][from][0].text);
    r.read.push_back(key);
    r.printed.push_back(part_.changes[v][from][0].text);
    const auto [lo, hi] = std::minmax_element(by_occasion.begin(), by_occasion.end());
    if (*lo == *hi) continue;
    std::array<std::vector<double>, 2>* own[] = {&r.values.beta_by_occasion,
                                                 &r.values.coupling_by_occasion,
                                                 &r.values.change_coupling_by_occasion};
    (*own[from])[v] = by_occasion;
    r.notes.push_back(estimate_meaning(m, key) + " differs by occasion (from " + significant(*lo) +
                      " to " + significant(*hi) +
                      "): each occasion's own is used, and beyond occasion " +
                      std::to_string(by_occasion.size()) + " the last, " +
                      significant(by_occasion.back()) + ", as the words on the equilibrium do");
  }
  return r;
}

std::string take_covariates_at(MplusResults* r, std::string_view list) {
  if (r->effects.empty())
    return "--at gives covariates' values, and the output has no covariates predicting the "
           "initial levels and slopes";
  std::vector<std::pair<std::string, double>> at;
  std::string taken;
  for (const std::string_view item : split(list, " \t,")) {
    const std::size_t equals = item.find('=');
    const std::string name = lower_case(item.substr(0, std::min(equals, item.size())));
    double value = 0;
    if (equals == std::string_view::npos || !read_number(item.substr(equals + 1), &value))
      return "the covariate value '" + std::string(item) + "' is not NAME=NUMBER (age=40)";
    const bool known = std::any_of(r->effects.begin(), r->effects.end(),
                                   [&](const CovariateEffect& e) { return e.covariate == name; });
    if (!known) return "the output has no covariate '" + std::string(item.substr(0, equals)) + "'";
    for (const auto& given : at)
      if (given.first == name) return "the covariate '" + name + "' is given twice";
    at.emplace_back(name, value);
    taken += (taken.empty() ? "" : " and ") + name + " " + significant(value);
  }
  if (at.empty()) return "--at gives no covariate values: NAME=NUMBER, such as age=40";
  auto take = [&](Estimates* values, const std::vector<CovariateEffect>& effects) {
    for (const auto& [name, value] : at)
      for (const CovariateEffect& e : effects)
        if (e.covariate == name && values->mean[e.factor])
          *values->mean[e.factor] += e.value * value;
  };
  take(&r->values, r->effects);
  for (GroupResults& g : r->groups) take(&g.values, g.effects);
  for (std::string& note : r->notes)
    if (note == kCovariatesNote)
      note =
          "covariates predict the initial levels and slopes: the change drawn is of cases with " +
          taken + " (any other covariate at 0)";
  return "";
}

std::vector<std::string> lacking(const MplusResults& r) {
  std::vector<std::string> absent;
  for (const std::string& key : estimate_keys(r.model))
    if (std::find(r.read.begin(), r.read.end(), key) == r.read.end()) absent.push_back(key);
  return absent;
}

MplusResults read_mplus_output(std::string_view output) {
  OutputReader reader;
  reader.text(output);
  return reader.end();
}

}  // namespace ldsgen
