// A whole data file's values, read as Mplus reads free-format data, for fitting: the cases'
// values of the model's measured variables, a missing one as NaN.
#ifndef LDSGEN_DATA_VALUES_H_
#define LDSGEN_DATA_VALUES_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace ldsgen {

/// Reads a data file's values a block at a time, as Mplus reads free-format data: values
/// separated by blanks, tabs or commas, poured into cases of as many values as the file has
/// columns; hands each case's values of the measured variables `names` (in that order, NaN where
/// missing) to `each`, so that a file of any size costs the memory of one case.
class CaseReader {
 public:
  CaseReader(const Model& model, std::int64_t occasions, const std::vector<std::string>& names,
             std::function<void(const std::vector<double>&)> each);
  /// Text as it comes, in blocks that may end inside a value.
  void text(std::string_view block);
  /// Why the file can't be read so (a value that is no number, a last case cut short, a column
  /// the model measures that the file lacks); empty when it can.
  std::string end();

 private:
  void value(std::string_view word);
  std::string missing_;  // the file's missing-value code
  std::function<void(const std::vector<double>&)> each_;
  std::vector<std::size_t> place_;  // each measured variable's column
  std::vector<double> row_, values_;
  std::size_t filled_ = 0, line_ = 1;
  std::string partial_;  // a value a block ended inside
  std::string error_;
  double code_ = 0;
  bool numeric_code_ = false;
};

/// The same for a whole text.
std::string read_cases(std::string_view text, const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& names,
                       const std::function<void(const std::vector<double>&)>& each);

}  // namespace ldsgen

#endif  // LDSGEN_DATA_VALUES_H_
