#include "parameters.h"

#include <algorithm>

namespace ldsgen {

namespace {

const std::string& stem(const Model& m, Variable v) {
  return v == Variable::X ? m.x_name : m.y_name;
}
const char* letter(Variable v) {
  return v == Variable::X ? "x" : "y";
}

// Two stems side by side, as in γyx; with a separator where one is longer than a letter.
std::string pair(const std::string& a, const std::string& b, const char* separator) {
  return a.size() == 1 && b.size() == 1 ? a + b : a + separator + b;
}

bool has_factor(const Model& m, Term t) {
  if (t.variable == Variable::X && m.kind == ModelKind::Univariate) return false;
  return t.role == Role::Initial || m.slope(t.variable == Variable::X);
}

// The key's part for an initial level or slope (y0, sx) and its words.
std::string factor_key(Term t) {
  return t.role == Role::Initial ? std::string(letter(t.variable)) + "0"
                                 : std::string("s") + letter(t.variable);
}

}  // namespace

// The number a labelled parameter's statements carry: 1 and 2 the proportional changes of y and
// x, 3 and 4 the couplings from y to x and from x to y, then the residuals, then the
// change-to-change couplings, which came later and so keep the others' numbers. The univariate
// model has y's proportional change and its residual variance, 1 and 2.
int label_number(const Model& m, Labelled l, int indicator) {
  const bool residual = l == Labelled::ResidualY || l == Labelled::ResidualX;
  const bool loading = l == Labelled::LoadingY || l == Labelled::LoadingX;
  const bool intercept = l == Labelled::InterceptY || l == Labelled::InterceptX;
  const int last = m.kind == ModelKind::Univariate ? 2 : 9;
  if (!loading && !intercept && !(residual && indicator > 0)) {
    if (m.kind == ModelKind::Univariate) return l == Labelled::BetaY ? 1 : 2;
    return static_cast<int>(l) + 1;
  }
  // Past the model's own: each variable's loadings, intercepts and residual variances of the
  // indicators past the first, y's then x's.
  const int past = m.indicators - 1;
  const bool x = l == Labelled::LoadingX || l == Labelled::InterceptX || l == Labelled::ResidualX;
  const int part = loading ? 0 : intercept ? 1 : 2;
  return last + (x ? 3 * past : 0) + part * past + indicator;
}

namespace {

// A row without names yet, which --start may give a value, held equal over the occasions.
Parameter row(ParameterKind kind, Term to, Term from, int label, Labelled labelled) {
  return {kind, to, from, label, labelled, "", "", "", "", "", "", true, false};
}

Parameter labelled_row(const Model& m, Labelled l, int indicator = 0) {
  const bool x = l == Labelled::BetaX || l == Labelled::CouplingYToX || l == Labelled::ResidualX ||
                 l == Labelled::ChangeYToX || l == Labelled::LoadingX || l == Labelled::InterceptX;
  const Variable own = x ? Variable::X : Variable::Y, other = x ? Variable::Y : Variable::X;
  const std::string &a = stem(m, own), &b = stem(m, other);
  Parameter p = row(ParameterKind::Regression, {Role::Difference, own}, {Role::Level, own},
                    label_number(m, l, indicator), l);
  // An indicator past the first: y's indicator b, its names ending in yb.
  const std::string mark = indicator_letter(m, indicator), of = a + mark;
  const std::string whose = "indicator " + mark + " of " + a;
  switch (l) {
    case Labelled::BetaY:
    case Labelled::BetaX:
      p.key = std::string("beta-") + letter(own);
      p.r_name = "beta_" + a;
      p.symbol = "β" + a;
      p.meaning = "the proportional change of " + a;
      break;
    case Labelled::CouplingYToX:
    case Labelled::CouplingXToY:
    case Labelled::ChangeYToX:
    case Labelled::ChangeXToY: {
      // A change on the other's level, or on the other's change at the occasion before: dx2
      // ON dy1.
      const bool changes = l == Labelled::ChangeYToX || l == Labelled::ChangeXToY;
      const std::string name = changes ? "change-coupling" : "coupling";
      p.from = {changes ? Role::Difference : Role::Level, other};
      p.key = name + "-" + letter(other) + "-to-" + letter(own);
      p.r_name = (changes ? "change_coupling_" : "coupling_") + b + "_to_" + a;
      if (!changes) p.former_r_name = "gamma_" + pair(b, a, "_");
      p.symbol = (changes ? "ξ" : "γ") + pair(b, a, ",");
      p.meaning =
          (changes ? "the change-to-change coupling from " : "the coupling from ") + b + " to " + a;
      break;
    }
    case Labelled::ResidualY:
    case Labelled::ResidualX:
      p.kind = ParameterKind::Variance;
      p.to = p.from = {Role::Observed, own, 0, indicator};
      p.each_occasion = m.residuals == Residuals::Free;
      p.r_name = "resvar_" + (indicator > 0 ? of : a);
      p.symbol = "σ²" + (indicator > 0 ? of : a);
      p.meaning = "the residual variance of " + (indicator > 0 ? whose : a);
      break;
    case Labelled::LoadingY:
    case Labelled::LoadingX:
      p.kind = ParameterKind::Loading;
      p.to = {Role::Observed, own, 0, indicator};
      p.r_name = "loading_" + of;
      p.symbol = "λ" + of;
      p.meaning = "the loading of " + whose;
      break;
    case Labelled::InterceptY:
    case Labelled::InterceptX:
      // Strong invariance holds them equal over time; weak frees them at each occasion.
      p.kind = ParameterKind::Mean;
      p.to = p.from = {Role::Observed, own, 0, indicator};
      p.each_occasion = m.invariance == Invariance::Weak;
      p.r_name = "intercept_" + of;
      p.symbol = "ν" + of;
      p.meaning = "the intercept of " + whose;
      break;
    case Labelled::ResidualCov:
      p.kind = ParameterKind::Covariance;
      p.to = {Role::Observed, Variable::Y};
      p.from = {Role::Observed, Variable::X};
      p.r_name = "rescov_" + pair(m.y_name, m.x_name, "_");
      p.symbol = "σ" + pair(m.y_name, m.x_name, ",");
      p.meaning = "the residual covariance of " + m.y_name + " and " + m.x_name;
      break;
  }
  return p;
}

// The R name is made of the variables' names, as every other R name is (mean_dep0, var_sdep,
// cov_dep0_sdep); the key keeps the letters the page and the dynamics use. Regressed on
// covariates, the initial levels and slopes have intercepts and residual (co)variances.
Parameter factor_row(const Model& m, ParameterKind kind, Term a, Term b) {
  const std::string ka = factor_key(a), kb = factor_key(b);
  const std::string sa = term_name(m, a), sb = term_name(m, b);
  const bool regressed = !m.covariates.empty();
  Parameter p = row(kind, a, b, 0, Labelled::BetaY);
  std::string former;
  switch (kind) {
    case ParameterKind::Mean:
      p.key = "mean-" + ka;
      p.r_name = "mean_" + sa;
      former = "mean_" + ka;
      p.symbol = "μ" + sa;
      p.meaning = (regressed ? "the intercept of " : "the mean of ") + term_words(m, a);
      break;
    case ParameterKind::Variance:
      p.key = "var-" + ka;
      p.r_name = "var_" + sa;
      former = "var_" + ka;
      p.symbol = "φ" + sa;
      p.meaning = (regressed ? "the residual variance of " : "the variance of ") + term_words(m, a);
      break;
    default:
      p.key = "cov-" + ka + "-" + kb;
      p.r_name = "cov_" + sa + "_" + sb;
      former = "cov_" + ka + "_" + kb;
      p.symbol = "φ" + sa + "," + sb;
      p.meaning = (regressed ? "the residual covariance of " : "the covariance of ") +
                  term_words(m, a) + " and " + term_words(m, b);
      p.startable = false;
      break;
  }
  // The name scripts written before gave it where the stems were chosen (mean_y0).
  if (former != p.r_name) p.former_r_name = former;
  return p;
}

// A covariate's effect on an initial level or slope: y0 ON age.
Parameter covariate_row(const Model& m, Term factor, Term covariate) {
  const std::string& name = m.covariates[covariate.covariate];
  Parameter p = row(ParameterKind::Regression, factor, covariate, 0, Labelled::BetaY);
  p.startable = false;
  p.r_name = term_name(m, factor) + "_on_" + lower_case(name);
  p.symbol = "κ" + term_name(m, factor) + "," + name;
  p.meaning = "the effect of " + name + " on " + term_words(m, factor);
  return p;
}

}  // namespace

bool has(const Model& m, Labelled l) {
  const bool bivariate = m.kind == ModelKind::Bivariate;
  switch (l) {
    case Labelled::BetaY:
      return m.proportional(false);
    case Labelled::BetaX:
      return bivariate && m.proportional(true);
    case Labelled::CouplingYToX:
      return m.coupled_into(true);
    case Labelled::CouplingXToY:
      return m.coupled_into(false);
    case Labelled::ChangeYToX:
      return m.change_coupled_into(true);
    case Labelled::ChangeXToY:
      return m.change_coupled_into(false);
    case Labelled::ResidualX:
      return bivariate;
    case Labelled::ResidualCov:
      // Several indicators don't covary across the variables: their levels carry the relation.
      return bivariate && m.indicators == 1;
    case Labelled::LoadingY:
    case Labelled::InterceptY:
      return m.indicators > 1;
    case Labelled::LoadingX:
    case Labelled::InterceptX:
      return bivariate && m.indicators > 1;
    default:
      return true;
  }
}

namespace {

// The starting value a name gave last; a label's number goes before its names, and an initial
// level's or slope's key (mean-y0) after them.
std::string start_of(const Model& m, const Parameter& p) {
  if (p.label != 0) {
    auto it = m.starts.find(p.label);
    if (it != m.starts.end()) return it->second;
  }
  for (auto named = m.named_starts.rbegin(); named != m.named_starts.rend(); ++named)
    if (named->first == p.r_name || (!p.former_r_name.empty() && named->first == p.former_r_name) ||
        (!p.key.empty() && named->first == p.key))
      return named->second;
  if (p.label != 0) return "";
  auto it = m.factor_starts.find(p.key);
  return it == m.factor_starts.end() ? "" : it->second;
}

}  // namespace

std::vector<Parameter> parameters(const Model& m) {
  std::vector<Parameter> table;
  auto add = [&](Parameter p) {
    p.start = start_of(m, p);
    table.push_back(std::move(p));
  };
  auto labelled = [&](Labelled l) {
    if (has(m, l)) add(labelled_row(m, l));
  };
  const Term y0{Role::Initial, Variable::Y}, sy{Role::Slope, Variable::Y},
      x0{Role::Initial, Variable::X}, sx{Role::Slope, Variable::X};
  // Each variable's means and proportional change together, as the page shows them.
  for (const auto& [level, slope, beta] :
       {std::tuple{y0, sy, Labelled::BetaY}, std::tuple{x0, sx, Labelled::BetaX}}) {
    for (Term f : {level, slope})
      if (has_factor(m, f)) add(factor_row(m, ParameterKind::Mean, f, f));
    labelled(beta);
  }
  labelled(Labelled::CouplingYToX);
  labelled(Labelled::CouplingXToY);
  labelled(Labelled::ChangeYToX);
  labelled(Labelled::ChangeXToY);
  // The variances and covariances: each variable's own, then those between the variables.
  const std::pair<Term, Term> pairs[] = {{y0, y0}, {sy, sy}, {y0, sy}, {x0, x0}, {sx, sx},
                                         {x0, sx}, {y0, x0}, {y0, sx}, {sy, x0}, {sy, sx}};
  for (const auto& [a, b] : pairs) {
    if (!has_factor(m, a) || !has_factor(m, b)) continue;
    const bool same = a.role == b.role && a.variable == b.variable;
    add(factor_row(m, same ? ParameterKind::Variance : ParameterKind::Covariance, a, b));
  }
  // Each covariate's effects on the initial levels and slopes, as the script lists them.
  for (std::size_t c = 0; c < m.covariates.size(); ++c)
    for (Term f : {y0, sy, x0, sx})
      if (has_factor(m, f)) add(covariate_row(m, f, {Role::Covariate, Variable::Y, c}));
  for (Labelled l : {Labelled::ResidualY, Labelled::ResidualX, Labelled::ResidualCov}) labelled(l);
  // The indicators past the first of each variable: loadings, intercepts, residual variances.
  for (const auto& [loading, intercept, residual] :
       {std::tuple{Labelled::LoadingY, Labelled::InterceptY, Labelled::ResidualY},
        std::tuple{Labelled::LoadingX, Labelled::InterceptX, Labelled::ResidualX}}) {
    if (!has(m, loading)) continue;
    for (Labelled l : {loading, intercept, residual})
      for (int k = 1; k < m.indicators; ++k) add(labelled_row(m, l, k));
  }
  return table;
}

std::vector<Parameter> indicator_rows(const Model& m, Labelled which) {
  std::vector<Parameter> rows;
  for (Parameter& p : parameters(m))
    if (p.labelled == which && p.label != 0 && p.to.indicator > 0) rows.push_back(std::move(p));
  return rows;
}

const Parameter& parameter(const std::vector<Parameter>& table, Labelled which) {
  return *std::find_if(table.begin(), table.end(),
                       [&](const Parameter& p) { return p.label != 0 && p.labelled == which; });
}

std::vector<const Parameter*> factor_rows(const std::vector<Parameter>& table, ParameterKind kind) {
  std::vector<const Parameter*> rows;
  for (const Parameter& p : table)
    if (p.kind == kind && p.label == 0) rows.push_back(&p);
  std::stable_partition(rows.begin(), rows.end(),
                        [](const Parameter* p) { return p->to.role == Role::Initial; });
  return rows;
}

const Parameter* by_key(const std::vector<Parameter>& table, std::string_view key) {
  for (const Parameter& p : table)
    if (!p.key.empty() && p.key == key) return &p;
  return nullptr;
}

const Parameter* by_name(const std::vector<Parameter>& table, std::string_view name) {
  if (name.empty()) return nullptr;  // rows without an R name or key have empty ones
  const bool number =
      std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
  for (const Parameter& p : table) {
    const bool named = number ? p.label != 0 && std::to_string(p.label) == name
                              : name == p.r_name || name == p.key || name == p.former_r_name;
    if (named) return &p;
  }
  return nullptr;
}

namespace {

bool names_row(const Parameter& p, std::string_view name) {
  if (!name.empty() &&
      std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return p.label != 0 && std::to_string(p.label) == name;
  return name == p.r_name || (!p.key.empty() && name == p.key) ||
         (!p.former_r_name.empty() && name == p.former_r_name);
}

bool is_change(const Parameter& p) {
  return p.kind == ParameterKind::Regression && p.label != 0;
}

}  // namespace

bool held_equal(const Model& m, const Parameter& p) {
  return std::any_of(m.equal.begin(), m.equal.end(), [&](const std::string& name) {
    return name == "all" || (name == "change" && is_change(p)) || names_row(p, name);
  });
}

bool names_equal(const std::vector<Parameter>& table, std::string_view name) {
  return name == "all" || name == "change" ||
         std::any_of(table.begin(), table.end(),
                     [&](const Parameter& p) { return names_row(p, name); });
}

bool labelled_throughout(const Model& m, const Parameter& p) {
  return p.label != 0 && !p.each_occasion && (m.groups.empty() || held_equal(m, p));
}

std::string term_words(const Model& m, Term t) {
  if (t.role == Role::Covariate) return term_name(m, t);
  return (t.role == Role::Initial ? "the initial level of " : "the slope of ") +
         stem(m, t.variable);
}

std::string term_name(const Model& m, Term t, std::int64_t occasion) {
  const VariableNames v(stem(m, t.variable));
  const std::string number = occasion > 0 ? std::to_string(occasion) : "";
  switch (t.role) {
    case Role::Observed:
      return v.stem + number;
    case Role::Level:
      return v.level + number;
    case Role::Difference:
      return v.difference + number;
    case Role::Initial:
      return v.initial;
    case Role::Covariate:
      return m.covariates[t.covariate];
    default:
      return v.slope;
  }
}

}  // namespace ldsgen
