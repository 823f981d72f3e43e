#include "formats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ldsgen::testing {
namespace {

// The report's numbers: three decimals, but a number that is not zero never reads as one (a
// variance of 0.0004 with its SE of 0.0001 said as 0.000 and 0.000 says nothing); none is empty.
TEST(Formats, NumbersReadAsWhatTheyAre) {
  const struct {
    double v;
    const char* shown;
  } cases[] = {
      {1.2345, "1.234"},     {-27.5686, "-27.569"},   {12345.6789, "12345.679"},
      {0.001, "0.001"},      {0.0012, "0.001"},       {-0.0015, "-0.002"},
      {0.0004, "0.00040"},   {0.00012345, "0.00012"}, {-0.00042, "-0.00042"},
      {0.0009996, "0.0010"}, {4.2e-7, "4.2e-07"},     {-3e-12, "-3.0e-12"},
      {0, "0.000"},          {-0.0, "0.000"},         {NAN, ""},
      {INFINITY, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(readable(c.v), c.shown) << c.v;
  const struct {
    double p;
    const char* shown;
  } ps[] = {{0.5, "0.500"}, {0.001, "0.001"}, {0.000999, "<.001"}, {0, "<.001"}, {NAN, ""}};
  for (const auto& c : ps) EXPECT_EQ(readable_p(c.p), c.shown) << c.p;
}

}  // namespace
}  // namespace ldsgen::testing
