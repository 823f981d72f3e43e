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

/// Calls `each` with every case's values of the measured variables `names` (in that order, NaN
/// where missing), the values separated by blanks, tabs or commas and poured into cases of as
/// many values as the data file has columns. Why the file can't be read so (a value that is no
/// number, a last case cut short); empty when it can.
std::string read_cases(std::string_view text, const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& names,
                       const std::function<void(const std::vector<double>&)>& each);

}  // namespace ldsgen

#endif  // LDSGEN_DATA_VALUES_H_
