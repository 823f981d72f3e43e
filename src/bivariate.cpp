/*
 * Writes the bivariate script's body. It writes the y change block and then the x block through
 * the univariate writer, then each coupling between them. It ends with the final covariances, the
 * factor means and variances, and the residual lines, whose shared labels (5), (6) and (7) tie
 * each residual term to one value across occasions.
 */
#include "bivariate.h"

#include <string>

#include "model.h"
#include "script_writer.h"
#include "univariate.h"

namespace ldsgen {

namespace {

// The coupling into one variable's change from the other's level, under its comment.
void write_coupling(ScriptWriter& w, const Model& model, bool into_x, std::int64_t n) {
  // With no coupling in this direction, nothing is written, not even the blank line and the
  // comment.
  if (!model.coupled_into(into_x)) return;
  const VariableNames to(into_x ? model.x_name : model.y_name);
  const VariableNames from(into_x ? model.y_name : model.x_name);
  const Name label(into_x ? "(3);" : "(4);"), start(model.start(into_x ? 3 : 4));
  const Name difference(to.difference), level(from.level);
  w.line();
  w.line("!coupling from ", from.stem, " to ", to.stem);
  // One line per index in the range 1 to n - 1 as passed: the change at i is regressed on the
  // other variable's level at i. Every line carries the same label, (3) into x or (4) into y, so
  // all of them share one path.
  for_each_line(w, 1, n - 1, [&](const Index& i) {
    w.line(difference, i, " on ", level, i, "*", start, label);
  });
}

}  // namespace

void write_bivariate_body(ScriptWriter& w, const Model& model, std::int64_t occasions) {
  const std::int64_t n = occasions;
  const VariableNames y(model.y_name), x(model.x_name);
  write_change_block(w, model, false, n);
  w.line("!beginning the codes for ", x.stem, " variables");
  write_change_block(w, model, true, n);
  write_coupling(w, model, true, n);
  write_coupling(w, model, false, n);
  write_final_covariances(w, model, n);
  w.line("[", factor_list(model, "mean-"), "];");
  w.line(factor_list(model, "var-"), ";");
  w.line("!Set all residuals to be equal");
  // The starting values and stems are built once as Names before the loops and reused on every
  // line.
  const Name ry(model.start(5)), rx(model.start(6)), rc(model.start(7)), ys(y.stem), xs(x.stem);
  for_each_line(w, 1, n,
                [&](const Index& i) { w.line(ys, i, "*", ry, " (5);", xs, i, "*", rx, " (6);"); });
  w.line("! Set the correlated residuals");
  for_each_line(w, 1, n, [&](const Index& i) { w.line(ys, i, " with ", xs, i, "*", rc, " (7);"); });
}

}  // namespace ldsgen
