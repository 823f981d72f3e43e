#include "formats.h"

#include <cmath>
#include <cstdio>

namespace ldsgen {

std::string in_digits(double v, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

std::string in_decimals(double v, int decimals) {
  char text[400];  // %f of 1e308 writes all its digits
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string readable(double v) {
  if (!std::isfinite(v)) return "";
  // Two significant digits, trailing zeros kept, plain down to 0.0001 and scientific below, as
  // %#g writes them.
  if (v != 0 && std::fabs(v) < 0.001) {
    char text[40];
    std::snprintf(text, sizeof text, "%#.2g", v);
    return text;
  }
  return in_decimals(v + 0.0, 3);  // + 0.0: no "-0.000" of a negative zero
}

std::string readable_p(double p) {
  if (!std::isfinite(p)) return "";
  return p < 0.001 ? "<.001" : in_decimals(p, 3);
}

}  // namespace ldsgen
