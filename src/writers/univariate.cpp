#include "univariate.h"

#include <vector>

#include "final_pairs.h"
#include "model.h"
#include "parameters.h"
#include "piece_writer.h"

namespace ldsgen {

namespace {

// Several indicators of each level: the first's loading fixed at 1, the others' free and held
// equal over time, a statement each.
void write_indicators(ScriptWriter& w, const Model& model, bool x, std::int64_t n) {
  const VariableNames v(x ? model.x_name : model.y_name);
  const Name y(v.stem), ly(v.level), a(indicator_letter(model, 0));
  const std::vector<Parameter> loadings =
      indicator_rows(model, x ? Labelled::LoadingX : Labelled::LoadingY);
  std::vector<Name> letters, starts, ends;
  for (const Parameter& p : loadings) {
    letters.emplace_back(indicator_letter(model, p.to.indicator));
    starts.emplace_back(p.start);
    ends.emplace_back(statement_end(model, p));
  }
  auto occasion = [&](const Index& level, const Index& i) {
    w.line(ly, level, " by ", y, i, a, " @1;");
    for (std::size_t k = 0; k < loadings.size(); ++k)
      w.line(ly, level, " by ", y, i, letters[k], "*", starts[k], ends[k]);
  };
  if (model.times.empty()) {
    for_each_line(w, 1, n, [&](const Index& i) { occasion(i, i); });
  } else {
    for_each_one(w, 1, n, [&](const Index& i) { occasion(Index(level_of(model, i.value())), i); });
  }
}

// The intercepts of the indicators past the first: held equal over time (strong invariance) or
// free at each occasion (weak). The first's is fixed at 0 with the levels' means.
void write_intercepts(ScriptWriter& w, const Model& model, bool x, std::int64_t n) {
  const Name y(x ? model.x_name : model.y_name);
  w.line(model.invariance == Invariance::Strong
             ? "!Intercepts of the other indicators, equal over time"
             : "!Intercepts of the other indicators, free at each occasion");
  for (const Parameter& p :
       indicator_rows(model, x ? Labelled::InterceptX : Labelled::InterceptY)) {
    const Name letter(indicator_letter(model, p.to.indicator)), star(p.start.empty() ? "" : "*"),
        start(p.start), end(statement_end(model, p));
    for_each_line(w, 1, n,
                  [&](const Index& i) { w.line("[", y, i, letter, star, start, "]", end); });
  }
}

}  // namespace

void write_change_block(ScriptWriter& w, const Model& model, bool x, std::int64_t n) {
  const VariableNames v(x ? model.x_name : model.y_name);
  const Name y(v.stem), ly(v.level), dy(v.difference);
  const bool differences = model.differences(x);
  // A level at every unit of time; where the occasions are a unit apart, one an occasion.
  const std::int64_t levels = level_count(model, n);
  // The first indicator's letter, where a level has several: y1a.
  const Name a(indicator_letter(model, 0));
  w.line("!For the variable ", y);
  w.line("!Oberved variables and latent level");
  if (model.indicators > 1) {
    write_indicators(w, model, x, n);
  } else if (model.times.empty()) {
    for_each_line(w, 1, n, [&](const Index& i) { w.line(ly, i, " by ", y, i, " @1;"); });
  } else {
    for_each_one(w, 1, n, [&](const Index& i) {
      w.line(ly, Index(level_of(model, i.value())), " by ", y, i, " @1;");
    });
  }
  if (!model.times.empty()) {
    // A phantom has no indicator of its own: a loading fixed at 0 makes it a latent variable.
    w.line("!Phantom levels, which no occasion measures: ", phantom_names(model, v.level, n));
    for_each_one(w, 1, levels, [&](const Index& k) {
      if (occasion_at(model, k.value()) == 0) w.line(ly, k, " by ", y, "1", a, "@0;");
    });
  }
  w.line("!Autoregressive part");
  for_each_line(w, 2, levels, [&](const Index& i) { w.line(ly, i, " on ", ly, i - 1, " @1;"); });
  if (differences) {
    w.line("!Difference score on latent level");
    for_each_line(w, 1, levels - 1,
                  [&](const Index& i) { w.line(dy, i, " by ", ly, i + 1, " @1;"); });
  }
  if (model.proportional(x)) {
    w.line("!Auto-porpotion of difference score on level");
    w.line("! add the starting values after *");
    const std::vector<Parameter> table = parameters(model);
    const Parameter& beta = parameter(table, x ? Labelled::BetaX : Labelled::BetaY);
    const Name start(beta.start), label(statement_end(model, beta));
    for_each_line(w, 1, levels - 1,
                  [&](const Index& i) { w.line(dy, i, " on ", ly, i, " *", start, label); });
  }
  if (model.slope(x)) {
    w.line("!Model relationship between slope and ds");
    const Name slope(v.slope);
    for_each_line(w, 1, levels - 1, [&](const Index& i) { w.line(slope, " by ", dy, i, " @1;"); });
  }
  w.line(std::string_view(v.initial), " by ", ly, "1 @1;");
  // Users' scripts carry x's means comment with its odd leading blank, so it stays.
  w.line(x ? " !Set the means and variance to be 0" : "! Set the means and variance to be 0");
  // The occasion's measurement o and its level k.
  auto zero = [&](const Index& o, const Index& k) {
    if (differences) {
      w.line("[", y, o, a, "@0]; [", ly, k, "@0]; [", dy, k, "@0]; ", ly, k, "@0; ", dy, k, "@0;");
    } else {
      w.line("[", y, o, a, "@0]; [", ly, k, "@0]; ", ly, k, "@0;");
    }
  };
  if (model.times.empty()) {
    for_each_line(w, 1, n - 1, [&](const Index& i) { zero(i, i); });
  } else {
    // A phantom level has no measurement whose intercept is fixed.
    for_each_one(w, 1, levels - 1, [&](const Index& k) {
      const std::int64_t occasion = occasion_at(model, k.value());
      if (occasion != 0) return zero(Index(occasion), k);
      if (differences) {
        w.line("[", ly, k, "@0]; [", dy, k, "@0]; ", ly, k, "@0; ", dy, k, "@0;");
      } else {
        w.line("[", ly, k, "@0]; ", ly, k, "@0;");
      }
    });
  }
  // The last occasion has no difference score.
  const Index last(n), last_level(levels);
  w.line("[", y, last, a, "@0]; [", ly, last_level, "@0];", ly, last_level, "@0;");
  if (model.indicators > 1) write_intercepts(w, model, x, n);
}

// SEM engines let latent variables that predict nothing covary by default; these don't.
void write_final_covariances(ScriptWriter& w, const Model& model, std::int64_t n) {
  if (!has_final_pairs(model, n)) return;
  w.line("!Set the covariances of the latent variables that predict nothing to be 0");
  for_each_final_pair(w, model, n, [&](std::string_view a, Index i, std::string_view b, Index j) {
    w.line(a, i, " with ", b, j, "@0;");
  });
}

namespace {

// The initial levels, then the slopes, each with the starting value of its mean or variance.
std::string factor_list(const Model& model, ParameterKind kind) {
  const std::vector<Parameter> table = parameters(model);
  std::string list;
  for (const Parameter* p : factor_rows(table, kind))
    list += (list.empty() ? "" : " ") + term_name(model, p->to) +
            (p->start.empty() ? "" : "*" + p->start);
  return list;
}

}  // namespace

void write_factor_moments(ScriptWriter& w, const Model& model) {
  w.line("[", factor_list(model, ParameterKind::Mean), "];");
  w.line(factor_list(model, ParameterKind::Variance), ";");
  if (model.covariates.empty()) return;
  // Each variable's initial level and slope, as researchers list them: y0 sy x0 sx ON age sex.
  std::vector<std::string> factors;
  for (const Parameter& p : parameters(model))
    if (p.kind == ParameterKind::Variance && p.label == 0)
      factors.push_back(term_name(model, p.to));
  // After each, the ones that follow it: " sy x0 sx", " x0 sx", ...
  std::vector<std::string> after(factors.size() + 1);
  for (std::size_t k = factors.size(); k-- > 0;) after[k] = " " + factors[k] + after[k + 1];
  std::string covariates;
  for (const std::string& c : model.covariates) covariates += " " + c;
  w.line("!The covariates' effects on the initial levels and slopes");
  w.line(std::string_view(after[0]).substr(1), " ON", covariates, ";");
  // Regressed, they are dependent variables: their residuals covary, stated rather than left to
  // Mplus's defaults, which free covariances of independent variables.
  w.line("!The residual covariances of the initial levels and slopes");
  for (std::size_t k = 0; k + 1 < factors.size(); ++k)
    w.line(std::string_view(factors[k]), " WITH", after[k + 1], ";");
}

const char* residuals_comment(const Model& model) {
  return model.residuals == Residuals::Free ? "!Set the residuals free at each occasion"
                                            : "!Set all residuals to be equal";
}

std::string statement_end(const Model& model, const Parameter& p, const char* before) {
  return labelled_throughout(model, p) ? before + std::to_string(p.label) + ");" : ";";
}

void write_indicator_residuals(ScriptWriter& w, const Model& model, bool x,
                               std::int64_t occasions) {
  const Labelled which = x ? Labelled::ResidualX : Labelled::ResidualY;
  std::vector<Name> letters, starts, ends;
  for (const Parameter& p : parameters(model)) {
    if (p.labelled != which || p.label == 0) continue;
    letters.emplace_back(indicator_letter(model, p.to.indicator));
    starts.emplace_back(p.start);
    ends.emplace_back(statement_end(model, p));
  }
  const Name stem(x ? model.x_name : model.y_name);
  for_each_line(w, 1, occasions, [&](const Index& i) {
    for (std::size_t k = 0; k < letters.size(); ++k)
      w.part(stem, i, letters[k], "*", starts[k], ends[k]);
    w.line();
  });
}

void write_univariate_body(ScriptWriter& w, const Model& model, std::int64_t occasions) {
  write_change_block(w, model, false, occasions);
  write_final_covariances(w, model, level_count(model, occasions));
  write_factor_moments(w, model);
  w.line(residuals_comment(model));
  if (model.indicators > 1) return write_indicator_residuals(w, model, false, occasions);
  const std::vector<Parameter> table = parameters(model);
  const Parameter& residual = parameter(table, Labelled::ResidualY);
  const Name stem(model.y_name), start(residual.start), label(statement_end(model, residual));
  for_each_line(w, 1, occasions, [&](const Index& i) { w.line(stem, i, "*", start, label); });
}

}  // namespace ldsgen
