/*
 * Writes the MODEL body of the two-variable model. It writes y's change block, then x's, then each
 * coupling the model has, the covariances of the final latents and the factor moments, and then
 * the residuals. The order of the calls is the order of the statements in the script.
 * write_coupling is called once per coupling kind and writes nothing for one the model lacks.
 */
#include "bivariate.h"

#include <string>

#include "model.h"
#include "parameters.h"
#include "piece_writer.h"
#include "univariate.h"

namespace ldsgen {

namespace {

// The coupling into one variable's change from the other's level, or from its change at the
// occasion before, under its comment.
void write_coupling(ScriptWriter& w, const Model& model, Labelled which, std::int64_t n) {
  // A model without this coupling gets no blank line or comment for it either.
  if (!has(model, which)) return;
  const std::vector<Parameter> table = parameters(model);
  const Parameter& coupling = parameter(table, which);
  const Name label(statement_end(model, coupling, "(")), start(coupling.start);
  const bool into_x = coupling.to.variable == Variable::X;
  const VariableNames to(into_x ? model.x_name : model.y_name);
  const VariableNames from(into_x ? model.y_name : model.x_name);
  const Name difference(to.difference), level(from.level), change(from.difference);
  w.line();
  // A level coupling regresses the difference at each i from 1 to n-1 on the other's level at i,
  // with its start and label. For n of 3 this writes dx1 on ly1 and dx2 on ly2.
  if (coupling.from.role == Role::Level) {
    w.line("!coupling from ", from.stem, " to ", to.stem);
    for_each_line(w, 1, n - 1, [&](const Index& i) {
      w.line(difference, i, " on ", level, i, "*", start, label);
    });
    return;
  }
  // A change-to-change coupling reaches the next occasion: the difference at i+1 on the other's
  // change at i, for i from 1 to n-2. That is one statement fewer, so n of 4 writes dx2 on dy1 and
  // dx3 on dy2.
  w.line("!change-to-change coupling from ", from.stem, " to ", to.stem);
  for_each_line(w, 1, n - 2, [&](const Index& i) {
    w.line(difference, i + 1, " on ", change, i, "*", start, label);
  });
}

}  // namespace

void write_bivariate_body(ScriptWriter& w, const Model& model, std::int64_t occasions) {
  const std::int64_t n = occasions;
  const VariableNames y(model.y_name), x(model.x_name);
  write_change_block(w, model, false, n);
  w.line("!beginning the codes for ", x.stem, " variables");
  write_change_block(w, model, true, n);
  // The couplings and the latent variables are by level, a level at every unit of time.
  const std::int64_t levels = level_count(model, n);
  for (Labelled coupling : kCouplings) write_coupling(w, model, coupling, levels);
  write_final_covariances(w, model, levels);
  write_factor_moments(w, model);
  w.line(residuals_comment(model));
  if (model.indicators > 1) {
    // Indicators of different variables don't covary: the levels carry the relation.
    write_indicator_residuals(w, model, false, n);
    // Returning the void call ends the body after x's indicator residuals, so the single-indicator
    // residuals below are written only when there is one indicator.
    return write_indicator_residuals(w, model, true, n);
  }
  const std::vector<Parameter> table = parameters(model);
  const Parameter &y_residual = parameter(table, Labelled::ResidualY),
                  &x_residual = parameter(table, Labelled::ResidualX),
                  &covariance = parameter(table, Labelled::ResidualCov);
  const Name ry(y_residual.start), rx(x_residual.start), rc(covariance.start), ys(y.stem),
      xs(x.stem);
  const Name ly(statement_end(model, y_residual)), lx(statement_end(model, x_residual)),
      lc(statement_end(model, covariance));
  // With one indicator, each occasion gets one line holding y's residual variance and then x's,
  // each with its start and statement end. The second loop relates y and x only at the same
  // occasion.
  for_each_line(w, 1, n, [&](const Index& i) { w.line(ys, i, "*", ry, ly, xs, i, "*", rx, lx); });
  w.line("! Set the correlated residuals");
  for_each_line(w, 1, n, [&](const Index& i) { w.line(ys, i, " with ", xs, i, "*", rc, lc); });
}

}  // namespace ldsgen
