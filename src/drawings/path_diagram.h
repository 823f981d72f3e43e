// The path diagram of a script, drawn from the script's own statements as SVG: observed variables
// as squares, latent ones as circles, one-headed arrows for loadings and regressions, two-headed
// ones for variances and covariances, fixed values printed and free parameters named, or with a
// fit's values in their place.
#ifndef LDSGEN_PATH_DIAGRAM_H_
#define LDSGEN_PATH_DIAGRAM_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mplus_statements.h"

namespace ldsgen {

/// What a fit found, to print on a drawing in place of the free parameters' names: each free
/// statement's text ("0.412**") by the statement as the R script states it, in lower case
/// ("ly2 ~ ly1", "y0 ~~ sy", "y0 ~1", "ly1 =~ y1b"), and the drawing's title (a group's; empty
/// without groups). A statement it lacks keeps its parameter's symbol.
struct DiagramValues {
  std::string title;
  std::map<std::string, std::string> by_statement;
};

/// Reads a script as its statements come and draws them.
class DiagramReader : public StatementReader {
 public:
  /// The diagram of everything read, with a legend of the parameters' names below it or not.
  std::string svg(bool legend = true) const;
  /// The diagram with a fit's values: a drawing for each of `drawings` (a group's), one below
  /// another under its title, with the notes and then `note` (what the values are) below them.
  std::string svg(const std::vector<DiagramValues>& drawings, const std::string& note) const;

 private:
  struct Drawn;
  /// The drawing with `values` in place of the names (none: the names), with room for values
  /// `widest_value` wide.
  Drawn draw(const DiagramValues* values, double widest_value) const;
};

/// The diagram of a whole script; statements it does not know are added to `unknown`.
std::string path_diagram(std::string_view script, std::vector<std::string>* unknown = nullptr,
                         bool legend = true);

}  // namespace ldsgen

#endif  // LDSGEN_PATH_DIAGRAM_H_
