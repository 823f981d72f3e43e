// Numbers as the fit's results give them, in every front end and table alike: the tables and the
// report in ten significant digits, the page in fewer. With printf, which only the estimator's
// module takes.
#ifndef LDSGEN_FORMATS_H_
#define LDSGEN_FORMATS_H_

#include <string>

namespace ldsgen {

/// A number in `digits` significant digits, as printf's %g writes it ("nan", "inf" where none).
std::string in_digits(double v, int digits);
/// A number in `decimals` decimals, as printf's %f writes it.
std::string in_decimals(double v, int decimals);

/// A number in 10 significant digits, as the report and the tables give it ("nan" where none).
inline std::string ten_digits(double v) {
  return in_digits(v, 10);
}

}  // namespace ldsgen

#endif  // LDSGEN_FORMATS_H_
