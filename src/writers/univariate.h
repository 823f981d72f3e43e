// The univariate latent difference score model, and the change block that models one measured
// variable over the occasions, which the bivariate model writes once for each of its variables.
#ifndef LDSGEN_UNIVARIATE_H_
#define LDSGEN_UNIVARIATE_H_

#include <cstdint>
#include <string>

namespace ldsgen {

class ScriptWriter;
struct Model;
enum class ParameterKind;
struct Parameter;

/// Levels, autoregression, difference scores, proportional change, slope, initial level and the
/// fixed means and variances of one variable (x when `x`, else y).
void write_change_block(ScriptWriter& w, const Model& model, bool x, std::int64_t occasions);

/// The covariances, fixed at 0, of the latent variables that predict nothing, which SEM engines
/// would otherwise free.
void write_final_covariances(ScriptWriter& w, const Model& model, std::int64_t occasions);

/// The free means, then the free variances, of the initial levels and the slopes there are, each
/// with its starting value after a *, where one was given: "[y0*20 x0 sy];"; and their
/// regression on the covariates, if any, which makes those intercepts and residual variances.
void write_factor_moments(ScriptWriter& w, const Model& model);

/// The residual variances of one variable's indicators, where its levels have several: an
/// occasion's on a line, each indicator's held equal over time or free at each occasion.
void write_indicator_residuals(ScriptWriter& w, const Model& model, bool x, std::int64_t occasions);

/// The comment over the residual variances, as the model holds them: equal or free.
const char* residuals_comment(const Model& model);
/// What ends a labelled statement: its equality label, " (2);", or just ";" where the row is
/// free at each occasion or in each group (whose sections label it).
std::string statement_end(const Model& model, const Parameter& p, const char* before = " (");

/// The MODEL body of the univariate model: the change block of y, then its free initial level
/// and slope and its equal residual variances.
void write_univariate_body(ScriptWriter& w, const Model& model, std::int64_t occasions);

}  // namespace ldsgen

#endif  // LDSGEN_UNIVARIATE_H_
