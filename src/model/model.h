// The description of a model that every writer and check takes: which variables, their names,
// which parts of change each has, which way the variables are coupled, and starting values.
// Built with no options, it is the model ldsgen has always written.
#ifndef LDSGEN_MODEL_H_
#define LDSGEN_MODEL_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "words.h"

namespace ldsgen {

/// The variables a script measures: y alone, or y and x.
enum class ModelKind { Univariate = 0, Bivariate = 1 };

/// The parts of a variable's change: a constant slope, proportional change of the level, both
/// (dual) or neither (the level stays as it was).
enum class Change { Dual, Proportional, Constant, None };

/// Which level predicts which variable's change in the bivariate model.
enum class Coupling { Both, YToX, XToY, None };

/// The residual variances of the observed variables: held equal over the occasions, or free at
/// each.
enum class Residuals { Equal, Free };

/// How several indicators of a level are held over time: their loadings and intercepts (strong)
/// or their loadings only (weak).
enum class Invariance { Strong, Weak };

/// The most indicators a level may have: an occasion's names then still fit a line of Mplus.
constexpr int kMostIndicators = 9;

/// The names of one variable's statements, all made from its stem: y1, ly1, dy1, y0 and sy.
/// How a model is estimated: ML, or ML with robust standard errors and a scaled chi-square.
enum class Estimator { ML, MLR };

struct VariableNames {
  explicit VariableNames(std::string_view stem);
  std::string stem, level, difference, slope, initial;
};

struct Model {
  Model() = default;
  /// The model of that kind as ldsgen has always written it.
  Model(ModelKind k) : kind(k) {}  // NOLINT(google-explicit-constructor): a kind is a model

  ModelKind kind = ModelKind::Univariate;
  std::string y_name = "y", x_name = "x";
  Change y_change = Change::Dual, x_change = Change::Dual;
  Coupling coupling = Coupling::Both;
  /// Which variable's change predicts the other's change at the next occasion (dx2 ON dy1).
  Coupling change_coupling = Coupling::None;
  Residuals residuals = Residuals::Equal;
  /// The measured variables of each variable at each occasion, the indicators of its level:
  /// y1a y1b y1c where there are more than one, y1 where there is one.
  int indicators = 1;
  Invariance invariance = Invariance::Strong;
  /// Starting values by equality label, as typed.
  std::map<int, std::string> starts;
  /// Starting values given by a label's name (beta_y, coupling-y-to-x), which the model's kind
  /// and names settle; in the order given.
  std::vector<std::pair<std::string, std::string>> named_starts;
  /// Starting values of the initial levels' and slopes' means and variances, by key (mean-y0,
  /// var-sy, ...).
  std::map<std::string, std::string> factor_starts;
  /// Whether a stem was chosen, so that a count making its names too long is refused.
  bool named = false;
  /// The data file's columns in order, the model's observed variables among them; empty when the
  /// file holds just those. The ID column, if any, is one of them.
  std::vector<std::string> columns;
  std::string id;
  /// Columns of the data file that predict every initial level and slope, in order.
  std::vector<std::string> covariates;
  /// The occasions' times in whole units, the first 0, one an occasion; empty when the
  /// occasions are one unit apart. The model has a level at every unit from 0 to the last; a
  /// level no occasion measures is a phantom.
  std::vector<std::int64_t> times;
  /// The column whose codes divide the cases into groups, each fitted with parameters of its own
  /// unless held equal; empty for one group.
  std::string group_column;
  /// The groups in order: the code the column holds and the name scripts, outputs and figures
  /// give the group.
  struct Group {
    std::string code, name;
  };
  std::vector<Group> groups;
  /// The parameters held equal across the groups, as named: a label's number, R name or key;
  /// "change" for every proportional change and coupling, "all" for every parameter.
  std::vector<std::string> equal;
  /// How the data file marks a missing value: "." (Mplus's own), "*", or a number such as -999.
  std::string missing = ".";
  /// How the model is estimated: maximum likelihood, or with standard errors and a chi-square
  /// robust to data that are not normal (MLR).
  Estimator estimator = Estimator::ML;
  /// Whether the results add the standardized estimates (std.lv and std.all).
  bool standardized = false;
  /// The confidence level of the estimates' intervals.
  double ci_level = 0.95;

  Change change(bool x) const { return x ? x_change : y_change; }
  bool slope(bool x) const;
  bool proportional(bool x) const;
  /// Whether the other variable's level predicts this one's change.
  bool coupled_into(bool x) const;
  /// Whether the other variable's change predicts this one's change at the next occasion.
  bool change_coupled_into(bool x) const;
  /// Whether the variable has difference scores at all: only when something changes it. (A
  /// change coupling is taken only between variables that change of their own.)
  bool differences(bool x) const { return slope(x) || proportional(x) || coupled_into(x); }
};

/// What follows an observed variable's stem and occasion: its indicator's letter (from 0, a),
/// where the levels have several; nothing where they have one.
std::string indicator_letter(const Model& model, int indicator);

/// The most units of time the last occasion may lie from the first.
constexpr std::int64_t kLatestTime = 999;
/// How many latent levels each variable has: one at every unit of time, from the first
/// occasion's to the last's.
std::int64_t level_count(const Model& model, std::int64_t occasions);
/// The level (from 1) an occasion (from 1) measures.
std::int64_t level_of(const Model& model, std::int64_t occasion);
/// The occasion that measures a level; 0 for a phantom.
std::int64_t occasion_at(const Model& model, std::int64_t level);

/// The phantom levels of a variable whose levels are named STEM1, STEM2 ...: "ly4 ly6", or
/// "none".
std::string phantom_names(const Model& model, std::string_view level_stem, std::int64_t occasions);

/// The latent variables of one variable that predict nothing, which SEM engines let covary by
/// default: its difference scores (occasions 1 to N-1) when no slope loads on them, its last level
/// when it has no difference scores, else none (first > last).
struct FinalLatents {
  bool levels;
  std::int64_t first, last;
};
FinalLatents final_latents(const Model& model, bool x, std::int64_t occasions);
/// Whether any two of them are there to be kept from covarying.
bool has_final_pairs(const Model& model, std::int64_t occasions);

/// Names for the change kinds and couplings, as options and the page spell them.
std::optional<Change> change_argument(std::string_view word);
std::optional<Coupling> coupling_argument(std::string_view word);
std::optional<Residuals> residuals_argument(std::string_view word);
const char* change_word(Change change);
const char* coupling_word(Coupling coupling);
const char* residuals_word(Residuals residuals);
std::optional<Invariance> invariance_argument(std::string_view word);
const char* invariance_word(Invariance invariance);

/// Whether a text is a decimal number as starting values and missing-value codes are written:
/// a sign, digits, a point.
bool is_decimal(std::string_view text);

/// Why a stem can't name a variable; empty when it can.
std::string stem_problem(std::string_view stem);
/// Why two stems can't name the two variables of one script (a name both would declare).
std::string stems_clash(std::string_view y, std::string_view x);
/// Why a chosen stem makes a name longer than Mplus allows at this count; empty if none does.
std::string stem_length_problem(const Model& model, std::int64_t occasions);

/// Why a name can't be a column of the data file in Mplus; empty when it can.
std::string column_name_problem(std::string_view name);
/// Why the data file's columns, as given, don't fit the model at this count: an observed variable
/// missing, a column named as one of the model's latent variables; empty when they fit.
std::string columns_problem(const Model& model, std::int64_t occasions);
/// Why a count is refused for this model: names too long or columns that don't fit.
std::string model_count_problem(const Model& model, std::int64_t occasions);
/// How many observed variables the model has at this count: y1 ... yN, x1 ... xN.
std::int64_t observed_count(const Model& model, std::int64_t occasions);
/// The observed variable at this place in that order (from 0), as the script names it.
std::string observed_name(const Model& model, std::int64_t place, std::int64_t occasions);
/// The observed variable a name is, in any case, as the script names it; empty if none.
std::string observed_match(const Model& model, std::string_view name, std::int64_t occasions);
/// The most characters of a starting value: more digits than a double holds say nothing more.
constexpr std::size_t kLongestStart = 16;
/// Why a starting value "LABEL=VALUE" is refused; else stores it in the model and returns "". A
/// label is its number, its R name or its key; the factors' means and variances go by their keys.
std::string add_start(Model* model, std::string_view text);

}  // namespace ldsgen

#endif  // LDSGEN_MODEL_H_
