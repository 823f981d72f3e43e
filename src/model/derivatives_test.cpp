#include "derivatives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ldsgen::testing {
namespace {

// The derivatives of functions known by hand, a row for each output and a column for each input,
// also of a number far from zero, whose step is taken as the numbers stepped to make it.
TEST(Derivatives, CentralDifferencesAreTheSlopes) {
  using Function = std::function<std::vector<double>(const std::vector<double>&)>;
  const struct {
    const char* name;
    Function f;
    std::vector<double> x, steps;
    std::vector<std::vector<double>> slopes;
  } cases[] = {
      {"linear",
       [](const std::vector<double>& x) { return std::vector<double>{2 * x[0] - x[1]}; },
       {1, 5},
       {0.5, 0.5},
       {{2, -1}}},
      {"a product and a sine",
       [](const std::vector<double>& x) {
         return std::vector<double>{x[0] * x[1], std::sin(x[0])};
       },
       {0.3, -2},
       {1e-6, 1e-6},
       {{-2, 0.3}, {std::cos(0.3), 0}}},
      {"a quadratic far from zero",
       [](const std::vector<double>& x) { return std::vector<double>{x[0] * x[0]}; },
       {1e8},
       {1},
       {{2e8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<double>> slopes = central_differences(c.f, c.x, c.steps);
    ASSERT_EQ(slopes.size(), c.slopes.size());
    for (std::size_t i = 0; i < slopes.size(); ++i)
      for (std::size_t j = 0; j < c.x.size(); ++j)
        EXPECT_NEAR(slopes[i][j], c.slopes[i][j], 1e-6 * std::max(1.0, std::fabs(c.slopes[i][j])))
            << i << " " << j;
  }
}

}  // namespace
}  // namespace ldsgen::testing
