// How Mplus's DATA statement holds a data file's name: Mplus reads only the first 90 characters
// of a line, so a long name is broken into lines of its own. The writer writes these lines and
// the answers refuse a name that can't be broken to fit.
#ifndef LDSGEN_DATA_STATEMENT_H_
#define LDSGEN_DATA_STATEMENT_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace ldsgen {

/// Mplus reads only the first 90 characters of a line.
constexpr std::size_t kMplusLineWidth = 90;

/// The DATA statement of a data file name, as lines of three pieces. It is one line where it fits
/// in the 90 characters Mplus reads of a line; else the name goes in quotes, broken just after
/// its slashes (Mplus joins the lines of a quoted name), with the closing `";` on the last line.
struct DataLine {
  std::string_view head, text, tail;
};
struct DataStatement {
  std::vector<DataLine> lines;
  bool too_wide = false;  // a part between slashes is wider than a line of its own
};
DataStatement data_statement(std::string_view data_file);

}  // namespace ldsgen

#endif  // LDSGEN_DATA_STATEMENT_H_
