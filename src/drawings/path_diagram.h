// The path diagram of a script, drawn from the script's own statements as SVG: observed variables
// as squares, latent ones as circles, one-headed arrows for loadings and regressions, two-headed
// ones for variances and covariances, fixed values printed and free parameters named.
#ifndef LDSGEN_PATH_DIAGRAM_H_
#define LDSGEN_PATH_DIAGRAM_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mplus_statements.h"

namespace ldsgen {

/// Reads a script as its statements come and draws them.
class DiagramReader : public StatementReader {
 public:
  /// The diagram of everything read, with a legend of the parameters' names below it or not.
  std::string svg(bool legend = true) const;
};

/// The diagram of a whole script; statements it does not know are added to `unknown`.
std::string path_diagram(std::string_view script, std::vector<std::string>* unknown = nullptr,
                         bool legend = true);

}  // namespace ldsgen

#endif  // LDSGEN_PATH_DIAGRAM_H_
