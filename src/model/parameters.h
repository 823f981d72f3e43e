// The model's free parameters, a row each, with every name a parameter goes by: the label number
// the Mplus script carries, the key the page and the options use, the R name of the lavaan
// script, the symbol a drawing shows and its meaning in words. Writers, readers, drawings,
// options and messages take their parameters and names from here, so that a parameter is
// spelled once.
#ifndef LDSGEN_PARAMETERS_H_
#define LDSGEN_PARAMETERS_H_

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace ldsgen {

/// One of the model's two variables.
enum class Variable { Y = 0, X = 1 };

/// What a parameter is in the model's equations.
enum class ParameterKind { Regression, Mean, Variance, Covariance, Loading };

/// The variables of one measure: the observed one at each occasion, its latent level and
/// difference score, its initial level and its slope; and a covariate, a column of the data file
/// that predicts the initial levels and slopes.
enum class Role { Observed, Level, Difference, Initial, Slope, Covariate };

/// A variable of the model: `Level` of `X` is lx1 ... lxN; a covariate is the model's
/// `covariate`-th (from 0), whatever `variable` says.
struct Term {
  Role role;
  Variable variable;
  std::size_t covariate = 0;
  /// An observed variable's indicator, from 0 (a), where the levels have several.
  int indicator = 0;
};

/// The parameters held equal over the occasions by one label each; the numbers scripts carry
/// depend on the model's kind, so the writers go by these.
enum class Labelled {
  BetaY,         // dy ON ly: y's proportional change
  BetaX,         // dx ON lx
  CouplingYToX,  // dx ON ly: y's level drives x's change
  CouplingXToY,  // dy ON lx
  ResidualY,     // y WITH y over the occasions
  ResidualX,     //
  ResidualCov,   // y WITH x at each occasion
  ChangeYToX,    // dx2 ON dy1: y's change drives x's change at the next occasion
  ChangeXToY,    // dy2 ON dx1
  LoadingY,      // ly1 BY y1b: an indicator's loading, past the first, the same at every occasion
  LoadingX,      //
  InterceptY,    // [y1b]: an indicator's intercept, past the first
  InterceptX,    //
};

/// The couplings in the order the scripts write them: the levels' on the changes, then the
/// changes' on the next changes.
constexpr Labelled kCouplings[] = {Labelled::CouplingYToX, Labelled::CouplingXToY,
                                   Labelled::ChangeYToX, Labelled::ChangeXToY};

struct Parameter {
  ParameterKind kind;
  /// Regression: `to` on `from`; (co)variance: `to` with `from`; mean: `to` alone; loading: `to`
  /// (an indicator) on `from` (its level).
  Term to, from;
  /// The equality label of a parameter held equal over the occasions; 0 for an initial level's
  /// or slope's mean, variance or covariance.
  int label;
  /// Which labelled parameter it is, where it has a label.
  Labelled labelled;
  /// The name the page, the dynamics and --start use: beta-y, coupling-y-to-x, mean-y0, var-sy,
  /// cov-y0-sy; empty for the residuals' and the covariates' effects, which the dynamics do not
  /// take.
  std::string key;
  /// The lavaan label: beta_dep, coupling_anx_to_dep, resvar_dep, rescov_anx_dep, mean_y0 (the
  /// factors' only where groups are held equal).
  std::string r_name;
  /// The R name scripts written before gave it (gamma_anx_dep), which --start still takes.
  std::string former_r_name;
  /// What a drawing calls it: βdep, γanx,dep, σ²y, φy0,sy, μsx.
  std::string symbol;
  /// In words: "the proportional change of y", "the coupling from y to x".
  std::string meaning;
  /// The starting value typed for it, as typed; empty where none was.
  std::string start;
  /// Whether --start may give it a value: not a covariance of initial levels and slopes, which
  /// the Mplus script does not state.
  bool startable;
  /// A parameter the model frees at each occasion rather than holding it equal: the scripts
  /// write it without its equality label, and it counts once an occasion. Its label's number
  /// and names still give a starting value to every occasion's.
  bool each_occasion;
};

/// The model's free parameters, those held equal by a label counted once (and those free at each
/// occasion once a row): the initial levels' and slopes' means, the proportional changes and
/// couplings in the order the page shows them, the variances and covariances, then the
/// residuals.
std::vector<Parameter> parameters(const Model& model);

/// The rows of one variable's indicators past the first of one kind (its loadings, intercepts or
/// residual variances), in order; none where its levels have one indicator.
std::vector<Parameter> indicator_rows(const Model& model, Labelled which);

/// The row of a labelled parameter; it must be one the model has.
const Parameter& parameter(const std::vector<Parameter>& table, Labelled which);
// A row of a table that is about to go is no row at all.
const Parameter& parameter(std::vector<Parameter>&& table, Labelled which) = delete;
/// Whether the model has that labelled parameter.
bool has(const Model& model, Labelled which);
/// The number of a labelled parameter's label in this model (of its indicator, from 0, for an
/// indicator's loading, intercept or residual variance).
int label_number(const Model& model, Labelled which, int indicator = 0);
/// The initial levels' and slopes' rows of one kind (Mean or Variance) in the order the scripts
/// list them: the initial levels, then the slopes (y0 x0 sy sx).
std::vector<const Parameter*> factor_rows(const std::vector<Parameter>& table, ParameterKind kind);
/// The row of a factor's mean, variance or covariance by its key; null if the model has none.
const Parameter* by_key(const std::vector<Parameter>& table, std::string_view key);
/// The row a name means: a label's number, an R name (or a former one), or a key; null if none.
const Parameter* by_name(const std::vector<Parameter>& table, std::string_view name);

const Parameter* by_key(std::vector<Parameter>&& table, std::string_view key) = delete;
const Parameter* by_name(std::vector<Parameter>&& table, std::string_view name) = delete;

/// Whether the model holds a row equal across its groups, as --equal names it: by its label's
/// number, R name or key; with "change", every proportional change and coupling; with "all",
/// every row.
bool held_equal(const Model& model, const Parameter& p);
/// Whether a name given to --equal names something the model has: a row, "change" or "all".
bool names_equal(const std::vector<Parameter>& table, std::string_view name);

/// Whether a labelled row's statements carry its label where the whole model is stated: not
/// when it is free at each occasion, nor when it is free in each group, where each group's
/// statements carry a label of their own.
bool labelled_throughout(const Model& model, const Parameter& p);

/// The name of one of the model's variables at an occasion (0 where it has none): y3, ly3, dy2,
/// y0, sy.
std::string term_name(const Model& model, Term term, std::int64_t occasion = 0);

/// An initial level or slope in words: "the initial level of y", "the slope of x"; a covariate
/// by its name.
std::string term_words(const Model& model, Term term);

}  // namespace ldsgen

#endif  // LDSGEN_PARAMETERS_H_
