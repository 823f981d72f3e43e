/*
 * Maps each parameter key to its place in an Estimates and reads or writes the value there. Keys
 * are looked up in one table of every parameter, and slot() turns a row into a pointer to a mean,
 * a proportional change, a coupling or a covariance. set_estimate() parses typed text before
 * storing it. missing_estimates() reports the model's unset non-variance values.
 */
#include "estimates.h"

#include "numbers.h"
#include "parameters.h"

namespace ldsgen {

namespace {

// Every parameter the dynamics know, with the names chosen: their keys do not depend on them.
const std::vector<Parameter>& all_parameters() {
  static const std::vector<Parameter> table = [] {
    // Both change couplings are switched on so that their rows, and keys, are in the table too.
    Model m(ModelKind::Bivariate);
    m.change_coupling = Coupling::Both;
    return parameters(m);
  }();
  return table;
}

// A keyed parameter's place in Estimates: a mean, a proportional change, a coupling or a
// covariance.
template <typename Values>
auto* slot(Values& e, const Parameter& p) {
  // Couplings and proportional changes are indexed by the variable whose change they point into,
  // the row's `to`.
  const auto v = static_cast<std::size_t>(p.to.variable);
  switch (p.kind) {
    case ParameterKind::Mean:
      return &e.mean[factor_index(p.to)];
    case ParameterKind::Regression:
      // A row from a difference is a change-to-change coupling; from the same variable's level,
      // beta; from the other's level, coupling. For example, x's level into y's change lands in
      // coupling[0].
      return p.from.role == Role::Difference    ? &e.change_coupling[v]
             : p.from.variable == p.to.variable ? &e.beta[v]
                                                : &e.coupling[v];
    default:
      // Variances and covariances both land here: a variance has to equal to from, so it takes the
      // diagonal.
      return &e.cov[factor_index(p.to)][factor_index(p.from)];
  }
}

bool is_variance(const Parameter& p) {
  return p.kind == ParameterKind::Variance || p.kind == ParameterKind::Covariance;
}

}  // namespace

std::size_t factor_index(Term t) {
  // X's slope gives kX0 + 1 = 3, which is kSx.
  return (t.variable == Variable::X ? kX0 : kY0) + (t.role == Role::Slope ? 1 : 0);
}

std::vector<std::string> estimate_keys(const Model& model) {
  std::vector<std::string> keys;
  for (const Parameter& p : parameters(model))
    if (!p.key.empty()) keys.push_back(p.key);
  return keys;
}

std::string estimate_meaning(const Model& m, std::string_view key) {
  // Every key means something whatever the model, in the words of its names.
  Model every(ModelKind::Bivariate);
  every.change_coupling = Coupling::Both;
  every.y_name = m.y_name;
  every.x_name = m.x_name;
  const std::vector<Parameter> table = parameters(every);
  const Parameter* p = by_key(table, key);
  return p ? p->meaning : "";
}

std::string meanings(const Model& model, const std::vector<std::string>& keys) {
  std::vector<std::string> words;
  for (const std::string& key : keys) words.push_back(estimate_meaning(model, key));
  return in_words(words);
}

std::vector<std::pair<std::string, std::string>> starting_estimates(const Model& model) {
  // The proportional changes and couplings first, then the means and variances.
  std::vector<std::pair<std::string, std::string>> values, factors;
  for (const Parameter& p : parameters(model))
    if (!p.key.empty() && !p.start.empty())
      (p.label ? values : factors).emplace_back(p.key, p.start);
  values.insert(values.end(), factors.begin(), factors.end());
  return values;
}

std::string set_estimate(Estimates* e, std::string_view key, std::string_view value) {
  const Parameter* p = by_key(all_parameters(), key);
  if (!p) return "no value '" + std::string(key) + "'";
  double v = 0;
  // Text over 40 characters is refused even when it reads as a number.
  if (!read_number(value, &v) || value.size() > 40)
    return "the value '" + std::string(value) + "' of " + std::string(key) +
           " is not a number such as -0.25";
  set_estimate(e, *p, v);
  return "";
}

void set_estimate(Estimates* e, const Parameter& p, double v) {
  *slot(*e, p) = v;
  // The covariances are kept symmetric.
  if (is_variance(p)) e->cov[factor_index(p.from)][factor_index(p.to)] = v;
}

std::optional<double> estimate(const Estimates& e, std::string_view key) {
  const Parameter* p = by_key(all_parameters(), key);
  // An unknown key and a known but unset one both give nullopt.
  return p ? *slot(e, *p) : std::nullopt;
}

std::vector<std::string> missing_estimates(const Model& model, const Estimates& e) {
  std::vector<std::string> missing;
  for (const Parameter& p : parameters(model))
    if (!p.key.empty() && !is_variance(p) && !*slot(e, p)) missing.push_back(p.key);
  return missing;
}

}  // namespace ldsgen
