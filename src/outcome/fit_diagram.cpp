/*
 * Draws the model's path diagram with the fit's values in place of the paths' names. fit_diagram
 * writes the model's script through a ScriptWriter into a DiagramSink, which hands each chunk to a
 * DiagramReader. After the writer is flushed and the reader ended, the reader draws SVG from
 * diagram_values: one DiagramValues per group, mapping each statement's "lhs op rhs" key to the
 * text starred() makes of its value, plus a note saying what the values are.
 */
#include "fit_diagram.h"

#include <cmath>

#include "formats.h"
#include "piece_writer.h"
#include "script.h"

namespace ldsgen {

namespace {

// The script's lines go straight to the diagram's reader, which keeps only what it draws.
class DiagramSink : public Sink {
 public:
  explicit DiagramSink(DiagramReader* reader) : reader_(reader) {}
  // Hands every chunk to the reader as it comes and reports every write as a success.
  bool write(const char* data, std::size_t size) override {
    reader_->text(std::string_view(data, size));
    return true;
  }

 private:
  DiagramReader* reader_;
};

}  // namespace

std::string starred(double value, double se) {
  if (!std::isfinite(value)) return "";
  std::string text = in_decimals(value, 3);
  // A value that rounds to zero has no sign.
  if (text.find_first_of("123456789") == std::string::npos && text[0] == '-') text.erase(0, 1);
  // A NaN, zero or negative standard error fails this test, so the value gets no stars.
  if (!(se > 0)) return text;
  // Two-sided normal p of z = value / se; for example 0.33 / 0.1 gives z 3.3 and p about .00097,
  // which earns three stars.
  const double p = std::erfc(std::fabs(value / se) / std::sqrt(2.0));
  return text + (p < 0.001 ? "***" : p < 0.01 ? "**" : p < 0.05 ? "*" : "");
}

std::vector<DiagramValues> diagram_values(const Model& m,
                                          const std::vector<StatementRow>& statements,
                                          bool standardized) {
  // Without groups there is one untitled drawing.
  std::vector<DiagramValues> drawings(m.groups.empty() ? 1 : m.groups.size());
  for (std::size_t g = 0; g < m.groups.size(); ++g)
    drawings[g].title = "Group " + m.groups[g].name + " (" + m.groups[g].code + ")";
  for (const StatementRow& row : statements) {
    std::size_t g = 0;
    while (g < m.groups.size() && m.groups[g].code != row.group) ++g;
    // The key is "dy1 ~ ly1" for a path, or just "lhs op" where rhs is empty; a later row with the
    // same key overwrites an earlier one.
    const std::string key = row.lhs + " " + row.op + (row.rhs.empty() ? "" : " " + row.rhs);
    drawings[g].by_statement[key] =
        standardized ? starred(row.std_all, row.se_std) : starred(row.estimate, row.se);
  }
  return drawings;
}

std::string fit_diagram(const Model& m, std::int64_t occasions,
                        const std::vector<StatementRow>& statements, bool standardized) {
  DiagramReader reader;
  DiagramSink sink(&reader);
  ScriptWriter w(sink);
  write_model_sections(w, m, occasions);
  // The flush must come before end() so the reader has seen all of the script's text.
  w.flush();
  reader.end();
  const std::string estimator = m.estimator == Estimator::MLR ? "MLR" : "ML";
  const std::string note =
      (standardized ? "Standardized estimates (std.all) of the " + estimator + " fit"
                    : "Estimates of the " + estimator + " fit") +
      "; * p < .05, ** p < .01, *** p < .001 (two-sided z tests); fixed values as fixed.";
  return reader.svg(diagram_values(m, statements, standardized), note);
}

}  // namespace ldsgen
