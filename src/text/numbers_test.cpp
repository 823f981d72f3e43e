#include "numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace ldsgen::testing {
namespace {

std::string printf_g(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// Every finite double is written as printf's %.6g writes it: the edges of the range, subnormals,
// ties, and random bit patterns over the whole range.
TEST(Numbers, SignificantDigitsAreThoseOfPrintfForEveryDouble) {
  std::vector<double> values = {std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                2.2250738585072009e-308,
                                1e-303,
                                -9.223372036854775808e-305,
                                1234565.0,  // a tie, rounded to even
                                1234575.0,
                                0.5,
                                999999.5,
                                9.999995e-5,
                                -0.0};
  std::mt19937_64 bits(20261210);
  for (int k = 0; k < 1000000; ++k) {
    std::uint64_t b = bits();
    double v = 0;
    std::memcpy(&v, &b, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  int wrong = 0;
  for (double v : values) {
    if (significant(v) == printf_g(v)) continue;
    ADD_FAILURE() << printf_g(v) << " written as " << significant(v);
    if (++wrong == 10) break;
  }
}

// Numbers are read whole, and one no double holds is not a number.
TEST(Numbers, ReadsWholeFiniteNumbers) {
  const struct {
    const char* text;
    bool read;
    double value;
  } cases[] = {
      {"-1.5E-2", true, -0.015}, {"350e-3", true, 0.35}, {"1e400", false, 0},
      {"1e9999", false, 0},      {"1e-400", true, 0},    {"-1e308", true, -1e308},
      {"1.5x", false, 0},        {"", false, 0},         {"e5", false, 0},
      {".5", true, 0.5},         {"1e", false, 0},       {"+7", true, 7},
  };
  for (const auto& c : cases) {
    double v = -42;
    EXPECT_EQ(read_number(c.text, &v), c.read) << c.text;
    if (c.read) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // A mebibyte of digits is read in one pass, and is no number a double holds.
  double v = 0;
  EXPECT_FALSE(read_number(std::string(1 << 20, '9'), &v));
  EXPECT_TRUE(read_number("0." + std::string(1 << 20, '0') + "1", &v));
  EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace ldsgen::testing
