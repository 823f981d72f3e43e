#include "formats.h"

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

}  // namespace ldsgen
