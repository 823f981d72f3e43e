// Numbers as the fit's results give them, in every front end and table alike: the tables in ten
// significant digits, the report and the page in three decimals (a small number in its own
// digits). With printf, which only the estimator's module takes.
#ifndef LDSGEN_FORMATS_H_
#define LDSGEN_FORMATS_H_

#include <string>

namespace ldsgen {

/// A number in `digits` significant digits, as printf's %g writes it ("nan", "inf" where none).
std::string in_digits(double v, int digits);
/// A number in `decimals` decimals, as printf's %f writes it.
std::string in_decimals(double v, int decimals);

/// A number as the fit's report and the page show it: in three decimals, but one that is not zero
/// and would read as 0.000 in two significant digits (0.00040, 0.00012, 4.2e-07): a variance of
/// data in small units is seen. Empty where there is none.
std::string readable(double v);

/// A p-value as papers give it: three decimals, "<.001" below. Empty where there is none.
std::string readable_p(double p);

/// A number in 10 significant digits, as the report and the tables give it ("nan" where none).
inline std::string ten_digits(double v) {
  return in_digits(v, 10);
}

}  // namespace ldsgen

#endif  // LDSGEN_FORMATS_H_
